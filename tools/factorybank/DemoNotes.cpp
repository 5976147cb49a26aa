/*
 * Looks up a patch by its exact name in fixed tables and derives its demo notes from the key found
 * there. topKey gives the highest key, demoNotes builds a two-note move or a chord below it, and
 * withoutNoise gives the settings for the few sounds listed with a noise source. A name missing
 * from a table is no error but yields -1, no notes or an empty string, so renaming a patch means
 * changing its entries here too.
 */
#include "DemoNotes.h"

#include <cstring>
#include <string>

namespace kbank {

namespace {

struct TopKey {
    const char* name;
    int key;
};

// From each sound's usage text: basses to about C3, leads, keys and plucks to C6, pads to C5 or C6.
constexpr TopKey kTopKeys[] = {
    {"Round Sub", 36},      {"Acid Squelch", 48},  {"Velvet Bass", 48},   {"FM Knock", 48},
    {"Reese Growl", 43},    {"Rubber Pulse", 48},  {"Deep Drop", 36},     {"Resonant Sync", 84},
    {"Classic Mono", 84},   {"Glass Whistle", 91}, {"Fractal Edge", 84},  {"Square Hero", 84},
    {"Vowel Saw", 79},      {"Pressure Solo", 84}, {"Warm Blanket", 72},  {"Crystal Air", 91},
    {"Slow Tide", 79},      {"Glass Choir", 72},   {"Fractal Drift", 84}, {"Dark Matter", 60},
    {"Stereo Strings", 84}, {"Brass Section", 79}, {"Solo Cello", 60},    {"Tine Piano", 84},
    {"Drawbar Organ", 84},  {"Bell Tower", 91},    {"Clav Funk", 79},     {"Wire Piano", 84},
    {"Nylon Pluck", 84},    {"Pizz Chords", 84},   {"Marimba Wood", 84},  {"Koto Steps", 84},
    {"Digital Harp", 91},   {"Gated Chords", 79},  {"Step Melody", 72},   {"Trance Gate", 79},
    {"Random Bleeps", 72},  {"Analog Kick", 43},   {"Noise Snare", 57},   {"Metal Hit", 91},
    {"Wind Tunnel", 84},    {"Rising Tide", 72},   {"Grind Drone", 48},   {"Broken Radio", 72},
    {"Space Swell", 79},
};

// settings is a "name=value" text in the form the entries below show.
struct NoiseSource {
    const char* name;
    const char* settings;
};

// Modulation source 0 is "none": the filter's input, or the sample and hold's, without its noise.
constexpr NoiseSource kNoiseSources[] = {
    {"Random Bleeps", "PhsIV.SHSrc1=0"},
    {"Noise Snare", "Filt1.FMSrc=0"},
    {"Wind Tunnel", "Filt1.FMSrc=0"},
};

} // namespace

const char* withoutNoise(const FactoryPatch& patch) {
    for (const NoiseSource& n : kNoiseSources)
        if (std::strcmp(n.name, patch.name) == 0) return n.settings;
    // An empty string rather than null, so the caller can use the result as text without a check.
    return "";
}

int topKey(const FactoryPatch& patch) {
    for (const TopKey& t : kTopKeys)
        if (std::strcmp(t.name, patch.name) == 0) return t.key;
    return -1;
}

std::vector<DemoNote> demoNotes(const FactoryPatch& patch) {
    const int top = topKey(patch);
    if (top < 0) return {};
    constexpr float kVelocity = 115.0f; // played firmly: velocity opens several sounds' filters
    // The features text decides the style, by a case-sensitive search. The first note lasts until
    // 0.5 s and the second starts at 0.4 s, so they overlap by 0.1 s and the move is played
    // legato.
    if (std::string(patch.features).find("Monophonic") != std::string::npos)
        return {{0.0, 0.5, top - 12, kVelocity}, {0.4, 1.6, top, kVelocity}};
    // A major chord with its octave: a top key of 72 gives 60, 67, 64 and 72.
    return {{0.0, 2.0, top - 12, kVelocity},
            {0.0, 2.0, top - 5, kVelocity},
            {0.0, 2.0, top - 8, kVelocity},
            {0.0, 2.0, top, kVelocity}};
}

} // namespace kbank
