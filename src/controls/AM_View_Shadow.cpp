// The shadow filter: builds a relief mask from the parent's pixels in the light's direction, blurs it,
// and lays a highlight and a shade over the parent's off-screen pixels.
#include "controls/AM_View_Shadow.h"

#include "controls/AM_ViewFilterSupport.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr char kShadowColours[1][32] = {"Highlight"};

} // namespace

AM_View_Shadow::AM_View_Shadow(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateFilter, 0, nullptr, 0, nullptr, 1, kShadowColours, 0, nullptr,
                            false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_Shadow>);
}

AM_View_Shadow::~AM_View_Shadow() {
    // The control owns the mask buffer, which paintShadow allocates with the matching tracked
    // call.
    if (mask) AM_TRACKED_FREE(mask);
}

// Without a parent control the filter falls back to its own bounds, even when parentBounds is set.
AM_Rect AM_View_Shadow::getAreaBounds() const {
    if (parentBounds)
        if (const AM_ViewControl* up = getParentControl()) return up->getBounds();
    return bounds;
}

void AM_View_Shadow::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                               bool withSiblings) {
    // The filter runs before the base class paints this control's subtree, so it works on what the
    // target already holds and leaves the later drawing untouched. Without a target context the
    // effect is skipped and the subtree is still painted.
    if (AM_ViewFilter::shouldRun(*this, getAreaBounds(), dirty))
        if (AM_Context* target = AM_ViewFilter::paintOrParentContext(*this, context)) paintShadow(*target);
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, withSiblings);
}

void AM_View_Shadow::smearLine(uint8_t* start, int count, int stride, float c1, float c2) {
    float s = 0.0f;
    for (int i = 0; i < count; ++i) {
        uint8_t& byte = start[static_cast<std::ptrdiff_t>(i) * stride];
        const float u = byte;
        s += (u - s) * (s <= u ? c1 : c2);
        // A fully transparent byte restarts the follower, so it stays 0 and nothing smears across
        // a gap into the next shape.
        if (byte == 0) s = 0.0f;
        byte = static_cast<uint8_t>(std::clamp(s, 0.0f, 255.0f));
    }
}

void AM_View_Shadow::buildReliefMask(AM_Context& context, float direction) {
    AM_ViewFilter::Pixels px(context);
    // The mask must already have the size of the pixels, which paintShadow sees to; otherwise it
    // is left as it was.
    if (!mask || px.empty() || maskWidth != px.width || maskHeight != px.height) return;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth) +
                 static_cast<std::size_t>(x)] = static_cast<uint8_t>(px.at(x, y) >> 24);
    // The direction is given in turns, not degrees: 0.125 stands for 45 degrees. The signs of h
    // and v choose the end each pass starts from, and their size, capped at 1, scales the depth.
    const double theta = direction * 2.0 * std::numbers::pi;
    const float h = static_cast<float>(2.0 * std::sin(theta)), v = static_cast<float>(2.0 * std::cos(theta));
    AM_printMessage("h/v %f %f", h, v);
    const int w = maskWidth, ht = maskHeight;
    if (h != 0.0f) {
        // Both branches compute 1 - min(|h|, 1) * depth. At 45 degrees h is about 1.41 and is
        // capped to 1, so with depth and softness at 0.5, c1 is 0.5 and c2 is 0.25.
        const float c1 = h > 0.0f ? 1.0f - std::min(h, 1.0f) * depth : 1.0f + std::max(h, -1.0f) * depth;
        const float c2 = c1 * softness;
        for (int y = 0; y < ht; ++y) {
            uint8_t* row = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            if (h > 0.0f)
                smearLine(row, w, 1, c1, c2);
            else
                smearLine(row + (w - 1), w, -1, c1, c2);
        }
    }
    // The vertical pass reads the result of the horizontal one, so on a diagonal both edges facing
    // the direction add to the relief.
    if (v != 0.0f) {
        const float c1 = v > 0.0f ? 1.0f - std::min(v, 1.0f) * depth : 1.0f + std::max(v, -1.0f) * depth;
        const float c2 = c1 * softness;
        for (int x = 0; x < w; ++x) {
            uint8_t* column = mask + x;
            if (v > 0.0f)
                smearLine(column, ht, w, c1, c2);
            else
                smearLine(column + static_cast<std::size_t>(ht - 1) * static_cast<std::size_t>(w), ht, -w, c1,
                          c2);
        }
    }
}

// Each axis is smoothed forwards and then backwards so that the blur spreads both ways. The gain g
// scales the stored bytes in all four passes, not the running value, so it builds up to its fourth
// power: 0.8 leaves about 0.41 of a large solid area. With a at 0 the mask becomes empty.
void AM_View_Shadow::blurMask(float a, float g) {
    if (!mask) return;
    const int w = maskWidth, h = maskHeight;
    auto pass = [a, g](uint8_t* start, int count, std::ptrdiff_t stride) {
        float s = 0.0f;
        for (int i = 0; i < count; ++i) {
            uint8_t& byte = start[i * stride];
            s += (static_cast<float>(byte) - s) * a;
            byte = static_cast<uint8_t>(std::clamp(s * g, 0.0f, 255.0f));
        }
    };
    for (int y = 0; y < h; ++y)
        pass(mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w, 1);
    for (int y = 0; y < h; ++y)
        pass(mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + (w - 1), w, -1);
    for (int x = 0; x < w; ++x)
        pass(mask + x, h, w);
    for (int x = 0; x < w; ++x)
        pass(mask + static_cast<std::size_t>(h - 1) * static_cast<std::size_t>(w) + x, h, -w);
}

void AM_View_Shadow::paintShadow(AM_Context& context) {
    AM_ViewFilter::Pixels px(context);
    if (!px.data) {
        AM_printMessage("AM_View_Shadow::paintShadow without OffScreenContext");
        return;
    }
    // The buffer is kept between paints and replaced only when the size changes. Its contents
    // start undefined, so each stage below fills it before reading it.
    if (!mask || px.width != maskWidth || px.height != maskHeight) {
        if (mask) AM_TRACKED_FREE(mask);
        maskWidth = px.width;
        maskHeight = px.height;
        const std::size_t size = static_cast<std::size_t>(std::max(maskWidth, 0)) *
                                 static_cast<std::size_t>(std::max(maskHeight, 0));
        mask = static_cast<uint8_t*>(AM_TRACKED_ALLOC(size));
    }
    // After a failed allocation the pixels stay as they are, and the null mask makes the next
    // paint try again.
    if (!mask || px.empty()) return;
    auto maskAt = [this](int x, int y) -> uint8_t {
        return mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth) +
                    static_cast<std::size_t>(x)];
    };

    if (highLight > 0.0f) {
        buildReliefMask(context, angle / 360.0f);
        const int f = static_cast<int>(highLight) * 255;
        // The control's own colour comes first, then the manager's "white". If neither exists, the
        // white bytes set in the loop are used.
        AM_Colour* colour = colours[kColourHighlight] ? colours[kColourHighlight]
                                                      : (viewMan ? viewMan->findColour("white") : nullptr);
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                const int m = maskAt(x, y);
                if (m == 255) continue;
                uint32_t& pixel = px.ref(x, y);
                const int A = static_cast<int>(pixel >> 24);
                // The strength grows with the pixel's alpha and with how far the mask falls below
                // 255. For A = 255, m = 127 and f = 255 it is 127 after the first shift and 126
                // after the second. The cap is needed because a larger f can push the result
                // beyond a byte.
                const int t = std::min((((A * (255 - m)) >> 8) * f) >> 8, 255);
                uint8_t bytes[4] = {255, 255, 255, 255};
                if (colour) colour->pixelAt(bytes, static_cast<float>(t) / 255.0f);
                uint32_t source = 0;
                // The colour bytes, alpha included, are scaled by t, so the blend gets a source
                // already weighted by its strength.
                for (int k = 0; k < 4; ++k)
                    source |= static_cast<uint32_t>(((bytes[k] * t + 127) >> 8) & 0xFF) << (8 * k);
                AM_blendPixel(&pixel, source, AM_BlendMode::kScreen);
            }
        AM_printMessage("done painting Highlight %d %d", px.width, px.height);
    }
    if (shade > 0.0f) {
        // Half a turn more flips the signs of h and v, so the smear starts from the opposite
        // edges. The mask is rebuilt from the pixels' current alpha, which includes the effect of
        // any highlight.
        buildReliefMask(context, angle / 360.0f + 0.5f);
        const int fs = static_cast<int>(shade) * 255;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                const int m = maskAt(x, y);
                if (m == 255) continue;
                uint32_t& pixel = px.ref(x, y);
                const int A = static_cast<int>(pixel >> 24);
                const int o = std::min((((A * (255 - m)) >> 8) * fs) >> 8, 255);
                const int t = 255 - o;
                // Alpha keeps the full weight of 255 while the three colour bytes are scaled by t,
                // so shading darkens a pixel without fading it by t. With o = 126, t is 129 and a
                // channel of 200 drops to 101.
                uint32_t out = static_cast<uint32_t>(((A * 255 + 127) >> 8) & 0xFF) << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= static_cast<uint32_t>(
                               ((static_cast<int>((pixel >> shift) & 0xFFu) * t + 127) >> 8) & 0xFF)
                           << shift;
                pixel = out;
            }
        AM_printMessage("done painting Highlight %d %d", px.width, px.height);
    }
    if (alpha > 0.0f) {
        const double theta = angle / 360.0 * 2.0 * std::numbers::pi;
        // The casts cut towards zero: angle 45 and distance 3 give -2 for both offsets, so each
        // mask pixel reads the alpha two columns and two rows before it and the shadow shifts the
        // other way.
        const int xo = static_cast<int>(-distance * std::sin(theta));
        const int yo = static_cast<int>(-distance * std::cos(theta));
        // The shifted alpha is copied completely before a pixel is changed, so the shadow does not
        // feed on itself.
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth) +
                     static_cast<std::size_t>(x)] = static_cast<uint8_t>(px.at(x + xo, y + yo) >> 24);
        AM_printMessage("painting Shadow %d %d", xo, yo);
        blurMask(1.0f - blur, alpha);
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                uint32_t& pixel = px.ref(x, y);
                const int A = static_cast<int>(pixel >> 24);
                // The shadow only fills the transparency that is left, so it appears behind the
                // content: A = 255 stays 255, while A = 0 with a mask of 104 becomes 104. The
                // colour bytes are not touched, so an empty pixel with zero colour turns into
                // black shadow.
                const int a = A + ((maskAt(x, y) * (255 - A) + 127) >> 8);
                pixel = (pixel & 0x00FFFFFFu) | (static_cast<uint32_t>(a & 0xFF) << 24);
            }
        AM_printMessage("done painting Shadow %d %d", px.width, px.height);
    }
}

// With the listed defaults of 0 for highLight and shade, both relief stages are skipped and only
// the cast shadow is painted.
int AM_View_Shadow::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[kPropertyCount] = {
        AM_ViewProperty::makeFloat("angle", &angle, 0.0f, 360.0f, 45.0f, 5.0f),
        AM_ViewProperty::makeFloat("distance", &distance, 0.0f, 20.0f, 3.0f, 1.0f),
        AM_ViewProperty::makeFloat("blur", &blur, 0.0f, 1.0f, 0.5f, 0.01f),
        AM_ViewProperty::makeFloat("alpha", &alpha, 0.0f, 1.0f, 0.8f, 0.01f),
        AM_ViewProperty::makeOnOff("inside", &inside, true),
        AM_ViewProperty::makeOnOff("ParentBounds", &parentBounds, true),
        AM_ViewProperty::makeFloat("highLight", &highLight, 0.0f, 4.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("shade", &shade, 0.0f, 4.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeFloat("depth", &depth, 0.0f, 1.0f, 0.5f, 0.01f),
        AM_ViewProperty::makeFloat("softness", &softness, 0.0f, 1.0f, 0.5f, 0.01f)};
    const int n = std::min(capacity, kPropertyCount);
    for (int i = 0; i < n && out; ++i)
        out[i] = all[i];
    // A null out yields 0, not the number of properties available.
    return out ? n : 0;
}
