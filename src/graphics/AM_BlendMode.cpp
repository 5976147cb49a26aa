// Blend modes: the table of their script names, the lookup by name and the blend of one
// premultiplied pixel onto another in each mode.
#include "graphics/AM_BlendMode.h"

#include "graphics/AM_PixelOps.h"

#include <algorithm>
#include <cstring>

const char AM_blendModeNames[AM_BlendMode::kCount + 1][32] = {
    "selected",    "normal",     "multiply",   "screen", "overlay", "darken", "lighten",
    "colourdodge", "colourburn", "difference", "colour", "alpha",   "erase",  "",
};

int32_t AM_findBlendMode(const char* text) {
    if (!text) return -1;
    for (int32_t i = 0; AM_blendModeNames[i][0] != '\0'; ++i)
        if (std::strcmp(AM_blendModeNames[i], text) == 0) return i;
    return -1;
}

namespace {

inline int32_t roundShift(int32_t x) {
    return (x + 127) >> 8;
}
inline int32_t byteAt(uint32_t word, int shift) {
    return static_cast<int32_t>((word >> shift) & 0xFFu);
}

// One colour channel of the modes 4..10 that need both alphas. Sa > 0.
inline int32_t blendChannel(int32_t mode, int32_t D, int32_t S, int32_t Da, int32_t Sa, int32_t L) {
    switch (mode) {
    case AM_BlendMode::kOverlay:
        if (2 * D < Da) return ((255 - Sa) * D + 2 * S * D + (255 - Da) * S) >> 8;
        return (Sa * Da - 2 * (Da - D) * (Sa - S) + (255 - Sa) * D + (255 - Da) * S + 127) >> 8;
    case AM_BlendMode::kDarken:
        return roundShift(std::min(S * Da, D * Sa) + S * (255 - Da) + D * (255 - Sa));
    case AM_BlendMode::kLighten:
        return roundShift(std::max(S * Da, D * Sa) + S * (255 - Da) + D * (255 - Sa));
    case AM_BlendMode::kColourDodge: {
        const int32_t rest = S * (255 - Da) + D * (255 - Sa);
        if (S * Da + D * Sa < Sa * Da) {
            // A colour byte above its alpha could make the divisor 0 or negative; such data takes
            // the saturated branch instead.
            const int32_t divisor = 255 - (256 * S) / Sa;
            if (divisor > 0) return (Sa * D) / divisor + roundShift(rest);
        }
        return roundShift(Sa * Da + rest);
    }
    case AM_BlendMode::kColourBurn: {
        const int32_t rest = S * (255 - Da) + D * (255 - Sa);
        // S = 0 reaches the quotient only when D is above Da; such data takes the first branch.
        if (S * Da + D * Sa <= Sa * Da || S == 0) return rest >> 8;
        return ((Sa * (S * Da + D * Sa - Sa * Da)) / S + 127 + rest) >> 8;
    }
    case AM_BlendMode::kDifference:
        return D + S - roundShift(2 * std::min(S * Da, D * Sa));
    default: // kColour
        return (S * L + D * (255 - Sa)) >> 8;
    }
}

} // namespace

void AM_blendPixel(uint32_t* destination, uint32_t source, int32_t mode) {
    if (static_cast<uint32_t>(mode) >= static_cast<uint32_t>(AM_BlendMode::kCount)) return;
    const uint32_t dst = *destination;
    const int32_t Sa = byteAt(source, 24);
    const int32_t Da = byteAt(dst, 24);
    uint32_t out = 0;
    auto put = [&out](int shift, int32_t value) { out |= (static_cast<uint32_t>(value) & 0xFFu) << shift; };

    switch (mode) {
    case AM_BlendMode::kSelected:
    case AM_BlendMode::kNormal:
        out = AM_sourceOver(dst, source);
        break;
    case AM_BlendMode::kMultiply:
        for (int shift = 0; shift <= 24; shift += 8)
            put(shift, roundShift((byteAt(source, shift) + 255 - Sa) * byteAt(dst, shift)));
        break;
    case AM_BlendMode::kScreen:
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t D = byteAt(dst, shift);
            const int32_t S = byteAt(source, shift);
            put(shift, ((255 - Sa) * D + Sa * Da - (Sa - S) * (Da - D) + 127) >> 8);
        }
        put(24, (Sa * Da + 127 + (255 - Sa) * Da) >> 8);
        break;
    case AM_BlendMode::kAlpha:
        for (int shift = 0; shift <= 24; shift += 8)
            put(shift, roundShift(byteAt(dst, shift) * Sa));
        break;
    case AM_BlendMode::kErase:
        for (int shift = 0; shift <= 24; shift += 8)
            put(shift, roundShift(byteAt(dst, shift) * (255 - Sa)));
        break;
    default: { // 4..10
        if (Sa == 0) return;
        const int32_t L = (byteAt(dst, 0) + 2 * byteAt(dst, 8) + byteAt(dst, 16)) >> 2;
        for (int shift = 0; shift < 24; shift += 8)
            put(shift, blendChannel(mode, byteAt(dst, shift), byteAt(source, shift), Da, Sa, L));
        // Dividing by 256 makes Da + Sa - R(Sa * Da) reach 256 for an opaque destination, which as
        // a byte would be transparent: held at 255.
        put(24, mode == AM_BlendMode::kColour ? Da : std::min(Da + Sa - roundShift(Sa * Da), 255));
        break;
    }
    }
    *destination = out;
}
