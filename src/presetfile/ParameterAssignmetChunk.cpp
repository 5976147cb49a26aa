// One controller slot of a NICA page: its construction and packing as a map of its set keys.
#include "presetfile/ParameterAssignmetChunk.h"

#include "presetfile/MsgPackValue.h"
#include "presetfile/NKS_ChunkProperties.h"

ParameterAssignmetChunk::ParameterAssignmetChunk() : MsgPackChunk(ParameterAssignmetChunkProperty::kId) {}

std::size_t ParameterAssignmetChunk::write(MsgPackStream& out) const {
    const std::size_t before = out.size();
    MsgPackPacker packer(out);
    packer.pack_map(static_cast<std::uint32_t>(getProperties().size()));
    writeMap(out);
    return out.size() - before;
}
