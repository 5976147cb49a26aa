// Korvane_Osc's filter members: voice start, block set-up, calibration and the tuning lookup.
// The per-step kernels are inline in Korvane_Ladder.h; ladderStep and ladderStepCalibrated here
// are their out-of-line forms.
#include "synth/Korvane_Osc.h"

#include "engine/AM_CircuitContext.h"
#include "foundation/AM_Log.h"
#include "params/AM_RelaxedAccess.h"
#include "synth/Korvane_FilterResponse.h"
#include "synth/Korvane_Ladder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kFilterPi = 3.14159265358979f;
constexpr float kFilterFeedbackCorner[3] = {20.0f, 35.0f, 50.0f}; // FilterHP 0, 1, 2, in Hz
constexpr float kFilterHighestMappedPitch = 168.0f;
constexpr float kFilterFallbackRate = 44100.0f; // a voice started before the rate is known

std::int32_t filterOversampling(const Korvane_OscParams& block) {
    return block.quality == 1 ? 4 : 2;
}

// Sets a ramp from its current value to target over steps; at once on a voice's first chunk.
void rampFilterTo(Korvane_Ramp4& ramp, const float target[4], std::int32_t steps, bool atOnce) {
    const float perStep = 1.0f / static_cast<float>(steps);
    for (int lane = 0; lane < 4; ++lane) {
        if (atOnce) ramp.value[lane] = target[lane];
        ramp.step[lane] = (target[lane] - ramp.value[lane]) * perStep;
    }
}

} // namespace

void Korvane_Osc::ladderStep(const float drive[4], const float cutoff[4], const float resonance[4],
                             Korvane_OscVoice& voice) {
    Korvane_Ladder::stepDirect(drive, cutoff, resonance, voice);
}

void Korvane_Osc::ladderStepCalibrated(const float drive[4], const float cutoff[4], const float resonance[4],
                                       Korvane_OscVoice& voice, const float* table) {
    Korvane_Ladder::stepCalibrated(drive, cutoff, resonance, voice, table);
}

void Korvane_Osc::startFilters(Korvane_OscVoice& voice, const Korvane_OscParams& block, float sampleRate) {
    voice.filterSetUpKept = 0; // the ramps start again from 0
    std::memset(voice.filterY, 0, sizeof voice.filterY);
    std::memset(voice.filterS, 0, sizeof voice.filterS);
    std::memset(voice.filterInput, 0, sizeof voice.filterInput);
    std::memset(voice.resonanceMod, 0, sizeof voice.resonanceMod);
    std::memset(voice.filterFm, 0, sizeof voice.filterFm);
    for (Korvane_Ramp4* r :
         {&voice.drive, &voice.cutoffPitch, &voice.resonance, &voice.filterFmDepth1, &voice.filterFmDepth2})
        *r = Korvane_Ramp4{};
    // 1/0 would make every coefficient infinite and v not a number for the voice's whole life.
    const float fs = sampleRate >= 1.0f ? sampleRate : kFilterFallbackRate;
    const float F = static_cast<float>(filterOversampling(block));
    voice.cutoffConstants[0] = 69.0f;
    voice.cutoffConstants[1] = 0.0833333358f;
    voice.cutoffConstants[2] = 1382.30078f * (1.0f / fs) / F; // 440 pi / (F fs)
    voice.cutoffConstants[3] = 0.79f;
    const float corner = kFilterFeedbackCorner[std::clamp(block.filterHP, 0, 2)];
    voice.feedbackCoefficient = 1.0f / (1.0f + std::tan(kFilterPi * corner / (F * fs)));
    // The prediction passes the feedback's high-passed signal at 2v - 1 (its second stage's
    // state enters with the sign of a low-pass): at half the steps the loop would lose
    // 2 (tan(pi f / 2 fs) - tan(pi f / 4 fs)) of its gain, 0.16 % at 48 kHz, which moves a
    // ladder near self-oscillation by decibels. "Good" takes "High"'s 2v - 1.
    const bool good = F == 2.0f;
    const float vHigh = 1.0f / (1.0f + std::tan(kFilterPi * corner / (4.0f * fs)));
    voice.predictionGain = good ? (2.0f * vHigh - 1.0f) / (2.0f * voice.feedbackCoefficient - 1.0f) : 1.0f;
    voice.predictsAsHigh = good ? 1 : 0;
    voice.ladderCoefficient = 0.0f;
    voice.latestFilter1Pitch = 0.0f;
}

void Korvane_Osc::setUpFilters(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                               const AM_CircuitContext& context, std::int32_t chunkStart,
                               std::int32_t chunkLength) {
    namespace S = Korvane_OscSelector;
    const std::int32_t first = 4 * chunkStart; // the chunk's first control value
    const auto firstValue = [&](std::int32_t buffer) {
        if (buffer < 0 || buffer >= AM_CircuitContext::kMaxSources || first < 0 ||
            first >= AM_CircuitContext::kWindowValues)
            return 0.0f;
        return context.modWindows[buffer][first];
    };
    const bool atOnce = voice.needsInit != 0;
    // Key1 for filters 1 and 3, Key2 for 2 and 4.
    const float keys[2] = {firstValue(block.keySource), firstValue(block.keySource + 1)};
    // Filters 3 and 4 take their modulation once per block, from the voice's source buffers.
    float modulation[4];
    for (int k = 2; k < 4; ++k) {
        modulation[2 * (k - 2)] = firstValue(block.selectors[S::kFilterFreqModSrc1 + k]);
        modulation[2 * (k - 2) + 1] = firstValue(block.selectors[S::kFilterFreqModSrc2 + k]);
    }
    // The same inputs by their bits give the same set-up; the uncalibrated map reads the tuning
    // table, which may move.
    Korvane_OscVoice::FilterSetUpInputs& from = voice.filterSetUpFrom;
    const std::int32_t oversampling = filterOversampling(block);
    const unsigned char* params = reinterpret_cast<const unsigned char*>(block.filterInputGain);
    if (!atOnce && voice.filterSetUpKept != 0 && block.uncalibrated == 0 &&
        std::memcmp(from.keys, keys, sizeof keys) == 0 &&
        std::memcmp(from.modulation, modulation, sizeof modulation) == 0 && from.chunkLength == chunkLength &&
        from.oversampling == oversampling && std::memcmp(from.params, params, sizeof from.params) == 0) {
        filterTuning.latestFilter1Pitch.store(from.filter1Pitch, std::memory_order_relaxed);
        return;
    }
    float base[4], depth1[4], depth2[4], resonance[4], drive[4];
    for (int k = 0; k < 4; ++k) {
        const Korvane_FilterResponse::Targets target = Korvane_FilterResponse::targets(block, k, keys[k & 1]);
        float p = target.pitch;
        if (block.uncalibrated && p > 6.0f) p = mapFilterPitch(std::min(kFilterHighestMappedPitch, p));
        if (k < 2) {
            base[k] = p;
            depth1[k] = block.filterFreqModDepth1[k];
            depth2[k] = block.filterFreqModDepth2[k];
            if (k == 0) {
                filterTuning.latestFilter1Pitch.store(p, std::memory_order_relaxed);
                from.filter1Pitch = p;
            }
        } else {
            const float b1 = modulation[2 * (k - 2)];
            const float b2 = modulation[2 * (k - 2) + 1];
            base[k] = p + b1 * block.filterFreqModDepth1[k] + b2 * block.filterFreqModDepth2[k];
            depth1[k] = 0.0f;
            depth2[k] = 0.0f;
        }
        resonance[k] = target.resonance;
        drive[k] = target.drive;
    }
    const std::int32_t steps = 16 * std::max(chunkLength, 1) * oversampling;
    rampFilterTo(voice.cutoffPitch, base, steps, atOnce);
    rampFilterTo(voice.filterFmDepth1, depth1, steps, atOnce);
    rampFilterTo(voice.filterFmDepth2, depth2, steps, atOnce);
    rampFilterTo(voice.resonance, resonance, steps, atOnce);
    rampFilterTo(voice.drive, drive, steps, atOnce);
    // Kept while the ramps stand still: a moving one sets off from elsewhere next time.
    bool rampsStill = true;
    for (const Korvane_Ramp4* r :
         {&voice.cutoffPitch, &voice.filterFmDepth1, &voice.filterFmDepth2, &voice.resonance, &voice.drive})
        for (float step : r->step)
            rampsStill = rampsStill && step == 0.0f;
    std::memcpy(from.keys, keys, sizeof keys);
    std::memcpy(from.modulation, modulation, sizeof modulation);
    from.chunkLength = chunkLength;
    from.oversampling = oversampling;
    std::memcpy(from.params, params, sizeof from.params);
    voice.filterSetUpKept = rampsStill && block.uncalibrated == 0 ? 1 : 0;
}

void Korvane_Osc::publishFilterTuning(const Korvane_OscVoice& voice) {
    filterTuning.latestCoefficient.store(voice.ladderCoefficient, std::memory_order_relaxed);
    filterTuning.latestFilter1Pitch.store(voice.latestFilter1Pitch, std::memory_order_relaxed);
}

float Korvane_Osc::mapFilterPitch(float x) const {
    if (!(x > 6.0f)) return x;
    static constexpr int last = Korvane_FilterTuning::kEntries - 1;
    const float t = std::min(x, Korvane_FilterTuning::kPitchStep * last) / Korvane_FilterTuning::kPitchStep;
    const int i = static_cast<int>(t);
    const float u = t - static_cast<float>(i);
    const auto b = [this](int j) {
        return filterTuning.table[std::clamp(j, 0, last)].mappedPitch.load(std::memory_order_relaxed);
    };
    const float bi = b(i), b1 = b(i + 1);
    const float m0 = (b1 - b(i - 1)) * 0.5f;
    const float m1 = (b(i + 2) - bi) * 0.5f;
    const float d = bi - b1;
    const float e = 2.0f * d + m0 + m1;
    return ((e * u - (d + m0 + e)) * u + m0) * u + bi;
}

// ---------------------------------------------------------------- calibration

std::int32_t Korvane_Osc::buildCutoffTable(const Korvane_CalibrationPoint* points, float oversampledRate,
                                           float* out) {
    return Korvane_FilterCalibration::buildCutoffTable(points, oversampledRate, out);
}

void Korvane_Osc::publishCutoffTable(Korvane_OscParams& block) {
    const float* table = cutoffTables[publishedTable.load(std::memory_order_acquire)];
    std::atomic_ref<const float*>(block.cutoffTable).store(table, std::memory_order_release);
}

bool Korvane_Osc::calibrate(float sampleRate) {
    Korvane_OscParams* p = getParams();
    if (!p) {
        AM_printMessage("myParams== NULL");
        return false;
    }
    if (!(sampleRate >= Korvane_FilterCalibration::kLowestRate)) { // a rate that is not a number too
        AM_printMessage("inSampleRate < 36000.f ");
        return false;
    }
    const std::int32_t quality = AM_Relaxed::loadInt(&p->quality);
    if (sampleRate == AM_Relaxed::load(p->calibratedRate) &&
        quality == AM_Relaxed::loadInt(&p->calibratedQuality))
        return false;
    // One builder at a time; a render thread that finds another at work keeps the old table.
    if (calibrating.exchange(true, std::memory_order_acquire)) return false;
    AM_printMessage("calibrate( float inSampleRate ) - %f", sampleRate);
    AM_Relaxed::store(p->calibratedRate, sampleRate);
    AM_Relaxed::storeInt(&p->calibratedQuality, quality);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    // Both qualities tune by the "High" points, each built at its own rate: the ladder's pitch at
    // a cutoff hardly moves with its step rate, and the "Good" points would put it up to a tenth
    // of a semitone below "High" (4 kHz at 48 kHz).
    const bool known = quality == 0 || quality == 1;
    const bool built = Korvane_FilterCalibration::pointsForRate(sampleRate, known ? 1 : quality, points);
    if (built) {
        const std::int32_t spare = 1 - publishedTable.load(std::memory_order_relaxed);
        const float rate = sampleRate * static_cast<float>(quality == 1 ? 4 : 2);
        Korvane_FilterCalibration::buildCutoffTable(points, rate, cutoffTables[spare]);
        publishedTable.store(spare, std::memory_order_release);
        publishCutoffTable(*p);
    }
    calibrating.store(false, std::memory_order_release);
    return built;
}
