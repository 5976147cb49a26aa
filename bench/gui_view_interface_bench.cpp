// The view interface's two hot paths: an engine change fanned out to eight ports, and the poll of
// a full InterCom ring, per message.
#include "gui/ViewInterfaceRig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Two loops share a rig built on a one-module engine with a single float parameter. The fan-out
// loop connects eight ports to that parameter under one owner, whose count of setPortValue calls
// becomes the items processed, so the rate is per port update and not per extern_setParameter
// call. The poll loop fills the ring with the clock stopped and counts the messages found in
// viewMan.coms after each poll.
class CountingOwner : public AM_IPortOwner {
public:
    void setPortValue(std::int32_t, const void* value) override {
        benchmark::DoNotOptimize(value), ++updates;
    }
    void updateValueString(std::int32_t, const void*) override {}
    std::int64_t updates = 0;
};

void buildBenchModules(ktest::TestEngine& e) {
    e.addModule(
        new ktest::TestModule(&e, "Flt: Filter", {ktest::floatParam("Cutoff", "Filter Cutoff", 0, 100, 50)}));
}

void BM_ExternSetParameterToEightPorts(benchmark::State& state) {
    kgui::ViewRig rig(buildBenchModules);
    const std::int32_t id = rig.vi.idOf("Flt", "Cutoff");
    CountingOwner owner;
    std::vector<std::unique_ptr<AM_ViewPortDescriptor>> descriptors;
    std::vector<std::unique_ptr<AM_ViewPort>> ports;
    // Each port holds raw pointers to its descriptor and to the owner. Allocating both on the heap
    // keeps their addresses fixed while the vectors grow.
    for (int i = 0; i < 8; ++i) {
        descriptors.push_back(std::make_unique<AM_ViewPortDescriptor>());
        descriptors.back()->index = i;
        ports.push_back(std::make_unique<AM_ViewPort>());
        ports.back()->descriptor = descriptors.back().get();
        ports.back()->owner = &owner;
        rig.vi.connect(ports.back().get(), id, true);
    }
    float v = 0.0f;
    for (auto _ : state) {
        v += 1.0f;
        rig.vi.extern_setParameter(id, &v, false);
    }
    state.SetItemsProcessed(owner.updates);
}
BENCHMARK(BM_ExternSetParameterToEightPorts);

void BM_PollInterComFullRing(benchmark::State& state) {
    kgui::ViewRig rig(buildBenchModules);
    constexpr int kFull = 63;
    std::int64_t delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared each round so that the size added to delivered covers one poll; otherwise
        // earlier messages would be counted again.
        rig.viewMan.coms.clear();
        for (int i = 0; i < kFull; ++i)
            rig.engine.messageToInterCom("ViewMan", "COM_BENCH", "a body of a few words");
        state.ResumeTiming();
        rig.vi.pollInterCom();
        delivered += static_cast<std::int64_t>(rig.viewMan.coms.size());
    }
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_PollInterComFullRing);

} // namespace
