// Run-record flag bits beside bit 0 (active) and 0x20 (the voice ended with this child).
#pragma once

#include <cstdint>

namespace AM_RunFlag {
// On a voice circuit's copy for a silent voice: only the child's modulation outputs are read,
// nothing listens to its audio.
constexpr std::int32_t kSilentVoice = 0x100;
} // namespace AM_RunFlag
