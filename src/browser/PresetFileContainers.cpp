// Locating the plug-in state inside other hosts' preset files (".fxp" headers, the VST3 chunk list and
// its component state, ".tfx"), with every offset and size checked against the file's length.
#include "browser/PresetFileContainers.h"

#include <fmt/format.h>

#include <cstring>

namespace PresetFileContainers {

namespace {

// Turns the raw bytes of another host's preset file into a Slice, the range where the plug-in
// state lies, or into an error text. An ".fxp" needs only its length and a ".tfx" its fixed
// header, while a VST3 preset takes three steps: readVst3ChunkList, findVst3Chunk, then
// vst3ComponentState with the chunk found. Nothing is kept between calls and no state text is
// copied. readLe and readBe32 build integers byte by byte, so alignment and the machine's byte
// order do not matter, but their callers must check the range first.
std::uint64_t readLe(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::uint32_t readBe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// The array of five takes exactly four characters and the terminator, so a tag of another length
// does not compile. The value equals readBe32 over the same four bytes: "tavr" gives 0x74617672.
constexpr std::uint32_t fourCharCode(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// Whether [offset, offset + length) lies inside a file of size bytes, without overflowing.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    // The subtraction runs only once offset <= size holds, so it cannot wrap, whereas offset +
    // length could. With a size of 100, offset 90 fits a length of 10 but not 11.
    return offset <= size && length <= size - offset;
}

} // namespace

std::optional<Slice> fxpState(std::uint64_t fileSize, std::string& error) {
    if (fileSize < kFxpHeaderSize) {
        error =
            fmt::format("the file of {} bytes is shorter than its {}-byte header", fileSize, kFxpHeaderSize);
        return std::nullopt;
    }
    return Slice{kFxpHeaderSize, fileSize - kFxpHeaderSize};
}

Vst3ChunkList readVst3ChunkList(const std::uint8_t* data, std::uint64_t size) {
    Vst3ChunkList list;
    if (!data || size < kVst3HeaderSize || std::memcmp(data, "VST3", 4) != 0) {
        list.error = "no VST3 preset header";
        return list;
    }
    const std::uint64_t listOffset = readLe(data + 40, 8);
    if (!fits(listOffset, kVst3ListHeaderSize, size) || std::memcmp(data + listOffset, "List", 4) != 0) {
        list.error = fmt::format("no chunk list at offset {}", listOffset);
        return list;
    }
    const std::uint64_t count = readLe(data + listOffset + 4, 4);
    std::uint64_t entry = listOffset + kVst3ListHeaderSize;
    for (std::uint64_t i = 0; i < count; ++i, entry += kVst3EntrySize) {
        // The count comes from the file, so each entry is checked just before it is read and no
        // memory is reserved from the count. On failure the entries already read stay in the list,
        // with complete still false.
        if (!fits(entry, kVst3EntrySize, size)) {
            list.error = fmt::format("the chunk list of {} entries runs past the end of the file", count);
            return list;
        }
        Vst3Chunk chunk;
        chunk.id.assign(reinterpret_cast<const char*>(data + entry), 4);
        // Offset and size are stored as found; vst3ComponentState checks them against the file.
        chunk.offset = readLe(data + entry + 4, 8);
        chunk.size = readLe(data + entry + 12, 8);
        list.chunks.push_back(std::move(chunk));
    }
    list.complete = true;
    return list;
}

// The pointer leads into the list's own vector, so the list must outlive it. Of entries with the
// same id the first wins.
const Vst3Chunk* findVst3Chunk(const Vst3ChunkList& list, const char* id) {
    for (const Vst3Chunk& chunk : list.chunks)
        if (chunk.id == id) return &chunk;
    return nullptr;
}

std::optional<Slice> vst3ComponentState(const std::uint8_t* data, std::uint64_t size, const Vst3Chunk& chunk,
                                        std::string& error) {
    if (!data || !fits(chunk.offset, chunk.size, size)) {
        error = fmt::format("the chunk at offset {} of {} bytes runs past the end of the file of {} bytes",
                            chunk.offset, chunk.size, size);
        return std::nullopt;
    }
    // The size test comes first so that the comparison stays inside the chunk. A 200-byte chunk at
    // offset 48 that begins with "VstW" gives offset 224 and size 24.
    const std::uint64_t prefix =
        chunk.size >= 4 && std::memcmp(data + chunk.offset, "VstW", 4) == 0 ? 176 : 4;
    if (chunk.size < prefix) {
        error = fmt::format("the chunk of {} bytes is shorter than its {}-byte prefix", chunk.size, prefix);
        return std::nullopt;
    }
    return Slice{chunk.offset + prefix, chunk.size - prefix};
}

std::optional<Slice> tfxState(const std::uint8_t* data, std::uint64_t size, std::int32_t pluginId,
                              const std::string& path, std::string& error) {
    if (!data || size < kTfxHeaderSize) {
        error = fmt::format("Error reading {}: the file of {} bytes is shorter than its {}-byte header.",
                            path, size, kTfxHeaderSize);
        return std::nullopt;
    }
    const auto mismatch = [&](const char* what, std::uint64_t expected, std::uint64_t found) {
        error = fmt::format("Error reading {}: {} mismatch. expected: {} header: {}.", path, what, expected,
                            found);
        return std::nullopt;
    };
    const std::uint32_t sizeField = readBe32(data);
    if (sizeField != size) {
        error =
            fmt::format("Error reading {}: filesize mismatch. file: {} header: {}.", path, size, sizeField);
        return std::nullopt;
    }
    if (const std::uint32_t v = readBe32(data + 4); v != 1) return mismatch("version", 1, v);
    if (const std::uint32_t v = readBe32(data + 8); v != fourCharCode("TQfX"))
        return mismatch("manufacturer", fourCharCode("TQfX"), v);
    if (const std::uint32_t v = readBe32(data + 12); v != fourCharCode("TpQ4"))
        return mismatch("product", fourCharCode("TpQ4"), v);
    // Compared and printed as signed, because the mismatch helper takes unsigned values and would
    // show a negative id as a huge number.
    if (const auto v = static_cast<std::int32_t>(readBe32(data + 16)); v != pluginId) {
        error =
            fmt::format("Error reading {}: pluginID mismatch. expected: {} header: {}.", path, pluginId, v);
        return std::nullopt;
    }
    if (const std::uint32_t v = readBe32(data + 20); v != fourCharCode("tavr"))
        return mismatch("chunk ID", fourCharCode("tavr"), v);
    return Slice{kTfxHeaderSize, size - kTfxHeaderSize};
}

} // namespace PresetFileContainers
