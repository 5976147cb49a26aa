// Allocation of decoded images, their transparency test, and the shared un-premultiply table.
#include "graphics/AM_PixelMap.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"

#include <cstring>

// Pixel maps are made only by create, which checks both sides before it multiplies them, and the
// destructor gives the block back to the same tracked allocator. The un-premultiply table is built
// on first use and shared from then on.
AM_PixelMap* AM_PixelMap::create(int w, int h) {
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        AM_printMessage("ERROR AM_PixelMap: refusing an image of %d x %d pixels (at most %d a side)", w, h,
                        kMaxSide);
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    auto* p = static_cast<uint32_t*>(AM_TRACKED_ALLOC(bytes));
    if (!p) return nullptr;
    std::memset(p, 0, bytes);
    return new AM_PixelMap(w, h, p);
}

AM_PixelMap::~AM_PixelMap() {
    if (pixels) AM_TRACKED_FREE(pixels);
}

bool AM_PixelMap::anyTransparent() const {
    const std::size_t n = pixelCount();
    for (std::size_t i = 0; i < n; ++i)
        if ((pixels[i] >> 24) != 0xFF) return true;
    return false;
}

const AM_UnpremultiplyTable& AM_unpremultiplyTable() {
    static const AM_UnpremultiplyTable table = [] {
        AM_UnpremultiplyTable t{};
        // Alpha a takes a + 1 entries: alpha 1 fills 1..2 and alpha 2 starts at 3. The last block
        // starts at 32640, which fits the 16-bit offsets.
        std::size_t at = 1; // entry 0 serves alpha 0
        for (int a = 1; a < 256; ++a) {
            t.offset[a] = static_cast<uint16_t>(at);
            // For a = 128, c = 64 gives (16320 + 32) / 128 = 127, and c = a always gives 255.
            for (int c = 0; c <= a; ++c)
                t.table[at++] = static_cast<uint8_t>((255 * c + c / 2) / a);
        }
        return t;
    }();
    return table;
}
