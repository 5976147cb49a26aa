// Fuzzes the ".tun" reader: any text yields a table of 128 finite entries.
#include "voices/AM_TuningFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    float table[128];
    AM_readTuningFile(table, text.c_str());
    for (float v : table)
        if (!std::isfinite(v)) std::abort();
    return 0;
}
