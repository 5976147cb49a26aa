// Each factory sound's demo notes at the top of its usual range: where its oscillators and filters
// run highest, so where a lower oversampling would first be heard.
#pragma once

#include "Audition.h"
#include "FactoryPatch.h"

#include <vector>

namespace kbank {

// The highest key the sound is meant for (60 = C4), or -1 for a sound not in the table.
int topKey(const FactoryPatch& patch);

// A monophonic sound plays an octave below the top key and moves up to it (legato sounds glide);
// the others hold a chord whose highest note is the top key. Released at 2 s; empty without a top key.
std::vector<DemoNote> demoNotes(const FactoryPatch& patch);

// For a sound that is random from note to note, the settings that take its noise out, leaving
// what of it repeats from render to render (empty for the others).
const char* withoutNoise(const FactoryPatch& patch);

// The render length that the demo notes and a second of release fill.
inline constexpr double kDemoSeconds = 3.0;

} // namespace kbank
