// Finding the plug-in state text inside the preset files of other hosts: VST2 program files
// (".fxp"), VST3 preset files (".vstpreset") and ".tfx" files. Everything here reads bytes of
// outside data: every size and offset is checked against the file before it is used, and a
// failure is answered with its reason, never by reading past the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PresetFileContainers {

// A range of the file's bytes.
struct Slice {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The ".fxp" program file: a 60-byte header, then the state text.
inline constexpr std::uint64_t kFxpHeaderSize = 60;
// The state text of an ".fxp" file of fileSize bytes; none (and the reason) when it lacks its header.
std::optional<Slice> fxpState(std::uint64_t fileSize, std::string& error);

// The ".vstpreset" layout, little-endian: "VST3", an int32 version, a 32-byte class id and the
// int64 offset of the chunk list; there "List", an int32 count and entries of a four-character id,
// an int64 offset and an int64 size.
inline constexpr std::uint64_t kVst3HeaderSize = 48;
inline constexpr std::uint64_t kVst3ListHeaderSize = 8;
inline constexpr std::uint64_t kVst3EntrySize = 20;

struct Vst3Chunk {
    std::string id; // four characters
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct Vst3ChunkList {
    bool complete = false;         // the header and the whole list were read
    std::vector<Vst3Chunk> chunks; // the entries read before any failure
    std::string error;             // why the list was not read completely
};

Vst3ChunkList readVst3ChunkList(const std::uint8_t* data, std::uint64_t size);
// The entry with that id, none when the list has none.
const Vst3Chunk* findVst3Chunk(const Vst3ChunkList& list, const char* id);
// The state text of a component-state chunk: from 176 on when it begins with "VstW", else from 4
// on (behind its length word); none (and the reason) when the chunk reaches past the file's end or
// is shorter than the prefix it skips.
std::optional<Slice> vst3ComponentState(const std::uint8_t* data, std::uint64_t size, const Vst3Chunk& chunk,
                                        std::string& error);

// The ".tfx" header: 56 bytes of big-endian fields, then the state text.
inline constexpr std::uint64_t kTfxHeaderSize = 56;
// Checks the header fields in order (file size, version, manufacturer, product, plug-in id, chunk
// id) and answers the state text, or none and the log line of the first check that fails (the
// path, as UTF-8, is its first value).
std::optional<Slice> tfxState(const std::uint8_t* data, std::uint64_t size, std::int32_t pluginId,
                              const std::string& path, std::string& error);

} // namespace PresetFileContainers
