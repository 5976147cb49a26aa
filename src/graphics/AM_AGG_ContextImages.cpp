// Images drawn by the window context: unscaled copies and blends, bilinear scaled and rotated draws,
// and the pixel-replicating magnifications. Image pixels carry straight alpha.
#include "graphics/AM_AGG_Context.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_ContextState.h"

#include <agg_image_accessors.h>
#include <agg_span_allocator.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Non-finite values become 0 and the rest is held within int's range before the cast, which cuts
// toward zero.
int clampInt(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// Scales each span's alpha by a fixed opacity.
class OpacitySpan {
public:
    explicit OpacitySpan(double opacity)
        : factor(static_cast<unsigned>(std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5)) {}
    void prepare() {}
    // Runs on the filter's output before it is blended. The colours are straight, so scaling alpha
    // alone is enough: opacity 0.5 gives factor 128, and an alpha of 200 becomes (200 * 128 + 127)
    // / 255 = 100.
    void generate(agg::rgba8* span, int /*x*/, int /*y*/, unsigned len) const {
        for (unsigned i = 0; i < len; ++i)
            span[i].a = static_cast<agg::int8u>((span[i].a * factor + 127) / 255);
    }

private:
    unsigned factor;
};

// The part of an unscaled image draw that lies inside the clip, the destination and the source.
struct UnscaledSpan {
    // In pixels; zero or less in either one means there is nothing to draw.
    int columns = 0, rows = 0;
    // First pixel in the destination (dx, dy) and in the source (sx, sy).
    int dx = 0, dy = 0, sx = 0, sy = 0;
};

// Measures how far the rectangle sticks out of the clip on each side, takes that off the size and
// moves both start points by the left and top parts. At scale 1, a clip from x = 10 to 110 and a
// rectangle at x = 4, 20 wide, give left = 6, 14 columns, dx = 10 and sx = 6.
UnscaledSpan unscaledSpan(const AM_Rect& clip, const AM_Rect& r, double s, int destWidth, int destHeight,
                          int srcWidth, int srcHeight) {
    const double left = std::max(0.0, static_cast<double>(clip.x) - r.x);
    const double top = std::max(0.0, static_cast<double>(clip.y) - r.y);
    const double right = std::max(0.0, static_cast<double>(r.x) + r.width - (clip.x + clip.width));
    const double bottom = std::max(0.0, static_cast<double>(r.y) + r.height - (clip.y + clip.height));
    UnscaledSpan span;
    span.columns = clampInt((r.width - left - right) * s);
    span.rows = clampInt((r.height - top - bottom) * s);
    if (right != 0.0 && bottom != 0.0) ++span.columns, ++span.rows;
    span.dx = clampInt((r.x + left) * s);
    span.dy = clampInt((r.y + top) * s);
    span.sx = clampInt(s * left);
    span.sy = clampInt(s * top);
    // Never outside either map, however far the rectangle reaches.
    if (span.dx < 0) span.sx -= span.dx, span.columns += span.dx, span.dx = 0;
    // The order inside the statement counts: dy must still be negative when the source start and
    // the row count take it over. With dy = -3 the source starts three rows later and three rows
    // are lost.
    if (span.dy < 0) span.sy -= span.dy, span.rows += span.dy, span.dy = 0;
    // The caps can turn negative when a start lies beyond its map, so callers must treat counts
    // below 1 as empty.
    span.columns = std::min({span.columns, destWidth - span.dx, srcWidth - span.sx});
    span.rows = std::min({span.rows, destHeight - span.dy, srcHeight - span.sy});
    return span;
}

} // namespace

bool AM_AGG_Context::imageUsable(const AM_PixelMapRef& image) const {
    // A row length below the width is refused too, as reading a full row would run into the next
    // one or past the end.
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.rowLength < image.width) {
        AM_printMessage("Graphic is NULL");
        return false;
    }
    // A context without a pixel map is no fault of the image, so this case returns false without a
    // message.
    return pixels != nullptr;
}

void AM_AGG_Context::copyGraphicUnscaled(const AM_PixelMapRef& image, const AM_Rect& rect) {
    if (!imageUsable(image)) return;
    const UnscaledSpan span = unscaledSpan(clipRect, rect, scale, width, height, image.width, image.height);
    if (span.rows < 1 || span.columns < 1) return;
    // The rows are written straight into the map and do not pass AGG's clip box; the span alone
    // keeps them inside the clip. Alpha is copied with the colour and replaces what was there.
    for (int j = 0; j < span.rows; ++j) {
        const uint32_t* src =
            image.pixels + static_cast<std::ptrdiff_t>(span.sy + j) * image.rowLength + span.sx;
        uint32_t* dst = pixels + static_cast<std::ptrdiff_t>(span.dy + j) * rowLength + span.dx;
        std::memcpy(dst, src, static_cast<std::size_t>(span.columns) * 4);
    }
}

void AM_AGG_Context::blendGraphicUnscaled(const AM_PixelMapRef& image, const AM_Rect& rect) {
    if (!imageUsable(image)) return;
    const UnscaledSpan span = unscaledSpan(clipRect, rect, scale, width, height, image.width, image.height);
    if (span.rows < 1 || span.columns < 1) return;
    for (int j = 0; j < span.rows; ++j) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(
            image.pixels + static_cast<std::ptrdiff_t>(span.sy + j) * image.rowLength + span.sx);
        uint8_t* dst = reinterpret_cast<uint8_t*>(
            pixels + static_cast<std::ptrdiff_t>(span.dy + j) * rowLength + span.dx);
        for (int i = 0; i < span.columns; ++i, src += 4, dst += 4) {
            // Source colours are weighted by their alpha here, the destination is taken as
            // premultiplied. With A = 128, a source value of 100 over 200 gives 50 + 99 = 149, and
            // a destination alpha of 255 stays 255. The two terms together cannot exceed 255, so
            // the byte does not wrap.
            const unsigned A = src[3], keep = 255 - A;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>(((dst[c] * keep + 127) >> 8) + ((A * src[c] + 127) >> 8));
            dst[3] = static_cast<uint8_t>(A + ((dst[3] * keep + 127) >> 8));
        }
    }
}

// Fills the rectangle x0, y0 to x1, y1 with image samples. The matrix leads from destination
// pixels to image pixels, so the corners decide which pixels are touched and the matrix what they
// show. Callers set AGG's clip box and opacityForImage first; both are read here and neither is a
// parameter.
void AM_AGG_Context::renderImage(const AM_PixelMapRef& image, const double (&m)[6], double x0, double y0,
                                 double x1, double y1, uint32_t background) {
    // The const is cast away because AGG's buffer type takes a writable pointer; the filter only
    // reads through it. The stride is in bytes, hence four times the row length.
    agg::rendering_buffer sourceBuffer(reinterpret_cast<agg::int8u*>(const_cast<uint32_t*>(image.pixels)),
                                       static_cast<unsigned>(image.width),
                                       static_cast<unsigned>(image.height), image.rowLength * 4);
    Agg::PixelFormat source(sourceBuffer);
    agg::trans_affine toImage(m[0], m[1], m[2], m[3], m[4], m[5]);
    using Interpolator = agg::span_interpolator_linear<>;
    Interpolator interpolator(toImage);
    // The background is packed as alpha, red, green, blue from the top byte down. The filter mixes
    // it in where a sample reaches past the image's edge.
    const agg::rgba8 back(
        static_cast<agg::int8u>((background >> 16) & 0xFF), static_cast<agg::int8u>((background >> 8) & 0xFF),
        static_cast<agg::int8u>(background & 0xFF), static_cast<agg::int8u>(background >> 24));
    agg::span_image_filter_rgba_bilinear_clip<Agg::PixelFormat, Interpolator> filter(source, back,
                                                                                     interpolator);
    agg::span_allocator<agg::rgba8> allocator;
    agg->path.remove_all();
    agg->path.move_to(x0, y0);
    agg->path.line_to(x1, y0);
    agg->path.line_to(x1, y1);
    agg->path.line_to(x0, y1);
    agg->path.close_polygon();
    agg->rasterizer.reset();
    agg->rasterizer.filling_rule(agg::fill_non_zero);
    agg->rasterizer.add_path(agg->path);
    if (opacityForImage < 1.0) {
        OpacitySpan fade(opacityForImage);
        agg::span_converter<decltype(filter), OpacitySpan> faded(filter, fade);
        agg::render_scanlines_aa(agg->rasterizer, agg->spanScanline, agg->base, allocator, faded);
    } else {
        agg::render_scanlines_aa(agg->rasterizer, agg->spanScanline, agg->base, allocator, filter);
    }
}

void AM_AGG_Context::drawGraphic(const AM_PixelMapRef& image, const AM_Rect& rect) {
    if (!imageUsable(image)) return;
    const double s = scale;
    // Position and size snap to whole pixels, so the edges of a scaled image fall on pixel
    // borders.
    const double x = std::floor((rect.x - pixmapX) * s + 0.5), y = std::floor((rect.y - pixmapY) * s + 0.5);
    const double w = std::floor(s * rect.width + 0.5), h = std::floor(s * rect.height + 0.5);
    // An image within one pixel of its target size is drawn unscaled, which keeps it sharp: 100
    // pixels into 101 are copied, not stretched.
    if (std::fabs(image.width - w) <= 1.0 && std::fabs(image.height - h) <= 1.0) {
        if (image.hasAlpha)
            blendGraphicUnscaled(image, rect);
        else
            copyGraphicUnscaled(image, rect);
        return;
    }
    // Written as a negation so that NaN is turned away as well; it also guards the divisions
    // below.
    if (!(w > 0.0) || !(h > 0.0)) return;
    setClipDevice(clipRect);
    const double kx = image.width / w, ky = image.height / h;
    // Maps the target back onto the image: 200 image pixels drawn 100 wide at x = 30 give kx = 2
    // and an offset of -60, so pixel 30 reads column 0 and pixel 130 column 200. The background
    // passed below has alpha 0, so samples wholly outside the image leave the destination alone.
    const double m[6] = {kx, 0.0, 0.0, ky, -x * kx, -y * ky};
    opacityForImage = 1.0;
    renderImage(image, m, x, y, x + w, y + h, 0x00FFFFFF);
}

void AM_AGG_Context::drawPixmap(const AM_PixelMapRef& map, const AM_Rect& rect) {
    if (!imageUsable(map)) return;
    const double s = scale;
    const double x = (rect.x - pixmapX) * s, y = (rect.y - pixmapY) * s;
    const double w = s * rect.width, h = s * rect.height;
    if (!(w > 0.0) || !(h > 0.0)) return;
    setClipDevice(clipRect);
    const double kx = map.width / w, ky = map.height / h;
    const double m[6] = {kx, 0.0, 0.0, ky, -x * kx, -y * ky};
    opacityForImage = 1.0;
    const double cl = clipRect.x * s, ct = clipRect.y * s;
    const double cr = (clipRect.x + clipRect.width) * s, cb = (clipRect.y + clipRect.height) * s;
    // The area is trimmed to a little beyond the clip so that a strongly magnified map does not
    // rasterize far more than can show. The matrix was built from the untrimmed rectangle, so
    // trimming does not shift the picture.
    renderImage(map, m, x < cl ? cl - 1 : x, y < ct ? ct - 1 : y, x + w > cr ? cr + 2 : x + w + 1,
                y + h > cb ? cb + 2 : y + h + 1, 0x00FFFFFF);
}

void AM_AGG_Context::drawGraphicRotated(const AM_PixelMapRef& image, const AM_Rect& rect, float degrees,
                                        float opacity) {
    if (!imageUsable(image)) return;
    const double s = scale;
    const double x = (rect.x - pixmapX) * s, y = (rect.y - pixmapY) * s;
    const double w = s * rect.width, h = s * rect.height;
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(degrees)) return;
    setClipDevice(clipRect);
    const double sx = image.width / w, sy = image.height / h;
    const double cx = image.width * 0.5, cy = image.height * 0.5;
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), sn = std::sin(a);
    // p -> c + R ((p - (x, y)) * (sx, sy) - c)
    const double m[6] = {c * sx,
                         sn * sx,
                         -sn * sy,
                         c * sy,
                         cx + c * (-x * sx - cx) - sn * (-y * sy - cy),
                         cy + sn * (-x * sx - cx) + c * (-y * sy - cy)};
    const double cl = clipRect.x * s, ct = clipRect.y * s;
    const double cr = (clipRect.x + clipRect.width) * s, cb = (clipRect.y + clipRect.height) * s;
    const uint32_t grey =
        static_cast<uint32_t>(clampInt(std::clamp(static_cast<double>(opacity), 0.0, 1.0) * 255.0 + 0.5));
    // A non-finite opacity draws nothing visible, and OpacitySpan gets a number it can convert.
    opacityForImage = std::isfinite(opacity) ? std::clamp(static_cast<double>(opacity), 0.0, 1.0) : 0.0;
    // The filled area is the upright rectangle, so corners that turn out of it are cut off. The
    // background is a grey that follows the opacity, with alpha 0.
    renderImage(image, m, x < cl ? cl - 1 : x, y < ct ? ct - 1 : y, x + w > cr ? cr + 2 : x + w + 1,
                y + h > cb ? cb + 2 : y + h + 1, (grey << 16) | (grey << 8) | grey);
    // The member outlives the call, so it goes back to full weight for later image draws.
    opacityForImage = 1.0;
}

void AM_AGG_Context::copyGraphicDoubled(const AM_PixelMapRef& image, const AM_Rect& rect) {
    if (!imageUsable(image)) return;
    // The span is taken at scale 1, in units of source pixels; the doubling comes afterwards, on
    // the destination position.
    const UnscaledSpan span = unscaledSpan(clipRect, rect, 1.0, width, height, image.width, image.height);
    for (int j = 0; j < span.rows; ++j) {
        for (int i = 0; i < span.columns; ++i) {
            const uint32_t p =
                image.pixels[static_cast<std::ptrdiff_t>(span.sy + j) * image.rowLength + span.sx + i];
            // Position and offset are doubled together: dx = 5 and i = 1 fill columns 12 and 13.
            // The span was capped before doubling, so the blocks still need their own test against
            // the map's right and bottom edges.
            const int X = 2 * (span.dx + i), Y = 2 * (span.dy + j);
            for (int v = 0; v < 2; ++v)
                for (int u = 0; u < 2; ++u)
                    if (X + u < width && Y + v < height)
                        pixels[static_cast<std::ptrdiff_t>(Y + v) * rowLength + X + u] = p;
        }
    }
}

void AM_AGG_Context::copyGraphicFiveHalves(const AM_PixelMapRef& image, const AM_Rect& rect) {
    if (!imageUsable(image)) return;
    const UnscaledSpan span = unscaledSpan(clipRect, rect, 1.0, width, height, image.width, image.height);
    // Which of p00, p01, p10, p11 (row * 2 + column) fills each cell of the 5 x 5 block.
    static constexpr int kPattern[5][5] = {
        {0, 0, 0, 1, 1}, {0, 0, 1, 1, 1}, {0, 2, 0, 3, 1}, {2, 2, 3, 3, 3}, {2, 2, 2, 3, 3}};
    // Two source pixels become five, so blocks start at even positions to stay on the five-pixel
    // grid: dx = 7 is taken as 6 and gives 15.
    const int dx0 = (span.dx & ~1) * 5 / 2, dy0 = (span.dy & ~1) * 5 / 2;
    for (int j = 0; j + 1 < span.rows + 1; j += 2) {
        for (int i = 0; i + 1 < span.columns + 1; i += 2) {
            uint32_t p[4];
            for (int k = 0; k < 4; ++k) {
                // With an odd number of columns or rows the last pair has no partner; the cap
                // repeats the image's last pixel instead of reading past it.
                const int sx = std::min(span.sx + i + (k & 1), image.width - 1);
                const int sy = std::min(span.sy + j + (k >> 1), image.height - 1);
                p[k] = image.pixels[static_cast<std::ptrdiff_t>(sy) * image.rowLength + sx];
            }
            // The loops advance by two source pixels, so i = 4 is the third block and starts 10
            // pixels after dx0.
            const int X = dx0 + i / 2 * 5, Y = dy0 + j / 2 * 5;
            for (int v = 0; v < 5; ++v)
                for (int u = 0; u < 5; ++u)
                    if (X + u >= 0 && Y + v >= 0 && X + u < width && Y + v < height)
                        pixels[static_cast<std::ptrdiff_t>(Y + v) * rowLength + X + u] = p[kPattern[v][u]];
        }
    }
}
