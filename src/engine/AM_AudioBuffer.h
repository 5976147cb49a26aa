// A multi-channel block of float samples in one tracked allocation: the channel pointer table
// first, then each channel's frames, every channel start aligned to 16 bytes. The WAV reader makes
// them for sample data. Move-only; allocate and free run off the audio thread.
#pragma once

#include <cstdint>

class AM_AudioBuffer {
public:
    AM_AudioBuffer() = default;
    ~AM_AudioBuffer() { free(); }
    AM_AudioBuffer(const AM_AudioBuffer&) = delete;
    AM_AudioBuffer& operator=(const AM_AudioBuffer&) = delete;
    AM_AudioBuffer(AM_AudioBuffer&& other) noexcept { *this = static_cast<AM_AudioBuffer&&>(other); }
    // Frees this buffer's storage and takes the other's frames, channels, rate and storage; the
    // other is left empty.
    AM_AudioBuffer& operator=(AM_AudioBuffer&& other) noexcept;

    // Zeroed storage for frames x channels; false (logged, buffer empty) for 0 frames or channels,
    // a size beyond kMaxBytes, or a failed allocation.
    bool allocate(std::uint64_t frames, std::int32_t channels, std::int32_t sampleRate);
    void free();

    float* channel(std::int32_t c) const { return c >= 0 && c < channelCount ? channels[c] : nullptr; }
    // Byte offset of channel c's frames from the start of the storage (for the layout's users).
    std::uint64_t channelOffset(std::int32_t c) const;
    std::uint64_t storageBytes() const { return bytes; }

    static constexpr std::uint64_t kMaxBytes = std::uint64_t(1) << 32;

    std::uint64_t frameCount = 0;
    std::int32_t channelCount = 0;
    std::int32_t sampleRate = 0;
    void* storage = nullptr;    // tracked, owned
    float** channels = nullptr; // inside the storage

private:
    std::uint64_t bytes = 0;
};
