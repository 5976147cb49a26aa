// Images on the window context: byte-exact unscaled copies and blends with their clip cut-offs,
// the one-pixel tolerance before resampling, bilinear scaling without fringes, rotation about the
// image centre with its opacity, and the pixel-replicating magnifications.
#include "graphics/AM_AGG_Context.h"

#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace aggimagestest {

// An image that owns its pixels, stored row by row without gaps. ref() only borrows them, so the
// Image must outlive the reference; hasAlpha is chosen per call, not read from the pixels.
struct Image {
    Image(int w, int h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    AM_PixelMapRef ref(bool hasAlpha) const { return {pixels.data(), width, height, width, hasAlpha}; }
    int width, height;
    std::vector<uint32_t> pixels;
};

// getRowLength() counts pixels, not bytes, because it steps through a uint32_t pointer.
uint32_t pixelAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}

// Writes width * height pixels as one run, which covers the map only when its rows follow each
// other without padding.
void fillContext(AM_Context& c, uint32_t value) {
    for (int i = 0; i < c.getWidth() * c.getHeight(); ++i)
        c.getPixels()[i] = value;
}

TEST(AM_AGG_ContextImages, UnscaledCopyAndBlendAreByteExactInsideTheClip) {
    struct Case {
        const char* what;
        uint32_t destination, source;
        bool blend;
        uint32_t expected;
    };
    // Expected values are exact to the byte, so another rounding in the blend would fail here. For
    // half over opaque, green 0x40 is halved to 0x20, and blue is 0x80 / 2 + 0x60 / 2 = 0x70. The
    // opaque source ends one step below its colour (0xAB gives 0xAA), and the transparent one
    // lowers the alpha from 0xFF to 0xFE.
    const std::vector<Case> cases = {
        {"copy", 0xFF204060, 0x80FF0080, false, 0x80FF0080},
        {"half over opaque", 0xFF204060, 0x80FF0080, true, 0xFF8F2070},
        {"half over nothing", 0x00000000, 0x80FF0080, true, 0x807F0040},
        {"quarter white over half", 0x80402010, 0x40FFFFFF, true, 0x9F70584C},
        {"opaque over opaque", 0xFF102030, 0xFFABCDEF, true, 0xFFAACCEE},
        {"transparent over opaque", 0xFF102030, 0x00ABCDEF, true, 0xFE102030},
    };
    for (const Case& k : cases) {
        AM_AGG_Context c(12, 10);
        fillContext(c, k.destination);
        Image image(4, 3, k.source);
        c.setClipRect({3, 0, 20, 20}); // cuts the image's first column
        if (k.blend)
            c.blendGraphicUnscaled(image.ref(true), {2, 1, 4, 3});
        else
            c.copyGraphicUnscaled(image.ref(false), {2, 1, 4, 3});
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // The image spans x 2 to 5 and y 1 to 3, and the clip takes away x 2. Pixels
                // outside must keep the destination colour.
                const bool inside = x >= 3 && x < 6 && y >= 1 && y < 4;
                ASSERT_EQ(pixelAt(c, x, y), inside ? k.expected : k.destination)
                    << k.what << " at " << x << "," << y;
            }
    }
}

TEST(AM_AGG_ContextImages, ClipCutOffsChooseTheSourcePixels) {
    // Each pixel stores its own coordinates, y in the green byte and x in the blue, so a wrong
    // source offset shows at once.
    Image image(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            image.at(x, y) = 0xFF000000u | (y << 8) | x;
    struct Case {
        const char* what;
        AM_Rect clip;
        int x0, y0, x1, y1; // destination pixels written
    };
    // Uncut, the image fills x 4 to 9 and y 3 to 7. Cut on the right alone it ends at the clip
    // edge 8, but cut on the right and at the bottom it gets one more column and row, ending at 9
    // and 7 instead of 8 and 6.
    const std::vector<Case> cases = {
        {"no cut", {0, 0, 30, 30}, 4, 3, 10, 8},
        {"left and top cut", {6, 4, 30, 30}, 6, 4, 10, 8},
        {"right cut", {0, 0, 8, 30}, 4, 3, 8, 8},
        {"right and bottom cut grow by one", {0, 0, 8, 6}, 4, 3, 9, 7},
    };
    for (const Case& k : cases) {
        AM_AGG_Context c(20, 16);
        c.setClipRect(k.clip);
        c.copyGraphicUnscaled(image.ref(false), {4, 3, 6, 5});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= k.x0 && x < k.x1 && y >= k.y0 && y < k.y1;
                // A cut at the left or top must advance the source too: destination (6, 4) shows
                // source (2, 1), the value 0xFF000102.
                const uint32_t expected = inside ? 0xFF000000u | ((y - 3) << 8) | (x - 4) : 0u;
                ASSERT_EQ(pixelAt(c, x, y), expected) << k.what << " at " << x << "," << y;
            }
    }
}

TEST(AM_AGG_ContextImages, RectanglesReachingPastTheMapStayInsideBothMaps) {
    Image image(30, 30, 0xFF112233);
    AM_AGG_Context c(10, 8);
    // The clip reaches past the map on every side and so limits nothing: the copies must bound
    // themselves by the map and the image.
    c.setClipRect({-50, -50, 200, 200});
    c.copyGraphicUnscaled(image.ref(false), {-5, -5, 30, 30});
    c.blendGraphicUnscaled(image.ref(true), {4, 4, 30, 30});
    c.copyGraphicDoubled(image.ref(false), {0, 0, 30, 30});
    c.copyGraphicFiveHalves(image.ref(false), {0, 0, 30, 30});
    EXPECT_EQ(pixelAt(c, 9, 7), 0xFF112233u); // ASan watches the rest
}

TEST(AM_AGG_ContextImages, WithinOnePixelOfItsSizeAnImageIsCopiedElseResampledWithoutFringes) {
    Image image(100, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            image.at(x, y) = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000; // a checkerboard
    AM_AGG_Context near(120, 50);
    // 101 is within one pixel of 100, so the image keeps its size and column 100 stays empty.
    // Resampling would blur the checkerboard into greys.
    near.drawGraphic(image.ref(false), {0, 0, 101, 40});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(pixelAt(near, x, y), image.at(x, y)) << "copied unscaled";
    EXPECT_EQ(pixelAt(near, 100, 0), 0u);

    Image white(100, 40, 0xFFFFFFFF);
    AM_AGG_Context far(120, 50);
    // 102 is two pixels off, which forces resampling, and the fractional origin gives partly
    // covered edges.
    far.drawGraphic(white.ref(true), {3.2f, 2.6f, 102, 40});
    int partial = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = pixelAt(far, x, y), a = p >> 24;
            partial += a != 0 && a != 255;
            // Colours in the map are premultiplied, so pure white has the same value in all four
            // bytes; a * 0x01010101 repeats the alpha into each. Black bleeding in at the border
            // would make a colour byte smaller than the alpha.
            ASSERT_EQ(p, a * 0x01010101u) << "white all the way to the edge, at " << x << "," << y;
        }
    EXPECT_GT(partial, 0) << "resampled edges";
    EXPECT_EQ(pixelAt(far, 50, 20), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(far, 110, 20), 0u);
    ktest::writePng("agg_image_resampled", far);
}

// Centre of the pixels whose colour is mostly red, weighted by alpha, and their alpha sum.
struct Mass {
    double x = 0, y = 0, sum = 0;
};
Mass redMass(const AM_Context& c) {
    Mass m;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            const uint32_t p = pixelAt(c, x, y);
            const double red = ((p >> 16) & 0xFF) / 255.0;
            // Empty pixels are skipped here too, as their red and blue are both 0.
            if (red <= ((p & 0xFF) / 255.0)) continue;
            m.x += red * (x + 0.5), m.y += red * (y + 0.5), m.sum += red;
        }
    if (m.sum > 0) m.x /= m.sum, m.y /= m.sum;
    return m;
}

TEST(AM_AGG_ContextImages, RotatedImagesTurnAboutTheImageCentre) {
    Image image(20, 20, 0xFF0000FF); // blue with a red top-left quadrant
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.at(x, y) = 0xFFFF0000;
    struct Case {
        float degrees;
        double x, y;
    };
    // The image centre is (50, 50), and the red quadrant of 10 x 10 pixels starts centred on (45,
    // 45). A turn by 90 moves it to (45, 55), counter-clockwise with y pointing down. The sum
    // stays near 100, the quadrant's area.
    for (const Case& k : {Case{0, 45, 45}, Case{90, 45, 55}, Case{180, 55, 55}, Case{270, 55, 45}}) {
        AM_AGG_Context c(100, 100);
        c.drawGraphicRotated(image.ref(false), {40, 40, 20, 20}, k.degrees, 1.0f);
        const Mass m = redMass(c);
        EXPECT_NEAR(m.x, k.x, 0.6) << k.degrees;
        EXPECT_NEAR(m.y, k.y, 0.6) << k.degrees;
        EXPECT_NEAR(m.sum, 100, 8) << k.degrees;
        if (k.degrees == 90) ktest::writePng("agg_image_rotated_90", c);
    }
}

TEST(AM_AGG_ContextImages, RotatedImagesFadeWithTheirOpacity) {
    Image image(20, 20, 0xFF3070F0);
    for (const float opacity : {1.0f, 0.5f, 0.0f}) {
        AM_AGG_Context c(40, 40);
        c.drawGraphicRotated(image.ref(false), {10, 10, 20, 20}, 0, opacity);
        // The pixel lies in the middle of the image, away from its edges, so only the opacity sets
        // its alpha: 0.5 gives about 127.5.
        EXPECT_NEAR(static_cast<double>(pixelAt(c, 20, 20) >> 24), 255.0 * opacity, 1.5) << opacity;
    }
}

TEST(AM_AGG_ContextImages, DrawPixmapScalesABareMapIntoTheRectangle) {
    Image map(8, 8, 0xFF00FF00);
    AM_AGG_Context c(40, 40);
    c.setScale(2.0f);
    // The clip is scaled like the rectangle: 20 units cover all 40 pixels. Left unscaled, it would
    // cut off the pixel checked at y 23.
    c.setClipRect({0, 0, 20, 20});
    c.drawPixmap(map.ref(false), {5, 5, 8, 8}); // pixels 10 .. 26
    EXPECT_EQ(pixelAt(c, 18, 18), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(c, 12, 23), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(c, 8, 18), 0u);
    EXPECT_EQ(pixelAt(c, 28, 18), 0u);
}

TEST(AM_AGG_ContextImages, AMapWithoutPixelsIsLoggedAndNotDrawn) {
    ktest::LogCapture log;
    AM_AGG_Context c(10, 10);
    // Value initialisation leaves a null pixel pointer; the four calls below must log once each
    // and draw nothing.
    const AM_PixelMapRef none{};
    c.drawGraphic(none, {0, 0, 10, 10});
    c.drawGraphicRotated(none, {0, 0, 10, 10}, 30, 1);
    c.drawPixmap(none, {0, 0, 10, 10});
    c.copyGraphicUnscaled(none, {0, 0, 10, 10});
    EXPECT_EQ(log.count("Graphic is NULL"), 4);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(c.getPixels()[i], 0u);
}

TEST(AM_AGG_ContextImages, DoubledCopiesMakeTwoByTwoBlocks) {
    Image image(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.at(x, y) = 0xFF000000u | (y << 8) | x;
    AM_AGG_Context c(12, 10);
    c.setClipRect({0, 0, 12, 10});
    c.copyGraphicDoubled(image.ref(false), {1, 1, 3, 2});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
            // The origin is doubled as well, from 1 to 2. Integer division maps two neighbours to
            // one source pixel: x 4 and 5 both give (x - 2) / 2 = 1.
            const uint32_t expected = inside ? 0xFF000000u | (((y - 2) / 2) << 8) | ((x - 2) / 2) : 0u;
            ASSERT_EQ(pixelAt(c, x, y), expected) << x << "," << y;
        }
}

TEST(AM_AGG_ContextImages, FiveHalvesCopiesSpreadTwoByTwoIntoFiveByFive) {
    Image image(2, 2);
    const uint32_t p00 = 0xFF000001, p01 = 0xFF000002, p10 = 0xFF000003, p11 = 0xFF000004;
    image.at(0, 0) = p00, image.at(1, 0) = p01, image.at(0, 1) = p10, image.at(1, 1) = p11;
    AM_AGG_Context c(14, 14);
    c.setClipRect({0, 0, 14, 14});
    c.copyGraphicFiveHalves(image.ref(false), {2, 2, 2, 2}); // even start 2 -> 5
    // No colours are mixed: the 25 pixels are plain copies, shared 7, 6, 6 and 6 among p00, p01,
    // p10 and p11, and the middle row interleaves them.
    const uint32_t expected[5][5] = {{p00, p00, p00, p01, p01},
                                     {p00, p00, p01, p01, p01},
                                     {p00, p10, p00, p11, p01},
                                     {p10, p10, p11, p11, p11},
                                     {p10, p10, p10, p11, p11}};
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const bool inside = x >= 5 && x < 10 && y >= 5 && y < 10;
            ASSERT_EQ(pixelAt(c, x, y), inside ? expected[y - 5][x - 5] : 0u) << x << "," << y;
        }
}

} // namespace aggimagestest
