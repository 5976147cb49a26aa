// The scales the graphic keyboard offers on its dots, written as step patterns ("W-W-H-…": whole
// and half steps, a digit multiplies the next step), and their reading into a 12-bit semitone set.
#pragma once

#include <cstdint>

struct AM_KeyboardScale {
    const char* name;
    const char* pattern;
};

namespace AM_KeyboardScales {
constexpr int32_t kCount = 15;
const AM_KeyboardScale& scale(int32_t k);
// The semitone set of pattern with its first note at root (bit i = semitone i, C = 0). Logs when
// the pattern does not end on the octave.
uint32_t apply(const char* pattern, int32_t root);
} // namespace AM_KeyboardScales
