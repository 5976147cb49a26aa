// Run-record flag bits beside bit 0 (active) and 0x20 (the voice ended with this child).
#pragma once

#include <cstdint>

namespace AM_RunFlag {
// On a voice circuit's copy for a silent voice: only the child's modulation outputs are read,
// nothing listens to its audio.
constexpr std::int32_t kSilentVoice = 0x100;
// On a voice circuit's copy: nothing reads the child's modulation outputs; it does only the work
// others rely on beside them (a mapper's tap maps).
constexpr std::int32_t kUnheardOutputs = 0x200;
} // namespace AM_RunFlag
