// A power-of-two ring of floats: the engine's latency compensation and the effects' delay lines.
// Owns its ring (tracked allocator). allocate runs off the audio thread; process on it.
#pragma once

#include <cstdint>

struct sampleDelay {
    sampleDelay() = default;
    ~sampleDelay();
    sampleDelay(const sampleDelay&) = delete;
    sampleDelay& operator=(const sampleDelay&) = delete;

    // Clears the record, takes length floats (a power of two, 2..2^24) and zeroes them; delay and
    // mask become length - 1. False with a log line (and an empty record) for any other length.
    bool allocate(std::int32_t length);
    void release();
    // Writes x and returns the sample written delay frames earlier.
    float process(float x) {
        ring[writeIndex] = x;
        const float out = ring[(writeIndex - delay) & mask];
        writeIndex = (writeIndex + 1) & mask;
        return out;
    }
    // Writes x without reading: keeps the ring current while nobody listens.
    void write(float x) {
        ring[writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }
    // 0 <= frames <= length - 1.
    void setDelay(std::int32_t frames);

    float* ring = nullptr;
    std::int32_t delay = 0;
    std::int32_t length = 0;
    std::int32_t mask = 0;
    std::int32_t writeIndex = 0;
    std::uint8_t enabled = 0;
    float state[4] = {};
};
