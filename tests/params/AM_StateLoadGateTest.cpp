/*
 * Runs a real loader thread against a block held open by the test thread, then a load started from
 * inside a block on the audio thread. The first case shows that load and blocks exclude each
 * other, the second that the same exclusion cannot deadlock a thread against itself.
 */
#include "params/AM_StateLoadGate.h"

#include "foundation/AM_AudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(AM_StateLoadGateThreads, ALoadWaitsForTheRunningBlockAndTheBlocksDuringItSkip) {
    AM_StateLoadGate gate;
    int value = 1; // plain: the gate alone orders the load's write and the blocks' reads
    std::atomic<bool> begun{false}, finish{false};
    ASSERT_TRUE(gate.enterBlock());
    std::thread loader([&] {
        gate.beginLoad();
        value = 2;
        begun.store(true);
        while (!finish.load())
            std::this_thread::yield();
        gate.endLoad();
    });
    // The pause gives the loader time to reach beginLoad; without it the next check could pass
    // merely because the thread had not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(begun.load()) << "the load went on inside a running block";
    EXPECT_EQ(value, 1);
    gate.leaveBlock();
    while (!begun.load())
        std::this_thread::yield();
    EXPECT_FALSE(gate.enterBlock()) << "a block began while the state loads";
    finish.store(true);
    // Entry is retried because endLoad runs some time after finish is set.
    while (!gate.enterBlock())
        std::this_thread::yield();
    EXPECT_EQ(value, 2);
    gate.leaveBlock();
    loader.join();
}

TEST(AM_StateLoadGateThreads, ALoadFromInsideABlockDoesNotWaitForItself) {
    AM_StateLoadGate gate;
    AM_AudioThread::Scope audioThread;
    ASSERT_TRUE(gate.enterBlock());
    {
        AM_StateLoadGate::Scope load(gate); // returns at once on the audio thread
        EXPECT_TRUE(gate.isLoading());
    }
    gate.leaveBlock();
    EXPECT_FALSE(gate.isLoading());
    EXPECT_TRUE(gate.enterBlock());
    gate.leaveBlock();
}
