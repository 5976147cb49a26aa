/*
 * Covers texts for result codes, natural string order, and bitmaps made from a drawable source.
 * RowGraphic is that source: AM_createDIBSection takes its size unless another is given and lets
 * it draw, and the finished bitmap has its rows flipped and its colours multiplied by alpha. A
 * bitmap that cannot be made comes back empty, with a log entry.
 */
#include "foundation/AM_WinHelpers.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(AM_WinHelpers, ErrorTexts) {
    EXPECT_EQ(AM_hresultToString(static_cast<std::int32_t>(0x80040201u)),
              "FACILITY_ITF - This error is interface specific.  No further information is available.");
    // Plain errno values are accepted too and give their usual text.
    EXPECT_EQ(AM_hresultToString(ENOENT), "No such file or directory");
    EXPECT_EQ(AM_hresultToString(EACCES), "Permission denied");
    EXPECT_EQ(AM_hresultToString(99999), ""); // nothing describes it
}

TEST(AM_WinHelpers, NaturalOrder) {
    struct Case {
        const char *a, *b;
        int sign;
    };
    // Digit runs compare as numbers: x7 equals x007, and the 20-digit number, too large for 64
    // bits, still sorts before the 21-digit one. Letter case is ignored, beyond ASCII as well.
    const Case cases[] = {
        {"a2", "a10", -1},
        {"Preset 2", "Preset 10", -1},
        {"ABC", "abc", 0},
        {"abc", "abd", -1},
        {"a", "a1", -1},
        {"a10b", "a10a", 1},
        {"x007", "x7", 0},
        {"x99999999999999999999", "x100000000000000000000", -1},
        {"B", "a", 1},
        {"", "", 0},
        {"Bass 1", "bass 01", 0},
        {"\xC3\x84rger 2", "\xC3\xA4rger 10", -1},
        {"\xCE\xA3IGMA", "\xCF\x83igma", 0},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(AM_compareNatural(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        // Swapped arguments must give the opposite sign; std::sort below needs such a consistent
        // order.
        EXPECT_EQ(sign(AM_compareNatural(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
    EXPECT_LT(AM_compareNaturalWide(u"Preset 9", u"preset 10"), 0);

    std::vector<std::string> names = {"Pad 10", "pad 2", "Pad 1", "Lead"};
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return AM_compareNatural(x, y) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"Lead", "Pad 1", "pad 2", "Pad 10"}));
}

namespace {

// A 2 x 3 graphic whose rows are told apart by their blue byte (row index from the top).
class RowGraphic final : public AM_DIBSource {
public:
    // Fractions are dropped, not rounded: 2.7 by 3.2 becomes 2 by 3.
    float getWidth() const override { return 2.7f; }
    float getHeight() const override { return 3.2f; }
    void drawInto(std::uint8_t* pixels, int width, int height, std::size_t stride) const override {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = pixels + y * stride + x * 4;
                p[0] = static_cast<std::uint8_t>(y);
                p[1] = 255;
                p[2] = 200;
                // The left column is opaque; the right one is clear in the top row and half
                // transparent below.
                p[3] = x == 0 ? 255 : (y == 0 ? 0 : 128);
            }
    }
};

} // namespace

TEST(AM_WinHelpers, BitmapIsFlippedAndPremultiplied) {
    RowGraphic g;
    auto bmp = AM_createDIBSection(g);
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->width, 2);
    ASSERT_EQ(bmp->height, 3);
    // The top row of the graphic is the last row in memory.
    EXPECT_EQ(bmp->row(2)[0], 0);
    EXPECT_EQ(bmp->row(1)[0], 1);
    EXPECT_EQ(bmp->row(0)[0], 2);
    // Full alpha keeps full-scale colour exact.
    const std::uint8_t* opaque = bmp->row(1);
    EXPECT_EQ(opaque[1], 255);
    EXPECT_EQ(opaque[2], 200);
    EXPECT_EQ(opaque[3], 255);
    // A fully transparent pixel is 0 in all four bytes.
    const std::uint8_t* clear = bmp->row(2) + 4;
    EXPECT_EQ(clear[0] | clear[1] | clear[2] | clear[3], 0);
    // Half alpha halves the colour.
    const std::uint8_t* half = bmp->row(0) + 4;
    // 255 * 128 / 255 = 128, and 200 * 128 / 255 = 100.4 is stored as 100.
    EXPECT_EQ(half[1], 128);
    EXPECT_EQ(half[2], 100);
    EXPECT_EQ(half[3], 128);

    auto sized = AM_createDIBSection(g, std::make_pair(4.9f, 1.0f));
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->width, 4);
    EXPECT_EQ(sized->height, 1);
}

TEST(AM_WinHelpers, FailedBitmapIsNotWrittenThrough) {
    RowGraphic g;
    ktest::LogCapture out;
    // A width of 0.5 is cut to 0; the next two sizes are too large and negative. Each must fail
    // with one log entry.
    EXPECT_FALSE(AM_createDIBSection(g, std::make_pair(0.5f, 10.0f)));
    EXPECT_FALSE(AM_createDIBSection(g, std::make_pair(1e9f, 1e9f)));
    EXPECT_FALSE(AM_createDIBSection(g, std::make_pair(-3.0f, 4.0f)));
    EXPECT_EQ(out.count("could not create"), 3);
}
