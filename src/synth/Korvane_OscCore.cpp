// The voice's four phase-distortion oscillators: table choice, pitch and increment, ramped depths and
// selectors in the block set-up, and the four-lane oscillator step at the oversampled rate.
#include "synth/Korvane_OscCore.h"

#include "engine/AM_CircuitContext.h"
#include "foundation/AM_FastRandom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Korvane_OscCore {

const float kWaveRecords[kRecords][kRecordValues] = {
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},   // "Saw"
    {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},    // "Square"
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.96f},    // "Impulse"
    {0.75f, 0.75f, 0.0f, 0.0f, 1.0f, 2.0f, -1.5f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.97f}, // "2Pulse"
    {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},    // "HalfSaw"
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 32.0f, 0.995f},  // "Res I"
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, 1.0f, -1.0f, 32.0f, 0.995f}, // "Res II"
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 32.0f, 0.995f},  // "Res III"
};

namespace {

// PhaseModRes 0..7: PM scale in cycles, linear FM in Hz, relative FM factor.
struct ModRange {
    float pmScale, linearHz, relative;
};
// A row has one non-zero value, so a range turns on one kind of modulation: rows 0..2 phase, 3 and
// 4 linear frequency, 5..7 relative frequency.
constexpr ModRange kModRanges[8] = {
    {0.03f, 0.0f, 0.0f},   {0.3f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f},
    {0.0f, 1000.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 10.0f},
};
// FreqModRes 0..2: octaves per unit of depth x input.
constexpr float kFreqModOctaves[3] = {1.0f / 600.0f, 1.0f / 120.0f, 1.0f / 12.0f};
// FractalType 0..3: the window (a, b, c).
constexpr float kFractalWindows[4][3] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 2.0f, -1.0f}, {0.0f, 1.0f, 2.0f}};

// A buffer's value at the chunk's first control value, 0 for a buffer or value out of range. The
// masked indices are always in range, so the choice is a select, not a branch: every voice's
// set-up of every chunk asks it.
float firstControlValue(const AM_CircuitContext& context, std::int32_t buffer, std::int32_t chunkStart) {
    constexpr std::uint32_t kSources = AM_CircuitContext::kMaxSources,
                            kValues = AM_CircuitContext::kWindowValues;
    static_assert((kSources & (kSources - 1)) == 0 && (kValues & (kValues - 1)) == 0);
    // A negative buffer number becomes huge in this cast, so the upper limit below rejects it as
    // well. There are four control values per unit of 16 frames, so a chunkStart of 2 reads value
    // 8.
    const std::uint32_t b = static_cast<std::uint32_t>(buffer),
                        v = static_cast<std::uint32_t>(4 * chunkStart);
    const float x = context.modWindows[b & (kSources - 1)][v & (kValues - 1)];
    return b < kSources && v < kValues ? x : 0.0f;
}

const float* tableOf(const Korvane_OscParams& block, int lane, float previousIncrement, const float* cosine) {
    const float* map = nullptr;
    if (block.tapTheMap[lane] == 1)
        map = block.tapMap1;
    else if (block.tapTheMap[lane] == 2)
        map = block.tapMap2;
    if (!map) return cosine;
    // A map holds its band levels one after another, so level 3 begins 3 * kTableEntries floats
    // in.
    return map + static_cast<std::ptrdiff_t>(tapMapLevel(previousIncrement)) * kTableEntries;
}

} // namespace

// Pitch 69 stands for 110 Hz and 12 more doubles it, so 81 gives 220 Hz. Modes 3 and 4 ignore the
// pitch and take the rate from tune. The fine tuning is applied last and can push the result below
// 0, which increment clamps.
float frequency(const Korvane_OscParams& block, int lane, float pitch, double tempo) {
    const float tune = block.tune[lane];
    // At tempo 120 this is 0.25, so in mode 4 a tune of 4 gives 1 Hz.
    const float beat = static_cast<float>(tempo) / 480.0f;
    float f = 0.0f;
    switch (block.tuneModus[lane]) {
    case 1:
        // With the floor of 1, tune can raise the frequency here but not lower it: 2 gives three
        // times the frequency, and 0 or less leaves it. Mode 2 divides by the same factor.
        f = 110.0f * exp2((pitch - 69.0f) / 12.0f) * std::max(1.0f, tune + 1.0f);
        break;
    case 2:
        f = 110.0f * exp2((pitch - 69.0f) / 12.0f) / std::max(1.0f, tune + 1.0f);
        break;
    case 3:
        f = std::max(0.0f, tune);
        break;
    case 4:
        f = std::max(0.0f, tune * beat);
        break;
    default:
        f = 110.0f * exp2((pitch + tune - 69.0f) / 12.0f);
        break;
    }
    const float fine = block.fineTune[lane];
    switch (block.fineTuneType[lane]) {
    case 1:
        f += fine * 0.1f;
        break;
    case 2:
        f += fine * beat;
        break;
    case 3:
        // A ratio: 2 doubles, -2 halves and 0 gives 0 Hz. Values between -1 and 0 change nothing,
        // so the divisor is at least 1.
        if (fine >= 0.0f)
            f *= fine;
        else if (fine <= -1.0f)
            f /= -fine;
        break;
    default:
        // One unit is a fiftieth of a semitone, so 50 raises the pitch by one semitone.
        f *= exp2(fine * 0.02f / 12.0f);
        break;
    }
    return f;
}

float increment(float frequency, float sampleRate) {
    // The negated test lets a NaN rate give 0 too, and it keeps a zero rate out of the division.
    if (!(sampleRate >= 1.0f)) return 0.0f;
    // The limit at half the sample rate keeps the increment within 0..0.5; 441 Hz at 44100 gives
    // 0.01.
    const float f = std::min(sampleRate * 0.5f, std::max(0.0f, frequency)); // a NaN becomes 0
    return std::isnan(f) ? 0.0f : f / sampleRate;
}

int tapMapLevel(float inc) {
    int level = 0;
    float threshold = kFirstLevelIncrement;
    // The threshold doubles per level, so a level spans an octave: an increment of three times
    // kFirstLevelIncrement passes the first two thresholds and gives level 2, if there are that
    // many. The last level takes whatever lies above, which keeps tableOf inside the map.
    while (level < kTapMapLevels - 1 && inc > threshold) {
        ++level;
        threshold *= 2.0f;
    }
    return level;
}

// Condenses a voice's sources, records and ramps into flags that show which parts of the
// oscillator have no effect. It reads what setUp wrote into the voice, so setUp must run first.
Selectors selectorsOf(const Korvane_OscParams& block, const Korvane_OscVoice& voice) {
    namespace S = Korvane_OscSelector;
    Selectors s{};
    s.accumulateTwice = accumulatorFactor(voice.setUpFrom.oversampling) != voice.setUpFrom.oversampling;
    for (int lane = 0; lane < 4; ++lane) {
        s.phaseMod[lane] = safeSelector(block.selectors[S::kPhaseModSrc + lane]);
        s.freqMod[lane] = safeSelector(block.selectors[S::kFreqModSrc + lane]);
        s.pdMod[lane] = safeSelector(block.selectors[S::kPDModSrc + lane]);
        s.volumeMod[lane] = safeSelector(block.selectors[S::kVolumeModSrc + lane]);
        // With type 0 the source is dropped to 0, so a leftover selector does not count as a
        // source that is read.
        s.fractalMod[lane] =
            block.fractalType[lane] == 0 ? 0 : safeSelector(block.selectors[S::kFractalModSrc + lane]);
        s.anyPhaseMod = s.anyPhaseMod || s.phaseMod[lane] != 0;
        s.anyFreqMod = s.anyFreqMod || s.freqMod[lane] != 0;
        s.anyPdMod = s.anyPdMod || s.pdMod[lane] != 0;
        s.anyVolumeMod = s.anyVolumeMod || s.volumeMod[lane] != 0;
    }
    // The voice's records and ramps, without early exits so that the loops vectorise (one call a
    // voice and chunk): any lane that blends, has a window, moves a ramp or shapes its phase.
    unsigned fractal = 0, blend = 0, window = 0, moving = 0;
    for (int lane = 0; lane < 4; ++lane) {
        // Type 0's window is 1 and its value ramp stays 0: the phase passes unchanged.
        fractal |= (block.fractalType[lane] != 0) | (voice.fractalValue.value[lane] != 0.0f) |
                   (voice.fractalValue.step[lane] != 0.0f);
        for (int i = 0; i < kRecordValues; ++i)
            blend |= voice.waveDelta[i][lane] != 0.0f;
        // Records without a window (p8 = p9 = 0, p10 = 1) give w = 1.
        for (int half = 0; half < 2; ++half) {
            const auto at = [&](int i) {
                return voice.waveFirst[i][lane] + (half ? voice.waveDelta[i][lane] : 0.0f);
            };
            // Both ends of the blend are tested, the first record and the first plus the
            // difference, since a window in either shows in the mix.
            window |= (at(8) != 0.0f) || (at(9) != 0.0f) || (at(10) != 1.0f);
        }
        for (const Korvane_Ramp4* r :
             {&voice.pmDepth, &voice.fmDepth, &voice.pdValue, &voice.pdDepth, &voice.volume,
              &voice.volumeDepth, &voice.fractalValue, &voice.fractalDepth})
            moving |= r->step[lane] != 0.0f;
    }
    s.anyFractal = fractal != 0;
    s.anyBlend = blend != 0;
    s.anyWindow = window != 0;
    s.rampsMove = moving != 0;
    // Fractal sources are gathered apart because anyFractal is also true for a lane that has a
    // window but no source.
    bool fractalModulated = false;
    for (int lane = 0; lane < 4; ++lane)
        fractalModulated = fractalModulated || s.fractalMod[lane] != 0;
    s.readsNoSource = !s.anyPhaseMod && !s.anyFreqMod && !s.anyPdMod && !s.anyVolumeMod && !fractalModulated;
    s.fixedShape = !s.anyBlend && !s.anyPdMod;
    // The shape depends on the records and on pdValue, so without blend, modulation or a ramp on
    // pdValue it holds for the whole chunk and can be worked out once below.
    for (int lane = 0; lane < 4; ++lane)
        s.fixedShape = s.fixedShape && voice.pdValue.step[lane] == 0.0f;
    if (s.fixedShape) {
        using V = Korvane_Vec4;
        V p[kRecordValues];
        for (int i = 0; i < kRecordValues; ++i)
            p[i] = V::load(voice.waveFirst[i]);
        // setUp does not clamp pdValue, so a setting of 150 arrives as 1.5 and counts as 1 here.
        const V d = vmin(vmax(V::load(voice.pdValue.value), V::splat(0.0f)), V::splat(1.0f));
        const Shape shape = shapeOf(p, shapeParameter(d, p[12]));
        shape.b0.store(s.shape[0]);
        shape.b1.store(s.shape[1]);
        shape.b2.store(s.shape[2]);
        shape.risingSlope.store(s.shape[3]);
        shape.fallingSlope.store(s.shape[4]);
    }
    return s;
}

// Returns the voice's cached selectors, rebuilt when the selector sources or fractal types differ.
// Records and ramps are not compared here: setUp clears voice.selectorsKept whenever it rewrites
// them, and dropping that would leave stale flags in use.
const Selectors& selectorsKept(const Korvane_OscParams& block, Korvane_OscVoice& voice) {
    static_assert(sizeof voice.keptFractalTypes == sizeof block.fractalType);
    if (voice.selectorsKept == 0 ||
        std::memcmp(voice.keptSelectorSources, block.selectors, sizeof voice.keptSelectorSources) != 0 ||
        std::memcmp(voice.keptFractalTypes, block.fractalType, sizeof block.fractalType) != 0) {
        voice.keptSelectors = selectorsOf(block, voice);
        std::memcpy(voice.keptSelectorSources, block.selectors, sizeof voice.keptSelectorSources);
        std::memcpy(voice.keptFractalTypes, block.fractalType, sizeof block.fractalType);
        // The stamp reads both arrays as one run of bytes, which needs them to lie side by side
        // without padding.
        static_assert(offsetof(Korvane_OscVoice, keptFractalTypes) ==
                      offsetof(Korvane_OscVoice, keptSelectorSources) + sizeof voice.keptSelectorSources);
        voice.keptSelectorsStamp = Korvane_contentStamp(
            voice.keptSelectorSources, sizeof voice.keptSelectorSources + sizeof voice.keptFractalTypes);
        // Moving ramps change what the selectors read by the next chunk.
        voice.selectorsKept = voice.keptSelectors.rampsMove ? 0 : 1;
    }
    return voice.keptSelectors;
}

// Prepares the four lanes for a chunk and starts the ramps towards the new depths. When the inputs
// match the kept ones and nothing was moving, it returns early with the voice's set-up untouched.
// The result is lane 0's pitch in both cases.
float setUp(Korvane_OscVoice& voice, const Korvane_OscParams& block, const AM_CircuitContext& context,
            std::int32_t chunkStart, std::int32_t chunkLength, int F, float sampleRate, const float* cosine) {
    const bool starting = voice.needsInit != 0;
    const float vibrato = firstControlValue(context, block.vibratoSource, chunkStart);
    // Key1 for lanes 0 and 2, Key2 for 1 and 3.
    const float keys[2] = {firstControlValue(context, block.keySource, chunkStart),
                           firstControlValue(context, block.keySource + 1, chunkStart)};
    float pitches[4];
    // A key value of 0 gives pitch 64 and 0.078125 gives 69; a vibrato setting of 50 with an input
    // of 1 adds half a semitone.
    for (int lane = 0; lane < 4; ++lane)
        pitches[lane] = 64.0f + 64.0f * keys[lane & 1] + block.vibrato * 0.01f * vibrato;
    // The inputs compared by their bits: the same bits give the same set-up, NaN included.
    Korvane_OscVoice::OscSetUpInputs& from = voice.setUpFrom;
    const bool sameParams = std::memcmp(from.params, &block, sizeof from.params) == 0;
    // The chunk length and oversampling are compared because they set the ramps' step count, and
    // the map pointers because voice.table may point into those maps.
    const bool same = sameParams && std::memcmp(from.pitches, pitches, sizeof pitches) == 0 &&
                      std::memcmp(&from.tempo, &context.tempo, sizeof from.tempo) == 0 &&
                      std::memcmp(&from.sampleRate, &sampleRate, sizeof sampleRate) == 0 &&
                      from.cosine == cosine && from.tapMaps[0] == block.tapMap1 &&
                      from.tapMaps[1] == block.tapMap2 && from.chunkLength == chunkLength &&
                      from.oversampling == F;
    if (!starting && voice.setUpKept != 0 && same) return pitches[0];
    voice.selectorsKept = 0;
    // The tables picked from the previous increments: kept only where those were this block's.
    bool incrementsStand = true;
    float pm[4], fmd[4], pdv[4], pdd[4], vol[4], vold[4], frv[4], frd[4];
    for (int lane = 0; lane < 4; ++lane) {
        const float pitch = pitches[lane];
        Korvane_OscVoice::TunedLane& tuned = voice.tuned[lane];
        const Korvane_OscVoice::TunedLane now{pitch, block.tune[lane], block.fineTune[lane],
                                              block.tuneModus[lane], block.fineTuneType[lane]};
        // Skips frequency and its exp2 calls for a lane whose tuning stands. A NaN pitch is
        // unequal to itself, so it is computed anew.
        if (now.pitch != tuned.pitch || now.tune != tuned.tune || now.fineTune != tuned.fineTune ||
            now.tuneModus != tuned.tuneModus || now.fineTuneType != tuned.fineTuneType ||
            context.tempo != voice.tunedTempo || voice.tunedValid == 0) {
            voice.tunedFrequency[lane] = frequency(block, lane, pitch, context.tempo);
            tuned = now;
        }
        // Worked out even for unchanged tuning, since the sample rate is not part of that
        // comparison.
        const float inc = increment(voice.tunedFrequency[lane], sampleRate);
        // A starting voice has no previous block: its own increment picks the band level.
        voice.table[lane] = tableOf(block, lane, starting ? inc : voice.increment[lane], cosine);
        // Must come before the increment is overwritten. The table was chosen from the previous
        // increment, so after a pitch change the next chunk may need another level and must not
        // return early.
        incrementsStand = incrementsStand && (starting || voice.increment[lane] == inc);
        voice.increment[lane] = inc;

        const std::int32_t range =
            block.phaseModRes[lane] >= 0 && block.phaseModRes[lane] <= 7 ? block.phaseModRes[lane] : 0;
        const std::int32_t octaves =
            block.freqModRes[lane] >= 0 && block.freqModRes[lane] <= 2 ? block.freqModRes[lane] : 0;
        const bool fractalOn = block.fractalType[lane] != 0;
        pm[lane] = block.phaseModDepth[lane] * 0.01f;
        // With freqModRes 2, a depth of 6 and an input of 1 shift the pitch by half an octave.
        fmd[lane] = block.freqModDepth[lane] * kFreqModOctaves[octaves];
        pdv[lane] = block.pdValue[lane] * 0.01f;
        pdd[lane] = block.pdModDepth[lane] * 0.01f;
        vol[lane] = std::clamp(block.volume[lane], 0.0f, 100.0f) * 0.01f;
        vold[lane] = block.volumeModDepth[lane] * 0.01f;
        // Type 0 aims at 0, so a sounding voice switched to it ramps back to an unchanged phase.
        frv[lane] = fractalOn ? block.fractalValue[lane] : 0.0f;
        frd[lane] = block.fractalModDepth[lane];

        voice.phaseOffset[lane] = block.phase[lane] * 0.01f;
        voice.pmScale[lane] = kModRanges[range].pmScale;
        voice.linearFm[lane] =
            sampleRate >= 1.0f
                ? kModRanges[range].linearHz * 4.0f / (sampleRate * static_cast<float>(accumulatorFactor(F)))
                : 0.0f;
        voice.relativeFm[lane] = kModRanges[range].relative;

        const std::int32_t type =
            block.fractalType[lane] >= 0 && block.fractalType[lane] <= 3 ? block.fractalType[lane] : 0;
        for (int k = 0; k < 3; ++k)
            voice.fractalWindow[k][lane] = kFractalWindows[type][k];

        // pdWave1 counts from 0 and is clamped; pdWave2 counts from 1, and 0 or an unknown number
        // repeats the first record, which makes the differences 0. With 0 and 2 the lane blends
        // Saw with Square, and value 1 gets the difference 0 - 0.5 = -0.5.
        const std::int32_t first = std::clamp(block.pdWave1[lane], 0, kRecords - 1);
        const std::int32_t second =
            block.pdWave2[lane] >= 1 && block.pdWave2[lane] <= kRecords ? block.pdWave2[lane] - 1 : first;
        for (int i = 0; i < kRecordValues; ++i) {
            voice.waveFirst[i][lane] = kWaveRecords[first][i];
            voice.waveDelta[i][lane] = kWaveRecords[second][i] - kWaveRecords[first][i];
        }
    }
    // Stored after the loop so that all four lanes compare against the old tempo; set inside it,
    // lanes 1..3 would miss a tempo change.
    voice.tunedTempo = context.tempo;
    voice.tunedValid = 1;
    // A chunk of 2 units at fourfold oversampling has 16 * 2 * 4 = 128 steps. The floor of 1 keeps
    // the count above zero for an empty chunk.
    const std::int32_t steps = 16 * std::max(chunkLength, 1) * F;
    Korvane_setRamp(voice.pmDepth, pm, steps, starting);
    Korvane_setRamp(voice.fmDepth, fmd, steps, starting);
    Korvane_setRamp(voice.pdValue, pdv, steps, starting);
    Korvane_setRamp(voice.pdDepth, pdd, steps, starting);
    Korvane_setRamp(voice.volume, vol, steps, starting);
    Korvane_setRamp(voice.volumeDepth, vold, steps, starting);
    Korvane_setRamp(voice.fractalValue, frv, steps, starting);
    Korvane_setRamp(voice.fractalDepth, frd, steps, starting);
    bool rampsStill = true;
    for (const Korvane_Ramp4* r :
         {&voice.pmDepth, &voice.fmDepth, &voice.pdValue, &voice.pdDepth, &voice.volume, &voice.volumeDepth,
          &voice.fractalValue, &voice.fractalDepth})
        for (float step : r->step)
            rampsStill = rampsStill && step == 0.0f;
    std::memcpy(from.params, &block, sizeof from.params);
    // Stamped anew where the parameters changed, and at a start (the stamp before may be any).
    if (starting || !sameParams) from.paramsStamp = Korvane_contentStamp(from.params, sizeof from.params);
    std::memcpy(from.pitches, pitches, sizeof pitches);
    from.tempo = context.tempo;
    from.sampleRate = sampleRate;
    from.cosine = cosine;
    from.tapMaps[0] = block.tapMap1;
    from.tapMaps[1] = block.tapMap2;
    from.chunkLength = chunkLength;
    from.oversampling = F;
    // While a ramp moves or an increment has just changed, the next chunk must run the whole
    // set-up again, to give the ramp its next step and the table its new level.
    voice.setUpKept = incrementsStand && rampsStill ? 1 : 0;
    return pitches[0];
}

// Gives each lane its starting phase by phaseReset: random, zero or the shared catch phase. Other
// values leave the accumulator running on from where it was.
void resetPhases(Korvane_OscVoice& voice, const Korvane_OscParams& block, const float catchPhases[4]) {
    for (int lane = 0; lane < 4; ++lane) {
        switch (block.phaseReset[lane]) {
        case 0: {
            float x = AM_STD::fastRandom(0.0f, 1.0f);
            if (!(x >= 0.0f && x < 1.0f)) x = 0.0f;
            voice.phaseAccumulator[lane] = x;
            break;
        }
        case 1:
            voice.phaseAccumulator[lane] = 0.0f;
            break;
        case 2:
            voice.phaseAccumulator[lane] = catchPhases[lane];
            break;
        default:
            break;
        }
    }
}

// Brings the accumulators back into [0, 1) by dropping whole cycles. The SSE2 test is a shortcut;
// the loop alone gives the same result.
void reduceAccumulators(Korvane_OscVoice& voice) {
#if defined(__SSE2__)
    // Mostly all four lie in [0, 1), none at -0 (no sign bit): one test for the four.
    const __m128 a = _mm_loadu_ps(voice.phaseAccumulator);
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(a, _mm_setzero_ps()), _mm_cmplt_ps(a, _mm_set1_ps(1.0f)));
    // -0 passes the comparison with 0, so the sign bits are tested apart. A NaN fails the
    // comparison and goes on to the loop.
    if (_mm_movemask_ps(inside) == 0xF && _mm_movemask_ps(a) == 0) return;
#endif
    for (float& acc : voice.phaseAccumulator) {
        // Floor 0 (not for -0, which becomes +0): as it is; a voice that steps nothing keeps them so.
        if (acc >= 0.0f && acc < 1.0f && !std::signbit(acc)) continue;
        if (!std::isfinite(acc)) {
            acc = 0.0f;
            continue;
        }
        // 1.25 becomes 0.25 and -0.25 becomes 0.75.
        acc -= std::floor(acc);
        // A tiny negative value such as -1e-9 rounds to exactly 1 in the subtraction, which lies
        // outside the range and so becomes 0.
        if (!(acc >= 0.0f && acc < 1.0f)) acc = 0.0f;
    }
}

} // namespace Korvane_OscCore
