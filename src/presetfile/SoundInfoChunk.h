// The NISI chunk of an NKS file: the sound's name, author, vendor and device type as scalars, and
// its bank chain, types and modes as lists of strings.
#pragma once

#include "presetfile/MsgPackChunk.h"

#include <string>
#include <vector>

class SoundInfoChunk final : public MsgPackChunk {
public:
    // Each entry holds one string (type) or two (type, sub-type).
    using TypeEntry = std::vector<std::string>;

    SoundInfoChunk();

    // Validates, then packs the scalars and the non-empty lists as one map.
    std::size_t write(MsgPackStream& out) const override;
    // ValueNotSetException unless the bank chain starts with a non-empty string.
    bool validate() const override;
    bool hasSubchunk(const std::string&) const override { return false; }
    // "bankchain", "modes": strings; "types": arrays of strings (the first two kept).
    bool readArray(const std::string& key, const MsgPackValue& array) override;

    std::vector<std::string>& bankChain() { return bank; }
    const std::vector<std::string>& bankChain() const { return bank; }
    std::vector<TypeEntry>& types() { return typeList; }
    const std::vector<TypeEntry>& types() const { return typeList; }
    std::vector<std::string>& modes() { return modeList; }
    const std::vector<std::string>& modes() const { return modeList; }

private:
    std::vector<std::string> bank;
    std::vector<TypeEntry> typeList;
    std::vector<std::string> modeList;
};
