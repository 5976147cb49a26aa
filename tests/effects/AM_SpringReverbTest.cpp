// The spring reverb through the engine: rates and spring lengths, the tail, the mix, the shake,
// clears on preset loads and resets, smoothing without clicks, bounded work, no allocation.
#include "effects/AM_SpringReverb.h"

#include "GridEffectRig.h"
#include "foundation/AM_FastRandom.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

using ktest::GridEffectRig;
using ktest::StereoSignal;

namespace {

// The lambda captures nothing, so each rig built from it gets its own new module, made with the
// owner the rig hands in.
GridEffectRig::Factory reverb() {
    return [](AM_AudioObjectOwner* o) { return new AM_SpringReverb(o); };
}

// The cast is unchecked: it holds only for rigs built from reverb(), whose effect is an
// AM_SpringReverb.
AM_SpringReverb& reverbOf(GridEffectRig& rig) {
    return *static_cast<AM_SpringReverb*>(rig.effect());
}

// Needs at least one frame, since frame 0 is written without a check. Different l and r values
// excite the two springs differently.
StereoSignal impulse(std::size_t frames, float l = 1.0f, float r = 1.0f) {
    StereoSignal s(frames);
    s.left[0] = l;
    s.right[0] = r;
    return s;
}

// Sum of squares over [from, to), cut off at the end of the signal, so a window past the end adds
// nothing and an empty one gives 0. It sums in double so that the many tiny squares of a late tail
// are not lost beside larger ones.
double energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t k = from; k < to && k < x.size(); ++k)
        e += static_cast<double>(x[k]) * x[k];
    return e;
}

// The parameter is the host sample rate. Times are given in seconds and cut to whole frames, so
// 0.25 s is 11025 frames at 44100 and 12000 at 48000.
class SpringReverbAtRate : public ::testing::TestWithParam<float> {
protected:
    float fs() const { return GetParam(); }
    std::size_t seconds(double s) const { return static_cast<std::size_t>(s * fs()); }
};

} // namespace

// Runs each TEST_P of this fixture twice, once per rate, so their limits must hold at both.
INSTANTIATE_TEST_SUITE_P(Rates, SpringReverbAtRate, ::testing::Values(44100.0f, 48000.0f));

TEST(AM_SpringReverb, PublishesEightFloatRecordsKeptInTheModule) {
    GridEffectRig rig(reverb(), 48000.0f);
    AM_SpringReverb& r = reverbOf(rig);
    EXPECT_STREQ(r.name, "SpRev1: Spring Reverb");
    struct Row {
        const char* name;
        float lo, hi, def;
    };
    // The row order is the parameter index order, because the loop below looks up row i with
    // getParameterInfo(i).
    const Row rows[] = {{"Drive", -12, 24, 0}, {"Tone", 0, 24, 12},      {"Tension", -25, 25, 0},
                        {"Decay", 0, 100, 50}, {"Width", 0, 100, 0},     {"Dry", 0, 100, 100},
                        {"Wet", 0, 100, 50},   {"Shake", -0.5f, 0.5f, 0}};
    ASSERT_EQ(r.numParameters, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(rows[i].name);
        const ParameterInfo* p = r.getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].name);
        EXPECT_STREQ(p->longName, rows[i].name);
        EXPECT_STREQ(p->unit, "");
        EXPECT_EQ(p->kind(), AM_ParamKind::kFloat);
        EXPECT_EQ(p->flags, 0x7u);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        // The values must lie side by side as floats in index order: parameter 3 sits three floats
        // after parameter 0.
        EXPECT_EQ(static_cast<float*>(r.getParameterPointer(i)),
                  static_cast<float*>(r.getParameterPointer(0)) + i);
        EXPECT_FLOAT_EQ(rig.get(rows[i].name), rows[i].def);
    }
    // Index 8 is the first past the end and -1 the first before the start; both must give null
    // rather than a neighbouring address.
    EXPECT_EQ(r.getParameterInfo(8), nullptr);
    EXPECT_EQ(r.getParameterPointer(8), nullptr);
    EXPECT_EQ(r.getParameterPointer(-1), nullptr);
    const AM_NameSlot* names = nullptr;
    EXPECT_EQ(r.getParameterValueNames(0, names), 0);
}

TEST(AM_SpringReverb, DecimatesToAReducedRateByTheHostRate) {
    struct Case {
        float fs;
        std::int32_t d;
        float fr;
    };
    // The factor grows with the host rate to keep the springs' rate low: 96000 / 8 and 192000 / 16
    // both give 12000. 32000 and 32001 sit on either side of a switch, the first keeping factor 2
    // (16000), the second taking 4 (8000.25).
    for (const Case& c : {Case{44100, 4, 11025}, Case{48000, 4, 12000}, Case{32000, 2, 16000},
                          Case{32001, 4, 8000.25f}, Case{96000, 8, 12000}, Case{192000, 16, 12000}}) {
        SCOPED_TRACE(c.fs);
        EXPECT_EQ(AM_SpringReverb::decimation(c.fs), c.d);
        GridEffectRig rig(reverb(), c.fs);
        const AM_SpringReverb::ReverbState* s = reverbOf(rig).voice->state;
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->reducedRate, c.fr);
        EXPECT_FLOAT_EQ(s->channels[1].rate, c.fr);
        EXPECT_FLOAT_EQ(s->fullRate, c.fs);
        // Something comes out at every rate.
        rig.set("Dry", 0.0f, true);
        // A quarter of a second of output; with Dry at 0, what is measured comes from the springs
        // and not from the input.
        const StereoSignal out = rig.run(impulse(static_cast<std::size_t>(c.fs / 4)));
        EXPECT_TRUE(ktest::allFinite(out.left));
        EXPECT_GT(ktest::rmsDb(out.left), -80.0);
    }
}

TEST(AM_SpringReverb, SpringLengthsFollowTheReducedRateAndTension) {
    GridEffectRig rig(reverb(), 44100.0f);
    // A reference to the live state, so the lambdas below read the lengths and increments as they
    // are at each call, before and after the tension change.
    AM_SpringReverb::ReverbState& s = *reverbOf(rig).voice->state;
    auto lengths = [&](int c) {
        const AM_SpringReverb::SpringChannel& ch = s.channels[c];
        return std::vector<int>{ch.lenA, ch.lenB, ch.lenC, ch.lenD};
    };
    // Turns the phase step per reduced-rate sample into Hz, with 2048 steps to a cycle: a step of
    // about 2.27 at 11025 Hz is 12.2 Hz.
    auto oscillator = [&](int c) { return s.oscillators[c].increment * s.reducedRate / 2048.0f; };
    // Lengths are milliseconds times the reduced rate in kHz, cut to whole samples: 20.2089 x
    // 11.025 = 222.8, so lenA is 222.
    EXPECT_EQ(lengths(0), (std::vector<int>{222, 148, 229, 76}));
    EXPECT_EQ(lengths(1), (std::vector<int>{193, 128, 181, 60}));
    EXPECT_NEAR(oscillator(0), 12.2f, 0.05f);
    EXPECT_NEAR(oscillator(1), 14.7f, 0.05f);

    rig.set("Tension", 25.0f, true);
    // The lengths are read from the processing state, so a block has to run before the new tension
    // shows in them.
    rig.silence(256);
    // Tension 25 divides lenA and lenC by 1.25 and leaves lenB and lenD alone. For lenA, 20.2089 /
    // 1.25 x 11.025 = 178.2, cut to 178. The division comes before the cut; dividing the finished
    // 222 by 1.25 would give 177.
    EXPECT_EQ(lengths(0), (std::vector<int>{static_cast<int>(20.2089f / 1.25f * 11.025f), 148,
                                            static_cast<int>(20.787f / 1.25f * 11.025f), 76}));
    EXPECT_EQ(lengths(1), (std::vector<int>{static_cast<int>(17.5236f / 1.25f * 11.025f), 128,
                                            static_cast<int>(16.473f / 1.25f * 11.025f), 60}));
    EXPECT_EQ(lengths(0)[0], 178);
    // The oscillators speed up by the same 1.25 that shortens the lines: 12.196 Hz becomes about
    // 15.2 Hz.
    EXPECT_NEAR(oscillator(0), 1.25f * 12.196f, 0.05f);
    EXPECT_NEAR(oscillator(1), 1.25f * 14.707f, 0.05f);
}

TEST_P(SpringReverbAtRate, AnImpulseLeavesATailThatDecaysFasterAtLowerDecay) {
    // Each call builds a fresh rig, so no tail from one decay setting leaks into the measurement
    // of the next.
    auto tail = [&](float decay) {
        GridEffectRig rig(reverb(), fs());
        rig.set("Dry", 0.0f, true);
        rig.set("Wet", 100.0f, true);
        rig.set("Decay", decay, true);
        return rig.run(impulse(seconds(3.0)));
    };
    for (float decay : {50.0f, 100.0f}) {
        const StereoSignal out = tail(decay);
        ASSERT_TRUE(ktest::allFinite(out.left) && ktest::allFinite(out.right));
        // The three windows are each a quarter of a second long, so their energies can be compared
        // directly without dividing by length.
        const double early = energy(out.left, seconds(0.05), seconds(0.3));
        const double middle = energy(out.left, seconds(0.5), seconds(0.75));
        const double late = energy(out.left, seconds(1.0), seconds(1.25));
        EXPECT_GT(early, 0.0) << decay;
        EXPECT_LT(middle, early) << decay;
        EXPECT_LT(late, middle) << decay;
        EXPECT_LT(ktest::peak(out.left, seconds(2.5)), ktest::peak(out.left, 0, seconds(0.3))) << decay;
    }
    // Dividing the middle energy by the early one takes out the overall level, which may itself
    // change with Decay. If the slow tail keeps 0.1 of its early energy, the fast one must keep
    // less than 0.05.
    const StereoSignal fast = tail(50.0f), slow = tail(100.0f);
    const double fastRatio =
        energy(fast.left, seconds(0.5), seconds(0.75)) / energy(fast.left, seconds(0.05), seconds(0.3));
    const double slowRatio =
        energy(slow.left, seconds(0.5), seconds(0.75)) / energy(slow.left, seconds(0.05), seconds(0.3));
    EXPECT_LT(fastRatio, 0.5 * slowRatio);
}

TEST_P(SpringReverbAtRate, WidthZeroGivesBothOutputsTheSameMonoSumWithoutHalving) {
    const std::size_t n = seconds(0.5);
    StereoSignal in(n);
    // Each side gets its own frequency and level, so the two springs carry different signals and a
    // wrong sum or a swapped side would show.
    in.left = ktest::sine(n, 300.0f, fs(), 0.3f);
    in.right = ktest::sine(n, 1100.0f, fs(), 0.2f);
    auto wetOf = [&](float width, float dry) {
        GridEffectRig rig(reverb(), fs());
        rig.set("Width", width, true);
        rig.set("Dry", dry, true);
        return rig.run(in);
    };
    // Wet stays at its default in all three runs. The wide run without dry gives yL and yR apart,
    // which the mono runs are then checked against.
    const StereoSignal mono = wetOf(0.0f, 100.0f);
    const StereoSignal wide = wetOf(100.0f, 0.0f);
    const StereoSignal monoWet = wetOf(0.0f, 0.0f);
    const std::size_t L = GridEffectRig::kLatency;
    double widest = 0.0;
    // The first chunk glides from the defaults to the values set.
    for (std::size_t k = L + 64; k < n; ++k) {
        // (yL + yR) x wet + dry x in on each side.
        ASSERT_NEAR(mono.left[k] - in.left[k - L], mono.right[k] - in.right[k - L], 1e-5f) << k;
        // The sum is not halved: with 0.02 from the left spring and 0.01 from the right, both
        // outputs carry 0.03, not 0.015.
        ASSERT_NEAR(monoWet.left[k], (wide.left[k] + wide.right[k]), 1e-5f) << k;
        // Taking the delayed input away from the full mix must leave just the wet part, so the dry
        // signal is added at unit gain and not altered by Width.
        ASSERT_NEAR(mono.left[k] - in.left[k - L], monoWet.left[k], 1e-5f) << k;
        widest = std::fmax(widest, std::fabs(wide.left[k] - wide.right[k]));
    }
    EXPECT_GT(widest, 1e-3); // at full width the springs differ
}

// The comparison is exact, not within a tolerance: at Dry 100 and Wet 0 the samples must come
// through bit for bit, only delayed by the engine's latency. High Drive and a shaken spring are
// set so that any leak from the wet path would break the equality.
TEST_P(SpringReverbAtRate, FullDryWithoutWetPassesTheInputUnchanged) {
    GridEffectRig rig(reverb(), fs());
    rig.set("Wet", 0.0f, true);
    rig.set("Drive", 24.0f, true);
    rig.set("Shake", 0.5f, true);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    StereoSignal in(seconds(0.3));
    for (std::size_t k = 0; k < in.frames(); ++k) {
        in.left[k] = u(rng);
        in.right[k] = u(rng);
    }
    const StereoSignal out = rig.run(in, 100);
    for (std::size_t k = GridEffectRig::kLatency; k < in.frames(); ++k) {
        ASSERT_EQ(out.left[k], in.left[k - GridEffectRig::kLatency]) << k;
        ASSERT_EQ(out.right[k], in.right[k - GridEffectRig::kLatency]) << k;
    }
}

// The rattle comes from the movement of Shake, not from its position, so the test looks at it at
// rest, while moving, and held away from zero.
TEST_P(SpringReverbAtRate, AMovingShakeRattlesAndAConstantOneFallsSilent) {
    GridEffectRig rig(reverb(), fs());
    rig.set("Dry", 0.0f, true);
    rig.set("Wet", 100.0f, true);
    // With Shake unmoved and no input there is nothing to excite the springs; this is the floor
    // the later sound is measured against.
    EXPECT_LT(ktest::peak(rig.silence(static_cast<int>(seconds(0.5))).left), 1e-6);
    rig.set("Shake", 0.5f); // the parameter manager ramps it: the control moves
    const StereoSignal moved = rig.silence(static_cast<int>(seconds(1.0)));
    EXPECT_GT(ktest::rmsDb(moved.left), -70.0);
    EXPECT_TRUE(ktest::allFinite(moved.left));
    // Held there, the rattle dies with the follower (1 s to 1 %) and the springs' tail.
    rig.silence(static_cast<int>(seconds(10.0)), 1024);
    const StereoSignal held = rig.silence(static_cast<int>(seconds(1.0)));
    EXPECT_LT(ktest::rmsDb(held.left), -100.0);
    // The control still stands at 0.5, so the silence comes from its standing still and not from a
    // return to zero.
    EXPECT_FLOAT_EQ(rig.get("Shake"), 0.5f);
}

TEST_P(SpringReverbAtRate, APresetLoadSilencesTheTailAtTheNextChunkAndZeroesShake) {
    GridEffectRig rig(reverb(), fs());
    rig.set("Dry", 0.0f, true);
    AM_ParaMan& manager = *rig.engine().getParameterManager();
    std::int32_t size = 0;
    // The state is taken while Shake is at its default of 0 and Dry already at 0, then copied into
    // a vector so that it does not depend on the manager's buffer later.
    const std::uint8_t* data = manager.getBinaryParameterState(size);
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> state(data, data + size);

    rig.run(ktest::bothSides(ktest::sine(seconds(0.2), 300.0f, fs(), 0.5f)));
    reverbOf(rig).setValue(AM_SpringReverb::kShake, 0.3f); // as a ramp or modulation would leave it
    const StereoSignal ringing = rig.silence(1024);
    // Shows that the tail is still loud just before the load; without this the silence afterwards
    // would prove nothing.
    EXPECT_GT(ktest::peak(ringing.left, 512), 1e-3);

    ASSERT_TRUE(manager.setBinaryParameterState(state.data(), static_cast<std::int32_t>(state.size())));
    const StereoSignal after = rig.silence(1024);
    // The first 16 frames left the engine before the load (its latency carry).
    EXPECT_LT(ktest::peak(after.left, GridEffectRig::kLatency), 1e-6);
    EXPECT_LT(ktest::peak(after.right, GridEffectRig::kLatency), 1e-6);
    // Shake is checked twice, in the module's own value and through the rig's parameter lookup,
    // because setValue above changed the module's value directly.
    EXPECT_EQ(reverbOf(rig).value(AM_SpringReverb::kShake), 0.0f);
    EXPECT_EQ(rig.get("Shake"), 0.0f);
}

// Message 89 with 13510 raises clearRequest, and a chunk would serve it. The same message with 0
// takes the request back, provided no chunk has run in between, so the tail is kept.
TEST_P(SpringReverbAtRate, TheNoticeBeforeALoadWithdrawsAnUnservedClear) {
    GridEffectRig rig(reverb(), fs());
    rig.set("Dry", 0.0f, true);
    rig.run(ktest::bothSides(ktest::sine(seconds(0.2), 300.0f, fs(), 0.5f)));
    AM_SpringReverb& r = reverbOf(rig);
    r.receiveMessage(nullptr, 89, 13510, nullptr);
    EXPECT_TRUE(r.voice->clearRequest.load());
    r.receiveMessage(nullptr, 89, 0, nullptr);
    EXPECT_FALSE(r.voice->clearRequest.load());
    const StereoSignal still = rig.silence(1024);
    EXPECT_GT(ktest::peak(still.left, GridEffectRig::kLatency), 1e-3); // the tail goes on
}

TEST(AM_SpringReverb, InitializeLogsAndAResetClearsTheTail) {
    // The capture starts before the rig is built, because the line it looks for is logged while
    // the engine sets the module up.
    ktest::LogCapture log;
    GridEffectRig rig(reverb(), 44100.0f);
    EXPECT_TRUE(log.contains("void AM_SpringReverb::SpringReverbVoice::initialize"));
    rig.set("Dry", 0.0f, true);
    rig.run(impulse(8192));
    reverbOf(rig).setValue(AM_SpringReverb::kShake, -0.2f);
    rig.engine().reset();
    const StereoSignal after = rig.silence(4096);
    // Measured from frame 1024, well past the latency carry, so only what the springs still
    // produce after the reset counts.
    EXPECT_LT(ktest::peak(after.left, 1024), 1e-6);
    EXPECT_EQ(reverbOf(rig).value(AM_SpringReverb::kShake), 0.0f);
}

TEST(AM_SpringReverb, WithoutItsDelayLinesItPassesTheInputAndLogsOnce) {
    GridEffectRig rig(reverb(), 44100.0f);
    AM_SpringReverb& r = reverbOf(rig);
    r.voice->release(); // the lines are gone; process must not make them on the audio thread
    // Opened after the release so that the count below covers only what processing logs.
    ktest::LogCapture log;
    const std::vector<float> x = ktest::sine(2048, 440.0f, 44100.0f, 0.5f);
    const StereoSignal in = ktest::bothSides(x);
    // Starts after the input is built; otherwise the test's own vectors would be counted.
    ktest::AllocationCounter counter;
    const StereoSignal out = rig.run(in);
    EXPECT_EQ(counter.count(), 2); // the two output vectors of run, nothing in the engine
    for (std::size_t k = GridEffectRig::kLatency; k < x.size(); ++k)
        ASSERT_EQ(out.left[k], x[k - GridEffectRig::kLatency]);
    // The missing lines are met again throughout the 2048 frames, but the message must appear once
    // and not flood the log.
    EXPECT_EQ(log.count("no processing state or delay lines"), 1);
    EXPECT_FALSE(r.voice->state->linesPresent);
    // allocate, off the audio thread, brings them back.
    r.voice->allocate();
    EXPECT_TRUE(r.voice->state->linesPresent);
    // With Dry at 0 the passed-through input can no longer be mistaken for sound, so output here
    // means the springs work again.
    rig.set("Dry", 0.0f, true);
    EXPECT_GT(ktest::rmsDb(rig.run(ktest::bothSides(x)).left), -60.0);
}

// The set-up operations on their own: the tone filters and gain, and the delay lines made again
// after a release.
TEST(AM_SpringReverb, SetToneAndCreateDelayLinesSetUpTheProcessingState) {
    GridEffectRig rig(reverb(), 48000.0f);
    AM_SpringReverb& r = reverbOf(rig);
    AM_SpringReverb::ReverbState& s = *r.voice->state;
    // The rate passed in is not the rig's 48000, so a match shows that the coefficient follows the
    // argument.
    AM_SpringReverb::setTone(s, 2000.0f, -6.0f, 96000.0f);
    // The coefficient of a one-pole low-pass, 1 - exp(-2 pi f / rate): here 2 pi x 2000 / 96000 =
    // 0.131, which gives about 0.123. The input and output filters of both channels share it.
    const float expected = 1.0f - std::exp(-6.2831853f * 2000.0f / 96000.0f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_FLOAT_EQ(s.inputTone[c].coefficient, expected);
        EXPECT_FLOAT_EQ(s.outputTone[c].coefficient, expected);
    }
    // The level is in decibels of amplitude, so -6 becomes a factor of about 0.501.
    EXPECT_NEAR(s.toneGain, std::pow(10.0f, -6.0f / 20.0f), 1e-5f);
    // Drops the lines first, so that the true result and the flags below come from
    // createDelayLines and not from the start-up.
    r.voice->release();
    ASSERT_FALSE(s.linesPresent);
    EXPECT_TRUE(AM_SpringReverb::createDelayLines(s));
    EXPECT_TRUE(s.linesPresent);
    EXPECT_TRUE(s.channels[0].hasLines() && s.channels[1].hasLines());
}

TEST_P(SpringReverbAtRate, SmoothedParameterChangesMakeNoClick) {
    struct Change {
        const char* name;
        float from, to;
    };
    for (const Change& c :
         {Change{"Drive", -12.0f, 24.0f}, Change{"Tone", 0.0f, 24.0f}, Change{"Decay", 0.0f, 100.0f},
          Change{"Width", 0.0f, 100.0f}, Change{"Wet", 0.0f, 100.0f}, Change{"Dry", 100.0f, 0.0f},
          Change{"Tension", -25.0f, 25.0f}}) {
        GridEffectRig rig(reverb(), fs());
        rig.set(c.name, c.from, true);
        const std::size_t n = seconds(0.5);
        // Half a second at 220 Hz is 110 whole cycles, so the tone repeats across the three runs
        // without a jump of its own.
        const StereoSignal tone = ktest::bothSides(ktest::sine(n, 220.0f, fs(), 0.3f));
        const StereoSignal before = rig.run(tone);
        // Without the third argument the value is ramped rather than set at once; that ramp is
        // what the test listens to.
        rig.set(c.name, c.to);
        const StereoSignal during = rig.run(tone);
        const StereoSignal after = rig.run(tone);
        // The reference is the larger step of the two settled states, taken from the second half
        // of each run, when the start-up or the change has died away. A jump during the change may
        // exceed it by a quarter at most.
        const double steady =
            std::fmax(ktest::largestStep(before.left, n / 2), ktest::largestStep(after.left, n / 2));
        // Tension moves the read positions of two lines by whole samples each chunk: small steps
        // in the tail, still far from a click.
        const double allowed = std::string(c.name) == "Tension" ? 2.0 : 1.25;
        EXPECT_LE(ktest::largestStep(during.left), allowed * steady) << c.name;
    }
}

TEST(AM_SpringReverb, RandomParameterSetsWithLoudNoiseStayFinite) {
    std::mt19937 rng(99);
    // Every draw comes from one generator with a fixed seed, so the settings and the noise follow
    // each other in the same order on each run.
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (float fs : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        GridEffectRig rig(reverb(), fs);
        AM_SpringReverb& r = reverbOf(rig);
        // The rig lives through all three sets, so each starts on the ringing state the last one
        // left. Sets 0 and 2 jump to their values, set 1 ramps to them.
        for (int set = 0; set < 3; ++set) {
            for (int i = 0; i < AM_SpringReverb::kParameterCount; ++i) {
                const ParameterInfo* p = r.getParameterInfo(i);
                rig.set(p->shortName, uniform(p->minValue, p->maxValue), set % 2 == 0);
            }
            StereoSignal in(static_cast<std::size_t>(fs));
            for (std::size_t k = 0; k < in.frames(); ++k) {
                // Eight times full scale is about +18 dB, enough to push the drive and the
                // feedback far beyond normal use. The output must stay bounded as well as finite.
                in.left[k] = uniform(-8.0f, 8.0f);
                in.right[k] = uniform(-8.0f, 8.0f);
            }
            const StereoSignal out = rig.run(in);
            ASSERT_TRUE(ktest::allFinite(out.left) && ktest::allFinite(out.right)) << fs << " set " << set;
            EXPECT_LT(ktest::peak(out.left), 100.0);
        }
    }
}

TEST(AM_SpringReverb, ChunksAllocateNothing) {
    std::int64_t allocations = 0;
    for (float fs : {44100.0f, 96000.0f, 192000.0f, 32000.0f}) {
        GridEffectRig rig(reverb(), fs);
        const std::vector<float> in = ktest::sine(4096, 440.0f, fs, 0.8f);
        // The output buffers are made before counting, and the loop calls block directly because
        // run creates output vectors of its own.
        std::vector<float> outL(in.size()), outR(in.size());
        // Left to ramp, so that the moving-shake and changing-decay work falls inside the counted
        // blocks too.
        rig.set("Shake", 0.4f);
        rig.set("Decay", 90.0f);
        ktest::AllocationCounter counter;
        for (std::size_t at = 0; at < in.size(); at += 256)
            rig.block(in.data() + at, in.data() + at, outL.data() + at, outR.data() + at, 256);
        // The request only marks the clear; the extra block after it carries it out, so the cost
        // of clearing is counted as well.
        reverbOf(rig).receiveMessage(nullptr, 89, 13510, nullptr);
        rig.block(in.data(), in.data(), outL.data(), outR.data(), 256);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

TEST(AM_SpringReverbThreads, PresetLoadsRaceTheAudioThreadSafely) {
    GridEffectRig rig(reverb(), 48000.0f);
    rig.set("Dry", 0.0f, true);
    AM_ParaMan& manager = *rig.engine().getParameterManager();
    std::int32_t size = 0;
    const std::uint8_t* data = manager.getBinaryParameterState(size);
    const std::vector<std::uint8_t> state(data, data + size);
    const std::int32_t shake = rig.parameterId("Shake");
    std::atomic<bool> done{false};
    // This thread plays the host: it moves Shake through 0 to 0.4 and loads the saved state over
    // it, 40 times, while the test's own thread runs the audio blocks.
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i) {
            rig.engine().setParameterValue(shake, 0.1f * static_cast<float>(i % 5), false);
            manager.setBinaryParameterState(state.data(), static_cast<std::int32_t>(state.size()));
        }
        done = true;
    });
    const StereoSignal in = impulse(512);
    std::vector<float> outL(512), outR(512);
    int blocks = 0;
    // Runs as long as the loader does, and for at least 20 blocks in case the loader finishes
    // before the audio has really begun.
    while (!done.load() || blocks < 20) {
        rig.block(in.left.data(), in.right.data(), outL.data(), outR.data(), 512);
        ASSERT_TRUE(ktest::allFinite(outL));
        ++blocks;
    }
    // After the join only one thread is left, so the last load and the block that follows have a
    // fixed order and Shake must end at 0, its value in the saved state.
    loader.join();
    manager.setBinaryParameterState(state.data(), static_cast<std::int32_t>(state.size()));
    rig.silence(512);
    EXPECT_EQ(rig.get("Shake"), 0.0f);
}

namespace {

// Runs silence in host blocks until the reverb rests or limit seconds have passed; returns the output.
StereoSignal silenceUntilRest(GridEffectRig& rig, double limit) {
    StereoSignal all;
    const AM_SpringReverb::SpringReverbVoice& v = *reverbOf(rig).voice;
    // The limit is rounded down to whole blocks: 120 s at 48000 Hz is 5625 blocks. Reaching it
    // looks the same as coming to rest, so callers must check resting themselves. A reverb already
    // at rest gives an empty signal.
    const auto blocks = static_cast<std::size_t>(limit * rig.sampleRate() / 1024.0);
    for (std::size_t b = 0; b < blocks && !v.resting; ++b) {
        const StereoSignal out = rig.silence(1024);
        all.left.insert(all.left.end(), out.left.begin(), out.left.end());
        all.right.insert(all.right.end(), out.right.begin(), out.right.end());
    }
    return all;
}

// All three are set at once and not ramped, so the first block already holds nothing but the
// springs' sound.
void wetOnly(GridEffectRig& rig, float decay) {
    rig.set("Dry", 0.0f, true);
    rig.set("Wet", 100.0f, true);
    rig.set("Decay", decay, true);
}

// Two reverbs fed alike, block by block, each block with the same random numbers (the rattle
// draws them from the process-wide generator).
struct Twins {
    // Keeps only the addresses, so both rigs must outlive the twins.
    Twins(GridEffectRig& a, GridEffectRig& b) : rigs{&a, &b} {}
    GridEffectRig* rigs[2];
    StereoSignal out[2];
    std::uint32_t seed = 1;

    // Output is appended to out from call to call, so positions in it count from the start or the
    // last clearOutput. The last block may be short: 600 frames in blocks of 256 run as 256, 256
    // and 88.
    void run(const StereoSignal& in, int blockFrames = 256) {
        for (std::size_t at = 0; at < in.frames(); at += static_cast<std::size_t>(blockFrames)) {
            const int frames = static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(blockFrames), in.frames() - at));
            // A new seed for each block, shared by both rigs, so the noise does not repeat from
            // block to block.
            ++seed;
            for (int i = 0; i < 2; ++i) {
                StereoSignal& o = out[i];
                o.left.resize(o.left.size() + static_cast<std::size_t>(frames));
                o.right.resize(o.right.size() + static_cast<std::size_t>(frames));
                // Set again before each rig's turn. Otherwise the second rig would go on from
                // where the first left the generator, and the two outputs would differ for no
                // reason of their own.
                AM_STD::setFastRandomState(seed, 0x9e3779b9u);
                // The output pointers are worked out after the resize, which may move the samples,
                // and point at the frames just added.
                rigs[i]->block(in.left.data() + at, in.right.data() + at,
                               o.left.data() + o.left.size() - frames,
                               o.right.data() + o.right.size() - frames, frames);
            }
        }
    }
    // Drops only the recorded output; the reverbs keep their state and the seed runs on.
    void clearOutput() {
        for (StereoSignal& o : out)
            o = StereoSignal();
    }
};

} // namespace

TEST_P(SpringReverbAtRate, ATailFarBelowHearingEndsInExactSilenceAndTheReverbRests) {
    for (float decay : {0.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(decay);
        GridEffectRig rig(reverb(), fs());
        wetOnly(rig, decay);
        // Cleared at start-up, it rests at once: exact silence.
        EXPECT_TRUE(reverbOf(rig).voice->resting);
        const StereoSignal before = rig.silence(static_cast<int>(seconds(0.5)));
        // Two peaks are never negative, so a sum of exactly 0 means both sides are zero in every
        // sample.
        EXPECT_EQ(ktest::peak(before.left) + ktest::peak(before.right), 0.0);
        const StereoSignal hit = rig.run(impulse(seconds(0.5), 0.8f, 0.6f));
        EXPECT_GT(ktest::peak(hit.left), 1e-3);
        EXPECT_FALSE(reverbOf(rig).voice->resting);
        // The recorded tail is not needed here; the check that follows tells rest from a time-out.
        silenceUntilRest(rig, 120.0);
        ASSERT_TRUE(reverbOf(rig).voice->resting);
        // Past the engine's latency carry (the chunk before the cut), exact silence.
        const StereoSignal after = rig.silence(static_cast<int>(seconds(2.0)));
        EXPECT_LT(ktest::peak(after.left) + ktest::peak(after.right), 1e-10);
        EXPECT_EQ(ktest::peak(after.left, GridEffectRig::kLatency), 0.0);
        EXPECT_EQ(ktest::peak(after.right, GridEffectRig::kLatency), 0.0);
        EXPECT_TRUE(reverbOf(rig).voice->resting);
        // Sound wakes it.
        const StereoSignal again = rig.run(impulse(seconds(0.2)));
        EXPECT_GT(ktest::peak(again.left), 1e-3);
        EXPECT_FALSE(reverbOf(rig).voice->resting);
    }
}

TEST_P(SpringReverbAtRate, ACutTailWasBelowMinus200DbAndTheNextNoteSoundsAsFromAClearedReverb) {
    for (float decay : {20.0f, 90.0f}) {
        SCOPED_TRACE(decay);
        GridEffectRig resting(reverb(), fs()), general(reverb(), fs());
        // This twin is kept from resting and goes on computing its tail, which makes it the
        // reference for what the cut removes.
        reverbOf(general).voice->mayRest = false;
        Twins twins(resting, general);
        for (GridEffectRig* rig : twins.rigs) {
            wetOnly(*rig, decay);
            rig->set("Width", 60.0f, true);
        }
        // Both cleared (the one that may rest then rests) just before the impulse.
        for (GridEffectRig* rig : twins.rigs)
            reverbOf(*rig).receiveMessage(nullptr, 89, 1, nullptr);
        twins.run(impulse(seconds(0.25), 0.9f, -0.7f));
        // Feeds silence until the first twin rests, for 120 s at most. Both are fed through the
        // twins, so their recordings stay aligned frame by frame.
        for (std::size_t b = 0;
             b < static_cast<std::size_t>(120.0 * fs() / 1024.0) && !reverbOf(resting).voice->resting; ++b)
            twins.run(StereoSignal(1024));
        ASSERT_TRUE(reverbOf(resting).voice->resting);
        // Adds frames after the cut; without them there might be nothing left to compare.
        twins.run(StereoSignal(4096));
        // The same up to the cut, then exact silence where the general step leaves under -200 dB.
        const StereoSignal& tail = twins.out[0];
        const StereoSignal& reference = twins.out[1];
        std::size_t cut = 0;
        // The cut is the first frame at which the twins differ. Equality is exact, so even a
        // difference in the last bit would move it forward and fail the checks below.
        while (cut < tail.frames() && tail.left[cut] == reference.left[cut] &&
               tail.right[cut] == reference.right[cut])
            ++cut;
        ASSERT_LT(cut, tail.frames());
        EXPECT_GT(cut, seconds(0.5));
        // The reference must still hold something past the cut, or the test would not show that a
        // tail was cut at all.
        EXPECT_GT(ktest::peak(reference.left, cut) + ktest::peak(reference.right, cut), 0.0);
        // A peak of 1e-10 is 20 log10(1e-10) = -200 dB.
        EXPECT_LT(ktest::peak(reference.left, cut), 1e-10);
        EXPECT_LT(ktest::peak(reference.right, cut), 1e-10);
        EXPECT_EQ(ktest::peak(tail.left, cut), 0.0);
        EXPECT_EQ(ktest::peak(tail.right, cut), 0.0);
        // The next note: the resting reverb sounds as the general one cleared just before it.
        reverbOf(general).receiveMessage(nullptr, 89, 1, nullptr);
        twins.clearOutput();
        twins.run(ktest::bothSides(ktest::sine(seconds(0.3), 330.0f, fs(), 0.4f)));
        twins.run(StereoSignal(seconds(0.5)));
        EXPECT_GT(ktest::peak(twins.out[0].left), 1e-2);
        // The engine's latency carry left before the clear: there they differ below -200 dB.
        const std::size_t L = GridEffectRig::kLatency;
        for (std::size_t k = 0; k < L; ++k) {
            EXPECT_LT(std::fabs(twins.out[0].left[k] - twins.out[1].left[k]), 1e-10f) << k;
            EXPECT_LT(std::fabs(twins.out[0].right[k] - twins.out[1].right[k]), 1e-10f) << k;
        }
        for (StereoSignal& o : twins.out) {
            o.left.erase(o.left.begin(), o.left.begin() + L);
            o.right.erase(o.right.begin(), o.right.begin() + L);
        }
        // With the latency carry removed, every sample must match bit for bit: waking from rest
        // must leave no trace that a full clear would not.
        EXPECT_EQ(twins.out[0].left, twins.out[1].left);
        EXPECT_EQ(twins.out[0].right, twins.out[1].right);
    }
}

TEST_P(SpringReverbAtRate, CoefficientsKeptBetweenChunksMatchThoseRecomputedEveryChunk) {
    struct Ramp {
        const char* name;
        float from, to;
    };
    for (const Ramp& r : {Ramp{"Drive", -12.0f, 24.0f}, Ramp{"Tone", 0.0f, 24.0f},
                          Ramp{"Tension", -25.0f, 25.0f}, Ramp{"Decay", 0.0f, 100.0f}}) {
        SCOPED_TRACE(r.name);
        GridEffectRig kept(reverb(), fs()), recomputed(reverb(), fs());
        // This twin works out its coefficients anew in each chunk. If the other kept a stale one
        // while a parameter moves, the outputs would part.
        reverbOf(recomputed).voice->recomputeEveryChunk = true;
        Twins twins(kept, recomputed);
        const StereoSignal tone = ktest::bothSides(ktest::sine(seconds(0.4), 250.0f, fs(), 0.3f));
        for (GridEffectRig* rig : twins.rigs) {
            rig->set("Dry", 0.0f, true);
            rig->set(r.name, r.from, true);
        }
        twins.run(tone);
        for (GridEffectRig* rig : twins.rigs)
            rig->set(r.name, r.to); // ramps over the next chunks
        // Short blocks follow the ramp closely, with the change still under way over many of them.
        twins.run(tone, 64);
        // Guards against two silent outputs passing as equal.
        EXPECT_GT(ktest::peak(twins.out[0].left), 1e-3);
        EXPECT_EQ(twins.out[0].left, twins.out[1].left);
        EXPECT_EQ(twins.out[0].right, twins.out[1].right);
    }
}
