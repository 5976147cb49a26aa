// Storage layout and ownership of the multi-channel sample buffer.
#include "engine/AM_AudioBuffer.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"

#include <cstring>

namespace {
// Keeps a channel pointer table and its samples in one heap block. allocate checks the request,
// rounds the sizes and points the table at each channel's frames; channelOffset reads that layout
// back. The pointers lead into storage, so free drops them with the block, and allocate and move
// assignment both call it before taking new storage.
constexpr std::uint64_t bufferAlign16(std::uint64_t n) {
    return (n + 15) & ~std::uint64_t(15);
}
constexpr const char* kAudioBufferSource = "AudioModulesFrame\\AM_AudioBuffer";
} // namespace

AM_AudioBuffer& AM_AudioBuffer::operator=(AM_AudioBuffer&& other) noexcept {
    if (this == &other) return *this;
    free();
    frameCount = other.frameCount;
    channelCount = other.channelCount;
    sampleRate = other.sampleRate;
    storage = other.storage;
    channels = other.channels;
    bytes = other.bytes;
    // The source must forget the block, since its destructor calls free and would release storage
    // that now belongs here.
    other.frameCount = 0;
    other.channelCount = 0;
    other.sampleRate = 0;
    other.storage = nullptr;
    other.channels = nullptr;
    other.bytes = 0;
    return *this;
}

bool AM_AudioBuffer::allocate(std::uint64_t frames, std::int32_t channelsWanted, std::int32_t rate) {
    // The old block goes first, so a refused request also leaves the buffer empty.
    free();
    if (frames == 0 || channelsWanted <= 0) {
        AM_printMessage("[AM_AudioBuffer::allocate] refused %d channels", channelsWanted);
        return false;
    }
    const std::uint64_t table = sizeof(float*) * static_cast<std::uint64_t>(channelsWanted);
    // Bounding frames by 2^30 first keeps the 64-bit size arithmetic below from wrapping, even for
    // the largest channel count.
    if (frames > kMaxBytes / 4) {
        AM_printMessage("[AM_AudioBuffer::allocate] refused, too many frames for %d channels",
                        channelsWanted);
        return false;
    }
    const std::uint64_t channelBytes = bufferAlign16(frames * 4);
    // The last channel is not padded. With 8-byte pointers, 2 channels of 5 frames take 16 + 32 +
    // 20 = 68 bytes, with channels at offsets 16 and 48.
    const std::uint64_t total =
        bufferAlign16(table) + channelBytes * static_cast<std::uint64_t>(channelsWanted - 1) + frames * 4;
    if (total > kMaxBytes) {
        AM_printMessage("[AM_AudioBuffer::allocate] refused, %d channels too large", channelsWanted);
        return false;
    }
    void* block = nullptr;
    try {
        block = AM_STD::trackedAlloc(total, kAudioBufferSource, __LINE__);
    } catch (const char*) {
        block = nullptr; // logged by the allocator
    }
    if (block == nullptr) return false;
    std::memset(block, 0, static_cast<std::size_t>(total));
    storage = block;
    bytes = total;
    channels = static_cast<float**>(block);
    for (std::int32_t c = 0; c < channelsWanted; ++c)
        channels[c] = reinterpret_cast<float*>(static_cast<char*>(block) + bufferAlign16(table) +
                                               channelBytes * static_cast<std::uint64_t>(c));
    frameCount = frames;
    channelCount = channelsWanted;
    sampleRate = rate;
    return true;
}

// An index out of range gives 0, which no real channel has because the table comes first.
std::uint64_t AM_AudioBuffer::channelOffset(std::int32_t c) const {
    const float* p = channel(c);
    return p != nullptr ? static_cast<std::uint64_t>(reinterpret_cast<const char*>(p) -
                                                     static_cast<const char*>(storage))
                        : 0;
}

void AM_AudioBuffer::free() {
    if (storage != nullptr) AM_STD::trackedFree(storage, kAudioBufferSource, __LINE__);
    storage = nullptr;
    channels = nullptr;
    bytes = 0;
    frameCount = 0;
    channelCount = 0;
    sampleRate = 0;
}
