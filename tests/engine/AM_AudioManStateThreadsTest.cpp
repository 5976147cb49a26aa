// Host state calls on one thread while another renders notes: a loaded state reaches the blocks
// whole, saves leave the rendering alone. Run under ThreadSanitizer with the "tsan" label.
#include "KorvaneRig.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engine/AM_MidiQueue.h"
#include "params/AM_ParaMan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using ktest::KorvaneEngine;

namespace {

std::string savedStateText(KorvaneEngine& engine) {
    std::int32_t length = 0;
    const char* text = engine.getStateInfo(&length, 1, nullptr);
    return std::string(text, static_cast<std::size_t>(length));
}

// Told at the end of every rendered block, inside it: whether the two watched values belong to
// one state.
class PairWatch : public AM_MidiDispatchListener {
public:
    PairWatch(AM_ParaMan& manager, std::int32_t a, std::int32_t b) : manager_(manager), a_(a), b_(b) {}
    void midiDispatched(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t) override {
        const float a = manager_.getParameterValue(a_, false);
        const float b = manager_.getParameterValue(b_, false);
        blocks.fetch_add(1, std::memory_order_relaxed);
        if ((a == 0.0f) != (b == 0.0f)) mixed.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> blocks{0};
    std::atomic<int> mixed{0};

private:
    AM_ParaMan& manager_;
    std::int32_t a_, b_;
};

} // namespace

TEST(AM_AudioManStateThreads, SavesAndLoadsWhileNotesRenderReachTheBlocksWhole) {
    KorvaneEngine engine;
    engine.engage();
    engine.setSampleRate(48000.0f);
    engine.reset();
    AM_ParaMan& manager = *engine.getParameterManager();
    // Two values of different modules: the first state holds both at 0, the second neither.
    const std::int32_t tune = engine.id("Osc1", "Tune");
    const std::int32_t transpose = engine.id("VCC", "Trsp");
    ASSERT_GE(tune, 0);
    ASSERT_GE(transpose, 0);
    engine.setParameterValue(tune, 0.0f, false);
    engine.setParameterValue(transpose, 0.0f, false);
    const std::string zero = savedStateText(engine);
    engine.setParameterValue(tune, 3.0f, false);
    engine.setParameterValue(transpose, 5.0f, false);
    ASSERT_EQ(engine.value("Osc1", "Tune"), 3.0f);
    ASSERT_EQ(engine.value("VCC", "Trsp"), 5.0f);
    const std::string moved = savedStateText(engine);

    PairWatch watch(manager, tune, transpose);
    engine.setMidiDispatchListener(&watch);
    constexpr int kFrames = 128;
    std::vector<float> left(kFrames), right(kFrames);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = kFrames;
    io.outputs[0] = left.data();
    io.outputs[1] = right.data();

    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};
    std::thread audio([&] {
        for (int block = 0; !done.load(std::memory_order_acquire) || block < 16; ++block) {
            // A chord struck and released every few blocks, at different frames of the block.
            const float key = 48.0f + static_cast<float>(block % 24);
            engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, key, 100.0f, (block * 17) % kFrames);
            if (block >= 3)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, key - 3.0f, 0.0f, (block * 5) % kFrames);
            engine.process();
            for (int k = 0; k < kFrames; ++k)
                if (!std::isfinite(left[static_cast<std::size_t>(k)]) ||
                    !std::isfinite(right[static_cast<std::size_t>(k)]))
                    nonFinite.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::string saved = savedStateText(engine);
        EXPECT_FALSE(saved.empty());
        const std::string& next = i % 2 == 0 ? zero : moved;
        EXPECT_TRUE(engine.setStateInfo(next.data(), static_cast<std::int32_t>(next.size()), 0)) << i;
    }
    done.store(true, std::memory_order_release);
    audio.join();
    engine.setMidiDispatchListener(nullptr);

    EXPECT_GT(watch.blocks.load(), 0);
    EXPECT_EQ(watch.mixed.load(), 0) << "blocks that saw half a state";
    EXPECT_EQ(nonFinite.load(), 0);
    // The last load was the moved state, whole.
    EXPECT_EQ(engine.value("Osc1", "Tune"), 3.0f);
    EXPECT_EQ(engine.value("VCC", "Trsp"), 5.0f);
}
