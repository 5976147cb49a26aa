// The records of a preset's data block, one per complex parameter with a 16-byte header: appending a
// record, and finding one by index, byte-swapping records written on a big-endian machine.
#include "presetfile/AM_DataRecords.h"

#include "foundation/AM_Log.h"

#include <cstring>

namespace AM_DataRecords {

namespace {

// Keeps parameter data as back-to-back records in one byte vector and reaches the n-th by walking
// from the front. No index table exists: each record's size field leads to the next header, so it
// is checked before the step. Foreign byte order is converted inside the caller's block, so a
// look-up can modify it.
std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void reverse4(std::uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

} // namespace

void append(std::vector<std::uint8_t>& block, const void* data, std::int32_t size, float minValue,
            float defaultValue) {
    // A negative size would become a huge count in the inserts below.
    if (size < 0) size = 0;
    std::uint8_t header[kHeaderSize];
    const std::uint32_t magic = kMagic;
    std::memcpy(header, &magic, 4);
    std::memcpy(header + 4, &size, 4);
    std::memcpy(header + 8, &minValue, 4);
    std::memcpy(header + 12, &defaultValue, 4);
    block.insert(block.end(), header, header + kHeaderSize);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes)
        block.insert(block.end(), bytes, bytes + size);
    else
        block.insert(block.end(), static_cast<std::size_t>(size), 0);
}

bool find(std::uint8_t* block, std::size_t blockSize, int index, bool rawData, Record& record) {
    record = {};
    if (block == nullptr) {
        AM_printMessage("Binary Chunks are NULL!\n");
        return false;
    }
    if (index < 0) return false;
    std::size_t offset = 0;
    for (int k = 0; k <= index; ++k) {
        std::uint8_t* r = block + offset;
        // The size check of the previous round keeps offset within blockSize, so this subtraction
        // cannot wrap. An index one past the last record also ends here, with 0 bytes left.
        if (blockSize - offset < kHeaderSize) {
            AM_printMessage("FOUND INVALID BINARY CHUNK #%d\n", k);
            return false;
        }
        // A little-endian magic lies in memory as "cbMA". Once reversed, the record no longer
        // matches here, so a later walk does not swap it back.
        if (std::memcmp(r, "AMbc", 4) == 0) {
            for (int f = 0; f < 4; ++f)
                reverse4(r + 4 * f);
            std::int32_t n;
            std::memcpy(&n, r + 4, 4);
            // N is still unchecked at this point, so the swap needs its own bound. With N = 10 the
            // words at 0 and 4 are reversed and the last 2 bytes stay.
            if (!rawData && n > 0 && static_cast<std::size_t>(n) <= blockSize - offset - kHeaderSize)
                for (std::int32_t w = 0; w + 4 <= n; w += 4)
                    reverse4(r + kHeaderSize + w);
        }
        std::int32_t n;
        std::memcpy(&n, r + 4, 4);
        if (load(r) != kMagic || n < 0 || static_cast<std::size_t>(n) > blockSize - offset - kHeaderSize) {
            AM_printMessage("FOUND INVALID BINARY CHUNK #%d\n", k);
            return false;
        }
        if (k == index) {
            record.data = r + kHeaderSize;
            record.size = static_cast<std::size_t>(n);
            return true;
        }
        offset += kHeaderSize + static_cast<std::size_t>(n);
    }
    return false;
}

} // namespace AM_DataRecords
