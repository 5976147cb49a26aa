// WAV files of wavetables: reading any PCM or float RIFF WAVE file into float channels, and writing
// the frames of a wavetable as 32-bit float mono with the "tqWT" chunk (geometry and info text).
// Read and written through libgig's RIFF module; its exceptions stop at this boundary.
#pragma once

#include "engine/AM_AudioBuffer.h"
#include "script/AM_WavetableRef.h"

#include <cstdint>

// What readWav yields: the info text of the file's "tqWT" chunk (empty without one) and the samples.
struct AM_WavContent {
    char text[256] = {};
    AM_AudioBuffer buffer;
};

class AM_WavLoader {
public:
    // Files come with soundsets: a data chunk larger than this is refused rather than allocated.
    static constexpr std::uint64_t kMaxDataBytes = 256ull * 1024 * 1024;

    // Reads the file at the UTF-8 path. True when samples were read; on false the content's buffer
    // is left as it was and the reason is logged. Integer PCM is scaled by 1 / (2^bits - 0.5), so
    // full scale lands near +-0.5; float data is taken as it is; A-law, mu-law and other formats
    // read as silence of the right length.
    static bool readWav(AM_WavContent& content, const char* path);

    // Writes ref.cycleLength x ref.frameCount samples as 44100 Hz mono 32-bit float, chunks in the
    // order "fmt ", "tqWT", "data". infoText: up to 255 characters are kept. The file is written
    // beside the target and renamed over it, so a failed write leaves an existing file intact.
    // Failures are logged; the result tells whether the file was written.
    static bool writeWav(const AM_WavetableRef& ref, const char* path, const char* infoText, const float* samples);
};
