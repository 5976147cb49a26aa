// The PNG graphic's file lookup and its pixel adjustments (gamma, exposure, HSV shifts) applied in
// place; loading and drawing are in AM_AGG_Graphic.
#include "graphics/AM_PngGraphic.h"

#include "graphics/AM_PixelMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Hue in degrees, saturation and value 0..1; a grey pixel has hue 0.
void toHsv(float r, float g, float b, float& h, float& s, float& v) {
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    v = mx;
    const float d = mx - mn;
    s = mx > 0.0f ? d / mx : 0.0f;
    // Grey has no hue, and returning here avoids dividing by d = 0 below.
    if (d <= 0.0f) {
        h = 0.0f;
        return;
    }
    if (mx == r)
        h = 60.0f * std::fmod((g - b) / d, 6.0f);
    else if (mx == g)
        h = 60.0f * ((b - r) / d + 2.0f);
    else
        h = 60.0f * ((r - g) / d + 4.0f);
    // fmod keeps the sign, so a red maximum with more blue than green gives a negative hue: (1, 0,
    // 0.5) yields -30, which becomes 330.
    if (h < 0.0f) h += 360.0f;
}

void fromHsv(float h, float s, float v, float& r, float& g, float& b) {
    // The negated test also catches NaN. A tiny negative hue plus 360 can round to exactly 360,
    // which is the same as 0. The sector is thus picked from a hue inside the circle.
    if (!(h >= 0.0f) || h >= 360.0f) h = 0.0f;
    const int sector = static_cast<int>(std::floor(h / 60.0f));
    const float f = h / 60.0f - static_cast<float>(sector);
    // Hue 330 with s = v = 1 is sector 5 with f = 0.5, so p = 0 and q = 0.5, which gives back (1,
    // 0, 0.5).
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

uint8_t toByte(float c) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(c * 255.0f + 0.5f), 0, 255));
}

} // namespace

AM_PngGraphic::AM_PngGraphic(AM_IViewMan* owner, const char* name, int32_t theme) : AM_Graphic(owner, theme) {
    // The array starts zeroed and its last byte is never written, so the name stays terminated; a
    // longer one is cut to 255 bytes.
    if (name) std::strncpy(fileName, name, sizeof fileName - 1);
    kind = kPng;
}

AM_PngGraphic::~AM_PngGraphic() = default;

AM_PngGraphic* AM_PngGraphic::findByFileName(const char* text) {
    if (!text) return nullptr;
    for (AM_Tree* node = this; node; node = node->getNextSibling())
        if (auto* g = dynamic_cast<AM_PngGraphic*>(node); g && std::strcmp(g->fileName, text) == 0) return g;
    return nullptr;
}

void AM_PngGraphic::adjustPixels(uint8_t* pixels, std::size_t count, float gamma) {
    if (!pixels) return;
    bool transparent = false;
    for (std::size_t i = 0; i < count && !transparent; ++i)
        transparent = pixels[i * 4 + 3] != 255;
    // Stored before the early return below, so the flag is right even when no pixel changes.
    storeHasAlpha(transparent);

    float sum[kAdjustmentCount];
    bool adjusted = false;
    for (int k = 0; k < kAdjustmentCount; ++k) {
        sum[k] = getAdjustment(k);
        adjusted = adjusted || sum[k] != 0.0f;
    }
    // With nothing to adjust, the pixels skip the round trip through straight alpha and its
    // rounding.
    if (std::fabs(gamma - 1.0f) <= 0.001f && !adjusted) return;

    // The curve is not linear, so it has to work on straight colours; on premultiplied ones the
    // result would depend on the alpha.
    if (transparent)
        for (std::size_t i = 0; i < count; ++i) {
            uint8_t* p = pixels + i * 4;
            for (int c = 0; c < 3; ++c)
                p[c] = AM_unpremultiply(p[3], p[c]);
        }

    uint8_t curve[256];
    // Three units of exposure double the level and minus three halve it.
    const double b = std::exp2(sum[kExposure] / 3.0), d = sum[kOffset];
    // The lower bound keeps the divisor positive. A total gamma of 2 gives g = 0.5, which lifts
    // level 64 to 128.
    const double g = 1.0 / std::max(0.001, static_cast<double>(sum[kGamma]) + gamma);
    for (int i = 0; i < 256; ++i) {
        const double base = (i * b + d) / 255.0;
        const double v = base > 0.0 ? std::pow(base, g) * 255.0 + 0.5 : 0.0;
        // The cap at 1.0e6 keeps the cast to int in range; a result that is not finite becomes 0.
        curve[i] = static_cast<uint8_t>(
            std::isfinite(v) ? std::clamp(static_cast<int>(std::min(v, 1.0e6)), 0, 255) : 0);
    }
    const bool shiftHsv = sum[kHue] != 0.0f || sum[kSaturation] != 0.0f || sum[kValue] != 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        for (int c = 0; c < 3; ++c)
            p[c] = curve[p[c]];
        if (shiftHsv) {
            float h, s, v;
            toHsv(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, h, s, v);
            // One wrap is enough for shifts from -360 to 360 degrees.
            h += sum[kHue];
            if (h >= 360.0f)
                h -= 360.0f;
            else if (h < 0.0f)
                h += 360.0f;
            // Saturation and value shifts are in hundredths, so 25 adds 0.25. Grey has hue 0, so
            // raising its saturation tints it red.
            s = std::clamp(s + sum[kSaturation] * 0.01f, 0.0f, 1.0f);
            v = std::clamp(v + sum[kValue] * 0.01f, 0.0f, 1.0f);
            float r, gr, bl;
            fromHsv(h, s, v, r, gr, bl);
            p[2] = toByte(r), p[1] = toByte(gr), p[0] = toByte(bl);
        }
    }
    // Back to premultiplied form. The rounding never lifts a colour above its alpha: 200 at alpha
    // 128 gives 100.
    if (transparent)
        for (std::size_t i = 0; i < count; ++i) {
            uint8_t* p = pixels + i * 4;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) >> 8);
        }
}
