// The pixel adjustment pipeline of PNG graphics (tone curve, HSV shift, premultiplied pixels) and
// the un-premultiply table it shares.
#include "graphics/AM_PngGraphic.h"

#include "graphics/AM_PixelMap.h"
#include "graphics/GraphicOwner.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace pngadjusttest {

// Runs adjustPixels() directly on small byte arrays, with no file and no drawing involved. BarePng
// fills in the loading and drawing functions with stubs so that the class can be created. A pixel
// is four bytes in the order blue, green, red, alpha, with its colours premultiplied. Adjustments
// are set first, then adjustPixels() changes the array in place, given the number of pixels and a
// gamma. The last test checks the division table behind the step back to straight colours.
class BarePng : public AM_PngGraphic {
public:
    using AM_PngGraphic::AM_PngGraphic;
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float) override {}
    bool isLoaded() const override { return false; }
    bool retryLoad() override { return true; }
    bool ensureLoaded() override { return false; }
};

// The arguments follow the byte order in memory, so red is the third one.
std::vector<uint8_t> pixel(int b, int g, int r, int a) {
    return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
            static_cast<uint8_t>(a)};
}

TEST(AM_PngGraphicAdjust, NothingChangesAtGammaOneWithoutAdjustments) {
    ktest::GraphicOwner owner;
    BarePng g(&owner, "x.png", 0);
    std::vector<uint8_t> px = {10, 20, 30, 40, 1, 2, 3, 255};
    const std::vector<uint8_t> before = px;
    // A gamma this close to 1 counts as 1. The bytes must stay exactly as they were, although a
    // trip through straight colours and back can move a value by one.
    g.adjustPixels(px.data(), 2, 1.0005f);
    EXPECT_EQ(px, before);
    // adjustPixels() finds this out from the alpha bytes even when it changes no colour: the 40
    // makes it true, and the solid pixel below sets it back to false.
    EXPECT_TRUE(g.hasAlpha());
    std::vector<uint8_t> solid = {10, 20, 30, 255};
    g.adjustPixels(solid.data(), 1, 1.0f);
    EXPECT_FALSE(g.hasAlpha());
}

TEST(AM_PngGraphicAdjust, ToneCurveAppliesExposureOffsetAndGamma) {
    struct Case {
        float exposure, offset, gammaAdjust, gamma;
        int in, out;
    };
    // Each case moves one setting only, so the table does not show the order in which they are
    // applied. Results are rounded, not cut off: 127.75 becomes 128.
    const std::vector<Case> cases = {
        {3.0f, 0.0f, 0.0f, 1.0f, 50, 100},  // exposure 3: times 2
        {3.0f, 0.0f, 0.0f, 1.0f, 200, 255}, // clamped
        {0.0f, 20.0f, 0.0f, 1.0f, 50, 70},  // offset
        {0.0f, -80.0f, 0.0f, 1.0f, 50, 0},  // below 0
        {0.0f, 0.0f, 0.0f, 2.0f, 64, 128},  // gamma 2: square root, (64/255)^0.5 * 255 = 127.75
        {0.0f, 0.0f, 1.0f, 1.0f, 64, 128},  // the gamma adjustment adds to it
    };
    for (const Case& c : cases) {
        ktest::GraphicOwner owner;
        BarePng g(&owner, "x.png", 0);
        g.setAdjustment(AM_Graphic::kExposure, c.exposure);
        g.setAdjustment(AM_Graphic::kOffset, c.offset);
        g.setAdjustment(AM_Graphic::kGamma, c.gammaAdjust);
        // Three equal channels at alpha 255, so that premultiplying has no effect on the expected
        // value.
        std::vector<uint8_t> px = pixel(c.in, c.in, c.in, 255);
        g.adjustPixels(px.data(), 1, c.gamma);
        EXPECT_EQ(px, pixel(c.out, c.out, c.out, 255)) << c.exposure << " " << c.offset << " " << c.gamma;
    }
}

TEST(AM_PngGraphicAdjust, HsvShiftMovesHueSaturationAndValue) {
    struct Case {
        float hue, saturation, value;
        std::vector<uint8_t> in, out;
    };
    // Hue is in degrees, saturation and value in percent. Green at 120 plus 300 is 420, which
    // wraps to 60, yellow. Half of 255 is 127.5 and rounds to 128.
    const std::vector<Case> cases = {
        {120.0f, 0.0f, 0.0f, pixel(0, 0, 255, 255), pixel(0, 255, 0, 255)}, // red to green
        {300.0f, 0.0f, 0.0f, pixel(0, 255, 0, 255),
         pixel(0, 255, 255, 255)}, // green wraps past 360 to yellow
        {0.0f, -100.0f, 0.0f, pixel(0, 0, 200, 255), pixel(200, 200, 200, 255)}, // no saturation: grey
        {0.0f, 0.0f, -50.0f, pixel(0, 0, 255, 255), pixel(0, 0, 128, 255)},      // half the value
        {90.0f, 0.0f, 0.0f, pixel(90, 90, 90, 255), pixel(90, 90, 90, 255)},     // grey has no hue
    };
    for (const Case& c : cases) {
        ktest::GraphicOwner owner;
        AM_Graphic* parent = nullptr;
        BarePng top(&owner, "top.png", 0);
        auto* g = new BarePng(&owner, "x.png", 0);
        top.addChild(g);
        parent = &top;
        // Split across the tree: the sums count.
        parent->setAdjustment(AM_Graphic::kHue, c.hue / 2);
        // The child's pixels are shifted by its own hue plus its parent's: 60 + 60 gives the 120
        // of the first case.
        g->setAdjustment(AM_Graphic::kHue, c.hue / 2);
        g->setAdjustment(AM_Graphic::kSaturation, c.saturation);
        g->setAdjustment(AM_Graphic::kValue, c.value);
        std::vector<uint8_t> px = c.in;
        g->adjustPixels(px.data(), 1, 1.0f);
        EXPECT_EQ(px, c.out) << c.hue << " " << c.saturation << " " << c.value;
    }
}

TEST(AM_PngGraphicAdjust, TransparentPixelsAreAdjustedStraightAndPremultipliedAgain) {
    ktest::GraphicOwner owner;
    BarePng g(&owner, "x.png", 0);
    g.setAdjustment(AM_Graphic::kExposure, 3.0f); // times 2
    // The second pixel has alpha 0, by which no colour can be divided, and it must stay all zero.
    // In the first, 16 becomes (255 * 16 + 8) / 128 = 31 straight, 62 doubled and 31 again after
    // premultiplying.
    std::vector<uint8_t> px = {32, 16, 0, 128, 0, 0, 0, 0};
    g.adjustPixels(px.data(), 2, 1.0f);
    // 32 at alpha 128 is 63 straight, 126 doubled, 63 premultiplied.
    EXPECT_EQ(px, (std::vector<uint8_t>{63, 31, 0, 128, 0, 0, 0, 0}));
}

TEST(AM_PngGraphicAdjust, UnpremultiplyTableHoldsItsEntriesAndRoundTripsWithinOne) {
    // Alpha comes first, then the premultiplied value: (255 * 64 + 32) / 128 = 127.75, cut to 127.
    EXPECT_EQ(AM_unpremultiply(128, 64), 127);
    EXPECT_EQ(AM_unpremultiply(255, 200), 200);
    EXPECT_EQ(AM_unpremultiply(0, 0), 0);
    const AM_UnpremultiplyTable& t = AM_unpremultiplyTable();
    EXPECT_EQ(t.offset[0], 0);
    EXPECT_EQ(t.table[0], 0);
    for (int a = 1; a < 256; ++a) {
        // The table is a triangle: alpha a has a + 1 entries, one for each value from 0 to a.
        // Alpha 3 therefore starts at 1 + 2 + 3 = 6, and the formula gives 1 + 2 * 5 / 2 = 6.
        EXPECT_EQ(t.offset[a], 1 + (a - 1) * (a + 2) / 2) << a;
        // A premultiplied value never exceeds its alpha, and the table has no entries beyond that,
        // so p stops at a.
        for (int p = 0; p <= a; ++p) {
            const int straight = AM_unpremultiply(static_cast<uint8_t>(a), static_cast<uint8_t>(p));
            ASSERT_EQ(straight, (255 * p + p / 2) / a);
            // Premultiplies with a shift by 8 in place of a division by 255, which can lose one:
            // alpha 255 and value 200 come back as 51127 >> 8 = 199.
            const int back = (straight * a + 127) >> 8;
            ASSERT_LE(std::abs(back - p), 1) << "alpha " << a << " value " << p;
        }
    }
}

} // namespace pngadjusttest
