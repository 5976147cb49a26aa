// The product's parameter units; see the header. A parameter not listed is a plain number (a
// count or an index).
#include "engineroot/Korvane_ParameterUnits.h"

#include "engineroot/AM_AudioMan.h"
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"

#include <cstdio>

namespace Korvane_ParameterUnits {

namespace {

namespace T = AM_ParameterText;

struct UnitRow {
    const char* family; // the module's short name without its number
    int count;          // modules numbered 1..count; 0: the family name is the module's name
    const char* unit;
    const char* parameters[24];
};

// Times that depend on a mode of their module (the ramp's clock, the LFO's sync, the glide's
// time or rate) show their position in percent of the range.
const UnitRow kUnits[] = {
    {"Osc", 4, T::kSemitones, {"Tune"}},
    {"Osc", 4, T::kCents, {"Fine"}},
    {"Osc", 4, T::kPercent, {"Phase", "PMDpt", "FMDpt", "Vol", "VMDpt", "PDVal", "PDDpt"}},
    {"Osc", 4, T::kOctaves, {"FVal", "FDpt"}}, // the fold multiplies the phase by 2^(value + depth)
    {"Filt", 4, T::kPitch, {"Cutoff"}},
    {"Filt", 4, T::kSemitones, {"FMDpt1", "FMDpt2"}},
    {"Filt", 4, T::kHalfDecibel, {"FMDpt"}}, // the input drive is InputGain / 2 dB
    {"Filt", 4, T::kPercent, {"KeyFol", "Res"}},
    {"Filt", 2, T::kPercent, {"ResDpt"}}, // filters 3 and 4 have no resonance modulation
    {"VCA", 2, T::kPercent, {"Vol", "PanDpt"}},
    {"Multi", 4, T::kPercent, {"Gain12", "Gain34"}},
    {"Lag", 2, T::kLagTime, {"Attack", "Release"}},
    {"ENV", 4, T::kEnvelopeTime, {"Atk", "Dec", "Rel"}},
    {"ENV", 4, T::kPercent, {"Sus", "FR", "Vel", "RMod", "LMod", "FRRng", "Attr", "Lag"}},
    {"LFO", 2, T::kOctaves, {"Rate", "FMD1"}},
    {"LFO", 2, T::kPercent, {"Sym", "Phse", "Swing", "Dly", "DMD1"}},
    {"Ramp", 2, T::kPercent, {"Up", "Hold", "Down", "Rest"}},
    {"PhsIV", 0, T::kPercent, {"VtoD", "FTTmp"}},
    {"PhsIV", 0, T::kSteps, {"Qtz1"}},
    {"Dist", 1, T::kDecibel, {"Input", "Output", "PreTilt", "PstTilt", "Low", "High"}},
    {"Dist", 1, T::kPitchLow, {"CntFreq"}},
    {"SpRev", 1, T::kDecibel, {"Drive", "Tone"}},
    {"SpRev", 1, T::kPercent, {"Tension", "Decay", "Width", "Dry", "Wet"}},
    {"SpRev", 1, T::kDoublePercent, {"Shake"}}, // the springs move by 2 x Shake
    {"Phase", 1, T::kPercent, {"Rate", "FB", "Stereo", "Phase", "Wet", "Depth", "Center"}},
    {"Delay", 1, T::kSixteenths, {"LDel", "CDel", "RDel"}},
    {"Delay", 1, T::kPercent, {"SVol", "CVol", "FeedB", "HP", "LP", "Dry", "Wow", "Difus"}},
    {"Scope", 1, T::kPowerSeconds, {"frq"}},
    {"Scope", 1, T::kPercent, {"cs1", "cs2"}},
    {"Scope", 1, T::kPowerTimes, {"scl"}}, // display gain 2^scl
    {"Seq", 1, T::kTimes, {"Div"}},        // the step rate times Divide
    {"Seq", 1, T::kSnapshot, {"SnMo"}},
    {"Seq", 1, T::kSnapshots, {"SnMD"}}, // per unit of the morph source, or per 8 beats without one
    {"Seq", 1, T::kDivisor, {"Mul1", "Mul2", "Mul3", "Mul4"}}, // a row steps at the rate / Multiply
    {"PCore", 0, T::kPercent, {"Swing"}},
    {"VCC", 0, T::kPercent, {"Porta", "Porta2", "PRange"}},
    {"VCC", 0, T::kCents, {"FTun"}},
    {"VCC", 0, T::kKeyMask, {"QtzKeys"}}, // the keys a note is pulled to
    {"VCC", 0, T::kVoices, {"Voicing"}},  // the voices a note stacks
    {"VCC", 0, T::kSemitones, {"Trsp", "Vc1", "Vc2", "Vc3", "Vc4", "Vc5", "Vc6", "Vc7", "Vc8"}},
    {"main", 0, T::kPercent, {"CcOp"}},
};

void setUnit(AM_AudioMan& engine, const char* module, const char* parameter, const char* unit) {
    if (ParameterInfo* record = engine.findParameter(module, parameter))
        AM_ParameterText::setUnit(*record, unit);
}

} // namespace

void apply(AM_AudioMan& engine) {
    for (const UnitRow& row : kUnits) {
        for (int n = row.count ? 1 : 0; n <= row.count; ++n) {
            char module[32];
            if (row.count)
                std::snprintf(module, sizeof module, "%s%d", row.family, n);
            else
                std::snprintf(module, sizeof module, "%s", row.family);
            for (const char* parameter : row.parameters)
                if (parameter) setUnit(engine, module, parameter, row.unit);
        }
    }
    // The sequencer's step values: 8 snapshots of 16 steps, -100..100 percent.
    for (int lane = 1; lane <= 8; ++lane)
        for (int step = 1; step <= 16; ++step) {
            char name[32];
            std::snprintf(name, sizeof name, "V%d_%d", lane, step);
            setUnit(engine, "Seq1", name, T::kPercent);
        }
}

} // namespace Korvane_ParameterUnits
