// Preset files of other hosts built byte by byte for the browser's tests: VST2 program files,
// VST3 preset files and ".tfx" files around a state text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ktest {

inline void appendLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

inline void appendBe32(std::string& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

inline std::uint32_t fourCC(const char* text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// A 60-byte header the loader does not look at, then the state.
inline std::string fxpFile(const std::string& state) {
    return std::string(60, 'H') + state;
}

struct Vst3Part {
    Vst3Part(std::string chunkId, std::string chunkBytes, std::optional<std::uint64_t> size = std::nullopt,
             std::optional<std::uint64_t> offset = std::nullopt)
        : id(std::move(chunkId)), bytes(std::move(chunkBytes)), declaredSize(size), declaredOffset(offset) {}
    std::string id;
    std::string bytes;
    std::optional<std::uint64_t> declaredSize;   // the list's size field, when not the bytes' size
    std::optional<std::uint64_t> declaredOffset; // the list's offset field, when not where the bytes are
};

// "VST3", version 1, a 32-byte class id, the list's offset; the chunks' bytes; "List", the count
// and the entries (id, offset, size), all little-endian.
inline std::string vst3File(const std::vector<Vst3Part>& parts,
                            std::optional<std::uint32_t> declaredCount = {}) {
    std::string body;
    std::vector<std::uint64_t> offsets;
    for (const Vst3Part& p : parts) {
        offsets.push_back(48 + body.size());
        body += p.bytes;
    }
    std::string out = "VST3";
    appendLe(out, 1, 4);
    out += std::string("0123456789ABCDEF0123456789ABCDEF");
    appendLe(out, 48 + body.size(), 8);
    out += body;
    out += "List";
    appendLe(out, declaredCount.value_or(static_cast<std::uint32_t>(parts.size())), 4);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += parts[i].id;
        appendLe(out, parts[i].declaredOffset.value_or(offsets[i]), 8);
        appendLe(out, parts[i].declaredSize.value_or(parts[i].bytes.size()), 8);
    }
    return out;
}

// A component state of the "VstW" form: 176 bytes of prefix before the state.
inline std::string vstwChunk(const std::string& state) {
    return "VstW" + std::string(172, 'w') + state;
}
// The other form: a length word, then the state.
inline std::string lengthChunk(const std::string& state) {
    std::string out;
    appendLe(out, state.size(), 4);
    return out + state;
}

struct TfxHeader {
    std::optional<std::uint32_t> size; // the file's size when not given
    std::uint32_t version = 1;
    std::uint32_t manufacturer = fourCC("TQfX");
    std::uint32_t product = fourCC("TpQ4");
    std::uint32_t pluginId = fourCC("TpQ4");
    std::uint32_t chunkId = fourCC("tavr");
};

inline std::string tfxFile(const std::string& state, const TfxHeader& h = {}) {
    std::string out;
    appendBe32(out, h.size.value_or(static_cast<std::uint32_t>(56 + state.size())));
    appendBe32(out, h.version);
    appendBe32(out, h.manufacturer);
    appendBe32(out, h.product);
    appendBe32(out, h.pluginId);
    appendBe32(out, h.chunkId);
    out += std::string(32, 'z');
    return out + state;
}

} // namespace ktest
