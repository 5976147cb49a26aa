// Storage of the multichannel sample buffer.
#include "script/AM_AudioBuffer.h"

#include <cstring>
#include <new>

namespace {
constexpr std::size_t kAlign = 16;
// 16 / 4 = 4 floats make up one aligned unit.
constexpr std::uint64_t kFloatsPerAlign = kAlign / sizeof(float);
} // namespace

AM_AudioBuffer& AM_AudioBuffer::operator=(AM_AudioBuffer&& other) noexcept {
    if (this == &other) return *this;
    // The old block must go first: its only pointer is overwritten below.
    free();
    frameCount = other.frameCount;
    channelCount = other.channelCount;
    sampleRate = other.sampleRate;
    storage = other.storage;
    // The channel pointers lead into the storage block, which changes owner without moving, so
    // they stay valid here.
    channels.swap(other.channels);
    other.storage = nullptr;
    other.frameCount = 0;
    other.channelCount = 0;
    other.sampleRate = 0;
    other.channels.clear();
    return *this;
}

bool AM_AudioBuffer::allocate(std::uint64_t frames, std::int32_t channelsWanted, std::int32_t rate) {
    free();
    if (frames == 0 || channelsWanted <= 0) return false;
    // Rounds up to a multiple of 4 floats so that the next channel starts aligned too: 5 frames
    // give a stride of 8.
    const std::uint64_t stride = (frames + kFloatsPerAlign - 1) / kFloatsPerAlign * kFloatsPerAlign;
    const std::uint64_t total = stride * static_cast<std::uint64_t>(channelsWanted);
    // Dividing back exposes a channel product that wrapped; the second test keeps the byte count
    // within size_t.
    if (total / static_cast<std::uint64_t>(channelsWanted) != stride || total > (SIZE_MAX / sizeof(float))) return false;
    storage = static_cast<float*>(::operator new(total * sizeof(float), std::align_val_t(kAlign), std::nothrow));
    if (!storage) return false;
    std::memset(storage, 0, total * sizeof(float));
    channels.resize(static_cast<std::size_t>(channelsWanted));
    for (std::int32_t c = 0; c < channelsWanted; ++c) channels[static_cast<std::size_t>(c)] = storage + stride * static_cast<std::uint64_t>(c);
    // Set only once the storage exists, so the early returns leave the empty state made by free().
    frameCount = frames;
    channelCount = channelsWanted;
    sampleRate = rate;
    return true;
}

void AM_AudioBuffer::free() {
    // Memory from the aligned operator new must be released with the same alignment.
    if (storage) ::operator delete(storage, std::align_val_t(kAlign));
    storage = nullptr;
    channels.clear();
    frameCount = 0;
    channelCount = 0;
    sampleRate = 0;
}
