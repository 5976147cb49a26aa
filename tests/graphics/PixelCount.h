// What a drawn picture holds, for tests that check a screenshot by its content: the pixels of a
// colour in a rectangle, and whether anything was drawn outside the places given.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Context.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace ktest {

// Pixels in area whose red, green and blue are each within tolerance of rgb (0xRRGGBB).
inline int pixelsNear(const AM_Context& c, const AM_Rect& area, std::uint32_t rgb, int tolerance = 12) {
    int count = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height) && y < c.getHeight(); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width) && x < c.getWidth(); ++x) {
            if (x < 0 || y < 0) continue;
            const std::uint32_t p = c.getPixels()[y * c.getRowLength() + x];
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)) <= tolerance;
            count += near ? 1 : 0;
        }
    return count;
}

// Pixels outside every one of the places that are not exactly rgb (0xRRGGBB).
inline int pixelsChangedOutside(const AM_Context& c, std::initializer_list<AM_Rect> places, std::uint32_t rgb) {
    int count = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            bool inside = false;
            for (const AM_Rect& r : places)
                inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
            if (!inside && (c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu) != rgb) ++count;
        }
    return count;
}

} // namespace ktest
