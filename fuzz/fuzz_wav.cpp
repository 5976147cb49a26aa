// Fuzzes the WAV reader: each input is written to a file and read back through libgig.
#include "FuzzFiles.h"
#include "script/AM_WavLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kfuzz::ScratchFolder::get().write("input.wav", data, size).string();
    AM_WavContent content;
    if (AM_WavLoader::readWav(content, path.c_str())) {
        // Touch every sample so that a wrong size shows up under the address sanitizer.
        volatile float sum = 0;
        for (std::int32_t c = 0; c < content.buffer.channelCount; ++c)
            for (std::uint64_t i = 0; i < content.buffer.frameCount; ++i)
                sum = sum + content.buffer.channel(c)[i];
    }
    return 0;
}
