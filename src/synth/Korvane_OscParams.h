// The voice module's shared parameter block and its per-voice state.
//
// How the parts fit. Korvane_Osc ("PhsIV: Korvane") renders the whole voice: four oscillators,
// four filters, four multiples, two lags of two lanes, noise, sample and hold, a quantiser,
// inverters, rectifiers, the sequencer clock and the outputs. Its parameters live in one
// Korvane_OscParams block, the module's shared state: the framework allocates it, the parameter
// manager writes it, and it is copied to the voices before each block. The section modules
// (Korvane_ModOsc, Korvane_Filter, Korvane_Multiple, Korvane_Lag, Korvane_Sequencer) render
// nothing; their parameter pointers lead into this block at the lane of their instance.
//
// The block is a structure of arrays: one element per section instance (lane 0..3 for
// oscillators, filters and multiples, a pair per lag), so the render reads four lanes as one
// vector. Integers are 32-bit (the framework stores integer parameters rounded), floats 32-bit.
//
// Every module input is a selector, an index into the product's source list
// (Korvane_ModSources.h) and so into Korvane_OscVoice::sourceValues. The 82 selectors sit in one
// array, in the order of Korvane_OscSelector, so the render can count their use in one loop.
// The wiring entries are different: they index the voice's modulation-source buffers (where the
// envelopes, LFOs, mappers and ramps write), not the product's list.
#pragma once

#include "engine/AM_Polyphase.h"
#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_OscSelectors.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Positions in Korvane_OscParams::selectors. A run of four is one selector per lane.
namespace Korvane_OscSelector {
constexpr std::int32_t kPhaseModSrc = 0;    // oscillators, 4
constexpr std::int32_t kFreqModSrc = 4;     // oscillators, 4
constexpr std::int32_t kPDModSrc = 8;       // oscillators, 4
constexpr std::int32_t kVolumeModSrc = 12;  // oscillators, 4
constexpr std::int32_t kFractalModSrc = 16; // oscillators, 4
constexpr std::int32_t kLagInput = 20;      // (Input, Input2) of lag 1, then of lag 2: lanes Lag1A .. Lag2B
constexpr std::int32_t kMultInput1 = 24;    // multiples, 4 each
constexpr std::int32_t kMultInput2 = 28;
constexpr std::int32_t kMultInputRM = 32;
constexpr std::int32_t kMultInput3 = 36;
constexpr std::int32_t kMultInput4 = 40;
constexpr std::int32_t kFilterInput = 44; // filters, 4 each
constexpr std::int32_t kFilterInputB = 48;
constexpr std::int32_t kFilterFreqModSrc1 = 52;
constexpr std::int32_t kFilterFreqModSrc2 = 56;
constexpr std::int32_t kResCVSrc = 60;
constexpr std::int32_t kDCBlock = 64; // a filter switch (0..1) that lies inside this run
constexpr std::int32_t kOutputSource1 = 68;
constexpr std::int32_t kOutputSource2 = 69;
constexpr std::int32_t kOutputSource1B = 70;
constexpr std::int32_t kOutputSource2B = 71;
constexpr std::int32_t kCVSource1 = 72;
constexpr std::int32_t kCVSource2 = 73;
constexpr std::int32_t kInverterSource1 = 74;
constexpr std::int32_t kInverterSource2 = 75;
constexpr std::int32_t kRectifierSource1 = 76;
constexpr std::int32_t kRectifierSource2 = 77;
constexpr std::int32_t kSnapshotModSource = 78; // the sequencer's "Mod: Snapshot S"
constexpr std::int32_t kQuantiser1Src = 79;
constexpr std::int32_t kSampleHoldSrc1 = 80;
constexpr std::int32_t kSampleHoldTrg1 = 81;
constexpr std::int32_t kCount = 82;
} // namespace Korvane_OscSelector

struct Korvane_OscParams {
    static constexpr int kLanes = 4;
    static constexpr int kLags = 2;
    static constexpr int kCutoffSegments = 90;
    static constexpr int kCutoffTableSize = 4 * kCutoffSegments; // floats of one cutoff table

    // 1. Oscillator section (Korvane_ModOsc), lane = oscillator.
    std::int32_t tuneModus[kLanes];
    float tune[kLanes];
    std::int32_t fineTuneType[kLanes];
    float fineTune[kLanes];
    float phase[kLanes];
    std::int32_t phaseReset[kLanes];
    // 2. Waveform table per oscillator: 0 cosine, 1 tap map 1, 2 tap map 2 (patch-wide 23..26).
    std::int32_t tapTheMap[kLanes];
    // 3. Oscillator section continued.
    float phaseModDepth[kLanes];
    std::int32_t phaseModRes[kLanes];
    float freqModDepth[kLanes];
    std::int32_t freqModRes[kLanes];
    float volume[kLanes];
    float volumeModDepth[kLanes];
    std::int32_t pdWave1[kLanes];
    std::int32_t pdWave2[kLanes];
    float pdValue[kLanes];
    float pdModDepth[kLanes];
    std::int32_t fractalType[kLanes];
    float fractalValue[kLanes];
    float fractalModDepth[kLanes];
    // 4. Lag section: per lag an (Attack, Release) pair; both lanes of a lag share it.
    float lagTime[kLags][2];
    // 5. Multiple section, percent.
    float gain12[kLanes];
    float gain34[kLanes];
    // 6. Filter section, lane = filter.
    float filterInputGain[kLanes];
    float cutoff[kLanes];
    float filterFreqModDepth1[kLanes];
    float filterFreqModDepth2[kLanes];
    float keyFollow[kLanes];
    float resonance[kLanes];
    float resModDepth[kLanes];
    // 7. The filter cutoff table (kCutoffTableSize floats, segment j = pitches 6j .. 6j + 6), owned
    // by the module and published whole by calibrate; null before the first calibration. Voices
    // read it through the chunk's block (cutoffTableOf), never through a pointer of their own.
    const float* cutoffTable;
    // 8. The source selectors (Korvane_OscSelector order).
    std::int32_t selectors[Korvane_OscSelector::kCount];
    // 9. Wiring: indices into the voice's modulation-source buffers.
    std::int32_t keySource;        // Key1; Key2 is the next buffer
    std::int32_t vibratoSource;    // first buffer of the LFO block (LFO1 Tri)
    float vibrato;                 // vibrato depth, 0..100
    std::int32_t outputBuffer;     // the module's first output buffer ("CV1"), set by prepare
    std::int32_t adsr1Buffer;      // the four envelopes follow it; set by prepare
    std::int32_t modWheelBuffer;   // set by prepare
    std::int32_t pitchWheelBuffer; // set by prepare
    std::int32_t velocitySource;   // Velocity; Pressure is the next buffer
    std::int32_t randomSource;
    std::int32_t alternateSource;
    std::int32_t stackSource;
    std::int32_t pressureBuffer; // velocitySource + 1, set by prepare
    std::int32_t breathBuffer;   // set by prepare
    std::int32_t xpressBuffer;   // set by prepare
    std::int32_t gateBuffer;     // set by prepare
    std::int32_t modMap1Source;
    std::int32_t modMap2Source;
    std::int32_t ramp1Source;
    std::int32_t ramp2Source;
    // 10. Patch-wide switches.
    std::int32_t quality; // 0 "Good" (2x oversampling), 1 "High" (4x)
    std::int32_t filterHP;
    std::int32_t filterPreShape;
    float tempFilterTune;
    std::int32_t filterLink; // 0 "Cutoff", 1 "Offset", 2 "Spread"
    std::int32_t filterSat;
    std::int32_t uncalibrated; // 1 while the uncalibrated render is the process routine
    // 11. Sequencer controls (Korvane_Sequencer).
    std::int32_t seqTime; // 0 "1/16", 1 "1/1", 2 "1s"
    float seqDivide;
    std::int32_t seqGateTrigger; // 0 "free", 1 "sync", 2 "gate"
    std::int32_t seqMultiply[kLanes];
    float snapshotMorph;    // 0..8, wraps
    float snapshotModDepth; // "Mod: Snapshot D", -8..8
    // 12. Quantiser, tap maps and the last calibration.
    float quantiser1;
    const float* tapMap1; // copies of the module's tap-map pointers (reset)
    const float* tapMap2;
    float calibratedRate;
    std::int32_t calibratedQuality;
};

// The published cutoff table of a block. calibrate may swap the pointer of the module's own block
// while a voice reads it, so it is read as an atomic.
inline const float* cutoffTableOf(const Korvane_OscParams& block) {
    return std::atomic_ref<const float*>(const_cast<const float*&>(block.cutoffTable))
        .load(std::memory_order_acquire);
}

// A ramped lane vector: the value of the current step and its increment per oversampled step.
// At the end of a chunk value holds the target, which is the next chunk's start.
struct Korvane_Ramp4 {
    alignas(16) float value[4];
    alignas(16) float step[4];
};

// Sets a ramp from where it stands to target over steps oversampled steps; on a voice's first
// chunk (atOnce) it starts on the target.
inline void Korvane_setRamp(Korvane_Ramp4& ramp, const float target[4], std::int32_t steps, bool atOnce) {
    const float perStep = 1.0f / static_cast<float>(steps > 0 ? steps : 1);
    for (int lane = 0; lane < 4; ++lane) {
        if (atOnce) ramp.value[lane] = target[lane];
        ramp.step[lane] = (target[lane] - ramp.value[lane]) * perStep;
    }
}

// Whether a step would change a bit of the ramps' values: ramps that stand still for a chunk need
// no step. Bit for bit, as a +0 step turns -0 into +0 (and, under flush-to-zero, a subnormal into 0).
inline bool Korvane_rampsMove(std::initializer_list<const Korvane_Ramp4*> ramps) {
    for (const Korvane_Ramp4* r : ramps)
        for (int lane = 0; lane < 4; ++lane)
            if (std::bit_cast<std::uint32_t>(r->value[lane] + r->step[lane]) !=
                std::bit_cast<std::uint32_t>(r->value[lane]))
                return true;
    return false;
}

// A stamp of bytes bytes at p that the voice keeps beside a copy of them: two
// copies with the same stamp hold the same bytes, but for a chance of 2^-64 (each word's step is a
// bijection of the state, so copies that differ in one word never share a stamp). A group's later
// voices compare stamps with the first voice's instead of their copies with the block.
inline std::uint64_t Korvane_contentStamp(const void* p, std::size_t bytes) {
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ bytes;
    const auto* bytesAt = static_cast<const unsigned char*>(p);
    const auto take = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDu;
        h ^= h >> 32;
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytesAt + i, sizeof w);
        take(w);
    }
    if (i < bytes) { // the last part word: its bytes, the rest zero
        std::uint64_t w = 0;
        std::memcpy(&w, bytesAt + i, bytes - i);
        take(w);
    }
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 29);
}

// The per-voice state, zeroed by the framework. This module itself touches only sourceValues
// ("Current"), gateLanes and needsInit; the rest is the render's working state, kept across the
// chunks of a voice. Vectors of four floats are one value per lane (oscillator, filter, multiple,
// or lag lane Lag1A, Lag1B, Lag2A, Lag2B).
struct Korvane_OscVoice {
    static constexpr int kChunkFrames = 64;
    static constexpr int kMaxOversampling = 4;

    // ---- sources ----
    alignas(16) float sourceValues[Korvane_ModSource::kListSize]; // one current value per list index
    std::uint8_t
        sourceUseCounts[Korvane_ModSource::kListSize]; // selectors naming Seq4, Seq8, Seq12 (only those)
    // Imported sources: per list index the constant step towards the unit's target.
    alignas(16) float importSteps[Korvane_ModSource::kListSize];

    // ---- noise ----
    float pinkSum;
    float whitePrevious;
    float pinkRows[9];         // rows 2..10
    std::uint32_t pinkCounter; // never reset
    alignas(16) float white[kChunkFrames];
    alignas(16) float pink[kChunkFrames];

    // ---- output ----
    // Interleaved stereo at the oversampled rate: 64 frames x 4 x 2 channels.
    alignas(16) float oversampled[kChunkFrames * kMaxOversampling * 2];
    AM_Polyphase::DownState decimatorLow;
    AM_Polyphase::DownState decimatorHigh;
    float lateFrame[2]; // "Good": the chunk's last decimated frame, the next chunk's first
    float dcInPrevious[2];
    float dcOutPrevious[2];
    float cvEnd[2]; // the CV outputs' last values: the next chunk's ramp start
    // 1 while the right channel's DC blocker and decimator states are known to be all +0 (as a
    // voice start leaves them, and a chunk of a silent right channel keeps them).
    std::int32_t rightStatesZero;

    // ---- oscillators ----
    alignas(16) float phaseAccumulator[4]; // cycles, [0, 1) between chunks
    alignas(16) float increment[4];        // cycles per base-rate frame of the last block
    const float* table[4];                 // the block's waveform table per oscillator
    Korvane_Ramp4 pmDepth, fmDepth, pdValue, pdDepth, volume, volumeDepth, fractalValue, fractalDepth;
    alignas(16) float phaseOffset[4];
    alignas(16) float pmScale[4];
    alignas(16) float linearFm[4];
    alignas(16) float relativeFm[4];
    alignas(16) float fractalWindow[3][4]; // a, b, c
    alignas(16) float waveFirst[13][4];    // first-half waveform record, p0..p12
    alignas(16) float waveDelta[13][4];    // second half minus first half

    // ---- filters ----
    alignas(16) float filterY[4][4]; // stage outputs y1..y4
    alignas(16) float filterS[6][4]; // integrators s1..s4 (low-pass), s5, s6 (high-pass)
    alignas(16) float filterInput[4];
    alignas(16) float resonanceMod[4]; // lanes 1 and 2 only
    alignas(16) float filterFm[2][4];  // per-step FM source values, lanes 1 and 2 only
    Korvane_Ramp4 drive, cutoffPitch, resonance, filterFmDepth1, filterFmDepth2;
    float cutoffConstants[4];  // a0..a3
    float feedbackCoefficient; // v, the same for all lanes
    // "Good" steps the loop as "High" does (Korvane_Ladder::stepMath): the prediction's gain (1 at
    // "High") and whether the step takes out the part of its prediction's error "High" has not.
    float predictionGain;
    std::int32_t predictsAsHigh;
    float ladderCoefficient;  // filter 1's G of the latest step (tuning aid)
    float latestFilter1Pitch; // filter 1's cutoff pitch of the latest step (tuning aid)

    // ---- multiples and lags ----
    Korvane_Ramp4 gain12, gain34;
    std::int32_t rmSelector[4];
    std::int32_t rmOrCurrent[4];
    alignas(16) float lagAttack[4];
    alignas(16) float lagRelease[4];

    // ---- sample and hold ----
    float previousTrigger;

    // ---- sequencer ----
    double morphPhase;           // 0..8
    double rowPhase[4];          // in steps
    std::int32_t rowLastStep[4]; // -1 when none
    float rowValue[4];           // the value that opened the gate (getNamedValue)
    std::int32_t rowLength[4];
    float rowRate[4];
    std::int32_t rowId[4];    // which of "Seq4" .. "Seq16" the row writes (0..3)
    std::int32_t rowFirst[4]; // the row's first step
    std::int32_t rowCount;
    std::uint8_t gateLanes[4]; // 1 while the lane's gate is open
    // What the rows above were set up from (bits; rowsUse: which of Seq4..Seq12 are named): they
    // stand while it does. rowsKept 0: none yet.
    std::uint64_t rowsTempo, rowsRate;
    std::uint32_t rowsDivide, rowsUse;
    std::int32_t rowsTime, rowsMultiply[4];
    std::int32_t rowsKept;
    // The morph of the last unit and the position it was found for (the position stands while
    // nothing moves the morph). morphKept 0: none yet.
    std::uint64_t morphKeptAt; // the position's bits
    std::int32_t morphKeptA, morphKeptB;
    float morphKeptFraction;
    std::int32_t morphKept;
    // The morph phase's step per unit and the tempo, depth and rate it came from (bits): the
    // division waits on nothing else, yet every unit waited on it. morphStepKept 0: none yet.
    double morphStep;
    std::uint64_t morphStepTempo, morphStepRate;
    std::uint32_t morphStepDepth;
    std::int32_t morphStepKept;

    // Bits of the render's sections that ran in the last chunk: one that was skipped starts again
    // as at a voice start.
    std::uint32_t sectionsRunning;

    // The oscillators' last increments and what they were computed from: pitch and tuning rarely
    // move between chunks, and the exponentials are most of the set-up. A cleared state is not valid.
    struct TunedLane {
        float pitch, tune, fineTune;
        std::int32_t tuneModus, fineTuneType;
    };
    TunedLane tuned[4];
    float tunedFrequency[4];
    double tunedTempo;
    std::int32_t tunedValid;

    // What the oscillators' last set-up was made from. While it stands, the previous increments
    // picked the tables it would pick and its ramps stood still, the next set-up would write the
    // same: setUpKept 1 says so, and the set-up is skipped. Cleared by a set-up that cannot be kept.
    static_assert(offsetof(Korvane_OscParams, tuneModus) == 0);
    static constexpr std::size_t kOscParamBytes = offsetof(Korvane_OscParams, lagTime);
    struct OscSetUpInputs {
        const float* cosine;
        const float* tapMaps[2];
        double tempo;
        float pitches[4];
        float sampleRate;
        std::int32_t chunkLength, oversampling;
        std::uint64_t paramsStamp;            // Korvane_contentStamp of params, made with them
        unsigned char params[kOscParamBytes]; // the oscillator parameters, tuneModus .. fractalModDepth
    };
    OscSetUpInputs setUpFrom;
    std::int32_t setUpKept;
    // The oscillators' selectors found after a set-up, with the selectors and fractal types they
    // were found for; selectorsKept 1 while no set-up and no moving ramp has changed what they read.
    Korvane_OscCore::Selectors keptSelectors;
    std::int32_t keptSelectorSources[Korvane_OscSelector::kLagInput]; // the oscillators' own
    std::int32_t keptFractalTypes[4];
    std::int32_t selectorsKept;
    std::uint64_t keptSelectorsStamp; // Korvane_contentStamp of the two above, made with them
    // The filters' last set-up and what it was made from, kept likewise (filterSetUpKept 1): the
    // key and modulation values it read, the chunk length, oversampling and the filter parameters.
    static constexpr std::size_t kFilterParamBytes =
        offsetof(Korvane_OscParams, cutoffTable) - offsetof(Korvane_OscParams, filterInputGain);
    struct FilterSetUpInputs {
        float keys[2];
        float modulation[4]; // filters 3 and 4's two modulation inputs
        float filter1Pitch;  // what it found for filter 1 (the tuning aid)
        std::int32_t chunkLength, oversampling;
        unsigned char params[kFilterParamBytes]; // filterInputGain .. resModDepth
    };
    FilterSetUpInputs filterSetUpFrom;
    std::int32_t filterSetUpKept;

    // The selectors and fractal types the section use was last found for, and what was found:
    // they change with a patch edit, not from chunk to chunk. useValid 0: nothing found yet.
    std::int32_t usedSelectors[Korvane_OscSelector::kCount];
    std::int32_t usedFractalTypes[4];
    std::uint32_t useSections;
    std::uint64_t useNamed[2];
    std::uint64_t useStamp; // Korvane_contentStamp of usedSelectors and usedFractalTypes, made with them
    std::uint8_t useSilent;
    std::uint8_t useValid;

    std::int32_t needsInit; // set at a voice start; cleared by the render
};
