// The trail treatments of the data graphs' "glow", "fire" and "wind" styles on a premultiplied
// 0xAARRGGBB layer, and the texts of the spectrum scale.
#pragma once

#include <cstdint>
#include <string>

namespace AM_DataGraphStyle {

enum Style { Eco = 0, Fast = 1, Glow = 2, Fire = 3, Wind = 4 };
const char* styleName(int style);

// Recolours every pixel in place for "glow" or "fire"; "wind" also drifts the image two pixels
// right and up and clears the bottom row and the left column. productFlag selects the green
// palette. stride in pixels.
void recolourTrails(std::uint32_t* pixels, int width, int height, int stride, int style, bool productFlag);

// The multi graph's recolouring: alpha a x A, colour channels min(c x 2C, a x A), with the
// "Blur" colour's components as 0..1 floats.
void tintTrails(std::uint32_t* pixels, int width, int height, int stride, float r, float g, float b, float a);

// "999", "1.5k"; empty from 20000 Hz on and for 0 Hz or less.
std::string frequencyLabel(float hz);

// Text of decibel grid level i (0..8) for the span rangeDb: "+24" .. "-18", empty for the ninth.
std::string decibelLabel(int level, float rangeDb);

} // namespace AM_DataGraphStyle
