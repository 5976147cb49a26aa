// The snap points of a slider, read from its "Snapping" parameter: 16 entries of 24 bytes (a float
// position 0..1 of the range, then a 20-byte label) followed by a 64-bit entry count. The count
// and the labels come from parameter data: at most 16 entries and 19 label characters are taken.
// Kept sorted by position, highest first.
#pragma once

#include <cstddef>
#include <cstdint>

class AM_SliderSnapList {
public:
    static constexpr int kMaxEntries = 16;
    static constexpr std::size_t kEntryBytes = 24;
    static constexpr std::size_t kLabelSize = 20;
    static constexpr std::size_t kBlockBytes = kMaxEntries * kEntryBytes + 8;

    struct Entry {
        float position = 0.0f;
        char label[kLabelSize] = {};
    };

    // Replaces the list with the block's entries; a block shorter than kBlockBytes (or none)
    // leaves the list empty.
    void load(const void* block, std::size_t size);
    void clear() { count = 0; }

    int size() const { return count; }
    const Entry& operator[](int i) const { return entries[i]; }

    // The position (0..1) that b snaps to: the nearer of the neighbouring entries (the lower one on
    // a tie); with a neighbour on one side only, the range end on the other side wins unless the
    // entry is strictly nearer. b itself without entries.
    float snap(float b) const;

private:
    Entry entries[kMaxEntries];
    int count = 0;
};
