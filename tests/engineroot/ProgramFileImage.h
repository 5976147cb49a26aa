// A program file image for the tests of preset loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ktest {

// A ".fxp" program file around chunk: "CcnK", the size of the rest, "FPCh", version, plug-in id,
// a name and the chunk's size (big-endian), the fields off by the errors given.
inline std::string programFile(const std::string& chunk, const char* magic = "CcnK",
                               const char* kind = "FPCh", std::int32_t sizeError = 0,
                               std::int32_t chunkSizeError = 0) {
    const auto put = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            s[at + static_cast<std::size_t>(b)] = static_cast<char>(v >> (24 - 8 * b));
    };
    std::string file(60, '\0');
    file.replace(0, 4, magic);
    file.replace(8, 4, kind);
    put(file, 4, static_cast<std::uint32_t>(static_cast<std::int64_t>(chunk.size()) + 52 + sizeError));
    put(file, 12, 1);
    put(file, 16, 0x4B766E65);
    put(file, 20, 1);
    file.replace(28, 4, "Warm");
    put(file, 56, static_cast<std::uint32_t>(static_cast<std::int64_t>(chunk.size()) + chunkSizeError));
    return file + chunk;
}

} // namespace ktest
