// One phase cycle of an oscillator's raw wave, made by the render's own oscillator code (block
// set-up and step) on a voice of its own, for the editor's picture of the wave.
//
// Threads: any but the audio thread (it allocates a voice); it reads the parameter block and
// writes nothing the render reads.
#pragma once

#include <cstdint>

struct Korvane_OscParams;

namespace Korvane_OscCycle {

constexpr int kPoints = 256;

// The raw wave of oscillator lane (0..3) at kPoints steps over one phase cycle from phase 0, with
// the block's wave settings and no modulation (every source reads "none"). table: the render's
// cosine (renderTable); a lane outside 0..3 gives zeros.
void render(const Korvane_OscParams& block, int lane, const float* table, float out[kPoints]);

// The cosine table the render's routines read (Korvane_OscRender.cpp).
const float* renderTable();

} // namespace Korvane_OscCycle
