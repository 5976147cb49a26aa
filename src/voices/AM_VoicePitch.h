// A voice's pitch: key to semitones (transpose, key mask, tuning table or MTS-ESP master, clamp,
// drift) and the glide of a pitch towards its target, one chunk at a time.
//
// Units: pitches in semitones (note 69 = 69.0); the values handed to the modules use the scale
// (pitch - 64) / 64, one octave = 0.1875.
#pragma once

#include <cstdint>

struct MTSClient;
struct VoiceCircuitSettings;

namespace AM_VoicePitch {

// Semitones added to voice v (0..15) while Drift is on.
float drift(std::int32_t voice);
// The bend range in semitones of a PitchBend Up / Down index (0..24, then 36 and 48); the index
// is clamped to 0..26.
float bendRange(std::int32_t index);
// Glide time factor of a voice: 1 + 0.9 x table[voice mod count] with a table, else 1.
float glideFactor(const VoiceCircuitSettings& settings, std::int32_t voice);

// One chunk of a pitch's glide. The value handed to the modules moves linearly from start by
// increment per control value (4 per unit).
struct Segment {
    float start = 0.0f;
    float increment = 0.0f;
};

// Advances the glide of one pitch over n units (sample period T seconds). glideSeconds is the
// glide setting scaled to 0..1 with the factor (Glide / 100 x f); rateMode: GlideMode "rate".
// detune: semitones added to both ends. lastPitch is written when the voice is its channel's most
// recent one (followsChannel).
Segment advanceGlide(float& progress, float glideStart, float pitch, float detune, float glideSeconds,
                     bool rateMode, std::int32_t n, float T, float& lastPitch, bool followsChannel);

// Where a new note's glide starts: GlideRange 100 from the channel's last pitch, 0 at the target.
float glideOrigin(float lastPitch, float pitch, float glideRange);

} // namespace AM_VoicePitch

// n plus the master's retuning of key n on channel c (-1: any channel) when the client has a
// master; n otherwise (and for keys outside 0..127).
float mtsNotePitch(const MTSClient* client, std::int32_t n, std::int32_t channel);
// Semitones of key k for voice v on channel c. With the default Transpose -12 and no tuning the
// result is k.
float computeNotePitch(const VoiceCircuitSettings& settings, const MTSClient* client, std::int32_t key,
                       std::int32_t voice, std::int32_t channel);
