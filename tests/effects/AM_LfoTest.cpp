/*
 * Runs one LFO module in a small rig and checks what it renders, keeps and sends: its parameter
 * table, periods, wave shapes, fade, random draws and gate messages. A test sets parameters
 * through LfoRig, often gates a voice to start its cycle at a known phase, then calls chunk(),
 * which renders 16 values of four samples each and moves the rig's time on. Results are read from
 * the output windows, from the voice's state or from the listener's message list. A restart sends
 * a gate of its own, so tests that count changes clear the list after the first gate.
 */
#include "effects/AM_Lfo.h"

#include "params/AM_GateMessages.h"
#include "params/AM_SyncLists.h"
#include "params/AM_VoiceServices.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Records the gate messages that reach it.
class GateListener : public AM_AudioObject {
public:
    GateListener(AM_AudioObjectOwner* owner, const char* name) : AM_AudioObject(owner, name) {
        messageMask |= AM_GateMessage::kReceivers;
    }
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind == AM_GateMessage::kGateOn || kind == AM_GateMessage::kGateOff)
            messages.push_back({kind, index, data == nullptr});
        AM_AudioObject::receiveMessage(sender, kind, index, data);
    }
    struct Message {
        std::int32_t kind, voice;
        // True when the message came with a null data pointer, which the gate message test
        // requires.
        bool noData;
    };
    std::vector<Message> messages;
};

// An LFO configured as the product configures both of its LFOs.
struct LfoRig {
    explicit LfoRig(float rate, std::int32_t voices = 2, const char* name = "LFO1: LFO1")
        : rig(rate, voices) {
        lfo = &rig.add<AM_Lfo>(name);
        lfo->clearModuleFlags(AM_ModuleFlag::kBypassable);
        lfo->setProcessMode(1);
        lfo->setFadeCurve(1);
        lfo->setDelayScale(2.5f);
        // Joins the rig before it is engaged, so the listener is in place when the first gate is
        // sent.
        listener = &rig.add<GateListener>("Lis: Listener");
        rig.engage();
        src = ktest::VoiceModuleRig::sourceOf(*lfo);
        set(AM_Lfo::kDepthModDepth, 0); // full depth without a depth source
    }
    void set(std::int32_t index, float value) { rig.setParam(*lfo, index, value); }
    // Renders one voice, then moves time on. The windows still hold the rendered values
    // afterwards, so tests read them after this call. To render two voices in the same chunk, call
    // the rig directly and advance once.
    void chunk(std::int32_t voice = 0) {
        rig.run(*lfo, voice);
        rig.advance();
    }
    float tri(int i) const { return rig.value(src, i); }
    AM_LfoVoice& state(std::int32_t voice = 0) { return *lfo->voiceAt(voice); }
    // Seconds of upward zero crossings of the triangle (interpolated), over up to seconds of audio.
    std::vector<double> upCrossings(double seconds, std::int32_t voice = 0) {
        std::vector<double> at;
        const double perValue = 4.0 / rig.ctx().sampleRate;
        // Whole chunks, plus one for the part cut off by the cast: one second at 44100 Hz is
        // 689.06 chunks, so 690 are run.
        const std::int64_t chunks = static_cast<std::int64_t>(seconds / (16 * perValue)) + 1;
        float previous = 0.0f;
        std::int64_t n = 0;
        for (std::int64_t c = 0; c < chunks; ++c) {
            chunk(voice);
            for (int i = 0; i < 16; ++i, ++n) {
                const float v = tri(i);
                // The first value has no predecessor and is skipped. The crossing is placed
                // between the two values by their sizes: from -0.25 to 0.75 it lies 0.25 of a
                // value after the earlier one, so periods are measured finer than the four-sample
                // grid.
                if (n > 0 && previous < 0.0f && v >= 0.0f)
                    at.push_back((static_cast<double>(n - 1) + previous / (previous - v)) * perValue);
                previous = v;
            }
        }
        return at;
    }

    ktest::VoiceModuleRig rig;
    AM_Lfo* lfo = nullptr;
    GateListener* listener = nullptr;
    std::int32_t src = 0;
};

class AM_LfoRate : public ::testing::TestWithParam<float> {};
INSTANTIATE_TEST_SUITE_P(Rates, AM_LfoRate, ::testing::Values(44100.0f, 48000.0f));

// The expected rate, worked out apart from the LFO. Values -3 to -1 pick a free rate at index sync
// + 3, whatever the tempo; from 0 up, the table's cycles per quarter note are scaled by quarter
// notes per second.
double syncHz(std::int32_t sync, double tempo) {
    const double free[3] = {10.0, 1.0, 0.1};
    return sync < 0 ? free[sync + 3] : AM_SyncNoteRates[sync] * tempo / 60.0;
}

} // namespace

TEST(AM_Lfo, ParameterTableMatchesItsDataTableAndNamesPickTheDefaults) {
    struct Row {
        const char* s;
        const char* l;
        std::uint32_t type;
        float lo, hi, def;
        std::uint32_t flags;
    };
    const Row rows[] = {
        {"Sync", "Sync", 0, -3, 23, 2, 0x4},
        {"Trig", "Restart", 0, 0, 3, 1, 0x4},
        {"Sym", "Symmetry", 1, 0, 100, 50, 0xF},
        {"Phse", "Phase", 1, 0, 100, 0, 0xF},
        {"VMet", "ValueMeter", 3, -1, 1, 0, 0},
        {"Polar", "Polarity", 0, 0, 1, 0, 0},
        {"Swing", "Swing", 1, 0, 100, 0, 0xF},
        {"Dly", "Delay", 1, 0, 100, 0, 0xF},
        {"DMS1", "DepthMod Src1", 0, 0, 0, 0, 0x60014},
        {"DMD1", "DepthMod Dpt1", 1, 0, 100, 100, 0xF},
        {"Rate", "Rate", 1, -5, 5, 0, 0xF},
        {"FMS1", "FreqMod Src1", 0, 0, 0, 0, 0x14},
        {"FMD1", "FreqMod Dpt", 1, -5, 5, 0, 0xF},
    };
    ktest::VoiceModuleRig rig;
    // The two modules differ only in name, and the name decides the defaults of Sync and DepthMod
    // Dpt1. The rows above hold those of LFO1.
    AM_Lfo& one = rig.add<AM_Lfo>("LFO1: LFO1");
    AM_Lfo& two = rig.add<AM_Lfo>("LFO2: LFO2");
    rig.engage();
    ASSERT_EQ(one.numParameters, 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo* p = one.getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].s);
        EXPECT_STREQ(p->longName, rows[i].l);
        EXPECT_EQ(p->type, rows[i].type);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, rows[i].flags);
        EXPECT_EQ(p->curvation, 0.5f);
    }
    // LFO1: "1/16" at full depth; LFO2: "1/1" at depth 0.
    EXPECT_EQ(two.getParameterInfo(AM_Lfo::kSync)->defaultValue, 6.0f);
    EXPECT_EQ(two.getParameterInfo(AM_Lfo::kDepthModDepth)->defaultValue, 0.0f);
    // The defaults must also have reached the parameter block that the LFO reads, not just the
    // table that describes them.
    const auto* p1 = static_cast<AM_LfoParams*>(one.sharedState);
    const auto* p2 = static_cast<AM_LfoParams*>(two.sharedState);
    EXPECT_EQ(p1->sync, 2);
    EXPECT_EQ(p1->depthModDepth, 100.0f);
    EXPECT_EQ(p2->sync, 6);
    EXPECT_EQ(p2->depthModDepth, 0.0f);

    const AM_NameSlot* names = nullptr;
    // One name for each value from -3 to 23, which makes 27. The names start at index 0, so a
    // value's name is found at value + 3.
    ASSERT_EQ(one.getParameterValueNames(AM_Lfo::kSync, names), 27);
    EXPECT_EQ(names, AM_SyncTimeNoteNames);
    EXPECT_STREQ(names[2 + 3], "1/16");
    EXPECT_STREQ(names[6 + 3], "1/1");
    ASSERT_EQ(one.getParameterValueNames(AM_Lfo::kRestart, names), 4);
    EXPECT_STREQ(names[2], "single");
    ASSERT_EQ(one.getParameterValueNames(AM_Lfo::kPolarity, names), 2);
    EXPECT_STREQ(names[1], "positive");
    EXPECT_EQ(one.getParameterValueNames(AM_Lfo::kRate, names), 0);
    EXPECT_NE(one.getParameterPointer(AM_Lfo::kValueMeter), nullptr);
    // 13 is one past the last parameter and gives null.
    EXPECT_EQ(one.getParameterPointer(13), nullptr);
}

TEST(AM_Lfo, NamesItsFourOutputsAfterTheShortName) {
    LfoRig l(44100.0f);
    const char* expected[4] = {"LFO1 Tri", "LFO1 Sqr", "LFO1 Rnd", "LFO1 Sine"};
    for (int i = 0; i < 4; ++i) {
        ModulationSourceName out;
        l.lfo->getOutputInfo(i, out);
        EXPECT_STREQ(out.name, expected[i]);
        // The triangle's flags differ from the others' in one bit, 0x800000.
        EXPECT_EQ(out.flags, i == 0 ? 0x8A0003u : 0xA0003u);
        EXPECT_EQ(out.valueCount, 1);
    }
    ModulationSourceName other;
    // An index past the four outputs falls back to the first one's name.
    l.lfo->getOutputInfo(7, other);
    EXPECT_STREQ(other.name, "LFO1 Tri");
    EXPECT_EQ(l.lfo->numOutputs, 4);
    EXPECT_EQ(l.lfo->getMessageMask() & 0x1040020u, 0x40020u); // bypass switch dropped by the product
    EXPECT_EQ(static_cast<AM_LfoParams*>(l.lfo->sharedState)->outputIndex, l.lfo->firstOutput);
}

TEST_P(AM_LfoRate, EverySyncValueGivesItsPeriodAtOneHundredTwentyBpm) {
    for (std::int32_t sync = -3; sync <= 23; ++sync) {
        SCOPED_TRACE(AM_SyncTimeNoteNames[sync + 3]);
        LfoRig l(GetParam(), 1);
        l.set(AM_Lfo::kSync, static_cast<float>(sync));
        const double period = 1.0 / syncHz(sync, 120.0);
        // The triangle starts at -1 and crosses zero a quarter into each cycle, at 0.25, 1.25 and
        // 2.25 periods. A run of 3.2 periods therefore holds the three crossings asked for below,
        // and their mean spacing is the period.
        const std::vector<double> at = l.upCrossings(3.2 * period);
        ASSERT_GE(at.size(), 3u);
        const double measured = (at.back() - at.front()) / static_cast<double>(at.size() - 1);
        EXPECT_NEAR(measured, period, period * 1e-4 + 1e-6);
    }
}

TEST(AM_Lfo, RateAndFreqModGoThroughThePolynomialPowerOfTwo) {
    struct Case {
        float rate, fmDepth, fmSource;
        float expected; // 2^n (1 + 0.69606566 f + 0.22449434 f^2 + 0.07944024 f^3), n the integer below x
    };
    // The fraction f must lie in 0 to 1, with n the integer below the exponent. For f = 0.5 the
    // polynomial gives 1.41409, close to the square root of two.
    auto poly = [](int n, float f) {
        return std::ldexp(((0.07944024f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f, n);
    };
    // The exponent x is source x depth + rate. Negative values round down and not towards zero:
    // -2.5 splits into n = -3 and f = 0.5, which gives 1.41409 / 8 = 0.1768.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f},
        {2.5f, 0.0f, 0.0f, poly(2, 0.5f)},
        {-2.5f, 0.0f, 0.0f, poly(-3, 0.5f)},
        {-1.0f, 3.0f, 0.5f, poly(0, 0.5f)},   // x = 0.5 x 3 - 1
        {1.0f, -4.0f, 0.75f, poly(-2, 0.0f)}, // x = -2
        {0.25f, 0.0f, 0.0f, poly(0, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        LfoRig l(44100.0f, 1);
        l.set(AM_Lfo::kSync, -2); // "1s": base 4 / sample rate
        l.set(AM_Lfo::kRate, c.rate);
        l.set(AM_Lfo::kFreqModDepth, c.fmDepth);
        l.set(AM_Lfo::kFreqModSource, 60);
        // The whole window is filled, so the frequency source stands still through the chunk and
        // all 16 increments are the same.
        for (float& v : l.rig.ctx().modWindows[60])
            v = c.fmSource;
        l.chunk();
        const double inc = 4.0 / 44100.0 * c.expected;
        EXPECT_NEAR(l.state().phase, 16.0 * inc, 1e-9);
    }
}

TEST(AM_Lfo, PhaseIncrementIsCappedAtATenthOfACycle) {
    {
        LfoRig l(44100.0f, 1);
        l.set(AM_Lfo::kSync, -3); // "0.1s"
        // The top rate multiplies by 2^5 = 32. From 10 Hz this gives 0.029 of a cycle per value,
        // still below the cap, so the full rate must come through.
        l.set(AM_Lfo::kRate, 5);
        l.chunk();
        EXPECT_NEAR(l.state().phase / 16.0, 10.0 * 4.0 / 44100.0 * 32.0, 1e-9); // 0.029 per value
    }
    {
        LfoRig l(44100.0f, 1);
        l.set(AM_Lfo::kSync, 0); // "1/64"
        l.set(AM_Lfo::kRate, 5);
        // A sixty-fourth at 200 bpm is 53.3 Hz, and times 32 it would step 0.155 of a cycle per
        // value. The cap holds it at 0.1, so the four values of one unit move the phase by 0.4.
        l.rig.setTempo(200);
        l.rig.run(*l.lfo, 0, 0, 1);
        EXPECT_NEAR(l.state().phase, 0.4, 1e-12);
    }
}

TEST(AM_Lfo, SymmetryZeroFallsAllCycleAndOneHundredRisesAllCycle) {
    for (float symmetry : {0.0f, 100.0f}) {
        SCOPED_TRACE(symmetry);
        LfoRig l(44100.0f, 1);
        l.set(AM_Lfo::kSync, -3); // 10 Hz
        l.set(AM_Lfo::kSymmetry, symmetry);
        l.rig.gate(0, AM_GateKind::kGateOn);
        // Drops the gate forced by the restart. With no second half to enter, no further message
        // may follow.
        l.listener->messages.clear();
        std::int32_t rises = 0, falls = 0;
        // Where the cycle starts: at the top when it only falls, at the bottom when it only rises.
        // The first comparison then does not count as a move the wrong way.
        float previous = symmetry == 0.0f ? 1.0f : -1.0f;
        // 200 chunks at 10 Hz are 2.9 cycles with two wraps, so the limit of 30 below leaves room
        // for a few values the wrong way at each wrap but not for a half that runs backwards.
        for (int c = 0; c < 200; ++c) {
            l.chunk();
            for (int i = 0; i < 16; ++i) {
                const float t = l.tri(i);
                EXPECT_EQ(l.rig.value(l.src + 1, i), symmetry == 0.0f ? 1.0f : -1.0f);
                if (t > previous) ++rises;
                if (t < previous) ++falls;
                previous = t;
            }
        }
        // Only the wrap of each cycle goes the other way.
        EXPECT_LT(symmetry == 0.0f ? rises : falls, 30);
        EXPECT_TRUE(l.listener->messages.empty()); // the gate never changes
    }
}

TEST(AM_Lfo, SwingOneHundredSplitsEachPairThreeToOne) {
    LfoRig l(48000.0f, 1);
    l.set(AM_Lfo::kSync, -2); // 1 Hz: a pair takes 2 s
    l.set(AM_Lfo::kSwing, 100);
    l.rig.gate(0, AM_GateKind::kGateOn);
    std::vector<double> starts; // square falling to -1: a cycle begins
    float previous = -1.0f;
    std::int64_t n = 0;
    // Nine seconds hold four whole pairs. The very first cycle start is not recorded, since the
    // square is already at -1 there.
    for (int c = 0; c < 48000 * 9 / 64; ++c) {
        l.chunk();
        for (int i = 0; i < 16; ++i, ++n) {
            const float sq = l.rig.value(l.src + 1, i);
            if (previous > 0.0f && sq < 0.0f) starts.push_back(n * 4.0 / 48000.0);
            previous = sq;
        }
    }
    ASSERT_GE(starts.size(), 6u);
    // Steps by two starts, a pair at a time. The pair keeps its 2 s while swing divides it into
    // 1.5 s and 0.5 s; taking the larger over the smaller lets either cycle be the long one.
    for (std::size_t k = 0; k + 2 < starts.size(); k += 2) {
        const double first = starts[k + 1] - starts[k];
        const double second = starts[k + 2] - starts[k + 1];
        EXPECT_NEAR(first + second, 2.0, 2e-3);
        EXPECT_NEAR(std::max(first, second) / std::min(first, second), 3.0, 0.01);
    }
}

TEST(AM_Lfo, PositivePolarityKeepsAllFourOutputsInZeroToOne) {
    LfoRig l(44100.0f, 1);
    l.set(AM_Lfo::kSync, -3);
    l.set(AM_Lfo::kPolarity, 1);
    l.rig.gate(0, AM_GateKind::kGateOn);
    // Both begin at the far end of the range, so the first values replace them. The last two
    // checks then show that the outputs really reach both ends and do not merely stay inside.
    float lowest = 1.0f, highest = 0.0f;
    for (int c = 0; c < 300; ++c) {
        l.chunk();
        for (int o = 0; o < 4; ++o)
            for (float v : l.rig.span(l.src + o)) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        for (int i = 0; i < 16; ++i) {
            const float sq = l.rig.value(l.src + 1, i);
            EXPECT_TRUE(sq == 0.0f || sq == 1.0f);
        }
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
}

TEST(AM_Lfo, SineFollowsSinOfTheCyclePosition) {
    LfoRig l(44100.0f, 1);
    l.set(AM_Lfo::kSync, -2);
    l.rig.gate(0, AM_GateKind::kGateOn);
    double worst = 0.0;
    for (int c = 0; c < 44100 / 64 * 2; ++c) {
        l.chunk();
        for (int i = 0; i < 16; ++i) {
            // Symmetry 50: the triangle gives the position back (4g - 1 rising, 3 - 4g falling).
            const float t = l.tri(i);
            // The triangle takes each height twice per cycle, so the square's sign tells the
            // halves apart. A height of 0 is position 0.25 when rising, where the sine is 1, and
            // 0.75 when falling, where it is -1.
            const bool rising = l.rig.value(l.src + 1, i) < 0.0f;
            const double g = rising ? (t + 1.0) / 4.0 : (3.0 - t) / 4.0;
            worst = std::max(worst, std::fabs(l.rig.value(l.src + 3, i) - std::sin(2.0 * M_PI * g)));
        }
    }
    EXPECT_LT(worst, 0.002);
}

TEST_P(AM_LfoRate, FadeInTakesTheCubeOfTheScaledDelay) {
    for (float delay : {20.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(delay);
        LfoRig l(GetParam(), 1);
        l.set(AM_Lfo::kDelay, delay);
        l.rig.gate(0, AM_GateKind::kGateOn);
        // In seconds, with the rig's delay scale of 2.5: delay 20 gives 0.5^3 = 0.125, delay 50
        // gives 1.95 and delay 100 gives 15.6.
        const double expected = std::pow(2.5 * delay * 0.01, 3.0);
        const double chunkSeconds = 64.0 / GetParam();
        int chunks = 0;
        // The limit of 20 s lies above the longest fade, so a fade that never finishes fails the
        // check below instead of looping forever.
        while (l.state().fade < 1.0f && chunks * chunkSeconds < 20.0) {
            l.chunk();
            ++chunks;
        }
        // The fade adds a float step per value: a long fade ends a little late.
        EXPECT_NEAR(chunks * chunkSeconds, expected, chunkSeconds + expected * 3e-3);
    }
}

TEST(AM_Lfo, ACountOfUnitsSinceRestartOfDaysStaysAtItsLargestValue) {
    LfoRig l(48000.0f, 1);
    l.set(AM_Lfo::kDelay, 50.0f);
    l.rig.gate(0, AM_GateKind::kGateOn);
    // A chunk adds four units, so the first one ends just short of the limit and the second would
    // pass it. The count must stop there: wrapped to a negative number, it would look like a note
    // whose delay has not passed.
    l.state().unitsSinceRestart = INT32_MAX - 5; // about eight days at 48 kHz
    for (int i = 0; i < 3; ++i)
        l.chunk();
    EXPECT_EQ(l.state().unitsSinceRestart, INT32_MAX);
    EXPECT_GT(l.state().fade, 0.0f); // the hold-off still counts as passed
}

TEST(AM_Lfo, DepthModulationFromASilentSourceSilences) {
    LfoRig l(44100.0f, 1);
    l.set(AM_Lfo::kSync, -3);
    l.set(AM_Lfo::kDepthModDepth, 100);
    l.set(AM_Lfo::kDepthModSource, 60);
    l.rig.gate(0, AM_GateKind::kGateOn);
    for (int c = 0; c < 20; ++c) {
        l.chunk();
        for (int o = 0; o < 4; ++o)
            for (float v : l.rig.span(l.src + o))
                EXPECT_EQ(v, 0.0f);
    }
    for (float& v : l.rig.ctx().modWindows[60])
        v = 1.0f;
    l.chunk();
    // Squared, so the check holds in either half of the cycle.
    EXPECT_EQ(l.rig.value(l.src + 1, 15) * l.rig.value(l.src + 1, 15), 1.0f); // the square at full depth
}

TEST(AM_Lfo, RandomWaveFollowsTheEnginesMultiplyWithCarryWords) {
    LfoRig l(44100.0f, 1);
    l.set(AM_Lfo::kSync, -3);
    // The reference generator from the same seeds: reset took the first two draws.
    AM_RandomState reference;
    EXPECT_EQ(reference.z, 0x56CA39);
    EXPECT_EQ(reference.w, 0x3E174BE);
    // Maps a draw from 0..1 to -1..1. The order of these calls matters: the same generator goes on
    // in the last loop, where its next result must be the third draw.
    const float first = 2.0f * reference.nextUnit() - 1.0f;
    const float second = 2.0f * reference.nextUnit() - 1.0f;
    EXPECT_EQ(l.state().randoms[0], first);
    EXPECT_EQ(l.state().randoms[1], second);
    // Held in the falling part: cycle 1 the second draw, cycle 2 nothing drawn yet, then one new
    // draw per cycle (two are drawn at every wrap of the double cycle).
    std::vector<float> held;
    bool inFall = false;
    // Twelve cycles at 10 Hz take about 830 chunks, so the bound of 3000 is reached only if the
    // square stops changing.
    for (int c = 0; c < 3000 && held.size() < 12; ++c) {
        l.chunk();
        for (int i = 0; i < 16; ++i) {
            const bool fall = l.rig.value(l.src + 1, i) > 0.0f;
            // Taken at the first value of each falling half, which gives one entry per cycle.
            if (fall && !inFall) held.push_back(l.rig.value(l.src + 2, i));
            inFall = fall;
        }
    }
    ASSERT_GE(held.size(), 10u);
    EXPECT_EQ(held[0], second);
    EXPECT_EQ(held[1], 0.0f);
    for (std::size_t k = 2; k < held.size(); ++k)
        EXPECT_EQ(held[k], 2.0f * reference.nextUnit() - 1.0f) << k;
}

TEST(AM_Lfo, GateMessagesGoOutOnlyWhenTheSquarePhaseChanges) {
    ktest::LogCapture log;
    LfoRig l(44100.0f, 2);
    l.set(AM_Lfo::kSync, -3); // 10 Hz
    l.rig.gate(1, AM_GateKind::kGateOn);
    // The restart forces the gate: on, since Symmetry 50 is above Phase 0.
    ASSERT_EQ(l.listener->messages.size(), 1u);
    EXPECT_EQ(l.listener->messages[0].kind, AM_GateMessage::kGateOn);
    EXPECT_EQ(l.listener->messages[0].voice, 1);
    EXPECT_TRUE(l.listener->messages[0].noData);
    l.listener->messages.clear();
    const int chunks = 44100 / 64; // one second: 10 cycles
    for (int c = 0; c < chunks; ++c)
        l.chunk(1);
    const auto& m = l.listener->messages;
    // Two changes in each of ten cycles, give or take one at the ends of the second.
    EXPECT_NEAR(static_cast<double>(m.size()), 20.0, 1.0);
    for (std::size_t k = 1; k < m.size(); ++k)
        EXPECT_NE(m[k].kind, m[k - 1].kind);
    for (const auto& message : m)
        EXPECT_EQ(message.voice, 1);

    l.listener->messages.clear();
    // A span of no units, starting at unit 2. It must leave its line in the log and send no gate.
    l.rig.run(*l.lfo, 1, 2, 0);
    EXPECT_TRUE(log.contains("TriggerHigh = -1"));
    EXPECT_TRUE(l.listener->messages.empty());
}

TEST(AM_Lfo, RandomParametersAtAnyTempoStayFiniteAndAllocateNothing) {
    LfoRig l(48000.0f, 2);
    std::mt19937 gen(101);
    const double tempos[] = {0.0, 1.0, 120.0, 999.0};
    for (int round = 0; round < 40; ++round) {
        for (std::int32_t i = 0; i < AM_Lfo::kParameterCount; ++i) {
            // The meter is a reading and not a setting. The table gives both sources the range 0
            // to 0, so a draw could never select one; they are pointed at windows 60 and 61 below.
            if (i == AM_Lfo::kValueMeter || i == AM_Lfo::kDepthModSource || i == AM_Lfo::kFreqModSource)
                continue;
            const ParameterInfo* info = l.lfo->getParameterInfo(i);
            l.set(i, std::uniform_real_distribution<float>(info->minValue, info->maxValue)(gen));
        }
        l.rig.setParamRaw(*l.lfo, AM_Lfo::kDepthModSource, 60);
        l.rig.setParamRaw(*l.lfo, AM_Lfo::kFreqModSource, 61);
        for (float& v : l.rig.ctx().modWindows[60])
            v = std::uniform_real_distribution<float>(-2.0f, 2.0f)(gen);
        for (float& v : l.rig.ctx().modWindows[61])
            v = std::uniform_real_distribution<float>(-3.0f, 3.0f)(gen);
        l.rig.setTempo(tempos[round % 4]);
        l.rig.ctx().songPosition = std::uniform_real_distribution<double>(0.0, 500.0)(gen);
        l.listener->messages.clear();
        // Room is made before the counter starts, so that the listener's own list does not grow
        // while allocations are counted.
        l.listener->messages.reserve(1 << 16);
        ktest::AllocationCounter allocations;
        if (round % 5 == 0) l.lfo->receiveMessage(nullptr, AM_VoiceMessage::kFirstVoiceStarted, 0, nullptr);
        l.rig.gate(round % 2, AM_GateKind::kGateOn);
        for (int c = 0; c < 100; ++c) {
            // Every fourth chunk renders only its last two units, values 8 to 15, so spans that
            // start inside a chunk are covered too. The checks skip the values before the start,
            // which this run did not write.
            const std::int32_t start = c % 4 == 0 ? 2 : 0;
            for (std::int32_t voice = 0; voice < 2; ++voice) {
                l.rig.run(*l.lfo, voice, start, 4 - start);
                for (int o = 0; o < 4; ++o)
                    for (int i = 4 * start; i < 16; ++i) {
                        const float v = l.rig.value(l.src + o, i);
                        ASSERT_TRUE(std::isfinite(v)) << round;
                        ASSERT_LE(std::fabs(v), 3.0f) << round;
                    }
            }
            // Time moves by the units just rendered, and only after both voices have rendered the
            // same span.
            l.rig.advance(4 - start);
            ASSERT_TRUE(std::isfinite(l.state(0).phase) && std::isfinite(l.state(1).phase));
        }
        EXPECT_EQ(allocations.count(), 0);
    }
}
