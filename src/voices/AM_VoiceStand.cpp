// The voice stand: named memory regions a render reads, copied once and compared with what they hold
// now, with a comparison chosen for the instruction set.
#include "voices/AM_VoiceStand.h"

#include "foundation/AM_CpuFeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Keeps a copy of listed memory regions and tells whether the live bytes still equal it. add
// records address ranges and reserves room for them, take sorts, joins and copies them and then
// groups them by size, and same compares each group with loads that fit it. The comparison relies
// on the grouping, so same answers false until take has run after the latest add. A failed add or
// take blocks the stand until clear.
bool sameTail(const unsigned char* a, const unsigned char* b, std::size_t from, std::size_t n) {
    std::uint64_t differ = 0;
    std::size_t i = from;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    // Up to seven bytes remain after the 8-byte steps.
    for (; i < n; ++i)
        differ |= static_cast<std::uint64_t>(a[i] ^ b[i]);
    return differ == 0;
}

using Region = AM_VoiceStand::Region;

// The last entry of ends is the total number of regions, since the last class takes whatever the
// others leave. Unlike the AVX2 form, this one stops at the first region that differs.
bool samePlain(const Region* regions, const int* ends, const unsigned char* copy) {
    for (int r = 0; r < ends[AM_VoiceStand::kClasses - 1]; ++r)
        if (!sameTail(regions[r].at, copy + regions[r].offset, 0, regions[r].bytes)) return false;
    return true;
}

#if defined(__x86_64__)
// The target attribute allows AVX2 in this function alone, so the rest of the file still runs on
// processors without it. The loads are unaligned because a live region may start at any address.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differs(const unsigned char* a,
                                                                   const unsigned char* b) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differs128(const unsigned char* a,
                                                                      const unsigned char* b) {
    return _mm256_or_si256(_mm256_or_si256(differs(a, b), differs(a + 32, b + 32)),
                           _mm256_or_si256(differs(a + 64, b + 64), differs(a + 96, b + 96)));
}

template <typename T>
[[gnu::always_inline]] inline std::uint64_t differsWord(const unsigned char* a, const unsigned char* b) {
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return static_cast<std::uint64_t>(x ^ y);
}

// Mostly equal and a few kilobytes in a few dozen regions: each size class by one shape with no
// test but its loop's, the first and the last bytes of a region by loads that overlap inside it
// (a region longer than 128 bytes by 128 at a time, the last 128 ending where it does).
[[gnu::target("avx2")]] bool sameAvx2(const Region* regions, const int* ends, const unsigned char* copy) {
    // Differences gather here and are tested once at the end, so the time taken does not depend on
    // where a byte changed.
    __m256i differ = _mm256_setzero_si256();
    int r = 0;
    for (; r < ends[0]; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        // For 300 bytes last is 172: blocks start at 0 and 128, and the final one covers 172..299.
        // For exactly 128 bytes last is 0 and the inner loop does not run. A shorter region would
        // make the subtraction wrap, hence the size classes.
        const std::size_t last = regions[r].bytes - 128;
        for (std::size_t i = 0; i < last; i += 128)
            differ = _mm256_or_si256(differ, differs128(a + i, b + i));
        differ = _mm256_or_si256(differ, differs128(a + last, b + last));
    }
    for (; r < ends[1]; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        // A region of 100 bytes is read as 0..63 and 36..99.
        const std::size_t last = regions[r].bytes - 64;
        differ = _mm256_or_si256(
            _mm256_or_si256(differ, _mm256_or_si256(differs(a, b), differs(a + 32, b + 32))),
            _mm256_or_si256(differs(a + last, b + last), differs(a + last + 32, b + last + 32)));
    }
    for (; r < ends[2]; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        const std::size_t last = regions[r].bytes - 32;
        differ = _mm256_or_si256(differ, _mm256_or_si256(differs(a, b), differs(a + last, b + last)));
    }
    // Regions of 16 to 31 bytes use 128-bit loads, which stay inside them where a 32-byte load
    // would read past the end.
    __m128i differ16 = _mm_setzero_si128();
    for (; r < ends[3]; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        const std::size_t last = regions[r].bytes - 16;
        const auto load = [](const unsigned char* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        differ16 = _mm_or_si128(differ16, _mm_or_si128(_mm_xor_si128(load(a), load(b)),
                                                       _mm_xor_si128(load(a + last), load(b + last))));
    }
    std::uint64_t differWords = 0;
    for (; r < ends[4]; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        const std::size_t last = regions[r].bytes - 8;
        differWords |= differsWord<std::uint64_t>(a, b) | differsWord<std::uint64_t>(a + last, b + last);
    }
    for (; r < ends[5]; ++r) {
        const unsigned char* a = regions[r].at;
        const unsigned char* b = copy + regions[r].offset;
        // Lengths are multiples of 4, so a region in this class has exactly 4 bytes, last is 0 and
        // both loads read the same word.
        const std::size_t last = regions[r].bytes - 4;
        differWords |= differsWord<std::uint32_t>(a, b) | differsWord<std::uint32_t>(a + last, b + last);
    }
    // The narrower results are widened with zeros, so the upper half cannot report a false
    // difference.
    differ = _mm256_or_si256(differ, _mm256_zextsi128_si256(_mm_or_si128(
                                         differ16, _mm_cvtsi64_si128(static_cast<long long>(differWords)))));
    return _mm256_testz_si256(differ, differ);
}

using SameRegions = bool (*)(const Region*, const int*, const unsigned char*);
SameRegions chooseSame() {
    return AM_CpuFeatures::hasAvx2() ? &sameAvx2 : &samePlain;
}
// Picked once during static initialisation; a compare then costs one call through a pointer and no
// processor check.
const SameRegions kSame = chooseSame();
#else
constexpr auto kSame = &samePlain;
#endif

} // namespace

// Memory from the aligned new must go back through the matching aligned delete, which
// AlignedDelete does. The bytes stay uninitialised until take fills them.
AM_VoiceStand::AM_VoiceStand()
    : copy(static_cast<unsigned char*>(::operator new[](kMaxBytes, std::align_val_t{32}))) {}

// The only way out of overflow; the buffer is kept for the next use.
void AM_VoiceStand::clear() {
    count = 0;
    used = 0;
    overflow = false;
    taken = false;
}

bool AM_VoiceStand::add(const void* at, std::size_t bytes) {
    // used never exceeds kMaxBytes, so the subtraction cannot wrap, whereas adding bytes to used
    // could.
    if (overflow || at == nullptr || count == kMaxRegions || bytes > kMaxBytes - used || bytes % 4 != 0) {
        overflow = true;
        return false;
    }
    // The list is about to change, so the grouping made by an earlier take no longer counts.
    taken = false;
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
        // Rounded up to the next multiple of 32: a region at offset 0 grown from 20 to 40 bytes
        // moves used from 32 to 64.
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
    // Compared as integers, because the language does not define the order of pointers into
    // unrelated objects.
    std::sort(regions, regions + count,
              [&address](const Region& a, const Region& b) { return address(a) < address(b); });
    int joined = 0;
    for (int r = 0; r < count; ++r) {
        if (joined > 0) {
            Region& last = regions[joined - 1];
            const std::uintptr_t end = address(last) + last.bytes, from = address(regions[r]);
            const std::uintptr_t to = std::max(end, from + regions[r].bytes);
            // 16 bytes at 1000 and 12 at 1008 become 20 bytes at 1000. 8 bytes at 1000 and 8 at
            // 1006 would make 14, not whole words, so they stay apart. A duplicate vanishes into
            // the first.
            if (from <= end && (to - address(last)) % 4 == 0) {
                last.bytes = static_cast<std::uint32_t>(to - address(last));
                continue;
            }
        }
        // joined never passes r, so the list can be packed in place without losing an unread
        // region.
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
    for (int r = 0; r < count; ++r)
        std::memcpy(copy.get() + regions[r].offset, regions[r].at, regions[r].bytes);
    // By size class for the compare (the copy stays where it is).
    const auto classOf = [](const Region& r) {
        // 40 bytes is below 128 and 64 but not below 32, so it falls in class 2.
        int k = 0;
        while (k + 1 < kClasses && r.bytes < kClassBytes[k])
            ++k;
        return k;
    };
    Region byClass[kMaxRegions];
    int placed = 0;
    // Sizes 200, 40, 40 and 4 give ends 1, 1, 3, 3, 3, 4; an empty class repeats the previous end.
    for (int k = 0; k < kClasses; ++k) {
        for (int r = 0; r < count; ++r)
            if (classOf(regions[r]) == k) byClass[placed++] = regions[r];
        ends[k] = placed;
    }
    std::copy(byClass, byClass + count, regions);
    taken = true;
}

bool AM_VoiceStand::same() const {
    // A stand taken with no regions compares as equal.
    return !overflow && taken && kSame(regions, ends, copy.get());
}
