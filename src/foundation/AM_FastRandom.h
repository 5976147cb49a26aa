// A fast pseudo-random generator for audio-rate noise and jitter; not for anything that needs quality.
#pragma once

#include <cstdint>

namespace AM_STD {

// A float in [a, b). The state is process-wide, both words 0 at load.
float fastRandom(float a, float b);

// Sets the process-wide state, so a sequence can be replayed.
void setFastRandomState(std::uint32_t s1, std::uint32_t s2);

} // namespace AM_STD
