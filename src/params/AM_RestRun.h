// The chunks of a block at rest that its modules answer for at once: every chunk but the last
// is kFullUnits long, and all start at unit 0 (the latency path's chunks).
#pragma once

#include <cstdint>

struct AM_RestRun {
    static constexpr std::int32_t kFullUnits = 4;
    std::int32_t chunks = 0;    // at least 1
    std::int32_t last = 0;      // units of the last chunk, 1 to kFullUnits
    std::uint32_t zeroRows = 0; // bit r: work row r holds +0 over the chunks' frames
    std::int32_t units() const { return (chunks - 1) * kFullUnits + last; }
    std::int32_t length(std::int32_t chunk) const { return chunk + 1 < chunks ? kFullUnits : last; }
    // Bit n - 1 for every length n a chunk has.
    std::uint32_t lengthBits() const { return (chunks > 1 ? 1u << (kFullUnits - 1) : 0u) | 1u << (last - 1); }
};
