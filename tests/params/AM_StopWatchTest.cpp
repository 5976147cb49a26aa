#include "params/AM_StopWatch.h"

#include "params/AM_ProcessContext.h"
#include "sdk/win32/Clock.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

std::int64_t fakeNow = 0;
std::int64_t fakeClock() {
    return fakeNow;
}

// One measured block: start at the current fake time, stop after ns.
void measure(AM_StopWatch& w, std::int64_t ns, std::int64_t frames, double rate) {
    w.startStop(0, 0, rate);
    fakeNow += ns;
    w.startStop(1, frames, rate);
}

} // namespace

TEST(AM_StopWatch, LoadIsTheMeasuredTimeInPercentOfRealTime) {
    fakeNow = 1000;
    AM_StopWatch w(nullptr, "watch: watch", &fakeClock);
    measure(w, 5333333, 512, 48000.0); // 512 frames last 10.667 ms at 48 kHz
    EXPECT_NEAR(w.getCurrentLoad(), 50.0, 0.01);
    EXPECT_EQ(w.getElapsedNanoseconds(), 5333333);
    EXPECT_EQ(w.slot, 8);

    measure(w, 1000000, 512, 48000.0); // the ring averages both, weighted by frames
    EXPECT_NEAR(w.getCurrentLoad(), (6333333 * 0.001 / 1024) * 4.8, 1e-6);
    EXPECT_NEAR(w.getMaxLoad(), 50.0, 0.01);
}

TEST(AM_StopWatch, TheRingAdvancesOneSlotPerStartedGroupOf64Frames) {
    fakeNow = 0;
    AM_StopWatch w(nullptr, "watch: watch", &fakeClock);
    measure(w, 100, 100, 48000.0);
    EXPECT_EQ(w.slot, 2);
    measure(w, 100, 64, 48000.0);
    EXPECT_EQ(w.slot, 3);

    // 200 stops of 64 frames fill the ring once: the first measurements have left the totals.
    AM_StopWatch ring(nullptr, "ring: ring", &fakeClock);
    measure(ring, 999999, 64, 48000.0);
    for (int i = 0; i < AM_StopWatch::kSlots; ++i)
        measure(ring, 1000, 64, 48000.0);
    EXPECT_EQ(ring.totalFrames, 200u * 64u);
    EXPECT_EQ(ring.totalTime, 200u * 1000u);
    EXPECT_EQ(ring.slot, 201 % AM_StopWatch::kSlots);

    // A stop without frames replaces the current slot's measurement.
    measure(ring, 5000, 0, 48000.0);
    EXPECT_EQ(ring.totalFrames, 199u * 64u);
    EXPECT_EQ(ring.totalTime, 199u * 1000u + 5000u);
}

TEST(AM_StopWatch, UnbalancedCallsAreLoggedAndIgnored) {
    fakeNow = 50;
    AM_StopWatch w(nullptr, "watch: watch", &fakeClock);
    ktest::LogCapture log;
    w.startStop(1, 64, 48000.0);
    EXPECT_TRUE(log.contains("StopWatch watch: watch stopped while idle"));
    EXPECT_EQ(w.totalFrames, 0u);
    EXPECT_EQ(w.slot, 0);

    w.startStop(0, 0, 48000.0);
    fakeNow += 70;
    EXPECT_EQ(w.getElapsedNanoseconds(), 70); // while running: the time so far
    w.startStop(0, 0, 48000.0);
    EXPECT_TRUE(log.contains("StopWatch watch: watch started while running"));
    fakeNow += 30;
    w.startStop(1, 64, 48000.0);
    EXPECT_EQ(w.getElapsedNanoseconds(), 100); // the second start did not restart the clock
    w.startStop(7, 64, 48000.0);               // unknown mode: nothing
    EXPECT_EQ(w.totalFrames, 64u);
}

TEST(AM_StopWatch, RunsAsAModuleWithItsMode) {
    fakeNow = 0;
    AM_StopWatch w(nullptr, "watch: watch", &fakeClock);
    AM_ProcessContext context;
    context.sampleRateDouble = 44100.0;
    AM_RunRecord record;
    std::int32_t start = 0, length = 4;
    w.process(start, length, record, context);
    fakeNow += 1000;
    w.mode = 1;
    w.process(start, length, record, context);
    EXPECT_EQ(w.totalFrames, 64u);
    EXPECT_NEAR(w.getCurrentLoad(), 1000 * 0.001 / 64 * 4.41, 1e-9);
}

TEST(AM_StopWatch, DestructorLogsTheHighestLoad) {
    ktest::LogCapture log;
    { AM_StopWatch w(nullptr, "watch: watch", &fakeClock); }
    EXPECT_TRUE(log.contains("max CPU @ watch: watch"));
}
