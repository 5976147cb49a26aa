// A parameter's own text: its value with its unit, the text the host shows and the editor's value
// boxes show, so both agree. ParameterInfo::unit holds the shown unit ("Hz", "ms", "%"), what
// every reader of the field takes as the unit; ParameterInfo::unitScale names the scale of a
// value that is a position the module maps to the quantity shown ("pitch": a key number,
// 69 = 440 Hz, shown as its frequency). setUnit writes both.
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
inline constexpr const char* kLagTime = "lagtime";      // a lag: (2^v - 1) hundredths of a second, in ms/s
inline constexpr const char* kTimes = "x";              // a factor: "4x"
inline constexpr const char* kPowerTimes = "2^x";       // the factor 2^v: "0.5x"
inline constexpr const char* kSteps = "steps";          // steps per unit of the input: "4 steps"
inline constexpr const char* kDoublePercent = "%x2";    // -0.5..0.5 shown as -100..100 %
inline constexpr const char* kSnapshot = "snap";        // a position among 8 snapshots: 0 = "Snap 1"
inline constexpr const char* kSnapshots = "snaps";      // a distance in snapshots: "2 snaps"
inline constexpr const char* kDivisor = "/";            // a rate divided by the value: "/2"
inline constexpr const char* kVoices = "voices";        // a count of voices: "1 voice", "4 voices"
inline constexpr const char* kKeyMask = "keys";         // 12 bits, bit 0 = C: "C E G"; 0 or all 12: "all"

// Writes code's unit and scale into the record's unit and unitScale; an unknown code clears both.
void setUnit(ParameterInfo& record, const char* code);

// True when the record's unit (and scale) is one this table knows.
bool hasUnit(const ParameterInfo& record);

// Writes the text of value (always terminated when size > 0): the shown quantity with as many
// decimals as it takes to read back within 0.005 of value (at most six, zeros after the point
// left off: "50%", "12.6%", "440Hz", "2.5s") with its unit ("Snap 2.5" before it). Without a known
// unit: "%.2f". A key mask names its keys ("C E G"); no key or every key reads "all" (a mask of
// none lets every key through).
void format(const ParameterInfo& record, double value, char* out, std::size_t size);

// Reads a text back: a number, optionally with the unit it shows ("1.5kHz", "250ms", "2.50s",
// "-6dB", "Snap 3"); a bare number is taken in the unit the text shows. False when no number.
// A key mask reads note names ("C E G", "C# Eb", "all") or a bare mask number.
bool parse(const ParameterInfo& record, std::string_view text, double& value);

} // namespace AM_ParameterText
