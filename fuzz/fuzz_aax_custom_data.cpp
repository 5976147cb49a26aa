// What an AAX host (or an editor) hands one live instance: the first 4 bytes pick a custom-data
// block, the rest is its data, sent through SetCustomData and read back through GetCustomData
// into a buffer of the size the data says, then offered once more as the instance's chunk. Any
// bytes are applied or refused; nothing crashes or writes past a buffer.
#include "plugin/aax/AM_AAX_Descriptions.h"
#include "plugin/aax/AM_AAX_Parameters.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class FuzzController : public AAX_IController {
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex, const void*, std::uint32_t) override { return AAX_SUCCESS; }
    AAX_Result SetSignalLatency(std::int32_t) override { return AAX_SUCCESS; }
};

AM_AAX_Parameters& instance() {
    static FuzzController controller;
    static AM_AAX_Parameters* parameters = [] {
        auto* p = static_cast<AM_AAX_Parameters*>(AM_AAX_createCallback(0)());
        p->Initialize(&controller);
        return p;
    }();
    return *parameters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    AM_AAX_Parameters& p = instance();
    std::uint32_t block = 0;
    std::memcpy(&block, data, 4);
    // Only the blocks of parameters and the state: an editor-interface block would hand over a pointer.
    if (block == AM_AAX_Parameters::kEditorInterface) block = AM_AAX_Parameters::kState;
    const std::uint32_t n = static_cast<std::uint32_t>(size - 4);
    p.SetCustomData(block, n, data + 4);
    // Copied, not memcpy'd: an empty vector's data() may be null.
    std::vector<std::uint8_t> out(data + 4, data + size);
    std::uint32_t written = 0;
    p.GetCustomData(block, n, out.data(), &written);
    if (written > n) __builtin_trap();

    std::vector<char> record(AAX_ChunkRecordBytes(n));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fChunkID = AM_AAX_Parameters::kChunkId;
    chunk->fSize = static_cast<std::int32_t>(n);
    std::memcpy(chunk->fData, data + 4, n);
    p.SetChunk(AM_AAX_Parameters::kChunkId, chunk);
    return 0;
}
