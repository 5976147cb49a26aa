// The PLID chunk of an NKS file: the plug-in's four-character id as "VST.magic", packed and checked.
#include "presetfile/PluginInfoChunk.h"

#include "presetfile/MsgPackValue.h"
#include "presetfile/NKS_ChunkProperties.h"

PluginInfoChunk::PluginInfoChunk() : MsgPackChunk(PluginInfoChunkProperty::kVstMagic) {}

std::size_t PluginInfoChunk::write(MsgPackStream& out) const {
    const std::size_t before = out.size();
    MsgPackPacker packer(out);
    packer.pack_map(static_cast<std::uint32_t>(getProperties().size()));
    writeMap(out);
    return out.size() - before;
}

bool PluginInfoChunk::validate() const {
    return findProperty(&PluginInfoChunkProperty::kVstMagic) != nullptr;
}
