// Key to pitch and the glide step.
#include "voices/AM_VoicePitch.h"

#include "sdk/mts/MTS_Client.h"
#include "voices/AM_VoiceData.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a key into a pitch in semitones and moves that pitch towards its target chunk by chunk.
// computeNotePitch shifts the key, lowers it to an allowed pitch class, tunes it by a table or
// mtsNotePitch, and limits the result. advanceGlide works from progress and lastPitch, which the
// caller keeps between chunks.
constexpr float kPitchDrift[16] = {0.0f,    0.01f, -0.01f, 0.03f,   -0.032f, 0.024f,   -0.022f, 0.008f,
                                   -0.006f, 0.02f, 0.012f, -0.012f, 0.032f,  -0.0322f, 0.0242f, -0.0222f};
constexpr float kPitchBendRanges[27] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 36, 48};
constexpr float kPitchLowest = -32.0f;
constexpr float kPitchHighest = 160.0f;
// 64 / 12: an interval in modulation units times this is the interval in octaves.
constexpr float kUnitsToOctaves = 5.3333335f;

} // namespace

namespace AM_VoicePitch {

float drift(std::int32_t voice) {
    // Masking wraps larger and negative voice numbers into the table: 17 reads entry 1.
    return kPitchDrift[voice & 15];
}

float bendRange(std::int32_t index) {
    return kPitchBendRanges[std::clamp(index, 0, 26)];
}

float glideFactor(const VoiceCircuitSettings& settings, std::int32_t voice) {
    if (settings.glideFactors == nullptr || *settings.glideFactors == nullptr ||
        settings.glideFactorCount <= 0)
        return 1.0f;
    const std::int32_t i = (voice < 0 ? 0 : voice) % settings.glideFactorCount;
    return 1.0f + 0.9f * (*settings.glideFactors)[i];
}

Segment advanceGlide(float& progress, float glideStart, float pitch, float detune, float glideSeconds,
                     bool rateMode, std::int32_t n, float T, float& lastPitch, bool followsChannel) {
    const float target = (pitch + detune - 64.0f) / 64.0f;
    // Negated so that a NaN progress counts as a finished glide.
    if (!(progress < 1.0f)) return {target, 0.0f};
    if (glideSeconds <= 0.0f) {
        progress = 1.0f;
        lastPitch = pitch;
        return {target, 0.0f};
    }
    const float origin = (glideStart + detune - 64.0f) / 64.0f;
    const float g0 = progress;
    // The setting is cubed: 0.5 gives 0.125, so halving it makes the glide eight times as fast.
    float rate = static_cast<float>(n) * T / (glideSeconds * glideSeconds * glideSeconds);
    // Twelve semitones are 0.1875 x 5.3333335, about 1, so two octaves take twice as long as one.
    // Equal ends would divide by zero.
    if (rateMode && target != origin) rate /= std::fabs(target - origin) * kUnitsToOctaves;
    const float g1 = std::min(1.0f, g0 + static_cast<float>(n) * rate);
    progress = g1;
    if (followsChannel) lastPitch = glideStart + (pitch - glideStart) * g1;
    const float span = target - origin;
    // Four values per unit reach g1 at the chunk's end: n = 16, span 0.1875 and progress 0 to 0.5
    // give 0.09375 / 64.
    return {origin + span * g0, span * (g1 - g0) / static_cast<float>(4 * std::max(1, n))};
}

float glideOrigin(float lastPitch, float pitch, float glideRange) {
    // Range 50 from 60 to 72 gives r = 0.5 and a start at 66.
    const float r = 1.0f - glideRange / 100.0f;
    return lastPitch + (pitch - lastPitch) * r;
}

} // namespace AM_VoicePitch

float mtsNotePitch(const MTSClient* client, std::int32_t n, std::int32_t channel) {
    if (n < 0 || n > 127 || !MTS_HasMaster(client)) return static_cast<float>(n);
    const char c = channel >= 0 && channel < 16 ? static_cast<char>(channel) : static_cast<char>(-1);
    return static_cast<float>(n + MTS_RetuningInSemitones(client, static_cast<char>(n), c));
}

float computeNotePitch(const VoiceCircuitSettings& s, const MTSClient* client, std::int32_t key,
                       std::int32_t voice, std::int32_t channel) {
    std::uint32_t mask = static_cast<std::uint32_t>(s.quantizeKeyBits) & 0xFFFu;
    if (mask == 0) mask = 0xFFFu;
    // With only bit 0 set in the mask, 61 steps down to 60. The double modulo keeps the bit index
    // in 0..11 for negative n.
    std::int32_t n = key + s.transpose;
    // Down to the next allowed pitch class; the mask holds one at least, so 12 steps suffice.
    for (int i = 0; i < 12 && ((mask >> (((n % 12) + 12) % 12)) & 1u) == 0; ++i)
        --n;
    float p = s.tuningMode == 1 ? s.tuningTable[std::clamp(n, 0, 127)] : mtsNotePitch(client, n, channel);
    // Written so that a NaN from a stored table lands on the lower bound.
    if (!(p >= kPitchLowest)) p = kPitchLowest;
    // The limits apply before drift and the final 12, so the result can exceed 160.
    if (p > kPitchHighest) p = kPitchHighest;
    if (s.drift != 0) p += AM_VoicePitch::drift(voice);
    return p + 12.0f;
}
