// The records of a preset's data block: one per written complex parameter, each a 16-byte header
// (magic 'AMbc', signed size N, minValue bits, default bits) and N bytes of data, little-endian
// on this platform. Records written on a big-endian machine are recognised by their magic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AM_DataRecords {

constexpr std::uint32_t kMagic = 0x414D6263; // 'AMbc'
constexpr std::size_t kHeaderSize = 16;
// Largest data block a preset may carry; larger sections are refused before decoding.
constexpr int kMaxBlock = 1000000;

// Appends one record (header and size bytes of data) to block.
void append(std::vector<std::uint8_t>& block, const void* data, std::int32_t size, float minValue,
            float defaultValue);

struct Record {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Walks block to record number index, converting big-endian records on the way in place (header
// fields byte-reversed, data in 32-bit words unless rawData). Every size is checked against the
// block's end. False, with "FOUND INVALID BINARY CHUNK #%d\n" logged, at a wrong magic or a size
// that runs past the block; "Binary Chunks are NULL!\n" without a block.
bool find(std::uint8_t* block, std::size_t blockSize, int index, bool rawData, Record& record);

} // namespace AM_DataRecords
