// Reads the data-row record a data graph draws (row and value counts, row names, label heights, values)
// from a block, checking its counts against the block's size.
#include "editors/AM_DataGraphSet.h"

#include "foundation/AM_Log.h"

#include <cstring>

// Builds the row record either empty for a given count or from a raw block. Parsing checks the
// header length, then the counts, then the total size, and writes to out only after all three
// pass, so a refused block leaves the previous record intact.
AM_DataGraphSet AM_DataGraphSet::create(int count) {
    AM_DataGraphSet set;
    set.rows = 1;
    set.count = count < 0 ? 0 : count;
    set.values.assign(static_cast<std::size_t>(set.count), 0.0f);
    return set;
}

bool AM_DataGraphSet::parse(const std::uint8_t* block, std::size_t bytes, AM_DataGraphSet& out) {
    if (!block || bytes < kHeaderBytes) {
        AM_printMessage("AM_DataGraphSet block of %d bytes is too short", static_cast<int>(bytes));
        return false;
    }
    std::int32_t rows, count;
    // Copied bytewise because the block need not be aligned for integers.
    std::memcpy(&rows, block, 4);
    std::memcpy(&count, block + 4, 4);
    if (rows < 1 || rows > kMaxRows || count < 0) {
        AM_printMessage("AM_DataGraphSet with %d rows of %d values refused", static_cast<int>(rows),
                        static_cast<int>(count));
        return false;
    }
    // Computed in 64 bits, as four rows of a huge count would overflow 32. Four rows of 1000
    // values need 16160 bytes; a longer block is accepted and its surplus ignored.
    const std::uint64_t need =
        kHeaderBytes + static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(count) * 4u;
    if (need > bytes) {
        AM_printMessage("AM_DataGraphSet with %d rows of %d values exceeds its block of %d bytes",
                        static_cast<int>(rows), static_cast<int>(count), static_cast<int>(bytes));
        return false;
    }
    out.rows = rows;
    out.count = count;
    // All four names and heights are present in the header whatever rows says. The forced
    // terminator keeps a name that fills its 32 bytes from running on.
    for (int j = 0; j < kMaxRows; ++j) {
        std::memcpy(out.names[j], block + 16 + 32 * j, 32);
        out.names[j][31] = 0;
        std::memcpy(&out.labelHeights[j], block + 144 + 4 * j, 4);
    }
    out.values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(count));
    if (!out.values.empty()) std::memcpy(out.values.data(), block + kHeaderBytes, out.values.size() * 4);
    return true;
}
