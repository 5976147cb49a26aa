// PNG decoding with libpng into a BGRA pixel map: bounded allocations, skipped text chunks, format
// conversions and gamma; libpng's errors jump back to the decoder and come back as a message.
#include "graphics/AM_PngDecoder.h"

#include "graphics/AM_PixelMap.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Everything that must outlive a longjmp out of libpng lives here, not in the frame of setjmp.
struct DecodeState {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    AM_PixelMap* map = nullptr;
    png_bytep* rows = nullptr; // malloc'ed
    char error[256] = {};
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<DecodeState*>(png_get_io_ptr(png));
    if (length > s->size - s->at) png_error(png, "unexpected end of file");
    std::memcpy(out, s->data + s->at, length);
    s->at += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* s = static_cast<DecodeState*>(png_get_error_ptr(png));
    std::strncpy(s->error, message ? message : "libpng error", sizeof s->error - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng takes an ancillary chunk's declared length at its word (an oversized one is only a
// warning) and allocates it before reading a byte; nothing our images need comes near this.
void* boundedAlloc(png_structp, png_alloc_size_t size) {
    return size <= AM_PngDecoder::kMaxChunkBytes ? std::malloc(size) : nullptr;
}

void freeAlloc(png_structp, png_voidp p) {
    std::free(p);
}

// Text chunks are never read: skipped unread instead of buffered and inflated.
constexpr png_byte kSkippedChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};

// Returns false with s.error set; on every way out the caller frees what s holds.
bool decodeInto(DecodeState& s, double screenGamma) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s, readBytes);
    png_set_user_limits(s.png, AM_PixelMap::kMaxSide, AM_PixelMap::kMaxSide);
    png_set_chunk_malloc_max(s.png, AM_PngDecoder::kMaxChunkBytes);
    png_set_chunk_cache_max(s.png, AM_PngDecoder::kMaxStoredChunks);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, 3);
    png_read_info(s.png, s.info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
    // Checked before anything is allocated for the pixels.
    if (w < 1 || h < 1 || w > static_cast<png_uint_32>(AM_PixelMap::kMaxSide) ||
        h > static_cast<png_uint_32>(AM_PixelMap::kMaxSide)) {
        std::snprintf(s.error, sizeof s.error, "image of %u x %u pixels is beyond the limit of %d", w, h,
                      AM_PixelMap::kMaxSide);
        return false;
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    const bool transparencyChunk = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    if (transparencyChunk) png_set_tRNS_to_alpha(s.png);
    // Wider channels and grey would not fit the 32-bit layout: convert them.
    if (depth == 16) png_set_scale_16(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    if (!transparencyChunk && !(colourType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);

    double fileGamma = AM_PngDecoder::kDefaultFileGamma;
    int intent = 0;
    double gAMA = 0.0;
    if (!png_get_sRGB(s.png, s.info, &intent) && png_get_gAMA(s.png, s.info, &gAMA) && gAMA > 0.0 &&
        std::isfinite(gAMA))
        fileGamma = gAMA;
    png_set_gamma(s.png, screenGamma, fileGamma);
    png_set_bgr(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);

    if (png_get_rowbytes(s.png, s.info) != static_cast<png_size_t>(w) * 4 ||
        png_get_channels(s.png, s.info) != 4 || png_get_bit_depth(s.png, s.info) != 8) {
        std::snprintf(s.error, sizeof s.error, "unexpected pixel layout after conversion");
        return false;
    }
    s.map = AM_PixelMap::create(static_cast<int>(w), static_cast<int>(h));
    if (!s.map) {
        std::snprintf(s.error, sizeof s.error, "no memory for %u x %u pixels", w, h);
        return false;
    }
    s.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!s.rows) {
        std::snprintf(s.error, sizeof s.error, "no memory for the row table");
        return false;
    }
    for (png_uint_32 y = 0; y < h; ++y)
        s.rows[y] = reinterpret_cast<png_bytep>(s.map->bits() + static_cast<std::size_t>(y) * w);
    png_read_image(s.png, s.rows);
    png_read_end(s.png, nullptr);
    return true;
}

} // namespace

AM_PixelMap* AM_PngDecoder::decode(const uint8_t* data, std::size_t size, double screenGamma,
                                   std::string& error) {
    error.clear();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG file";
        return nullptr;
    }
    DecodeState s;
    s.data = data;
    s.size = size;
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s, onError, onWarning, nullptr, boundedAlloc,
                                     freeAlloc);
    if (!s.png) {
        error = "png_ptr == NULL";
        return nullptr;
    }
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        png_destroy_read_struct(&s.png, nullptr, nullptr);
        error = "info_ptr == NULL";
        return nullptr;
    }
    const bool ok = decodeInto(s, screenGamma);
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    std::free(s.rows);
    if (!ok) {
        delete s.map;
        error = s.error[0] ? s.error : "libpng error";
        return nullptr;
    }
    return s.map;
}
