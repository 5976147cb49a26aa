// WAV output of the command-line host: 32-bit float stereo through libsndfile, written to a
// temporary file beside the target and renamed over it only when complete, so a failed render
// never leaves a partial file or destroys an older one.
#pragma once

#include <string>
#include <vector>

namespace khost {

bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              int sampleRate, std::string& error);
// Reads a WAV file written by writeWav (tests, the demo's report).
bool readWav(const std::string& path, std::vector<float>& left, std::vector<float>& right, int& sampleRate,
             std::string& error);

} // namespace khost
