// The window context's pixel map, window binding, clip box, colour mirror and its AGG lines, ring
// sectors and one-pixel outlines.
#include "graphics/AM_AGG_Context.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "graphics/AM_AGG_ContextState.h"

#include <agg_ellipse.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Sides beyond this are refused: no window or offscreen image comes near it.
constexpr int kMaxPixmapSide = 16384;

// Float to int without undefined behaviour on huge or non-finite values.
int toInt(double v) {
    // NaN and the infinities become 0, and the limits lie inside int's range, so the cast is
    // defined. It cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

} // namespace

AM_AGG_Context::AM_AGG_Context(AM_WindowHandle parent) : agg(std::make_unique<Agg>()), parentWindow(parent) {
    // A virtual call in a constructor stops at this class, and the qualified name says so. The
    // call starts the base class's colour and paint from the same opaque black.
    AM_AGG_Context::setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
}

AM_AGG_Context::AM_AGG_Context(int pixelWidth, int pixelHeight) : AM_AGG_Context(nullptr) {
    setPixmapRect({0.0f, 0.0f, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)});
}

AM_AGG_Context::~AM_AGG_Context() {
    // A device context still held from beginPaint goes back together with the window it was taken
    // from.
    if (deviceContext) {
        if (AM_IWindowDevice* device = AM_getWindowDevice()) device->releaseDC(window, deviceContext);
        deviceContext = nullptr;
    }
    // The pixel map is the base class's buffer; it frees it.
}

// AGG keeps the pointer and the sizes, so this must run after any change to pixels, width or
// height; a stale attachment would draw into freed memory. Attaching the base renderer also resets
// AGG's clip box to the whole buffer.
void AM_AGG_Context::attachBuffer() {
    agg->buffer.attach(reinterpret_cast<agg::int8u*>(pixels), static_cast<unsigned>(width),
                       static_cast<unsigned>(height), width * 4);
    agg->pixelFormat.attach(agg->buffer);
    agg->base.attach(agg->pixelFormat);
}

void AM_AGG_Context::setParentWindow(AM_WindowHandle parent) {
    parentWindow = parent;
    AM_IWindowDevice* device = AM_getWindowDevice();
    // The tests run left to right, so setParent is reached only with both a device and a window.
    // parentWindow keeps the new value even when this fails.
    if (!device || !window || !device->setParent(window, parent)) AM_printMessage("Reparenting failed");
}

void AM_AGG_Context::setPixmapRect(const AM_Rect& rect) {
    int w = toInt(rect.width), h = toInt(rect.height);
    // A refused size becomes an empty map instead of keeping the old one. The cap on both sides
    // also bounds the allocation at 2^30 bytes.
    if (w < 0 || h < 0 || w > kMaxPixmapSide || h > kMaxPixmapSide) {
        AM_printMessage("AM_AGG_Context::setPixmapRect: size %d x %d refused", w, h);
        w = 0, h = 0;
    }
    if (!pixels || w != width || h != height) {
        if (pixels) AM_TRACKED_FREE(pixels);
        pixels = nullptr;
        if (w > 0 && h > 0)
            pixels = static_cast<uint32_t*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(w) * h * 4));
        // An empty size and a failed allocation end alike, with null pixels and a 0 x 0 map; the
        // drawing methods test pixels and return.
        if (!pixels) w = 0, h = 0;
    }
    width = w, rowLength = w, height = h;
    attachBuffer();
    pixmapX = rect.x, pixmapY = rect.y;
    pixmapWidth = static_cast<float>(w), pixmapHeight = static_cast<float>(h);
    // The clip is held in layout units: 800 pixels at scale 2 are 400 units. The scale must not be
    // zero here.
    clipRect = {rect.x, rect.y, pixmapWidth / scale, pixmapHeight / scale};
    if (clipDepth < kMaxClipDepth) clipStack[static_cast<std::size_t>(clipDepth)] = clipRect;
    if (pixels) std::memset(pixels, 0, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // The device context is given up along with the old contents. Until beginPaint fetches another
    // one, flushRect copies nothing.
    if (deviceContext) {
        if (AM_IWindowDevice* device = AM_getWindowDevice()) device->releaseDC(window, deviceContext);
        deviceContext = nullptr;
    }
}

void AM_AGG_Context::resize(int w, int h) {
    setPixmapRect({pixmapX, pixmapY, static_cast<float>(w), static_cast<float>(h)});
}

void AM_AGG_Context::setScale(float value, float pixelWidth, float pixelHeight) {
    // The scale has to be stored before the resize, because setPixmapRect divides by it to get the
    // clip. If either size is zero, the map and clipRect stay as they are.
    scale = value;
    if (pixelWidth != 0.0f && pixelHeight != 0.0f)
        resize(toInt(std::ceil(pixelWidth)), toInt(std::ceil(pixelHeight)));
}

void AM_AGG_Context::beginPaint() {
    AM_IWindowDevice* device = AM_getWindowDevice();
    // A context already held is kept, so repeated calls do not take a second one that would go
    // unreleased.
    if (!deviceContext && window && device) deviceContext = device->getDC(window);
    clipDepth = 0;
    clipRect = {-pixmapX, -pixmapY, static_cast<float>(width) / scale, static_cast<float>(height) / scale};
    clipStack[0] = clipRect;
}

void AM_AGG_Context::flushRect(const AM_Rect& rect, int quiet) {
    AM_IWindowDevice* device = AM_getWindowDevice();
    if (!deviceContext || !device) return;
    if (!pixels) AM_printMessage("ALERT! bitmapData != pixel_map->buf()");
    const double s = scale;
    const double W = width, H = height;
    double x = std::max(0.0, s * rect.x), y = std::max(0.0, s * rect.y);
    double w = s * rect.width, h = s * rect.height;
    if (x + w > W) w = W - x;
    if (y + h > H) h = H - y;
    // A size within one pixel of the map's counts as the full map: with H = 600, a height of 599.4
    // becomes 600.
    if (h > H - 1) h = H;
    if (w > W - 1) w = W;
    const int ox = toInt(pixmapX), oy = toInt(pixmapY);
    const int d = std::max(0, toInt(y) - oy);
    AM_DeviceRect out{toInt(x), d + oy, toInt(x) + toInt(w), d + oy + toInt(h)};
    AM_DeviceRect in;
    // The source rectangle counts rows from the bottom of the map, the target from the top. With a
    // 600-pixel-high map at origin 0 and scale 1, the rectangle (10, 20, 100, 50) gives out = 10,
    // 20, 110, 70 and in = left 10, top 530, right 110, bottom 580.
    in.left = toInt(x) - ox;
    in.right = in.left + toInt(w);
    in.bottom = height - d;
    in.top = height - d - toInt(h);
    if (in.top < 0) {
        in.bottom += -in.top;
        in.top = 0;
    }
    if (!quiet && y + h > H)
        AM_printMessage(
            "Warning: The target rect is too big for the pixmap, this shouldn't happen. Clipping for now "
            "but that's not cool, right? targetRect.h %f + targetRect.y %f < pixel_map->height() %d",
            h, y, height);
    // Source and target lose the same number of columns, so the copy stays one to one: in.left =
    // -5 moves out.left right by 5.
    if (in.left < 0) {
        out.left -= in.left;
        in.left = 0;
        AM_printMessage("ALERT! Adjusted in.left");
    }
    if (in.top < 0) {
        out.top -= in.top;
        in.top = 0;
        AM_printMessage("ALERT! Adjusted in.top");
    }
    if (in.bottom > height) {
        out.bottom += height - in.bottom;
        in.bottom = height;
        AM_printMessage("ALERT! Adjusted in.bottom");
    }
    if (in.right > width) {
        out.right += width - in.right;
        in.right = width;
        AM_printMessage("ALERT! Adjusted in.right");
    }
    // A missing map was only logged above; this is where it stops, before the device is handed a
    // null pointer.
    if (!pixels || in.right <= in.left || in.bottom <= in.top) return;
    device->copyPixels(deviceContext, out, pixels, width, height, in);
}

AM_Rect AM_AGG_Context::toDeviceRect(const AM_Rect& r) const {
    if (scale == 1.0f) return {r.x + deviceOffsetX, r.y + deviceOffsetY, r.width, r.height};
    // Adding a half and cutting rounds positive values to the nearest pixel: 3 at scale 1.5 is 4.5
    // and becomes 5. Position and size are rounded separately.
    auto round = [this](float v) { return static_cast<float>(toInt(scale * v + 0.5f)); };
    return {round(r.x + deviceOffsetX), round(r.y + deviceOffsetY), round(r.width), round(r.height)};
}

void AM_AGG_Context::setClipDevice(const AM_Rect& r) {
    const double s = scale;
    // The far edge is rounded up and the near edge cut down, so partly covered pixels stay inside.
    // At scale 1.5, x = 1 and width = 3 span 1.5 to 6, giving the box 1 to 6. The min and max
    // below also put a negative width in order.
    const int xa = toInt(std::ceil(s * r.width + s * r.x)), xb = toInt(s * r.x);
    const int ya = toInt(std::ceil(s * r.height + s * r.y)), yb = toInt(s * r.y);
    const int x1 = std::max(0, std::min(xa, xb)), x2 = std::min(width - 1, std::max(xa, xb));
    const int y1 = std::max(0, std::min(ya, yb)), y2 = std::min(height - 1, std::max(ya, yb));
    if (x2 >= x1 && y2 >= y1)
        agg->base.clip_box(x1, y1, x2, y2);
    else
        agg->base.reset_clipping(false); // the empty box (1, 1, 0, 0)
}

std::array<int, 4> AM_AGG_Context::getClipDevice() const {
    return {agg->base.xmin(), agg->base.ymin(), agg->base.xmax(), agg->base.ymax()};
}

AM_Colour* AM_AGG_Context::setColourRGBA(float r, float g, float b, float a) {
    AM_Colour* colour = AM_Context::setColourRGBA(r, g, b, a);
    // The AGG methods read paint, the base class its own colour; both must change together or the
    // two kinds of drawing would differ in colour.
    paint[0] = r, paint[1] = g, paint[2] = b, paint[3] = a;
    return colour;
}

void AM_AGG_Context::drawLine(const AM_Point& a, const AM_Point& b, float lineWidth) {
    if (!pixels) return;
    const double s = scale;
    // The path is shared with fillArc and renderImage, so their vertices must go first. The stroke
    // converter is bound to this path and reads it when the rasterizer adds it.
    agg->path.remove_all();
    setClipDevice(clipRect);
    agg->path.move_to(s * (a.x - pixmapX), s * (a.y - pixmapY));
    agg->path.line_to(s * (b.x - pixmapX), s * (b.y - pixmapY));
    agg->stroke.width(lineWidth * s);
    agg->rasterizer.reset();
    agg->rasterizer.filling_rule(agg::fill_non_zero);
    agg->rasterizer.add_path(agg->stroke);
    agg->solid.color(agg->colour(paint));
    agg::render_scanlines(agg->rasterizer, agg->solidScanline, agg->solid);
}

void AM_AGG_Context::fillArc(const AM_Point& centre, float innerRadius, float outerRadius, float startDegrees,
                             float endDegrees) {
    if (!pixels) return;
    if (!std::isfinite(startDegrees) || !std::isfinite(endDegrees) || !std::isfinite(innerRadius) ||
        !std::isfinite(outerRadius))
        return;
    const double s = scale;
    const double cx = s * centre.x - s * pixmapX, cy = s * centre.y - s * pixmapY;
    agg->path.remove_all();
    setClipDevice(clipRect);
    const agg::rgba8 colour = agg->colour(paint);
    // A disc within 0.4 degrees of a full turn takes AGG's ellipse primitive, which works in whole
    // pixels and without anti-aliasing.
    if (innerRadius == 0.0f && std::fabs(startDegrees - endDegrees) >= 359.6f) {
        const int r = toInt(outerRadius * s);
        agg->primitives.fill_color(colour);
        agg->primitives.solid_ellipse(toInt(cx), toInt(cy), r, r);
        return;
    }
    const double ri = innerRadius * s, ro = outerRadius * s;
    // Angles start at the top and grow clockwise, since y points down: 0 degrees lies at (cx, cy -
    // radius), 90 degrees at (cx + radius, cy).
    auto at = [&](double angle, double radius) {
        return std::pair{cx + std::sin(angle) * radius, cy - std::cos(angle) * radius};
    };
    const double toRad = std::numbers::pi / 180.0;
    const double a0 = startDegrees * toRad, a1 = endDegrees * toRad;
    // One step per two degrees; ten turns at most.
    const int n = std::min(1800, toInt(std::fabs(static_cast<double>(endDegrees) - startDegrees) * 0.5));
    // The step has the opposite sign of the sweep: 0 to 90 degrees gives n = 45 and a step of -2
    // degrees. Sweeps under two degrees give n = 0, and the test avoids dividing by it.
    const double step = n > 0 ? (a0 - a1) / n : 0.0;
    auto [ix, iy] = at(a0, ri);
    agg->path.move_to(ix, iy);
    auto [sx, sy] = at(a0, ro);
    agg->path.line_to(sx, sy);
    double a = a0;
    // Only the points between the ends are walked, 2 to 88 degrees in that case. The end point is
    // computed from a1 itself, so rounding in the sums cannot shift it.
    for (int i = 0; i < n - 1; ++i) {
        a -= step;
        auto [px, py] = at(a, ro);
        agg->path.line_to(px, py);
    }
    auto [ex, ey] = at(a1, ro);
    agg->path.line_to(ex, ey);
    // The inner rim starts at the end angle too, so a ring's end is cut square.
    auto [jx, jy] = at(a1, ri);
    agg->path.line_to(jx, jy);
    // The angle carries on from the outer loop, here from 88 degrees, so the inner rim goes 86, 84
    // and so on back to 0. With an inner radius of 0 these points all fall on the centre and the
    // shape is a pie slice.
    for (int i = 0; i < n - 1; ++i) {
        a += step;
        auto [px, py] = at(a, ri);
        agg->path.line_to(px, py);
    }
    agg->path.close_polygon();
    agg->rasterizer.reset();
    agg->rasterizer.filling_rule(agg::fill_non_zero);
    agg->rasterizer.add_path(agg->path);
    agg->solid.color(colour);
    agg::render_scanlines(agg->rasterizer, agg->solidScanline, agg->solid);
}

void AM_AGG_Context::strokeRectPixels(const AM_Rect& r) {
    if (!pixels) return;
    setClipDevice(clipRect);
    const double s = scale;
    const double fx = (r.x - pixmapX) * s, fy = (r.y - pixmapY) * s;
    const int x1 = toInt(fx), y1 = toInt(fy);
    const int x2 = toInt(s * r.width + fx), y2 = toInt(s * r.height + fy);
    const agg::rgba8 c = agg->colour(paint);
    agg->primitives.line_color(c);
    auto& base = agg->base;
    // Each side leaves out one end, so no corner is blended twice, which would show with a
    // translucent colour. For corners (0, 0) and (3, 3) the top covers x 0 to 2, the right y 0 to
    // 2, the bottom x 1 to 3 and the left y 1 to 3. The tests matter because AGG swaps reversed
    // ends and would draw pixels for an empty side.
    if (x2 - 1 >= x1) base.blend_hline(x1, y1, x2 - 1, c, agg::cover_full);
    if (y2 - 1 >= y1) base.blend_vline(x2, y1, y2 - 1, c, agg::cover_full);
    if (x2 >= x1 + 1) base.blend_hline(x1 + 1, y2, x2, c, agg::cover_full);
    if (y2 >= y1 + 1) base.blend_vline(x1, y1 + 1, y2, c, agg::cover_full);
}

void AM_AGG_Context::drawContext(AM_Context& destination, const AM_Rect& rect, int32_t mode) {
    if (!pixels) return;
    const float s = destination.getScale();
    // The origin is taken off in layout units before the destination's scale is applied: x = 15
    // with origin 10 and scale 2 becomes 10.
    AM_Context::drawContext(
        destination, {(rect.x - pixmapX) * s, (rect.y - pixmapY) * s, rect.width * s, rect.height * s}, mode);
}
