// The trail recolouring of the data graphs' "glow", "fire" and "wind" styles, the style names, and the
// frequency and decibel label texts of the spectrum scale.
#include "editors/AM_DataGraphStyle.h"

#include <algorithm>
#include <cstdio>

namespace AM_DataGraphStyle {

// Holds the per-pixel work and the texts of the graph styles. Recolouring is meant to be repeated
// on the same pixels: each pass multiplies the channels by less than one, so older drawing fades
// while its hue shifts. Tinting instead scales the pixels by a given colour. The label functions
// return an empty string for values that get no text.
const char* styleName(int style) {
    static const char* const names[] = {"eco", "fast", "glow", "fire", "wind"};
    return style >= 0 && style < 5 ? names[style] : "";
}

namespace {
// The masks wrap values above 255 instead of limiting them, so callers must pass channels already
// in range.
inline std::uint32_t packArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// Red and blue are mostly derived from the faded alpha, while green decays faster, so trails drift
// from yellow to red. In Fire an opaque pixel goes to alpha and red 229 and blue 28. The shift
// rounds down, so even an alpha of 1 reaches 0 and trails vanish completely.
std::uint32_t recolourPixel(std::uint32_t p, int style, bool productFlag) {
    const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
    std::uint32_t A;
    if (productFlag) {
        A = a * (style == Fire ? 240u : 220u) >> 8;
        return packArgb(A, A >> 1, A, A >> 1);
    }
    switch (style) {
    case Fire:
        A = a * 230 >> 8;
        return packArgb(A, A, g * 180 >> 8, A >> 3);
    case Wind:
        A = a * 230 >> 8;
        return packArgb(A, r * 230 >> 8, g * 200 >> 8, 0);
    default:
        A = a * 225 >> 8;
        return packArgb(A, A, g * 160 >> 8, A >> 3);
    }
}
} // namespace

void recolourTrails(std::uint32_t* pixels, int width, int height, int stride, int style, bool productFlag) {
    if (!pixels || width <= 0 || height <= 0) return;
    if (style != Wind) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[y * stride + x] = recolourPixel(pixels[y * stride + x], style, productFlag);
        return;
    }
    // Right to left and top to bottom, so each source is read before it is overwritten.
    for (int x = width - 2; x >= 1; --x)
        for (int y = 0; y <= height - 3; ++y) {
            // Pixel (10, 5) takes its colour from (8, 7), so the trail drifts two pixels right and
            // two up per pass.
            const int sx = x - 2, sy = y + 2;
            const std::uint32_t src = sx >= 0 && sy < height ? pixels[sy * stride + sx] : 0u;
            pixels[y * stride + x] = recolourPixel(src, style, productFlag);
        }
    // Cleared after the move because the loop still reads this row and the left column as sources.
    // Left in place, their old pixels would be fed into the trail again on the next pass.
    for (int x = 0; x < width; ++x)
        pixels[(height - 1) * stride + x] = 0;
    for (int y = 0; y < height; ++y)
        pixels[y * stride] = 0;
}

void tintTrails(std::uint32_t* pixels, int width, int height, int stride, float r, float g, float b,
                float a) {
    if (!pixels) return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t& p = pixels[y * stride + x];
            // Colours are held to the new alpha, as premultiplied pixels require. A tint of 0.5
            // leaves a channel unchanged; red 80 with r = 0.75 gives 120, cut to 100 when alpha
            // 200 is halved. The factor a should not exceed 1, or the alpha could wrap.
            const float pa = static_cast<float>(p >> 24) * a;
            const float pr = std::min(static_cast<float>((p >> 16) & 0xFF) * 2.0f * r, pa);
            const float pg = std::min(static_cast<float>((p >> 8) & 0xFF) * 2.0f * g, pa);
            const float pb = std::min(static_cast<float>(p & 0xFF) * 2.0f * b, pa);
            p = packArgb(static_cast<std::uint32_t>(pa), static_cast<std::uint32_t>(pr),
                         static_cast<std::uint32_t>(pg), static_cast<std::uint32_t>(pb));
        }
}

std::string frequencyLabel(float hz) {
    if (!(hz > 0.0f) || hz >= 20000.0f) return {};
    char text[16];
    if (hz < 1000.0f) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(hz));
    } else {
        const int khz = static_cast<int>(hz / 1000.0f);
        // Tenths are cut off, not rounded: 1250 Hz gives "1.2k".
        const int tenths = static_cast<int>((hz * 10.0f - static_cast<float>(khz) * 10000.0f) / 1000.0f);
        std::snprintf(text, sizeof text, "%d.%dk", khz, tenths);
    }
    return text;
}

std::string decibelLabel(int level, float rangeDb) {
    if (level < 0 || level >= 8) return {};
    // Levels count down from the top in eighths of the range: with 96 dB, level 0 is "+48", level
    // 4 is "0" and level 7 is "-36".
    const int v = static_cast<int>(rangeDb / 2.0f - static_cast<float>(level) * rangeDb / 8.0f);
    char text[16];
    std::snprintf(text, sizeof text, v > 0 ? "+%d" : "%d", v);
    return text;
}

} // namespace AM_DataGraphStyle
