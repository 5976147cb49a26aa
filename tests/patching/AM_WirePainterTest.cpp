/*
 * Paints cables into offscreen contexts and judges them by the pixels left behind. A path comes
 * from AM_computeWirePath or a hand-made row of points, goes with a colour and a look to
 * AM_paintWire or paintWireUsingFillPath, and is then sampled at chosen columns and rows. Contexts
 * are cleared first, so an alpha of zero means that nothing was drawn there. The last test paints
 * a sheet of weights and transparencies over an opaque background, where it has to compare colours
 * instead, and writes it out as a PNG.
 */
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A dirty rectangle far larger than any context here, so that range culling leaves no part of a
// cable out.
const AM_Rect kEverything = {-1000, -1000, 4000, 4000};

// The row length counts 32-bit pixels, not bytes. Alpha is in the top byte and red in the next
// one, which the two helpers below rely on.
uint32_t pixelAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}
int alphaAt(const AM_Context& c, int x, int y) {
    return static_cast<int>(pixelAt(c, x, y) >> 24);
}
int redAt(const AM_Context& c, int x, int y) {
    return static_cast<int>((pixelAt(c, x, y) >> 16) & 0xff);
}

AM_WireLook lookOf(int weight, int transparency) {
    AM_WireLook look;
    look.weight = weight;
    look.transparency = transparency;
    return look;
}

// A vertical cable down the middle of column 50 reduces to its two ends.
std::vector<AM_Point> verticalCable() {
    // The path function writes into the caller's buffer and returns the number of points used, so
    // only the first n are copied. At x = 50.5 the cable runs through the centre of pixel column
    // 50, and a stroke three wide fills columns 49 to 51 exactly.
    std::array<AM_Point, 64> p;
    const int n = AM_computeWirePath(p.data(), {50.5f, 10}, {50.5f, 190});
    return {p.begin(), p.begin() + n};
}

// One weight and transparency with what row 100 must show: covered columns match the centre alpha,
// empty ones stay at zero. Hair cases leave covered empty because only the centre column is
// painted.
struct StrokeCase {
    int weight, transparency;
    int centreAlpha;                 // at x = 50
    std::vector<int> covered, empty; // columns
};

TEST(AM_WirePainter, ThinWeightsStrokeTheirWidthWithTheTransparencyAlpha) {
    const std::vector<StrokeCase> cases = {
        {kWireLine, kWireSolid, 255, {49, 50, 51}, {48, 52}},
        {kWireLine, kWireSeeThru, 128, {49, 51}, {48, 52}},
        {kWireLine, kWireXRay, 89, {49, 51}, {48, 52}},
        {kWireLine, kWireGhosted, 51, {49, 51}, {48, 52}},
        {kWireHair, kWireSolid, 255, {}, {49, 51}},
        {kWireHair, kWireSeeThru, 180, {}, {49, 51}}, // sqrt(0.5)
        {kWireHair, kWireGhosted, 114, {}, {49, 51}}, // sqrt(0.2)
    };
    AM_Colour white(nullptr, "cable", 0xffffffffu);
    const auto path = verticalCable();
    for (const auto& c : cases) {
        AM_AGG_Context context(100, 200);
        context.clear();
        AM_paintWire(context, kEverything, path.data(), static_cast<int>(path.size()), &white,
                     lookOf(c.weight, c.transparency));
        // Centre alpha is 255 times the opacity: 0.5 gives 128, 0.35 gives 89 and 0.2 gives 51.
        // Hair cables take the square root first, so 0.2 becomes 0.447 and gives 114. The
        // tolerance of 2 absorbs rounding in the rasteriser.
        EXPECT_NEAR(alphaAt(context, 50, 100), c.centreAlpha, 2) << c.weight << "/" << c.transparency;
        for (int x : c.covered)
            EXPECT_NEAR(alphaAt(context, x, 100), c.centreAlpha, 2) << x;
        for (int x : c.empty)
            EXPECT_EQ(alphaAt(context, x, 100), 0) << c.weight << " x " << x;
    }
}

// Points lie 10 units apart from x = 10 at y = 50, so 21 of them end at x = 210 and 17 at x = 170.
std::vector<AM_Point> straightRow(int count) {
    std::vector<AM_Point> p;
    for (int i = 0; i < count; ++i)
        p.push_back({10.0f + 10.0f * static_cast<float>(i), 50.0f});
    return p;
}

TEST(AM_WirePainter, ThickStrandsDarkenTowardsTheEdges) {
    AM_Colour white(nullptr, "cable", 0xffffffffu);
    const auto row = straightRow(21);
    AM_AGG_Context context(240, 100);
    context.clear();
    AM_paintWire(context, kEverything, row.data(), 21, &white, lookOf(kWireThick, kWireSolid));
    // The cable is white, so a drop in red between the middle row and four rows below it can only
    // come from the edge shading.
    EXPECT_GT(redAt(context, 100, 50), redAt(context, 100, 54) + 60);
    EXPECT_GT(alphaAt(context, 100, 54), 100);
    EXPECT_EQ(alphaAt(context, 100, 57), 0);
    EXPECT_GT(alphaAt(context, 6, 50), 0); // the end cap reaches behind the first point
}

TEST(AM_WirePainter, StrandsDrawOnlyTheNearSegmentsAndCapsOnlyInRange) {
    AM_Colour white(nullptr, "cable", 0xffffffffu);
    const auto row = straightRow(21);
    AM_AGG_Context context(240, 100);
    context.clear();
    // The dirty rectangle spans x 100 to 110 around the row. The probe at 105 lies inside it,
    // while 40, 7 and 213 are far away and must stay untouched.
    AM_paintWire(context, {100, 45, 10, 10}, row.data(), 21, &white, lookOf(kWireSlim, kWireSolid));
    EXPECT_GT(alphaAt(context, 105, 50), 0);
    EXPECT_EQ(alphaAt(context, 40, 50), 0);
    EXPECT_EQ(alphaAt(context, 7, 50), 0);   // no cap at the far start
    EXPECT_EQ(alphaAt(context, 213, 50), 0); // nor at the far end
    // Nothing near at all draws nothing.
    context.clear();
    // Here the rectangle starts at y = 90, 40 units below the cable, which is too far for any
    // segment to count as near.
    AM_paintWire(context, {100, 90, 5, 5}, row.data(), 21, &white, lookOf(kWireSlim, kWireSolid));
    EXPECT_EQ(alphaAt(context, 105, 50), 0);
}

TEST(AM_WirePainter, TubeShaderLightsOneSideBrighterThanTheOther) {
    // The colour is packed as RGBA with red at 0x80, which leaves room for the shader both to
    // lighten and to darken it.
    AM_Colour grey(nullptr, "cable", 0x8080ffffu);
    const auto row = straightRow(17);
    AM_AGG_Context context(200, 100);
    context.clear();
    paintWireUsingFillPath(context, row.data(), 17, &grey, true, 9.0f, lookOf(kWireNatural, kWireSolid));
    const int upper = redAt(context, 90, 47), lower = redAt(context, 90, 53);
    EXPECT_GT(alphaAt(context, 90, 50), 250);
    // The normal of the upper side points along the light's direction (from (500, 1240)).
    EXPECT_GT(upper, lower + 10);
    EXPECT_EQ(alphaAt(context, 90, 56), 0);
}

TEST(AM_WirePainter, ShaderDefaultsAndFloor) {
    const AM_WireShading shading;
    EXPECT_FLOAT_EQ(shading.ambientLightOffset, 0.05f);
    EXPECT_FLOAT_EQ(shading.roundness, 0.35f);
    EXPECT_FLOAT_EQ(shading.lightNShadow, 0.35f);
    EXPECT_FLOAT_EQ(shading.highLight, 0.18f);
    // Far outside the radius the shade is the ambient floor.
    const AM_Point path[] = {{0, 0}, {100, 0}};
    WireShader shader(path, 2, 4.0f, shading);
    AM_Colour c;
    c.setRGBAf(1.0f, 1.0f, 1.0f, 0.7f);
    // The point is 40 units from the line and the radius is 4, so only the ambient offset is left:
    // 1.0 * 0.05 = 0.05. Alpha has to pass through unchanged.
    const float at[2] = {50.0f, 40.0f};
    shader.shade(at, c);
    EXPECT_NEAR(c.getRed(), 0.05f, 1e-4);
    EXPECT_FLOAT_EQ(c.getAlpha(), 0.7f);
}

TEST(AM_WirePainter, FillPainterNeedsTwoPoints) {
    AM_AGG_Context context(20, 20);
    context.clear();
    const AM_Point one[] = {{10, 10}};
    // The colour is null as well, so the point count has to be checked before the colour is used.
    paintWireUsingFillPath(context, one, 1, nullptr, false, 9.0f, lookOf(kWireNatural, kWireSolid));
    EXPECT_EQ(alphaAt(context, 10, 10), 0);
}

// Rows step through the weights and columns through the transparencies, each cell 210 by 100
// units. Natural cables go through the fill painter, with the shader on in even columns and a size
// that grows by 3 per column.
TEST(AM_WirePainter, PatchCablesSheet) {
    const uint32_t colours[] = {0xe04040ffu, 0x40c040ffu, 0x4070e0ffu, 0xe0c030ffu, 0xc050d0ffu, 0x40c0c0ffu};
    AM_AGG_Context context(860, 560);
    context.setColourRGBA(0.16f, 0.17f, 0.19f, 1.0f);
    context.fillRect({0, 0, 860, 560});
    std::array<AM_Point, 64> p;
    for (int w = 0; w <= kWireNatural; ++w) {
        for (int t = 0; t <= kWireGhosted; ++t) {
            AM_Colour colour(nullptr, "cable", colours[(w + t) % 6]);
            const float x = 20.0f + 210.0f * static_cast<float>(t),
                        y = 20.0f + 100.0f * static_cast<float>(w);
            const int n = AM_computeWirePath(p.data(), {x, y}, {x + 170.0f, y + 20.0f});
            const AM_WireLook look = lookOf(w, t);
            if (w == kWireNatural)
                paintWireUsingFillPath(context, p.data(), n, &colour, t % 2 == 0, 3.0f * (1 + t), look);
            else
                AM_paintWire(context, kEverything, p.data(), n, &colour, look);
        }
    }
    // A chained cable: output -> first input -> second input, one colour.
    AM_Colour chained(nullptr, "chained", colours[2]);
    // Both cables share in1 as an end point, so the chain has to look joined there.
    const AM_Point out = {30, 520}, in1 = {300, 470}, in2 = {560, 530};
    for (const auto& [a, b] : {std::pair{out, in1}, std::pair{in1, in2}}) {
        const int n = AM_computeWirePath(p.data(), a, b);
        paintWireUsingFillPath(context, p.data(), n, &chained, true, 9.0f, lookOf(kWireNatural, kWireSolid));
    }
    // Every cable crossed its own cell's middle column; the corners stay background.
    auto pixel = [&](int px, int py) {
        return context.getPixels()[static_cast<std::size_t>(py) * context.getRowLength() + px];
    };
    const std::uint32_t background = pixel(855, 5);
    // Compares the three colour bytes and leaves out alpha, since the background is opaque. A
    // channel must differ by more than 8 to count as painted.
    auto painted = [&](std::uint32_t v) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((v >> shift) & 0xffu) -
                         static_cast<int>((background >> shift) & 0xffu)) > 8)
                return true;
        return false;
    };
    for (int w = 0; w <= kWireNatural; ++w)
        for (int t = 0; t <= kWireGhosted; ++t) {
            // Half of the 170 unit span puts x in the middle of the cable. Its sag makes the exact
            // row unknown, so the loop scans down the cell and stops at the image's lower edge,
            // 560.
            const int x = 20 + 210 * t + 85, y = 20 + 100 * w;
            bool crossed = false;
            for (int py = y - 5; py < std::min(y + 95, 560) && !crossed; ++py)
                crossed = painted(pixel(x, py));
            EXPECT_TRUE(crossed) << "wire " << w << " look " << t;
        }
    EXPECT_EQ(pixel(855, 555), background);
    EXPECT_FALSE(painted(pixel(855, 300)));
    EXPECT_FALSE(ktest::writePng("patch-cables", context).empty());
}

} // namespace
