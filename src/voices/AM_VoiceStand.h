// A copy of the memory a render reads, to tell whether the next render would read the same
// bytes: regions are named, taken once, then compared with what they hold now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class AM_VoiceStand {
public:
    static constexpr int kMaxRegions = 64;
    static constexpr std::size_t kMaxBytes = 48 * 1024;

    AM_VoiceStand();
    // No regions, no copy.
    void clear();
    // A region of whole 4-byte words; false (and the stand unusable until cleared) for another, or
    // once the regions or the copy are full.
    bool add(const void* at, std::size_t bytes);
    // Joins the regions that touch or overlap (fewer, longer runs to compare), then copies them.
    void take();
    // Whether every region holds its copy, byte for byte (false before take).
    bool same() const;
    bool usable() const { return !overflow; }

    struct Region {
        const unsigned char* at;
        std::uint32_t bytes, offset; // offset: into the copy, a multiple of 32
    };
    // After take the regions lie by size, each class compared by one shape of overlapping loads
    // (128, 64, 32, 16, 8 and 4 bytes from each end): ends[k] is where class k's end.
    static constexpr int kClasses = 6;
    static constexpr std::uint32_t kClassBytes[kClasses] = {128, 64, 32, 16, 8, 4};

private:
    Region regions[kMaxRegions] = {};
    int count = 0;
    int ends[kClasses] = {};
    std::size_t used = 0;
    bool overflow = false;
    bool taken = false; // the classes laid out for what was added
    struct AlignedDelete {
        void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{32}); }
    };
    std::unique_ptr<unsigned char[], AlignedDelete> copy;
};
