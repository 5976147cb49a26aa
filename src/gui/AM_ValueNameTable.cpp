// Builds the value text table of an integer parameter from the plug-in's formatter, one row per
// whole value, when the range is small enough.
#include "gui/AM_ValueNameTable.h"

#include "foundation/AM_Memory.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstring>

int32_t AM_ValueNameTable::entriesFor(float minimum, float maximum) {
    const float span = maximum - minimum;
    if (!(span >= 0.0f) || !std::isfinite(span) || span > static_cast<float>(kMaxEntries - 1)) return 0;
    return static_cast<int32_t>(span) + 1;
}

void AM_ValueNameTable::clear() {
    if (rows) AM_TRACKED_FREE(rows);
    rows = nullptr;
    count = 0;
}

int32_t AM_ValueNameTable::build(AM_View_Interface* vi, const ParameterInfo& info) {
    return build(vi, info, info.minValue, entriesFor(info.minValue, info.maxValue));
}

// The old rows go first, so each early return leaves an empty table with count 0.
int32_t AM_ValueNameTable::build(AM_View_Interface* vi, const ParameterInfo& info, float minimum, int32_t n) {
    clear();
    if (n <= 0 || n > kMaxEntries || !vi) return 0;
    rows = static_cast<char*>(AM_TRACKED_ALLOC(static_cast<std::uint64_t>(n) * kEntrySize));
    if (!rows) return 0;
    // Zeroed so that a row the formatter leaves untouched reads as an empty text.
    std::memset(rows, 0, static_cast<std::size_t>(n) * kEntrySize);
    for (int32_t i = 0; i < n; ++i) {
        const float value = minimum + static_cast<float>(i);
        char* row = rows + static_cast<std::size_t>(i) * kEntrySize;
        vi->formatParameterValue(static_cast<int32_t>(info.ParamID), &value, row, kEntrySize);
        row[kEntrySize - 1] = '\0';
    }
    // Set last: at() checks i against count alone before it uses rows.
    count = n;
    return n;
}

const char* AM_ValueNameTable::at(int32_t i) const {
    return i >= 0 && i < count ? rows + static_cast<std::size_t>(i) * kEntrySize : nullptr;
}
