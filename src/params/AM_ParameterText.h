// A parameter's own text: its value with the unit its record names, the text the host shows and
// the editor's value boxes show, so both agree. The record's unit field holds one of the unit
// codes below; a record without one shows the plain number.
//
// Some codes are scales: the stored value is a position the module maps to a quantity, and the
// text shows the quantity ("pitch": a key number, 69 = 440 Hz, shown as its frequency).
#pragma once

#include <cstddef>
#include <string_view>

struct ParameterInfo;

namespace AM_ParameterText {

// Unit codes for ParameterInfo::unit.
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

// True when the record names a unit this table knows.
bool hasUnit(const ParameterInfo& record);

// Writes the text of value (always terminated when size > 0): the shown quantity with as many
// decimals as it takes to read back within 0.005 of value (at most six, zeros after the point
// left off: "50%", "12.6%", "440Hz", "2.5s"), then the unit. Without a known unit: "%.2f".
void format(const ParameterInfo& record, double value, char* out, std::size_t size);

// Reads a text back: a number, optionally followed by the unit it shows ("1.5kHz", "250ms",
// "2.50s", "-6dB"); a bare number is taken in the unit the text shows. False when no number.
bool parse(const ParameterInfo& record, std::string_view text, double& value);

} // namespace AM_ParameterText
