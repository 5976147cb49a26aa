// The product's modulation-source list: the names of the per-voice values every module input of
// the voice module can select, and their positions (the index into Korvane_OscVoice::sourceValues).
//
// There are no patch cables: an input is an integer selector into this list. The list has 76
// entries; selectors offer the first 75 ("none" .. "StackIndex"), never the final "n/a".
#pragma once

#include "foundation/AM_NameSlot.h"

#include <cstdint>

namespace Korvane_ModSource {

constexpr std::int32_t kListSize = 76;
constexpr std::int32_t kOffered = 75; // getModSourceCount: the last entry is never offered

// Positions in the list (and in sourceValues). Ranges give the first entry of a run.
constexpr std::int32_t kNone = 0;    // constant 0
constexpr std::int32_t kCurrent = 1; // constant 1.0
constexpr std::int32_t kPink = 2;
constexpr std::int32_t kWhite = 3;
constexpr std::int32_t kOscRaw = 4; // 4..7: oscillator output before volume
constexpr std::int32_t kOsc = 8;    // 8..11: oscillator output times volume
constexpr std::int32_t kLowpass1 = 12, kHighpass1 = 13, kLowpass2 = 14, kHighpass2 = 15;
constexpr std::int32_t kMultiple = 16;  // 16..19
constexpr std::int32_t kInverter = 20;  // 20..21
constexpr std::int32_t kRectifier = 22; // 22..23
constexpr std::int32_t kLag = 24;       // 24..27: Lag1A, Lag1B, Lag2A, Lag2B
constexpr std::int32_t kSeq = 28;       // 28..31: Seq4, Seq8, Seq12, Seq16
constexpr std::int32_t kAdsr = 32;      // 32..35: imported from the ADSR1 buffer + 0..3
constexpr std::int32_t kModWheel = 36, kPitchWheel = 37, kVelocity = 38, kKey1 = 39, kPressure = 40;
constexpr std::int32_t kBreath = 41, kGate = 42, kXPress = 43;
constexpr std::int32_t kBandpass1 = 44, kBandpass2 = 45;
constexpr std::int32_t kLP6 = 46; // 46..51: LP6_1, LP6_2, LP12_1, LP12_2, LP18_1, LP18_2
constexpr std::int32_t kLfo1Tri = 52, kLfo2Tri = 53;
constexpr std::int32_t kQuantiser1 = 54, kSampleHold1 = 55;
constexpr std::int32_t kLfo1Sqr = 56, kLfo2Sqr = 57, kLfo1Rnd = 58, kLfo2Rnd = 59;
constexpr std::int32_t kFilter3LP =
    60; // 60..65: Filter3 LP, Filter4 LP, Filter3 HP, Filter4 HP, Filter3 BP, Filter4 BP
constexpr std::int32_t kMap1 = 66, kMap2 = 67, kRamp1 = 68, kRamp2 = 69, kKey2 = 70;
constexpr std::int32_t kUnused = 71; // "n/a", constant 0
constexpr std::int32_t kRandom = 72, kAlternate = 73, kStackIndex = 74;
constexpr std::int32_t kNotOffered = 75; // the final "n/a"

// The 76 names, 32-byte slots in list order. Built at load time; never changes.
const AM_NameSlot* names();

} // namespace Korvane_ModSource
