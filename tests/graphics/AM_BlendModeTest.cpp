/*
 * Checks the blending of one source pixel into a destination pixel, and the table that turns mode
 * names into numbers. A table of worked results pins down single modes, then loops over many modes
 * and levels check rules that must hold across them: a transparent source, an opaque destination
 * and premultiplied results. Pixels are 0xAARRGGBB, and the destination is changed in place. The
 * mode number is also the index of its name, which ties the last test to the others.
 */
#include "graphics/AM_BlendMode.h"

#include <gtest/gtest.h>

namespace {

// One blend: the source is laid over the destination, and the result must match to the bit. The
// text serves the failure message alone.
struct BlendCase {
    const char* what;
    int32_t mode;
    uint32_t destination;
    uint32_t source;
    uint32_t expected;
};

// Worked by hand from the formulas; R(x) = (x + 127) >> 8.
const BlendCase kCases[] = {
    {"selected acts as normal", 0, 0xFFFFFFFF, 0x00000000, 0xFEFEFEFE},
    {"normal, transparent source on 255 gives 254", 1, 0xFFFFFFFF, 0x00000000, 0xFEFEFEFE},
    {"normal, half red over opaque blue", 1, 0xFF0000FF, 0x80800000, 0xFF80007F},
    {"multiply onto transparent stays transparent", 2, 0x00000000, 0xFF336699, 0x00000000},
    {"multiply grey by dark grey", 2, 0xFF808080, 0xFF404040, 0xFE202020},
    {"screen grey with dark grey", 3, 0xFF808080, 0xFF404040, 0xFE9F9F9F},
    {"screen, transparent source on opaque white", 3, 0xFFFFFFFF, 0x00000000, 0xFEFEFEFE},
    {"overlay, dark destination", 4, 0xFF404040, 0xFFC0C0C0, 0xFF606060},
    {"overlay, light destination", 4, 0xFFC0C0C0, 0xFF404040, 0xFFA0A0A0},
    {"darken keeps the darker, opaque stays opaque", 5, 0xFF404040, 0xFF808080, 0xFF404040},
    {"lighten takes the lighter", 6, 0xFF404040, 0xFF808080, 0xFF7F7F7F},
    {"colour dodge saturates", 7, 0xFFC0C0C0, 0xFF808080, 0xFFFEFEFE},
    {"colour dodge quotient", 7, 0xFF646464, 0xFF969696, 0xFFF2F2F2},
    {"colour burn to black", 8, 0xFF404040, 0xFF808080, 0xFF000000},
    {"colour burn quotient", 8, 0xFFC0C0C0, 0xFF808080, 0xFF818181},
    {"difference", 9, 0xFFC0C0C0, 0xFF404040, 0xFF818181},
    {"colour, opaque source scaled by the luminance (b + 2g + r) / 4", 10, 0xFF204080, 0xFFFF8000,
     0xFF472400},
    {"alpha scales by the source alpha", 11, 0xFF808080, 0x80000000, 0x7F404040},
    {"alpha with Sa = 0 clears (the formula holds)", 11, 0xFF808080, 0x00000000, 0x00000000},
    {"erase with Sa = 0 gives R(255 x D)", 12, 0xFF808080, 0x00000000, 0xFE7F7F7F},
    {"erase with half alpha", 12, 0xFF808080, 0x80000000, 0x7F3F3F3F},
    {"mode 13 changes nothing", 13, 0x80402010, 0xFFFFFFFF, 0x80402010},
    {"mode -1 changes nothing", -1, 0x80402010, 0xFFFFFFFF, 0x80402010},
    {"burn of a colour byte above its alpha does not divide by 0", 8, 0x40808080, 0xFF000000, 0xFF000000},
};

// As an example, mode 1 with half red over opaque blue keeps R(255 x 127) = (32385 + 127) >> 8 =
// 127 of the blue. Alpha becomes 0x80 + 0x7F = 0xFF, which gives 0xFF80007F.
TEST(AM_blendPixel, ModesGiveTheHandWorkedResults) {
    for (const BlendCase& c : kCases) {
        uint32_t pixel = c.destination;
        AM_blendPixel(&pixel, c.source, c.mode);
        EXPECT_EQ(pixel, c.expected) << c.what << std::hex << " got 0x" << pixel << " expected 0x"
                                     << c.expected;
    }
}

TEST(AM_blendPixel, ModesFourToTenWithTransparentSourceChangeNothing) {
    for (int32_t mode = 4; mode <= 10; ++mode) {
        for (uint32_t destination : {0x80402010u, 0xFFFFFFFFu, 0x00000000u}) {
            uint32_t pixel = destination;
            // The source has colour bytes but an alpha of 0, so the alpha alone must decide that
            // nothing happens. Modes 1 and 3 differ: there a transparent source still turns 255
            // into 254.
            AM_blendPixel(&pixel, 0x00112233, mode);
            EXPECT_EQ(pixel, destination) << "mode " << mode;
        }
    }
}

TEST(AM_blendPixel, OpaqueOnOpaqueStaysOpaqueInEveryAlphaMixingMode) {
    // Modes 2 and 3 are left out because their rounding takes opaque on opaque to an alpha of
    // 0xFE, as the table shows.
    for (int32_t mode = 4; mode <= 9; ++mode) {
        for (uint32_t sa : {0x01u, 0x80u, 0xFFu}) {
            uint32_t pixel = 0xFF808080;
            // The multiplication repeats one grey level in all three colour bytes. Half the alpha
            // keeps the source premultiplied; for an alpha of 1 the level is 0.
            AM_blendPixel(&pixel, (sa << 24) | (sa / 2) * 0x010101u, mode);
            EXPECT_EQ(pixel >> 24, 0xFFu) << "mode " << mode << " Sa " << sa;
        }
    }
}

// Premultiplied pixels stay premultiplied in every mode: no colour byte above the alpha byte.
// Data that breaks the invariant must never stop the program either (the sanitizers watch the
// quotients of dodge and burn); what it gives is still a pixel of the same kind.
TEST(AM_blendPixel, AnyBytesInAnyModeAreSafeAndPremultipliedPixelsStaySo) {
    // Both ends and the middle of the byte range with their neighbours, where rounding is most
    // likely to slip by one.
    const uint32_t levels[] = {0, 1, 64, 127, 128, 200, 254, 255};
    const auto premultiplied = [](uint32_t p) {
        const uint32_t a = p >> 24;
        return (p >> 16 & 0xFF) <= a && (p >> 8 & 0xFF) <= a && (p & 0xFF) <= a;
    };
    int checked = 0;
    for (int32_t mode = 0; mode <= 12; ++mode)
        for (uint32_t da : levels)
            for (uint32_t d : levels)
                for (uint32_t sa : levels)
                    for (uint32_t s : levels) {
                        const uint32_t destination = (da << 24) | (d << 16) | (d << 8) | d;
                        const uint32_t source = (sa << 24) | (s << 16) | (s << 8) | s;
                        uint32_t pixel = destination;
                        AM_blendPixel(&pixel, source, mode);
                        // The blend has already run at this point. Moving this test above it would
                        // leave pixels with colour above alpha untried.
                        if (!premultiplied(destination) || !premultiplied(source)) continue;
                        ++checked;
                        EXPECT_TRUE(premultiplied(pixel)) << "mode " << mode << std::hex << " 0x" << source
                                                          << " on 0x" << destination << " gave 0x" << pixel;
                    }
    // Guards against a filter that skips everything. Of the 64 pairs of alpha and level 36 are
    // premultiplied, so 36 x 36 x 13 = 16848 blends should be counted.
    EXPECT_GT(checked, 1000);
}

TEST(AM_blendModeNames, LookupIsExactAndEndsAtTheEmptyEntry) {
    EXPECT_EQ(AM_findBlendMode("normal"), 1);
    EXPECT_EQ(AM_findBlendMode("selected"), 0);
    EXPECT_EQ(AM_findBlendMode("erase"), 12);
    EXPECT_EQ(AM_findBlendMode("colourdodge"), 7);
    EXPECT_EQ(AM_findBlendMode("Normal"), -1);
    // The list ends with an empty name at index 13, so a plain comparison would find it; the
    // lookup has to stop there and answer -1.
    EXPECT_EQ(AM_findBlendMode(""), -1);
    EXPECT_EQ(AM_findBlendMode(nullptr), -1);
    EXPECT_STREQ(AM_blendModeNames[10], "colour");
    EXPECT_STREQ(AM_blendModeNames[13], "");
}

} // namespace
