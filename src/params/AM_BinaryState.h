// The two binary forms of parameter values that come back from a host's saved project:
//
// Binary parameter state (little-endian): records of size (uint16, payload bytes), id (uint16),
// payload, the next record starting after the payload rounded up to 4 bytes; size 0 ends it.
// Id 0xFFFF carries the program number (int32); 0xFFF1..0xFFFE are reserved.
//
// Binary chunk: a 16-byte header (magic 0x414d6263 "cbMA", payload size, the record's minimum
// and default as raw 32-bit words) and the payload. A chunk from a big-endian machine reads as
// 0x63624d41 and is converted in place.
//
// The readers walk with every size checked against the end of the data they were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AM_BinaryState {

constexpr std::uint16_t kProgramId = 0xFFFF;
constexpr std::uint16_t kReservedFirst = 0xFFF1;
constexpr std::uint32_t kChunkMagic = 0x414d6263;
constexpr std::uint32_t kChunkMagicSwapped = 0x63624d41;
constexpr std::size_t kChunkHeaderBytes = 16;

struct Record {
    std::uint16_t size = 0;
    std::uint16_t id = 0;
    const std::uint8_t* payload = nullptr;
};

// Splits data into its records, up to and without the end record. False (with a log line naming
// the fault) when a record runs past the end or the end record is missing; out is then empty.
bool readRecords(const std::uint8_t* data, std::size_t length, std::vector<Record>& out);

// Appends a record and a provisional end record when both fit in capacity bytes from position;
// the payload is padded with zeros to a multiple of 4. Returns false and writes nothing otherwise.
bool appendRecord(std::uint8_t* buffer, std::size_t capacity, std::size_t& position, std::uint16_t id,
                  const void* payload, std::uint16_t size);

struct ChunkHeader {
    std::uint32_t magic = kChunkMagic;
    std::int32_t size = 0;
    std::uint32_t minimumRaw = 0;
    std::uint32_t defaultRaw = 0;
};

void appendChunk(std::vector<std::uint8_t>& out, const ChunkHeader& header, const void* payload);

// Walks chunks 0..n of data (length bytes), converting big-endian chunks in place (payload words
// too unless keepPayloadOrder). Returns chunk n's payload and its size, or nullptr with size 0 and
// a log line when a chunk is invalid, negative or runs past the end.
const std::uint8_t* validateBinaryChunks(std::uint8_t* data, std::size_t length, std::int32_t n,
                                         std::int32_t& size, bool keepPayloadOrder);

} // namespace AM_BinaryState
