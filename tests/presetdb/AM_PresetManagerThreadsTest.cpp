// Editors of instances made on several threads open their preset lists at once: the manager's
// shared tables (open databases, module folders) hand every thread the one database of a file.
#include "PresetScanSupport.h"
#include "presetdb/AM_PresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct AM_PresetManagerThreads : ::testing::Test, ktest::TagFiles {
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    void TearDown() override { manager.closeAll(); }
};

} // namespace

TEST_F(AM_PresetManagerThreads, FourEditorsOpeningAtOnceShareOneDatabasePerFile) {
    constexpr int kThreads = 4;
    std::vector<std::shared_ptr<AM_Presets::Database>> got(kThreads * 2);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            manager.registerModuleFolder("ThreadsOsc" + std::to_string(t), "Osc");
            got[static_cast<std::size_t>(t)] = manager.findOpenDatabase(dir / "Korvane_Presets.presetsdb");
            got[static_cast<std::size_t>(kThreads + t)] =
                manager.findOpenDatabase(dir / "Korvane_Tuning.presetsdb");
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_NE(got[static_cast<std::size_t>(t)], nullptr);
        EXPECT_EQ(got[static_cast<std::size_t>(t)], got[0]);
        EXPECT_EQ(got[static_cast<std::size_t>(kThreads + t)], got[kThreads]);
        EXPECT_EQ(manager.moduleFolders().count("ThreadsOsc" + std::to_string(t)), 1u);
    }
    EXPECT_NE(got[0], got[kThreads]);
    EXPECT_EQ(manager.openDatabases().size(), 2u);
}
