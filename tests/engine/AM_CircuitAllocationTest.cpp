// Running circuits on the audio thread allocates nothing: the main loop with an effect grid, a
// bypass crossfade, a parameter processor, a modulation slot and controller smoothing.
#include "CircuitRig.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"

#include <gtest/gtest.h>

using ktest::CircuitRig;
using ktest::FakeProcessor;
using ktest::SignalModule;

TEST(AM_CircuitAllocation, RunningChunksAllocatesNothing) {
    CircuitRig rig;
    auto* main = rig.setRoot(new AM_MainLoopCircuit(&rig.owner, 10));
    auto* fx = new SignalModule(&rig.owner, "Fx: Effect", 2, 1.0f, AM_ModuleFlag::kBypassable);
    auto* modulated = new SignalModule(&rig.owner, "A: A", 2, 0.5f);
    auto* processor = new FakeProcessor(&rig.owner, "P: Proc", 2.0f);
    auto* grid = new AM_GridCircuit(&rig.owner);
    auto* dly = new SignalModule(&rig.owner, "Dly1: Delay", 2, 2.0f);
    auto* rev = new SignalModule(&rig.owner, "Rev1: Reverb", 2, 3.0f);
    grid->add(dly);
    grid->add(rev);
    main->add(fx);
    main->add(modulated);
    main->add(processor);
    main->add(grid);
    rig.engage(48000.0f);
    processor->connect(modulated);
    grid->setCellActive(1, 0, 1); // both effects run
    dly->gain() = rev->gain() = fx->gain() = modulated->gain() = 1.0f;

    AM_ModulationSlot slot;
    slot.source = 1; // ModWhl
    slot.targetId = 0;
    slot.target = &fx->gain();
    slot.depth = 50;
    slot.scale = 0.1f;
    slot.maximum = 10;
    rig.context.slotCount = 1;
    rig.context.applyTable[0] = {1, {&slot}};
    rig.context.restoreTable[0] = {1, {&slot}};

    std::int64_t allocations = 0;
    auto runChunks = [&](int n) {
        ktest::AllocationCounter counter;
        ktest::AudioThreadChecker check;
        for (int i = 0; i < n; ++i) {
            if (i % 4 == 0) rig.refresh();
            rig.chunk(0.25f, 0, 4);
            rig.chunk(0.25f, 1, 2); // a short chunk in the middle of the window
        }
        main->receiveMidiEvent(4, 0, 0.0f, 1.0f, 0); // mod wheel: smoothing runs in the next chunks
        allocations += counter.count();
        check.finish();
    };

    runChunks(8);
    rig.set(main, AM_MainLoopCircuit::kOwnParameters, 0.0f); // "Active Fx" off: a crossfade
    runChunks(8);
    rig.set(main, AM_MainLoopCircuit::kOwnParameters, 1.0f); // and on again mid-fade
    runChunks(8);
    grid->clearGrid(); // a new layout reaches the audio thread
    runChunks(8);

    EXPECT_EQ(allocations, 0);
    EXPECT_GT(fx->runs, 0);
    EXPECT_GT(dly->runs, 0);
    EXPECT_GT(processor->restores + modulated->runs, 0);
}

// The counter every zero-allocation test relies on does see an allocation of its thread.
TEST(AM_CircuitAllocation, CounterSeesAnAllocation) {
    ktest::AllocationCounter counter;
    void* p = ::operator new(sizeof(int)); // a call, not a new-expression: never elided
    ::operator delete(p);
    EXPECT_EQ(counter.count(), 1);
}
