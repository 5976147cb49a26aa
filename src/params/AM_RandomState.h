// The engine's fast random generator: two multiply-with-carry words. Used by parameter
// randomisation (next, one user at a time) and the LFO's random waveform (nextShared, which voices
// rendering on several threads may call at once).
#pragma once

#include <cstdint>
#include <cstring>

// Aligned to 8 so that the pair can be swapped as one word.
struct alignas(8) AM_RandomState {
    std::int32_t z = 5687865;  // 0x56CA39
    std::int32_t w = 65107134; // 0x3E174BE

    // One step of each word. Unsigned arithmetic wraps where the 32-bit products would overflow;
    // >> on the signed words is an arithmetic shift.
    static void step(std::int32_t& z, std::int32_t& w) {
        z = static_cast<std::int32_t>(36969u * static_cast<std::uint32_t>(z & 65535) +
                                      static_cast<std::uint32_t>(z >> 16));
        w = static_cast<std::int32_t>(18000u * static_cast<std::uint32_t>(w & 65535) +
                                      static_cast<std::uint32_t>(w >> 16));
    }
    static std::uint32_t combine(std::int32_t z, std::int32_t w) {
        return (static_cast<std::uint32_t>(z) << 16) + static_cast<std::uint32_t>(w);
    }
    // [0, 1) from the 23 low bits of a draw.
    static float unitOf(std::uint32_t r) {
        const std::uint32_t bits = (r & 0x7FFFFFu) | 0x3F800000u;
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        return f - 1.0f;
    }

    // Advances both words and returns the 32-bit combination.
    std::uint32_t next() {
        step(z, w);
        return combine(z, w);
    }
    // A number in [0, 1) from the 23 low bits of one draw.
    float nextUnit() { return unitOf(next()); }

    // The same sequence as next, safe against concurrent callers: the pair advances by one
    // compare-exchange, so every caller gets its own draw and no step is lost. Never blocks.
    std::uint32_t nextShared() {
        Pair* pair = reinterpret_cast<Pair*>(this);
        Pair old = __atomic_load_n(pair, __ATOMIC_RELAXED);
        Pair now = 0;
        std::int32_t nz = 0, nw = 0;
        do {
            nz = static_cast<std::int32_t>(static_cast<std::uint32_t>(old));
            nw = static_cast<std::int32_t>(static_cast<std::uint32_t>(old >> 32));
            step(nz, nw);
            now = static_cast<Pair>(static_cast<std::uint32_t>(nz)) |
                  (static_cast<Pair>(static_cast<std::uint32_t>(nw)) << 32);
        } while (!__atomic_compare_exchange_n(pair, &old, now, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
        return combine(nz, nw);
    }
    float nextSharedUnit() { return unitOf(nextShared()); }
    // [-1, 1).
    float nextSharedBipolar() { return 2.0f * unitOf(nextShared()) - 1.0f; }

private:
    // The two words seen as one, little-endian: z in the low half.
    using Pair [[gnu::may_alias]] = std::uint64_t;
};
static_assert(sizeof(AM_RandomState) == 8, "the pair is swapped as one 64-bit word");
