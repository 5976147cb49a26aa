// Two editors of one process share the main preset database: while both engines render on audio
// threads of their own and the database scans on its worker, the editors load and save presets
// and a second thread asks for rescans. Run under ThreadSanitizer with the "tsan" label.
#include "PresetListRig.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Renders notes on the engine until told to stop; counts blocks and samples that are no number.
class Renderer {
public:
    explicit Renderer(ktest::KorvaneEngine& engine) : engine_(engine) {
        engine_.setSampleRate(48000.0f);
        engine_.reset();
        AM_HostBlock& io = engine_.getHostBlock();
        io.frames = kFrames;
        io.outputs[0] = left_.data();
        io.outputs[1] = right_.data();
        thread_ = std::thread([this] { run(); });
    }
    ~Renderer() { stop(); }
    void stop() {
        done_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
    }
    int blocks() const { return blocks_.load(); }
    int nonFinite() const { return nonFinite_.load(); }

private:
    static constexpr int kFrames = 128;
    void run() {
        for (int block = 0; !done_.load(std::memory_order_acquire) || block < 8; ++block) {
            const float key = 48.0f + static_cast<float>(block % 12);
            engine_.receiveMidiEvent(AM_MidiEventType::kNote, 0, key, 100.0f, 0);
            if (block >= 2) engine_.receiveMidiEvent(AM_MidiEventType::kNote, 0, key - 2.0f, 0.0f, 64);
            engine_.process();
            for (int k = 0; k < kFrames; ++k)
                if (!std::isfinite(left_[static_cast<std::size_t>(k)]) ||
                    !std::isfinite(right_[static_cast<std::size_t>(k)]))
                    nonFinite_.fetch_add(1);
            blocks_.fetch_add(1);
        }
    }
    ktest::KorvaneEngine& engine_;
    std::vector<float> left_ = std::vector<float>(kFrames), right_ = std::vector<float>(kFrames);
    std::atomic<bool> done_{false};
    std::atomic<int> blocks_{0}, nonFinite_{0};
    std::thread thread_;
};

} // namespace

TEST(PresetSharedDatabaseThreads, TwoEditorsLoadAndSaveWhileBothRenderAndTheDatabaseScans) {
    ktest::PresetListRig rig;
    ktest::RigList second(rig.localDir, rig.userDir);
    second.attach(rig.db); // the second instance gets the process's open database
    ktest::RigList* editors[] = {rig.main.get(), &second};
    for (ktest::RigList* e : editors) {
        e->list.selectFolder(e->folder("\\Local\\Pads"), true);
        e->list.onTimer();
    }
    Renderer firstAudio(rig.main->vm.engine), secondAudio(second.vm.engine);

    // Rescans are asked for from the editors' thread, as the lists do; the scan itself runs on the
    // database's own worker while both engines render.
    constexpr int kSaves = 6;
    for (int i = 0; i < kSaves; ++i) {
        rig.db->impl().requestRescan(false, false, 0);
        ktest::RigList& e = *editors[i % 2];
        e.list.onTimer();
        if (!e.list.entries().empty()) {
            EXPECT_TRUE(e.list.loadPreset(e.list.entries().front()));
        }
        // Found again each time: a save may rebuild the folders.
        EXPECT_TRUE(e.list.savePreset("Night " + std::to_string(i), true, false, e.folder("\\User")));
        for (ktest::RigList* other : editors)
            other->list.onTimer();
    }
    firstAudio.stop();
    secondAudio.stop();

    ktest::waitForScan(rig.impl());
    rig.rescan();
    for (int i = 0; i < kSaves; ++i)
        EXPECT_EQ(rig.rowsNamed("Night " + std::to_string(i)), 1) << i;
    // Both editors list the same saved presets from the one database.
    for (ktest::RigList* e : editors) {
        e->list.selectFolder(e->folder("\\User"), true);
        e->list.onTimer();
        for (int i = 0; i < kSaves; ++i)
            EXPECT_NE(e->entry("Night " + std::to_string(i)), nullptr) << i;
    }
    EXPECT_GT(firstAudio.blocks(), 0);
    EXPECT_GT(secondAudio.blocks(), 0);
    EXPECT_EQ(firstAudio.nonFinite() + secondAudio.nonFinite(), 0);
}
