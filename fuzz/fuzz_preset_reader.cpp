// The preset text reader on arbitrary bytes, in all three modes, through the real parameter
// manager of a small engine (two envelopes, an effect, an unused LFO).
#include "ParaManPresetRig.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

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
    ktest::PresetSynth s;
    s.text.setDeveloperSwitches((data[0] & 4) != 0);
    if (data[0] & 8) s.text.setScriptFactory([] { return std::make_unique<GreedyScript>(); });
    if (data[0] & 16) s.manager().lockParameter("lock Parameter", std::to_string(s.id(s.fx, 0)).c_str());
    const int mode = data[0] % 3;
    // Exactly the input; the manager hands the reader its own terminated copy.
    const char* text = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<std::int32_t>(size - 1);
    if (mode == 2) {
        // A module preset arrives as message 91 with a zero-terminated text.
        std::string terminated(text, static_cast<std::size_t>(length));
        s.manager().receiveMessage(nullptr, 91, s.env2->moduleIndex, terminated.data());
    } else {
        s.manager().setStateInfo(text, length, mode);
    }
    // What was read must write again.
    s.state();
    return 0;
}
