// One controller slot of a NICA page: the controlled parameter's host id, its label, the section
// label and two flags. Written as a map of its set keys; never validated beyond its "name".
#pragma once

#include "presetfile/MsgPackChunk.h"

class ParameterAssignmetChunk final : public MsgPackChunk {
public:
    ParameterAssignmetChunk();

    std::size_t write(MsgPackStream& out) const override;
    bool validate() const override { return true; }
    bool hasSubchunk(const std::string&) const override { return false; }
    // A slot has no array keys: an array is ignored.
    bool readArray(const std::string&, const MsgPackValue&) override { return true; }
};
