// The PLID chunk of an NKS file: the plug-in's four-character id as "VST.magic".
#pragma once

#include "presetfile/MsgPackChunk.h"

class PluginInfoChunk final : public MsgPackChunk {
public:
    PluginInfoChunk();

    // Packs without validating.
    std::size_t write(MsgPackStream& out) const override;
    // False (not an exception) when "VST.magic" is not set.
    bool validate() const override;
    bool hasSubchunk(const std::string&) const override { return false; }
    bool readArray(const std::string&, const MsgPackValue&) override { return false; }
};
