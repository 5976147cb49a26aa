// The data-row block a data graph draws from a module's complex parameter: a header of 160 bytes
// (row count and values per row as int32, four row names of 32 bytes from byte 16, four label
// heights from byte 144, -1 for none), then the rows of floats, 0 at the graph's foot, 1 at its top.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AM_GraphBlock {

constexpr int kHeaderBytes = 160;
constexpr int kMaxRows = 4;
constexpr int bytes(int rows, int count) {
    return kHeaderBytes + rows * count * 4;
}

// block holds bytes(rows, count); names and labels hold rows entries; values rows x count.
inline void write(unsigned char* block, int rows, int count, const char* const* names, const float* labels,
                  const float* values) {
    std::memset(block, 0, kHeaderBytes);
    const std::int32_t header[2] = {rows, count};
    std::memcpy(block, header, sizeof header);
    for (int j = 0; j < kMaxRows; ++j) {
        if (j < rows) std::strncpy(reinterpret_cast<char*>(block) + 16 + 32 * j, names[j], 31);
        const float label = j < rows ? labels[j] : -1.0f;
        std::memcpy(block + 144 + 4 * j, &label, 4);
    }
    std::memcpy(block + kHeaderBytes, values,
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(count) * 4);
}

// Copies bytes (a multiple of 4) of 4-byte parameter values word by word, each read relaxed: a
// picture reads its block while the audio side may write a value.
inline void copyValues(const void* from, void* to, std::size_t bytes) {
    const auto* in = static_cast<const std::int32_t*>(from);
    auto* out = static_cast<std::int32_t*>(to);
    for (std::size_t i = 0; i < bytes / 4; ++i)
        out[i] =
            std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(in[i])).load(std::memory_order_relaxed);
}

} // namespace AM_GraphBlock
