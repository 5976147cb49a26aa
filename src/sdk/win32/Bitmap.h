// A plain 32-bit bitmap in place of a device-independent bitmap section:
// pixels as blue, green, red, alpha bytes, rows stored bottom-up (row 0 is the bottom row).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace win32 {

struct Bitmap {
    // The channel masks of a 32-bit pixel read as a little-endian word.
    static constexpr std::uint32_t kRedMask = 0x00FF0000, kGreenMask = 0x0000FF00, kBlueMask = 0x000000FF,
                                   kAlphaMask = 0xFF000000;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes

    std::size_t strideBytes() const { return static_cast<std::size_t>(width) * 4; }
    // Row r counted from the bottom.
    std::uint8_t* row(int r) { return pixels.data() + static_cast<std::size_t>(r) * strideBytes(); }
    const std::uint8_t* row(int r) const {
        return pixels.data() + static_cast<std::size_t>(r) * strideBytes();
    }
};

// Largest side accepted; a cursor or drag image is far smaller.
constexpr int kMaxBitmapSide = 16384;

// A cleared bitmap, or nullptr when a side is not in 1..kMaxBitmapSide or memory is short.
std::unique_ptr<Bitmap> createBitmap(int width, int height);

} // namespace win32
