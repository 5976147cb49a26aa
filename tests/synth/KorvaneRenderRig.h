// The voice module's render driven by hand: the voice module in a real engine (KorvaneVoiceRig),
// its process routine fetched for the rig's rate, source windows written by the test, and the
// routine run on one voice's state chunk by chunk. Audio comes from work channels 0 and 1, the
// CV outputs from the module's two windows. Also the listener's measures the render tests share:
// pitch by zero crossings, a Kaiser-windowed spectrum, levels in dB.
#pragma once

#include "KorvaneVoiceRig.h"
#include "engine/AM_FFT.h"
#include "params/AM_RunFlags.h"
#include "synth/Korvane_ModSources.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ktest {

// Source buffers the tests own (above every buffer the engine fills).
constexpr std::int32_t kKeyBuffer = 100;  // Key1; Key2 is 101
constexpr std::int32_t kLfoBuffer = 110;  // LFO block 110..116
constexpr std::int32_t kTestBuffer = 120; // free use: 120..127

struct KorvaneRenderRig {
    explicit KorvaneRenderRig(float rate = 44100.0f, std::int32_t quality = 0) : rig(rate) {
        Korvane_OscParams& p = params();
        p.keySource = kKeyBuffer;
        p.vibratoSource = kLfoBuffer;
        p.quality = quality;
        for (int lane = 0; lane < 4; ++lane)
            p.phaseReset[lane] = 1;
        fetchRoutine();
        setKey(5.0f / 64.0f); // L = 69
    }

    void fetchRoutine() { routine = rig.osc->getProcessRoutine(rig.context()); }
    Korvane_OscParams& params() { return rig.params(); }
    Korvane_OscVoice& voice(std::int32_t v = 0) { return *rig.osc->getVoice(v); }
    AM_CircuitContext& context() { return rig.context(); }

    // Key1 and Key2 for the pitch L = 64 + 64 k.
    void setKey(float k) {
        fill(kKeyBuffer, k);
        fill(kKeyBuffer + 1, k);
    }
    void setPitch(float L) { setKey((L - 64.0f) / 64.0f); }
    void fill(std::int32_t buffer, float value) {
        for (float& x : context().modWindows[buffer])
            x = value;
    }

    AM_RunRecord recordFor(std::int32_t v) {
        AM_RunRecord r;
        r.voiceState = rig.osc->getVoice(v);
        r.parameterBlock = rig.osc->getParams();
        r.module = rig.osc;
        r.routine = routine;
        r.voiceNumber = static_cast<std::uint8_t>(v);
        r.outputChannel = 0;
        return r;
    }
    // One call of the routine; the frames it wrote are appended to left and right.
    void chunk(std::int32_t start = 0, std::int32_t units = 4, std::int32_t v = 0) {
        AM_RunRecord r = recordFor(v);
        if (silent) r.flags |= AM_RunFlag::kSilentVoice;
        std::int32_t s = start, n = units;
        routine(s, n, r, context());
        for (std::int32_t i = 16 * start; i < 16 * (start + units); ++i) {
            left.push_back(context().work[0][i]);
            right.push_back(context().work[1][i]);
        }
        context().samplePosition += 16 * units;
    }
    // frames of output (whole chunks of 64), returned from left.
    std::vector<float> render(std::size_t frames, std::int32_t v = 0) {
        left.clear();
        right.clear();
        while (left.size() < frames)
            chunk(0, 4, v);
        left.resize(frames);
        return left;
    }
    float cv(int which, int value) { return context().modWindows[params().outputBuffer + which][value]; }
    // The render skips a section nothing listens to: a test that reads a section's value from the
    // voice state makes it heard through CV2.
    void listenTo(std::int32_t source) { params().selectors[Korvane_OscSelector::kCVSource2] = source; }

    KorvaneVoiceRig rig;
    AM_ProcessRoutine routine = nullptr;
    std::vector<float> left, right;
    bool silent = false; // render as the voice circuit renders its silent current voice
};

// A fully busy voice: four oscillators with FM, phase distortion and fractals, four resonant filters
// fed by them, multiples, lags, sample and hold, the quantiser.
inline void busyVoicePatch(KorvaneRenderRig& r) {
    namespace M = Korvane_ModSource;
    namespace S = Korvane_OscSelector;
    Korvane_OscParams& p = r.params();
    for (int j = 0; j < 4; ++j) {
        p.tune[j] = static_cast<float>(7 * j);
        p.volume[j] = 60.0f;
        p.pdWave1[j] = j;
        p.pdWave2[j] = 5 + (j % 3);
        p.pdValue[j] = 40.0f + 10.0f * j;
        p.selectors[S::kPDModSrc + j] = M::kLfo1Tri;
        p.pdModDepth[j] = 30.0f;
        p.selectors[S::kFreqModSrc + j] = M::kOsc + ((j + 1) & 3);
        p.freqModDepth[j] = 20.0f;
        p.freqModRes[j] = 2;
        p.selectors[S::kPhaseModSrc + j] = M::kLowpass1;
        p.phaseModDepth[j] = 25.0f;
        p.phaseModRes[j] = static_cast<std::int32_t>(j % 3);
        p.fractalType[j] = 1 + (j % 3);
        p.fractalValue[j] = 0.5f;
        p.selectors[S::kFilterInput + j] = M::kOsc + j;
        p.selectors[S::kFilterInputB + j] = M::kMultiple + j;
        p.cutoff[j] = 70.0f + 10.0f * j;
        p.resonance[j] = 60.0f;
        p.filterInputGain[j] = 6.0f;
        p.selectors[S::kMultInput1 + j] = M::kOsc + j;
        p.selectors[S::kMultInputRM + j] = M::kOsc + ((j + 2) & 3);
        p.selectors[S::kMultInput3 + j] = M::kLag + j;
    }
    p.selectors[S::kFilterFreqModSrc1] = M::kLag;
    p.selectors[S::kFilterFreqModSrc1 + 1] = M::kAdsr;
    p.filterFreqModDepth1[0] = 24.0f;
    p.filterFreqModDepth1[1] = 24.0f;
    p.selectors[S::kResCVSrc] = M::kLfo1Tri;
    p.resModDepth[0] = 20.0f;
    for (int l = 0; l < 4; ++l)
        p.selectors[S::kLagInput + l] = M::kOsc + l;
    p.lagTime[0][0] = p.lagTime[0][1] = 2.0f;
    p.lagTime[1][0] = p.lagTime[1][1] = 4.0f;
    p.selectors[S::kOutputSource1] = M::kLowpass1;
    p.selectors[S::kOutputSource1B] = M::kLowpass2;
    p.selectors[S::kOutputSource2] = M::kFilter3LP;
    p.selectors[S::kOutputSource2B] = M::kFilter3LP + 1;
    p.selectors[S::kSampleHoldSrc1] = M::kWhite;
    p.selectors[S::kSampleHoldTrg1] = M::kLfo1Sqr;
    p.selectors[S::kQuantiser1Src] = M::kMultiple;
    p.quantiser1 = 8.0f;
    for (int i = 0; i < 16; ++i)
        r.context().modWindows[kLfoBuffer][i] = 0.3f * std::sin(0.4f * i);
}

// The busy voice without its loops: no phase modulation from filter 1, the oscillators' FM ring
// taken by an LFO. Every section still runs.
inline void unloopBusyVoice(KorvaneRenderRig& r) {
    namespace M = Korvane_ModSource;
    namespace S = Korvane_OscSelector;
    for (int j = 0; j < 4; ++j) {
        r.params().selectors[S::kPhaseModSrc + j] = M::kNone;
        r.params().selectors[S::kFreqModSrc + j] = M::kLfo1Tri;
    }
}

inline double renderRmsDb(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    const double n = static_cast<double>(x.size() - std::min(from, x.size()));
    return 10.0 * std::log10(std::max(sum / std::max(n, 1.0), 1e-30));
}

// Frequency from the rising zero crossings (interpolated) after skip frames.
inline double zeroCrossingHz(const std::vector<float>& x, double rate, std::size_t skip = 2048) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = std::max<std::size_t>(skip, 1); i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    return count > 0 ? count * rate / (last - first) : 0.0;
}

// Magnitudes (dB re the largest bin) of a Kaiser-windowed 16384-point spectrum of x from offset.
struct Spectrum {
    static constexpr int kSize = 16384;
    std::vector<double> db; // kSize / 2 bins
    double binHz = 0.0;

    Spectrum(const std::vector<float>& x, std::size_t offset, double rate) {
        static AM_FFT fft;
        std::vector<float> buffer(kSize);
        const double beta = 16.0, norm = std::cyl_bessel_i(0.0, beta);
        for (int i = 0; i < kSize; ++i) {
            const double r = 2.0 * i / (kSize - 1) - 1.0;
            const double w = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            buffer[i] = static_cast<float>(x[offset + i] * w);
        }
        fft.forward(14, buffer.data(), buffer.data());
        db.resize(kSize / 2);
        double peak = 1e-30;
        std::vector<double> mag(kSize / 2);
        for (int k = 1; k < kSize / 2; ++k) {
            mag[k] = std::hypot(buffer[k], buffer[kSize / 2 + k]);
            peak = std::max(peak, mag[k]);
        }
        for (int k = 0; k < kSize / 2; ++k)
            db[k] = 20.0 * std::log10(std::max(mag[k] / peak, 1e-15));
        binHz = rate / kSize;
    }
    // The loudest bin in [lowHz, highHz] that lies more than guard bins from every multiple of f0.
    double worstBetweenHarmonics(double f0, double lowHz, double highHz, int guard = 7) const {
        double worst = -300.0;
        for (int k = 1; k < static_cast<int>(db.size()); ++k) {
            const double hz = k * binHz;
            if (hz < lowHz || hz > highHz) continue;
            const double n = std::round(hz / f0);
            if (n >= 1.0 && std::fabs(hz - n * f0) <= guard * binHz) continue;
            worst = std::max(worst, db[k]);
        }
        return worst;
    }
    // The loudest bin in [lowHz, highHz] away from f0 itself (everything but the fundamental).
    double worstBesides(double f0, double lowHz, double highHz, int guard = 7) const {
        double worst = -300.0;
        for (int k = 1; k < static_cast<int>(db.size()); ++k) {
            const double hz = k * binHz;
            if (hz < lowHz || hz > highHz || std::fabs(hz - f0) <= guard * binHz) continue;
            worst = std::max(worst, db[k]);
        }
        return worst;
    }
    // The level of the bin nearest hz (loudest within two bins).
    double at(double hz) const {
        const int k = static_cast<int>(std::lround(hz / binHz));
        double best = -300.0;
        for (int j = std::max(1, k - 2); j <= std::min<int>(static_cast<int>(db.size()) - 1, k + 2); ++j)
            best = std::max(best, db[j]);
        return best;
    }
};

// A tap map of the modulation mappers' layout: 10 levels of 2052 floats, level k holding one
// cycle of a saw band-limited to harmonics 1 .. 2^(10 - k), entries 2048..2051 repeating the start.
inline std::vector<float> bandLimitedSawMap() {
    std::vector<float> map(10 * 2052);
    constexpr double kPi = 3.14159265358979323846;
    for (int level = 0; level < 10; ++level) {
        const int harmonics = 1 << (10 - level);
        float* t = map.data() + level * 2052;
        for (int i = 0; i < 2048; ++i) {
            double v = 0.0;
            for (int n = 1; n <= harmonics; ++n)
                v += std::sin(2.0 * kPi * n * i / 2048.0) / n;
            t[i] = static_cast<float>(v * 0.55);
        }
        for (int i = 0; i < 4; ++i)
            t[2048 + i] = t[i];
    }
    return map;
}

} // namespace ktest
