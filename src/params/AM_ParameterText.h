// A parameter's own text: its value with its unit, the text the host shows and the editor's value
// boxes show, so both agree. ParameterInfo::unit holds the shown unit ("Hz", "ms", "%"), what
// every reader of the field takes as the unit; a scaled value adds, after the unit's terminator,
// the name of its scale: the stored value is a position the module maps to the quantity shown
// ("pitch": a key number, 69 = 440 Hz, shown as its frequency). setUnit writes both.
#pragma once

#include <cstddef>
#include <string_view>

struct ParameterInfo;

namespace AM_ParameterText {

// Unit codes for setUnit: a unit, or a scale and the unit it shows.
inline constexpr const char* kPercent = "%";
inline constexpr const char* kDecibel = "dB";
inline constexpr const char* kHalfDecibel = "dB/2"; // half-decibel steps, shown in dB
inline constexpr const char* kHertz = "Hz";
inline constexpr const char* kMillis = "ms";
inline constexpr const char* kSemitones = "st";
inline constexpr const char* kCents = "ct";
inline constexpr const char* kOctaves = "oct";
inline constexpr const char* kSixteenths = "/16";
inline constexpr const char* kPitch = "pitch";          // key number shown in Hz/kHz
inline constexpr const char* kPitchLow = "pitch-24";    // the same two octaves down (69 = 110 Hz)
inline constexpr const char* kEnvelopeTime = "envtime"; // envelope stage: 20 s x (v / 100)^3, in ms/s
inline constexpr const char* kPowerSeconds = "2^s";     // 2^v seconds, in ms/s

// Writes code's unit (and scale) into the record's unit field; an unknown code clears it.
void setUnit(ParameterInfo& record, const char* code);

// True when the record's unit (and scale) is one this table knows.
bool hasUnit(const ParameterInfo& record);

// Writes the text of value (always terminated when size > 0): the shown quantity with as many
// decimals as it takes to read back within 0.005 of value (at most six, zeros after the point
// left off: "50%", "12.6%", "440Hz", "2.5s"), then the unit. Without a known unit: "%.2f".
void format(const ParameterInfo& record, double value, char* out, std::size_t size);

// Reads a text back: a number, optionally followed by the unit it shows ("1.5kHz", "250ms",
// "2.50s", "-6dB"); a bare number is taken in the unit the text shows. False when no number.
bool parse(const ParameterInfo& record, std::string_view text, double& value);

} // namespace AM_ParameterText
