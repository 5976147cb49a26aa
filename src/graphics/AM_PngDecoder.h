// Decodes PNG bytes with libpng into a pixel map of straight-alpha BGRA pixels: palettes, grey,
// grey with alpha, 16-bit channels and interlaced files are all converted to 8-bit BGRA; a
// transparency chunk becomes alpha, files without alpha get 255. Gamma: the file's (0.45455 with
// an sRGB chunk or without a gAMA chunk) against the screen gamma. Any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class AM_PixelMap;

namespace AM_PngDecoder {

// The decoded image, owned by the caller, or nullptr with the reason in error: the text of
// libpng's complaint, or why the image was refused.
AM_PixelMap* decode(const uint8_t* data, std::size_t size, double screenGamma, std::string& error);

// libpng's file gamma for the default (sRGB) case.
constexpr double kDefaultFileGamma = 0.45455;

// The most libpng may allocate at once (an ancillary chunk, a colour profile, a row: a row of the
// widest image is 128 KB) and how many ancillary chunks it keeps; the pixels are ours.
constexpr std::size_t kMaxChunkBytes = std::size_t{4} << 20;
constexpr int kMaxStoredChunks = 64;

} // namespace AM_PngDecoder
