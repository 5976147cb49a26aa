// The data-row record a data graph draws: a header of row count, value count, four row names and
// label heights, then rows x count floats. Blocks come from the engine or from pasted text, so a
// record is only read through a checked view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AM_DataGraphSet {
    static constexpr std::size_t kHeaderBytes = 160;
    static constexpr int kMaxRows = 4;
    static constexpr float kEmptyRow = -10000.0f;

    int rows = 1;
    int count = 0;
    char names[kMaxRows][32] = {};
    float labelHeights[kMaxRows] = {-1.0f, -1.0f, -1.0f, -1.0f};
    std::vector<float> values; // rows x count, row after row

    // One row of count zeros, no names, no labels.
    static AM_DataGraphSet create(int count);

    // Reads a block; false (and a log line) when its rows lie outside 1..4, its count is negative
    // or its values do not fit in the block.
    static bool parse(const std::uint8_t* block, std::size_t bytes, AM_DataGraphSet& out);

    const float* row(int j) const { return values.data() + static_cast<std::size_t>(j) * count; }
};
