// Fuzzes the finding of the state text inside other hosts' preset files: the VST2 program file,
// the VST3 preset file's chunk list and component state, and the ".tfx" header. Every slice that
// is answered is read to its end, so a range beyond the input shows up under the address sanitizer.
#include "browser/PresetFileContainers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

void touch(const std::uint8_t* data, std::size_t size,
           const std::optional<PresetFileContainers::Slice>& slice) {
    if (!slice) return;
    volatile std::uint8_t sum = 0;
    for (std::uint64_t i = 0; i < slice->size; ++i)
        sum = sum + data[slice->offset + i];
    (void)size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace PFC = PresetFileContainers;
    // A copy of exactly size bytes, so that a read past the end is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    std::string error;

    touch(p, size, PFC::fxpState(size, error));

    const PFC::Vst3ChunkList list = PFC::readVst3ChunkList(p, size);
    for (const PFC::Vst3Chunk& chunk : list.chunks)
        touch(p, size, PFC::vst3ComponentState(p, size, chunk, error));

    std::int32_t pluginId = 0;
    if (size >= 20) std::memcpy(&pluginId, p + 16, 4); // sometimes the id the header holds
    touch(p, size, PFC::tfxState(p, size, pluginId, "fuzz.tfx", error));
    touch(p, size, PFC::tfxState(p, size, 0x54705134, "fuzz.tfx", error));
    return 0;
}
