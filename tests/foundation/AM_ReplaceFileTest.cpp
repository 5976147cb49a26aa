/*
 * Checks that replacing a file shows readers either the old or the new content, also while several
 * threads write the same target, and that failures leave what was there. Writers use texts that
 * can be recognised as whole, and counting the folder's entries afterwards reveals leftover
 * temporaries.
 */
#include "foundation/AM_ReplaceFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A text whose every byte names its writer and round, so a mix of two writes shows.
std::string wholeText(int writer, int round) {
    // Writer 2 in round 37 gives 4000 times 'c', then "37" and a line end.
    return std::string(4000, static_cast<char>('a' + writer)) + std::to_string(round) + "\n";
}

bool isOneWholeText(const std::string& text, int writers) {
    // 4002 is the shortest whole text: 4000 letters, one digit and the line end.
    if (text.size() < 4002) return false;
    const char c = text[0];
    if (c < 'a' || c >= 'a' + writers) return false;
    for (std::size_t i = 0; i < 4000; ++i)
        if (text[i] != c) return false;
    return text.back() == '\n';
}

} // namespace

TEST(AM_ReplaceFileThreads, ConcurrentWritersOfOneFileAllSucceedAndLeaveOneWholeText) {
    ktest::TempDir dir;
    const fs::path target = dir / "receipt.json";
    ktest::writeFile(target, wholeText(0, 0));
    constexpr int kWriters = 8, kRounds = 50;
    std::atomic<int> failures{0};
    std::atomic<bool> torn{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int r = 0; r < kRounds; ++r) {
                if (AM_replaceFile(target, wholeText(w, r)) != AM_ReplaceResult::Replaced)
                    failures.fetch_add(1);
                // Another thread may have replaced the file since this one wrote it, so the read
                // accepts a whole text from any of the writers, not just its own.
                if (!isOneWholeText(ktest::readFile(target), kWriters)) torn.store(true);
            }
        });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(torn.load());
    EXPECT_TRUE(isOneWholeText(ktest::readFile(target), kWriters));
    // Every temporary was renamed away.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(AM_ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    ktest::TempDir dir;
    const fs::path target = dir / "missing-folder" / "prefs.txt";
    // The parent folder does not exist and is not created, so no temporary can be opened there.
    EXPECT_EQ(AM_replaceFile(target, "new"), AM_ReplaceResult::CannotCreate);
    // A target that is a folder cannot be replaced by a file: the rename fails, the folder stays.
    const fs::path folder = dir / "taken";
    fs::create_directories(folder / "inside");
    EXPECT_EQ(AM_replaceFile(folder, "text"), AM_ReplaceResult::WriteFailed);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    // The single entry is "taken"; the iterator does not descend, so "inside" is not counted.
    EXPECT_EQ(entries, 1);
}
