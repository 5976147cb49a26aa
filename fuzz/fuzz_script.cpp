// The script compiler and machine on arbitrary text, through the preset reader's hand-over with the
// tests' keyword manager: two sections of one reading, then the dump. Run with the dictionary
// fuzz/fuzz_script.dict and the seeds in fuzz/corpus/fuzz_script.
#include "script/AM_MachineScriptHandOver.h"
#include "script/ScriptTestKeyWords.h"
#include "sdk/win32/DebugOutput.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The compiler logs every step; libFuzzer's own reports still reach standard error.
    win32::setDebugOutputHook([](const char*, void*) {}, nullptr);
    ktest::ScriptTestKeyWords keys;
    AM_MachineScriptHandOver script(&keys);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const AM_ScriptSandbox sandbox;
    int line = 1;
    std::size_t at = 0;
    for (int section = 0; section < 2 && at <= text.size(); ++section) {
        int lineAfter = line;
        const int consumed = script.compileAndRun(text.substr(at), line, sandbox, lineAfter);
        if (consumed < 0 || static_cast<std::size_t>(consumed) > text.size() - at) __builtin_trap();
        at += static_cast<std::size_t>(consumed) + 1;
        line = lineAfter;
    }
    script.dumpAndFreeVariables();
    return 0;
}
