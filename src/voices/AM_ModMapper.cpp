// The modulation mapper: its parameters, the step list an input is mapped onto (key, a source or the
// note count) with smoothing, and the staircase tap maps it publishes for the oscillators.
#include "voices/AM_ModMapper.h"

#include "engine/AM_CircuitContext.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_FastRandom.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "params/AM_ParameterRow.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_RunFlags.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <thread>

namespace {

constexpr std::uint32_t kStepsBlock = 0x904;

// A row's position is its parameter index: getParameterInfo returns the record at the index it is
// asked for, so rows cannot be reordered without moving the index constants too. The Steps row
// holds four bytes for each step, one float apiece.
constexpr AM_ParameterRow kMapperRows[AM_ModMapper::kParameterCount] = {
    {"Mode", "Mode", AM_ParamKind::kInteger, 0, 3, 3, 0},
    {"MSrc", "MSrc", AM_ParamKind::kInteger, 0, 0, 0, 0x10},
    {"Stps", "Steps", kStepsBlock, 0, 4 * AM_ModMapperParams::kSteps, 0, 0x80},
    {"Run", "Running", AM_ParamKind::kMeter, 0, 127, 0, 0},
    {"Num", "Number", AM_ParamKind::kInteger, 0, 17, 17, 0x80},
    {"Curve", "MapCurve", AM_ParamKind::kComplexFloatBlock, 0, AM_ModMapper::kCurveBytes, 0,
     AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored},
};

const auto& mapperTable() {
    return AM_parameterTable<kMapperRows>();
}

const AM_NameSlot kModeNames[4] = {"Key", "Map Smooth", "Map Quantise", "Increment"};
// Runs parallel to kStepCounts: entry i here is the text of entry i there, so the two must be
// edited together.
const AM_NameSlot kNumberNames[18] = {"2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                      "11", "12", "16", "24", "32", "48", "64", "96", "128"};
// Indexed by the Number parameter, not by the step count: number 11 gives 16 steps and the default
// 17 gives 128. No entry may be zero, since updateTapMaps divides by the count.
constexpr std::int32_t kStepCounts[18] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32, 48, 64, 96, 128};

constexpr int kFftSizeCode = 11; // 2048 points
constexpr int kHalf = AM_ModMapper::kCycle / 2;
// A metered voice that has not run for this many units hands the meter to the next one.
constexpr std::int64_t kMeterUnits = 16;
// Lies outside the -1..1 that a stored step is clamped to, so a slot of seenSteps holding it
// differs from whatever step comes next and counts as a change.
constexpr float kUnknownStep = 2.0f;
// Read in place of a source window when the source number is out of range, so the mapping loop
// needs no special case for a missing input.
alignas(16) constexpr float kNoInput[AM_CircuitContext::kWindowValues] = {};

// A NaN is passed over, because std::max keeps its first argument when the comparison fails. An
// empty range gives 0.
float largestMagnitude(const float* values, int n) {
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(values[i]));
    return peak;
}

// Copies the first four samples behind the cycle, so a reader that runs up to four samples past
// the end meets the start again without wrapping its index. The table must have room for kCycle +
// 4 floats.
void repeatGuard(float* table) {
    for (int i = 0; i < 4; ++i)
        table[AM_ModMapper::kCycle + i] = table[i];
}

// The index is clamped to the whole array, not to the current step count; keeping below the count
// is the caller's part.
float stepAt(const AM_ModMapperParams& p, std::int32_t index) {
    return AM_Relaxed::load(p.steps[std::clamp<std::int32_t>(index, 0, AM_ModMapperParams::kSteps - 1)]);
}

// The map's output at input position y (0 .. steps, the step count b): Map Smooth runs linearly from
// each step to the next, holding the last one; the other mappings hold the step y falls on. shown
// is the step's index. The render and the editor's curve both read it.
inline float mappedValue(const AM_ModMapperParams& p, bool smooth, std::int32_t b, float y,
                         std::int32_t& shown) {
    // Converting a NaN or a float beyond the integer range is undefined, so both are dealt with
    // before the cast.
    if (!std::isfinite(y)) y = 0.0f;
    const std::int32_t t = static_cast<std::int32_t>(std::clamp(y, -1.0e6f, 1.0e6f));
    if (!smooth) {
        // An input at full scale gives y equal to b, one past the last step, and the clamp brings
        // it back: with 4 steps, y = 4.0 reads step 3.
        shown = std::clamp(t, 0, b - 1);
        return stepAt(p, shown);
    }
    const std::int32_t j = std::max(t, 0);
    std::int32_t index = b - 1;
    float fraction = 0.0f;
    if (j < b) {
        index = j;
        fraction = t < 0 ? 0.0f : y - static_cast<float>(j);
    }
    // On the last step next is the step itself, so the difference below is zero and the value
    // holds. With 4 steps, y = 2.5 gives the midpoint of steps 2 and 3, while y = 3.5 gives step 3
    // unchanged.
    const std::int32_t next = j + 1 < b ? j + 1 : index;
    const float here = stepAt(p, index);
    shown = index;
    return here + (stepAt(p, next) - here) * fraction;
}

} // namespace

float AM_ModMapper::getRunning() const {
    return AM_Relaxed::load(running);
}

// The clamp turns an out-of-range number into the nearest table entry, so the result lies in
// 2..128 and can be used as a divisor.
std::int32_t AM_ModMapper::stepCount(std::int32_t number) {
    return kStepCounts[std::clamp<std::int32_t>(number, 0, 17)];
}

AM_ModMapper::AM_ModMapper(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_AudioObject(owner_, instanceName) {
    numParameters = kParameterCount;
    numOutputs = 1;
    messageMask |= AM_ModuleFlag::kGateEvents | AM_ModuleFlag::kModulationSource;
    std::fill(std::begin(seenSteps), std::end(seenSteps), kUnknownStep);
}

AM_ModMapper::~AM_ModMapper() {
    if (liveBlock) AM_TRACKED_FREE(liveBlock);
    if (buildBlock) AM_TRACKED_FREE(buildBlock);
}

// May be called again: a block that exists is kept. If either allocation fails its pointer stays
// null, and refreshTapMaps then builds nothing. Call it before reset, which hands the address of
// liveBlock to the parameter block.
void AM_ModMapper::allocateTapMaps() {
    for (float** block : {&liveBlock, &buildBlock}) {
        if (*block) continue;
        *block = static_cast<float*>(AM_TRACKED_ALLOC(kTapMapBytes));
        if (*block) std::memset(*block, 0, kTapMapBytes);
    }
}

// The stride is rounded down to a multiple of 4 before it is used, so 30 would step by 28. Returns
// nullptr without voice memory or for a voice outside the count, and callers must test for that.
AM_ModMapperVoice* AM_ModMapper::voiceAt(std::int32_t voice) {
    if (!voiceState || voice < 0 || voice >= voiceCount()) return nullptr;
    const std::ptrdiff_t step = voiceStride & ~3;
    return reinterpret_cast<AM_ModMapperVoice*>(static_cast<char*>(voiceState) + voice * step);
}

const ParameterInfo* AM_ModMapper::getParameterInfo(std::int32_t index) {
    return index >= 0 && index < kParameterCount ? &mapperTable().records[index] : nullptr;
}

std::int32_t AM_ModMapper::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (index == kMode) {
        names = kModeNames;
        return 4;
    }
    if (index == kNumber) {
        names = kNumberNames;
        return 18;
    }
    names = nullptr;
    return 0;
}

// Running lives in the module, so its address is available without a parameter block; the others
// need one. The curve has no address here and is fetched through getParameterData.
void* AM_ModMapper::getParameterPointer(std::int32_t index) {
    AM_ModMapperParams* p = params();
    switch (index) {
    case kMode:
        return p ? &p->mode : nullptr;
    case kSource:
        return p ? &p->source : nullptr;
    case kSteps:
        return p ? p->steps : nullptr;
    case kRunning:
        return &running;
    case kNumber:
        return p ? &p->number : nullptr;
    default:
        return nullptr;
    }
}

// Draws the curve afresh on each successful call into curveBlock, which the module owns, so a
// later call overwrites what an earlier one returned. The size is zeroed first so that a refused
// call reports 0 bytes.
void* AM_ModMapper::getParameterData(std::int32_t index, std::int32_t* size) {
    if (size) *size = 0;
    const AM_ModMapperParams* p = params();
    if (index != kCurve || !p) return nullptr;
    const std::int32_t b = stepCount(AM_Relaxed::loadInt(&p->number));
    const bool smooth = AM_Relaxed::loadInt(&p->mode) == kMapSmooth;
    float curve[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i) {
        std::int32_t shown = 0;
        // The points run from 0 to b inclusive. The last one lies just past the final step, where
        // mappedValue holds that step's value.
        const float y = static_cast<float>(b) * static_cast<float>(i) / static_cast<float>(kCurvePoints - 1);
        // Maps -1..1 to 0.05..0.95, leaving a margin at both edges. A step of 0 lands on 0.5, the
        // same height as the zero line below.
        curve[i] = 0.5f + 0.45f * std::clamp(mappedValue(*p, smooth, b, y, shown), -1.0f, 1.0f);
    }
    const char* const names[] = {""};
    const float zero[] = {0.5f};
    AM_GraphBlock::write(curveBlock, 1, kCurvePoints, names, zero, curve);
    if (size) *size = kCurveBytes;
    return curveBlock;
}

// The change counter moves only when a value differs from the one last seen here, so a repeated
// report of the same steps costs no rebuild.
void AM_ModMapper::parameterChanged(std::int32_t& index, float&, float&) {
    AM_ModMapperParams* p = params();
    if (!p) return;
    if (index == kSteps) {
        bool changed = false;
        for (int i = 0; i < AM_ModMapperParams::kSteps; ++i) {
            const float raw = AM_Relaxed::load(p->steps[i]);
            // NaN becomes 0: a step is always a number in range.
            const float value = std::isnan(raw) ? 0.0f : std::clamp(raw, -1.0f, 1.0f);
            if (value != raw || std::isnan(raw)) AM_Relaxed::store(p->steps[i], value);
            if (value != seenSteps[i]) {
                seenSteps[i] = value;
                changed = true;
            }
        }
        // Raised after the steps are stored: a builder that reads the new count with acquire also
        // sees the new steps. A raise during a build makes rebuild drop its result.
        if (changed) changeCounter.fetch_add(1, std::memory_order_acq_rel);
    } else if (index == kNumber) {
        const std::int32_t number = AM_Relaxed::loadInt(&p->number);
        if (number != lastNumber) {
            lastNumber = number;
            changeCounter.fetch_add(1, std::memory_order_acq_rel);
        }
    }
}

// The steps have no fixed default; asking for it draws a new random set. False for other
// parameters means nothing was done.
bool AM_ModMapper::setBinaryParameterDefault(std::int32_t index) {
    if (index != kSteps) return false;
    randomizeSteps();
    return true;
}

void AM_ModMapper::randomizeSteps() {
    AM_ModMapperParams* p = params();
    if (!p) return;
    for (int group = 0; group < 8; ++group)
        for (int i = 0; i < 16; ++i)
            AM_Relaxed::store(p->steps[16 * group + i], AM_STD::fastRandom(-1.0f, 1.0f));
    // With the remembered values made unknown, the next report of the steps counts as a change
    // even if it carries the very values drawn here.
    std::fill(std::begin(seenSteps), std::end(seenSteps), kUnknownStep);
    // New steps need new tap maps, or the oscillators would keep the old staircase.
    changeCounter.fetch_add(1, std::memory_order_acq_rel);
}

void AM_ModMapper::reset() {
    AM_ModMapperParams* p = params();
    if (!p) return;
    // Must come before refreshTapMaps below, which builds nothing while this pointer is null.
    p->liveTapMap = liveBlock;
    // Set one short of a full round, so that the next note counted lands on step 0: with 8 steps
    // the counter holds 7, the note gets 8, and 8 % 8 is 0.
    noteCounter.store(stepCount(AM_Relaxed::loadInt(&p->number)) - 1, std::memory_order_relaxed);
    // The engine resets before its first block: the steps drawn at prepare are built here, on
    // that thread, and not in the first audio chunk. The chunk would build the same. A reset on
    // the audio thread (a transport start) leaves it to the chunk, which tries no lock it waits on.
    if (!AM_AudioThread::isCurrent()) refreshTapMaps(*p);
}

std::int32_t AM_ModMapper::refreshTapMaps(const AM_ModMapperParams& p) {
    // The step count; a plain load first: the locked exchange only when the count moved.
    const std::int32_t b = stepCount(AM_Relaxed::loadInt(&p.number));
    // Several voices may notice the same new count. The exchange hands the old value to just one
    // of them, so the change is counted once.
    if (lastStepCount.load(std::memory_order_relaxed) != b &&
        lastStepCount.exchange(b, std::memory_order_acq_rel) != b)
        changeCounter.fetch_add(1, std::memory_order_acq_rel);
    // Rebuild, when no other call has claimed the build: a claimed one leaves it to a later call.
    if (p.liveTapMap && liveBlock && buildBlock &&
        builtCounter.load(std::memory_order_acquire) != changeCounter.load(std::memory_order_acquire) &&
        !building.load(std::memory_order_relaxed) && !building.exchange(true, std::memory_order_acquire)) {
        // The claim on building gives this call sole use of buildBlock and of the write to
        // liveBlock. The release store afterwards lets the next claimant see the finished tables.
        rebuild(p, b);
        building.store(false, std::memory_order_release);
    }
    return b;
}

// Takes the same flag as a build, so the live tables cannot change while the hold exists. Because
// it waits, it is barred from the audio thread. A rebuild that falls due meanwhile is skipped, and
// since the counters still differ, a later refreshTapMaps makes up for it.
AM_ModMapper::TapMapHold::TapMapHold(AM_ModMapper& mapper_) : mapper(mapper_) {
    AM_AudioThread::forbid("AM_ModMapper::TapMapHold");
    while (mapper.building.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

AM_ModMapper::TapMapHold::~TapMapHold() {
    mapper.building.store(false, std::memory_order_release);
}

void AM_ModMapper::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    AM_AudioObject::getOutputInfo(output, out);
    // Added to the flags the base class has just set, so the base call must stay first.
    out.flags |= 0xA0003;
    out.valueCount = 1;
    out.bipolar = 1;
}

void AM_ModMapper::prepare(AM_ProcessContext&) {
    AM_ModMapperParams* p = params();
    if (!p) return;
    p->outputIndex = firstOutput;
    // Usage bits: sources 1..23 in word 0 (bit s - 1), 24..46 in word 1 (bit s - 24).
    p->usageWord = firstOutput < 24 ? 0 : 1;
    const std::int32_t bit = firstOutput < 24 ? firstOutput - 1 : firstOutput - 24;
    // Output 23 gives word 0, bit 22; output 24 gives word 1, bit 0. An output outside 1..46 gets
    // an empty mask, which avoids an invalid shift and makes the usage tests find no reader.
    p->usageBit = bit >= 0 && bit < 23 ? 1u << bit : 0u;
    // Overwrites the whole step list, so steps set before prepare do not survive it.
    randomizeSteps();
}

void AM_ModMapper::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float&, float& pitch,
                                    AM_ProcessContext& context) {
    if (kind != 1) return;
    AM_ModMapperVoice* v = voiceAt(voice);
    if (!v) return;
    // The clamp keeps lround within the integer range, and a pitch that is not finite becomes key
    // 0.
    v->key =
        std::isfinite(pitch) ? static_cast<std::int32_t>(std::lround(std::clamp(pitch, -1.0e6f, 1.0e6f))) : 0;
    const bool playing = context.hostPlaying > 0;
    bool transportStart = false;
    // The start of the transport is noticed at the first gate that arrives while the host plays.
    // Later notes of the same chord find the flag set and go on counting.
    if (!transportRunning.load(std::memory_order_relaxed) && playing) {
        transportRunning.store(true, std::memory_order_relaxed);
        v->chunkCounter = 0;
        transportStart = true;
    } else {
        transportRunning.store(playing, std::memory_order_relaxed);
    }
    v->jump = 1;
    const double position = context.songPosition;
    // The exchange runs only on a transport start, thanks to the short circuit. A start at a new
    // position begins again at step 0 and the following note gets step 1; a start at the same
    // position as the last one continues the count.
    if (transportStart && restartPosition.exchange(position, std::memory_order_relaxed) != position) {
        noteCounter.store(0, std::memory_order_relaxed);
        v->stepCounter = 0;
    } else {
        v->stepCounter = noteCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // The newest note takes the meter at once, without waiting for the timeout in meter.
    meteredVoice.store(voice, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- tap maps

void AM_ModMapper::rebuild(const AM_ModMapperParams& p, std::int32_t steps) {
    const std::int32_t c = changeCounter.load(std::memory_order_acquire);
    // Recorded before the build, not after: a change that arrives midway leaves the two counters
    // unequal, and a later call builds again. The caller must hold the claim on building.
    builtCounter.store(c, std::memory_order_release);
    float* staircase = buildBlock;
    float sum = 0.0f;
    // With 8 steps this is 1/256, so a step fills 256 samples. The running sum is exact in a
    // float, being a small multiple of 1/2048, so step edges do not drift for counts such as 3 or
    // 96.
    const float increment = static_cast<float>(steps) * 0.00048828125f; // steps / 2048
    for (int k = 0; k < kCycle; ++k) {
        if (AM_ModMapper* marker = buildMarker.load(std::memory_order_acquire)) {
            AM_printMessage("ALERT! Ran Into open Lock at void AM_ModMapper::updateTapMaps() %s",
                            marker == this ? "self" : "other");
            return;
        }
        staircase[k] = stepAt(p, std::min(static_cast<std::int32_t>(sum), steps - 1));
        sum += increment;
    }
    // Raised after the staircase loop, whose own check would otherwise stop this very build.
    buildMarker.store(this, std::memory_order_release);
    // The first test saves the transforms when the steps have already moved on. The second keeps
    // outdated tables from being published, so the live block then retains its previous set.
    if (changeCounter.load(std::memory_order_acquire) == c) buildBandLimited(buildBlock);
    if (changeCounter.load(std::memory_order_acquire) == c) {
        // Element by element, so that readers without the lock read whole floats.
        for (int i = 0; i < kTables * kTableLength; ++i)
            AM_Relaxed::store(liveBlock[i], buildBlock[i]);
        // Table 0 gets its guard samples here, since buildBandLimited adds them only to tables 1
        // and up. It must follow the copy loop, which overwrites the same places.
        for (int i = 0; i < 4; ++i)
            AM_Relaxed::store(liveBlock[kCycle + i], buildBlock[i]);
    }
    buildMarker.store(nullptr, std::memory_order_release);
}

// Expects the staircase in table 0 of block and fills the tables behind it, keeping fewer
// harmonics in each. The spectrum stays untouched throughout; work is refilled on each pass
// because the cuts destroy it.
void AM_ModMapper::buildBandLimited(float* block) {
    float* spectrum = fft.scratch(0);
    float* work = fft.scratch(1);
    const float peak = largestMagnitude(block, kCycle);
    // One forward transform of the staircase serves all nine tables.
    std::memcpy(work, block, kCycle * sizeof(float));
    fft.forward(kFftSizeCode, work, spectrum);
    for (int k = 1; k < kTables; ++k) {
        float* table = block + k * kTableLength;
        // The highest bin kept halves from table to table: 512 in table 1, 256 in table 2, down to
        // 2 in table 9. Both halves of the work array are cleared above it, as a bin has one part
        // in each.
        const int limit = 1 << (10 - k);
        std::memcpy(work, spectrum, kCycle * sizeof(float));
        work[0] = 0.0f; // DC
        for (int bin = limit + 1; bin < kHalf; ++bin)
            work[bin] = work[kHalf + bin] = 0.0f;
        // The Nyquist term would alias on high notes and is no harmonic the table keeps.
        work[kHalf] = 0.0f;
        fft.inverse(kFftSizeCode, work, table);
        const float e = largestMagnitude(table, kCycle);
        // Brings the table to the staircase's peak, which also cancels any constant factor left by
        // the transforms. A table that came out all zero stays so, as there is nothing to divide
        // by.
        if (e != 0.0f) {
            const float scale = peak / e;
            for (int i = 0; i < kCycle; ++i)
                table[i] *= scale;
        }
        // Must follow the scaling, or the guard samples would keep the unscaled level.
        repeatGuard(table);
    }
}

// ---------------------------------------------------------------- per voice

float AM_ModMapper::smoothingCoefficient(float sampleRate) {
    float g = coefficient.load(std::memory_order_relaxed);
    // Computed on first use and again when the rate changes.
    if (g == 0.0f || coefficientRate.load(std::memory_order_relaxed) != sampleRate) {
        // A rate of zero or less falls back to 44100, which gives about 0.284; 48000 gives about
        // 0.261.
        const float rate = sampleRate > 0.0f ? sampleRate : 44100.0f;
        g = static_cast<float>(2.0 * std::sin(2.0 * std::numbers::pi * 1000.0 / rate));
        coefficient.store(g, std::memory_order_relaxed);
        // Stores the rate as it was passed, not the fallback, so a repeated call with a rate of 0
        // matches and is not computed again.
        coefficientRate.store(sampleRate, std::memory_order_relaxed);
    }
    return g;
}

void AM_ModMapper::meter(std::int32_t voice, std::int64_t position) {
    if (meteredVoice.load(std::memory_order_relaxed) == voice) {
        meteredTime.store(position, std::memory_order_relaxed);
        return;
    }
    const std::int64_t last = meteredTime.load(std::memory_order_relaxed);
    // Tested in both directions because the position may also jump back. If the metered voice last
    // ran at 100, another voice is still refused at 116 and takes over at 117.
    if (last - position > kMeterUnits || position - last > kMeterUnits) {
        meteredVoice.store(voice, std::memory_order_relaxed);
        meteredTime.store(position, std::memory_order_relaxed);
    }
}

// True only when updateTapMaps would neither rebuild nor write a window. The tests repeat its
// early exits, so a new exit or side effect there needs the same change here.
bool AM_ModMapper::mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads&) {
    const auto* p = static_cast<const AM_ModMapperParams*>(record.parameterBlock);
    if (p == nullptr || record.module != this) return false;
    if (builtCounter.load(std::memory_order_acquire) != changeCounter.load(std::memory_order_acquire) ||
        lastStepCount.load(std::memory_order_relaxed) != stepCount(AM_Relaxed::loadInt(&p->number)))
        return false;
    const std::int32_t own = p->outputIndex;
    return own <= 0 || own >= AM_CircuitContext::kMaxSources ||
           (record.flags & AM_RunFlag::kUnheardOutputs) ||
           (context.modUsageBits(p->usageWord) & p->usageBit) == 0;
}

bool AM_ModMapper::readsSourcesOf(const AM_AudioObject*, std::int32_t first, std::int32_t count,
                                  const AM_RunRecord& record) const {
    const auto* p = static_cast<const AM_ModMapperParams*>(record.parameterBlock);
    // Without a parameter block the source is unknown, so the cautious answer is that it is read.
    if (p == nullptr) return true;
    const std::int32_t source = AM_Relaxed::loadInt(&p->source);
    // The range excludes its end: first 5 and count 2 match sources 5 and 6. The mode is not
    // considered, so a source set while Key is selected still counts as read.
    return source >= first && source < first + count;
}

int AM_ModMapper::leftOutBlockSpans(Span spans[kMaxSpans]) const {
    // Built from the offsets of two fields, so moving either one within AM_ModMapperParams changes
    // what the span describes.
    spans[0] = {offsetof(AM_ModMapperParams, steps), offsetof(AM_ModMapperParams, outputIndex)};
    return 1;
}

// Changed steps show up in these marks through the change counter, which parameterChanged and
// randomizeSteps raise. The return value is the number of marks filled; the fourth slot is left as
// it was.
int AM_ModMapper::standingMarks(std::uint32_t marks[4]) const {
    marks[0] = static_cast<std::uint32_t>(changeCounter.load(std::memory_order_acquire));
    marks[1] = static_cast<std::uint32_t>(builtCounter.load(std::memory_order_acquire));
    marks[2] = static_cast<std::uint32_t>(lastStepCount.load(std::memory_order_relaxed));
    return 3;
}

void AM_ModMapper::updateTapMaps(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                 AM_ProcessContext& context) {
    auto* self = static_cast<AM_ModMapper*>(record.module);
    const auto* p = static_cast<const AM_ModMapperParams*>(record.parameterBlock);
    if (!self || !p) return;
    auto& ctx = static_cast<AM_CircuitContext&>(context);

    // 1. and 2.
    const std::int32_t b = self->refreshTapMaps(*p);

    // 3. Nothing more while nobody reads the output.
    const std::int32_t own = p->outputIndex;
    // Comes after the refresh because the oscillators read the tap maps even when nobody reads
    // this module's modulation output.
    if (own <= 0 || own >= AM_CircuitContext::kMaxSources) return;
    if ((record.flags & AM_RunFlag::kUnheardOutputs) || (ctx.modUsageBits(p->usageWord) & p->usageBit) == 0)
        return;
    auto* v = static_cast<AM_ModMapperVoice*>(record.voiceState);
    const std::int32_t start = chunkStart, length = chunkLength;
    if (!v || start < 0 || length <= 0 || start + length > 4) return;
    // A chunk is given in units of four values: start 1 and length 2 cover values 4 to 11 of the
    // window. The bounds test above keeps the range within four such units.
    const std::int32_t first = 4 * start, count = 4 * length;

    // 4. The meter follows one voice at a time.
    const std::int32_t voice = record.voiceNumber;
    // Called before metered is read, so a voice that takes over the meter reports its step in this
    // same chunk.
    self->meter(voice, ctx.unitCounter);
    const bool metered = self->meteredVoice.load(std::memory_order_relaxed) == voice;

    // 5. Input position.
    const std::int32_t source = AM_Relaxed::loadInt(&p->source);
    const float* x =
        source > 0 && source < AM_CircuitContext::kMaxSources ? ctx.modWindows[source] : kNoInput;
    const bool bipolar = ctx.isBipolarSource(source);
    const float half = 0.5f * static_cast<float>(b);
    // Both input ranges end up on 0..b. With 8 steps a bipolar input of -1, 0 and 1 gives 0, 4 and
    // 8; a unipolar 0.5 gives 4.
    const float scale = bipolar ? half : static_cast<float>(b);
    const float offset = bipolar ? half : 0.0f;

    // 6. By mode.
    float out[AM_CircuitContext::kWindowValues];
    std::int32_t shown = 0;
    const std::int32_t mode = AM_Relaxed::loadInt(&p->mode);
    switch (mode) {
    case kKey: {
        // The mask makes even a negative key non-negative before the division. Key 60 with 16
        // steps gives step 12.
        shown = (v->key & 127) % b;
        std::fill(out, out + count, stepAt(*p, shown));
        break;
    }
    case kMapSmooth:
    case kMapQuantise: {
        const bool smooth = mode == kMapSmooth;
        // After the loop, shown holds the step of the chunk's last value, and that is what the
        // meter displays.
        for (std::int32_t i = 0; i < count; ++i)
            out[i] = mappedValue(*p, smooth, b, x[first + i] * scale + offset, shown);
        break;
    }
    default: {
        // Takes any mode value not handled above. The double remainder keeps the index in 0..b-1
        // for a negative counter too: -3 with 8 steps gives 5.
        shown = ((v->stepCounter % b) + b) % b;
        std::fill(out, out + count, stepAt(*p, shown));
        ++v->chunkCounter;
        break;
    }
    }
    if (metered) AM_Relaxed::store(self->running, static_cast<float>(shown));

    // 7. Smoothing: a two-pole follower that jumps at a gate on.
    float* window = ctx.modWindows[own];
    if (self->smoothing) {
        const float g = self->smoothingCoefficient(ctx.sampleRate);
        float velocity = v->velocity, value = v->value;
        // A new note starts on its own step instead of gliding from the previous one. The flag is
        // cleared only at the end of a rendered chunk, so a note that began while the output was
        // unread still jumps when it is first rendered.
        if (v->jump) {
            velocity = 0.0f;
            value = out[0];
        }
        // The output takes the value before the velocity reacts to the new target, so a step shows
        // one sample late. With g = 0.25, starting from rest at 0 towards 1, the outputs are 0,
        // 0.0625 and about 0.168.
        for (std::int32_t i = 0; i < count; ++i) {
            value += g * velocity;
            const float target = out[i];
            out[i] = value;
            velocity += (target - value - velocity) * g;
        }
        // Kept per voice so that the next chunk continues the curve where this one stopped.
        v->velocity = velocity;
        v->value = value;
    }
    std::copy(out, out + count, window + first);
    ctx.modActivity[own] = 1;
    // 8.
    v->jump = 0;
}
