// Compresses a mostly empty context into runs of its non-transparent pixels, for painting by copy.
#include "graphics/AM_ViewCompressedImageData.h"

#include "graphics/AM_Context.h"

AM_ViewCompressedImageData::~AM_ViewCompressedImageData() {
    runs.clear();
    compressed = false;
}

void AM_ViewCompressedImageData::compress(const AM_Context& context) {
    const uint32_t* pixels = context.getPixels();
    const int w = context.getWidth();
    const int h = context.getHeight();
    const int row = context.getRowLength();
    std::vector<uint32_t> current;
    // Called with x one past the run's last column, so the start is x minus the length: pixels in
    // columns 3 to 5 end at x = 6 and give 6 - 3 = 3.
    auto emit = [&](int x, int y) {
        auto run = std::make_unique<AM_ViewPixelRun>();
        run->x = x - static_cast<int>(current.size());
        run->y = y;
        run->pixels.swap(current);
        runs.push_back(std::move(run));
        current.clear();
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Without a pixel buffer, each pixel reads as transparent and no run is made.
            const uint32_t pixel = pixels ? pixels[static_cast<std::size_t>(y) * row + x] : 0u;
            if ((pixel >> 24) > 0)
                current.push_back(pixel);
            else if (!current.empty())
                emit(x, y);
        }
        // A run touching the right edge meets no transparent pixel; unflushed, it would continue
        // into the next row.
        if (!current.empty()) emit(w, y);
    }
    compressed = true;
}
