// The ".fxp" program image the editors export (VST2 and VST3 alike): a 60-byte big-endian header
// ("CcnK", size, "FPCh", version 1, plug-in id, version 1, parameter count, 28-byte name, chunk
// size) and the state text as an opaque chunk. Also the split of a preset file name into name and
// extension that the editors hand the preset list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AM_Fxp {

constexpr std::size_t kHeaderBytes = 60;
constexpr std::size_t kNameBytes = 28;

// Empty when there is no state (size 0). An empty programName becomes "initialize"; longer names
// are cut to 27 bytes.
std::vector<std::uint8_t> buildProgramImage(const char* state, std::size_t size, std::int32_t pluginId,
                                            std::int32_t parameterCount, const std::string& programName);

// A text of 4 characters or fewer gives false. Otherwise the last '.' that has at least three
// characters after it splits name and extension (with its dot); without one the whole text is
// the name and the extension is empty.
bool splitPresetFileName(const std::string& text, std::string& name, std::string& extension);

} // namespace AM_Fxp
