// Whole-buffer filters: byte formulas as tables, the blurs by their shapes and sums, noise by its
// repeatability, and the colour conversions by their hue wraps and transparent pixels.
#include "graphics/AM_Context.h"

#include "graphics/PngWriter.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace contextfilterstest {

// A context of one row holding the given pixels.
void load(AM_Context& c, const std::vector<uint32_t>& row, int height = 1) {
    // Every row gets the same pixels. Using row.size() as the stride works because the resize has
    // just made it the width of the context.
    c.resize(static_cast<int>(row.size()), height);
    for (int y = 0; y < height; ++y)
        std::copy(row.begin(), row.end(), c.getPixels() + y * row.size());
}

// The two pointers select the range constructor, so the pixels are copied out. The helpers below
// that return the row of a local context depend on that copy.
std::vector<uint32_t> rowOf(const AM_Context& c, int y = 0) {
    return {c.getPixels() + y * c.getWidth(), c.getPixels() + (y + 1) * c.getWidth()};
}

// Repeats one byte in alpha and all three colours, so grey(128) is 0x80808080, white at half alpha
// in premultiplied form. The byte has to be at most 255, or its carry spills into the neighbouring
// channels.
uint32_t grey(uint32_t b) {
    return b * 0x01010101u;
}

double alphaSum(const AM_Context& c) {
    double sum = 0;
    for (int i = 0; i < c.getWidth() * c.getHeight(); ++i)
        sum += c.getPixels()[i] >> 24;
    return sum;
}

TEST(AM_ContextFilters, ByteWiseFiltersFollowTheirFormulas) {
    AM_Context mask;
    // The colour bytes are all zero, so any effect of this mask comes from alpha alone. The
    // lambdas below capture it by reference, so it has to outlive the table.
    load(mask, {0x00000000, 0xFF000000, 0x80000000});
    // The expected bytes come from truncating arithmetic. Fade 0.5 scales by 127: 255 x 127 >> 8 =
    // 126 and 200 x 127 >> 8 = 99, while 0.003 x 255 = 0.77 truncates to 0 and clears the row.
    // Gamma 2 takes a square root: 128 becomes 255 x sqrt(128 / 255) = 180 (0xB4). The recursive
    // blur moves halfway from the previous output to the input, starting at 0: 127, 191, 223.
    const struct {
        const char* name;
        // A std::function is needed because each lambda has its own type, and some of them carry a
        // reference to the mask.
        std::function<void(AM_Context&)> apply;
        // The length of the input sets the width of the context. The first mask case has four
        // pixels against a mask of three, which shows that a pixel beyond the mask keeps its
        // value.
        std::vector<uint32_t> in, out;
    } cases[] = {
        {"fade 1 keeps", [](AM_Context& c) { c.fade(1.0f); }, {grey(255), grey(200)}, {grey(255), grey(200)}},
        {"fade 0.003 clears", [](AM_Context& c) { c.fade(0.003f); }, {grey(255), grey(200)}, {0, 0}},
        {"fade 0.5 divides by 256",
         [](AM_Context& c) { c.fade(0.5f); },
         {grey(255), grey(200)},
         {grey(126), grey(99)}},
        {"mask of alpha 0, 255 and 128",
         [&](AM_Context& c) { c.maskWith(mask, 1.0f, false); },
         {grey(255), grey(255), grey(255), grey(100)},
         {0, grey(255), grey(128), grey(100)}},
        {"mask of 255 keeps 100",
         [&](AM_Context& c) { c.maskWith(mask, 1.0f, false); },
         {grey(100), grey(100)},
         {0, grey(100)}},
        {"inverted mask",
         [&](AM_Context& c) { c.maskWith(mask, 1.0f, true); },
         {grey(255), grey(255), grey(255)},
         {grey(254), 0, grey(127)}},
        {"half mask",
         [&](AM_Context& c) { c.maskWith(mask, 0.5f, false); },
         {grey(255), grey(255)},
         {0, grey(127)}},
        {"alpha to channels",
         [&](AM_Context& c) { c.copyAlphaToChannels(mask); },
         {grey(9), grey(9), grey(9)},
         {0, grey(255), grey(128)}},
        {"desaturate by length, held at alpha",
         [](AM_Context& c) { c.desaturateByMagnitude(); },
         {0xFFFFFFFF, 0xFF000300, 0x80000004, 0x00010203},
         {0xFFFFFFFF, 0xFF030303, 0x80040404, 0x00010203}},
        {"blue to alpha",
         [](AM_Context& c) { c.channelToAlpha(); },
         {0xFF000040, 0x00000040},
         {0x40000040, 0x00000040}},
        {"gamma 1 re-premultiplies by 256",
         [](AM_Context& c) { c.adjustGamma(1.0f); },
         {0xFFFF8064, 0x80402010},
         {0xFFFE7F64, 0x80402010}},
        {"gamma 2", [](AM_Context& c) { c.adjustGamma(2.0f); }, {0xFF808064}, {0xFFB4B49F}},
        {"recursive blur fades in along the row",
         [](AM_Context& c) { c.blurRecursive(0.5f, 0, 0, 0); },
         {grey(255), grey(255), grey(255)},
         {grey(127), grey(191), grey(223)}},
        {"negative filter stays within alpha",
         [](AM_Context& c) { c.filterRecursiveNegative(0.9f); },
         {0xFF0000FF, 0xFFFFFFFF, 0x80808080},
         {0xFF000000, 0xFF000000, 0x80000000}},
    };
    for (const auto& c : cases) {
        // The filters work in place, so each case starts from a fresh context and no pixels of the
        // previous case can leak in.
        AM_Context context;
        load(context, c.in);
        c.apply(context);
        EXPECT_EQ(rowOf(context), c.out) << c.name;
    }
}

TEST(AM_ContextFilters, FadeGivesTheSameBytesAsByteByByteOnAnOddLength) {
    std::vector<uint32_t> row;
    // 37 pixels cannot be split evenly into blocks of two, four or eight, so a fade that works in
    // blocks also has to get its leftovers right. The unsigned product wraps modulo 2^32 and gives
    // varied colour bytes; the OR makes each pixel opaque.
    for (uint32_t i = 0; i < 37; ++i)
        row.push_back((i * 2654435761u) | 0xFF000000u);
    for (float opacity : {0.25f, 0.5f, 0.9f, 0.999f}) {
        AM_Context c;
        load(c, row);
        c.fade(opacity);
        // The factor is truncated, not rounded: 0.25 gives 63, 0.5 gives 127 and 0.999 gives 254.
        // At 0.999 a byte of 255 therefore ends as 255 x 254 >> 8 = 253.
        const uint32_t a = static_cast<uint32_t>(opacity * 255.0f);
        for (std::size_t i = 0; i < row.size(); ++i) {
            uint32_t expected = 0;
            for (int b = 0; b < 4; ++b)
                expected |= ((((row[i] >> (8 * b)) & 0xFF) * a) >> 8) << (8 * b);
            EXPECT_EQ(c.getPixels()[i], expected) << opacity << " pixel " << i;
        }
    }
}

TEST(AM_ContextFilters, RecursivePassSelectorsAndGrading) {
    // A single opaque pixel in the middle of a 9 x 9 buffer shows which directions were blurred.
    auto spread = [](const std::function<void(AM_Context&)>& apply, bool& horizontal, bool& vertical) {
        AM_Context c;
        c.resize(9, 9);
        c.getPixels()[4 * 9 + 4] = grey(255);
        apply(c);
        // A recursive pass carries values along its direction of travel, so light on either side
        // counts. The test leaves open which way a pass runs.
        horizontal = c.getPixels()[4 * 9 + 5] != 0 || c.getPixels()[4 * 9 + 3] != 0;
        vertical = c.getPixels()[5 * 9 + 4] != 0 || c.getPixels()[3 * 9 + 4] != 0;
    };
    const struct {
        // Zero runs both passes, 0.5 only the vertical one, 0.8 and 1 only the horizontal one. The
        // change from vertical to horizontal thus lies somewhere between 0.5 and 0.8, and these
        // cases do not pin it down further.
        float selector;
        bool horizontal, vertical;
    } cases[] = {{0.0f, true, true}, {0.5f, false, true}, {0.8f, true, false}, {1.0f, true, false}};
    for (const auto& c : cases) {
        bool h = false, v = false;
        spread([&](AM_Context& ctx) { ctx.blurRecursivePasses(0.5f, c.selector); }, h, v);
        EXPECT_EQ(h, c.horizontal) << c.selector;
        EXPECT_EQ(v, c.vertical) << c.selector;
    }
    // Graded from no blur to a strong one: a step at the start passes, one at the end is smeared.
    AM_Context g;
    std::vector<uint32_t> row(100, 0);
    row[1] = grey(255);
    row[98] = grey(255);
    load(g, row);
    g.blurRecursiveGraded(0, 0, 0, 0, 0.9f, 0, 0, 0);
    EXPECT_GE(g.getPixels()[1] >> 24, 250u);
    EXPECT_LT(g.getPixels()[98] >> 24, 60u);
}

TEST(AM_ContextFilters, GaussianBlurKeepsTheAlphaSumAndTreatsSmallRadiiAsOne) {
    AM_Context spot;
    // The block keeps a margin of 20 pixels on each side, far more than a blur of radius 3
    // reaches, so no alpha is lost over the edge and the sum can be compared.
    spot.resize(80, 80);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x)
            spot.getPixels()[y * 80 + x] = 0xFF4080C0u;
    // Taken before the call because the blur overwrites the buffer: 1600 pixels x 255 = 408000.
    // The 1 % tolerance leaves room for bytes being truncated.
    const double before = alphaSum(spot);
    spot.blurGaussian(3.0f);
    EXPECT_NEAR(alphaSum(spot), before, 0.01 * before);
    ktest::writePng("filter_gaussian_3", spot);
    for (int i = 0; i < 80 * 80; ++i) {
        // Looking at the lowest byte is enough to catch an overshoot here, since blue (0xC0) is
        // the largest colour of the block.
        const uint32_t p = spot.getPixels()[i];
        ASSERT_LE(p & 0xFF, p >> 24) << "colour bytes stay under alpha";
    }

    // Radius 1: three taps of sigma 1/3, so a lone pixel gives its neighbours 1.1 % of itself; in a
    // buffer one pixel high the vertical pass takes the centre tap once more (outside counts as 0).
    auto lone = [](float radius) {
        AM_Context c;
        c.resize(5, 1);
        c.getPixels()[2] = grey(255);
        c.blurGaussian(radius);
        return rowOf(c);
    };
    const std::vector<uint32_t> one = lone(1.0f);
    // The outer weight is about 0.0109 and the centre weight 0.978. A neighbour gets 2.8,
    // truncated to 2, and the vertical pass turns that into 1; the centre goes from 255 to 249 and
    // then to 243.
    EXPECT_EQ(one[1], grey(1));
    EXPECT_EQ(one[3], grey(1));
    EXPECT_EQ(one[2], grey(243));
    EXPECT_EQ(one[0], 0u) << "three taps only";
    EXPECT_EQ(lone(0.4f), one);
}

TEST(AM_ContextFilters, GaussianBlurTakesLargeRadiiAndWideRows) {
    AM_Context wide;
    // Only the middle row is lit, so alpha in the rows above and below can come only from the
    // vertical pass, and alpha in the last column shows that the long row was processed to its
    // end.
    wide.resize(5000, 3);
    for (int x = 0; x < 5000; ++x)
        wide.getPixels()[5000 + x] = grey(255);
    wide.blurGaussian(40.0f); // 81 taps, a row longer than 4096
    EXPECT_GT(wide.getPixels()[4999] >> 24, 0u);
    EXPECT_GT(wide.getPixels()[2 * 5000 + 4999] >> 24, 0u);
}

TEST(AM_ContextFilters, NoiseIsRepeatableByItsSeedAndRunningNoiseContinues) {
    auto noisy = [](float amount, float seed) {
        AM_Context c;
        load(c, std::vector<uint32_t>(64, grey(128)));
        c.addNoise(amount, seed);
        return rowOf(c);
    };
    // An amount of 0 has to give back the input exactly, whatever the seed.
    EXPECT_EQ(noisy(0.0f, 3.0f), std::vector<uint32_t>(64, grey(128)));
    EXPECT_EQ(noisy(0.8f, 3.0f), noisy(0.8f, 3.0f));
    EXPECT_NE(noisy(0.8f, 3.0f), noisy(0.8f, 4.0f));
    EXPECT_NE(noisy(0.8f, 3.0f), std::vector<uint32_t>(64, grey(128)));

    AM_Context a, b;
    load(a, std::vector<uint32_t>(32, grey(128)));
    load(b, std::vector<uint32_t>(32, grey(128)));
    // Both contexts hold the same pixels and get the same amount, so the difference comes from a
    // sequence that runs on across contexts. The result depends on earlier calls and cannot be
    // compared with fixed bytes.
    a.addRunningNoise(0.2f);
    b.addRunningNoise(0.2f);
    EXPECT_NE(rowOf(a), rowOf(b)) << "the second call continues the sequence";
}

uint32_t pixelOfHue(AM_Colour& scratch, float hue) {
    // setHSV has to be followed by hsvToRgb before the red, green and blue getters are read. A hue
    // of 120 gives 0xFF00FF00.
    scratch.setHSV(hue, 1.0f, 1.0f);
    scratch.hsvToRgb();
    auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
    return 0xFF000000u | byte(scratch.getRed()) << 16 | byte(scratch.getGreen()) << 8 |
           byte(scratch.getBlue());
}

float hueOfPixel(uint32_t p) {
    AM_Colour c;
    // Alpha is ignored and the colour is not unpremultiplied. Hue depends only on the proportions
    // of the channels, so a half-transparent pixel still gives the right angle, apart from byte
    // rounding.
    c.setRGBAf(((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f, 1.0f);
    return c.rgbToHsv();
}

TEST(AM_ContextFilters, HueShiftsWrapIntoOneTurnAndTransparentPixelsStayTransparent) {
    AM_Colour scratch;
    const struct {
        // Shifts beyond a full turn need more than one wrap: 355 + 370 = 725 becomes 5, and 100 -
        // 725 = -625 becomes 95. The expected hues stay clear of 0 and 360, where a plain
        // difference would call 359.9 and 0.1 far apart.
        float hue, shift, expected;
    } cases[] = {{355, 370, 5}, {355, 10, 5}, {10, -20, 350}, {100, 725, 105}, {100, -725, 95}};
    for (const auto& c : cases) {
        AM_Context ctx;
        load(ctx, {pixelOfHue(scratch, c.hue), 0x00000000u});
        ctx.adjustHSV(c.shift, 0, 0);
        EXPECT_NEAR(hueOfPixel(ctx.getPixels()[0]), c.expected, 1.5f) << c.hue << " + " << c.shift;
        EXPECT_EQ(ctx.getPixels()[1], 0u);
    }
    AM_Context tinted;
    load(tinted, {0xFF808080u, 0x00000000u, 0x80404040u});
    // Full saturation leaves only green: grey 0x80 becomes 0x008000 with its alpha unchanged.
    tinted.colorize(120.0f, 1.0f);
    EXPECT_EQ(tinted.getPixels()[0], 0xFF008000u);
    EXPECT_EQ(tinted.getPixels()[1], 0u);
    EXPECT_EQ(tinted.getPixels()[2] >> 24, 0x80u);
    EXPECT_NEAR(hueOfPixel(tinted.getPixels()[2]), 120.0f, 1.0f);
}

TEST(AM_ContextFilters, BrightnessAndContrastWorkOnUnpremultipliedColour) {
    AM_Context c;
    load(c, {0xFF808080u, 0x80404040u, 0u});
    c.adjustBrightnessContrast(0.25f, 0.0f);
    EXPECT_EQ(c.getPixels()[0], 0xFFBFBFBFu); // 128 / 255 + 0.25, truncated
    // 64 / 128 = 0.5, plus 0.25 is 0.75, and 0.75 x 128 = 96 = 0x60. Adding to the premultiplied
    // byte instead would give about 0x7F.
    EXPECT_EQ(c.getPixels()[1], 0x80606060u);
    EXPECT_EQ(c.getPixels()[2], 0u);
}

TEST(AM_ContextFilters, FiltersWithoutABufferDoNothing) {
    // Neither context has been resized yet, so both have null pixels and zero size. The calls on
    // the empty one have no expectation of their own: returning without touching memory is the
    // check.
    AM_Context empty, other;
    empty.fade(0.5f);
    empty.blurGaussian(5);
    empty.blurRecursive(0.5f, 0.5f, 0.5f, 0.5f);
    empty.addNoise(1, 1);
    empty.adjustHSV(10, 0, 0);
    load(other, {grey(255)});
    // An empty mask counts as no mask. Treating it as alpha 0 would clear the pixel.
    other.maskWith(empty, 1.0f, false);
    other.copyAlphaToChannels(empty);
    EXPECT_EQ(other.getPixels()[0], grey(255));
}

} // namespace contextfilterstest
