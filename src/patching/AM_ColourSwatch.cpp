// The icon of a colour cell in the colour view's palette: the fill colour over a checkerboard, so
// transparency shows, with an outline.
#include "patching/AM_ColourSwatch.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>

// Draws the swatch from the bottom layer up: a white square, two black quarters, the fill colour
// with its own alpha, then the outline. The size follows from the cell and the percentages, and
// opacity scales every layer. A missing fill or outline skips just its own layer.
AM_ColourSwatch::AM_ColourSwatch(AM_IViewMan* owner) : AM_RoundRect(owner, 0) {}

void AM_ColourSwatch::drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees,
                                float opacity, AM_Colour* first, AM_Colour* second) {
    (void)position, (void)degrees, (void)first, (void)second;
    // A 40 by 50 cell with the default settings gives g = 28, o = 1, inner = 26, and offsets of 6
    // across and 2.5 down.
    const float g = std::min(rect.width, rect.height) * sizePercent / 100.0f;
    if (g <= 0.0f) return;
    // The cap at half the square keeps inner from going negative.
    const float o = std::min(outlineFactor * 25.0f, g / 2.0f);
    const float x = rect.x + (rect.width - g) / 2.0f, y = rect.y + rect.height * topOffsetPercent / 100.0f;
    const float inner = g - 2.0f * o, half = inner / 2.0f;
    if (inner > 0.0f) {
        const float ix = x + o, iy = y + o;
        context.setColourRGBA(1.0f, 1.0f, 1.0f, opacity);
        context.fillRect({ix, iy, inner, inner});
        context.setColourRGBA(0.0f, 0.0f, 0.0f, opacity);
        context.fillRect({ix, iy, half, half});
        context.fillRect({ix + half, iy + half, half, half});
        if (fill) {
            context.setColourRGBA(fill->getRed(), fill->getGreen(), fill->getBlue(),
                                  fill->getAlpha() * opacity);
            context.fillRect({ix, iy, inner, inner});
        }
    }
    if (outline && o > 0.0f) {
        context.setColourRGBA(outline->getRed(), outline->getGreen(), outline->getBlue(),
                              outline->getAlpha() * opacity);
        // The path is inset by half the line width, so a line centred on it stays within the
        // square.
        context.strokeRect({x + o / 2.0f, y + o / 2.0f, g - o, g - o}, o);
    }
}
