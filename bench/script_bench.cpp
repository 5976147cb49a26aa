// The script machine: compiling and running a 500-statement section, and a loop that spends the
// whole chain limit (goal: under 10 ms in a plain optimised build).
#include "script/AM_MachineCompiler.h"
#include "script/ScriptTestKeyWords.h"
#include "sdk/win32/DebugOutput.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Swallows the debug output, so that writing messages does not count in the times.
void quiet(const char*, void*) {}

// The first line holds three declarations and the loop adds 497 statements, which makes 500. The
// three kinds take turns: 166 each of the first two and 165 of the third.
std::string fiveHundredStatements() {
    std::string text = "float x = 0; int n = 0; float a[16];\n";
    for (int k = 0; k < 497; ++k)
        text += k % 3 == 0   ? "x = x * 0.5 + n / 3.0;\n"
                : k % 3 == 1 ? "n = n + 2 * (n - 1);\n"
                             : "a[n - n / 16 * 16] += x;\n";
    return text;
}

void BM_CompileAndRun500Statements(benchmark::State& state) {
    win32::setDebugOutputHook(&quiet, nullptr);
    const std::string text = fiveHundredStatements();
    for (auto _ : state) {
        // Fresh in each round, so nothing left by the last run is reused. The keys are declared
        // first because the machine is given their address and must be destroyed before them.
        ktest::ScriptTestKeyWords keys;
        AM_MachineCompiler machine(&keys);
        benchmark::DoNotOptimize(machine.compileAndRun(text, 1));
    }
    win32::setDebugOutputHook(nullptr, nullptr);
}
BENCHMARK(BM_CompileAndRun500Statements)->Unit(benchmark::kMillisecond);

void BM_LoopSpendingTheChainLimit(benchmark::State& state) {
    win32::setDebugOutputHook(&quiet, nullptr);
    for (auto _ : state) {
        ktest::ScriptTestKeyWords keys;
        AM_MachineCompiler machine(&keys);
        // The loop in this script has no end condition, so only the machine's own limit stops it.
        benchmark::DoNotOptimize(machine.compileAndRun("float x = 0; for (;;) x = x + 1.5;", 1));
    }
    win32::setDebugOutputHook(nullptr, nullptr);
}
BENCHMARK(BM_LoopSpendingTheChainLimit)->Unit(benchmark::kMillisecond);

} // namespace
