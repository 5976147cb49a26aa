// The drawing context's state and compositing: buffer size, paint colour, clip stack, the lights and
// primitives of a paint, and the blending of one context into another.
#include "graphics/AM_Context.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_StackTrace.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_ContextParticipants.h"
#include "graphics/AM_PixelOps.h"
#include "guibase/AM_IntersectRect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keeps the state that painting works with and merges one pixel buffer into another. The colour
// setters fill workingColour and point paintColour either at it or at the caller's colour, while
// clip rectangles are saved and restored in matching pairs. resize must run before pixels can be
// blended, and it also resets the clip to the whole buffer. drawContext and blendContext lay this
// context's pixels over a destination, which supplies the origin, scale, clip and default blend
// mode.
AM_Context::AM_Context() {
    if (sharedPoints.capacity() < kReservedPoints) sharedPoints.reserve(kReservedPoints);
    strokePoints.reserve(kReservedPoints);
}

AM_Context::~AM_Context() {
    if (pixels) AM_TRACKED_FREE(pixels);
}

void AM_Context::resize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    clipRect = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    // Taken before the fields change, and in 64 bits so that large sizes do not overflow int. It
    // reflects the last size, not the allocation: after 100 x 100 and then 10 x 10, growing to 50
    // x 50 allocates again.
    const int64_t held = static_cast<int64_t>(rowLength) * height;
    const int64_t wanted = static_cast<int64_t>(w) * h;
    width = w, rowLength = w, height = h;
    // A buffer that is large enough keeps its old pixels; only a new one is cleared. Past this
    // line wanted is above 0.
    if (held >= wanted && (pixels || wanted == 0)) return;
    if (pixels) AM_TRACKED_FREE(pixels);
    pixels = static_cast<uint32_t*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(wanted) * 4));
    std::memset(pixels, 0, static_cast<std::size_t>(wanted) * 4);
}

AM_Colour* AM_Context::setColourRGBA(float r, float g, float b, float a) {
    workingColour.setRGBAf(r, g, b, a);
    // The pointer leads to the context's single working colour, so the next colour setter changes
    // what an earlier caller received.
    paintColour = &workingColour;
    return paintColour;
}

void AM_Context::setColourHex(uint32_t rgba) {
    setColourRGBA(static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
                  static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f);
}

void AM_Context::setColourFromGradient(const AM_Colour* gradient, float position, float opacity) {
    workingColour.colourAt(gradient, position, opacity);
    setColourRGBA(workingColour.getRed(), workingColour.getGreen(), workingColour.getBlue(),
                  workingColour.getAlpha());
}

void AM_Context::setColour(AM_Colour* colour) {
    if (!colour) {
        setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    workingColour.copyFrom(*colour, false);
    setColourRGBA(workingColour.getRed(), workingColour.getGreen(), workingColour.getBlue(),
                  workingColour.getAlpha());
    if (colour->isTemporary()) {
        if (colour->isGradient()) {
            AM_printMessage("temporary colour is gradient, can't paint gradient...");
            AM_STD::printStackTrace();
        }
        return; // painted as the plain working copy
    }
    // An owned colour is kept by pointer, which leaves its gradient stops reachable; it must
    // outlive its use as paint colour.
    paintColour = colour;
}

void AM_Context::setHeldColour(AM_Colour* colour) {
    if (!colour || !colour->isTemporary()) {
        setColour(colour);
        return;
    }
    workingColour.copyFrom(*colour, false);
    setColourRGBA(workingColour.getRed(), workingColour.getGreen(), workingColour.getBlue(),
                  workingColour.getAlpha());
    // Unlike setColour, this keeps the temporary itself, stops included, so the caller must keep
    // it alive until another paint colour is set.
    paintColour = colour;
}

AM_Colour* AM_Context::adjustedColour(const AM_Colour& colour) {
    // One object serves all calls, so a result holds only until the next call; the colour passed
    // in is not changed.
    adjusted.setRGBAf(colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha());
    if (referenceColour) adjusted.tintTowards(*referenceColour);
    return &adjusted;
}

int AM_Context::fillPolygonWithColour(const AM_Point* points, int count, AM_Colour* colour) {
    AM_Colour* previous = paintColour;
    // Set directly, not through setColour, so workingColour keeps its channels and previous, which
    // may point to it, can simply be put back.
    paintColour = colour;
    const int result = fillPolygon(points, count, nullptr);
    paintColour = previous;
    return result;
}

float AM_Context::getScaledFontSize() const {
    // Rounds down to a whole size: scale 1.5 and size 11 give 16.
    return std::floor(scale * fontSize);
}

void AM_Context::intersectClipRect(const AM_Rect& rect) {
    AM_intersectRect(clipRect, rect);
}

void AM_Context::pushClipRect() {
    if (clipDepth >= kMaxClipDepth) {
        AM_printMessage("ERROR pushClipRect: clip stack full, depth %d", clipDepth + 1);
    } else {
        clipStack[static_cast<std::size_t>(clipDepth)] = clipRect;
    }
    // The depth also counts pushes that found the stack full, so pushes and pops stay paired.
    // Popping such a level leaves the clip as it is, and the pops after it restore the right
    // rectangles.
    ++clipDepth;
}

void AM_Context::popClipRect() {
    if (clipDepth <= 0) return;
    --clipDepth;
    if (clipDepth < kMaxClipDepth) clipRect = clipStack[static_cast<std::size_t>(clipDepth)];
}

void AM_Context::addLight(AM_IViewLight* light, void* first, void* second) {
    // Null and surplus lights are dropped without a message, and prepare is not called for them.
    if (lightCount >= kMaxLights || !light) return;
    lights[static_cast<std::size_t>(lightCount++)] = light;
    light->prepare(first, second);
}

void AM_Context::addPrimitive(AM_IViewPrimitive* primitive, void* first, void* second) {
    if (primitiveCount >= kMaxPrimitives || !primitive) return;
    primitives[static_cast<std::size_t>(primitiveCount++)] = primitive;
    primitive->prepare(first, second);
}

void AM_Context::drawContext(AM_Context& destination, const AM_Rect& rect, int32_t mode) {
    if (mode == 0) mode = destination.getBlendMode();
    if (getPixels() && destination.getPixels()) blendContext(destination, rect, mode);
}

namespace {

inline uint32_t sourcePixel(const uint32_t* src, int row, int w, int h, int x, int y) {
    // Outside the source everything reads as transparent black, so the bilinear sampling below may
    // ask for the neighbour past the last column or row.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return src[static_cast<std::ptrdiff_t>(y) * row + x];
}

} // namespace

void AM_Context::blendContext(AM_Context& destination, const AM_Rect& rect, int32_t mode) {
    if (mode == 0) mode = destination.getBlendMode();
    uint32_t* dst = destination.getPixels();
    const uint32_t* src = getPixels();
    if (!dst || !src) return;
    const float s = destination.getScale();
    const AM_Rect clip = destination.getClipRect();
    const float X = destination.getOriginX() + rect.x;
    const float Y = destination.getOriginY() + rect.y;
    // The clip is multiplied by the destination's scale, while X and Y are used as pixels
    // directly. Rounding outwards keeps partly covered edge pixels.
    const int left = static_cast<int>(std::floor(std::max(X, clip.x * s)));
    const int top = static_cast<int>(std::floor(std::max(Y, clip.y * s)));
    const int right = static_cast<int>(std::ceil(std::min(X + rect.width, (clip.x + clip.width) * s)));
    const int bottom = static_cast<int>(std::ceil(std::min(Y + rect.height, (clip.y + clip.height) * s)));
    if (right <= left || bottom <= top) return;

    const int sw = getWidth(), sh = getHeight(), srow = getRowLength();
    const int dw = destination.getWidth(), dh = destination.getHeight(), drow = destination.getRowLength();
    // Source pixels per destination pixel: a source 100 wide drawn into a rect 200 wide gives 0.5.
    const float hs = static_cast<float>(sw) / rect.width;
    const float vs = static_cast<float>(sh) / rect.height;
    const int baseX = static_cast<int>(X), baseY = static_cast<int>(Y);
    // Only the destination pixels inside its buffer are touched.
    const int i0 = std::max(left, 0), i1 = std::min(right, dw);
    const int j0 = std::max(top, 0), j1 = std::min(bottom, dh);

    // Nearly equal sizes need no interpolation and take one of the two cheaper paths.
    if (std::fabs(rect.width - static_cast<float>(sw)) <= 0.2f &&
        std::fabs(rect.height - static_cast<float>(sh)) <= 0.2f) {
        // The ratio is tested as well because 0.2 pixels matter on small sources: 5 pixels drawn
        // 5.2 wide give about 0.96 and go to the nearest-pixel loop.
        if (std::fabs(hs - 1.0f) < 0.01f && std::fabs(vs - 1.0f) < 0.01f && mode == 1) {
            // Straight copy with source over, where both buffers cover the span.
            const int ia = std::max(i0, baseX), ib = std::min(i1, baseX + sw);
            const int ja = std::max(j0, baseY), jb = std::min(j1, baseY + sh);
            for (int j = ja; j < jb; ++j) {
                // Shifted back by baseX so that the destination column i indexes both rows. With
                // baseX = 10, column 10 reads source column 0; ia and ib keep i within the source.
                const uint32_t* srcRow = src + static_cast<std::ptrdiff_t>(j - baseY) * srow - baseX;
                uint32_t* dstRow = dst + static_cast<std::ptrdiff_t>(j) * drow;
                for (int i = ia; i < ib; ++i) {
                    const uint32_t S = srcRow[i];
                    const uint32_t out = AM_sourceOver(dstRow[i], S);
                    dstRow[i] = out;
                }
            }
            return;
        }
        for (int j = j0; j < j1; ++j) {
            const float sy = static_cast<float>(j - baseY) * vs;
            // Adding 0.5 before the cut picks the nearest source row. The sum is not negative, as
            // j0 is never below baseY.
            const int y = static_cast<int>(sy + 0.5f);
            uint32_t* dstRow = dst + static_cast<std::ptrdiff_t>(j) * drow;
            for (int i = i0; i < i1; ++i) {
                const float sx = static_cast<float>(i - baseX) * hs;
                const int x = static_cast<int>(sx + 0.5f);
                uint32_t S = 0;
                // A position rounded past the source edge is still blended, with a transparent
                // source pixel.
                if (x >= 0 && y >= 0 && x < sw && y < sh) S = src[static_cast<std::ptrdiff_t>(y) * srow + x];
                AM_blendPixel(&dstRow[i], S, mode);
            }
        }
        return;
    }

    for (int j = j0; j < j1; ++j) {
        const float sy = static_cast<float>(j - baseY) * vs;
        const int y0 = static_cast<int>(sy);
        // The fraction towards the next row, as 0..255: sy = 1.5 gives y0 = 1 and fy = 127.
        const uint32_t fy = static_cast<uint8_t>(static_cast<int>((sy - static_cast<float>(y0)) * 255.0f));
        uint32_t* dstRow = dst + static_cast<std::ptrdiff_t>(j) * drow;
        for (int i = i0; i < i1; ++i) {
            const float sx = static_cast<float>(i - baseX) * hs;
            const int x0 = static_cast<int>(sx);
            const uint32_t fx =
                static_cast<uint8_t>(static_cast<int>((sx - static_cast<float>(x0)) * 255.0f));
            // The four weights add up to at most 254, since the products total 255 * 255 and each
            // is cut by the shift. With fx = 127 and fy = 0 they are 127, 126, 0 and 0.
            const uint32_t w00 = ((255 - fx) * (255 - fy)) >> 8;
            const uint32_t w10 = (fx * (255 - fy)) >> 8;
            const uint32_t w01 = (fy * (255 - fx)) >> 8;
            const uint32_t w11 = (fx * fy) >> 8;
            uint32_t sample = AM_scaleBytes(sourcePixel(src, srow, sw, sh, x0, y0), w00);
            sample = AM_addBytes(sample, AM_scaleBytes(sourcePixel(src, srow, sw, sh, x0 + 1, y0), w10));
            sample = AM_addBytes(sample, AM_scaleBytes(sourcePixel(src, srow, sw, sh, x0, y0 + 1), w01));
            sample = AM_addBytes(sample, AM_scaleBytes(sourcePixel(src, srow, sw, sh, x0 + 1, y0 + 1), w11));
            AM_blendPixel(&dstRow[i], sample, mode);
        }
    }
}
