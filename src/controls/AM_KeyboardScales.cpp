// The keyboard's named scales as step patterns (H, W, 3H...) and the turning of a pattern and root note
// into the set of the twelve notes it holds.
#include "controls/AM_KeyboardScales.h"

#include "foundation/AM_Log.h"

#include <algorithm>

namespace {

// Holds the scale patterns and turns a pattern into a set of semitones. scale() clamps its index
// to the table, and apply() walks a pattern from note 0 up to 12 and then shifts the notes to the
// root. The steps of a row must add up to 12.
constexpr AM_KeyboardScale kKeyboardScaleTable[AM_KeyboardScales::kCount] = {
    {"Chromatic", "H-H-H-H-H-H-H-H-H-H-H-H"},
    {"Minor", "W-H-W-W-H-W-W"},
    {"Melodic Minor", "W-H-W-W-W-W-H "},
    {"Harmonic Minor", "W-H-W-W-H-3H-H"},
    {"Minor Pentatonic", "3H-W-W-3H-W"},
    {"Blues", "3H-W-H-H-3H-W"},
    {"Major", "W-W-H-W-W-W-H"},
    {"Major Pentatonic", "W-W-3H-W-3H"},
    {"Phrygian Dominant", "H-3H-H-W-H-W-W"},
    {"Diminished", "H-W-H-W-H-W-H-W"},
    {"Dorian", "W-H-W-W-W-H-W"},
    {"Locrian", "H-W-W-H-W-W-W"},
    {"Lydian", "W-W-W-H-W-W-H"},
    {"Lydian Augmented", "W-W-W-W-H-W-H"},
    {"Mixolydian", "W-W-H-W-W-H-W"},
};

} // namespace

const AM_KeyboardScale& AM_KeyboardScales::scale(int32_t k) {
    return kKeyboardScaleTable[std::clamp(k, 0, kCount - 1)];
}

uint32_t AM_KeyboardScales::apply(const char* pattern, int32_t root) {
    int32_t steps[13] = {1};
    int32_t position = 0, multiplier = 1;
    for (const char* c = pattern; c && *c; ++c) {
        if (position > 12) {
            AM_printMessage("current > 12");
            break;
        }
        if (*c == 'H' || *c == 'W') {
            const int32_t step = *c == 'H' ? multiplier : 2 * multiplier;
            // Keeps position inside steps[13]; a step past the octave ends the reading.
            if (position + step > 12) break;
            position += step;
            steps[position] = 1;
            multiplier = 1;
        } else if (*c >= '2' && *c <= '9') {
            // Holds for the next H or W only: "3H" advances 3 semitones.
            multiplier = *c - '0';
        }
    }
    if (steps[12] != 1) AM_printMessage("ALERT! NotesSet[ 12 ] != 1");
    uint32_t set = 0;
    // Brings negative roots into 0 to 11: -1 becomes 11.
    const int32_t r = ((root % 12) + 12) % 12;
    // Note 12 is the root again and is left out. Major at root 2 gives semitones 2, 4, 6, 7, 9, 11
    // and 1.
    for (int32_t i = 0; i < 12; ++i)
        if (steps[i] == 1) set |= 1u << ((r + i) % 12);
    return set;
}
