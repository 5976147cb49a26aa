// The filters' coefficient made once for a unit whose cutoff and resonance sources hold their
// value through it (constants, per-chunk values, imports that stand), or once per control value
// for LFOs: the voice renders bit for bit as when the same values come through sources read anew
// at every step, on both instruction sets, in both qualities, with and without the side outputs
// heard.
#include "KorvaneRenderRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using ktest::KorvaneRenderRig;
namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

namespace {

// The LFO block's buffers (vibratoSource + i): each holds one value through every window here.
constexpr std::int32_t kLfo1TriBuffer = ktest::kLfoBuffer, kLfo1SqrBuffer = ktest::kLfoBuffer + 1,
                       kLfo1RndBuffer = ktest::kLfoBuffer + 2, kLfo2TriBuffer = ktest::kLfoBuffer + 4;

struct StandCase {
    const char* name;
    std::int32_t quality;
    std::int32_t heard;  // output 1's source
    std::int32_t fm1[2]; // filters 1 and 2: FM 1, FM 2 and resonance sources of the standing side
    std::int32_t fm2[2];
    std::int32_t resonanceCv[2];
    bool cutoffMoves; // the cutoff changes every third chunk (its ramp moves there)
};

// What a source of the standing side reads, and the source read at every step that gives the same.
struct Route {
    std::int32_t holding, moving, buffer;
    float value;
};

// Filter 1 and 2 fed by oscillators 1 and 2, resonant, their cutoffs modulated.
std::vector<float> session(const StandCase& c, bool holding) {
    Korvane_Osc::whiteNoiseState(true).store(4321u);
    KorvaneRenderRig r(48000.0f, c.quality);
    Korvane_OscParams& p = r.params();
    p.outputBuffer = ktest::kTestBuffer; // the CVs feed no import
    const Route routes[] = {
        {M::kVelocity, M::kLfo1Tri, p.velocitySource, 0.61f},
        {M::kAdsr + 1, M::kLfo2Tri, p.adsr1Buffer + 1, 0.37f},
        {M::kModWheel, M::kLfo1Sqr, p.modWheelBuffer, -0.42f},
        {M::kNone, M::kLfo1Rnd, -1, 0.0f},
    };
    r.fill(kLfo1TriBuffer, 0.61f);
    r.fill(kLfo2TriBuffer, 0.37f);
    r.fill(kLfo1SqrBuffer, -0.42f);
    r.fill(kLfo1RndBuffer, 0.0f);
    for (const Route& route : routes) {
        if (route.buffer < 0) continue;
        if (route.buffer >= AM_CircuitContext::kMaxSources) {
            ADD_FAILURE() << "no buffer for source " << route.holding;
            return {};
        }
        r.fill(route.buffer, route.value);
    }
    const auto source = [&](std::int32_t s) {
        for (const Route& route : routes)
            if (route.holding == s) return holding ? s : route.moving;
        return s;
    };
    for (int j = 0; j < 2; ++j) {
        p.volume[j] = 80.0f;
        p.pdValue[j] = 30.0f + 20.0f * j;
        p.selectors[S::kFilterInput + j] = M::kOsc + j;
        p.cutoff[j] = 60.0f + 15.0f * j;
        p.resonance[j] = 70.0f;
        p.selectors[S::kFilterFreqModSrc1 + j] = source(c.fm1[j]);
        p.selectors[S::kFilterFreqModSrc2 + j] = source(c.fm2[j]);
        p.selectors[S::kResCVSrc + j] = source(c.resonanceCv[j]);
        p.filterFreqModDepth1[j] = 30.0f;
        p.filterFreqModDepth2[j] = -20.0f;
        p.resModDepth[j] = 25.0f;
    }
    p.selectors[S::kOutputSource1] = c.heard;
    p.selectors[S::kOutputSource1B] = M::kLowpass2;
    std::vector<float> out;
    AM_FloatingPointGuard guard;
    for (int chunk = 0; chunk < 24; ++chunk) {
        if (c.cutoffMoves && chunk % 3 == 0) p.cutoff[0] = 60.0f + static_cast<float>(chunk % 5);
        r.chunk(chunk % 4 == 1 ? 1 : 0, chunk % 4 == 1 ? 2 : 4);
        const Korvane_OscVoice& v = r.voice();
        const float* filterState = &v.filterS[0][0];
        out.insert(out.end(), filterState, filterState + sizeof v.filterS / sizeof(float));
        out.insert(out.end(), &v.filterFm[0][0], &v.filterFm[0][0] + sizeof v.filterFm / sizeof(float));
        out.insert(out.end(), v.resonanceMod, v.resonanceMod + 4);
        out.push_back(v.ladderCoefficient);
        out.push_back(v.latestFilter1Pitch);
        out.insert(out.end(), v.sourceValues + M::kLowpass1, v.sourceValues + M::kLowpass1 + 4);
    }
    EXPECT_GT(ktest::renderRmsDb(r.left, r.left.size() / 2), -60.0) << c.name << ": the case shows nothing";
    out.insert(out.end(), r.left.begin(), r.left.end());
    out.insert(out.end(), r.right.begin(), r.right.end());
    return out;
}

class OscFilterStandTest : public ktest::RenderPathTest {};

TEST_P(OscFilterStandTest, ACoefficientMadeOnceForAUnitIsTheOneEveryStepWouldMake) {
    for (const StandCase& c : {
             StandCase{"velocity, an envelope, the mod wheel",
                       0,
                       M::kLowpass1,
                       {M::kVelocity, M::kAdsr + 1},
                       {M::kNone, M::kVelocity},
                       {M::kModWheel, M::kNone},
                       false},
             StandCase{"the same at High, side outputs heard",
                       1,
                       M::kHighpass1,
                       {M::kVelocity, M::kAdsr + 1},
                       {M::kNone, M::kVelocity},
                       {M::kModWheel, M::kNone},
                       false},
             StandCase{"no modulation, the cutoff moving now and then",
                       1,
                       M::kLowpass1,
                       {M::kNone, M::kNone},
                       {M::kNone, M::kNone},
                       {M::kNone, M::kNone},
                       true},
             StandCase{"an envelope alone, side outputs heard, the cutoff moving",
                       0,
                       M::kBandpass1,
                       {M::kAdsr + 1, M::kNone},
                       {M::kNone, M::kAdsr + 1},
                       {M::kNone, M::kModWheel},
                       true},
         }) {
        SCOPED_TRACE(c.name);
        const std::vector<float> moving = session(c, false), holding = session(c, true);
        ASSERT_EQ(moving.size(), holding.size());
        EXPECT_EQ(std::memcmp(moving.data(), holding.data(), moving.size() * sizeof(float)), 0);
    }
}

// A coefficient read from LFOs holds through each control value (four frames): made once per
// value, it is the one made at every step, here where the step reads a silent oscillator as well
// (which holds nothing) and so makes it anew.
TEST_P(OscFilterStandTest, ACoefficientMadeOncePerControlValueIsTheOneEveryStepWouldMake) {
    const auto render = [](std::int32_t quality, std::int32_t heard, bool perValue) {
        Korvane_Osc::whiteNoiseState(true).store(999u);
        KorvaneRenderRig r(48000.0f, quality);
        Korvane_OscParams& p = r.params();
        p.outputBuffer = ktest::kTestBuffer;
        for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i) {
            r.context().modWindows[kLfo1TriBuffer][i] = 0.8f * std::sin(0.7f * static_cast<float>(i));
            r.context().modWindows[kLfo2TriBuffer][i] = 0.1f * static_cast<float>(i % 5) - 0.2f;
        }
        p.volume[3] = 0.0f; // oscillator 4 reads 0
        for (int j = 0; j < 2; ++j) {
            p.selectors[S::kFilterInput + j] = M::kOsc + j;
            p.cutoff[j] = 65.0f + 10.0f * j;
            p.resonance[j] = 75.0f;
            p.filterFreqModDepth1[j] = 36.0f;
            p.filterFreqModDepth2[j] = 12.0f;
            p.resModDepth[j] = 30.0f;
        }
        p.selectors[S::kFilterFreqModSrc1] = M::kLfo1Tri;
        p.selectors[S::kFilterFreqModSrc1 + 1] = M::kVelocity;
        p.selectors[S::kFilterFreqModSrc2] = perValue ? M::kNone : M::kOsc + 3;
        p.selectors[S::kResCVSrc + 1] = M::kLfo2Tri;
        p.selectors[S::kOutputSource1] = heard;
        p.selectors[S::kOutputSource1B] = M::kLowpass2;
        std::vector<float> out;
        AM_FloatingPointGuard guard;
        for (int chunk = 0; chunk < 16; ++chunk) {
            r.chunk(chunk % 4 == 1 ? 1 : 0, chunk % 4 == 1 ? 3 : 4);
            const Korvane_OscVoice& v = r.voice();
            out.insert(out.end(), &v.filterS[0][0], &v.filterS[0][0] + sizeof v.filterS / sizeof(float));
            // FM 2's copy is left out: the oscillator's 0 may be -0.
            out.insert(out.end(), v.filterFm[0], v.filterFm[0] + 4);
            out.insert(out.end(), v.resonanceMod, v.resonanceMod + 4);
            out.push_back(v.ladderCoefficient);
            out.push_back(v.latestFilter1Pitch);
        }
        EXPECT_GT(ktest::renderRmsDb(r.left, r.left.size() / 2), -60.0) << "the case shows nothing";
        out.insert(out.end(), r.left.begin(), r.left.end());
        return out;
    };
    for (std::int32_t quality : {0, 1})
        for (std::int32_t heard : {M::kLowpass1, M::kHighpass1}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", output " << heard);
            const std::vector<float> everyStep = render(quality, heard, false),
                                     perValue = render(quality, heard, true);
            ASSERT_EQ(everyStep.size(), perValue.size());
            std::size_t first = 0;
            while (first < everyStep.size() &&
                   std::memcmp(&everyStep[first], &perValue[first], sizeof(float)) == 0)
                ++first;
            EXPECT_EQ(first, everyStep.size()) << "first difference at " << first;
        }
}

// An envelope that moves through the units is read anew at every step: the filter's FM copy is
// the envelope's value at the last step, not the one the unit started on.
TEST_P(OscFilterStandTest, AnEnvelopeMovingThroughAUnitIsReadAtEveryStep) {
    KorvaneRenderRig r(48000.0f, 1);
    Korvane_OscParams& p = r.params();
    p.outputBuffer = ktest::kTestBuffer;
    p.selectors[S::kFilterInput] = M::kOsc;
    p.selectors[S::kOutputSource1] = M::kLowpass1;
    p.selectors[S::kFilterFreqModSrc1] = M::kAdsr + 1;
    p.filterFreqModDepth1[0] = 30.0f;
    AM_FloatingPointGuard guard;
    for (int chunk = 0; chunk < 6; ++chunk) {
        SCOPED_TRACE(chunk);
        float* window = r.context().modWindows[p.adsr1Buffer + 1];
        for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i)
            window[i] = 0.05f * static_cast<float>(chunk * 16 + i);
        r.chunk();
        const Korvane_OscVoice& v = r.voice();
        if (chunk == 0) continue; // the first chunk starts on its targets
        EXPECT_NE(v.importSteps[M::kAdsr + 1], 0.0f);
        EXPECT_EQ(v.filterFm[0][0], v.sourceValues[M::kAdsr + 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OscFilterStandTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace
