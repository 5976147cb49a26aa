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
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height) && y < c.getHeight();
         ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width) && x < c.getWidth();
             ++x) {
            if (x < 0 || y < 0) continue;
            const std::uint32_t p = c.getPixels()[y * c.getRowLength() + x];
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(static_cast<int>(p >> shift & 0xFF) -
                                        static_cast<int>(rgb >> shift & 0xFF)) <= tolerance;
            count += near ? 1 : 0;
        }
    return count;
}

// Pixels in area more than a third of the way from background towards rgb (channel distances
// summed): a thin anti-aliased line counts wherever it falls between pixels.
inline int pixelsToward(const AM_Context& c, const AM_Rect& area, std::uint32_t rgb,
                        std::uint32_t background) {
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift : {16, 8, 0})
            sum += std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
        return sum;
    };
    const int full = distance(background, rgb);
    int count = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height) && y < c.getHeight();
         ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width) && x < c.getWidth();
             ++x)
            if (x >= 0 && y >= 0 && 3 * distance(c.getPixels()[y * c.getRowLength() + x], rgb) < 2 * full)
                ++count;
    return count;
}

// Pixels outside every one of the places (widened by the pixel an anti-aliased edge may touch) that are not
// exactly rgb (0xRRGGBB).
inline int pixelsChangedOutside(const AM_Context& c, std::initializer_list<AM_Rect> places,
                                std::uint32_t rgb) {
    int count = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            bool inside = false;
            for (const AM_Rect& r : places)
                inside = inside ||
                         (x >= r.x - 1 && x < r.x + r.width + 1 && y >= r.y - 1 && y < r.y + r.height + 1);
            if (!inside && (c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu) != rgb) ++count;
        }
    return count;
}

} // namespace ktest
