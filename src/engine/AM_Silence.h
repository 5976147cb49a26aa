// Silence tests on rows of samples: whether every value is zero, of either sign.
#pragma once

#include <cstdint>
#include <cstring>

namespace AM_SilenceDetail {
constexpr std::int32_t kRun = 16; // values or-ed together before the test, so a signal ends the scan early
inline std::uint32_t orBits(const float* x, std::int32_t count) {
    std::uint32_t bits = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        std::uint32_t b;
        std::memcpy(&b, x + k, 4);
        bits |= b;
    }
    return bits;
}
} // namespace AM_SilenceDetail

inline bool AM_allZero(const float* x, std::int32_t count) {
    using namespace AM_SilenceDetail;
    std::int32_t k = 0;
    for (; k + kRun <= count; k += kRun)
        if ((orBits(x + k, kRun) & 0x7FFFFFFFu) != 0) return false;
    return (orBits(x + k, count - k) & 0x7FFFFFFFu) == 0;
}

// Both rows. Its callers test a chunk at a time, mostly silent ones: a whole chunk of both rows
// goes into one test.
inline bool AM_allZero(const float* x, const float* y, std::int32_t count) {
    using namespace AM_SilenceDetail;
    constexpr std::int32_t kPairRun = 64;
    std::int32_t k = 0;
    for (; k + kPairRun <= count; k += kPairRun)
        if (((orBits(x + k, kPairRun) | orBits(y + k, kPairRun)) & 0x7FFFFFFFu) != 0) return false;
    for (; k + kRun <= count; k += kRun)
        if (((orBits(x + k, kRun) | orBits(y + k, kRun)) & 0x7FFFFFFFu) != 0) return false;
    return ((orBits(x + k, count - k) | orBits(y + k, count - k)) & 0x7FFFFFFFu) == 0;
}

// Whether every value of both rows is +0 (bits all zero; -0 is not). Its caller tests whole
// chunks, mostly silent ones: a chunk goes into one test.
inline bool AM_allPositiveZero(const float* x, const float* y, std::int32_t count) {
    using namespace AM_SilenceDetail;
    constexpr std::int32_t kPairRun = 64;
    std::int32_t k = 0;
    for (; k + kPairRun <= count; k += kPairRun)
        if ((orBits(x + k, kPairRun) | orBits(y + k, kPairRun)) != 0) return false;
    for (; k + kRun <= count; k += kRun)
        if ((orBits(x + k, kRun) | orBits(y + k, kRun)) != 0) return false;
    return (orBits(x + k, count - k) | orBits(y + k, count - k)) == 0;
}
