// The preset text reader on arbitrary bytes, in all three modes, against a small engine.
#include "PresetSmallEngine.h"
#include "presetfile/AM_PresetReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Scripts are stepped over by the reader when no engine is given; this one consumes what it is
// told to so that the clamping of its answer is exercised too.
class GreedyScript : public AM_ScriptHandOver {
public:
    int compileAndRun(std::string_view text, int line, const AM_ScriptSandbox&, int& lineAfter) override {
        lineAfter = line;
        return static_cast<int>(text.size() + 100);
    }
    void dumpAndFreeVariables() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static bool quiet = [] {
        std::fclose(stdout);
        return true;
    }();
    (void)quiet;
    ktest::PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.switches = (data[0] & 4) != 0;
    if (data[0] & 8) e.scriptFactory = [] { return std::make_unique<GreedyScript>(); };
    const int mode = data[0] % 3;
    if (mode == 2) e.value("PCore", "SelMod") = 1;
    // Exactly the input, without a terminating zero, so reading past the end trips the sanitizer.
    std::vector<char> text(data + 1, data + size);
    AM_PresetReader::Buffers buffers;
    AM_PresetReader(e, buffers).setStateInfo(text.data(), text.size(), mode);
    return 0;
}
