/*
 * Drives the main circuit as the root of a small test rig and checks what it publishes chunk by
 * chunk. A controller event sets a target; the next chunk moves the controller's current value
 * towards it, fills a 16-value window and stores a last value, in a way that depends on the
 * smoothing mode (0, 1 or 2). The later tests turn to the parameters, the output level,
 * randomizing and the list of active children. Children run after a refresh has built that list,
 * so tests that count on them refresh before the chunk.
 */
#include "engine/AM_MainLoopCircuit.h"

#include "CircuitRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using ktest::CircuitRig;
using ktest::SignalModule;

namespace {

// The tree is complete before engage, and the mode is written to the context afterwards, before
// the refresh and the first chunk. A test can thus send an event straight away and have its first
// chunk smoothed in the chosen mode.
struct MainRig {
    explicit MainRig(std::int32_t mode, float rate = 48000.0f) {
        main = rig.setRoot(new AM_MainLoopCircuit(&rig.owner, 10));
        child = new SignalModule(&rig.owner, "Fx: Effect", 1, 1.0f);
        main->add(child);
        rig.engage(rate);
        rig.context.smoothingMode = mode;
        rig.refresh();
    }
    // Windows of all modules share one array, so a controller's index j counts from the circuit's
    // own first output.
    const float* window(std::int32_t j) { return rig.context.modWindows[main->firstOutput + j]; }
    float last(std::int32_t j) { return rig.context.modLastValues[main->firstOutput + j]; }
    // The type picks the controller: 3 is the pitch wheel, 4 the mod wheel, 17 Control A and 18
    // Control B.
    void event(std::int32_t type, float value) { main->receiveMidiEvent(type, 0, 0.0f, value, 0); }

    CircuitRig rig;
    AM_MainLoopCircuit* main = nullptr;
    SignalModule* child = nullptr;
};

} // namespace

TEST(AM_MainLoopCircuit, OffReachesTheTargetInAStraightLineOverOneChunk) {
    MainRig m(0);
    m.event(4, 1.0f); // mod wheel
    m.rig.chunk();
    const float* w = m.window(AM_MainLoopCircuit::kModWheel);
    // The ramp starts one step above the old value and ends on the target: w[0] is 1/16 = 0.0625
    // and w[15] is 16/16 = 1.
    for (int v = 0; v < 16; ++v)
        EXPECT_NEAR(w[v], (v + 1) / 16.0f, 1e-6) << v;
    EXPECT_EQ(m.last(AM_MainLoopCircuit::kModWheel), 1.0f);
    // With the target reached, the next window is flat from its first value instead of ramping
    // again.
    m.rig.chunk();
    EXPECT_EQ(m.window(AM_MainLoopCircuit::kModWheel)[0], 1.0f);
}

TEST(AM_MainLoopCircuit, LightCoversThirtyPercentOfTheRemainingDistancePerChunk) {
    MainRig m(1);
    m.event(17, 1.0f); // Control A
    // A model of the same recurrence without the snap: 0, 0.3, 0.51, 0.657 and so on, which leaves
    // 0.7^n of the distance after n chunks.
    float expected = 0.0f;
    int chunks = 0;
    // The limit of 100 chunks ends the loop if the controller never lands exactly on its target.
    while (m.main->controllers()[AM_MainLoopCircuit::kControlA].current != 1.0f && chunks < 100) {
        m.rig.chunk();
        expected += 0.3f * (1.0f - expected);
        ++chunks;
        const float current = m.last(AM_MainLoopCircuit::kControlA);
        // The chunk that snaps is left out of the comparison, because the model is still short of
        // 1 there.
        if (current != 1.0f) {
            ASSERT_NEAR(current, expected, 1e-4) << "chunk " << chunks;
        }
    }
    // Snapped once the rest fell below the threshold.
    EXPECT_LT(chunks, 40);
    // What the model still lacks is the distance the snap skipped. It has to be above zero, yet
    // close to the threshold; dividing by 0.7 allows for one chunk of shrinking and the factor 2
    // is slack.
    EXPECT_GT(1.0f - expected, 0.0f);
    EXPECT_LT(1.0f - expected, 2 * AM_MainLoopCircuit::kSnapDistance / 0.7f);
}

TEST(AM_MainLoopCircuit, SmoothHoldsTheTargetWhenTheProjectionPassesIt) {
    MainRig m(2);
    m.event(4, 1.0f); // a full jump: the first slope already overshoots
    m.rig.chunk();
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ(m.window(AM_MainLoopCircuit::kModWheel)[v], 1.0f);
}

TEST(AM_MainLoopCircuit, SmoothSlopeNeverShrinksDuringAnApproach) {
    MainRig m(2);
    // The step has to be small enough not to arrive in the first chunk, since an arrival leaves a
    // slope of 0 and nothing to compare.
    m.event(18, 0.1f); // Control B, a small step
    m.rig.chunk();
    const float first = m.main->controllers()[AM_MainLoopCircuit::kControlB].slope;
    ASSERT_GT(first, 0.0f);
    const float* w = m.window(AM_MainLoopCircuit::kControlB);
    // The slope is the step between neighbouring window values, not the change over a whole chunk.
    EXPECT_NEAR(w[1] - w[0], first, 1e-7);
    for (int i = 0; i < 5; ++i) {
        m.rig.chunk();
        const float slope = m.main->controllers()[AM_MainLoopCircuit::kControlB].slope;
        // Arriving resets the slope to 0, which would fail the comparison below without being a
        // shrinking approach.
        if (slope == 0.0f) break; // arrived
        EXPECT_GE(slope, first);
    }
}

TEST(AM_MainLoopCircuit, PitchBendMidApproachKeepsTheCurrentValueAndRestartsTheSlope) {
    MainRig m(2);
    m.event(3, 0.1f);
    m.rig.chunk();
    // Taken by value, so that the event that follows can't change the state being compared.
    const AM_MainLoopCircuit::Controller before = m.main->controllers()[AM_MainLoopCircuit::kPitchWheel];
    // The new target lies on the other side of the current value. Keeping that value avoids a jump
    // in the output, and the zero slope lets the next chunk find a new one in the opposite
    // direction.
    m.event(3, -0.1f);
    const AM_MainLoopCircuit::Controller after = m.main->controllers()[AM_MainLoopCircuit::kPitchWheel];
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(after.target, -0.1f);
    EXPECT_EQ(after.slope, 0.0f);
    m.rig.chunk();
    EXPECT_LT(m.last(AM_MainLoopCircuit::kPitchWheel), before.current);
}

TEST(AM_MainLoopCircuit, DistancesBelowTheThresholdSnap) {
    MainRig m(0);
    m.event(4, 5e-5f);
    m.rig.chunk();
    // A ramp in this mode would begin at 5e-5 / 16, so finding the full target in the first value
    // shows that no ramp was made.
    EXPECT_EQ(m.window(AM_MainLoopCircuit::kModWheel)[0], 5e-5f);
    EXPECT_EQ(m.main->controllers()[AM_MainLoopCircuit::kModWheel].slope, 0.0f);
    // Unknown event types leave the controllers alone.
    m.event(2, 1.0f);
    EXPECT_EQ(m.main->controllers()[AM_MainLoopCircuit::kModWheel].target, 5e-5f);
}

TEST(AM_MainLoopCircuit, PublishesItsParametersAndControllerSources) {
    MainRig m(2);
    AM_MainLoopCircuit& main = *m.main;
    EXPECT_STREQ(main.name, "main: Main Output");
    const ParameterInfo* output = main.getParameterInfo(0);
    EXPECT_STREQ(output->shortName, "CcOp");
    EXPECT_EQ(output->maxValue, 200.0f);
    EXPECT_EQ(output->flags, 7u);
    EXPECT_STREQ(main.getParameterInfo(1)->longName, "Random");
    EXPECT_EQ(main.getParameterInfo(1)->flags, 0x403u);
    EXPECT_STREQ(main.getParameterInfo(2)->shortName, "RnDmB");
    EXPECT_EQ(main.getParameterInfo(2)->flags, 0x2480u);

    const char* names[] = {"ModWhl", "PitchW", "CtrlA", "CtrlB"};
    const std::uint32_t flags[] = {0x60002, 0x50003, 0x70002, 0x70002};
    // Outputs are asked for by their index within the circuit, while firstSource below is the
    // position in the context's shared arrays.
    for (int i = 0; i < 4; ++i) {
        ModulationSourceName out;
        main.getOutputInfo(i, out);
        EXPECT_STREQ(out.name, names[i]);
        EXPECT_EQ(out.flags, flags[i]);
        EXPECT_EQ(out.valueCount, 1);
    }
    EXPECT_EQ(main.mainShared()->firstSource, main.firstOutput);
}

TEST(AM_MainLoopCircuit, OutputLevelAndItsFullLevelOverride) {
    MainRig m(2);
    EXPECT_EQ(m.main->getOutputLevel(), 0.0f); // until first set
    m.rig.set(m.main, 0, 42.0f);
    EXPECT_EQ(m.main->getOutputLevel(), 42.0f);
    // The override hides the set level without overwriting it, so 42 comes back once it is
    // cleared.
    m.main->setFullLevelOverride(true);
    EXPECT_EQ(m.main->getOutputLevel(), 100.0f);
    m.main->setFullLevelOverride(false);
    EXPECT_EQ(m.main->getOutputLevel(), 42.0f);
}

TEST(AM_MainLoopCircuit, RandomizePrintsOnceAndRandomizesTheTree) {
    ktest::LogCapture log;
    MainRig m(2);
    m.rig.set(m.main, 1, 100.0f); // "Random": the whole range
    // Starting from exactly 0 makes a nonzero gain the proof that randomizing reached the child.
    m.child->gain() = 0.0f;
    // Switched on and off again: the pair may trigger one run, and the request flag has to be back
    // at 0 afterwards.
    m.rig.set(m.main, 2, 1.0f);
    m.rig.set(m.main, 2, 0.0f);
    const std::string text = log.joined();
    const std::size_t first = text.find("randomizing...");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("randomizing...", first + 1), std::string::npos);
    EXPECT_NE(m.child->gain(), 0.0f);
    EXPECT_EQ(m.main->mainShared()->randomize, 0);
}

TEST(AM_MainLoopCircuit, RunsOnlyTheChildrenOfItsActiveList) {
    CircuitRig rig;
    auto* main = rig.setRoot(new AM_MainLoopCircuit(&rig.owner, 10));
    auto* a = new SignalModule(&rig.owner, "A: A", 1, 1.0f, AM_ModuleFlag::kBypassable);
    auto* b = new SignalModule(&rig.owner, "B: B", 1, 2.0f);
    // Moves b to channel 1, so the 2.0 read from work[1] below can be told from a's output.
    b->setChannelOffsets(1, 1);
    main->add(a);
    main->add(b);
    rig.engage();
    rig.chunk();
    EXPECT_EQ(a->runs + b->runs, 0); // no refresh yet
    rig.refresh();
    rig.chunk();
    EXPECT_EQ(a->runs, 1);
    EXPECT_EQ(b->runs, 1);
    EXPECT_EQ(rig.context.work[1][0], 2.0f);
    EXPECT_EQ(main->isActive(a->moduleIndex), 1);
    // The parameters of the children follow the circuit's own, so this index is a's "Active"
    // switch.
    rig.set(main, AM_MainLoopCircuit::kOwnParameters, 0.0f);
    EXPECT_EQ(main->isActive(a->moduleIndex), 0);
}

// A child with sources gets the chunk's last window values as its last values, one without leaves
// every value alone, whatever its place in the active list (a child switched off ahead shifts it).
TEST(AM_MainLoopCircuit, ChildrenWithSourcesStoreTheirLastValuesWhereverTheyStandInTheActiveList) {
    constexpr int kChildren = 4;
    const struct {
        std::int32_t outputs[kChildren];
        bool firstOff;
    } cases[] = {{{0, 2, 0, 1}, false}, {{0, 2, 0, 1}, true},  {{1, 0, 3, 0}, true},
                 {{2, 1, 0, 0}, true},  {{0, 0, 0, 0}, false}, {{1, 1, 1, 1}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "outputs " << c.outputs[0] << c.outputs[1] << c.outputs[2]
                                          << c.outputs[3] << (c.firstOff ? ", first off" : ""));
        CircuitRig rig;
        auto* main = rig.setRoot(new AM_MainLoopCircuit(&rig.owner, 10));
        SignalModule* children[kChildren];
        for (int i = 0; i < kChildren; ++i) {
            const std::string name = "C" + std::to_string(i) + ": Child";
            children[i] =
                new SignalModule(&rig.owner, name.c_str(), 1, 0.0f, i == 0 ? AM_ModuleFlag::kBypassable : 0);
            children[i]->setOutputs(c.outputs[i]);
            // The values run from 0.25 to 1.0, one per child, so a stored value tells which child
            // it came from.
            children[i]->outputValue = 0.25f * static_cast<float>(i + 1);
            main->add(children[i]);
        }
        rig.engage(1000.0f); // a fade of 185 frames
        if (c.firstOff) {
            rig.set(main, AM_MainLoopCircuit::kOwnParameters, 0.0f); // the first child's "Active"
            rig.refresh();
            // The five chunks have to cover the 185 frames, at least 37 each. The refresh after
            // them can then drop the child from the list, which the assertion on its first entry
            // confirms.
            for (int i = 0; i < 5; ++i)
                rig.chunk(); // fades out completely
        }
        rig.refresh();
        ASSERT_EQ(main->getCircuitState()->activeList[0], c.firstOff ? 1 : 0);
        // Marks each source with a value no child puts out. This has to follow the fade, whose
        // chunks store last values as well.
        for (std::int32_t s = 0; s < AM_CircuitContext::kMaxSources; ++s)
            rig.context.modLastValues[s] = 100.0f + static_cast<float>(s);
        rig.chunk();
        for (std::int32_t s = 0; s < AM_CircuitContext::kMaxSources; ++s) {
            if (s >= main->firstOutput && s < main->firstOutput + main->numOutputs)
                continue; // the controllers
            float expected = 100.0f + static_cast<float>(s);
            for (int i = 0; i < kChildren; ++i) {
                const SignalModule* m = children[i];
                // A child without outputs has an empty range and matches no source. For outputs 1,
                // 0, 3, 0 with the first child off, its source keeps its mark and the three of the
                // third child read 0.75.
                if (s >= m->firstOutput && s < m->firstOutput + m->numOutputs && !(i == 0 && c.firstOff))
                    expected = m->outputValue;
            }
            EXPECT_EQ(rig.context.modLastValues[s], expected) << "source " << s;
        }
    }
}
