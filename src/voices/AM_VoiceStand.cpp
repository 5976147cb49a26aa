#include "voices/AM_VoiceStand.h"

#include "foundation/AM_CpuFeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool sameTail(const unsigned char* a, const unsigned char* b, std::size_t from, std::size_t n) {
    std::uint64_t differ = 0;
    std::size_t i = from;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    for (; i < n; ++i) differ |= static_cast<std::uint64_t>(a[i] ^ b[i]);
    return differ == 0;
}

using Region = AM_VoiceStand::Region;

bool samePlain(const Region* regions, int count, const unsigned char* copy) {
    for (int r = 0; r < count; ++r)
        if (!sameTail(regions[r].at, copy + regions[r].offset, 0, regions[r].bytes)) return false;
    return true;
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differs(const unsigned char* a, const unsigned char* b, std::size_t i) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(b + i)));
}

// The lanes of a masked load that hold the last k words (k < 8): a window of the table.
alignas(32) constexpr std::int32_t kTailMask[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// Mostly equal and a few kilobytes: every region's bytes 128 and 32 at a time (the copy's regions
// start 32-aligned), the last words by a masked load that reads nothing beyond the region.
[[gnu::target("avx2")]] bool sameAvx2(const Region* regions, int count, const unsigned char* copy) {
    __m256i differ = _mm256_setzero_si256();
    for (int r = 0; r < count; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        const std::size_t n = regions[r].bytes;
        if (n < 32) {
            // Most regions: a field or a few, one masked pair.
            const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTailMask + 8 - n / 4));
            differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(a), mask),
                                                              _mm256_maskload_epi32(reinterpret_cast<const int*>(b), mask)));
            continue;
        }
        std::size_t i = 0;
        for (; i + 128 <= n; i += 128)
            differ = _mm256_or_si256(_mm256_or_si256(differ, _mm256_or_si256(differs(a, b, i), differs(a, b, i + 32))),
                                     _mm256_or_si256(differs(a, b, i + 64), differs(a, b, i + 96)));
        for (; i + 32 <= n; i += 32) differ = _mm256_or_si256(differ, differs(a, b, i));
        if (i < n) {
            // Regions are whole words (add refuses others).
            const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTailMask + 8 - (n - i) / 4));
            differ = _mm256_or_si256(differ,
                                     _mm256_xor_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(a + i), mask),
                                                      _mm256_maskload_epi32(reinterpret_cast<const int*>(b + i), mask)));
        }
    }
    return _mm256_testz_si256(differ, differ);
}

using SameRegions = bool (*)(const Region*, int, const unsigned char*);
SameRegions chooseSame() { return AM_CpuFeatures::hasAvx2() ? &sameAvx2 : &samePlain; }
const SameRegions kSame = chooseSame();
#else
constexpr auto kSame = &samePlain;
#endif

} // namespace

AM_VoiceStand::AM_VoiceStand() : copy(static_cast<unsigned char*>(::operator new[](kMaxBytes, std::align_val_t{32}))) {}

void AM_VoiceStand::clear() {
    count = 0;
    used = 0;
    overflow = false;
}

bool AM_VoiceStand::add(const void* at, std::size_t bytes) {
    if (overflow || at == nullptr || count == kMaxRegions || bytes > kMaxBytes - used || bytes % 4 != 0) {
        overflow = true;
        return false;
    }
    if (bytes == 0) return true;
    const auto* p = static_cast<const unsigned char*>(at);
    // Right after the last one: the same region, grown (its copy follows it too).
    if (count > 0 && regions[count - 1].at + regions[count - 1].bytes == p) {
        Region& last = regions[count - 1];
        const std::size_t grown = last.bytes + bytes;
        if (grown > kMaxBytes - last.offset) {
            overflow = true;
            return false;
        }
        last.bytes = static_cast<std::uint32_t>(grown);
        used = last.offset + ((grown + 31) & ~std::size_t{31});
        if (used > kMaxBytes) used = kMaxBytes;
        return true;
    }
    regions[count++] = {p, static_cast<std::uint32_t>(bytes), static_cast<std::uint32_t>(used)};
    used += (bytes + 31) & ~std::size_t{31};
    if (used > kMaxBytes) used = kMaxBytes;
    return true;
}

void AM_VoiceStand::take() {
    if (overflow) return;
    // By address, then each one that touches or overlaps the last joins it where the join stays
    // whole words from its start; the copy shrinks or stays.
    const auto address = [](const Region& r) { return reinterpret_cast<std::uintptr_t>(r.at); };
    std::sort(regions, regions + count, [&address](const Region& a, const Region& b) { return address(a) < address(b); });
    int joined = 0;
    for (int r = 0; r < count; ++r) {
        if (joined > 0) {
            Region& last = regions[joined - 1];
            const std::uintptr_t end = address(last) + last.bytes, from = address(regions[r]);
            const std::uintptr_t to = std::max(end, from + regions[r].bytes);
            if (from <= end && (to - address(last)) % 4 == 0) {
                last.bytes = static_cast<std::uint32_t>(to - address(last));
                continue;
            }
        }
        regions[joined++] = regions[r];
    }
    count = joined;
    used = 0;
    for (int r = 0; r < count; ++r) {
        // In address order the rounding may fall otherwise than in the order added.
        if (regions[r].bytes > kMaxBytes - used) {
            overflow = true;
            return;
        }
        regions[r].offset = static_cast<std::uint32_t>(used);
        used = std::min(kMaxBytes, used + ((regions[r].bytes + std::size_t{31}) & ~std::size_t{31}));
    }
    for (int r = 0; r < count; ++r) std::memcpy(copy.get() + regions[r].offset, regions[r].at, regions[r].bytes);
}

bool AM_VoiceStand::same() const { return !overflow && kSame(regions, count, copy.get()); }

