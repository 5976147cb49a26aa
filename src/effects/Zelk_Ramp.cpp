// The per-voice trapezoid ramp: its parameters and outputs, stage lengths in free time or at the host
// tempo, restarts on notes, and the free and synced process routines.
#include "effects/Zelk_Ramp.h"

#include "params/AM_ParameterRow.h"

#include "engine/AM_CircuitContext.h"

#include <algorithm>
#include <cmath>

namespace {

using RampRow = AM_ParameterRow;

// Rows stand in the order of the Parameter enum, because getParameterInfo indexes the built
// records with it.
constexpr RampRow kRampRows[Zelk_Ramp::kParameterCount] = {
    {"Up", "Up", AM_ParamKind::kFloat, 0, 100, 0, 0xF},
    {"Hold", "Hold", AM_ParamKind::kFloat, 0, 100, 0, 0xF},
    {"Down", "Down", AM_ParamKind::kFloat, 0, 100, 50, 0xF},
    {"Rest", "Rest", AM_ParamKind::kFloat, 0, 100, 100, 0xF},
    {"Clock", "ClockMode", AM_ParamKind::kInteger, 0, 3, 0, 0x24},
};

const auto& rampTable() {
    return AM_parameterTable<kRampRows>();
}

const AM_NameSlot kClockNames[4] = {"0-20 sec", "1/4 sync", "1/1 sync", "4/1 sync"};

// Start and end value of each stage.
constexpr float kStageFrom[4] = {0.0f, 1.0f, 1.0f, 0.0f};
// Each stage starts at the value where the one before it ended, Rest to Up included, so running
// through the stages in order makes no jump.
constexpr float kStageTo[4] = {1.0f, 1.0f, 0.0f, 0.0f};

float stagePercent(const Zelk_RampParams& p, std::int32_t stage) {
    switch (stage) {
    case Zelk_Ramp::kUpStage:
        return p.up;
    case Zelk_Ramp::kHoldStage:
        return p.hold;
    case Zelk_Ramp::kDownStage:
        return p.down;
    default:
        return p.rest;
    }
}

// Skips Up and then Hold when they are 0, but never Down. With Up 0, Hold 0 and Down 50 a note
// starts at 1 and falls at once.
std::int32_t firstStage(const Zelk_RampParams& p) {
    if (p.up > 0.0f) return Zelk_Ramp::kUpStage;
    if (p.hold > 0.0f) return Zelk_Ramp::kHoldStage;
    return Zelk_Ramp::kDownStage;
}

template <bool kSynced>
void processRamp(std::int32_t chunkStart, std::int32_t chunkLength, AM_RunRecord& record,
                 AM_ProcessContext& context) {
    auto& s = *static_cast<Zelk_RampVoice*>(record.voiceState);
    const auto& p = *static_cast<const Zelk_RampParams*>(record.parameterBlock);
    auto& c = static_cast<AM_CircuitContext&>(context);
    const std::int32_t own = p.outputIndex;
    // outputIndex is 0 until prepare fills it in, and 0 renders nothing. The upper bound protects
    // the modWindows and modActivity lookups.
    if (own <= 0 || own >= AM_CircuitContext::kMaxSources) return;
    // The chunk is cut to units 0 to 3. Each unit holds four control values, so the writes stay
    // within the window's first 16.
    const std::int32_t first = std::max<std::int32_t>(0, chunkStart);
    const std::int32_t end = std::min<std::int32_t>(4, chunkStart + chunkLength);
    if (end <= first) return;
    float* window = c.modWindows[own];

    // With Rest at exactly 100 the ramp parks here: zeros go out, the source is marked inactive
    // and the voice state stays untouched, so the synced cycle below cannot restart it. A note
    // does, or a changed Rest lets it run on.
    if (s.stage >= Zelk_Ramp::kRestStage && p.rest == 100.0f) {
        c.modActivity[own] = 0;
        for (std::int32_t i = 4 * first; i < 4 * end; ++i)
            window[i] = 0.0f;
        return;
    }
    c.modActivity[own] = 1;

    const double sampleRate = c.sampleRate > 0.0f ? c.sampleRate : 44100.0;
    const double tempo = c.tempo;
    const std::int32_t mode = p.clockMode;
    const double cycleScale = mode == 1 ? 1.0 : mode == 2 ? 4.0 : mode == 3 ? 16.0 : 0.0;
    // Cycle length in percent of a quarter note. Down 50 and Rest 100 in mode 2 give 150 x 4 =
    // 600, six quarters.
    const double cycle = (static_cast<double>(p.up) + p.hold + p.down + p.rest) * cycleScale;
    // Percent of a quarter note per unit; no motion without a tempo.
    const double cycleAdvance = tempo > 0.0 ? (chunkLength * 4.0 * 100.0 * tempo / (60.0 * sampleRate)) : 0.0;

    double progress = s.progress;
    std::int32_t stage = std::clamp<std::int32_t>(s.stage, 0, 3);
    std::int32_t previousStage = -1;
    double h = 0.0;
    for (std::int32_t unit = first; unit < end; ++unit) {
        if constexpr (kSynced) {
            if (mode != 0 && cycle > 0.0) {
                if (s.cyclePosition == 0.0) s.cyclePosition = 1e-14;
                s.cyclePosition += cycleAdvance;
                if (s.cyclePosition >= cycle) {
                    // Subtracting keeps the overshoot for the next cycle. Stages end only on unit
                    // borders and so run slightly long; restarting from the cycle position stops
                    // that error from adding up.
                    s.cyclePosition -= cycle;
                    stage = firstStage(p);
                    progress = 0.0;
                }
            }
        }
        // The step is worked out again for each chunk and at each stage change, so a turned
        // parameter acts from the next chunk at the latest.
        if (stage != previousStage) h = Zelk_Ramp::stageStep(stagePercent(p, stage), mode, sampleRate, tempo);
        previousStage = stage;
        const float from = kStageFrom[stage];
        const float span = kStageTo[stage] - from;
        float* out = window + 4 * unit;
        for (int k = 0; k < 4; ++k) {
            // The step is added before the value is written, so a stage's last value is exactly
            // its end value. A free Up of 0 writes 0.275, 0.55, 0.825, 1.
            progress = std::min(1.0, std::max(0.0, progress + h));
            out[k] = from + span * static_cast<float>(progress);
        }
        // Tested once per unit, so a stage that finishes early holds its end value for the rest of
        // the unit. The mask leads Rest back to Up, even when Up is 0.
        if (progress >= 1.0) {
            progress = 0.0;
            stage = (stage + 1) & 3;
        }
    }
    s.progress = progress;
    s.stage = stage;
}

} // namespace

Zelk_Ramp::Zelk_Ramp(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_AudioObject(owner_, instanceName) {
    numParameters = kParameterCount;
    numOutputs = 1;
    messageMask |= AM_ModuleFlag::kGateEvents | AM_ModuleFlag::kModulationSource;
}

Zelk_Ramp::~Zelk_Ramp() = default;

Zelk_RampVoice* Zelk_Ramp::voiceAt(std::int32_t voice) {
    if (!voiceState || voice < 0 || voice >= voiceCount()) return nullptr;
    // The stride is rounded down to a multiple of 4 bytes before it is scaled by the voice index.
    const std::ptrdiff_t step = voiceStride & ~3;
    return reinterpret_cast<Zelk_RampVoice*>(static_cast<char*>(voiceState) + voice * step);
}

const ParameterInfo* Zelk_Ramp::getParameterInfo(std::int32_t index) {
    return index >= 0 && index < kParameterCount ? &rampTable().records[index] : nullptr;
}

std::int32_t Zelk_Ramp::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (index == kClockMode) {
        names = kClockNames;
        return 4;
    }
    names = nullptr;
    return 0;
}

void* Zelk_Ramp::getParameterPointer(std::int32_t index) {
    Zelk_RampParams* p = params();
    if (!p) return nullptr;
    switch (index) {
    case kUp:
        return &p->up;
    case kHold:
        return &p->hold;
    case kDown:
        return &p->down;
    case kRest:
        return &p->rest;
    case kClockMode:
        return &p->clockMode;
    default:
        return nullptr;
    }
}

AM_ProcessRoutine Zelk_Ramp::getProcessRoutine(AM_ProcessContext&) {
    const Zelk_RampParams* p = params();
    return p && p->clockMode != 0 ? &Zelk_Ramp::processSynced : &Zelk_Ramp::processFree;
}

void Zelk_Ramp::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    AM_AudioObject::getOutputInfo(output, out);
    out.flags = 0x90002;
    out.valueCount = 1;
}

void Zelk_Ramp::prepare(AM_ProcessContext&) {
    // The static routines see only the run record, so the output index travels in the shared
    // block.
    if (Zelk_RampParams* p = params()) p->outputIndex = firstOutput;
}

void Zelk_Ramp::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float&, float&,
                                 AM_ProcessContext&) {
    if (kind != 1) return;
    Zelk_RampVoice* s = voiceAt(voice);
    const Zelk_RampParams* p = params();
    if (!s || !p) return;
    // The ramp restarts from the first stage's start value, whatever level it had reached, and the
    // synced cycle counts from the note, not from the host's beat.
    s->stage = firstStage(*p);
    s->progress = 0.0;
    s->cyclePosition = 0.0;
}

// Free: the stage lasts w = 2^(0.11 p) x 0.01 - 0.01 s (20.47 s at 100, 0.4425 s at 50); a stage of
// 0 takes one unit. Synced: p percent of a quarter (1), a whole (2) or four whole notes (3); a
// stage of 0 ends at its first value, and without a tempo (0 or below) a synced stage stands still.
double Zelk_Ramp::stageStep(float percent, std::int32_t clockMode, double sampleRate, double tempo) {
    if (!(sampleRate > 0.0)) return 0.0;
    if (clockMode == 0) {
        const double w = std::exp2(0.11 * percent) * 0.01 - 0.01;
        // One step per control value, that is per four frames. The 0.275 for an empty stage passes
        // 1 at the fourth value (4 x 0.275 = 1.1), filling one unit.
        return w > 0.0 ? 4.0 / (sampleRate * w) : 0.275;
    }
    if (!(tempo > 0.0)) return 0.0;
    if (!(percent > 0.0f)) return 1.0;
    const double perNote = clockMode == 1 ? 4.0 : clockMode == 2 ? 1.0 : 0.25;
    // The 0.6 is 60 seconds over 100 percent. Mode 1, 50 percent, tempo 120 at 48000 Hz: 480 /
    // 1440000 = 1/3000, so 3000 values or 12000 frames, 0.25 s.
    return perNote * tempo / (sampleRate * 0.6 * percent);
}

void Zelk_Ramp::processFree(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context) {
    processRamp<false>(chunkStart, chunkLength, record, context);
}

void Zelk_Ramp::processSynced(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                              AM_ProcessContext& context) {
    processRamp<true>(chunkStart, chunkLength, record, context);
}
