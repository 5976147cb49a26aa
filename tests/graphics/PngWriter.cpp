/*
 * Turns premultiplied 0xAARRGGBB pixels into 8-bit PNG files, in one of two forms. Pictures for a
 * person to look at are flattened over a checkerboard and go to the build's image folder; the RGBA
 * form keeps the transparency and goes to a path the caller picks. Both run through encodeToFile,
 * which owns the file, the libpng structures and the row buffer, while encode fills and writes one
 * row at a time.
 */
#include "graphics/PngWriter.h"

#include "graphics/AM_Context.h"

#include <algorithm>
#include <cstdio>
#include <png.h>
#include <vector>

namespace ktest {

namespace {

// libpng reports errors by longjmp: nothing here needs destruction between setjmp and the jump.
bool encode(std::FILE* file, png_structp png, png_infop info, const uint32_t* pixels, int width, int height,
            int rowLength, png_byte* row, bool rgba) {
    // An error in a libpng call below lands here a second time and ends in false; the caller then
    // does the cleaning up.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // rowLength counts pixels, not bytes, and may be larger than width.
        const uint32_t* src = pixels + static_cast<std::ptrdiff_t>(y) * rowLength;
        for (int x = 0; x < width; ++x) {
            if (rgba) {
                const uint32_t p = src[x], a = p >> 24;
                // Undoes the premultiplication: 64 at alpha 128 becomes 64 * 255 / 128 = 127.
                // Alpha 0 gives 0 instead of a division by zero, and the cap catches colours
                // larger than their alpha.
                auto straight = [a](uint32_t c) {
                    return static_cast<png_byte>(a ? std::min(255u, c * 255u / a) : 0u);
                };
                row[x * 4 + 0] = straight((p >> 16) & 0xFF);
                row[x * 4 + 1] = straight((p >> 8) & 0xFF);
                row[x * 4 + 2] = straight(p & 0xFF);
                row[x * 4 + 3] = static_cast<png_byte>(a);
                continue;
            }
            // Drawn over a grey checkerboard, so that white or pale shapes on a transparent surface
            // and the transparent areas themselves stay visible to a person looking at the picture.
            const uint32_t p = src[x];
            const uint32_t a = p >> 24;
            const uint32_t board = ((x / 8 + y / 8) & 1) ? 0x9Au : 0x66u;
            // The colour already contains its alpha, so just the board is weighted: 64 at alpha
            // 128 over 0x66 gives 64 + 102 * 127 / 255 = 114.
            auto over = [a, board](uint32_t c) {
                return static_cast<png_byte>(std::min(255u, c + board * (255u - a) / 255u));
            };
            row[x * 3 + 0] = over((p >> 16) & 0xFF);
            row[x * 3 + 1] = over((p >> 8) & 0xFF);
            row[x * 3 + 2] = over(p & 0xFF);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool encodeToFile(const std::filesystem::path& path, const uint32_t* pixels, int width, int height,
                  int rowLength, bool rgba) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Allocated here, outside encode, so that a jump there cannot skip its release. The size per
    // pixel must match what encode writes, 4 bytes or 3.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * (rgba ? 4 : 3));
    const bool ok =
        png && info && encode(file, png, info, pixels, width, height, rowLength, row.data(), rgba);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::fclose(file);
    return ok;
}

} // namespace

std::filesystem::path writePng(const std::string& name, const uint32_t* pixels, int width, int height,
                               int rowLength) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KORVANE_BUILD_DIR) / "test-images";
    // With the error code this does not throw; if the folder is missing, opening the file fails
    // and the result is an empty path.
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path path = folder / (name + ".png");
    return encodeToFile(path, pixels, width, height, rowLength, false) ? path : fs::path{};
}

bool writeRgbaPngFile(const std::filesystem::path& path, const uint32_t* pixels, int width, int height,
                      int rowLength) {
    return encodeToFile(path, pixels, width, height, rowLength, true);
}

std::filesystem::path writePng(const std::string& name, const AM_Context& context) {
    return writePng(name, context.getPixels(), context.getWidth(), context.getHeight(),
                    context.getRowLength());
}

} // namespace ktest
