// The sequencer clock inside the voice render: the 16 steps split into up to four consecutive
// rows ("Seq4", "Seq8", "Seq12" end a row at 4, 8, 12 while they are in use; "Seq16" always ends
// one at 16), each row stepping at the clock rate over its Multiply, its value morphed between
// two neighbouring snapshots of the step table, and its gate lane (the row's number) opened and
// closed through Korvane_Osc::setGate as the value crosses 0.
#pragma once

#include "synth/Korvane_OscParams.h"

#include <cstdint>

class Korvane_Osc;
struct AM_CircuitContext;
struct Korvane_SequencerData;

namespace Korvane_SeqClock {

// Steps per 16-frame unit for Time ("1/16", "1/1", "1s") and Divide, before a row's Multiply.
double stepsPerUnit(std::int32_t time, float divide, double tempo, double sampleRate);

// Per block, after sourceUseCounts: the rows, their lengths, first steps and rates.
void setUpRows(Korvane_OscVoice& voice, const Korvane_OscParams& block, double tempo, double sampleRate);

// A voice start, by Gate/Trigger: "free" keeps the phases, "sync" takes them from the song
// position (quarter notes), "gate" restarts them; every row forgets its step and value.
void startVoice(Korvane_OscVoice& voice, const Korvane_OscParams& block, double songPosition, double tempo,
                double sampleRate);

// The morph position: snapshot a, the next b and the fraction between them.
struct Morph {
    std::int32_t a, b;
    float fraction;
};
Morph morphAt(double position);

// One unit: the morph phase (or the morph source), each row's phase, step, value and gate.
// module may be null (no gates are sent then); voiceIndex names the voice to setGate.
void advanceUnit(Korvane_OscVoice& voice, const Korvane_OscParams& block, const Korvane_SequencerData& steps,
                 Korvane_Osc* module, std::int32_t voiceIndex, double tempo, double sampleRate,
                 bool starting);
// units of them in one call, as that many calls would (starting: for the first).
void advanceUnits(Korvane_OscVoice& voice, const Korvane_OscParams& block, const Korvane_SequencerData& steps,
                  Korvane_Osc* module, std::int32_t voiceIndex, double tempo, double sampleRate,
                  bool starting, std::int32_t units);

// What a unit's advance reads that the block, the tempo and the rate alone decide: found once for
// voices that share those three. The voice keeps the morph step it finds.
struct UnitInputs {
    std::int32_t source; // the morph source, 0 for none
    bool phaseMoves;
    double morphStep;
};
UnitInputs unitInputsOf(Korvane_OscVoice& voice, const Korvane_OscParams& block, double tempo,
                        double sampleRate);
// A voice given the inputs that first's unitInputsOf found for the same block, tempo and rate:
// it keeps the morph step first kept, as its own finding would have.
inline void takeUnitInputs(Korvane_OscVoice& voice, const Korvane_OscVoice& first, const UnitInputs& inputs) {
    if (!inputs.phaseMoves) return;
    voice.morphStep = first.morphStep;
    voice.morphStepTempo = first.morphStepTempo;
    voice.morphStepRate = first.morphStepRate;
    voice.morphStepDepth = first.morphStepDepth;
    voice.morphStepKept = first.morphStepKept;
}
// advanceUnits with inputs found by unitInputsOf for the same block, tempo and rate.
void advanceUnits(Korvane_OscVoice& voice, const Korvane_OscParams& block, const Korvane_SequencerData& steps,
                  Korvane_Osc* module, std::int32_t voiceIndex, const UnitInputs& inputs, bool starting,
                  std::int32_t units);

// The displayed voice's refresh of the editor data at the end of a block. tableStands: the step
// table is as at the last refresh (a standing voice's, whose stand compared it this chunk), so
// the rows shown need no compare.
void writeDisplay(Korvane_OscVoice& voice, const Korvane_OscParams& block, Korvane_SequencerData& data,
                  std::uint64_t mark, bool tableStands = false);

// Whether the rows' units can move nothing but their phases, steps and morph: every step a row
// reaches holds one value in all snapshots, the row's value and source already are that value
// and its gate lane is as that value wants it (no gate is sent).
bool standsStill(const Korvane_OscVoice& voice, const Korvane_SequencerData& steps);

// A silent voice's chunk of units, as its render moves the clock (not starting): the units, then
// the displayed voice's refresh.
void moveStanding(Korvane_OscVoice& voice, const Korvane_OscParams& block, Korvane_SequencerData& steps,
                  Korvane_Osc* module, std::int32_t voiceIndex, const AM_CircuitContext& context,
                  std::int32_t start, std::int32_t units);

} // namespace Korvane_SeqClock
