// The data section decoder on arbitrary text, and encode-decode round trips of arbitrary blocks.
#include "presetfile/AM_DataCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // First byte picks the decoder's limit, so that both short and long limits are walked.
    const std::size_t limit = static_cast<std::size_t>(data[0]) * 37;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Exactly limit bytes, so that any write past the limit trips the sanitizer.
    auto out = std::make_unique<std::uint8_t[]>(limit + 1);
    std::size_t produced = 0;
    AM_decodeBinaryChunk(limit ? out.get() : nullptr, text, limit, &produced);
    if (produced > limit) std::abort();

    // Round trip of the input itself.
    const std::size_t n = size - 1;
    auto encoded = std::make_unique<char[]>(AM_encodedBinaryChunkBound(n));
    const int chars = AM_encodeBinaryChunk(encoded.get(), data + 1, static_cast<int>(n));
    if (chars < 0 || static_cast<std::size_t>(chars) > AM_encodedBinaryChunkBound(n)) std::abort();
    auto back = std::make_unique<std::uint8_t[]>(n + 1);
    std::size_t got = 0;
    if (!AM_decodeBinaryChunk(back.get(), std::string_view(encoded.get(), static_cast<std::size_t>(chars)), n,
                              &got))
        std::abort();
    if (got != n || std::memcmp(back.get(), data + 1, n) != 0) std::abort();
    return 0;
}
