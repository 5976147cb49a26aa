// Blend modes: the fixed table of names (as layout scripts write them) and the per-pixel blend of
// one premultiplied pixel onto another.
//
// Pixels are 0xAARRGGBB words with premultiplied alpha (in memory blue, green, red, alpha). Integer
// blends divide by 256 with rounding, (x + 127) >> 8, and keep the low 8 bits of every result.
#pragma once

#include <cstdint>

namespace AM_BlendMode {
constexpr int32_t kSelected = 0; // in a context operation: the mode already selected; per pixel as kNormal
constexpr int32_t kNormal = 1;
constexpr int32_t kMultiply = 2;
constexpr int32_t kScreen = 3;
constexpr int32_t kOverlay = 4;
constexpr int32_t kDarken = 5;
constexpr int32_t kLighten = 6;
constexpr int32_t kColourDodge = 7;
constexpr int32_t kColourBurn = 8;
constexpr int32_t kDifference = 9;
constexpr int32_t kColour = 10;
constexpr int32_t kAlpha = 11;
constexpr int32_t kErase = 12;
constexpr int32_t kCount = 13;
} // namespace AM_BlendMode

// The 13 names in index order, then an empty entry that ends the table.
extern const char AM_blendModeNames[AM_BlendMode::kCount + 1][32];

// The index of the first name equal to text (exact, case-sensitive); -1 for none or a null text.
int32_t AM_findBlendMode(const char* text);

// Composites source (0xAARRGGBB, premultiplied) onto *destination in place. A mode outside 0..12
// leaves the destination unchanged. Integer arithmetic only; no allocation.
void AM_blendPixel(uint32_t* destination, uint32_t source, int32_t mode);
