// The wavetable script's argument parser on arbitrary lines: every line gives a known result code,
// the pairs stay within their buffers, and a value read as text stays inside the line's copy.
#include "script/tq_CLP.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tq_CLP;

namespace {

constexpr std::int32_t fourCC(const char* s) {
    return (std::int32_t(s[0]) << 24) | (std::int32_t(s[1]) << 16) | (std::int32_t(s[2]) << 8) |
           std::int32_t(s[3]);
}

const ListEntry kBlends[] = {{"Replace", 0}, {"Add", 1}, {"Multiply", 2}, {"Min", 3}};

struct Script {
    Script() {
        parser.addCommand("Curve", fourCC("Crve")).addInt("value", &curve, 1);
        parser.addCommand("Import", fourCC("Impt")).addString("value", &file, 1);
        parser.addCommand("Wave", fourCC("Wave"))
            .addString("Value", &value, 0)
            .addInt("Start", &start, 0)
            .addInt("End", &end, 0, &lastFrame)
            .addFloat("Level", &level)
            .addList("Blend", kBlends, 4, &blend);
        parser.addCommand("Frames", fourCC("Frms")).addInt("Count", &frames, 1).addInt("Other", &other, 0);
    }
    argumentParser parser;
    std::int32_t curve = 0, start = 0, end = 255, lastFrame = 255, blend = 0, frames = 256, other = 0;
    float level = 1.0f;
    const char* file = nullptr;
    const char* value = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Script script;
    const std::string line(reinterpret_cast<const char*>(data), size); // stops at an embedded NUL
    char error[64] = {};
    std::int32_t code = 0;
    const std::int32_t result = script.parser.parseLine(line.c_str(), &code, {error, sizeof error});
    if (result < Ok || result > MissingRequired) std::abort();
    if (std::memchr(error, '\0', sizeof error) == nullptr) std::abort();
    if (script.parser.pairCount() < 0 || script.parser.pairCount() > argumentParser::kMaxPairs) std::abort();
    for (int i = 0; i < script.parser.pairCount(); ++i) {
        const Pair& p = script.parser.pair(i);
        if (!std::memchr(p.name, '\0', Pair::kSize) || !std::memchr(p.value, '\0', Pair::kSize)) std::abort();
    }
    // Touch the texts so a pointer into a freed or overrun buffer trips the sanitizer.
    for (const char* t : {script.file, script.value})
        if (t) {
            volatile std::size_t n = std::strlen(t);
            (void)n;
        }
    return 0;
}
