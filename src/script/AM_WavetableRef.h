// AM_WavetableRef: the reference to a wavetable file, as kept in the wavetable selector's parameter.
#pragma once

#include <cstdint>

struct AM_WavetableRef {
    static constexpr std::uint32_t kTag = 0x53464472;

    char path[512] = {};
    std::uint32_t tag = kTag;
    std::uint32_t checksum = 0;
    std::uint32_t sampleCount = 0;
    std::uint32_t cycleLength = 0; // samples per frame
    std::uint32_t frameCount = 0;
};
