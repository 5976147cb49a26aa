/*
 * Exercises the tracked allocator and, at the end, the stack trace text. Allocations enter a table
 * of fixed size and move counters shared by the whole process; frees look the block up and log a
 * report when something is off. closeDown() ends an activation, and the next allocation opens
 * another with its allocation and free counts at zero, while the number of live blocks carries on.
 * That is why results are compared with a live count read beforehand, and why the order of
 * closeDown(), allocation and reading matters.
 */
#include "foundation/AM_Memory.h"
#include "foundation/AM_StackTrace.h"
#include "support/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

// Tests run alone (CTest) or many to a process in any order: each starts its own activation with
// the unload step and counts the blocks other tests left live as a baseline.

TEST(AM_Memory, ZeroBytesGiveNothingAndNameTheCaller) {
    ktest::LogCapture out;
    EXPECT_EQ(AM_STD::trackedAlloc(0, "src/x/AM_Object.cpp", 12), nullptr);
    EXPECT_TRUE(out.contains("Allocating 0 bytes in"));
    // Dropping the first report makes sure the next check sees only what the free of null logs.
    out.clear();
    AM_STD::trackedFree(nullptr, "AM_Object.cpp", 13);
    EXPECT_TRUE(out.contains("freeing NULL in"));
}

TEST(AM_Memory, BlocksAreAlignedAndCarryTagAndHeader) {
    // Backslash path, slash path and bare name must all shorten to the same tag.
    const char* files[] = {"C:\\work\\AudioModulesFrame\\AM_Object.cpp", "src/foundation/AM_Object.cpp",
                           "AM_Object.cpp"};
    // 15, 16 and 17 sit on both sides of the 16-byte alignment, where rounding mistakes would
    // show.
    for (std::uint64_t size : {1u, 15u, 16u, 17u, 1000u}) {
        for (const char* file : files) {
            void* p = AM_STD::trackedAlloc(size, file, 1989);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            std::memset(p, 0xAB, size); // the whole user area is ours (ASan checks the bounds)
            const char* start;
            std::uint64_t storedSize;
            std::uint32_t marker;
            // The header occupies the 24 bytes before the user's block: a pointer to the tag at 0,
            // the size at 8 and a 4-byte marker at 16. A change to that layout has to be followed
            // here.
            const char* h = static_cast<const char*>(p) - 24;
            std::memcpy(&start, h, 8);
            std::memcpy(&storedSize, h + 8, 8);
            std::memcpy(&marker, h + 16, 4);
            EXPECT_STREQ(start, "AM_Object.cpp-1989");
            EXPECT_EQ(storedSize, size);
            EXPECT_EQ(marker, 0u);
            // The tag "AM_Object.cpp-1989" takes 18 characters and its terminator; it must end at
            // or before the header's start, so the two never overlap.
            EXPECT_GE(static_cast<const char*>(p) - (start + std::strlen(start) + 1), 24);
            EXPECT_TRUE(AM_STD::trackerTableHolds(p));
            AM_STD::trackedFree(p, file, 1990);
            EXPECT_FALSE(AM_STD::trackerTableHolds(p));
        }
    }
}

TEST(AM_Memory, CountsAndUnloadReport) {
    // Ends any activation left by another test; otherwise the exact counts of 2 and 1 below would
    // include its calls.
    AM_MemoryRecord::closeDown();
    const int liveBefore = AM_STD::trackerCounts().live;
    ktest::LogCapture out;
    void* a = AM_TRACKED_ALLOC(32);
    void* b = AM_TRACKED_ALLOC(64);
    AM_TRACKED_FREE(a);
    AM_STD::TrackerCounts c = AM_STD::trackerCounts();
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.allocations, 2);
    EXPECT_EQ(c.freed, 1);
    EXPECT_EQ(c.live, liveBefore + 1);
    AM_TRACKED_FREE(b);

    AM_MemoryRecord::closeDown();
    EXPECT_EQ(out.count("AM_MemoryRecord closing down with"), 1);
    EXPECT_FALSE(AM_STD::trackerCounts().active);
    AM_MemoryRecord::closeDown(); // inactive: no second report
    EXPECT_EQ(out.count("AM_MemoryRecord closing down with"), 1);

    // A later allocation starts a fresh activation.
    void* d = AM_TRACKED_ALLOC(8);
    // Both counts start over with the activation: the three earlier calls no longer show, only
    // this one allocation.
    c = AM_STD::trackerCounts();
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.allocations, 1);
    EXPECT_EQ(c.freed, 0);
    AM_TRACKED_FREE(d);
}

TEST(AM_Memory, DoubleFreeAndForeignAddressAreReportedAndLeftAlone) {
    ktest::LogCapture out;
    // Also makes sure an activation is running before the snapshot; if p were its first
    // allocation, the freed count would restart and the difference below would mean nothing.
    void* keep = AM_TRACKED_ALLOC(16);
    const AM_STD::TrackerCounts before = AM_STD::trackerCounts(); // other live blocks of this process
    void* p = AM_TRACKED_ALLOC(16);
    AM_TRACKED_FREE(p);
    AM_TRACKED_FREE(p); // would corrupt the heap if released again (ASan would stop here)
    alignas(16) char local[64] = {};
    // 32 bytes into an aligned array, so the 24 bytes where a header would lie are still inside
    // it.
    AM_TRACKED_FREE(local + 32);
    EXPECT_EQ(out.count("free on non-existant memory block"), 2);
    AM_STD::TrackerCounts c = AM_STD::trackerCounts();
    // Of the three frees only the first counts; the two reported ones change neither number.
    EXPECT_EQ(c.freed - before.freed, 1);
    EXPECT_EQ(c.live, before.live);
    AM_TRACKED_FREE(keep);
    EXPECT_EQ(AM_STD::trackerCounts().live, before.live - 1);
}

TEST(AM_Memory, FullTableLeavesBlockUnrecordedButKnown) {
    ktest::LogCapture out;
    const int liveBefore = AM_STD::trackerCounts().live;
    ASSERT_LT(liveBefore, AM_STD::kTrackerTableSize);
    // The table holds every live block until it is full: those of other tests and then ours.
    std::vector<void*> blocks;
    // With 3 blocks already live, for example, there is room for 9997 of the 10000 entries. The
    // loop makes 9998, so index room - 1 takes the last entry and the final block gets none.
    const int room = AM_STD::kTrackerTableSize - liveBefore;
    for (int i = 0; i < room + 1; ++i)
        blocks.push_back(AM_TRACKED_ALLOC(1));
    EXPECT_TRUE(AM_STD::trackerTableHolds(blocks[static_cast<std::size_t>(room - 1)]));
    EXPECT_FALSE(AM_STD::trackerTableHolds(blocks.back())); // block 10001 of the process
    EXPECT_EQ(AM_STD::trackerCounts().live, AM_STD::kTrackerTableSize + 1);

    // A block without an entry is still released quietly; missing from the table alone does not
    // make it foreign.
    AM_TRACKED_FREE(blocks.back());
    EXPECT_FALSE(out.contains("free on non-existant memory block"));
    blocks.pop_back();
    // A freed entry makes room again.
    AM_TRACKED_FREE(blocks[0]);
    void* again = AM_TRACKED_ALLOC(1);
    EXPECT_TRUE(AM_STD::trackerTableHolds(again));
    // Puts the new block in the freed one's place, so the loop below releases each block exactly
    // once.
    blocks[0] = again;
    for (void* b : blocks)
        AM_TRACKED_FREE(b);
    EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore);
    EXPECT_FALSE(out.contains("free on non-existant memory block"));
}

TEST(AM_Memory, LateFreesReportAtTheThresholds) {
    ktest::LogCapture out;
    const int liveBefore = AM_STD::trackerCounts().live;
    std::vector<void*> blocks;
    for (int i = 0; i < 250; ++i)
        blocks.push_back(AM_TRACKED_ALLOC(8));
    // Frees count as late only once the activation has ended; the clear then removes the closing
    // report.
    AM_MemoryRecord::closeDown();
    out.clear();

    // Leaving r blocks in the process: r < 5, a multiple of 100, or below 100 and a multiple of 10.
    int expected = 0, wrong = 0;
    for (int i = 0; i < 250; ++i) {
        const int before = out.count("late free");
        AM_TRACKED_FREE(blocks[static_cast<std::size_t>(i)]);
        // The first free leaves liveBefore + 249 blocks, the last leaves liveBefore. Starting from
        // 0, reports come at 200, 100, the nine tens from 90 to 10, and 4 to 1: 15 in all. Zero is
        // left out because it has its own message, checked below.
        const int left = liveBefore + 249 - i;
        const bool reported = left > 0 && (left < 5 || left % 100 == 0 || (left < 100 && left % 10 == 0));
        expected += reported ? 1 : 0;
        if (out.count("late free") - before != (reported ? 1 : 0)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(expected, 3); // 200, 100 and at least one more below
    EXPECT_EQ(out.count("late free"), expected);
    EXPECT_EQ(out.count("0 allocations left, all memory purged."), liveBefore == 0 ? 1 : 0);
    // Late frees do not open a new activation.
    EXPECT_FALSE(AM_STD::trackerCounts().active);
}

TEST(AM_Memory, ThreadsAllocatingAtOnceKeepTheCountsExact) {
    constexpr int kThreads = 6, kRounds = 2000;
    AM_MemoryRecord::closeDown(); // the counts start with this test's first allocation
    const int liveBefore = AM_STD::trackerCounts().live;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            std::vector<void*> mine;
            for (int i = 0; i < kRounds; ++i) {
                mine.push_back(AM_TRACKED_ALLOC(24));
                // Frees 667 of the 2000 blocks at once and keeps 1333, so allocations and frees of
                // different threads interleave. About 8000 blocks are live at the peak, which
                // leaves space in the table for other tests' blocks.
                if (i % 3 == 0) {
                    AM_TRACKED_FREE(mine.back());
                    mine.pop_back();
                }
            }
            for (void* p : mine)
                AM_TRACKED_FREE(p);
        });
    for (auto& t : threads)
        t.join();
    // Read only after every join, when each of the 12000 blocks has been allocated and freed.
    AM_STD::TrackerCounts c = AM_STD::trackerCounts();
    EXPECT_EQ(c.allocations, kThreads * kRounds);
    EXPECT_EQ(c.freed, kThreads * kRounds);
    EXPECT_EQ(c.live, liveBefore);
}

namespace {
// Without noinline the function could merge into the test and lose the frame whose name the first
// line must show.
__attribute__((noinline)) std::string traceFromHere() {
    return AM_STD::stackTraceText();
}
} // namespace

TEST(AM_StackTrace, OneNumberedLinePerFrameStartingAtTheCaller) {
    const std::string text = traceFromHere();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // " 3# name at file:line": the number right-aligned in two characters, then "# ".
        const std::size_t hash = line.find("# ");
        ASSERT_NE(hash, std::string::npos) << line;
        EXPECT_GE(hash, 2u) << line;
        EXPECT_GT(line.size(), hash + 2) << line;
        // stoi skips the leading blank and stops at '#', so this reads the frame number, which
        // must count up from 0 without gaps.
        EXPECT_EQ(std::stoi(line), n) << line;
        ++n;
    }
    EXPECT_GT(n, 2);
    // Frame 0 has to be the function that asked for the trace, not the tracing code itself.
    std::string first = text.substr(0, text.find('\n'));
    EXPECT_NE(first.find("traceFromHere"), std::string::npos) << first;

    ktest::LogCapture out;
    AM_STD::printStackTrace();
    EXPECT_FALSE(out.joined().empty());
}
