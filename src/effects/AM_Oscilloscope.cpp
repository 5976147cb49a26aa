// The oscilloscope: parameter table, the capture per chunk and the editor's copy of the display.
#include "effects/AM_Oscilloscope.h"

#include "params/AM_ParameterRow.h"

#include "engine/AM_BlockKernels.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_Silence.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameSlot.h"
#include "params/AM_RelaxedAccess.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

using ScopeParamRow = AM_ParameterRow;

// A row's position is the parameter index that getParameterInfo and the switches below use, so
// rows must keep the order of those indices. Frequency and Scale are exponents of two, so a Scale
// of 1 doubles the signal. The crossings are in hundredths: 50 means a trigger level of 0.5.
constexpr ScopeParamRow kScopeParamRows[AM_Oscilloscope::kParameterCount] = {
    {"Mode", "Mode", AM_ParamKind::kInteger, 0, 1, 0, 0x20},
    {"frq", "Frequency", AM_ParamKind::kFloat, -8, 8, -5, 0x1},
    {"scl", "Scale", AM_ParamKind::kFloat, -5, 5, 1, 0x1},
    {"upd", "Update", AM_ParamKind::kMeter, 0, 1, 0, 0},
    {"Plot", "Mag-Phase Plot", AM_ParamKind::kComplexFloatBlock, 0, 1536, 1, 0x400},
    {"Inp", "Input", AM_ParamKind::kInteger, 0, 3, 0, 0x20},
    {"cs1", "Crossing1", AM_ParamKind::kFloat, -100, 100, 0, 0x1},
    {"cs2", "Crossing2", AM_ParamKind::kFloat, -100, 100, 0, 0x1},
    {"pc", "PitchCrossings", AM_ParamKind::kInteger, 0, 15, 0, 0},
    {"Mod", "ModSource", AM_ParamKind::kInteger, 0, 0, 0, 0x10},
};

// Built on the first call and kept for the life of the program, so the pointers getParameterInfo
// returns stay valid.
const std::array<ParameterInfo, AM_Oscilloscope::kParameterCount>& scopeParameterTable() {
    static const std::array<ParameterInfo, AM_Oscilloscope::kParameterCount> table = [] {
        std::array<ParameterInfo, AM_Oscilloscope::kParameterCount> t;
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = AM_makeParameter(kScopeParamRows[i]);
        }
        return t;
    }();
    return table;
}

// The slot order follows the values of mode: 0 draws into one buffer throughout, anything else
// alternates between the two.
struct ScopeModeNames {
    AM_NameSlot slots[2];
    ScopeModeNames() {
        AM_fillNameSlot(slots[0], "Continuous");
        AM_fillNameSlot(slots[1], "Buffered");
    }
};

// What Input feeds the capture: the main output's rows, mixed or one of them, or the source its
// "Mod in" jack selects.
struct ScopeInputNames {
    // A slot's index is the input value that inputSample and scopeSilentInput switch on, so the
    // three must change together.
    AM_NameSlot slots[4];
    ScopeInputNames() {
        AM_fillNameSlot(slots[0], "Out L+R");
        AM_fillNameSlot(slots[1], "Out left");
        AM_fillNameSlot(slots[2], "Out right");
        AM_fillNameSlot(slots[3], "Mod in");
    }
};

// The capture writes these bytes while the editor may be copying them. The relaxed atomics make
// each byte whole but set no order between bytes, so a copy can mix old and new columns.
inline void storeByte(std::uint8_t& at, std::uint8_t value) {
    std::atomic_ref<std::uint8_t>(at).store(value, std::memory_order_relaxed);
}
// std::atomic_ref needs a non-const object here. The cast is used for a load alone, so nothing is
// written through it.
inline std::uint8_t loadByte(const std::uint8_t& at) {
    return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(at)).load(std::memory_order_relaxed);
}
inline void storeWord(std::int32_t& at, std::int32_t value) {
    std::atomic_ref<std::int32_t>(at).store(value, std::memory_order_relaxed);
}
inline std::int32_t loadWord(const std::int32_t& at) {
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(at)).load(std::memory_order_relaxed);
}

// 127 is the centre line, 0 the bottom (-1), 254 the top (+1); v is clamped to [-1, 1], and NaN
// (from NaN or infinite input) draws on the centre line: converting it to a byte is undefined.
inline std::uint8_t displayByte(float v) {
    // For ordinary values the 0.5 rounds to the nearest byte: 0.5 gives 1.5 * 127 + 0.5 = 191.
    if (std::isnan(v)) return AM_Oscilloscope::kCentre;
    return static_cast<std::uint8_t>((std::clamp(v, -1.0f, 1.0f) + 1.0f) * 127.0f + 0.5f);
}
// NaN fails both comparisons and so reaches displayByte, which puts it on the centre line.
inline std::uint8_t extremeByte(float v) {
    if (v > 1.0f) return 254;
    if (v < -1.0f) return 0;
    return displayByte(v);
}

// Looks just at the rows the chosen input reads, so source may be null unless input is 3. For the
// mix both rows must be zero: rows that merely cancel, such as 0.5 and -0.5, do not count as
// silent and take the sample by sample path.
bool scopeSilentInput(std::int32_t input, const float* left, const float* right, const float* source,
                      std::int32_t steps) {
    switch (input) {
    case 1:
        return AM_allZero(left, steps);
    case 2:
        return AM_allZero(right, steps);
    case 3:
        return AM_allZero(source, steps);
    default:
        return AM_BlockKernels::allZero(left, right, steps);
    }
}

// Sample k of the chosen input (0: the mean of both rows, 1 left, 2 right, 3 the source window).
float inputSample(std::int32_t input, const float* left, const float* right, const float* source,
                  std::int32_t k) {
    switch (input) {
    case 1:
        return left[k];
    case 2:
        return right[k];
    case 3:
        return source[k];
    default:
        // The sum is taken in double so that two large floats cannot overflow before the halving.
        return static_cast<float>((static_cast<double>(left[k]) + right[k]) * 0.5);
    }
}

// Whether a zero after previous ends the wait for the trigger.
bool zeroFires(std::int32_t armed, float previous, float c1, float c2) {
    // Covers both stages of the wait. Unarmed, true means that a zero would arm the trigger: with
    // c1 = 0 and previous = 0.3 it falls to c1. Armed, it means that a zero would start a new
    // display: with c2 = 0 and previous = -0.2 it rises to c2. In either case the state changes,
    // so the caller must not skip the samples.
    return armed ? 0.0f >= c2 && previous < c2 : 0.0f <= c1 && previous > c1;
}

void fillCentre(AM_Oscilloscope::VoiceState& v) {
    for (auto& buffer : v.display)
        for (std::uint8_t& b : buffer)
            storeByte(b, AM_Oscilloscope::kCentre);
}

} // namespace

AM_Oscilloscope::AM_Oscilloscope(AM_AudioObjectOwner* owner, const char* instanceName)
    : AM_AudioObject(owner, instanceName) {
    numParameters = kParameterCount;
    numChannels = 2;
    // Gate events arrive through receiveGateEvent, where one of kind 1 restarts that voice's
    // display.
    messageMask |= AM_ModuleFlag::kGateEvents;
}

AM_Oscilloscope::~AM_Oscilloscope() = default;

const ParameterInfo* AM_Oscilloscope::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &scopeParameterTable()[static_cast<std::size_t>(index)];
}

std::int32_t AM_Oscilloscope::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    static const ScopeModeNames modeNames;
    static const ScopeInputNames inputNames;
    if (index == kInput) {
        names = inputNames.slots;
        return 4;
    }
    // Parameters without named values get a null list and a count of 0.
    if (index != kMode) {
        names = nullptr;
        return 0;
    }
    names = modeNames.slots;
    return 2;
}

void* AM_Oscilloscope::getParameterPointer(std::int32_t index) {
    auto* b = static_cast<Block*>(sharedState);
    // Before the shared block exists, just update can be reached, because it is a member of the
    // module and not of the block.
    if (!b) return index == kUpdate ? &update : nullptr;
    switch (index) {
    case kMode:
        return &b->mode;
    case kFrequency:
        return &b->frequency;
    case kScale:
        return &b->scale;
    case kUpdate:
        return &update;
    case kInput:
        return &b->input;
    case kCrossing1:
        return &b->crossing1;
    case kCrossing2:
        return &b->crossing2;
    case kPitchCrossings:
        return &b->pitchCrossings;
    case kModSource:
        return &b->modSource;
    default:
        return nullptr;
    }
}

// Copies the display of voice 0 into editorCopy, which the next call overwrites. On a null return,
// size is left untouched.
void* AM_Oscilloscope::getParameterData(std::int32_t id, std::int32_t* size) {
    if (id != kPlot) {
        std::printf("AM_Oscilloscope::getParameterData ( int id ) wrong id!!!\n");
        std::fflush(stdout);
        return nullptr;
    }
    // Cleared before the copy, not after it: a column finished meanwhile raises the flag again,
    // and clearing it afterwards could lose that update.
    AM_Relaxed::store(update, 0.0f);
    VoiceState* v = voice(0);
    const auto* b = static_cast<const Block*>(sharedState);
    if (!v || !b) return nullptr;
    const std::int32_t mode = loadWord(b->mode);
    // With two buffers this picks the one the capture is not writing: writing == 1 fills
    // display[1], so display[0] is copied, and the other way round. In mode 0 there is just
    // display[0], copied even while it fills.
    const std::int32_t buffer = (mode == 0 || loadWord(v->writing) == 1) ? 0 : 1;
    for (std::int32_t k = 0; k < kBufferBytes; ++k)
        editorCopy[k] = loadByte(v->display[buffer][k]);
    if (size) *size = kBufferBytes;
    return editorCopy;
}

void AM_Oscilloscope::parameterChanged(std::int32_t& index, float& value, float&) {
    // The value arrives as a float and is rounded to the nearest whole number. It is stored
    // atomically, as getParameterData loads it the same way.
    if (index == kMode && sharedState)
        storeWord(static_cast<Block*>(sharedState)->mode, static_cast<std::int32_t>(std::lround(value)));
}

AM_ProcessRoutine AM_Oscilloscope::getProcessRoutine(AM_ProcessContext&) {
    return &AM_Oscilloscope::processScope;
}

// A stride of 0 means that there is one state, whatever voiceCopies holds.
std::int32_t AM_Oscilloscope::voiceCount() const {
    return voiceStride > 0 ? std::max(voiceCopies, 1) : 1;
}

AM_Oscilloscope::VoiceState* AM_Oscilloscope::voice(std::int32_t index) {
    if (!voiceState || index < 0 || index >= voiceCount()) return nullptr;
    // The stride is in bytes, hence the step through char*.
    return reinterpret_cast<VoiceState*>(static_cast<char*>(voiceState) +
                                         static_cast<std::ptrdiff_t>(index) * voiceStride);
}

float AM_Oscilloscope::updateFlag() const {
    return AM_Relaxed::load(update);
}

// Centres the display at once, so the editor has a flat line before the first chunk. The restart
// flag leaves the other running values to capture, which sets them when it next runs.
void AM_Oscilloscope::prepare(AM_ProcessContext&) {
    for (std::int32_t k = 0; k < voiceCount(); ++k)
        if (VoiceState* v = voice(k)) {
            v->restart = 1;
            fillCentre(*v);
        }
}

// Sets the flag alone; the display keeps its old picture until capture handles the restart.
void AM_Oscilloscope::reset() {
    for (std::int32_t k = 0; k < voiceCount(); ++k)
        if (VoiceState* v = voice(k)) v->restart = 1;
}

void AM_Oscilloscope::receiveGateEvent(std::int32_t& voiceIndex, std::int32_t& kind, float&, float&,
                                       AM_ProcessContext&) {
    gateEvent(voiceIndex, kind);
}

void AM_Oscilloscope::gateEvent(std::int32_t voiceIndex, std::int32_t kind) {
    // Voices of the voice circuit beyond the scope's own states have no display to restart.
    if (kind != 1) return;
    if (VoiceState* v = voice(voiceIndex)) v->restart = 1;
}

// Tells whether the whole run can be replaced by restChunks. That holds when processing would
// change nothing but previous: the display is full, the input is silent and a zero neither arms
// nor fires the trigger.
bool AM_Oscilloscope::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                                   const AM_ProcessContext& context) {
    // The rows stay as they are over the chunks: no module that rests writes them.
    const auto* v = static_cast<const VoiceState*>(record.voiceState);
    const auto* b = static_cast<const Block*>(record.parameterBlock);
    // The routine is compared first because the state and block pointers are read as this module's
    // types. A pending restart, pitch counting, the modulation input or an unfinished display each
    // need the real capture.
    if (record.routine != &AM_Oscilloscope::processScope || !v || !b || v->restart || b->pitchCrossings > 0 ||
        b->input == 3 || v->column < kColumns)
        return false;
    const auto& ctx = static_cast<const AM_CircuitContext&>(context);
    // If the input is the last work row, the right channel falls back to that same row instead of
    // reading past the end.
    const std::int32_t l = record.inputChannel,
                       r = std::min<std::int32_t>(l + 1, AM_CircuitContext::kWorkChannels - 1);
    const float* left = ctx.work[l];
    const float* right = ctx.work[r];
    const std::uint32_t rows = 1u << l | 1u << r;
    // The rows are scanned only if the run does not already list both as zero.
    if ((run.zeroRows & rows) != rows &&
        !scopeSilentInput(b->input, left, right, nullptr, 16 * run.length(0)))
        return false;
    const float c1 = b->crossing1 * 0.01f, c2 = b->crossing2 * 0.01f;
    if (zeroFires(v->armed, v->previous, c1, c2)) return false;
    // Every later chunk follows a sample of the silent rows, a zero of either sign: one look
    // answers for all of them.
    return run.chunks < 2 || !zeroFires(v->armed, 0.0f, c1, c2);
}

void AM_Oscilloscope::restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) {
    auto* v = static_cast<VoiceState*>(record.voiceState);
    const auto* b = static_cast<const Block*>(record.parameterBlock);
    const auto& ctx = static_cast<const AM_CircuitContext&>(context);
    const float* left = ctx.work[record.inputChannel];
    const float* right =
        ctx.work[std::min<std::int32_t>(record.inputChannel + 1, AM_CircuitContext::kWorkChannels - 1)];
    // The one value processing would have changed. It is read from the row, not set to 0, so that
    // the sign of the zero is kept too. With run.last = 4 the index is 63.
    v->previous = inputSample(b->input, left, right, nullptr, 16 * run.last - 1);
}

void AM_Oscilloscope::processScope(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                   AM_ProcessContext& context) {
    // Waiting for the trigger on silence, as an idle instance's scope does every chunk: the same
    // steps as capture's, without its set-up.
    auto* v = static_cast<VoiceState*>(record.voiceState);
    const auto* b = static_cast<const Block*>(record.parameterBlock);
    // A chunk counts in units of 16 samples; the modulation windows hold 4 values per unit.
    const std::int32_t n = 16 * chunkLength;
    // Input 3 is left to capture, which looks up the source window; that is why source can be null
    // in the calls below.
    if (v && b && n > 0 && !v->restart && b->pitchCrossings <= 0 && b->input != 3 && v->column >= kColumns) {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        const float* left = ctx.work[record.inputChannel] + 16 * chunkStart;
        const float* right =
            ctx.work[std::min<std::int32_t>(record.inputChannel + 1, AM_CircuitContext::kWorkChannels - 1)] +
            16 * chunkStart;
        if (scopeSilentInput(b->input, left, right, nullptr, n) &&
            !zeroFires(v->armed, v->previous, b->crossing1 * 0.01f, b->crossing2 * 0.01f)) {
            v->previous = inputSample(b->input, left, right, nullptr, n - 1);
            return;
        }
    }
    capture(chunkStart, chunkLength, record, context);
}

// Fills three rows of kColumns bytes, one column per spc values: mean, maximum and minimum. When
// the last column is done, column stays at kColumns and the samples go to the trigger, which must
// first fall to crossing1 and then rise to crossing2 before column 0 is written again.
void AM_Oscilloscope::capture(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                              AM_ProcessContext& context) {
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    auto* v = static_cast<VoiceState*>(record.voiceState);
    const auto* b = static_cast<const Block*>(record.parameterBlock);
    auto* self = static_cast<AM_Oscilloscope*>(record.module);
    const std::int32_t n = 16 * chunkLength;
    if (!v || !b || n <= 0) return;
    const float* left = ctx.work[record.inputChannel] + 16 * chunkStart;
    const float* right =
        ctx.work[std::min<std::int32_t>(record.inputChannel + 1, AM_CircuitContext::kWorkChannels - 1)] +
        16 * chunkStart;
    const float fs = ctx.sampleRate;
    const float c1 = b->crossing1 * 0.01f;
    const float c2 = b->crossing2 * 0.01f;
    const std::int32_t mode = b->mode;

    // Setting column to 0 starts drawing immediately, without waiting for a trigger. The buffer
    // choice and the pitch counters carry on.
    if (v->restart) {
        fillCentre(*v);
        v->count = 0;
        v->column = 0;
        v->armed = 0;
        v->maximum = -1.0f;
        v->minimum = 1.0f;
        v->sum = 0.0f;
        v->previous = 0.0f;
        v->restart = 0;
    }
    std::int32_t writing = v->writing;
    // Must match the choice in getParameterData, which copies the opposite buffer when mode is not
    // 0.
    std::uint8_t* target = v->display[(mode != 0 && writing == 1) ? 1 : 0];

    // Measures pitch on the left row whatever Input selects. A setting of 3 waits for 1 << 3 = 8
    // rises; if they take 800 samples, the period is 100, which at 44100 Hz prints 441.
    if (b->pitchCrossings > 0) {
        const std::uint32_t wanted = 1u << std::min(b->pitchCrossings, 30);
        float previousLeft = v->previousLeft;
        for (std::int32_t k = 0; k < n; ++k) {
            const float x = left[k];
            ++v->samples;
            if (previousLeft < 0.0f && x > 1e-8f) ++v->crossings;
            if (v->crossings >= wanted) {
                const double period = static_cast<double>(v->samples) / static_cast<double>(v->crossings);
                AM_printMessage("frequency %f", static_cast<double>(fs) / period);
                v->samples = v->crossings = 0;
            }
            // A sample inside [0, 1e-8] neither ends nor starts a rise: a sine whose zero falls
            // on a sample (441 Hz at 44.1 kHz) would otherwise lose the crossings whose zero
            // rounds to a tiny positive value.
            if (x < 0.0f || x > 1e-8f) previousLeft = x;
        }
        v->previousLeft = previousLeft;
    }

    const std::int32_t input = b->input;
    const float* source = nullptr;
    std::int32_t steps = n;
    if (input == 3) {
        // The clamp keeps a stored index outside the range from reading beyond the windows.
        const std::int32_t s = std::clamp(b->modSource, 0, AM_CircuitContext::kMaxSources - 1);
        source = ctx.modWindows[s] + 4 * chunkStart;
        steps = n / 4;
    }

    const auto sampleAt = [&](std::int32_t k) { return inputSample(input, left, right, source, k); };
    // processScope has already dealt with the plain case, so this serves the modulation input and
    // chunks that also counted pitch above.
    if (v->column >= kColumns && steps > 0 && scopeSilentInput(input, left, right, source, steps)) {
        // Waiting for the trigger on silence: unless the last value fires it, a zero only
        // becomes the last value, and the display stays as it is.
        if (!zeroFires(v->armed, v->previous, c1, c2)) {
            v->previous = sampleAt(steps - 1);
            return;
        }
    }
    const float scale = std::exp2(b->scale);
    // Values per column, at least 1. At 44100 Hz a Frequency of -5 gives 2.69, cut to 2; -8 gives
    // 0.67, which would be 0 without the max; 8 gives 22050.
    const std::int32_t spc = std::max(1, static_cast<std::int32_t>(std::exp2(b->frequency) * fs / 512.0f));

    // A column can span many chunks, so its partial sum, extremes and count are carried in the
    // voice state and written back after the loop.
    float maximum = v->maximum, minimum = v->minimum, sum = v->sum, previous = v->previous;
    std::int32_t count = v->count, column = v->column, armed = v->armed;
    bool raise = false;
    for (std::int32_t k = 0; k < steps; ++k) {
        const float x = sampleAt(k);
        if (column >= kColumns) {
            // With both crossings at 0, the samples 0.3, -0.1, -0.2, 0.1 arm at -0.1 and fire at
            // 0.1. The arming sample is not stored in previous, which stays at 0.3 until -0.2
            // replaces it.
            if (!armed) {
                if (x <= c1 && previous > c1)
                    armed = 1;
                else
                    previous = x;
                continue;
            }
            // A rise to c2 or above ends the wait, from below zero or from between zero and c2.
            if (!(x >= c2 && previous < c2)) {
                previous = x;
                continue;
            }
            // There is no continue here: the sample that fires the trigger also becomes the first
            // value of column 0. In the two-buffer mode the flip hands the finished buffer to the
            // editor.
            armed = 0;
            writing ^= 1;
            column = 0;
            target = v->display[(mode != 0 && writing == 1) ? 1 : 0];
            maximum = -1.0f;
            minimum = 1.0f;
            sum = 0.0f;
            count = 0;
        }
        const float y = x * scale;
        ++count;
        sum += y;
        // A NaN fails the comparison and leaves the extremes alone, though it does enter sum, so
        // that column's mean draws on the centre line. Starting from -1 and 1 loses nothing, since
        // values beyond them draw at the edge anyway.
        maximum = std::max(maximum, y);
        minimum = std::min(minimum, y);
        previous = y;
        if (count >= spc) {
            storeByte(target[column], displayByte(std::clamp(sum / static_cast<float>(count), -1.0f, 1.0f)));
            storeByte(target[kColumns + column], extremeByte(maximum));
            storeByte(target[2 * kColumns + column], extremeByte(minimum));
            count = 0;
            sum = 0.0f;
            maximum = -1.0f;
            minimum = 1.0f;
            ++column;
            // Mode 0 shows the picture growing, so each finished column asks for a redraw;
            // otherwise just a complete display does.
            if (column >= kColumns || mode == 0) raise = true;
        }
    }
    v->maximum = maximum;
    v->minimum = minimum;
    v->sum = sum;
    v->previous = previous;
    v->count = count;
    v->column = column;
    v->armed = armed;
    storeWord(v->writing, writing);
    // Raised once per chunk at most, after the bytes and writing are stored.
    if (raise && self) AM_Relaxed::store(self->update, 1.0f);
}
