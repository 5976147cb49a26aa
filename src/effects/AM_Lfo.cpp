// The framework LFO: parameters, gate and restart handling, tempo-synced and free phase increments, and
// the per-voice rendering of its four outputs (triangle, square, random, sine) with fade-in and swing.
#include "effects/AM_Lfo.h"

#include "effects/AM_LfoJump.h"
#include "effects/AM_LfoStep.h"

#include "params/AM_ParameterRow.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_FastPow2.h"
#include "foundation/AM_Log.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_GateMessages.h"
#include "params/AM_RandomState.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_SyncLists.h"
#include "params/AM_VoiceServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using LfoRow = AM_ParameterRow;

constexpr std::uint32_t kLfoInt = AM_ParamKind::kInteger;
constexpr std::uint32_t kLfoFloat = AM_ParamKind::kFloat;
constexpr std::uint32_t kLfoMeter = AM_ParamKind::kMeter;

// Sync and DepthMod Dpt1 carry LFO1's defaults; the constructor patches them for other names.
constexpr LfoRow kLfoRows[AM_Lfo::kParameterCount] = {
    {"Sync", "Sync", kLfoInt, -3, 23, 2, 0x4},
    {"Trig", "Restart", kLfoInt, 0, 3, 1, 0x4},
    {"Sym", "Symmetry", kLfoFloat, 0, 100, 50, 0xF},
    {"Phse", "Phase", kLfoFloat, 0, 100, 0, 0xF},
    {"VMet", "ValueMeter", kLfoMeter, -1, 1, 0, 0},
    {"Polar", "Polarity", kLfoInt, 0, 1, 0, 0},
    {"Swing", "Swing", kLfoFloat, 0, 100, 0, 0xF},
    {"Dly", "Delay", kLfoFloat, 0, 100, 0, 0xF},
    {"DMS1", "DepthMod Src1", kLfoInt, 0, 0, 0, 0x60014, 0, 0, "DMD1"},
    {"DMD1", "DepthMod Dpt1", kLfoFloat, 0, 100, 100, 0xF},
    {"Rate", "Rate", kLfoFloat, -5, 5, 0, 0xF},
    {"FMS1", "FreqMod Src1", kLfoInt, 0, 0, 0, 0x14, 0, 0, "FMD1"},
    {"FMD1", "FreqMod Dpt", kLfoFloat, -5, 5, 0, 0xF},
};

const auto& lfoTable() {
    return AM_parameterTable<kLfoRows>();
}

// Indexed by the Trig value, whose row allows 0 to 3. A new entry also needs the row's maximum and
// the count 4 returned by getParameterValueNames to grow with it.
const AM_NameSlot kRestartNames[4] = {"sync", "gate", "single", "random"};
const AM_NameSlot kPolarityNames[2] = {"bipolar", "positive"};
const double kFreeRates[3] = {10.0, 1.0, 0.1}; // Hz of Sync -3, -2, -1

// Cycles per control value of the Sync value alone.
double baseIncrement(std::int32_t sync, double sampleRate, double tempo) {
    // A control value spans 4 samples, hence the 4 / sampleRate. Sync -2 is 1 Hz, so at 48000 Hz
    // it gives 4 / 48000, or 12000 values per cycle.
    if (sampleRate <= 0.0) return 0.0;
    // Tested before the tempo, so the free rates keep running when the tempo is 0. Values below -3
    // are clamped to the 10 Hz entry.
    if (sync < 0) return kFreeRates[std::clamp(sync + 3, 0, 2)] * 4.0 / sampleRate;
    const std::int32_t i = std::min(sync, kSyncNoteCount - 1);
    if (!(tempo > 0.0)) return 0.0;
    // The table holds cycles per quarter note; tempo / 60 turns that into cycles per second.
    return AM_SyncNoteRates[i] * 4.0 / sampleRate * tempo / 60.0;
}

// Cycles that inc per value covers from the song's start to position (quarter notes). A tempo at
// or below 0 has no song time to follow: 0.
double cyclesAtSongPosition(double inc, double quarters, double sampleRate, double tempo) {
    if (!(tempo > 0.0) || !(sampleRate > 0.0)) return 0.0;
    // The divisor is the number of quarter notes in one value, so inc divided by it is cycles per
    // quarter note. At 48000 Hz and tempo 120 a value is 1/6000 quarter; an inc of 1/12000 then
    // gives half a cycle per quarter, and position 3 yields 1.5 cycles.
    const double cycles = inc * quarters / (4.0 / sampleRate * tempo / 60.0);
    // A quotient that overflows or is not a number would otherwise end up in the stored phase.
    return std::isfinite(cycles) ? cycles : 0.0;
}

double fractionOf(double x) {
    // Rounding down rather than towards zero keeps negative song positions running forwards: -0.25
    // becomes 0.75, not -0.25.
    return x - std::floor(x);
}

} // namespace

AM_Lfo::AM_Lfo(AM_AudioObjectOwner* owner_, const char* instanceName) : AM_AudioObject(owner_, instanceName) {
    numParameters = kParameterCount;
    numOutputs = kOutputs;
    messageMask |= AM_ModuleFlag::kBypassable | AM_ModuleFlag::kGateEvents | AM_ModuleFlag::kModulationSource;
    // Copied per instance because two defaults below depend on the module's name, while the table
    // is shared.
    for (int i = 0; i < kParameterCount; ++i)
        records[i] = lfoTable().records[i];
    // The first '1' in the name has to sit after its first character. "LFO1" thus starts with Sync
    // 2 and depth 100, "LFO2" with Sync 6 and depth 0.
    const char* one = std::strchr(name, '1');
    const bool first = one && one != name;
    records[kSync].defaultValue = first ? 2.0f : 6.0f;
    records[kDepthModDepth].defaultValue = first ? 100.0f : 0.0f;
}

AM_Lfo::~AM_Lfo() = default;

// Returns null without voice memory or for a number out of range, so callers test the result
// before touching the state.
AM_LfoVoice* AM_Lfo::voiceAt(std::int32_t voice) {
    if (!voiceState || voice < 0 || voice >= voiceCount()) return nullptr;
    const std::ptrdiff_t step = voiceStride & ~3;
    return reinterpret_cast<AM_LfoVoice*>(static_cast<char*>(voiceState) + voice * step);
}

float AM_Lfo::getValueMeter() const {
    return AM_Relaxed::load(valueMeter);
}

// Finds the generator on first use and keeps the pointer, which this module does not own. prepare
// clears the pointer so that the owner is asked again. Modules without an owner all draw from the
// one static generator.
AM_RandomState& AM_Lfo::random() {
    if (!randomState) {
        static AM_RandomState detached; // a module without an owner still draws
        randomState = owner ? &owner->getRandomState() : &detached;
    }
    return *randomState;
}

// ---------------------------------------------------------------- parameters

const ParameterInfo* AM_Lfo::getParameterInfo(std::int32_t index) {
    return index >= 0 && index < kParameterCount ? &records[index] : nullptr;
}

std::int32_t AM_Lfo::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    switch (index) {
    case kSync:
        names = AM_SyncTimeNoteNames;
        return kSyncTimeNoteCount;
    case kRestart:
        names = kRestartNames;
        return 4;
    case kPolarity:
        names = kPolarityNames;
        return 2;
    default:
        names = nullptr;
        return 0;
    }
}

void* AM_Lfo::getParameterPointer(std::int32_t index) {
    // The meter lives in the module and not in the parameter block, so it is answered before the
    // block is looked up and works while there is none.
    if (index == kValueMeter) return &valueMeter;
    AM_LfoParams* p = params();
    if (!p) return nullptr;
    switch (index) {
    case kSync:
        return &p->sync;
    case kRestart:
        return &p->restart;
    case kSymmetry:
        return &p->symmetry;
    case kPhase:
        return &p->phase;
    case kPolarity:
        return &p->polarity;
    case kSwing:
        return &p->swing;
    case kDelay:
        return &p->delay;
    case kDepthModSource:
        return &p->depthModSource;
    case kDepthModDepth:
        return &p->depthModDepth;
    case kRate:
        return &p->rate;
    case kFreqModSource:
        return &p->freqModSource;
    case kFreqModDepth:
        return &p->freqModDepth;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- life cycle

AM_ProcessRoutine AM_Lfo::getProcessRoutine(AM_ProcessContext&) {
    // moveClockToLastValues compares a record's routine with this same function, so a different
    // routine returned here would also need that test changed.
    return &AM_Lfo::processFourOutputs;
}

bool AM_Lfo::needsPreRun() {
    const AM_LfoParams* p = params();
    // Single is the mode in which all voices run on the state and cache of voice 0.
    return p && p->restart == kSingleRestart;
}

void AM_Lfo::reset() {
    AM_RandomState& r = random();
    for (std::int32_t v = 0; v < voiceCount(); ++v) {
        AM_LfoVoice* s = voiceAt(v);
        if (!s) continue;
        s->phase = 0.0;
        // Two draws per voice advance the generator, so the voice count affects what later draws
        // return.
        s->randoms[0] = r.nextSharedBipolar();
        s->randoms[1] = r.nextSharedBipolar();
        s->gateSent = 0;
        // Zeroed memory would read as a latch at symmetry 0 and a split at 0.
        s->symmetryLatch = -1.0f;
        s->swingSplit = -1.0;
    }
}

void AM_Lfo::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    static const char* const kForms[kOutputs] = {"%s Tri", "%s Sqr", "%s Rnd", "%s Sine"};
    // An output number out of range falls back to the "Tri" name instead of reading past the
    // table.
    const char* form = output >= 0 && output < kOutputs ? kForms[output] : kForms[0];
    char text[AM_AudioObject::kNameField + 8];
    std::snprintf(text, sizeof text, form, shortName);
    std::memset(out.name, 0, sizeof out.name);
    // The field was zeroed first and at most its size minus one is copied, so a long name is cut
    // but still ends in a zero.
    std::memcpy(out.name, text, std::min(std::strlen(text), sizeof out.name - 1));
    out.flags = output == 0 ? 0x8A0003 : 0xA0003;
    out.valueCount = 1;
    out.bipolar = 1;
}

void AM_Lfo::prepare(AM_ProcessContext&) {
    AM_LfoParams* p = params();
    if (!p) return;
    // Rendering reads these settings from the parameter block, not from the module, so a change to
    // a member reaches the voices at the next prepare. An outputIndex of 0 or less makes
    // renderFourOutputs return before it touches any state.
    p->outputIndex = firstOutput;
    p->depthAndDelay = depthAndDelay ? 1 : 0;
    p->fourOutputs = fourOutputs ? 1 : 0;
    p->fadeCurve = fadeCurve;
    p->delayScale = delayScale;
    p->holdScale = holdScale;
    randomState = nullptr;
    random();
}

void AM_Lfo::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    if (kind == AM_VoiceMessage::kFirstVoiceStarted) {
        // Arms a single restart. The next gate event in single mode takes the flag with an
        // exchange, so one message restarts the shared cycle once, however many notes follow.
        restartArmed.store(1, std::memory_order_relaxed);
        return;
    }
    if (kind == AM_VoiceMessage::kAllVoicesEnded) return;
    AM_AudioObject::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- gates and restarts

void AM_Lfo::setGate(bool on, std::int32_t voice, bool force, const AM_ProcessContext& context) {
    const AM_LfoParams* p = params();
    const bool single = p && p->restart == kSingleRestart;
    // In single mode the gate belongs to the shared cycle: its state is kept in voice 0 and the
    // message goes out with target -1 instead of a voice number.
    AM_LfoVoice* s = voiceAt(single ? 0 : voice);
    if (!s) return;
    const std::uint8_t state = on ? 1 : 0;
    // gateSent remembers the last state sent, so rendering can call this after each span and
    // receivers hear about changes alone. Restarts pass force to send the gate again even when it
    // has not changed.
    if (s->gateSent == state && !force) return;
    const std::int32_t target = single ? -1 : voice;
    if (on) {
        sendToHost(AM_GateMessage::kReceivers, AM_GateMessage::kGateOn, target, nullptr);
        // Forced gates come from note events and leave this position alone. receiveGateEvent
        // compares against it to see whether the running cycle opened the gate just now, which its
        // own messages would otherwise blur.
        if (!force) lastGateOnPosition.store(context.unitCounter, std::memory_order_relaxed);
    } else {
        sendToHost(AM_GateMessage::kReceivers, AM_GateMessage::kGateOff, target, nullptr);
    }
    s->gateSent = state;
}

double AM_Lfo::increment(const AM_LfoParams& p, const AM_ProcessContext& context, float x) {
    // x counts octaves: 1 about doubles the rate, -1 about halves it.
    const double inc = baseIncrement(p.sync, context.sampleRate, context.tempo) * AM_math::fastPow2Floor(x);
    // At most 0.1 cycles per value leaves at least ten values in a cycle. The argument order
    // matters: with 0.0 first, std::max returns 0.0 when inc is not a number.
    return std::min(0.1, std::max(0.0, inc));
}

void AM_Lfo::restartVoice(AM_LfoVoice& s, std::int32_t voice, const AM_ProcessContext& context) {
    const AM_LfoParams* p = params();
    s.phase = 0.0;
    s.symmetryLatch = -1.0f;
    s.randoms[0] = random().nextSharedBipolar();
    s.randoms[1] = random().nextSharedBipolar();
    s.fade = 0.0f;
    s.unitsSinceRestart = 0;
    // At phase 0 the cycle stands at the Phase offset, and the gate is open while that lies below
    // Symmetry; both are percentages. Symmetry 50 with Phase 0 opens it, with Phase 75 closes it.
    setGate(p && p->symmetry > p->phase, voice, true, context);
}

void AM_Lfo::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float&, float&,
                              AM_ProcessContext& context) {
    if (kind != 1 && kind != 3) return;
    AM_LfoParams* p = params();
    AM_LfoVoice* s = voiceAt(voice);
    if (!p || !s) return;
    const std::int64_t position = context.unitCounter;
    switch (p->restart) {
    case kSyncRestart: {
        // The phase is not moved here. The next rendered span sees the flag and jumps, because the
        // increment with frequency modulation is known there; the estimate below uses the Rate
        // parameter alone.
        s->resyncPending = 1;
        s->randoms[0] = random().nextSharedBipolar();
        s->randoms[1] = random().nextSharedBipolar();
        // The gate as it will be once the next span has jumped to the song position.
        const double inc = increment(*p, context, p->rate);
        const double g =
            fractionOf(cyclesAtSongPosition(inc, context.songPosition, context.sampleRate, context.tempo) +
                       p->phase * 0.01);
        const std::int64_t sinceOn = lastGateOnPosition.load(std::memory_order_relaxed) - position;
        // With 1.5 cycles at the song position, Phase 25 and Symmetry 50, g is 0.75 and the gate
        // closes. It is still held open if an unforced gate-on was recorded from 0 to 59 units
        // after this event's position.
        setGate(g < p->symmetry * 0.01 || (sinceOn >= 0 && sinceOn < 60), voice, true, context);
        s->fade = 0.0f;
        s->unitsSinceRestart = 0;
        break;
    }
    case kGateRestart:
        restartVoice(*s, voice, context);
        break;
    case kRandomRestart:
        restartVoice(*s, voice, context);
        // Has to follow restartVoice, which sets the phase to 0.
        s->phase = random().nextSharedUnit();
        break;
    case kSingleRestart:
        // The exchange lets one event win: the first note after the arming message restarts the
        // cycle, later ones take the other branch. The stored voice number tells renderFourOutputs
        // to restart the state of voice 0 when that voice is rendered.
        if (restartArmed.exchange(0, std::memory_order_relaxed) != 0) {
            pendingRestartVoice.store(voice, std::memory_order_relaxed);
            restartVoice(*s, voice, context);
            s->fade = 0.0f;
            s->unitsSinceRestart = 0;
        } else {
            // Another note sounds: an envelope of the new voice still sees a gate opened in this block.
            const std::int64_t last = lastGateOnPosition.load(std::memory_order_relaxed);
            const std::int64_t sinceOn = last - position;
            // A stored position of 0 counts as no gate sent yet.
            if (last != 0 && sinceOn >= 0 && sinceOn < 8) setGate(true, voice, true, context);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- processing

void AM_Lfo::processFourOutputs(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                AM_ProcessContext& context) {
    renderFourOutputs<false>(chunkStart, chunkLength, record, context);
}

void AM_Lfo::moveClockToLastValues(std::int32_t start, std::int32_t length, const AM_RunRecord& record,
                                   AM_ProcessContext& context) {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    // "single" caches every value of its windows for the other voices.
    if (record.routine == &AM_Lfo::processFourOutputs && p != nullptr && p->restart != kSingleRestart)
        renderFourOutputs<true>(start, length, record, context);
    else
        moveClock(start, length, record, context);
}

// Renders one voice's span into four modulation windows. With kLastOnly it moves the same state
// forward but writes just the span's last value, jumping over steps where it can.
template <bool kLastOnly>
void AM_Lfo::renderFourOutputs(std::int32_t chunkStart, std::int32_t chunkLength, const AM_RunRecord& record,
                               AM_ProcessContext& context) {
    auto* module = static_cast<AM_Lfo*>(record.module);
    const auto& p = *static_cast<const AM_LfoParams*>(record.parameterBlock);
    auto& c = static_cast<AM_CircuitContext&>(context);
    const std::int32_t out = p.outputIndex;
    if (out <= 0 || out + kOutputs > AM_CircuitContext::kMaxSources) return;
    // A chunk has 4 units of 4 values, so windows are indexed 0 to 15. Start 1 with length 4 is
    // cut to 3 units and fills values 4 to 15.
    const std::int32_t start = std::clamp<std::int32_t>(chunkStart, 0, 4);
    const std::int32_t length = std::clamp<std::int32_t>(chunkLength, 0, 4 - start);
    const std::int32_t voice = record.voiceNumber;
    const bool single = p.restart == kSingleRestart;
    const std::int64_t spanStart = c.unitCounter + start;

    AM_LfoVoice* state = static_cast<AM_LfoVoice*>(record.voiceState);
    if (single) {
        AM_LfoVoice* shared = module->voiceAt(0);
        if (shared) state = shared;
        const std::int32_t pending = module->pendingRestartVoice.load(std::memory_order_relaxed);
        // renderedUntil is the first unit not yet computed. The first voice to reach a span in
        // single mode renders it and later voices copy it; without this the shared phase would
        // advance once per voice. The voice with a pending restart is let through, since its span
        // must be computed anew.
        if (spanStart < module->renderedUntil.load(std::memory_order_relaxed) && voice != pending) {
            // Another voice has computed this span of the shared cycle already.
            for (int o = 0; o < kOutputs; ++o)
                for (std::int32_t i = 4 * start; i < 4 * (start + length); ++i)
                    c.modWindows[out + o][i] = state->cache[o][i];
            return;
        }
        if (voice == pending) {
            AM_RandomState& r = module->random();
            state->phase = 0.0;
            state->fade = 0.0f;
            state->unitsSinceRestart = 0;
            for (int k = 0; k < 3; ++k)
                state->randoms[k] = r.nextSharedBipolar();
            // With the gate marked closed, an open gate at the end of this span counts as a
            // change, so setGate sends it unforced and records its position.
            state->gateSent = 0;
        }
        module->pendingRestartVoice.store(-1, std::memory_order_relaxed);
    }
    AM_LfoVoice& s = *state;

    // Sampled once, at the end of the span, and held for all its values. A source of 1 with depth
    // 2 and Rate 1 gives x = 3, about eight times the base rate. The minimum length of 1 covers
    // empty spans.
    const float x = AM_lfoSourceEnd(c, p.freqModSource, start, std::max(length, 1)) * p.freqModDepth + p.rate;
    const double inc = module->increment(p, context, x);
    // The Phase offset is left out here because AM_lfoStep receives it separately; adding it to
    // the stored phase would count it twice.
    if (s.resyncPending) {
        s.resyncPending = 0;
        s.phase =
            static_cast<float>(fractionOf(cyclesAtSongPosition(inc, c.songPosition, c.sampleRate, c.tempo)));
    }
    s.countUnits(length);
    // Swing 0 to 100 moves the split between the two halves from 1.0 to 1.5.
    const double swingE = 1.0 + p.swing * 0.005;
    const double offset = p.phase * 0.01;

    // Fade-in per value, in proportion to the span's length; a hold-off of whole units first.
    const double sampleRate = c.sampleRate > 0.0f ? c.sampleRate : 44100.0;
    // The knob is cubed, which gives fine control over short fades. With delayScale 1, Delay 100
    // and 4 units at 48000 Hz the step is 16 / 192001, so the fade takes about 12000 values. At
    // Delay 0 the 1 / sampleRate term leaves a divisor of 1 instead of 0, and the first value
    // already reaches full level.
    const double delayL = static_cast<double>(p.delayScale) * p.delay * 0.01;
    const float fadeStep =
        static_cast<float>(4.0 * length / ((4.0 * delayL * delayL * delayL + 1.0 / sampleRate) * sampleRate));
    const double holdOff = AM_lfoHoldOff(p, sampleRate);
    const bool fading = p.depthAndDelay != 0;
    const float dm = p.depthModDepth * 0.01f;
    // Blends between full level and the source: depth 0 gives 1 whatever the source does, depth
    // 100 gives the source itself. Depth 50 with a source of 0.2 gives 0.5 + 0.1 = 0.6.
    const float depth = 1.0f - dm + dm * AM_lfoSourceEnd(c, p.depthModSource, start, std::max(length, 1));
    const bool positive = p.polarity == 1;

    AM_RandomState& random = module->random();
    AM_LfoCycle cycle;
    cycle.phase = s.phase;
    cycle.previous = s.previousPosition;
    // Latched values take precedence over the current Swing and Symmetry parameters; the -1 set by
    // reset marks both as not latched.
    cycle.split = s.swingSplit > 0.0 ? s.swingSplit : swingE;
    cycle.symmetry = s.symmetryLatch >= 0.0f ? s.symmetryLatch : p.symmetry * 0.01f;
    float fade = s.fade;
    // Starts from the last stored values, so an empty span writes back what it read and the meter
    // holds still.
    AM_LfoValues v{s.values[0], s.values[1], s.values[2], s.values[3], s.gateSent != 0};
    float* wTri = c.modWindows[out];
    float* wSqr = c.modWindows[out + 1];
    float* wRnd = c.modWindows[out + 2];
    float* wSin = c.modWindows[out + 3];

    const std::int32_t end = 4 * (start + length);
    bool stepped = false, firstHalf = false; // a value stepped in this span, and its half
    for (std::int32_t i = 4 * start; i < end; ++i) {
        if constexpr (kLastOnly) {
            // A jump does not advance the fade, so it is allowed when the fade is off, complete or
            // still held back.
            const bool fadeStays = !fading || !(fade < 1.0f) || !(s.unitsSinceRestart >= holdOff);
            // The first value of a span is stepped in full, since firstHalf is not known before
            // that.
            if (stepped && fadeStays) {
                const AM_LfoJump jump = AM_lfoJump(cycle.phase, inc, offset, cycle.split, cycle.symmetry,
                                                   s.symmetryLatch >= 0.0f, firstHalf, end - 1 - i);
                if (jump.steps > 0) {
                    cycle.phase = jump.phase;
                    cycle.previous = jump.g;
                    // The loop adds the missing one. The limit of end - 1 - i steps keeps the last
                    // value out of any jump: from i = 2 with end 16, 13 steps lead to 15, which is
                    // then computed and written.
                    i += jump.steps - 1;
                    continue;
                }
            }
        }
        const float gf = static_cast<float>(AM_lfoStep(cycle, s, p, inc, offset, swingE, random));
        if constexpr (kLastOnly) {
            // The state the next value reads (as AM_lfoWaveAt tells the rising part), no outputs.
            if (i + 1 < end) {
                stepped = true;
                firstHalf = cycle.pos < cycle.split;
                // The rising part can change the latch that later steps read, so it is followed
                // even for values that are not written.
                AM_lfoRisingLatched(gf, cycle.symmetry, s);
                if (fading && fade < 1.0f && s.unitsSinceRestart >= holdOff)
                    fade = std::min(1.0f, fade + fadeStep);
                continue;
            }
        }
        v = AM_lfoValuesAt(gf, cycle.symmetry, s, positive);
        float a = 1.0f;
        if (fading) {
            if (fade < 1.0f && s.unitsSinceRestart >= holdOff) fade = std::min(1.0f, fade + fadeStep);
            a = AM_lfoLevel(p, fade, depth);
        }
        wTri[i] = v.tri * a;
        wSqr[i] = v.sq * a;
        wRnd[i] = v.rnd * a;
        wSin[i] = v.sine * a;
    }
    s.phase = cycle.phase;
    s.previousPosition = cycle.previous;
    s.fade = fade;
    s.values[0] = v.tri;
    s.values[1] = v.sq;
    s.values[2] = v.rnd;
    s.values[3] = v.sine;
    // The gate is taken from the span's last value, so a span sends at most one gate message here.
    const bool gate = v.rising;
    const float tri = v.tri;

    if (length == 0)
        AM_printMessage("TriggerHigh = -1");
    else
        module->setGate(gate, voice, false, context);
    // The meter shows the triangle before fade and depth modulation are applied.
    AM_Relaxed::store(module->valueMeter, tri);
    if (single) {
        // Copied from the windows, so the cache includes the level. It keeps the positions within
        // the chunk, which lets other voices read it back with the same indices.
        for (int o = 0; o < kOutputs; ++o)
            for (std::int32_t i = 4 * start; i < 4 * (start + length); ++i)
                s.cache[o][i] = c.modWindows[out + o][i];
    }
    // Comes after the cache is filled, since this position is what tells the other voices that the
    // cache covers the span.
    module->renderedUntil.store(spanStart + length, std::memory_order_relaxed);
}
