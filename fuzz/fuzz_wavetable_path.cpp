// Fuzzes a wavetable reference's path as presets carry it: a path that is accepted joins the folder
// and stays below it, whatever separators, roots or ".." elements it holds.
#include "script/AM_WavetablePath.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string relative(reinterpret_cast<const char*>(data), size); // cut at the first NUL below
    const std::filesystem::path folder = "/wavetables/base";
    const bool contained = AM_isContainedWavetablePath(relative.c_str());
    const auto file = AM_wavetableFile(folder, relative.c_str());
    if (file.has_value() != contained) std::abort();
    if (file) {
        const std::filesystem::path normal = file->lexically_normal();
        const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
        (void)unused;
        if (end != folder.end()) std::abort();
    }
    return 0;
}
