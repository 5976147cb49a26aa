// Plays a preset text through a fresh engine, as the plug-in would after loading the file, into a
// WAV file: a quick listen while designing sounds, without building the plug-in itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kbank {

// One key held from start for length seconds.
struct DemoNote {
    double start, length;
    int key;
    float velocity;
};

inline constexpr float kAuditionRate = 48000.0f;

// The notes played on a fresh engine loaded with the text, interleaved stereo at 48 kHz in 256-frame
// blocks; false with the reason when the text does not load.
bool renderNotes(const std::string& presetText, const std::vector<DemoNote>& notes, double seconds,
                 std::vector<float>& interleaved, std::string& error);

// A chord held, then a short phrase, at 48 kHz; false with the reason when the text does not load.
bool audition(const std::string& presetText, const std::filesystem::path& wav, std::string& error);

} // namespace kbank
