// Enumeration values of the wavetable builder's list arguments. Four-character codes in 32-bit
// integers, the first character in the most significant byte; Replace, Forward and the weightings
// are small numbers because stored scripts and the default state rely on them being 0 and 1.
#pragma once

#include <cstdint>

namespace AM_WavCode {

constexpr std::int32_t fourCC(const char (&s)[5]) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

// Blend
constexpr std::int32_t Replace = 0;
constexpr std::int32_t Add = fourCC("Add ");
constexpr std::int32_t Sub = fourCC("Sub ");
constexpr std::int32_t Multiply = fourCC("Mult");
constexpr std::int32_t MultiplyAbs = fourCC("MAbs");
constexpr std::int32_t Divide = fourCC("Divi");
constexpr std::int32_t DivideAbs = fourCC("DAbs");
constexpr std::int32_t Min = fourCC("Min ");
constexpr std::int32_t Max = fourCC("Max ");

// Direction
constexpr std::int32_t Forward = 0;
constexpr std::int32_t Backward = 1;

// Target, Source
constexpr std::int32_t Main = fourCC("Main");
constexpr std::int32_t Aux1 = fourCC("Aux1");
constexpr std::int32_t Aux2 = fourCC("Aux2");

// Type of Interpolate (0, none of these, interpolates as Crossfade)
constexpr std::int32_t Switch = fourCC("Swch");
constexpr std::int32_t Crossfade = fourCC("Xfad");
constexpr std::int32_t Spectrum = fourCC("Spec");
constexpr std::int32_t ZeroPhase = fourCC("ZerP");
constexpr std::int32_t Morph1 = fourCC("Mrp1");
constexpr std::int32_t Morph2 = fourCC("Mrp2");

// Weighting
constexpr std::int32_t WeightNone = 0;
constexpr std::int32_t WeightLevel = 1;
constexpr std::int32_t WeightDistance = 2;
constexpr std::int32_t WeightBoth = 3;

// Curve of Envelope
constexpr std::int32_t Linear = fourCC("lin ");
constexpr std::int32_t Exponential = fourCC("exp ");
constexpr std::int32_t Quadric = fourCC("quad");
constexpr std::int32_t Logarithmic = fourCC("log ");

// Metric and Base of Normalize
constexpr std::int32_t Rms = fourCC("rms ");
constexpr std::int32_t Peak = fourCC("peak");
constexpr std::int32_t Average = fourCC("avrg");
constexpr std::int32_t PeakToPeak = fourCC("ptp ");
constexpr std::int32_t Each = fourCC("Each");
constexpr std::int32_t All = fourCC("All ");

} // namespace AM_WavCode
