// Byte builders for the NKS tests: MessagePack maps through msgpack-c's own packer and RIFF
// files assembled by hand, so that a test can shape every header and size it needs.
#pragma once

#include "presetfile/MsgPackStream.h"

#include <msgpack.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nkstest {

using Packer = msgpack::packer<msgpack::sbuffer>;

inline std::string pack(const std::function<void(Packer&)>& fill) {
    msgpack::sbuffer buffer;
    Packer packer(buffer);
    fill(packer);
    return std::string(buffer.data(), buffer.size());
}

inline MsgPackStream stream(const std::string& bytes) {
    MsgPackStream s;
    s.write(bytes.data(), bytes.size());
    return s;
}

inline std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// A chunk's data: the version word, then the payload.
inline std::string versioned(std::uint32_t version, const std::string& payload) {
    return le32(version) + payload;
}

using Chunk = std::pair<std::string, std::string>; // id, data

// A RIFF file with the chunks in the given order, each padded to an even size.
inline std::string riff(const std::vector<Chunk>& chunks, const std::string& form = "NIKS") {
    std::string body = form;
    for (const auto& [id, data] : chunks) {
        body += id + le32(static_cast<std::uint32_t>(data.size())) + data;
        if (data.size() % 2) body += '\0';
    }
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// A valid NISI map: name, vendor, deviceType and a bank chain of one entry.
inline std::string soundInfoMap(const std::string& name = "Glass Bell") {
    return pack([&](Packer& p) {
        p.pack_map(4);
        p.pack("name");
        p.pack(name);
        p.pack("vendor");
        p.pack("tavr");
        p.pack("deviceType");
        p.pack("INST");
        p.pack("bankchain");
        p.pack_array(1);
        p.pack("Korvane");
    });
}

// A NICA map with one page of the given section labels (an empty label: no "section" key).
inline std::string controllerMap(const std::vector<std::string>& sections = {"Osc", ""}) {
    return pack([&](Packer& p) {
        p.pack_map(1);
        p.pack("ni8");
        p.pack_array(1);
        p.pack_array(static_cast<std::uint32_t>(sections.size()));
        int id = 10;
        for (const std::string& section : sections) {
            p.pack_map(section.empty() ? 2 : 3);
            p.pack("id");
            p.pack(id++);
            p.pack("name");
            p.pack("Knob " + std::to_string(id));
            if (!section.empty()) {
                p.pack("section");
                p.pack(section);
            }
        }
    });
}

inline std::string pluginInfoMap(std::int32_t magic = 0x4b6f7276) {
    return pack([&](Packer& p) {
        p.pack_map(1);
        p.pack("VST.magic");
        p.pack(magic);
    });
}

// The four chunks in the standard order, version 1 each.
inline std::vector<Chunk> standardChunks(const std::string& state = "#pgm=Glass Bell\nstate") {
    return {{"NISI", versioned(1, soundInfoMap())},
            {"NICA", versioned(1, controllerMap())},
            {"PLID", versioned(1, pluginInfoMap())},
            {"PCHK", versioned(1, state)}};
}

} // namespace nkstest
