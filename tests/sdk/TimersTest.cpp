#include "sdk/win32/Timers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<std::uintptr_t> fired;
std::thread::id firedOn;
std::uintptr_t killFromInside = 0;

void proc(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t) {
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(message, win32::kTimerMessage);
    fired.push_back(id);
    firedOn = std::this_thread::get_id();
    if (id == killFromInside) win32::killTimer(id);
}

} // namespace

TEST(Win32Timers, DueTimersRunInTimeOrderOnTheDrivingThread) {
    fired.clear();
    const int before = win32::timerCount();
    const std::uintptr_t fast = win32::setTimer(50, &proc);
    const std::uintptr_t slow = win32::setTimer(120, &proc);
    EXPECT_NE(fast, 0u);
    EXPECT_EQ(win32::setTimer(10, nullptr), 0u);
    EXPECT_EQ(win32::advanceTimers(49), 0);
    EXPECT_EQ(win32::advanceTimers(200), 6); // by 249: fast at 50 100 150 200, slow at 120 240
    EXPECT_EQ(fired, (std::vector<std::uintptr_t>{fast, fast, slow, fast, fast, slow}));
    EXPECT_EQ(firedOn, std::this_thread::get_id());
    EXPECT_TRUE(win32::killTimer(fast));
    EXPECT_FALSE(win32::killTimer(fast));
    killFromInside = slow;
    fired.clear();
    EXPECT_EQ(win32::advanceTimers(1000), 1); // it kills itself on its first call
    EXPECT_EQ(win32::timerCount(), before);
}

// As a thread timer is delivered by its own thread's loop: a pump runs only the timers its thread
// set, and another thread's timer stays due until that thread drives the service.
TEST(Win32Timers, OwnTimersOnlyLeavesOtherThreadsTimersDue) {
    fired.clear();
    killFromInside = 0;
    std::uintptr_t other = 0;
    std::thread([&] { other = win32::setTimer(30, &proc); }).join();
    const std::uintptr_t mine = win32::setTimer(40, &proc);
    EXPECT_EQ(win32::advanceTimers(100, true), 2); // mine at 40 and 80
    EXPECT_EQ(fired, (std::vector<std::uintptr_t>{mine, mine}));
    fired.clear();
    std::thread::id ranOn;
    int calls = 0;
    std::thread([&] {
        calls = win32::advanceTimers(0, true); // the other's 30, 60 and 90, now overdue
        ranOn = firedOn;
    }).join();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(fired, (std::vector<std::uintptr_t>{other, other, other}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(win32::killTimer(other));
    EXPECT_TRUE(win32::killTimer(mine));
}
