// Plays a preset text through a fresh engine, as the plug-in would after loading the file, into a
// WAV file: a quick listen while designing sounds, without building the plug-in itself.
#pragma once

#include <filesystem>
#include <string>

namespace kbank {

// A chord held, then a short phrase, at 48 kHz; false with the reason when the text does not load.
bool audition(const std::string& presetText, const std::filesystem::path& wav, std::string& error);

} // namespace kbank
