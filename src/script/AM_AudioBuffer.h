// AM_AudioBuffer: a multichannel float sample buffer in one storage block, each channel 16-byte
// aligned. Move-only; the storage is freed with the buffer.
#pragma once

#include <cstdint>
#include <vector>

class AM_AudioBuffer {
public:
    AM_AudioBuffer() = default;
    ~AM_AudioBuffer() { free(); }
    AM_AudioBuffer(const AM_AudioBuffer&) = delete;
    AM_AudioBuffer& operator=(const AM_AudioBuffer&) = delete;
    AM_AudioBuffer(AM_AudioBuffer&& other) noexcept { *this = static_cast<AM_AudioBuffer&&>(other); }
    AM_AudioBuffer& operator=(AM_AudioBuffer&& other) noexcept;

    // Sets the fields and allocates zeroed storage; false (and an empty buffer) when the size is 0
    // or the allocation fails.
    bool allocate(std::uint64_t frames, std::int32_t channels, std::int32_t sampleRate);
    void free();

    float* channel(std::int32_t c) const { return (c >= 0 && c < channelCount) ? channels[static_cast<std::size_t>(c)] : nullptr; }

    std::uint64_t frameCount = 0;
    std::int32_t channelCount = 0;
    std::int32_t sampleRate = 0;
    float* storage = nullptr;
    std::vector<float*> channels;
};
