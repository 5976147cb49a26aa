// A module's data-graph block read back for the tests: its row count, values per row, first
// label height and values (AM_GraphBlock's layout).
#pragma once

#include "engine/AM_GraphBlock.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ktest {

struct GraphBlockView {
    std::int32_t rows = 0, count = 0;
    float firstLabel = 0.0f;
    std::vector<float> values; // rows x count
    explicit GraphBlockView(const void* data) {
        const auto* block = static_cast<const unsigned char*>(data);
        if (!block) return;
        std::memcpy(&rows, block, 4);
        std::memcpy(&count, block + 4, 4);
        std::memcpy(&firstLabel, block + 144, 4);
        if (rows < 1 || rows > AM_GraphBlock::kMaxRows || count < 0) return;
        values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(count));
        std::memcpy(values.data(), block + AM_GraphBlock::kHeaderBytes, values.size() * 4);
    }
};

} // namespace ktest
