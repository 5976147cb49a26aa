// A decoded image: 32-bit pixels (bytes blue, green, red, alpha; straight alpha), rows top-down
// without gaps, from the tracked allocator. And the process-wide table that un-premultiplies
// 8-bit colour values.
#pragma once

#include "sdk/win32/Bitmap.h"

#include <cstddef>
#include <cstdint>

class AM_PixelMap {
public:
    // Largest side of an image (the bitmap limit); larger ones are refused before anything is allocated.
    static constexpr int kMaxSide = win32::kMaxBitmapSide;

    // Cleared to 0; nullptr (logged) when a side is not in 1..kMaxSide.
    static AM_PixelMap* create(int width, int height);
    ~AM_PixelMap();
    AM_PixelMap(const AM_PixelMap&) = delete;
    AM_PixelMap& operator=(const AM_PixelMap&) = delete;

    uint32_t* bits() const { return pixels; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    std::size_t pixelCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    // Some pixel's alpha is not 255.
    bool anyTransparent() const;

private:
    AM_PixelMap(int w, int h, uint32_t* p) : pixels(p), width(w), height(h) {}
    uint32_t* pixels = nullptr; // owned, tracked
    int width = 0, height = 0;
};

// For every alpha A from 1 to 255, entries c = 0..A hold (255 c + floor(c / 2)) / A; offset[A] is
// where A's entries start, offset[0] = 0 and entry 0 is 0.
struct AM_UnpremultiplyTable {
    static constexpr std::size_t kSize = 1 + 255 * 256 / 2 + 255;
    uint16_t offset[256];
    uint8_t table[kSize];
};
const AM_UnpremultiplyTable& AM_unpremultiplyTable();

// The straight colour of a premultiplied one; colours above their alpha are held at 255.
inline uint8_t AM_unpremultiply(uint8_t alpha, uint8_t colour) {
    if (alpha == 0) return 0;
    if (colour > alpha) colour = alpha;
    const AM_UnpremultiplyTable& t = AM_unpremultiplyTable();
    return t.table[t.offset[alpha] + colour];
}
