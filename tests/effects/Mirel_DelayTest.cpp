#include "effects/Mirel_Delay.h"

#include "AudioMeasures.h"
#include "EffectCellRig.h"
#include "engine/AM_GridCircuit.h"
#include "engine/CircuitRig.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ktest::EffectCellRig;
namespace audio = ktest::audio;

namespace {

constexpr std::int32_t kDelayRigLatency = EffectCellRig::kLatency;

class DelayAtRate : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        fs = GetParam();
        delay = new Mirel_Delay(nullptr);
        rig = std::make_unique<EffectCellRig>(delay, fs, 64);
    }
    // Host frames in one sixteenth note at the rig's tempo.
    double sixteenth(double tempo = 120.0) const { return fs * 60.0 / (4.0 * tempo); }
    // Only the taps, one at a time, Wow off.
    void tapsOnly() {
        rig->set("Dry", 0.0f);
        rig->set("Wow", 0.0f);
    }
    // Level in dB of the left output against a sine's input level, measured after settling.
    double gainDb(float hz, std::size_t settle, std::size_t measure) {
        const std::size_t frames = settle + measure;
        std::vector<float> l = audio::sine(hz, fs, frames), r = l;
        const double in = audio::rmsDb(l, settle, frames);
        rig->process(l, r);
        return audio::rmsDb(l, settle, frames) - in;
    }
    Mirel_Delay::VoiceState& state() { return *delay->voice(); }
    // A second delay that takes the general step in silence too, both set alike: echoes that die
    // away within seconds, Wow as given.
    std::unique_ptr<EffectCellRig> generalTwin(float wow, Mirel_Delay*& general) {
        general = new Mirel_Delay(nullptr);
        auto twin = std::make_unique<EffectCellRig>(general, fs, 64);
        general->voice()->processesSilence = 1;
        for (EffectCellRig* r : {rig.get(), twin.get()}) {
            r->set("FeedB", 10.0f);
            r->set("CDel", 1.0f);
            r->set("CVol", 80.0f);
            r->set("Wow", wow);
        }
        return twin;
    }

    float fs = 44100.0f;
    Mirel_Delay* delay = nullptr;
    std::unique_ptr<EffectCellRig> rig;
};

INSTANTIATE_TEST_SUITE_P(Rates, DelayAtRate, ::testing::Values(44100.0f, 48000.0f));

} // namespace

TEST(Mirel_Delay, ElevenFloatRecordsOneFloatEachInTheBlock) {
    auto* delay = new Mirel_Delay(nullptr);
    EffectCellRig rig(delay, 44100.0f);
    EXPECT_STREQ(delay->name, "Delay1: Delay");
    EXPECT_STREQ(delay->getShortName(), "Delay1");
    EXPECT_EQ(delay->numParameters, 11);
    EXPECT_EQ(delay->getNumChannels(), 2);
    struct Row {
        const char *shortName, *longName;
        float lo, hi, def;
    };
    const Row rows[] = {{"LDel", "Left Delay", 1, 16, 2},  {"CDel", "Center Delay", 1, 16, 4},
                        {"RDel", "Right Delay", 1, 16, 4}, {"SVol", "Side Vol", 0, 100, 20},
                        {"CVol", "Center Vol", 0, 100, 0}, {"FeedB", "Feedback", 0, 100, 25},
                        {"HP", "HP", 0, 100, 0},           {"LP", "LP", 0, 100, 100},
                        {"Dry", "Dry", 0, 100, 100},       {"Wow", "Wow", 0, 100, 50},
                        {"Difus", "Diffuse", 0, 100, 0}};
    for (std::int32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo* p = delay->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].shortName);
        EXPECT_STREQ(p->longName, rows[i].longName);
        EXPECT_STREQ(p->unit, "");
        EXPECT_EQ(p->kind(), AM_ParamKind::kFloat);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, 0xfu);
        EXPECT_EQ(p->curvation, 0.5f);
        EXPECT_EQ(p->revision, i == 10 ? 1700u : 0u);
        const AM_NameSlot* names = nullptr;
        EXPECT_EQ(delay->getParameterValueNames(i, names), 0);
        EXPECT_EQ(delay->getParameterPointer(i), static_cast<float*>(delay->getSharedState()) + i);
        // The parameter manager put the default into the block.
        EXPECT_EQ(*static_cast<float*>(delay->getParameterPointer(i)), rows[i].def);
    }
    EXPECT_EQ(delay->getParameterInfo(11), nullptr);
    EXPECT_GE(delay->sharedMemory->size, Mirel_Delay::kSharedBlockBytes);
}

TEST_P(DelayAtRate, ImpulseComesBackLeftAfterAnEighthAndRightAfterAQuarter) {
    tapsOnly();
    const std::size_t frames = static_cast<std::size_t>(2.2 * sixteenth() * 4.0);
    std::vector<float> l = audio::impulse(frames, 0), r = l;
    rig->process(l, r);
    // One sixteenth is u doubled-rate samples; the taps sit 2u and 4u samples behind (plus the
    // line's one sample and the resamplers' few).
    const double u = sixteenth();
    const std::size_t left = audio::peakIndex(l, kDelayRigLatency + 100);
    const std::size_t right = audio::peakIndex(r, kDelayRigLatency + 100);
    EXPECT_GE(static_cast<double>(left - kDelayRigLatency), 2.0 * u);
    EXPECT_LE(static_cast<double>(left - kDelayRigLatency), 2.0 * u + 6.0);
    EXPECT_GE(static_cast<double>(right - kDelayRigLatency), 4.0 * u);
    EXPECT_LE(static_cast<double>(right - kDelayRigLatency), 4.0 * u + 6.0);
    // Side Vol 20: each echo is the mid signal at a fifth.
    const float echo = audio::peak(std::vector<float>(l.begin() + 100, l.end()));
    EXPECT_GT(echo, 0.1f);
    EXPECT_LT(echo, 0.2f * 1.4143f + 0.01f);
    EXPECT_EQ(state().tapLeft, static_cast<float>(2.0 * u * 2.0));
}

TEST_P(DelayAtRate, WowSwingsTheTapsAtItsRate) {
    rig->set("Wow", 50.0f);
    const double u2 = 2.0 * sixteenth(); // doubled-rate samples per sixteenth
    const double seconds = 4.0;
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    double minL = 1e9, maxL = -1e9, minC = 1e9, maxC = -1e9, minR = 1e9, maxR = -1e9;
    int signChanges = 0;
    double previous = 0.0;
    const int blocks = static_cast<int>(seconds * fs / 64.0);
    for (int b = 0; b < blocks; ++b) {
        rig->process(l, r);
        const double dl = state().tapLeft - 2.0 * u2;
        const double dc = state().tapCenter - 4.0 * u2;
        const double dr = state().tapRight - 4.0 * u2;
        minL = std::min(minL, dl), maxL = std::max(maxL, dl);
        minC = std::min(minC, dc), maxC = std::max(maxC, dc);
        minR = std::min(minR, dr), maxR = std::max(maxR, dr);
        if (b > 0 && (dl > 0.0) != (previous > 0.0)) ++signChanges;
        previous = dl;
    }
    EXPECT_NEAR(maxL, 37.5, 0.1);
    EXPECT_NEAR(minL, -37.5, 0.1);
    EXPECT_NEAR(maxR, 37.5, 0.1);
    EXPECT_NEAR(minR, -37.5, 0.1);
    EXPECT_NEAR(maxC, 28.75, 0.3); // float taps near 44100 glide in steps below their ulp
    EXPECT_NEAR(minC, -28.75, 0.3);
    // 2 x (0.7 + 0.2 x 0.25) = 1.5 Hz: two sign changes per cycle.
    EXPECT_NEAR(signChanges, 2.0 * 1.5 * seconds, 1.0);
}

TEST_P(DelayAtRate, LongTimesHoldAtTheEndOfTheLine) {
    tapsOnly();
    rig->set("LDel", 16.0f);
    rig->setTempo(60.0);
    const std::size_t frames = 131072 + 4000;
    std::vector<float> l = audio::impulse(frames, 0), r = l;
    rig->process(l, r);
    EXPECT_EQ(state().tapLeft, 262143.0f);
    // 262143 samples behind the last written one at twice the rate: the line's full length.
    const std::size_t left = audio::peakIndex(l, kDelayRigLatency + 100);
    EXPECT_GE(left - kDelayRigLatency, 131072u);
    EXPECT_LE(left - kDelayRigLatency, 131072u + 4u);
    EXPECT_GT(std::fabs(l[left]), 0.05f);
}

TEST_P(DelayAtRate, EachRepeatIsTwelveDecibelsLowerAtFeedback25) {
    tapsOnly();
    rig->set("SVol", 100.0f);
    rig->set("FeedB", 25.0f);
    rig->set("LP", 100.0f);
    rig->set("HP", 0.0f);
    rig->setTempo(240.0);
    const std::size_t quarter = static_cast<std::size_t>(4.0 * sixteenth(240.0));
    std::vector<float> l = audio::impulse(quarter * 4 + 200, 0), r = l;
    rig->process(l, r);
    std::vector<double> repeats;
    for (int k = 1; k <= 3; ++k) {
        const std::size_t at = kDelayRigLatency + k * quarter;
        repeats.push_back(audio::rmsDb(r, at - 40, at + 80));
    }
    EXPECT_NEAR(repeats[1] - repeats[0], -12.04, 0.3);
    EXPECT_NEAR(repeats[2] - repeats[1], -12.04, 0.3);
}

// Corners of the feedback filters, heard through the left tap: coefficients computed at the host
// rate act at twice it, so each corner (-3 dB) is heard an octave up. At 250 BPM the tap sits on a
// whole sample at both rates, so its interpolation adds no low-pass of its own.
TEST_P(DelayAtRate, FilterCornersLieAnOctaveAboveTheirNominalFrequencies) {
    struct Case {
        float lp, hp, hz;
        double db;
    };
    const Case cases[] = {
        {100, 0, 1000.0f, 0.0},          {100, 0, 12000.0f, 0.0}, // LP 100: no low-pass at all
        {0, 0, 2.0f * 207.65f, -3.01},                            // LP 0: 208 Hz
        {100, 0, 20.0f, -3.01},                                   // HP 0: 10 Hz
        {100, 50, 2.0f * 240.5f, -3.01}, {100, 100, 2.0f * 1174.7f, -3.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LP " << c.lp << " HP " << c.hp << " at " << c.hz << " Hz");
        delay = new Mirel_Delay(nullptr);
        rig = std::make_unique<EffectCellRig>(delay, fs, 64);
        tapsOnly();
        rig->set("SVol", 100.0f);
        rig->set("FeedB", 0.0f);
        rig->set("LDel", 1.0f);
        rig->set("LP", c.lp);
        rig->set("HP", c.hp);
        rig->setTempo(250.0);
        const std::size_t settle = static_cast<std::size_t>(sixteenth(250.0)) + 4000;
        // L = R: the line takes the mid signal, 3 dB above each side.
        EXPECT_NEAR(gainDb(c.hz, settle, static_cast<std::size_t>(fs / 2)) - 3.01, c.db, 0.3);
    }
}

TEST_P(DelayAtRate, LowPassOpensTowardsOneHundredAndFadesFromSeventyFive) {
    double previous = -100.0;
    for (float lp : {50.0f, 75.0f, 80.0f, 90.0f, 100.0f}) {
        SCOPED_TRACE(lp);
        delay = new Mirel_Delay(nullptr);
        rig = std::make_unique<EffectCellRig>(delay, fs, 64);
        tapsOnly();
        rig->set("SVol", 100.0f);
        rig->set("FeedB", 0.0f);
        rig->set("LDel", 1.0f);
        rig->set("LP", lp);
        rig->setTempo(250.0);
        const double db = gainDb(12000.0f, static_cast<std::size_t>(sixteenth(250.0)) + 2000, 8000) - 3.01;
        EXPECT_GT(db, previous + 0.2);
        previous = db;
    }
    EXPECT_NEAR(previous, 0.0, 0.3);
}

TEST_P(DelayAtRate, DryAlonePassesTheInputAtUnchangedLevelBelowTenKilohertz) {
    rig->set("SVol", 0.0f);
    rig->set("CVol", 0.0f);
    rig->set("FeedB", 0.0f);
    for (float hz : {50.0f, 440.0f, 1000.0f, 5000.0f, 10000.0f}) {
        SCOPED_TRACE(hz);
        EXPECT_NEAR(gainDb(hz, 2000, 8192), 0.0, 0.1);
    }
}

TEST_P(DelayAtRate, TempoChangeGlidesTheTapsWithoutAClick) {
    rig->set("Dry", 0.0f);
    rig->set("Wow", 0.0f);
    rig->set("SVol", 100.0f);
    const std::size_t frames = static_cast<std::size_t>(sixteenth() * 3.0);
    std::vector<float> l = audio::sine(100.0f, fs, frames), r = l;
    rig->process(l, r);
    const float steady = audio::largestStep(l, frames / 2, frames);
    // 120 to 124 BPM moves the left tap by about 0.8 cycles of the tone; across one chunk.
    rig->setTempo(124.0);
    std::vector<float> l2 = audio::sine(100.0f, fs, 4096), r2 = l2;
    rig->process(l2, r2);
    EXPECT_GT(steady, 0.005f);
    EXPECT_LT(audio::largestStep(l2), 10.0f * steady);
    EXPECT_LT(audio::largestStep(l2), 0.1f);
    EXPECT_NEAR(state().tapLeft, 2.0f * 2.0f * static_cast<float>(sixteenth(124.0)), 0.1f);
}

TEST_P(DelayAtRate, FirstChunkAfterAResetStartsFromAnEmptyLine) {
    rig->set("FeedB", 90.0f);
    rig->set("CVol", 100.0f);
    std::vector<float> l = audio::noise(static_cast<std::size_t>(fs), 7), r = l;
    rig->process(l, r);
    rig->set("LDel", 1.0f);
    rig->set("Wow", 0.0f);
    rig->reset();
    // The taps start on their targets and the line is empty: silence stays silent, and an
    // impulse comes back one sixteenth later.
    std::vector<float> sl = audio::impulse(4000 + static_cast<std::size_t>(sixteenth() * 1.5), 4000), sr = sl;
    rig->process(sl, sr);
    EXPECT_EQ(state().tapLeft, static_cast<float>(2.0 * sixteenth()));
    for (std::size_t k = 0; k < 4000; ++k)
        ASSERT_EQ(sl[k], 0.0f) << k;
    const std::size_t echo = audio::peakIndex(sl, 4000 + kDelayRigLatency + 100);
    EXPECT_GE(static_cast<double>(echo - 4000 - kDelayRigLatency), sixteenth());
    EXPECT_LE(static_cast<double>(echo - 4000 - kDelayRigLatency), sixteenth() + 6.0);
}

TEST_P(DelayAtRate, DiffuseChangesNothing) {
    std::vector<float> input = audio::noise(20000, 3);
    std::vector<float> a = input, ar = input;
    rig->process(a, ar);
    auto* other = new Mirel_Delay(nullptr);
    EffectCellRig second(other, fs, 64);
    second.set("Difus", 100.0f);
    std::vector<float> b = input, br = input;
    second.process(b, br);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ar, br);
}

TEST_P(DelayAtRate, RandomParametersStayFinite) {
    std::mt19937 rng(99);
    std::vector<float> l = audio::noise(512, 5, 1.0f), r = l;
    for (int round = 0; round < 150; ++round) {
        for (std::int32_t i = 0; i < Mirel_Delay::kParameterCount; ++i) {
            const ParameterInfo* p = delay->getParameterInfo(i);
            std::uniform_real_distribution<float> d(p->minValue, p->maxValue);
            rig->set(p->shortName, d(rng));
        }
        if (round % 7 == 0) rig->setTempo(std::uniform_real_distribution<double>(20.0, 999.0)(rng));
        std::vector<float> bl = l, br = r;
        rig->process(bl, br);
        ASSERT_TRUE(audio::allFinite(bl) && audio::allFinite(br)) << round;
        ASSERT_LT(audio::peak(bl), 1000.0f) << round;
    }
}

TEST_P(DelayAtRate, ChunksAllocateNothing) {
    std::vector<float> l = audio::noise(4096, 8), r = l, outL(4096), outR(4096);
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096); // first block: the engine's idle work
    ktest::AllocationCounter counter;
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    rig->set("LDel", 5.0f);
    rig->setTempo(133.0);
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    rig->reset();
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    EXPECT_EQ(counter.count(), 0);
}

// Before the first reset there is no line record: the effect passes its input through.
TEST(Mirel_Delay, ChunkBeforeTheFirstResetPassesTheInputThrough) {
    ktest::CircuitRig rig;
    auto* grid = rig.setRoot(new AM_GridCircuit(&rig.owner));
    auto* delay = new Mirel_Delay(&rig.owner);
    grid->add(delay);
    rig.engage(44100.0f);
    ASSERT_NE(delay->voice()->sharedBlock, nullptr);
    ASSERT_EQ(delay->voice()->mainLine, nullptr);
    rig.refresh();
    rig.chunk(0.25f);
    EXPECT_EQ(rig.context.work[0][0], 0.25f);
    EXPECT_EQ(rig.context.work[1][63], 0.25f);
    delay->reset();
    EXPECT_NE(delay->voice()->mainLine, nullptr);
    rig.chunk(0.25f);
    EXPECT_NE(rig.context.work[0][63], 0.25f); // now the resampler and the line are in the path
}

TEST_P(DelayAtRate, SilentChunksOnAnEmptyLineAreSkippedBitForBit) {
    Mirel_Delay* general = nullptr;
    const auto reference = generalTwin(100.0f, general); // the taps keep swinging through the silence
    auto bits = [](const std::vector<float>& x) {
        std::vector<std::uint32_t> b(x.size());
        std::memcpy(b.data(), x.data(), x.size() * sizeof(float));
        return b;
    };
    // A burst, a silence longer than the line and its echoes, a second burst and its echoes.
    const std::size_t quiet = static_cast<std::size_t>(12.0 * fs);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<float> burst =
            audio::noise(static_cast<std::size_t>(0.2 * fs), 11 + static_cast<unsigned>(round));
        burst.resize(burst.size() + quiet, 0.0f);
        std::vector<float> l = burst, r = burst, gl = burst, gr = burst;
        rig->process(l, r);
        reference->process(gl, gr);
        EXPECT_GT(audio::peak(l), 0.1f);
        EXPECT_EQ(bits(l), bits(gl));
        EXPECT_EQ(bits(r), bits(gr));
        // The line is known to be empty: the chunks of silence take the skipping path.
        EXPECT_EQ(state().quietWrites, Mirel_Delay::kLineLength);
        EXPECT_EQ(state().tapCenter, general->voice()->tapCenter);
        EXPECT_EQ(state().wowPhase, general->voice()->wowPhase);
        EXPECT_EQ(state().mainLine->writeIndex, general->voice()->mainLine->writeIndex);
    }
}

// The filters' coefficients are made when their settings or the rate move, not in every chunk nor
// in the chunks of silence, and the taps that stand through a silence stay bit for bit where the
// general step leaves them.
TEST_P(DelayAtRate, FilterCoefficientsAreMadeOnlyWhenTheirSettingsMoveAndRestingChunksMakeNone) {
    Mirel_Delay* general = nullptr;
    const auto reference = generalTwin(0.0f, general); // the taps stand at their targets
    auto run = [&](std::vector<float> input) {
        std::vector<float> l = input, r = input, gl = input, gr = input;
        rig->process(l, r);
        reference->process(gl, gr);
        EXPECT_EQ(0, std::memcmp(l.data(), gl.data(), l.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(r.data(), gr.data(), r.size() * sizeof(float)));
        EXPECT_EQ(state().tapLeft, general->voice()->tapLeft);
        EXPECT_EQ(state().tapCenter, general->voice()->tapCenter);
        EXPECT_EQ(state().tapRight, general->voice()->tapRight);
        EXPECT_EQ(state().mainLine->writeIndex, general->voice()->mainLine->writeIndex);
    };
    const std::size_t quiet = static_cast<std::size_t>(12.0 * fs);
    run(std::vector<float>(quiet, 0.0f)); // the first chunk after the reset takes the general step
    EXPECT_EQ(state().filterUpdates, 1u);
    std::vector<float> burst = audio::noise(static_cast<std::size_t>(0.2 * fs), 5);
    run(burst);
    EXPECT_EQ(state().filterUpdates, 1u);
    run(std::vector<float>(quiet, 0.0f)); // the echoes die away, then the line rests
    EXPECT_EQ(state().quietWrites, Mirel_Delay::kLineLength);
    EXPECT_EQ(state().filterUpdates, 1u);
    for (EffectCellRig* r : {rig.get(), reference.get()})
        r->set("HP", 30.0f);
    run(std::vector<float>(quiet / 4, 0.0f)); // a resting line filters nothing
    EXPECT_EQ(state().filterUpdates, 1u);
    run(burst);
    EXPECT_EQ(state().filterUpdates, 2u);
    for (EffectCellRig* r : {rig.get(), reference.get()})
        r->set("LP", 60.0f);
    run(burst);
    EXPECT_EQ(state().filterUpdates, 3u);
}

// Echoes fed back at half level fall below -200 dB within seconds but would take a minute to
// reach the smallest float; once the whole line is below that level the tail is cut to exact
// zero and the line rests.
TEST_P(DelayAtRate, ATailBelowMinus200DbIsCutToSilenceAndTheLineRests) {
    tapsOnly();
    rig->set("FeedB", 50.0f);
    rig->set("CDel", 1.0f);
    rig->set("CVol", 80.0f);
    const std::size_t frames = static_cast<std::size_t>(14.0 * fs);
    std::vector<float> l = audio::impulse(frames, 0), r = l;
    rig->process(l, r);
    EXPECT_GT(audio::peak(l), 0.1f);
    std::size_t last = 0;
    for (std::size_t i = 0; i < frames; ++i)
        if (l[i] != 0.0f || r[i] != 0.0f) last = i;
    EXPECT_LT(static_cast<double>(last), 11.0 * fs) << "the tail still runs";
    EXPECT_LT(std::fabs(l[last]) + std::fabs(r[last]), 1e-9f) << "an echo above the floor was cut";
    EXPECT_EQ(state().quietWrites, Mirel_Delay::kLineLength);
    EXPECT_EQ(state().lowpass, 0.0f);
    EXPECT_EQ(state().highpassY1, 0.0f);
}
