// AM_Wavetable: one loaded wavetable file (a script run in its own builder, or a WAV cut into
// cycles), made for one load and destroyed with its builder.
#pragma once

#include "script/AM_WavLoader.h"

#include <cstdint>
#include <string>

struct AM_Wavetable {
    float* data = nullptr; // the builder's main buffer, or the WAV's first channel
    std::int32_t sampleCount = 0;
    std::int32_t cycleLength = 0;
    std::int32_t frameCount = 0;
    std::int32_t importDepth = 0;
    AM_WavContent content;
    AM_WavLoader builder;
    char displayText[256] = {};
    std::wstring path;
};
