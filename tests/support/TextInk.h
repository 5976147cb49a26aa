// What a window shows of a text compared with the same text drawn by the editor's own text path
// (an AM_AGG_Context, as the pages draw): whether a field writes in the pages' face, size and
// rendering. Colours do not matter: both are reduced to ink coverage.
#pragma once

#include "graphics/AM_AGG_Context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class AM_Font;

namespace ktest {

// Coverage 0..1 of each pixel of an area: how far its lightness lies from the background's, as a
// share of the farthest pixel's.
struct InkMap {
    int width = 0, height = 0;
    std::vector<float> cover;
    float at(int x, int y) const { return cover[static_cast<std::size_t>(y * width + x)]; }
};

// 0 (black) .. 255 (white) of 0xAARRGGBB, as the eye weighs red, green and blue.
inline float inkLightness(std::uint32_t argb) {
    return 0.30f * static_cast<float>((argb >> 16) & 0xff) + 0.59f * static_cast<float>((argb >> 8) & 0xff) +
           0.11f * static_cast<float>(argb & 0xff);
}

// The area (x, y, width, height) of rows of pixels (rowLength apart) over the background colour back.
inline InkMap inkOf(const std::uint32_t* pixels, int rowLength, int x, int y, int width, int height,
                    std::uint32_t back) {
    InkMap map{width, height, std::vector<float>(static_cast<std::size_t>(std::max(0, width * height)))};
    const float backLight = inkLightness(back);
    float farthest = 0.0f;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const float d = std::fabs(
                inkLightness(pixels[static_cast<std::size_t>((y + row) * rowLength + x + col)]) - backLight);
            map.cover[static_cast<std::size_t>(row * width + col)] = d;
            farthest = std::max(farthest, d);
        }
    if (farthest > 0.0f)
        for (float& c : map.cover)
            c /= farthest;
    return map;
}

// The text as the editor draws it: AM_AGG_Context::drawText at fontSize pixels in font (null: the
// context's default face), white on black, with or without text antialiasing.
inline InkMap referenceInk(const std::string& text, AM_Font* font, float fontSize, bool antialiased) {
    const int width = static_cast<int>(std::ceil(fontSize * (static_cast<float>(text.size()) + 2.0f))),
              height = static_cast<int>(std::ceil(fontSize * 2.0f));
    AM_AGG_Context context(width, height);
    context.setColourHex(0x000000FFu);
    context.fillRect({0, 0, static_cast<float>(width), static_cast<float>(height)});
    context.setFont(font);
    context.setTextAntialiasing(antialiased);
    context.setFontSize(fontSize);
    context.setColourHex(0xFFFFFFFFu);
    context.drawText(text.c_str(), {fontSize, 0, static_cast<float>(width), static_cast<float>(height)}, 0,
                     true);
    return inkOf(context.getPixels(), width, 0, 0, width, height, 0xFF000000u);
}

// The coverage difference over the reference's inked box, as a share of the reference's ink, at
// the place in shown where it is least: near 0 when shown holds the same drawing, about 1 and
// more when what is there is drawn otherwise (another face, size or rendering) or is missing.
inline float inkDifference(const InkMap& shown, const InkMap& reference) {
    int left = reference.width, right = -1, top = reference.height, bottom = -1;
    float ink = 0.0f;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
            if (reference.at(x, y) > 0.05f) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ink += reference.at(x, y);
            }
    if (right < 0) return std::numeric_limits<float>::max();
    const int w = right - left + 1, h = bottom - top + 1;
    float best = std::numeric_limits<float>::max();
    for (int oy = 0; oy + h <= shown.height; ++oy)
        for (int ox = 0; ox + w <= shown.width; ++ox) {
            float sum = 0.0f;
            for (int y = 0; y < h && sum < best; ++y)
                for (int x = 0; x < w; ++x)
                    sum += std::fabs(shown.at(ox + x, oy + y) - reference.at(left + x, top + y));
            best = std::min(best, sum);
        }
    return best / ink;
}

} // namespace ktest
