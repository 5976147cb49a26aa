// Reading and writing the binary parameter-state records of a host's saved project, and the check and
// byte-order fix of binary chunks, every size bounded by the buffer.
#include "params/AM_BinaryState.h"

#include "foundation/AM_Log.h"

#include <cstring>

namespace AM_BinaryState {
namespace {

// Builds the value from single bytes, so the result is little-endian on every host and p needs no
// alignment.
std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void writeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Each byte is widened to unsigned before its shift; p[3] << 24 as a plain int would overflow for
// bytes from 0x80 up.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void writeU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The first two bytes are saved because they are overwritten before they are needed: 41 4d 62 63
// becomes 63 62 4d 41.
void swapWord(std::uint8_t* p) {
    std::uint8_t a = p[0], b = p[1];
    p[0] = p[3];
    p[1] = p[2];
    p[2] = b;
    p[3] = a;
}
// Rounds up to a multiple of 4: 5 gives 8, while 8 stays 8.
std::size_t padded(std::size_t n) {
    return (n + 3) & ~static_cast<std::size_t>(3);
}

} // namespace

bool readRecords(const std::uint8_t* data, std::size_t length, std::vector<Record>& out) {
    out.clear();
    if (!data) {
        AM_printMessage("ERROR binary parameter state is NULL");
        return false;
    }
    std::size_t position = 0;
    for (;;) {
        // Padding can carry position past length when the last payload is not filled up, so that
        // is tested first; the unsigned subtraction would otherwise wrap to a huge remainder.
        if (position > length || length - position < 4) {
            AM_printMessage("ERROR binary parameter state ends without its end record (%d bytes)",
                            static_cast<int>(length));
            out.clear();
            return false;
        }
        Record r;
        r.size = readU16(data + position);
        r.id = readU16(data + position + 2);
        if (r.size == 0) return true;
        // Only the unpadded size has to fit. The subtraction cannot wrap, since at least 4 bytes
        // were found above.
        if (r.size > length - position - 4) {
            AM_printMessage(
                "ERROR binary parameter state record of %d bytes at %d runs past the end (%d bytes)",
                static_cast<int>(r.size), static_cast<int>(position), static_cast<int>(length));
            out.clear();
            return false;
        }
        // The payload is not copied: records point into data, which must outlive out.
        r.payload = data + position + 4;
        out.push_back(r);
        position += 4 + padded(r.size);
    }
}

bool appendRecord(std::uint8_t* buffer, std::size_t capacity, std::size_t& position, std::uint16_t id,
                  const void* payload, std::uint16_t size) {
    // Record header, padded payload and end record: a 5-byte payload needs 4 + 8 + 4 = 16 bytes.
    const std::size_t need = 4 + padded(size) + 4;
    if (!buffer || position > capacity || capacity - position < need) return false;
    std::uint8_t* p = buffer + position;
    writeU16(p, size);
    writeU16(p + 2, id);
    std::memset(p + 4, 0, padded(size));
    if (payload && size) std::memcpy(p + 4, payload, size);
    // Stops at the provisional end record rather than after it, so the next append overwrites it
    // and the buffer is readable after each call.
    position += 4 + padded(size);
    std::memset(buffer + position, 0, 4); // the provisional end record
    return true;
}

void appendChunk(std::vector<std::uint8_t>& out, const ChunkHeader& header, const void* payload) {
    const std::size_t at = out.size();
    // A negative size adds a header without payload, though the header still carries the negative
    // number.
    const std::size_t size = header.size > 0 ? static_cast<std::size_t>(header.size) : 0;
    out.resize(at + kChunkHeaderBytes + size);
    writeU32(&out[at], header.magic);
    writeU32(&out[at + 4], static_cast<std::uint32_t>(header.size));
    writeU32(&out[at + 8], header.minimumRaw);
    writeU32(&out[at + 12], header.defaultRaw);
    if (size && payload) std::memcpy(&out[at + kChunkHeaderBytes], payload, size);
}

const std::uint8_t* validateBinaryChunks(std::uint8_t* data, std::size_t length, std::int32_t n,
                                         std::int32_t& size, bool keepPayloadOrder) {
    size = 0;
    if (!data) {
        AM_printMessage("Binary Chunks are NULL!\n");
        return nullptr;
    }
    if (n < 0) return nullptr;
    std::size_t position = 0;
    for (std::int32_t i = 0; i <= n; ++i) {
        if (position > length || length - position < kChunkHeaderBytes) {
            AM_printMessage("FOUND INVALID BINARY CHUNK #%d\n", i);
            return nullptr;
        }
        std::uint8_t* header = data + position;
        // The swap also turns the magic into kChunkMagic, so a later walk over the same data does
        // not swap again. For the same reason a payload once kept in its old order stays so.
        if (readU32(header) == kChunkMagicSwapped) {
            for (int w = 0; w < 4; ++w)
                swapWord(header + 4 * w);
            const std::int32_t raw = static_cast<std::int32_t>(readU32(header + 4));
            // The size is checked before the payload is touched; a bad one falls through to the
            // rejection below.
            if (!keepPayloadOrder && raw > 0 &&
                static_cast<std::size_t>(raw) <= length - position - kChunkHeaderBytes) {
                // Only whole words are swapped: with raw 10, bytes 0 to 7 change and the last two
                // stay.
                for (std::int32_t w = 0; w + 4 <= raw; w += 4)
                    swapWord(header + kChunkHeaderBytes + w);
            }
        }
        const std::int32_t payloadSize = static_cast<std::int32_t>(readU32(header + 4));
        if (readU32(header) != kChunkMagic || payloadSize < 0 ||
            static_cast<std::size_t>(payloadSize) > length - position - kChunkHeaderBytes) {
            AM_printMessage("FOUND INVALID BINARY CHUNK #%d\n", i);
            return nullptr;
        }
        if (i == n) {
            size = payloadSize;
            return header + kChunkHeaderBytes;
        }
        // Unlike records, chunks follow each other without padding.
        position += kChunkHeaderBytes + static_cast<std::size_t>(payloadSize);
    }
    return nullptr;
}

} // namespace AM_BinaryState
