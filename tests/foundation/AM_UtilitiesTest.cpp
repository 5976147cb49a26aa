/*
 * Tests three small helpers: a random sequence with a settable state, a scope guard and per-thread
 * names.
 */
#include "foundation/AM_FastRandom.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_ThreadName.h"
#include "sdk/win32/ThreadName.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

TEST(AM_FastRandom, FollowsItsSequenceFromTheLoadState) {
    // The state is shared between calls and each draw advances it, so it is set first; a draw
    // added before the three exact values would shift them.
    AM_STD::setFastRandomState(0, 0);
    EXPECT_FLOAT_EQ(AM_STD::fastRandom(0.0f, 1.0f), 0.4954206943511963f);
    EXPECT_FLOAT_EQ(AM_STD::fastRandom(-1.0f, 1.0f), -0.42246174812316895f);
    EXPECT_FLOAT_EQ(AM_STD::fastRandom(-1.0f, 1.0f), 0.25204968452453613f);
    for (int i = 0; i < 10000; ++i) {
        const float v = AM_STD::fastRandom(2.0f, 3.0f);
        ASSERT_GE(v, 2.0f);
        ASSERT_LT(v, 3.0f);
    }
}

TEST(AM_FinalAction, RunsOnceAtScopeEnd) {
    int runs = 0;
    {
        AM_STD::FinalAction guard([&] { ++runs; });
        // Moving hands the action over: if guard kept it too, runs would be 2.
        AM_STD::FinalAction moved(std::move(guard));
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
    {
        AM_STD::FinalAction dismissed([&] { ++runs; });
        dismissed.dismiss();
        AM_STD::FinalAction empty;
    }
    EXPECT_EQ(runs, 1);
}

TEST(AM_ThreadName, SystemNameIsCutButTheFullNameIsKept) {
    const std::string full = "com.tavr.Korvane.voice-renderer 3";
    std::string kept, system;
    std::thread worker([&] {
        AM_STD::setThreadName(full);
        kept = AM_STD::threadName();
        // 16 bytes hold 15 characters and the NUL, which is why 15 are expected below.
        char buffer[16];
        system = std::string(win32::currentThreadSystemName(buffer));
    });
    // join() must come before kept and system are read, as the worker writes them.
    worker.join();
    EXPECT_EQ(kept, full);
    EXPECT_EQ(system, full.substr(0, 15));
    EXPECT_EQ(AM_STD::threadName(), ""); // per thread
}
