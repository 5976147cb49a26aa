// Gradient noise, its octave sum, the two painters and the noise control inside a pane.
#include "FilterRig.h"

#include "controls/AM_View_PNoise.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_PerlinNoise.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kfilter;
using kpane::PaneEditor;

// At a whole-number point the offset to its own corner is zero and the other corners carry no
// weight, so the result is exactly 0.0 and needs no tolerance. The points include negative ones
// and both 255 and 256, where an eight-bit index wraps.
TEST(PerlinNoise, ZeroAtEveryLatticePoint) {
    const double points[][2] = {{0, 0}, {1, 2}, {-3, 5}, {255, 17}, {256, 256}, {1000, -7}, {-4096, 3}};
    for (const auto& p : points)
        EXPECT_EQ(AM_perlinNoise2(p[0], p[1]), 0.0) << p[0] << "," << p[1];
}

TEST(PerlinNoise, VariesBetweenCellsAndStaysInRange) {
    std::set<long> seen;
    // The half in x keeps the samples off the lattice points, where the noise is zero; y runs
    // through the fractions 0.5, 0.75, 0 and 0.25.
    for (int i = 0; i < 64; ++i) {
        const double v = AM_perlinNoise2(i + 0.5, 0.25 * i + 0.5);
        EXPECT_LE(std::abs(v), 1.0);
        // Rounding to thousandths lets nearly equal values count as one, so the size of the set
        // measures real variation.
        seen.insert(std::lround(v * 1000.0));
    }
    // Each cell has its own gradients: the noise does not repeat from one cell to the next.
    EXPECT_GT(seen.size(), 30u);
    EXPECT_NE(AM_perlinNoise2(0.5, 0.5), AM_perlinNoise2(1.5, 0.5));
    EXPECT_NE(AM_perlinNoise2(0.5, 0.5), AM_perlinNoise2(0.5, 1.5));
}

TEST(PerlinNoise, OctaveSumWeightsByAlphaAndScalesByBeta) {
    const double x = 0.3, y = 0.7;
    // A single octave is the plain noise whatever alpha and beta are, hence the exact comparison.
    EXPECT_EQ(AM_perlinNoise2D(x, y, 2.0, 2.0, 1), AM_perlinNoise2(x, y));
    const double three =
        AM_perlinNoise2(x, y) + AM_perlinNoise2(x * 3, y * 3) / 1.5 + AM_perlinNoise2(x * 9, y * 9) / 2.25;
    // Octave k samples the point times 3^k and divides by 1.5^k, so the divisors are 1, 1.5 and
    // 2.25. The tolerance allows for a different order of rounding.
    EXPECT_NEAR(AM_perlinNoise2D(x, y, 1.5, 3.0, 3), three, 1e-12);
    EXPECT_EQ(AM_perlinNoise2D(x, y, 2.0, 2.0, 0), 0.0);
    EXPECT_EQ(AM_perlinNoise2D(x, y, 2.0, 2.0, -2), 0.0);
}

TEST(PerlinNoise, ZeroZoomGivesTheStartEverywhereAndTransparentPixelsStay) {
    PaneEditor e;
    AM_Colour* red = e.manager->findColour("red");
    ASSERT_NE(red, nullptr);
    struct Case {
        const char* name;
        bool gradient;
        uint32_t opaque, half; // expected for an opaque pixel and one of alpha 0x80
    } cases[] = {{"grey", false, 0xFF000000u, 0x80000000u},
                 // Red's premultiplied bytes, each scaled by the pixel's alpha: (255 A + 127) >> 8.
                 {"gradient", true, 0xFEFE0000u, 0x7F7F0000u}};
    // With zero zoom the position in the buffer no longer matters, and both painters use the start
    // of their ramp: black or red. For the opaque gradient pixel (255 * 255 + 127) >> 8 is 254, so
    // even its alpha drops to 0xFE.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = makeContext(e, 8, 8);
        // Columns 0 to 3 are opaque, 4 and 5 half transparent, 6 and 7 stay clear; one pixel of
        // each kind is read below.
        fillRect(*c, 0, 0, 4, 8, 0xFF808080u);
        fillRect(*c, 4, 0, 2, 8, 0x80404040u);
        if (k.gradient)
            AM_paintPerlinNoiseGradient(*c, 0.0f, 0.0f, 2.0f, 2.0f, 8, red);
        else
            AM_paintPerlinNoise(*c, 0.0f, 0.0f, 2.0f, 2.0f, 8);
        EXPECT_EQ(px(*c, 1, 1), k.opaque);
        EXPECT_EQ(px(*c, 4, 3), k.half);
        EXPECT_EQ(px(*c, 7, 7), 0u);
    }
}

TEST(PerlinNoise, PaintersKeepAlphaAndSpreadTheFullRange) {
    PaneEditor e;
    auto c = makeContext(e, 32, 32);
    fillRect(*c, 0, 0, 32, 32, 0xFFFFFFFFu);
    fillRect(*c, 0, 0, 4, 4, 0u);
    AM_paintPerlinNoise(*c, 4.0f, 4.0f, 2.0f, 2.0f, 4);
    int lo = 255, hi = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = px(*c, x, y);
            // The cleared corner has to stay clear. It is skipped because its zeros would pull lo
            // down to 0 and make the spread check pass by itself.
            if (x < 4 && y < 4) {
                EXPECT_EQ(p, 0u);
                continue;
            }
            ASSERT_EQ(p >> 24, 0xFFu);
            ASSERT_EQ(channel(p, 0), channel(p, 16));
            lo = std::min(lo, channel(p, 0)), hi = std::max(hi, channel(p, 0));
        }
    EXPECT_LT(lo, 40);
    EXPECT_GT(hi, 215);
}

TEST(PNoise, PaintsTheParentsOffscreenContextAndNothingWithoutOne) {
    PaneEditor e;
    AM_View_Pane* p = e.pane({0, 0, 16, 16});
    // The painters leave clear pixels alone, so this white child supplies the opaque ones the
    // noise needs.
    e.child("under", {0, 0, 16, 16}, 0xffffffffu, p);
    auto* noise = new AM_View_PNoise(e.manager.get(), {0, 0, 4, 4});
    p->addChild(noise, AM_ViewControl::kAllLayers, false);
    e.show();
    auto c = makeContext(e, 16, 16);
    fillRect(*c, 0, 0, 16, 16, 0xFFFFFFFFu);
    {
        ktest::LogCapture log;
        noise->paintTree(*c, {0, 0, 16, 16}, true, false, false);
        EXPECT_EQ(log.joined().find("perlin"), std::string::npos);
        EXPECT_EQ(log.joined().find("Perlin"), std::string::npos);
        EXPECT_EQ(px(*c, 5, 5), 0xFFFFFFFFu);
    }
    p->useOffscreen = true;
    // Dropping the cached picture makes the next paintTree render the children into the offscreen
    // buffer, which is when the noise runs.
    p->invalidateCache();
    ktest::LogCapture log;
    p->paintTree(e.context(), p->getBounds(), true, false, false);
    EXPECT_NE(log.joined().find("start perlin"), std::string::npos);
    EXPECT_NE(log.joined().find("finish perlin"), std::string::npos);
    AM_Context* buffer = p->getOffScreenContext();
    ASSERT_NE(buffer, nullptr);
    std::set<int> greys;
    // Row 8 lies outside the control's own 4 by 4 bounds: the noise covers the parent's buffer,
    // not just its rectangle.
    for (int x = 0; x < 16; ++x)
        greys.insert(channel(px(*buffer, x, 8), 0));
    EXPECT_GT(greys.size(), 4u);
}
