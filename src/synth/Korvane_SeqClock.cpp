// The sequencer clock in the voice render: row set-up from the Seq4..Seq16 ends, step rates at the
// clock and tempo, snapshot morphing of step values, the row gates and the start at a song position.
#include "synth/Korvane_SeqClock.h"

#include "engine/AM_CircuitContext.h"
#include "params/AM_RelaxedAccess.h"
#include "synth/Korvane_Osc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Korvane_SeqClock {

namespace {

constexpr std::int32_t kSteps = Korvane_SequencerData::kSteps;

std::int32_t morphSource(const Korvane_OscParams& block) {
    const std::int32_t s = block.selectors[Korvane_OscSelector::kSnapshotModSource];
    return static_cast<std::uint32_t>(s) < static_cast<std::uint32_t>(Korvane_ModSource::kListSize) ? s : 0;
}

double morphPositionFrom(const Korvane_OscVoice& voice, const Korvane_OscParams& block, std::int32_t source) {
    const double offset = source != 0
                              ? static_cast<double>(block.snapshotModDepth) * voice.sourceValues[source]
                              : voice.morphPhase;
    return static_cast<double>(block.snapshotMorph) + 32.0 + offset;
}

double morphPosition(const Korvane_OscVoice& voice, const Korvane_OscParams& block) {
    return morphPositionFrom(voice, block, morphSource(block));
}

// Phase of a row held inside [0, length), whatever the rate did to it.
double wrapPhase(double phase, double length) {
    if (!(phase >= 0.0)) return 0.0;
    if (phase >= length) phase -= length;
    if (phase >= length) phase = std::fmod(phase, length);
    return phase >= 0.0 && phase < length ? phase : 0.0;
}

float stepValue(const Korvane_SequencerData& steps, const Morph& m, std::int32_t step) {
    const float a = AM_Relaxed::load(steps.stepTable[m.a][step]);
    const float b = AM_Relaxed::load(steps.stepTable[m.b][step]);
    return (a + (b - a) * m.fraction) * 0.01f;
}

// floor without the library call (a baseline x86-64 build has no rounding instruction); the same
// result wherever a double still has a fraction, std::floor beyond.
double floorOf(double x) {
    if (!(std::fabs(x) < 4.0e15)) return std::floor(x);
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t > x ? t - 1.0 : t;
}

} // namespace

double stepsPerUnit(std::int32_t time, float divide, double tempo, double sampleRate) {
    if (!(sampleRate >= 1.0)) return 0.0;
    switch (time) {
    case 1:
        return 4.0 * divide * tempo / (60.0 * sampleRate);
    case 2:
        return 16.0 * divide / sampleRate;
    default:
        return 64.0 * divide * tempo / (60.0 * sampleRate);
    }
}

void setUpRows(Korvane_OscVoice& voice, const Korvane_OscParams& block, double tempo, double sampleRate) {
    // The rows stand while what they are made from does (bits, as the other kept set-ups compare).
    // The counts of "Seq4" .. "Seq12" as they are (only whether each is 0 decides the rows).
    static_assert(Korvane_ModSource::kSeq + 3 < Korvane_ModSource::kListSize);
    std::uint32_t use = 0;
    std::memcpy(&use, &voice.sourceUseCounts[Korvane_ModSource::kSeq], 3);
    const auto tempoBits = std::bit_cast<std::uint64_t>(tempo),
               rateBits = std::bit_cast<std::uint64_t>(sampleRate);
    const auto divideBits = std::bit_cast<std::uint32_t>(block.seqDivide);
    if (voice.rowsKept != 0 && voice.rowsUse == use && voice.rowsTime == block.seqTime &&
        voice.rowsDivide == divideBits && voice.rowsTempo == tempoBits && voice.rowsRate == rateBits &&
        ((block.seqMultiply[0] ^ voice.rowsMultiply[0]) | (block.seqMultiply[1] ^ voice.rowsMultiply[1]) |
         (block.seqMultiply[2] ^ voice.rowsMultiply[2]) | (block.seqMultiply[3] ^ voice.rowsMultiply[3])) ==
            0)
        return;
    voice.rowsUse = use;
    voice.rowsTime = block.seqTime;
    voice.rowsDivide = divideBits;
    voice.rowsTempo = tempoBits;
    voice.rowsRate = rateBits;
    std::copy(block.seqMultiply, block.seqMultiply + 4, voice.rowsMultiply);
    voice.rowsKept = 1;
    const double rate = stepsPerUnit(block.seqTime, block.seqDivide, tempo, sampleRate);
    std::int32_t count = 0;
    std::int32_t first = 0;
    for (std::int32_t id = 0; id < 4; ++id) {
        const bool ends = id == 3 || voice.sourceUseCounts[Korvane_ModSource::kSeq + id] != 0;
        if (!ends) continue;
        const std::int32_t end = 4 * (id + 1);
        const std::int32_t multiply = std::max(1, block.seqMultiply[id]);
        voice.rowId[count] = id;
        voice.rowFirst[count] = first;
        voice.rowLength[count] = end - first;
        voice.rowRate[count] = static_cast<float>(rate / multiply);
        first = end;
        ++count;
    }
    voice.rowCount = count;
}

void startVoice(Korvane_OscVoice& voice, const Korvane_OscParams& block, double songPosition, double tempo,
                double sampleRate) {
    const double unitsPerQuarter = tempo > 0.0 ? 60.0 * sampleRate / (16.0 * tempo) : 0.0;
    for (std::int32_t r = 0; r < 4; ++r) {
        const double length = r < voice.rowCount ? voice.rowLength[r] : kSteps;
        if (block.seqGateTrigger == 1) {
            const double cycles =
                static_cast<double>(voice.rowRate[r]) * unitsPerQuarter * songPosition / length;
            voice.rowPhase[r] = wrapPhase((cycles - std::floor(cycles)) * length, length);
        } else if (block.seqGateTrigger == 2) {
            voice.rowPhase[r] = 0.0;
        }
        voice.rowLastStep[r] = -1;
        voice.rowValue[r] = 0.0f;
    }
    if (block.seqGateTrigger == 1 || block.seqGateTrigger == 2) voice.morphPhase = 0.0;
}

Morph morphAt(double position) {
    if (!std::isfinite(position)) position = 0.0;
    position -= 8.0 * floorOf(position * 0.125); // only the position within the 8 snapshots counts
    const double whole = floorOf(position);
    Morph m;
    m.a = static_cast<std::int32_t>(whole) & 7;
    m.b = (m.a + 1) & 7;
    m.fraction = static_cast<float>(position - whole);
    return m;
}

namespace {

// morphAt, found again only for a position other than the last one.
[[gnu::always_inline]] inline Morph keptMorphAt(Korvane_OscVoice& voice, double position) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(position);
    if (voice.morphKept && voice.morphKeptAt == bits)
        return {voice.morphKeptA, voice.morphKeptB, voice.morphKeptFraction};
    const Morph m = morphAt(position);
    voice.morphKeptAt = bits;
    voice.morphKeptA = m.a;
    voice.morphKeptB = m.b;
    voice.morphKeptFraction = m.fraction;
    voice.morphKept = 1;
    return m;
}

// The morph phase's step per unit, found again only for other inputs.
double keptMorphStep(Korvane_OscVoice& voice, double tempo, float depth, double sampleRate) {
    const auto tempoBits = std::bit_cast<std::uint64_t>(tempo),
               rateBits = std::bit_cast<std::uint64_t>(sampleRate);
    const auto depthBits = std::bit_cast<std::uint32_t>(depth);
    if (voice.morphStepKept && voice.morphStepTempo == tempoBits && voice.morphStepRate == rateBits &&
        voice.morphStepDepth == depthBits)
        return voice.morphStep;
    voice.morphStep = 16.0 * tempo * depth / (480.0 * sampleRate);
    voice.morphStepTempo = tempoBits;
    voice.morphStepRate = rateBits;
    voice.morphStepDepth = depthBits;
    voice.morphStepKept = 1;
    return voice.morphStep;
}

} // namespace

namespace {

// What a unit's advance reads that stands through a chunk: the morph source and step, the rows.
struct UnitConstants {
    std::int32_t source;
    bool phaseMoves;
    double morphStep;
    std::int32_t rows;
};

[[gnu::always_inline]] inline UnitInputs unitInputs(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                                                    double tempo, double sampleRate) {
    UnitInputs in;
    in.source = morphSource(block);
    in.phaseMoves = in.source == 0 && sampleRate >= 1.0;
    in.morphStep = in.phaseMoves ? keptMorphStep(voice, tempo, block.snapshotModDepth, sampleRate) : 0.0;
    return in;
}

[[gnu::always_inline]] inline UnitConstants constantsFrom(const Korvane_OscVoice& voice,
                                                          const UnitInputs& in) {
    return {in.source, in.phaseMoves, in.morphStep, std::min(voice.rowCount, 4)};
}

[[gnu::always_inline]] inline UnitConstants
unitConstants(Korvane_OscVoice& voice, const Korvane_OscParams& block, double tempo, double sampleRate) {
    return constantsFrom(voice, unitInputs(voice, block, tempo, sampleRate));
}

// The rows' part of a unit, under the unit's morph.
[[gnu::always_inline]] inline void advanceRows(Korvane_OscVoice& voice, const Korvane_SequencerData& steps,
                                               Korvane_Osc* module, std::int32_t voiceIndex, bool starting,
                                               const UnitConstants& c, const Morph& m) {
    for (std::int32_t r = 0; r < c.rows; ++r) {
        const double length = voice.rowLength[r];
        voice.rowPhase[r] = wrapPhase(voice.rowPhase[r] + voice.rowRate[r], length);
        const std::int32_t step =
            std::min(kSteps - 1, static_cast<std::int32_t>(voice.rowPhase[r]) + voice.rowFirst[r]);
        const float value = stepValue(steps, m, step);
        if (step != voice.rowLastStep[r]) {
            const bool open = voice.gateLanes[r] != 0 && !starting;
            const bool wanted = value > 0.0f;
            if (open != wanted && module) module->setGate(wanted, voiceIndex, r);
            voice.rowLastStep[r] = step;
        }
        voice.sourceValues[Korvane_ModSource::kSeq + voice.rowId[r]] = value;
        voice.rowValue[r] = value;
    }
}

[[gnu::always_inline]] inline void advanceOne(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                                              const Korvane_SequencerData& steps, Korvane_Osc* module,
                                              std::int32_t voiceIndex, bool starting,
                                              const UnitConstants& c) {
    if (c.source != 0) {
        voice.morphPhase = 0.0;
    } else if (c.phaseMoves) {
        double phase = voice.morphPhase + c.morphStep;
        if (phase >= 8.0) phase -= 8.0;
        if (phase < 0.0) phase += 8.0;
        voice.morphPhase = phase >= 0.0 && phase < 8.0 ? phase : 0.0;
    }
    advanceRows(voice, steps, module, voiceIndex, starting, c,
                keptMorphAt(voice, morphPositionFrom(voice, block, c.source)));
}

// advanceRows for a clock of one row, units times under one morph (not starting): the row's
// phase and step stay in registers, and what its gate's message could read (the phase, the last
// unit's value) is in place when a gate is sent, as unit by unit. readFirst: the first unit reads
// its step's value as advanceRows does (the table may have changed since the last unit).
[[gnu::always_inline]] inline void advanceOneRow(Korvane_OscVoice& voice, const Korvane_SequencerData& steps,
                                                 Korvane_Osc* module, std::int32_t voiceIndex, const Morph& m,
                                                 std::int32_t units, bool readFirst) {
    double phase = voice.rowPhase[0];
    const double length = voice.rowLength[0];
    const float rate = voice.rowRate[0];
    const std::int32_t first = voice.rowFirst[0];
    std::int32_t last = voice.rowLastStep[0];
    float* out = &voice.sourceValues[Korvane_ModSource::kSeq + voice.rowId[0]];
    // The first unit left its step's value under the same morph: a unit on that step again takes it
    // without reading the table.
    float value = voice.rowValue[0];
    for (std::int32_t u = 0; u < units; ++u) {
        phase = wrapPhase(phase + rate, length);
        const std::int32_t step = std::min(kSteps - 1, static_cast<std::int32_t>(phase) + first);
        if (step != last || (readFirst && u == 0)) value = stepValue(steps, m, step);
        if (step != last) {
            voice.rowPhase[0] = phase;
            const bool wanted = value > 0.0f;
            if ((voice.gateLanes[0] != 0) != wanted && module) module->setGate(wanted, voiceIndex, 0);
            last = step;
            voice.rowLastStep[0] = step;
        }
        *out = value;
        voice.rowValue[0] = value;
    }
    voice.rowPhase[0] = phase;
}

// Whether the morph the last unit found holds for the units after it: nothing moves the phase
// (a step of zero leaves the phase a unit left as it is, bit for bit), or the morph source is
// none of the rows' outputs (nothing else in a unit writes it).
bool morphStands(const Korvane_OscVoice& voice, const UnitConstants& c) {
    if (c.source == 0) return !c.phaseMoves || c.morphStep == 0.0;
    for (std::int32_t r = 0; r < c.rows; ++r)
        if (c.source == Korvane_ModSource::kSeq + voice.rowId[r]) return false;
    return true;
}

// Whether a unit leaves the morph phase as it is, bit for bit, where the morph stands: a source
// names the position, the phase does not move, or a step of zero adds to a phase in [+0, 8) (the
// test on the bits: no -0, no NaN) and the wrap leaves it.
bool morphPhaseStands(const Korvane_OscVoice& voice, const UnitConstants& c) {
    return c.source != 0 || !c.phaseMoves ||
           std::bit_cast<std::uint64_t>(voice.morphPhase) < std::bit_cast<std::uint64_t>(8.0);
}

} // namespace

void advanceUnit(Korvane_OscVoice& voice, const Korvane_OscParams& block, const Korvane_SequencerData& steps,
                 Korvane_Osc* module, std::int32_t voiceIndex, double tempo, double sampleRate,
                 bool starting) {
    advanceOne(voice, block, steps, module, voiceIndex, starting,
               unitConstants(voice, block, tempo, sampleRate));
}

namespace {

[[gnu::always_inline]] inline void advanceUnitsWith(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                                                    const Korvane_SequencerData& steps, Korvane_Osc* module,
                                                    std::int32_t voiceIndex, const UnitInputs& inputs,
                                                    bool starting, std::int32_t units) {
    // The kept morph step and the rows stand through the units (the gates sent touch neither).
    const UnitConstants c = constantsFrom(voice, inputs);
    if (units < 1) return;
    // One row under a morph that stands from the first unit on: every unit in the row's loop.
    if (!starting && c.rows == 1 && morphStands(voice, c) && morphPhaseStands(voice, c)) {
        if (c.source != 0) voice.morphPhase = 0.0;
        const Morph m = keptMorphAt(voice, morphPositionFrom(voice, block, c.source));
        advanceOneRow(voice, steps, module, voiceIndex, m, units, true);
        return;
    }
    advanceOne(voice, block, steps, module, voiceIndex, starting, c);
    if (!morphStands(voice, c)) {
        for (std::int32_t u = 1; u < units; ++u)
            advanceOne(voice, block, steps, module, voiceIndex, false, c);
        return;
    }
    // The first unit's morph, kept by it, serves the others: its phase and position stand.
    const Morph m{voice.morphKeptA, voice.morphKeptB, voice.morphKeptFraction};
    if (c.rows == 1)
        advanceOneRow(voice, steps, module, voiceIndex, m, units - 1, false);
    else
        for (std::int32_t u = 1; u < units; ++u)
            advanceRows(voice, steps, module, voiceIndex, false, c, m);
}

} // namespace

UnitInputs unitInputsOf(Korvane_OscVoice& voice, const Korvane_OscParams& block, double tempo,
                        double sampleRate) {
    return unitInputs(voice, block, tempo, sampleRate);
}

void advanceUnits(Korvane_OscVoice& voice, const Korvane_OscParams& block, const Korvane_SequencerData& steps,
                  Korvane_Osc* module, std::int32_t voiceIndex, double tempo, double sampleRate,
                  bool starting, std::int32_t units) {
    advanceUnitsWith(voice, block, steps, module, voiceIndex, unitInputs(voice, block, tempo, sampleRate),
                     starting, units);
}

void advanceUnits(Korvane_OscVoice& voice, const Korvane_OscParams& block, const Korvane_SequencerData& steps,
                  Korvane_Osc* module, std::int32_t voiceIndex, const UnitInputs& inputs, bool starting,
                  std::int32_t units) {
    advanceUnitsWith(voice, block, steps, module, voiceIndex, inputs, starting, units);
}

void writeDisplay(Korvane_OscVoice& voice, const Korvane_OscParams& block, Korvane_SequencerData& data,
                  std::uint64_t mark, bool tableStands) {
    const Morph m = keptMorphAt(voice, morphPosition(voice, block));
    std::uint32_t steps = 0;
    for (std::int32_t r = 0; r < voice.rowCount && r < 4; ++r) {
        const std::int32_t step = voice.rowLastStep[r];
        if (step >= 0 && step < kSteps) steps |= 1u << step;
    }
    Korvane_SequencerData::Shown& shown = data.shown;
    const std::uint32_t fractionBits = std::bit_cast<std::uint32_t>(m.fraction);
    bool same = shown.valid != 0 && shown.a == m.a && shown.b == m.b && shown.fractionBits == fractionBits &&
                shown.steps == steps && data.morphMark.load(std::memory_order_relaxed) == shown.mark;
    // Bits, as the module's other kept set-ups compare their parameters: word by word, both rows
    // without a call.
    const auto sameRow = [](const float* a, const float* b) {
        static_assert(sizeof shown.rows[0] == 8 * sizeof(std::uint64_t));
        std::uint64_t differ = 0;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t x, y;
            std::memcpy(&x, a + 2 * i, sizeof x);
            std::memcpy(&y, b + 2 * i, sizeof y);
            differ |= x ^ y;
        }
        return differ == 0;
    };
    same = same && (tableStands || (sameRow(shown.rows[0], data.stepTable[m.a]) &&
                                    sameRow(shown.rows[1], data.stepTable[m.b])));
    data.morphMark.store(mark, std::memory_order_relaxed);
    shown.mark = mark;
    if (same) return;
    for (std::int32_t s = 0; s < kSteps; ++s) {
        const float a = AM_Relaxed::load(data.stepTable[m.a][s]);
        const float b = AM_Relaxed::load(data.stepTable[m.b][s]);
        shown.rows[0][s] = a;
        shown.rows[1][s] = b;
        AM_Relaxed::store(data.morphedSteps[s], (a + (b - a) * m.fraction) * 0.01f);
        AM_Relaxed::store(data.stepIndicators[s], (steps >> s) & 1u ? 1.0f : 0.0f);
    }
    AM_Relaxed::store(data.snapshotMeter, static_cast<float>(m.a) + m.fraction);
    shown.a = m.a;
    shown.b = m.b;
    shown.fractionBits = fractionBits;
    shown.steps = steps;
    shown.valid = 1;
}

bool standsStill(const Korvane_OscVoice& voice, const Korvane_SequencerData& steps) {
    for (std::int32_t r = 0; r < std::min(voice.rowCount, 4); ++r) {
        const std::int32_t first = voice.rowFirst[r];
        if (first < 0 || first >= kSteps || voice.rowId[r] < 0 || voice.rowId[r] > 3) return false;
        // The steps the row's phase reaches: [first, first + length), within the table.
        const std::int32_t last = std::min(kSteps - 1, first + std::max(voice.rowLength[r], 1) - 1);
        const float t = AM_Relaxed::load(steps.stepTable[0][first]);
        if (!std::isfinite(t)) return false;
        const auto bits = std::bit_cast<std::uint32_t>(t);
        for (std::int32_t m = 0; m < Korvane_SequencerData::kSnapshots; ++m)
            for (std::int32_t s = first; s <= last; ++s)
                if (std::bit_cast<std::uint32_t>(AM_Relaxed::load(steps.stepTable[m][s])) != bits)
                    return false;
        // Between equal snapshots the fraction adds a zero: any morph gives this value.
        const float value = stepValue(steps, Morph{0, 1, 0.5f}, first);
        const auto valueBits = std::bit_cast<std::uint32_t>(value);
        if (std::bit_cast<std::uint32_t>(voice.rowValue[r]) != valueBits ||
            std::bit_cast<std::uint32_t>(voice.sourceValues[Korvane_ModSource::kSeq + voice.rowId[r]]) !=
                valueBits ||
            (voice.gateLanes[r] != 0) != (value > 0.0f))
            return false;
    }
    return true;
}

namespace {

// units steps of phase += rate (less the length where a sum reaches it) in one go, where each
// step's sum is exact: the phase and length are multiples of the rate's last bit q and no value
// reaches 2^53 q, so the steps end where the numbers do, at phase + units * rate less whole
// lengths. Returns false (phase untouched) elsewhere.
bool walkExactly(double& phase, double length, float rate, std::int32_t units) {
    const auto bits = std::bit_cast<std::uint32_t>(rate);
    const std::int32_t exponent = static_cast<std::int32_t>(bits >> 23) & 0xff;
    if (!(rate > 0.0f) || exponent == 0 || exponent == 0xff || units < 1 || units > (1 << 20)) return false;
    const auto powerOfTwo = [](std::int32_t e) {
        return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
    };
    const std::int32_t last = exponent - 127 - 23; // q = 2^last
    const double top = powerOfTwo(last + 53), perBit = powerOfTwo(-last);
    const double step = static_cast<double>(rate);
    const double sum = phase + static_cast<double>(units) * step;
    if (!(length + static_cast<double>(units) * step < top)) return false;
    const auto whole = [perBit](double x) {
        const double t = x * perBit;
        return static_cast<double>(static_cast<std::int64_t>(t)) == t;
    };
    if (!whole(phase) || !whole(length)) return false;
    double rest = sum - static_cast<double>(static_cast<std::int64_t>(sum / length)) * length;
    if (rest >= length) rest -= length;
    if (rest < 0.0) rest += length;
    phase = rest;
    return true;
}

// advanceUnits (not starting) where standsStill holds: no gate is sent and every value a unit
// writes is the one there, so the units move the morph phase and each row's phase and step
// alone; the morph a unit keeps is found for the last unit's position (a unit's morph weighs
// equal steps only), and the values are written once.
void advanceStanding(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                     const Korvane_SequencerData& steps, double tempo, double sampleRate,
                     std::int32_t units) {
    const UnitConstants c = unitConstants(voice, block, tempo, sampleRate);
    if (units < 1) return;
    if (c.source != 0) {
        voice.morphPhase = 0.0;
    } else if (c.phaseMoves && !(c.morphStep == 0.0 && std::bit_cast<std::uint64_t>(voice.morphPhase) <
                                                           std::bit_cast<std::uint64_t>(8.0))) {
        // As advanceUnits: a step of zero moves the phase in the first unit alone (morphStands),
        // and not at all from a phase in [+0, 8) (the test above, on the bits: no -0, no NaN).
        const std::int32_t moves = c.morphStep == 0.0 ? 1 : units;
        double phase = voice.morphPhase;
        for (std::int32_t u = 0; u < moves; ++u) {
            phase += c.morphStep;
            if (phase >= 8.0) phase -= 8.0;
            if (phase < 0.0) phase += 8.0;
            phase = phase >= 0.0 && phase < 8.0 ? phase : 0.0;
        }
        voice.morphPhase = phase;
    }
    const Morph m = keptMorphAt(voice, morphPositionFrom(voice, block, c.source));
    for (std::int32_t r = 0; r < c.rows; ++r) {
        double phase = voice.rowPhase[r];
        const double length = voice.rowLength[r];
        const float rate = voice.rowRate[r];
        // A phase inside the row and a rate of at most half its length: no sum reaches one and a
        // half lengths, so wrapPhase's one subtraction brings it back inside and its other tests
        // never hold; where the sums are exact, the steps at once.
        if (phase >= 0.0 && phase < length && rate >= 0.0f && 2.0 * rate <= length) {
            if (!walkExactly(phase, length, rate, units))
                for (std::int32_t u = 0; u < units; ++u) {
                    phase += rate;
                    phase = phase >= length ? phase - length : phase;
                }
        } else
            for (std::int32_t u = 0; u < units; ++u)
                phase = wrapPhase(phase + rate, length);
        // The last unit's step alone is kept.
        const std::int32_t step = std::min(kSteps - 1, static_cast<std::int32_t>(phase) + voice.rowFirst[r]);
        voice.rowPhase[r] = phase;
        voice.rowLastStep[r] = step;
        const float value = stepValue(steps, m, step);
        voice.sourceValues[Korvane_ModSource::kSeq + voice.rowId[r]] = value;
        voice.rowValue[r] = value;
    }
}

} // namespace

void moveStanding(Korvane_OscVoice& voice, const Korvane_OscParams& block, Korvane_SequencerData& steps,
                  Korvane_Osc* /*module*/, std::int32_t voiceIndex, const AM_CircuitContext& context,
                  std::int32_t start, std::int32_t units) {
    const float fs = context.sampleRate >= 1.0f ? context.sampleRate : 44100.0f; // the render's fallback rate
    advanceStanding(voice, block, steps, context.tempo, fs, units);
    if (context.currentVoice == voiceIndex)
        writeDisplay(voice, block, steps,
                     static_cast<std::uint64_t>(std::max<std::int64_t>(0, context.samplePosition + start)),
                     true);
}

} // namespace Korvane_SeqClock
