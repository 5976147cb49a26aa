// Two preset readings with scripts at once: each machine is private, only rand's words are shared.
#include "script/AM_MachineCompiler.h"

#include "ScriptTestKeyWords.h"
#include "sdk/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Keeps no state, so both threads may log through it at the same time.
void discardScriptLog(const char*, void*) {}

TEST(AM_MachineCompilerThreads, ConcurrentReadingsShareRandWithoutARace) {
    // Installed before the threads start and removed only after both have joined, so the hook
    // never changes while a machine is logging.
    win32::setDebugOutputHook(&discardScriptLog, nullptr);
    float low[2] = {2, 2}, high[2] = {-1, -1}, sums[2] = {};
    auto reading = [&](int k) {
        ktest::ScriptTestKeyWords keys;
        AM_MachineCompiler machine(&keys);
        machine.compileAndRun("float lo = 2; float hi = -1; float sum = 0;"
                              "for (int n = 0; n < 3000; n++) { float r = rand(0, 1); sum = sum + r;"
                              " if (r < lo) lo = r; if (r > hi) hi = r; }",
                              1);
        low[k] = machine.floatVariable(machine.findVariable("lo")->slot);
        high[k] = machine.floatVariable(machine.findVariable("hi")->slot);
        sums[k] = machine.floatVariable(machine.findVariable("sum")->slot);
        machine.dumpAndFreeVariables();
    };
    std::vector<std::thread> threads;
    // Each thread gets its own copy of k and writes only that element of the result arrays, so
    // they need no lock.
    for (int k = 0; k < 2; ++k)
        threads.emplace_back(reading, k);
    for (auto& t : threads)
        t.join();
    win32::setDebugOutputHook(nullptr, nullptr);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(low[k], 0.0f);
        EXPECT_LT(high[k], 1.0f);
        // The mean of 3000 uniform draws has a standard deviation of about 0.289 / 55 = 0.005, so
        // a margin of 0.05 is not missed by chance.
        EXPECT_NEAR(sums[k] / 3000, 0.5, 0.05); // both saw a spread of values
    }
}

} // namespace
