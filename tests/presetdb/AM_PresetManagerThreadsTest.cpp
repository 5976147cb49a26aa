// Editors of instances made on several threads open their preset lists at once: the manager's
// shared tables (open databases, module folders) hand every thread the one database of a file.
#include "PresetScanSupport.h"
#include "presetdb/AM_PresetManager.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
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

namespace {

namespace fs = std::filesystem;
using OpenStep = AM_PresetManagerImpl::OpenStep;

// What the hook of the slow-open test sees; the hook has no user pointer, so it is one object.
struct SlowFirstOpen {
    std::mutex mutex;
    std::condition_variable changed;
    fs::path slowFile;
    bool holding = false;              // the first open of slowFile holds the file, as a new file's open may
    std::set<std::thread::id> waiting; // editors waiting for that open (woken early, one waits again)
    std::size_t returned = 0;          // editors of slowFile that got their database
    bool otherReturned = false;
    bool otherBeforeRelease = false;
};
SlowFirstOpen slowFirstOpen;

// The first open of the slow file holds it locked until the three other editors of that file
// are waiting or have their database, and the editor of the other file has its own.
void holdFirstOpen(OpenStep step, const fs::path& path) {
    SlowFirstOpen& s = slowFirstOpen;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (path != s.slowFile) return;
    if (step == OpenStep::kWaiting) {
        s.waiting.insert(std::this_thread::get_id());
        s.changed.notify_all();
        return;
    }
    if (s.holding) {
        // Another open alongside (no waiting): it looks at the file only while it is held.
        return;
    }
    const AM_Sqlite::Connection holder = AM_Sqlite::open(path.string());
    ktest::execSql(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;");
    s.holding = true;
    s.changed.notify_all();
    // The bound only ends a run whose other editors never get this far.
    s.changed.wait_for(lock, std::chrono::seconds(10),
                       [&] { return s.waiting.size() + s.returned >= 3 && s.otherReturned; });
    s.otherBeforeRelease = s.otherReturned;
    ktest::execSql(holder, "ROLLBACK;");
}

void waitUntilTheSlowFileIsHeld() {
    std::unique_lock<std::mutex> lock(slowFirstOpen.mutex);
    slowFirstOpen.changed.wait(lock, [] { return slowFirstOpen.holding; });
}

} // namespace

TEST_F(AM_PresetManagerThreads, EditorsOfAFileWaitForItsSlowOpenAndEditorsOfAnotherFileDoNot) {
    constexpr int kThreads = 4;
    const fs::path slow = dir / "Korvane_Presets.presetsdb";
    const fs::path other = dir / "Korvane_Tuning.presetsdb";
    slowFirstOpen.slowFile = slow;
    slowFirstOpen.holding = slowFirstOpen.otherReturned = slowFirstOpen.otherBeforeRelease = false;
    slowFirstOpen.waiting.clear();
    slowFirstOpen.returned = 0;
    ktest::ScriptedDialogs dialogs;
    manager.setOpenStepHook(&holdFirstOpen);
    std::vector<std::shared_ptr<AM_Presets::Database>> got(kThreads);
    std::shared_ptr<AM_Presets::Database> otherGot;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Only the first open holds the file; the others start once it does.
            if (t > 0) waitUntilTheSlowFileIsHeld();
            got[static_cast<std::size_t>(t)] = manager.findOpenDatabase(slow);
            const std::lock_guard<std::mutex> lock(slowFirstOpen.mutex);
            ++slowFirstOpen.returned;
            slowFirstOpen.changed.notify_all();
        });
    threads.emplace_back([&] {
        waitUntilTheSlowFileIsHeld();
        otherGot = manager.findOpenDatabase(other);
        const std::lock_guard<std::mutex> lock(slowFirstOpen.mutex);
        slowFirstOpen.otherReturned = true;
        slowFirstOpen.changed.notify_all();
    });
    for (std::thread& t : threads)
        t.join();
    manager.setOpenStepHook(nullptr);

    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(fs::path(sqlite3_db_filename(got[0]->impl().connection().get(), "main")), slow);
    for (const auto& database : got)
        EXPECT_EQ(database, got[0]);
    EXPECT_TRUE(slowFirstOpen.otherBeforeRelease) << "the other file's editor waited for the slow open";
    ASSERT_NE(otherGot, nullptr);
    EXPECT_NE(otherGot, got[0]);
    EXPECT_EQ(manager.openDatabases().size(), 2u);
    EXPECT_TRUE(dialogs.boxes.empty()) << "no editor was told its file is locked";
}
