// Numbers pasted as text into a data graph: lines of comma-separated decimals. Three or more
// numbers become one data row; a lone column is rescaled to 0..1, pairs are kept as they are.
#pragma once

#include "editors/AM_DataGraphSet.h"

#include <string_view>
#include <vector>

struct AM_DataGraphPaste {
    std::vector<float> numbers;
    int hint = 0; // 0 unset, 1 one value per line, 2 pairs

    // Reads the text; true and a one-row set in out when at least 3 numbers were read. Numbers
    // beyond what one row of the path holds are ignored with a log line.
    bool parse(std::string_view text, AM_DataGraphSet& out);

    static constexpr int kMaxNumbers = 16383; // one row plus its separator fills the path
};
