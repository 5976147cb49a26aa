// The voice module's render: routine choice, the oversampled pipeline (units, DC blockers,
// imported sources, ramps, CV outputs), the oscillators' pitch and spectra at 44.1 and 48 kHz
// in both qualities, and robustness over random patches.
#include "KorvaneRenderRig.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "synth/Korvane_OscCore.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ktest::KorvaneRenderRig;
namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

// A sample rate, Quality and instruction set of the parameterised suites (outside the anonymous
// namespace: the suites' base classes name it).
struct RenderMode {
    float rate;
    std::int32_t quality;
    Korvane_RenderPath path;
};

// The suites render on their mode's instruction set and leave the one chosen at load behind.
class RenderModeTest : public testing::TestWithParam<RenderMode> {
protected:
    void SetUp() override { ASSERT_TRUE(Korvane_OscRenderPath::use(GetParam().path)); }
    void TearDown() override { Korvane_OscRenderPath::use(Korvane_OscRenderPath::best()); }
};

namespace {

std::string renderModeName(const testing::TestParamInfo<RenderMode>& info) {
    return std::to_string(static_cast<int>(info.param.rate)) + (info.param.quality ? "_High" : "_Good") +
           (info.param.path == Korvane_RenderPath::kAvx2Fma ? "_Avx2Fma" : "_Baseline");
}
// Every rate and quality on every instruction set this processor runs.
std::vector<RenderMode> renderModes() {
    std::vector<RenderMode> modes;
    for (Korvane_RenderPath p : ktest::availableRenderPaths())
        for (const RenderMode m : {RenderMode{44100.0f, 0, p}, RenderMode{44100.0f, 1, p},
                                   RenderMode{48000.0f, 0, p}, RenderMode{48000.0f, 1, p}})
            modes.push_back(m);
    return modes;
}
const std::vector<RenderMode> kRenderModes = renderModes();

// Oscillator 1 alone at output 1, volume 100 unless a case says otherwise.
void soloOscillator(KorvaneRenderRig& r) {
    Korvane_OscParams& p = r.params();
    p.selectors[S::kOutputSource1] = M::kOsc;
    p.selectors[S::kOutputSource1B] = M::kNone;
    p.volume[0] = 100.0f;
}

constexpr std::size_t kPitchFrames = 24576;

} // namespace

// ---------------------------------------------------------------- routine choice

TEST(Korvane_OscRender, RoutineFollowsWhetherTheRateIsKnown) {
    KorvaneRenderRig r(44100.0f);
    r.context().sampleRate = 0.0f;
    EXPECT_EQ(r.rig.osc->getProcessRoutine(r.context()), &Korvane_Osc::renderVoices);
    EXPECT_EQ(r.params().uncalibrated, 1);
    r.context().sampleRate = 22050.0f;
    EXPECT_EQ(r.rig.osc->getProcessRoutine(r.context()), &Korvane_Osc::renderVoicesCalibrated);
    EXPECT_EQ(r.params().uncalibrated, 0);
    EXPECT_EQ(r.params().calibratedRate, 36000.0f);
}

TEST(Korvane_OscRender, LowRatesDoNotRecalibrateOnEveryCall) {
    KorvaneRenderRig r(22050.0f);
    ktest::LogCapture log;
    for (int k = 0; k < 20; ++k)
        r.chunk();
    EXPECT_EQ(log.count("inSampleRate < 36000.f "), 0);
    EXPECT_EQ(log.count("calibrate( float inSampleRate )"), 0);
    EXPECT_EQ(r.params().calibratedRate, 36000.0f);
}

TEST(Korvane_OscRender, QualityChangeRecalibratesOnce) {
    KorvaneRenderRig r(48000.0f, 0);
    r.chunk();
    ktest::LogCapture log;
    r.params().quality = 1;
    for (int k = 0; k < 5; ++k)
        r.chunk();
    EXPECT_EQ(log.count("calibrate( float inSampleRate )"), 1);
    EXPECT_EQ(r.params().calibratedQuality, 1);
}

TEST(Korvane_OscRender, OneUnitAtGoodRunsThirtyTwoStepsAndWritesSixteenFrames) {
    KorvaneRenderRig r(48000.0f, 0);
    soloOscillator(r);
    r.params().selectors[S::kCVSource1] = M::kCurrent;
    for (float& x : r.context().work[0])
        x = 99.0f;
    for (float& x : r.context().modWindows[r.params().outputBuffer])
        x = 99.0f;
    r.chunk(1, 1);
    const float* out = r.context().work[0];
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[i] == 99.0f, i < 16 || i >= 32) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.cv(0, i) == 99.0f, i < 4 || i >= 8) << i;
    // 32 steps of inc / 2 from phase 0 ("gate"): 16 frames' worth.
    const float inc = r.voice().increment[0];
    EXPECT_NEAR(r.voice().phaseAccumulator[0], 16.0f * inc, 1e-5f);
}

// ---------------------------------------------------------------- pitch

class Korvane_OscPitch : public RenderModeTest {};

struct PitchCase {
    const char* name;
    std::function<void(Korvane_OscParams&, AM_CircuitContext&)> set;
    double hz; // 0: silent
};

TEST_P(Korvane_OscPitch, SoundsAtTheFormulasPitch) {
    const PitchCase cases[] = {
        {"Semitone L69", [](Korvane_OscParams&, AM_CircuitContext&) {}, 220.0},
        {"Semitone Tune 12", [](Korvane_OscParams& p, AM_CircuitContext&) { p.tune[0] = 12; }, 440.0},
        {"Overtone Tune 2",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.tuneModus[0] = 1, p.tune[0] = 2; }, 660.0},
        {"Undertone Tune 2",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.tuneModus[0] = 2, p.tune[0] = 2; }, 220.0 / 3},
        {"Hertz Tune 150",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.tuneModus[0] = 3, p.tune[0] = 150; }, 300.0},
        {"Clocked",
         [](Korvane_OscParams& p, AM_CircuitContext& c) {
             p.tuneModus[0] = 4, p.tune[0] = 20, c.tempo = 2400;
         },
         200.0},
        {"Cents +50", [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTune[0] = 50; },
         220.0 * std::pow(2.0, 1.0 / 12)},
        {"Cents -50", [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTune[0] = -50; },
         220.0 / std::pow(2.0, 1.0 / 12)},
        {"5 Hertz +50",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTuneType[0] = 1, p.fineTune[0] = 50; }, 230.0},
        {"Beats +10",
         [](Korvane_OscParams& p, AM_CircuitContext& c) {
             p.fineTuneType[0] = 2, p.fineTune[0] = 10, c.tempo = 120;
         },
         225.0},
        {"Multiply 2",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTuneType[0] = 3, p.fineTune[0] = 2; }, 440.0},
        {"Multiply -0.5",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTuneType[0] = 3, p.fineTune[0] = -0.5f; },
         220.0},
        {"Multiply -2",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTuneType[0] = 3, p.fineTune[0] = -2; }, 110.0},
        {"FM 50 Semi, depth 12",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kFreqModSrc] = M::kCurrent, p.freqModRes[0] = 2, p.freqModDepth[0] = 12;
         },
         440.0},
        {"FM 5 Semi, depth 10",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kFreqModSrc] = M::kCurrent, p.freqModRes[0] = 1, p.freqModDepth[0] = 10;
         },
         220.0 * std::pow(2.0, 1.0 / 12)},
        {"FM Cents, depth 50",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kFreqModSrc] = M::kCurrent, p.freqModRes[0] = 0, p.freqModDepth[0] = 50;
         },
         220.0 * std::pow(2.0, 1.0 / 12)},
        {"rel fine",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kPhaseModSrc] = M::kCurrent, p.phaseModRes[0] = 5, p.phaseModDepth[0] = 100;
         },
         330.0},
        {"rel coarse, depth 20",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kPhaseModSrc] = M::kCurrent, p.phaseModRes[0] = 6, p.phaseModDepth[0] = 20;
         },
         440.0},
        {"lin 100Hz",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kPhaseModSrc] = M::kCurrent, p.phaseModRes[0] = 3, p.phaseModDepth[0] = 100;
         },
         2.0 * (110.0 + 400.0)},
        {"PM medium, constant source",
         [](Korvane_OscParams& p, AM_CircuitContext&) {
             p.selectors[S::kPhaseModSrc] = M::kCurrent, p.phaseModRes[0] = 1, p.phaseModDepth[0] = 100;
         },
         220.0},
        {"Vibrato source constant",
         [](Korvane_OscParams& p, AM_CircuitContext& c) {
             p.vibrato = 100;
             for (float& x : c.modWindows[ktest::kLfoBuffer])
                 x = 12.0f;
         },
         440.0},
        {"Hertz Tune 0", [](Korvane_OscParams& p, AM_CircuitContext&) { p.tuneModus[0] = 3, p.tune[0] = 0; },
         0.0},
        {"Multiply 0",
         [](Korvane_OscParams& p, AM_CircuitContext&) { p.fineTuneType[0] = 3, p.fineTune[0] = 0; }, 0.0},
    };
    for (const PitchCase& c : cases) {
        KorvaneRenderRig r(GetParam().rate, GetParam().quality);
        soloOscillator(r);
        c.set(r.params(), r.context());
        const std::vector<float> out = r.render(kPitchFrames);
        if (c.hz == 0.0) {
            EXPECT_LT(ktest::renderRmsDb(out, 4096), -80.0) << c.name;
            continue;
        }
        EXPECT_NEAR(ktest::zeroCrossingHz(out, GetParam().rate), c.hz, c.hz * 1e-3) << c.name;
        EXPECT_GT(ktest::renderRmsDb(out, 4096), -12.0) << c.name;
    }
}

TEST_P(Korvane_OscPitch, PhaseRateIsHeldAtHalfTheSampleRate) {
    KorvaneRenderRig r(GetParam().rate, GetParam().quality);
    soloOscillator(r);
    r.params().tuneModus[0] = 3;
    r.params().tune[0] = 1e6f;
    r.params().tune[1] = 100.0f;
    r.params().tuneModus[1] = 3;
    r.chunk();
    EXPECT_EQ(r.voice().increment[0], 0.5f);
    EXPECT_NEAR(r.voice().increment[1], 100.0f / GetParam().rate, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rates, Korvane_OscPitch, testing::ValuesIn(kRenderModes), renderModeName);

// ---------------------------------------------------------------- spectra

class Korvane_OscSpectrum : public RenderModeTest {};

TEST_P(Korvane_OscSpectrum, UndistortedRecordsArePlainCosines) {
    struct Pair {
        int first, second;
        double hz;
    };
    // "2Pulse" runs its table twice per half cycle: a plain cosine an octave up.
    const Pair pairs[] = {{0, 0, 220.0}, {1, 0, 220.0}, {2, 0, 220.0}, {3, 0, 440.0},
                          {4, 0, 220.0}, {0, 5, 220.0}, {1, 3, 220.0}, {4, 2, 220.0}};
    for (const Pair& pair : pairs) {
        KorvaneRenderRig r(GetParam().rate, GetParam().quality);
        soloOscillator(r);
        r.params().pdWave1[0] = pair.first;
        r.params().pdWave2[0] = pair.second;
        const std::vector<float> out = r.render(4096 + ktest::Spectrum::kSize);
        const ktest::Spectrum s(out, 4096, GetParam().rate);
        EXPECT_LT(s.worstBesides(pair.hz, 40.0, 16000.0), -90.0)
            << "records " << pair.first << " " << pair.second;
        EXPECT_NEAR(ktest::zeroCrossingHz(out, GetParam().rate), pair.hz, pair.hz * 1e-3);
    }
}

TEST_P(Korvane_OscSpectrum, ResonantRecordsAddTheirWindowsHarmonics) {
    for (int record = 5; record < 8; ++record) {
        KorvaneRenderRig r(GetParam().rate, GetParam().quality);
        soloOscillator(r);
        r.params().pdWave1[0] = record;
        const std::vector<float> out = r.render(4096 + ktest::Spectrum::kSize);
        const ktest::Spectrum s(out, 4096, GetParam().rate);
        EXPECT_GT(s.at(440.0), -40.0) << record; // the window repeats with the half cycle
    }
}

TEST(Korvane_OscSpectrum, DistortedSawAliasesLessAtHigh) {
    double aliasing[2] = {};
    for (int quality = 0; quality < 2; ++quality) {
        KorvaneRenderRig r(44100.0f, quality);
        soloOscillator(r);
        r.setPitch(100.0f);
        r.params().pdValue[0] = 100.0f;
        const std::vector<float> out = r.render(4096 + ktest::Spectrum::kSize);
        const double f0 = 2.0 * 110.0 * std::pow(2.0, 31.0 / 12.0);
        const ktest::Spectrum s(out, 4096, 44100.0);
        EXPECT_GT(s.at(2 * f0), -30.0); // distorted: rich in harmonics
        aliasing[quality] = s.worstBetweenHarmonics(f0, 40.0, 16000.0);
    }
    EXPECT_LT(aliasing[1], aliasing[0] - 6.0);
}

TEST_P(Korvane_OscSpectrum, TapMapLevelsKeepAliasingLow) {
    const std::vector<float> map = ktest::bandLimitedSawMap();
    for (float L = 24.0f; L <= 140.0f; L += 12.0f) {
        KorvaneRenderRig r(GetParam().rate, GetParam().quality);
        r.rig.osc->setTapMaps(map.data(), nullptr);
        r.rig.osc->reset();
        soloOscillator(r);
        r.params().tapTheMap[0] = 1;
        r.setPitch(L);
        const std::vector<float> out = r.render(4096 + ktest::Spectrum::kSize);
        const double f0 = 2.0 * 110.0 * std::pow(2.0, (L - 69.0) / 12.0);
        const ktest::Spectrum s(out, 4096, GetParam().rate);
        EXPECT_LT(s.worstBetweenHarmonics(f0, 40.0, 16000.0, 5), -60.0) << "L " << L;
        EXPECT_GT(s.at(f0), -0.5) << "L " << L; // the fundamental leads: the note sounds at its pitch
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Korvane_OscSpectrum, testing::ValuesIn(kRenderModes), renderModeName);

TEST(Korvane_OscSpectrum, TapMapLevelFollowsThePreviousIncrement) {
    const std::vector<float> map = ktest::bandLimitedSawMap();
    KorvaneRenderRig r(44100.0f, 0);
    r.rig.osc->setTapMaps(map.data(), map.data());
    r.rig.osc->reset();
    r.params().tapTheMap[0] = 1;
    r.params().tapTheMap[1] = 2;
    r.params().tapTheMap[2] = 0;
    r.params().tuneModus[0] = 3;
    r.params().tune[0] = 3.0f / 8192.0f * 44100.0f * 0.99f; // just below the first threshold
    r.params().tuneModus[1] = 3;
    r.params().tune[1] = 3.0f / 8192.0f * 512.0f * 44100.0f * 1.01f; // beyond level 9's threshold
    r.chunk();
    r.chunk();
    EXPECT_EQ(r.voice().table[0], map.data());
    EXPECT_EQ(r.voice().table[1], map.data() + 9 * 2052);
    EXPECT_NE(r.voice().table[2], map.data());
    // A tap map that is not there: the cosine serves.
    r.rig.osc->setTapMaps(nullptr, nullptr);
    r.rig.osc->reset();
    r.chunk();
    EXPECT_EQ(r.voice().table[0], r.voice().table[2]);
}

// ---------------------------------------------------------------- oscillator step shapes

TEST(Korvane_OscCore, TransferGivesTheRecordsShapes) {
    struct Row {
        int record;
        float pdValue, phi, raw;
    };
    // phi is the phase; the half-cycle phase psi = 2 phi (first half) or 2 phi - 1 (second).
    const Row rows[] = {
        {0, 0.0f, 0.125f, 0.0f},     // "Saw", no distortion: -cos(2 pi psi), psi 0.25
        {0, 0.0f, 0.25f, 1.0f},      // psi 0.5
        {0, 100.0f, 0.00125f, 0.0f}, // psi 0.0025: x = 0.25, risen halfway
        {0, 100.0f, 0.0025f, 1.0f},  // psi 0.005: x = 0.5
        {0, 100.0f, 0.25125f, 0.0f}, // psi 0.5025: x = 0.75, falling back
        {0, 100.0f, 0.7f, 1.0f},     // second half repeats: psi 0.4 -> 0.5 + 0.395 / 1.99
        {1, 100.0f, 0.1f, 1.0f},     // "Square": +1 from psi 0.005 to 0.5
        {1, 100.0f, 0.24f, 1.0f},    {1, 100.0f, 0.26f, -1.0f},   // -1 from psi 0.505 on
        {1, 100.0f, 0.45f, -1.0f},   {1, 100.0f, 0.00125f, 0.0f}, // the rise in the first 0.005
    };
    for (const Row& row : rows) {
        Korvane_OscVoice voice{};
        Korvane_OscParams block{};
        AM_CircuitContext context;
        context.sampleRate = 44100.0f;
        for (int lane = 0; lane < 4; ++lane) {
            block.pdWave1[lane] = row.record;
            block.pdValue[lane] = row.pdValue;
            block.volume[lane] = 100.0f;
            block.tuneModus[lane] = 3;
        }
        voice.needsInit = 1;
        alignas(16) float cosine[2052];
        for (int i = 0; i < 2052; ++i)
            cosine[i] = static_cast<float>(-std::cos(6.283185307179586 * i / 2048.0));
        Korvane_OscCore::setUp(voice, block, context, 0, 4, 2, 44100.0f, cosine);
        for (float& a : voice.phaseAccumulator)
            a = row.phi;
        const Korvane_OscCore::Selectors sel = Korvane_OscCore::selectorsOf(block, voice);
        Korvane_OscCore::step(voice, sel, Korvane_Vec4::splat(0.0f));
        float expected = row.raw;
        if (row.record == 0 && row.pdValue == 100.0f && row.phi == 0.7f) {
            const double x = 0.5 + (0.4 - 0.005) / 1.99;
            expected = static_cast<float>(-std::cos(6.283185307179586 * x));
        }
        EXPECT_NEAR(voice.sourceValues[M::kOscRaw], expected, 2e-3)
            << row.record << " " << row.pdValue << " " << row.phi;
        EXPECT_NEAR(voice.sourceValues[M::kOsc + 3], expected, 2e-3);
    }
}

TEST(Korvane_OscCore, FractalWindowsShapeThePhase) {
    struct Row {
        int type;
        float phi, window;
    };
    // m = min(1, a + c |1 - b phi|); "Saw" (0, 1, 1), "Tri" (1, 2, -1), "Max" (0, 1, 2).
    const Row rows[] = {{0, 0.3f, 1.0f}, {1, 0.3f, 0.7f},  {1, 0.9f, 0.1f}, {2, 0.25f, 0.5f},
                        {2, 0.5f, 1.0f}, {3, 0.25f, 1.0f}, {3, 0.75f, 0.5f}};
    for (const Row& row : rows) {
        Korvane_OscVoice voice{};
        Korvane_OscParams block{};
        AM_CircuitContext context;
        for (int lane = 0; lane < 4; ++lane) {
            block.fractalType[lane] = row.type;
            block.volume[lane] = 100.0f;
            block.tuneModus[lane] = 3;
        }
        voice.needsInit = 1;
        alignas(16) float ones[2052];
        for (float& x : ones)
            x = 0.0f; // y = 0: raw = w m - 1
        Korvane_OscCore::setUp(voice, block, context, 0, 4, 2, 44100.0f, ones);
        for (float& a : voice.phaseAccumulator)
            a = row.phi;
        Korvane_OscCore::step(voice, Korvane_OscCore::selectorsOf(block, voice), Korvane_Vec4::splat(0.0f));
        EXPECT_NEAR(voice.sourceValues[M::kOscRaw] + 1.0f, row.window, 1e-5f) << row.type << " " << row.phi;
    }
}

TEST(Korvane_OscCore, NoInputMovesTheTableIndexOutOfTheTable) {
    const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 3e9f, -0.0f, 0.99999994f};
    // A table of 0.5 with NaN on either side: a read outside the 2052 entries shows as a NaN.
    static std::vector<float> guarded = [] {
        std::vector<float> t(3 * 2052, std::nanf(""));
        std::fill(t.begin() + 2052, t.begin() + 2 * 2052, 0.5f);
        return t;
    }();
    for (float bad : odd) {
        Korvane_OscVoice voice{};
        Korvane_OscParams block{};
        AM_CircuitContext context;
        for (int lane = 0; lane < 4; ++lane) {
            block.pdWave1[lane] = lane;
            block.pdValue[lane] = 50.0f;
            block.volume[lane] = 100.0f;
            block.selectors[S::kPhaseModSrc + lane] = M::kMap1;
            block.selectors[S::kFreqModSrc + lane] = M::kMap1;
            block.selectors[S::kPDModSrc + lane] = M::kMap1;
            block.selectors[S::kVolumeModSrc + lane] = M::kMap1;
            block.selectors[S::kFractalModSrc + lane] = M::kMap1;
            block.fractalType[lane] = lane;
            block.phaseModDepth[lane] = 100.0f;
            block.phaseModRes[lane] = 5;
            block.freqModDepth[lane] = 50.0f;
            block.pdModDepth[lane] = 100.0f;
            block.volumeModDepth[lane] = 100.0f;
            block.fractalModDepth[lane] = 5.0f;
        }
        voice.needsInit = 1;
        Korvane_OscCore::setUp(voice, block, context, 0, 4, 2, 44100.0f, guarded.data() + 2052);
        voice.sourceValues[M::kMap1] = bad;
        for (float& a : voice.phaseAccumulator)
            a = bad;
        Korvane_OscCore::step(voice, Korvane_OscCore::selectorsOf(block, voice), Korvane_Vec4::splat(bad));
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_TRUE(std::isfinite(voice.sourceValues[M::kOscRaw + lane])) << bad << " lane " << lane;
            // An infinite volume source makes an infinite level; anything else stays finite.
            if (!std::isinf(bad)) {
                EXPECT_TRUE(std::isfinite(voice.sourceValues[M::kOsc + lane])) << bad << " lane " << lane;
            }
        }
        Korvane_OscCore::reduceAccumulators(voice);
        for (float a : voice.phaseAccumulator)
            EXPECT_TRUE(a >= 0.0f && a < 1.0f) << bad;
    }
}

// The set-up takes the keys and the vibrato at the chunk's first control value of their buffers;
// a buffer past the source list, or a first value past the window, reads 0.
TEST(Korvane_OscCore, SetUpReadsKeysAtTheChunksFirstValueAndZeroOutOfRange) {
    static const std::vector<float> table(2052, 0.5f);
    const auto held = [](std::int32_t b, std::int32_t v) {
        return static_cast<float>(b + 1) / 256.0f + static_cast<float>(v) / 8192.0f;
    };
    const auto context = std::make_unique<AM_CircuitContext>();
    for (std::int32_t b = 0; b < AM_CircuitContext::kMaxSources; ++b)
        for (std::int32_t v = 0; v < AM_CircuitContext::kWindowValues; ++v)
            context->modWindows[b][v] = held(b, v);
    const auto read = [&](std::int32_t b, std::int32_t start) {
        const std::int32_t v = 4 * start;
        return b >= 0 && b < AM_CircuitContext::kMaxSources && v < AM_CircuitContext::kWindowValues
                   ? held(b, v)
                   : 0.0f;
    };
    struct Case {
        std::int32_t keySource, vibratoSource, chunkStart;
    };
    const std::int32_t last = AM_CircuitContext::kMaxSources - 1;
    for (const Case& c : {Case{last, 2, 1}, Case{-1, 200, 2}, Case{5, last, 3}, Case{5, 7, 4}}) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keySource << " vibrato " << c.vibratoSource
                                        << " start " << c.chunkStart);
        Korvane_OscParams block{};
        block.keySource = c.keySource;
        block.vibratoSource = c.vibratoSource;
        block.vibrato = 50.0f;
        Korvane_OscVoice voice{};
        voice.needsInit = 1;
        Korvane_OscCore::setUp(voice, block, *context, c.chunkStart, 1, 2, 48000.0f, table.data());
        const float vibrato = read(c.vibratoSource, c.chunkStart);
        for (int lane = 0; lane < 4; ++lane) {
            const float key = read(c.keySource + (lane & 1), c.chunkStart);
            EXPECT_EQ(voice.tuned[lane].pitch, 64.0f + 64.0f * key + block.vibrato * 0.01f * vibrato)
                << "lane " << lane;
        }
    }
}

// The chunk's end keeps an accumulator inside (0, 1) as it is and reduces every other one to its
// fraction, or to +0 (a -0 and any value past the finite ones too).
TEST(Korvane_OscCore, AccumulatorsReduceToTheirFractionBitForBit) {
    const float below1 = std::nextafter(1.0f, 0.0f), tiny = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][2] = {{0.0f, 0.0f},
                              {-0.0f, 0.0f},
                              {tiny, tiny},
                              {0.3f, 0.3f},
                              {below1, below1},
                              {1.0f, 0.0f},
                              {1.25f, 0.25f},
                              {-0.25f, 0.75f},
                              {-tiny, 0.0f},
                              {-3.5f, 0.5f},
                              {1e20f, 0.0f},
                              {inf, 0.0f},
                              {-inf, 0.0f},
                              {nan, 0.0f},
                              {-nan, 0.0f},
                              // Four at a time: a lane at 1 or NaN beside three inside.
                              {0.5f, 0.5f},
                              {0.5f, 0.5f},
                              {1.0f, 0.0f},
                              {0.25f, 0.25f},
                              {below1, below1},
                              {0.375f, 0.375f},
                              {nan, 0.0f},
                              {0.625f, 0.625f},
                              {0.0f, 0.0f}};
    for (std::size_t i = 0; i < std::size(cases); i += 4) {
        Korvane_OscVoice voice{};
        for (std::size_t lane = 0; lane < 4; ++lane)
            voice.phaseAccumulator[lane] = cases[std::min(i + lane, std::size(cases) - 1)][0];
        Korvane_OscCore::reduceAccumulators(voice);
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const auto& c = cases[std::min(i + lane, std::size(cases) - 1)];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(voice.phaseAccumulator[lane]),
                      std::bit_cast<std::uint32_t>(c[1]))
                << "from " << c[0];
        }
    }
}

// ---------------------------------------------------------------- phase reset

TEST(Korvane_OscRender, GateResetStartsEveryNoteAlike) {
    KorvaneRenderRig r(44100.0f, 0);
    soloOscillator(r);
    const std::vector<float> first = r.render(256);
    r.render(1000);
    r.voice().needsInit = 1;
    const std::vector<float> again = r.render(256);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], again[i]) << i;
    // The accumulator started at 0: one chunk later it stands at 64 increments.
    r.voice().needsInit = 1;
    r.chunk();
    const float inc = r.voice().increment[0];
    EXPECT_NEAR(r.voice().phaseAccumulator[0], 64.0f * inc - std::floor(64.0f * inc), 1e-5f);
}

TEST(Korvane_OscRender, RandomResetDrawsANewPhasePerNote) {
    KorvaneRenderRig r(44100.0f, 0);
    soloOscillator(r);
    r.params().phaseReset[0] = 0;
    std::vector<float> phases;
    for (int note = 0; note < 4; ++note) {
        r.voice().needsInit = 1;
        r.voice().phaseAccumulator[0] = 0.5f;
        r.params().tuneModus[0] = 3;
        r.params().tune[0] = 0.0f; // stopped: the accumulator keeps its start
        r.chunk();
        phases.push_back(r.voice().phaseAccumulator[0]);
        EXPECT_TRUE(phases.back() >= 0.0f && phases.back() < 1.0f);
    }
    for (std::size_t i = 1; i < phases.size(); ++i)
        EXPECT_NE(phases[i], phases[i - 1]);
}

TEST(Korvane_OscRender, CatchResetContinuesTheLastVoicesPhase) {
    KorvaneRenderRig r(44100.0f, 0);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 2);
    soloOscillator(r);
    for (int lane = 0; lane < 4; ++lane)
        r.params().phaseReset[lane] = 2;
    r.params().phase[1] = 99.0f;
    for (int k = 0; k < 7; ++k)
        r.chunk(0, 4, 0);
    r.chunk(0, 4, 0);
    const float voice0 = r.voice(0).phaseAccumulator[0];
    r.voice(1).needsInit = 1;
    r.chunk(0, 3, 1);
    r.chunk(3, 1, 1);
    r.chunk(0, 4, 0);
    // Voice 1 started on voice 0's phase after its eighth chunk; both then ran one chunk.
    EXPECT_NEAR(r.voice(1).phaseAccumulator[0], r.voice(0).phaseAccumulator[0], 1e-4f);
    EXPECT_NE(voice0, r.voice(0).phaseAccumulator[0]);
    for (auto& phase : r.rig.osc->catchPhases) {
        const float p = phase.load();
        EXPECT_TRUE(p >= 0.0f && p < 1.0f) << p;
    }
}

// ---------------------------------------------------------------- pipeline

TEST(Korvane_OscRender, ConstantThroughTheDcBlockerDecaysToZero) {
    KorvaneRenderRig r(48000.0f, 0);
    r.params().selectors[S::kOutputSource1] = M::kCurrent;
    r.params().selectors[S::kOutputSource2] = M::kCurrent;
    r.params().selectors[S::kOutputSource2B] = M::kCurrent;
    const std::vector<float> out = r.render(48000);
    EXPECT_GT(out[8], 0.5f);
    EXPECT_LT(std::fabs(out.back()), 1e-3f);
    EXPECT_LT(std::fabs(r.right.back()), 2e-3f);
    EXPECT_GT(r.right[8], 1.0f); // output 2 carries both of its sources
}

// A blocker state gone NaN or infinite (from an input that was) starts again from +0 at the
// chunk's end, each of the four alone; the others stay finite.
TEST(Korvane_OscRender, ANonFiniteBlockerStateStartsAgainFromZero) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int which = 0; which < 4; ++which)
        for (float x : odd) {
            SCOPED_TRACE(std::to_string(which) + ": " + std::to_string(x));
            KorvaneRenderRig r(48000.0f, 1);
            r.params().selectors[S::kOutputSource2] = M::kOsc;
            r.chunk();
            Korvane_OscVoice& v = r.voice();
            float* states[4] = {&v.dcInPrevious[0], &v.dcInPrevious[1], &v.dcOutPrevious[0],
                                &v.dcOutPrevious[1]};
            *states[which] = x;
            // A last input or output gone so makes the channel's outputs so through the chunk.
            const int out = which < 2 ? which + 2 : which;
            r.chunk();
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::isfinite(*states[k])) << k;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*states[out]), 0u);
        }
}

class Korvane_OscPipeline : public RenderModeTest {};

// "Good" moves the phase accumulators by two of "High"'s steps per step: after every chunk the
// two qualities' phases agree bit for bit (a constant modulation too), so a chord's or a detuned
// pair's partials beat alike at either. Chunks of every length, on every instruction set.
TEST(Korvane_OscRender, GoodPhasesLandOnHighPhasesBitForBit) {
    struct PhaseCase {
        const char* name;
        void (*set)(Korvane_OscParams&);
    };
    const PhaseCase cases[] = {
        {"plain, 13 cents up", [](Korvane_OscParams& p) { p.fineTune[0] = 13.0f; }},
        {"four lanes, a chord",
         [](Korvane_OscParams& p) {
             for (int lane = 0; lane < 4; ++lane)
                 p.tune[lane] = 4.0f * static_cast<float>(lane), p.volume[lane] = 25.0f;
         }},
        {"FM 5 Semi, constant source",
         [](Korvane_OscParams& p) {
             p.selectors[S::kFreqModSrc] = M::kCurrent, p.freqModRes[0] = 1, p.freqModDepth[0] = 7;
         }},
        {"rel fine, constant source",
         [](Korvane_OscParams& p) {
             p.selectors[S::kPhaseModSrc] = M::kCurrent, p.phaseModRes[0] = 5, p.phaseModDepth[0] = 30;
         }},
        {"lin 100Hz, constant source",
         [](Korvane_OscParams& p) {
             p.selectors[S::kPhaseModSrc] = M::kCurrent, p.phaseModRes[0] = 3, p.phaseModDepth[0] = 40;
         }},
    };
    const std::int32_t pieces[][2] = {{0, 4}, {0, 1}, {1, 3}, {0, 2}, {2, 2}, {3, 1}};
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        for (float rate : {44100.0f, 48000.0f})
            for (const PhaseCase& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " at " << rate << " Hz, path " << static_cast<int>(path));
                KorvaneRenderRig good(rate, 0), high(rate, 1);
                for (KorvaneRenderRig* r : {&good, &high}) {
                    soloOscillator(*r);
                    r->setPitch(75.3f);
                    c.set(r->params());
                }
                for (int k = 0; k < 120; ++k) {
                    const auto& piece = pieces[k % 6];
                    good.chunk(piece[0], piece[1]);
                    high.chunk(piece[0], piece[1]);
                    for (int lane = 0; lane < 4; ++lane)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(good.voice().phaseAccumulator[lane]),
                                  std::bit_cast<std::uint32_t>(high.voice().phaseAccumulator[lane]))
                            << "chunk " << k << " lane " << lane;
                }
            }
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// A plain cosine at 100 Hz leaves a voice at "Good" as at "High" (-68 dB apart): the same phases,
// read at the instants that line up with "High" once the one decimating stage of "Good" passes
// its frames a frame late. Without either the waveforms lay -29 dB apart (1.2 frames).
TEST(Korvane_OscRender, GoodAndHighVoicesLineUpInTime) {
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        for (float rate : {44100.0f, 48000.0f}) {
            std::vector<float> out[2];
            for (int quality = 0; quality < 2; ++quality) {
                KorvaneRenderRig r(rate, quality);
                soloOscillator(r);
                r.params().tuneModus[0] = 3; // Hertz
                r.params().tune[0] = 100.0f;
                out[quality] = r.render(8192);
            }
            double error = 0.0, level = 0.0;
            for (std::size_t i = 4096; i < 8192; ++i) {
                const double d = static_cast<double>(out[0][i]) - out[1][i];
                error += d * d;
                level += static_cast<double>(out[1][i]) * out[1][i];
            }
            EXPECT_LT(10.0 * std::log10(error / level), -60.0)
                << rate << " Hz, path " << static_cast<int>(path);
        }
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// A 1 kHz cosine leaves a voice at "Good" at the level of "High": the DC blockers at twice the
// rate passed the band 0.0028 dB louder.
TEST(Korvane_OscRender, GoodAndHighVoicesPassAToneAtOneLevel) {
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        for (float rate : {44100.0f, 48000.0f}) {
            double level[2] = {};
            for (int quality = 0; quality < 2; ++quality) {
                KorvaneRenderRig r(rate, quality);
                soloOscillator(r);
                r.params().tuneModus[0] = 3; // Hertz
                r.params().tune[0] = 1000.0f;
                level[quality] = ktest::renderRmsDb(r.render(16384), 4096);
            }
            EXPECT_NEAR(level[0], level[1], 0.0004) << rate << " Hz, path " << static_cast<int>(path);
        }
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// At either Quality an imported envelope ends each unit on its target: "Good" takes half the
// steps of "High", each twice as large.
TEST_P(Korvane_OscPipeline, ImportedEnvelopeEndsEachUnitOnItsTarget) {
    KorvaneRenderRig r(GetParam().rate, GetParam().quality);
    const std::int32_t adsr = r.params().adsr1Buffer;
    r.fill(adsr, 0.0f);
    r.chunk(0, 1);
    EXPECT_EQ(r.voice().sourceValues[M::kAdsr], 0.0f);
    r.fill(adsr, 1.0f);
    r.chunk(1, 1);
    EXPECT_NEAR(r.voice().sourceValues[M::kAdsr], 1.0f, 1e-5f);
    r.chunk(2, 1);
    EXPECT_NEAR(r.voice().sourceValues[M::kAdsr], 1.0f, 1e-5f);
    r.fill(adsr, 0.25f);
    r.chunk(3, 1);
    EXPECT_NEAR(r.voice().sourceValues[M::kAdsr], 0.25f, 1e-5f);
}

TEST_P(Korvane_OscPipeline, VolumeChangeRampsAcrossTheNextChunk) {
    auto largestStep = [](const std::vector<float>& x, std::size_t from, std::size_t to) {
        float worst = 0.0f;
        for (std::size_t i = from + 1; i < to; ++i)
            worst = std::max(worst, std::fabs(x[i] - x[i - 1]));
        return worst;
    };
    KorvaneRenderRig steady(GetParam().rate, GetParam().quality);
    soloOscillator(steady);
    steady.setPitch(93.0f);
    steady.params().volume[0] = 100.0f;
    const std::vector<float> loud = steady.render(8192);

    KorvaneRenderRig r(GetParam().rate, GetParam().quality);
    soloOscillator(r);
    r.setPitch(93.0f);
    r.params().volume[0] = 50.0f;
    std::vector<float> out = r.render(4096);
    r.params().volume[0] = 100.0f;
    r.left.clear();
    for (int k = 0; k < 64; ++k)
        r.chunk();
    out.insert(out.end(), r.left.begin(), r.left.end());
    EXPECT_LE(largestStep(out, 4000, out.size()), largestStep(loud, 4000, loud.size()) * 1.02f);
}

TEST_P(Korvane_OscPipeline, MultipleFedByItselfReadsThePreviousStep) {
    KorvaneRenderRig r(GetParam().rate, GetParam().quality);
    Korvane_OscParams& p = r.params();
    p.selectors[S::kMultInput1] = M::kMultiple;
    p.selectors[S::kMultInput2] = M::kMap1;
    p.gain12[0] = 100.0f;
    p.gain34[0] = 0.0f;
    p.modMap1Source = ktest::kTestBuffer;
    r.listenTo(M::kMultiple);
    r.fill(ktest::kTestBuffer, 0.01f);
    r.chunk(0, 1);
    const float steps = GetParam().quality ? 64.0f : 32.0f;
    EXPECT_NEAR(r.voice().sourceValues[M::kMultiple], 0.01f * steps, 1e-4f);
}

TEST_P(Korvane_OscPipeline, CvOutputsRampAcrossTheChunkAndStartOnTheirValue) {
    KorvaneRenderRig r(GetParam().rate, GetParam().quality);
    Korvane_OscParams& p = r.params();
    p.selectors[S::kCVSource1] = M::kMap1;
    p.selectors[S::kCVSource2] = M::kCurrent;
    p.modMap1Source = ktest::kTestBuffer;
    r.fill(ktest::kTestBuffer, 0.4f);
    r.chunk();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(r.cv(0, i), 0.4f) << i;
        EXPECT_FLOAT_EQ(r.cv(1, i), 1.0f) << i;
    }
    r.fill(ktest::kTestBuffer, 0.8f);
    r.chunk();
    // Each value one step above the one before, to the bit, on every path.
    const auto ramp = [](float from, float to, int values, int i) {
        const float step = (to - from) / static_cast<float>(values);
        return from + step * static_cast<float>(i + 1);
    };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.cv(0, i), ramp(0.4f, 0.8f, 16, i)) << i;
    EXPECT_EQ(r.cv(0, 15), 0.8f);
    // A chunk of two units from unit 1 ramps over its 8 values.
    r.fill(ktest::kTestBuffer, 0.0f);
    r.chunk(1, 2);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r.cv(0, 4 + i), ramp(0.8f, 0.0f, 8, i)) << i;
    EXPECT_EQ(r.cv(0, 11), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, Korvane_OscPipeline, testing::ValuesIn(kRenderModes), renderModeName);

// ---------------------------------------------------------------- robustness

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build leaves the bodies uninstrumented: the routines check the memory they hand on.
TEST(Korvane_OscRender, AFreedVoiceStateIsReportedBeforeTheBodyRuns) {
    KorvaneRenderRig r(44100.0f);
    soloOscillator(r);
    const AM_PairRoutine pair = Korvane_OscRenderPath::pairRoutineOf(r.routine);
    ASSERT_NE(pair, nullptr);
    for (const bool paired : {false, true}) {
        SCOPED_TRACE(paired ? "second voice of a pair" : "single voice");
        AM_RunRecord first = r.recordFor(0), second = r.recordFor(1);
        AM_RunRecord& stale = paired ? second : first;
        void* copy = std::malloc(sizeof(Korvane_OscVoice));
        std::memcpy(copy, stale.voiceState, sizeof(Korvane_OscVoice));
        // Read back through a volatile: the compiler's use-after-free warning cannot follow it.
        void* volatile freed = copy;
        std::free(copy);
        stale.voiceState = freed;
        std::int32_t s = 0, n = 4;
        EXPECT_DEATH(paired ? pair(s, n, first, r.context(), second, r.context())
                            : r.routine(s, n, first, r.context()),
                     "heap-use-after-free");
    }
}
#endif

TEST(Korvane_OscRender, RandomPatchesStayFiniteAndAllocateNothing) {
    std::mt19937 random(27);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    auto integer = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
    const std::vector<float> map = ktest::bandLimitedSawMap();
    for (int patch = 0; patch < 24; ++patch) {
        KorvaneRenderRig r(patch % 2 ? 48000.0f : 44100.0f, patch % 3 == 0 ? 1 : 0);
        r.rig.osc->setTapMaps(map.data(), map.data());
        r.rig.osc->reset();
        Korvane_OscParams& p = r.params();
        for (int lane = 0; lane < 4; ++lane) {
            p.tuneModus[lane] = integer(-1, 5);
            p.tune[lane] = uniform(0, 24);
            p.fineTuneType[lane] = integer(-1, 4);
            p.fineTune[lane] = uniform(-50, 50);
            p.phase[lane] = uniform(0, 100);
            p.phaseReset[lane] = integer(0, 3);
            p.tapTheMap[lane] = integer(0, 2);
            p.phaseModDepth[lane] = uniform(-100, 100);
            p.phaseModRes[lane] = integer(-1, 8);
            p.freqModDepth[lane] = uniform(-50, 50);
            p.freqModRes[lane] = integer(-1, 3);
            p.volume[lane] = uniform(-10, 110);
            p.volumeModDepth[lane] = uniform(-100, 100);
            p.pdWave1[lane] = integer(-1, 8);
            p.pdWave2[lane] = integer(-1, 9);
            p.pdValue[lane] = uniform(0, 100);
            p.pdModDepth[lane] = uniform(-100, 100);
            p.fractalType[lane] = integer(-1, 4);
            p.fractalValue[lane] = uniform(0, 5);
            p.fractalModDepth[lane] = uniform(-5, 5);
            p.gain12[lane] = uniform(0, 100);
            p.gain34[lane] = uniform(0, 100);
            p.filterInputGain[lane] = uniform(-48, 48);
            p.cutoff[lane] = uniform(-150, 150);
            p.filterFreqModDepth1[lane] = uniform(-150, 150);
            p.filterFreqModDepth2[lane] = uniform(-150, 150);
            p.keyFollow[lane] = uniform(0, 100);
            p.resonance[lane] = uniform(0, 100);
            p.resModDepth[lane] = uniform(-100, 100);
            p.seqMultiply[lane] = integer(0, 16);
        }
        for (auto& t : p.lagTime)
            t[0] = uniform(0, 10), t[1] = uniform(0, 10);
        for (std::int32_t& s : p.selectors)
            s = integer(-2, 77);
        p.modMap1Source = ktest::kTestBuffer;
        p.modMap2Source = integer(0, 127);
        p.ramp1Source = integer(-5, 130);
        p.ramp2Source = integer(0, 127);
        p.randomSource = integer(-5, 130);
        p.velocitySource = integer(0, 127);
        p.quantiser1 = uniform(0, 50);
        p.filterLink = integer(0, 2);
        p.seqTime = integer(0, 2);
        p.seqDivide = uniform(1, 16);
        p.seqGateTrigger = integer(0, 2);
        p.snapshotMorph = uniform(0, 8);
        p.snapshotModDepth = uniform(-8, 8);
        p.vibrato = uniform(0, 100);
        for (auto& row : r.rig.osc->sequencer.stepTable)
            for (float& v : row)
                v = uniform(-100, 100);
        for (int b = 0; b < AM_CircuitContext::kMaxSources; ++b)
            if (b != p.outputBuffer && b != p.outputBuffer + 1) r.fill(b, uniform(-1, 1));
        r.fill(ktest::kKeyBuffer, uniform(-1, 1));
        r.chunk(); // a rate or Quality change calibrates (and logs) here, outside the count
        r.rig.log.messages.reserve(4096); // the test's own message log must not count
        r.left.reserve(4096);
        r.right.reserve(4096);
        ktest::AllocationCounter allocations;
        for (int k = 0; k < 40; ++k)
            r.chunk(k % 4, 4 - k % 4);
        EXPECT_EQ(allocations.count(), 0) << patch;
        for (float x : r.left)
            ASSERT_TRUE(std::isfinite(x)) << "patch " << patch;
        for (float x : r.right)
            ASSERT_TRUE(std::isfinite(x)) << "patch " << patch;
    }
}

TEST(Korvane_OscRender, NanOnAPhaseInputLeavesTheVoiceSounding) {
    KorvaneRenderRig r(44100.0f, 0);
    soloOscillator(r);
    r.params().selectors[S::kPhaseModSrc] = M::kMap1;
    r.params().phaseModDepth[0] = 50.0f;
    r.params().modMap1Source = ktest::kTestBuffer;
    r.fill(ktest::kTestBuffer, std::nanf(""));
    r.render(1024);
    r.fill(ktest::kTestBuffer, 0.0f);
    const std::vector<float> out = r.render(8192);
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_NEAR(ktest::zeroCrossingHz(out, 44100.0), 220.0, 0.5);
}

TEST(Korvane_OscRender, ANoteThroughFilterOneSoundsInBothRoutines) {
    for (bool rateKnown : {true, false}) {
        KorvaneRenderRig r(44100.0f, 0);
        Korvane_OscParams& p = r.params();
        p.selectors[S::kFilterInput] = M::kOsc;
        p.selectors[S::kOutputSource1] = M::kLowpass1;
        p.selectors[S::kOutputSource1B] = M::kNone;
        p.cutoff[0] = 110.0f;
        p.resonance[0] = 20.0f;
        if (!rateKnown) {
            r.context().sampleRate = 0.0f;
            r.fetchRoutine();
            ASSERT_EQ(r.routine, &Korvane_Osc::renderVoices);
        }
        const std::vector<float> out = r.render(kPitchFrames);
        for (float x : out)
            ASSERT_TRUE(std::isfinite(x));
        // Without a known rate the voice runs as at 44.1 kHz.
        EXPECT_NEAR(ktest::zeroCrossingHz(out, 44100.0), 220.0, 0.3) << rateKnown;
        EXPECT_GT(ktest::renderRmsDb(out, 4096), -20.0) << rateKnown;
    }
}

// ---------------------------------------------------------------- skipped sections

// A section nothing listens to is skipped; heard again, it starts as at a voice start: its value
// at the end of the first chunk after the pause is a fresh voice's, not where it stood before.
TEST(Korvane_OscRender, ASectionHeardAgainStartsAsAtAVoiceStart) {
    const struct {
        const char* name;
        std::int32_t source; // heard through CV1
        std::function<void(Korvane_OscParams&)> patch;
        float tolerance; // the ladders take a little white noise
    } cases[] = {
        {"oscillator", M::kOscRaw, [](Korvane_OscParams& p) { p.tune[0] = 5.0f; }, 1e-5f},
        {"filter", M::kLowpass1,
         [](Korvane_OscParams& p) {
             p.selectors[S::kFilterInput] = M::kCurrent;
             p.cutoff[0] = 60.0f;
             p.resonance[0] = 40.0f;
         },
         1e-3f},
        {"lag", M::kLag,
         [](Korvane_OscParams& p) {
             p.selectors[S::kLagInput] = M::kCurrent;
             p.lagTime[0][0] = 4.0f;
         },
         1e-5f},
        {"multiple", M::kMultiple,
         [](Korvane_OscParams& p) {
             p.selectors[S::kMultInput1] = M::kLag;
             p.selectors[S::kLagInput] = M::kCurrent;
             p.lagTime[0][0] = 4.0f;
             p.gain12[0] = 50.0f;
         },
         1e-5f},
    };
    for (const auto& c : cases) {
        const auto heard = [&](KorvaneRenderRig& r, bool on) {
            r.params().selectors[S::kCVSource1] = on ? c.source : M::kNone;
            r.params().selectors[S::kOutputSource1] = on ? c.source : M::kNone;
        };
        KorvaneRenderRig fresh(48000.0f, 0);
        c.patch(fresh.params());
        heard(fresh, true);
        fresh.chunk();
        const float expected = fresh.cv(0, 15);

        KorvaneRenderRig r(48000.0f, 0);
        c.patch(r.params());
        heard(r, true);
        for (int k = 0; k < 3; ++k)
            r.chunk();
        r.chunk(0, 1);
        const float before = r.cv(0, 3);
        heard(r, false);
        for (int k = 0; k < 3; ++k)
            r.chunk();
        heard(r, true);
        r.chunk();
        EXPECT_NEAR(r.cv(0, 15), expected, c.tolerance) << c.name;
        EXPECT_GT(std::fabs(before - expected), 100.0f * c.tolerance) << c.name << ": the case shows nothing";
        for (float x : r.left)
            ASSERT_TRUE(std::isfinite(x)) << c.name;
        // And it goes on sounding as a fresh voice does.
        for (int k = 0; k < 3; ++k) {
            fresh.chunk();
            r.chunk();
        }
        EXPECT_NEAR(r.cv(0, 15), fresh.cv(0, 15), c.tolerance) << c.name;
    }
}

// The set-up keeps what it found for the last chunk while its inputs stand: whatever changes
// between two chunks (tuning, tempo, key, selectors, fractal types) must reach the next chunk as
// if the voice had started with it.
TEST(Korvane_OscRender, SetUpChangesBetweenChunksReachTheNextChunk) {
    struct Case {
        const char* name;
        std::function<void(KorvaneRenderRig&)> change;
    };
    const Case cases[] = {
        {"Tune", [](KorvaneRenderRig& r) { r.params().tune[0] = 7.0f; }},
        {"TuneModus", [](KorvaneRenderRig& r) { r.params().tuneModus[0] = 1, r.params().tune[0] = 2.0f; }},
        {"FineTune", [](KorvaneRenderRig& r) { r.params().fineTune[2] = -30.0f; }},
        {"FineTuneType",
         [](KorvaneRenderRig& r) { r.params().fineTuneType[1] = 3, r.params().fineTune[1] = 2.0f; }},
        {"Tempo of a clocked oscillator", [](KorvaneRenderRig& r) { r.context().tempo = 90.0; }},
        {"Key", [](KorvaneRenderRig& r) { r.setPitch(74.0f); }},
        {"Selector naming a sequencer row",
         [](KorvaneRenderRig& r) { r.params().selectors[S::kVolumeModSrc + 1] = M::kSeq; }},
        {"Fractal type under a sequencer row", [](KorvaneRenderRig& r) { r.params().fractalType[3] = 1; }},
    };
    const auto setUp = [](KorvaneRenderRig& r) {
        soloOscillator(r);
        r.params().tuneModus[3] = 4; // clocked: follows the tempo
        r.params().tune[3] = 20.0f;
        r.params().selectors[S::kFractalModSrc + 3] = M::kSeq + 1; // counts only with a fractal type
        r.context().tempo = 120.0;
    };
    for (const Case& c : cases) {
        KorvaneRenderRig changed(48000.0f, 1);
        setUp(changed);
        changed.chunk();
        changed.chunk();
        c.change(changed);
        changed.chunk();
        KorvaneRenderRig fresh(48000.0f, 1);
        setUp(fresh);
        c.change(fresh);
        fresh.chunk();
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(changed.voice().increment[lane], fresh.voice().increment[lane])
                << c.name << " lane " << lane;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(changed.voice().sourceUseCounts[M::kSeq + row],
                      fresh.voice().sourceUseCounts[M::kSeq + row])
                << c.name << " row " << row;
    }
}

// The voice circuit's silent current voice is rendered for its CV outputs alone. With CVs that name
// nothing no oscillator, blocker or decimator runs: phases, blocker states, the work rows and the
// shared catch phases stay as they were. With a CV on an oscillator only what it needs runs, and
// the CV reads exactly as from the voice heard.
TEST(Korvane_OscRender, ASilentVoiceRendersOnlyWhatItsCvOutputsName) {
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        SCOPED_TRACE(path == Korvane_RenderPath::kAvx2Fma ? "AVX2+FMA" : "baseline");
        KorvaneRenderRig r(48000.0f, 1);
        for (int k = 0; k < 4; ++k)
            r.chunk();
        r.silent = true;
        const Korvane_OscVoice before = r.voice();
        float catchBefore[4];
        for (int lane = 0; lane < 4; ++lane)
            catchBefore[lane] = r.rig.osc->catchPhases[lane].load();
        for (int row = 0; row < 2; ++row)
            std::fill(std::begin(r.context().work[row]), std::end(r.context().work[row]), 0.25f);
        r.chunk();
        r.chunk(1, 2);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(r.voice().phaseAccumulator[lane], before.phaseAccumulator[lane]) << lane;
            EXPECT_EQ(r.rig.osc->catchPhases[lane].load(), catchBefore[lane]) << lane;
        }
        EXPECT_EQ(r.voice().dcOutPrevious[0], before.dcOutPrevious[0]);
        EXPECT_EQ(r.voice().filterY[0][0], before.filterY[0][0]);
        for (int row = 0; row < 2; ++row)
            for (float x : r.context().work[row])
                ASSERT_EQ(x, 0.25f) << row;

        KorvaneRenderRig heard(48000.0f, 1), silent(48000.0f, 1);
        silent.silent = true;
        for (KorvaneRenderRig* rig : {&heard, &silent})
            rig->params().selectors[S::kCVSource1] = M::kOsc + 1;
        for (int k = 0; k < 6; ++k) {
            heard.chunk();
            silent.chunk();
            for (int v = 0; v < 16; ++v)
                ASSERT_EQ(silent.cv(0, v), heard.cv(0, v)) << k << " " << v;
        }
        EXPECT_NE(heard.cv(0, 15), heard.cv(0, 0)); // the oscillator moves
        EXPECT_GT(ktest::renderRmsDb(heard.left), -40.0);
        EXPECT_NE(silent.voice().phaseAccumulator[1], 0.0f);
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// A silent voice that steps nothing moves its sequencer clock and then each import through all
// of a chunk's units at once: whole chunks and halves leave what chunks of one unit do, with
// the imports' windows moving within the chunk, and so they are where a CV hears an import (the
// voice then moves unit by unit).
TEST(Korvane_OscRender, ASilentVoiceMovesItsImportsAsUnitByUnit) {
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        SCOPED_TRACE(path == Korvane_RenderPath::kAvx2Fma ? "AVX2+FMA" : "baseline");
        for (const std::int32_t cv : {M::kNone, M::kAdsr + 1}) {
            SCOPED_TRACE(cv);
            KorvaneRenderRig whole(48000.0f, 1), halves(48000.0f, 1), units(48000.0f, 1);
            for (KorvaneRenderRig* r : {&whole, &halves, &units}) {
                r->silent = true;
                r->listenTo(cv);
                r->params().selectors[S::kCVSource1] =
                    M::kSeq + 3; // the clock's last row, read by nothing else
                r->params().seqDivide = 7.0f;
            }
            const std::int32_t adsr = whole.params().adsr1Buffer;
            for (int k = 0; k < 5; ++k) {
                for (KorvaneRenderRig* r : {&whole, &halves, &units})
                    for (int e = 0; e < 4; ++e)
                        for (int v = 0; v < 16; ++v)
                            r->context().modWindows[adsr + e][v] =
                                0.1f * static_cast<float>(e + 1) * std::sin(0.37f * (16 * k + v));
                whole.chunk();
                halves.chunk(0, 2);
                halves.chunk(2, 2);
                for (int u = 0; u < 4; ++u)
                    units.chunk(u, 1);
                for (const KorvaneRenderRig* r : {&whole, &halves}) {
                    for (int i = 0; i < M::kListSize; ++i) {
                        // Read once a chunk, at its first or last unit.
                        if (i == M::kVelocity || i == M::kRandom || i == M::kAlternate || i == M::kStackIndex)
                            continue;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(r->rig.osc->getVoice(0)->sourceValues[i]),
                                  std::bit_cast<std::uint32_t>(units.voice().sourceValues[i]))
                            << "chunk " << k << " source " << i;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(r->rig.osc->getVoice(0)->importSteps[i]),
                                  std::bit_cast<std::uint32_t>(units.voice().importSteps[i]))
                            << "chunk " << k << " source " << i;
                    }
                    for (int row = 0; row < 4; ++row)
                        ASSERT_EQ(r->rig.osc->getVoice(0)->rowPhase[row], units.voice().rowPhase[row]) << row;
                }
            }
            EXPECT_NE(whole.voice().importSteps[M::kAdsr + 3], 0.0f) << "the case shows nothing";
        }
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// A silent voice's imports against the ramp they follow, unit by unit, bit for bit (under the
// render's guard: subnormal numbers read and come out as 0): on their targets, moving, at -0
// (which a step makes +0), subnormal, infinite or NaN for a chunk and back, in whole chunks,
// halves and single units.
TEST(Korvane_OscRender, ASilentVoicesImportsFollowTheirRampBitForBit) {
    const auto flushed = [](float x) {
        return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0f, x) : x;
    };
    struct Import {
        std::int32_t source, buffer;
    };
    const Import imports[] = {
        {M::kAdsr, 80},       {M::kAdsr + 1, 81}, {M::kAdsr + 2, 82}, {M::kAdsr + 3, 83}, {M::kModWheel, 84},
        {M::kPitchWheel, 85}, {M::kKey1, 100},    {M::kPressure, 86}, {M::kBreath, 87},   {M::kGate, 88},
        {M::kXPress, 89},     {M::kRamp1, 90},    {M::kRamp2, 91},    {M::kKey2, 101}};
    // Import i's target at value v of chunk k.
    const auto target = [](int i, int k, int v) -> float {
        switch (i % 7) {
        case 0:
            return 0.375f; // arrives, then stands
        case 1:
            return k < 3 ? 0.25f : 0.25f + 0.001f * static_cast<float>(v); // stands, then moves
        case 2:
            return -0.0f;
        case 3:
            return k == 4 ? std::numeric_limits<float>::infinity() : -0.5f;
        case 4:
            return k == 5 ? std::numeric_limits<float>::quiet_NaN() : 1.0e-40f;
        case 5:
            return std::sin(0.37f * static_cast<float>(16 * k + v + i));
        default:
            return k % 2 ? 0.625f : -0.625f;
        }
    };
    const std::int32_t pieces[][3][2] = {{{0, 4}}, {{0, 2}, {2, 2}}, {{0, 1}, {1, 2}, {3, 1}}};
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        SCOPED_TRACE(path == Korvane_RenderPath::kAvx2Fma ? "AVX2+FMA" : "baseline");
        for (const auto& piece : pieces) {
            KorvaneRenderRig r(48000.0f, 0);
            r.silent = true;
            Korvane_OscParams& p = r.params();
            p.adsr1Buffer = 80;
            p.modWheelBuffer = 84;
            p.pitchWheelBuffer = 85;
            p.pressureBuffer = 86;
            p.breathBuffer = 87;
            p.gateBuffer = 88;
            p.xpressBuffer = 89;
            p.ramp1Source = 90;
            p.ramp2Source = 91;
            p.selectors[S::kCVSource1] = M::kSeq + 3; // nothing the voice steps
            p.selectors[S::kCVSource2] = M::kNone;
            float value[14] = {}, step[14] = {};
            bool starting = true;
            for (int k = 0; k < 8; ++k) {
                for (int i = 0; i < 14; ++i)
                    for (int v = 0; v < 16; ++v)
                        r.context().modWindows[imports[i].buffer][v] = target(i, k, v);
                for (const auto& part : piece) {
                    if (part[1] == 0) break;
                    r.chunk(part[0], part[1]);
                    for (int i = 0; i < 14; ++i) {
                        if (starting) value[i] = target(i, k, 4 * part[0] + 3);
                        for (int u = part[0]; u < part[0] + part[1]; ++u) {
                            // A "Good" unit's 32 steps cover the difference.
                            step[i] = flushed(flushed(flushed(target(i, k, 4 * u + 3)) - flushed(value[i])) *
                                              (1.0f / 32.0f));
                            value[i] = flushed(flushed(value[i]) + step[i] * 32.0f);
                        }
                        const Korvane_OscVoice& voice = r.voice();
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(voice.sourceValues[imports[i].source]),
                                  std::bit_cast<std::uint32_t>(value[i]))
                            << "chunk " << k << " from " << part[0] << " import " << i;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(voice.importSteps[imports[i].source]),
                                  std::bit_cast<std::uint32_t>(step[i]))
                            << "chunk " << k << " from " << part[0] << " import " << i;
                    }
                    starting = false;
                }
            }
        }
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// An import from a buffer past the source list reads 0, not the window its number wraps to.
TEST(Korvane_OscRender, AnImportFromABufferOutOfRangeReadsZero) {
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        SCOPED_TRACE(path == Korvane_RenderPath::kAvx2Fma ? "AVX2+FMA" : "baseline");
        KorvaneRenderRig r(48000.0f, 0);
        r.silent = true;
        Korvane_OscParams& p = r.params();
        const std::int32_t last = AM_CircuitContext::kMaxSources - 1;
        p.adsr1Buffer = last - 1;                 // its four outputs: the last two buffers and two past them
        p.selectors[S::kCVSource1] = M::kSeq + 3; // nothing the voice steps
        p.selectors[S::kCVSource2] = M::kNone;
        for (std::int32_t b : {last - 1, last, 0, 1})
            for (float& x : r.context().modWindows[b])
                x = 0.5f;
        for (int k = 0; k < 3; ++k)
            r.chunk(0, 2);
        EXPECT_NE(r.voice().sourceValues[M::kAdsr], 0.0f);
        EXPECT_NE(r.voice().sourceValues[M::kAdsr + 1], 0.0f);
        EXPECT_EQ(r.voice().sourceValues[M::kAdsr + 2], 0.0f);
        EXPECT_EQ(r.voice().sourceValues[M::kAdsr + 3], 0.0f);
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

// An import nobody reads moves once per unit instead of once per step: heard again, it stands
// where it would have stood.
// Within a running section an oscillator nobody hears is not computed, but its phase runs on: heard
// again, it reads as if it had been heard all along.
TEST(Korvane_OscRender, AnOscillatorHeardAgainStandsWhereItWouldHave) {
    const auto patch = [](KorvaneRenderRig& r) {
        r.params().selectors[S::kOutputSource1] = M::kOsc; // oscillator 1 keeps the section running
        r.params().tune[1] = 7.0f;
        r.params().pdValue[1] = 60.0f;
    };
    const auto listen = [](KorvaneRenderRig& r, bool on) {
        r.params().selectors[S::kCVSource1] = on ? M::kOscRaw + 1 : M::kNone;
    };
    KorvaneRenderRig always(48000.0f, 0), r(48000.0f, 0);
    patch(always);
    patch(r);
    listen(always, true);
    listen(r, true);
    for (int k = 0; k < 2; ++k) {
        always.chunk();
        r.chunk();
    }
    listen(r, false);
    for (int k = 0; k < 5; ++k) // in chunks of other lengths as well
        for (KorvaneRenderRig* rig : {&always, &r}) {
            rig->chunk(0, 3);
            rig->chunk(3, 1);
        }
    listen(r, true);
    const float before = always.cv(0, 15);
    for (int k = 0; k < 3; ++k) {
        always.chunk();
        r.chunk();
        // The first chunk's CV ramp starts from what CV1 read before (nothing): its end must agree.
        for (int i = k == 0 ? 15 : 0; i < 16; ++i)
            EXPECT_NEAR(r.cv(0, i), always.cv(0, i), 1e-6f) << "chunk " << k << " value " << i;
    }
    EXPECT_GT(std::fabs(always.cv(0, 15) - before), 1e-3f) << "the case shows nothing";
}

// The ladders' outputs besides the low-passes are made only at a chunk's last step while nothing
// reads them: a voice that reads them throughout renders the same, and an output switched to one
// reads what the full steps would have left.
TEST(Korvane_OscRender, FilterSideOutputsReadLateAreAsIfMadeEveryStep) {
    // Audio and source list after each chunk; each run from the same noise.
    const auto session = [](bool sideOutputsRead) {
        Korvane_Osc::whiteNoiseState(true).store(12345u);
        KorvaneRenderRig r(48000.0f, 0);
        ktest::busyVoicePatch(r);
        r.params().outputBuffer = ktest::kTestBuffer;   // the CVs feed no import
        if (sideOutputsRead) r.listenTo(M::kHighpass1); // CV2 reads one: every step makes them
        const std::int32_t pieces[][2] = {{0, 4}, {1, 3}, {0, 1}, {2, 2}, {0, 4}};
        std::vector<float> out;
        for (int c = 0; c < 10; ++c) {
            if (c == 6) r.params().selectors[S::kOutputSource2] = M::kBandpass1 + 1;
            r.chunk(pieces[c % 5][0], pieces[c % 5][1]);
            out.insert(out.end(), r.voice().sourceValues, r.voice().sourceValues + M::kListSize);
        }
        EXPECT_GT(ktest::renderRmsDb(r.right, r.right.size() - 64), -60.0) << "the case shows nothing";
        out.insert(out.end(), r.left.begin(), r.left.end());
        out.insert(out.end(), r.right.begin(), r.right.end());
        return out;
    };
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        const std::vector<float> full = session(true), lean = session(false);
        ASSERT_EQ(full.size(), lean.size());
        EXPECT_EQ(std::memcmp(full.data(), lean.data(), full.size() * sizeof(float)), 0);
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}

TEST(Korvane_OscRender, AnImportHeardAgainStandsWhereItWouldHave) {
    KorvaneRenderRig always(48000.0f, 0), later(48000.0f, 0);
    const std::int32_t envelope = always.params().adsr1Buffer;
    ASSERT_GE(envelope, 0);
    always.params().selectors[S::kCVSource1] = M::kAdsr;
    for (int c = 0; c < 6; ++c) {
        for (KorvaneRenderRig* r : {&always, &later})
            for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i)
                r->context().modWindows[envelope][i] = std::min(1.0f, 0.03f * static_cast<float>(4 * c + i));
        if (c == 5) later.params().selectors[S::kCVSource1] = M::kAdsr;
        always.chunk();
        later.chunk();
    }
    // The CV window ramps from where CV1 stood before (0): its last value is the import's.
    EXPECT_NEAR(later.cv(0, 15), always.cv(0, 15), 1e-5f);
    EXPECT_GT(always.cv(0, 15), 0.5f);
    always.chunk();
    later.chunk();
    for (int v = 0; v < 16; ++v)
        EXPECT_NEAR(later.cv(0, v), always.cv(0, v), 1e-5f) << v;
}

// ---------------------------------------------------------------- reference render

namespace {

struct SessionRender {
    std::vector<float> audio; // both rows, chunk by chunk
    std::vector<float> cv;    // both windows, chunk by chunk
};

// A fixed session of one voice: chunks of every start and length, a moving envelope, a new key
// and a Quality of its own; both audio rows and both CV windows kept.
SessionRender sessionRender(float rate, std::int32_t quality, int patch, std::uint32_t noiseSeed = 12345u) {
    Korvane_Osc::whiteNoiseState(true).store(noiseSeed);
    KorvaneRenderRig r(rate, quality);
    if (patch > 0) {
        ktest::busyVoicePatch(r);
        r.params().filterLink = patch < 4 ? patch - 1 : 0;
        r.params().selectors[S::kCVSource1] = M::kLowpass1;
        r.params().selectors[S::kCVSource2] = M::kMultiple + 1;
    }
    if (patch == 4) ktest::unloopBusyVoice(r);
    const std::int32_t envelope = r.params().adsr1Buffer;
    const std::int32_t pieces[][2] = {{0, 4}, {0, 4}, {1, 3}, {0, 1}, {2, 2}, {3, 1}, {0, 2}, {0, 4}};
    SessionRender out;
    for (int c = 0; c < 48; ++c) {
        if (envelope >= 0 && envelope < AM_CircuitContext::kMaxSources)
            for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i)
                r.context().modWindows[envelope][i] = std::min(1.0f, 0.01f * static_cast<float>(4 * c + i));
        if (c == 30) r.setPitch(81.0f);
        const auto& piece = pieces[c % 8];
        r.left.clear();
        r.right.clear();
        r.chunk(piece[0], piece[1]);
        out.audio.insert(out.audio.end(), r.left.begin(), r.left.end());
        out.audio.insert(out.audio.end(), r.right.begin(), r.right.end());
        for (int w = 0; w < 2; ++w) {
            const float* window = &r.context().modWindows[r.params().outputBuffer + w][4 * piece[0]];
            out.cv.insert(out.cv.end(), window, window + 4 * piece[1]);
        }
    }
    return out;
}

// The difference of x from reference, in dB under the reference's RMS.
double differenceDb(const std::vector<float>& x, const std::vector<float>& reference) {
    double error = 0.0, level = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double d = static_cast<double>(x[i]) - reference[i];
        error += d * d;
        level += static_cast<double>(reference[i]) * reference[i];
    }
    if (level == 0.0) return error == 0.0 ? -300.0 : 300.0;
    return 10.0 * std::log10(std::max(error / level, 1e-30));
}

struct SessionCase {
    float rate;
    std::int32_t quality;
    int patch; // 0 the default, 1..3 busy with FilterLink 0..2, 4 busy without loops
};
const SessionCase kSessionCases[] = {
    {44100.0f, 0, 0}, {48000.0f, 0, 0}, {48000.0f, 1, 0}, {44100.0f, 0, 1},
    {44100.0f, 1, 1}, {48000.0f, 0, 1}, {48000.0f, 1, 1}, {48000.0f, 0, 2},
    {48000.0f, 1, 3}, {44100.0f, 0, 4}, {48000.0f, 0, 4}, {48000.0f, 1, 4},
};
bool hasLoops(const SessionCase& c) {
    return c.patch >= 1 && c.patch <= 3;
}
const char* const kSessionFile = KORVANE_FIXTURES_DIR "/synth/voice_session_reference.f32";

} // namespace

// The sessions as the render wrote them before it was reworked for speed (raw floats, case after
// case, audio then CV). The faster maths rounds differently. Without loops between sections
// (the default patch, the busy one without its loops) a rounding difference stays one: the
// render is within -90 dB of the reference. The busy patch feeds filter 1 back into the phase
// modulation and the oscillators into each other's FM: there any difference grows (the ladders'
// input noise changed by a part in 10^4, some -160 dB, already moves the session by -57 dB), so
// the render must stay about as near to the reference as the patch is to itself with other
// noise, and at its level. On every instruction set this processor runs (FMA rounds differently
// again).
TEST(Korvane_OscRender, AFixedSessionRendersAsTheReference) {
    for (Korvane_RenderPath path : ktest::availableRenderPaths()) {
        ASSERT_TRUE(Korvane_OscRenderPath::use(path));
        const char* pathName = path == Korvane_RenderPath::kAvx2Fma ? "AVX2+FMA" : "baseline";
        std::FILE* f = std::fopen(kSessionFile, "rb");
        ASSERT_NE(f, nullptr) << kSessionFile;
        for (const SessionCase& c : kSessionCases) {
            const SessionRender s = sessionRender(c.rate, c.quality, c.patch);
            SessionRender reference{std::vector<float>(s.audio.size()), std::vector<float>(s.cv.size())};
            ASSERT_EQ(std::fread(reference.audio.data(), sizeof(float), reference.audio.size(), f),
                      reference.audio.size());
            ASSERT_EQ(std::fread(reference.cv.data(), sizeof(float), reference.cv.size(), f),
                      reference.cv.size());
            for (float x : s.audio)
                ASSERT_TRUE(std::isfinite(x));
            const double audioDb = differenceDb(s.audio, reference.audio);
            const double cvDb = differenceDb(s.cv, reference.cv);
            double audioBound = -90.0, cvBound = -90.0;
            if (hasLoops(c)) {
                // How far the patch strays from itself with other noise; when the divergence sets in
                // varies (and with it the processor's own rsqrt), so the farther of two seeds, with
                // 12 dB to spare: a wrong render differs by about 0 dB.
                audioBound = cvBound = -300.0;
                for (std::uint32_t seed : {54321u, 777u}) {
                    const SessionRender otherNoise = sessionRender(c.rate, c.quality, c.patch, seed);
                    audioBound = std::max(audioBound, differenceDb(otherNoise.audio, s.audio) + 12.0);
                    cvBound = std::max(cvBound, differenceDb(otherNoise.cv, s.cv) + 12.0);
                }
                EXPECT_NEAR(ktest::renderRmsDb(s.audio), ktest::renderRmsDb(reference.audio), 0.1)
                    << c.rate << " quality " << c.quality << " patch " << c.patch;
            }
            EXPECT_LT(audioDb, audioBound)
                << pathName << " " << c.rate << " quality " << c.quality << " patch " << c.patch;
            EXPECT_LT(cvDb, cvBound) << pathName << " " << c.rate << " quality " << c.quality << " patch "
                                     << c.patch;
            std::printf(
                "%s session %g Hz quality %d patch %d: audio %.1f dB (bound %.1f), CV %.1f dB (bound %.1f)\n",
                pathName, c.rate, c.quality, c.patch, audioDb, audioBound, cvDb, cvBound);
        }
        EXPECT_EQ(std::fgetc(f), EOF) << "the reference holds more sessions than the test renders";
        std::fclose(f);
    }
    Korvane_OscRenderPath::use(Korvane_OscRenderPath::best());
}
