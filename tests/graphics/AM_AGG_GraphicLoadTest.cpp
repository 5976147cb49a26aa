// PNG graphics loading real files: every colour type decodes to its straight-alpha BGRA pixels,
// has-alpha follows the content (or edit mode), the screen gamma follows the preference, broken
// files fail cleanly and load once repaired, and the name comes from the file name.
#include "graphics/AM_AGG_Graphic.h"

#include "foundation/AM_WinHelpers.h"
#include "graphics/AM_PixMapCache.h"
#include "graphics/GraphicOwner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pngloadtest {

// Packs the channels as 0xAARRGGBB, which lies in memory as B, G, R, A on a little-endian machine:
// (200, 100, 50, 255) gives 0xFFC86432. The values are not masked, so each must be within 0 to 255
// or it spills into its neighbour.
constexpr uint32_t bgra(int r, int g, int b, int a) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// The colours of the 4 x 2 fixtures, rows top-down.
const std::vector<uint32_t> kColours = {
    bgra(255, 0, 0, 255), bgra(0, 255, 0, 255),   bgra(0, 0, 255, 255), bgra(255, 255, 255, 255),
    bgra(0, 0, 0, 255),   bgra(128, 64, 32, 128), bgra(10, 20, 30, 0),  bgra(200, 100, 50, 255)};

// Works on its own copy and changes the alpha byte alone. The transparent pixel thus keeps its
// colour (10, 20, 30), which is what a file without alpha is expected to give.
std::vector<uint32_t> opaque(std::vector<uint32_t> v) {
    for (uint32_t& p : v)
        p |= 0xFF000000u;
    return v;
}

// Both lists run in step and the length comes from the values, so alpha must have at least as many
// entries.
std::vector<uint32_t> grey(const std::vector<int>& values, const std::vector<int>& alpha) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out.push_back(bgra(values[i], values[i], values[i], alpha[i]));
    return out;
}

// Returns a copy, or an empty list when there are no pixels, so callers check the size before they
// index. It reads width times height values in one run, which relies on rows without padding.
std::vector<uint32_t> pixelsOf(AM_AGG_Graphic& g) {
    const AM_PixelMapRef ref = g.getPixelMapRef();
    if (!ref.pixels) return {};
    return std::vector<uint32_t>(ref.pixels, ref.pixels + static_cast<std::size_t>(ref.width) * ref.height);
}

TEST(AM_AGG_GraphicLoad, EveryColourTypeDecodesToItsPixels) {
    struct Case {
        const char* file;
        std::vector<uint32_t> pixels;
        bool hasAlpha;
    };
    // Built row by row to match the decoded order. All channels stay within a byte: at x = y = 8
    // red and green are 224 and blue is 255 - 192 = 63.
    std::vector<uint32_t> interlaced;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            interlaced.push_back(bgra(x * 28, y * 28, 255 - x * y * 3, 255));
    // The 16-bit files must come down to the same bytes as the 8-bit ones. The 2-bit grey levels 0
    // to 3 spread to 0, 85, 170 and 255, and in grey-trns.png the value 64 alone turns
    // transparent.
    const std::vector<Case> cases = {
        {"rgb.png", opaque(kColours), false},
        {"rgba.png", kColours, true},
        {"rgb16.png", opaque(kColours), false},
        {"rgba16.png", kColours, true},
        {"palette.png", opaque(kColours), false},
        {"palette-trns.png", kColours, true},
        {"grey.png", grey({0, 64, 128, 255, 32, 96, 160, 224}, {255, 255, 255, 255, 255, 255, 255, 255}),
         false},
        {"grey-alpha.png", grey({0, 64, 128, 255, 32, 96, 160, 224}, {255, 0, 128, 255, 64, 255, 200, 10}),
         true},
        {"grey-2bit.png", grey({0, 85, 170, 255, 255, 170, 85, 0}, {255, 255, 255, 255, 255, 255, 255, 255}),
         false},
        {"grey-trns.png", grey({0, 64, 128, 255, 32, 96, 160, 224}, {255, 0, 255, 255, 255, 255, 255, 255}),
         true},
        {"interlaced.png", interlaced, false},
    };
    for (const Case& c : cases) {
        ktest::GraphicOwner owner;
        AM_AGG_Graphic g(&owner, ktest::pngFixture(c.file), c.file, 0);
        // retryLoad() answers true when the load failed, so false is the good result here.
        EXPECT_FALSE(g.retryLoad()) << c.file;
        ASSERT_TRUE(g.isLoaded()) << c.file;
        // The interlaced image is the one with 81 pixels, 9 by 9; the others have 8 pixels, 4 by
        // 2.
        const int w = c.pixels.size() == 81 ? 9 : 4;
        EXPECT_EQ(g.getWidth(), static_cast<float>(w)) << c.file;
        EXPECT_EQ(g.getHeight(), static_cast<float>(c.pixels.size() / w)) << c.file;
        const std::vector<uint32_t> got = pixelsOf(g);
        ASSERT_EQ(got.size(), c.pixels.size()) << c.file;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.pixels[i])
                << c.file << " pixel " << i << std::hex << " got " << got[i] << " want " << c.pixels[i];
        EXPECT_EQ(g.hasAlpha(), c.hasAlpha) << c.file;
    }
}

TEST(AM_AGG_GraphicLoad, EditModeSetsHasAlphaOnAnOpaqueImage) {
    ktest::LogCapture log;
    ktest::GraphicOwner owner;
    // Set before the load, since has-alpha is settled from the content or edit mode. The image
    // itself has no transparent pixel, so the flag can come from edit mode alone.
    owner.editMode = true;
    AM_AGG_Graphic g(&owner, ktest::pngFixture("rgb.png"), "rgb.png", 0);
    ASSERT_TRUE(g.ensureLoaded());
    EXPECT_TRUE(g.hasAlpha());
    EXPECT_TRUE(log.contains("overriding Alpha - rgb.png"));
}

TEST(AM_AGG_GraphicLoad, ScreenGammaFollowsThePreferenceAndShapesMidGrey) {
    // Runs in step with the index list below. Preferences 0 to 4 have a gamma of their own; 5 and
    // -1 lie outside that range and fall back to 2.2.
    const std::vector<float> expectedGamma = {2.6f, 2.4f, 2.2f, 2.05f, 1.9f, 2.2f, 2.2f};
    const std::vector<int> index = {0, 1, 2, 3, 4, 5, -1};
    const int ramp[5] = {0, 64, 128, 192, 255};
    for (std::size_t k = 0; k < index.size(); ++k) {
        ktest::GraphicOwner owner;
        owner.gamma = index[k];
        AM_AGG_Graphic g(&owner, ktest::pngFixture("grey-ramp.png"), "grey-ramp.png", 0);
        EXPECT_FLOAT_EQ(g.getScreenGamma(), expectedGamma[k]) << index[k];
        ASSERT_TRUE(g.ensureLoaded());
        const std::vector<uint32_t> px = pixelsOf(g);
        ASSERT_EQ(px.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            // The exponent is 1 / (file gamma x screen gamma), with 0.45455 as the file gamma. For
            // 2.6 it is about 0.846, so 128 becomes about 142: a higher screen gamma gives a
            // brighter picture.
            const double want = 255.0 * std::pow(ramp[i] / 255.0, 1.0 / (0.45455 * expectedGamma[k]));
            const int got = static_cast<int>(px[i] & 0xFF);
            // 0.45455 x 2.2 is 1 to within rounding, so the ramp must come through unchanged and
            // is compared without tolerance.
            if (expectedGamma[k] == 2.2f)
                EXPECT_EQ(got, ramp[i]) << "neutral keeps " << ramp[i];
            else
                EXPECT_NEAR(got, want, 1.0) << "gamma " << expectedGamma[k] << " value " << ramp[i];
            EXPECT_EQ(px[i] >> 24, 0xFFu);
        }
    }
    // Without an owner there is no preference to ask, and the neutral gamma applies.
    AM_AGG_Graphic orphan(nullptr, ktest::pngFixture("grey-ramp.png"), "grey-ramp.png", 0);
    EXPECT_FLOAT_EQ(orphan.getScreenGamma(), 2.2f);
}

TEST(AM_AGG_GraphicLoad, FileGammaComesFromSrgbThenGama) {
    ktest::GraphicOwner owner; // neutral screen gamma 2.2
    AM_AGG_Graphic linear(&owner, ktest::pngFixture("grey-ramp-linear.png"), "grey-ramp-linear.png", 0);
    AM_AGG_Graphic srgb(&owner, ktest::pngFixture("grey-ramp-srgb.png"), "grey-ramp-srgb.png", 0);
    ASSERT_TRUE(linear.ensureLoaded());
    ASSERT_TRUE(srgb.ensureLoaded());
    // Entry 2 of the ramp is 128. The linear file should lift it to about 186, while the sRGB file
    // leaves it alone.
    const std::vector<uint32_t> l = pixelsOf(linear), s = pixelsOf(srgb);
    // A linear file brightens mid-grey on a 2.2 screen; the sRGB chunk wins over its gAMA of 1.0.
    EXPECT_NEAR(static_cast<int>(l[2] & 0xFF), 255.0 * std::pow(128 / 255.0, 1.0 / 2.2), 1.0);
    EXPECT_EQ(static_cast<int>(s[2] & 0xFF), 128);
}

TEST(AM_AGG_GraphicLoad, BrokenFilesFailKeepTheirSizeAndDrawNothing) {
    struct Case {
        const char* file;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"bad-truncated.png", "problem reading '"},
        {"bad-crc.png", "problem reading '"},
        {"bad-not-png.png", "problem reading '"},
        {"bad-huge.png", "problem reading '"},
        {"missing.png", "Can't open '"},
    };
    for (const Case& c : cases) {
        ktest::LogCapture log;
        ktest::GraphicOwner owner;
        const auto path = ktest::pngFixture(c.file);
        AM_AGG_Graphic g(&owner, path, c.file, 0);
        // A size given beforehand must survive the failed load, so that a missing picture does not
        // change the layout.
        g.setWidth(40), g.setHeight(30);
        EXPECT_TRUE(g.retryLoad()) << c.file;
        EXPECT_TRUE(g.hasFailed()) << c.file;
        EXPECT_FALSE(g.isLoaded()) << c.file;
        EXPECT_TRUE(log.contains(std::string(c.line) + path.string() + "'"))
            << c.file << ": " << log.joined();
        EXPECT_EQ(g.getWidth(), 40.0f) << c.file;
        EXPECT_EQ(g.getHeight(), 30.0f) << c.file;
        AM_AGG_Context context(8, 8);
        // A marker in the first pixel shows whether drawing overwrites or clears anything. The
        // remaining 63 pixels are expected to hold the zeros of a new context.
        context.getPixels()[0] = 0x12345678;
        g.draw(context, {0, 0, 8, 8}, 1.0f);
        // The angle and opacity send this call through the turned draw, so both ways of drawing
        // meet the missing pixels.
        g.drawFrame(context, {0, 0, 8, 8}, 1.0f, 30.0f, 0.5f);
        EXPECT_EQ(context.getPixels()[0], 0x12345678u) << c.file;
        for (int i = 1; i < 64; ++i)
            ASSERT_EQ(context.getPixels()[i], 0u) << c.file;
        EXPECT_TRUE(log.contains("Graphic is NULL"));
    }
}

TEST(AM_AGG_GraphicLoad, RetryLoadSucceedsOnceTheFileIsRepaired) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    const auto path = dir / "patch.png";
    std::filesystem::copy_file(ktest::pngFixture("bad-crc.png"), path);
    ktest::GraphicOwner owner;
    AM_AGG_Graphic g(&owner, path, "patch.png", 0);
    EXPECT_TRUE(g.retryLoad());
    // A failure is not final: each call tries again and reports the state of the file at that
    // moment.
    EXPECT_TRUE(g.retryLoad()); // still broken
    // The broken copy is still in place, and copy_file reports an error for an existing target
    // unless overwriting is asked for.
    std::filesystem::copy_file(ktest::pngFixture("rgb.png"), path,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(g.retryLoad());
    EXPECT_TRUE(g.isLoaded());
    EXPECT_EQ(pixelsOf(g), opaque(kColours));
}

TEST(AM_AGG_GraphicLoad, NameComesFromTheFileName) {
    ktest::GraphicOwner owner;
    struct Case {
        std::string file, name;
    };
    // The name is the file name less its last four characters, whatever they are: thirty letters
    // without an extension shrink to 26. A name shorter than four characters gives an empty one.
    const std::vector<Case> cases = {
        {"knob.png", "knob"},
        {"a.png", "a"},
        {std::string(30, 'n'), std::string(26, 'n')},
        {std::string(30, 'b') + ".png", std::string(30, 'b')}, // 34 characters
        {"abc", ""},
    };
    for (const Case& c : cases) {
        // The path need not exist, because name, type and frame count are known without loading.
        AM_AGG_Graphic g(&owner, "/nowhere/" + c.file, c.file.c_str(), 0);
        EXPECT_EQ(std::string(g.getName()), c.name) << c.file;
        EXPECT_STREQ(g.getFileName(), c.file.c_str());
        EXPECT_STREQ(g.getTypeName(), "png");
        EXPECT_EQ(g.getKind(), AM_Graphic::kPng);
        EXPECT_EQ(g.getFrameCount(), 1);
    }
}

TEST(AM_AGG_GraphicLoad, OverlongPathsAndFileNamesAreRefused) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    // A real file whose path is longer than 511 bytes.
    std::filesystem::path deep = dir.path();
    // Each round adds 61 bytes, a separator and 60 letters, until the path has at least 560. Many
    // short folders are used because file systems also limit the length of a single name.
    while (deep.string().size() < 560)
        deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(ktest::pngFixture("rgb.png"), deep / "rgb.png");
    // 134 characters with the extension. The path stays much shorter than the deep one, so here
    // the file name is what gets refused.
    std::string longName(130, 'x');
    longName += ".png";
    std::filesystem::copy_file(ktest::pngFixture("rgb.png"), dir / longName);
    ktest::GraphicOwner owner;
    const int before = AM_PixMapCache::entryCount();
    AM_AGG_Graphic deepGraphic(&owner, deep / "rgb.png", "rgb.png", 0);
    AM_AGG_Graphic longGraphic(&owner, dir / longName, longName.c_str(), 0);
    EXPECT_TRUE(deepGraphic.retryLoad());
    EXPECT_TRUE(longGraphic.retryLoad());
    EXPECT_FALSE(deepGraphic.isLoaded());
    EXPECT_FALSE(longGraphic.isLoaded());
    // Both files exist and are valid, so length is the reason for the failure, and a refused
    // graphic must leave no entry in the cache.
    EXPECT_EQ(AM_PixMapCache::entryCount(), before);
    EXPECT_EQ(log.count("too long"), 2);
}

TEST(AM_AGG_GraphicLoad, AGraphicIsABitmapSourceForTheDIBSection) {
    ktest::GraphicOwner owner;
    AM_AGG_Graphic g(&owner, ktest::pngFixture("rgba.png"), "rgba.png", 0);
    auto bitmap = AM_createDIBSection(g);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, 4);
    ASSERT_EQ(bitmap->height, 2);
    // Bottom-up and premultiplied: row 0 is the image's second row.
    const auto px = [&](int x, int row) {
        // The four bytes come back in the order blue, green, red, alpha, so the expected lists
        // below read backwards compared with bgra().
        const uint8_t* p = bitmap->row(row) + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Within the unscaled blend's rounding (it divides by 256).
    const auto near = [](const std::vector<int>& got, const std::vector<int>& want) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(got[i] - want[i]) > 1) return false;
        return true;
    };
    EXPECT_TRUE(near(px(0, 1), {0, 0, 255, 255}));       // red, top left
    EXPECT_TRUE(near(px(3, 0), {50, 100, 200, 255}));    // bottom right
    EXPECT_EQ(px(2, 0), (std::vector<int>{0, 0, 0, 0})); // transparent
    // Premultiplying by 128 / 255 halves the colour: 128, 64, 32 become 64, 32, 16. The image's
    // second row is row 0 here, so this is its second pixel.
    const std::vector<int> half = px(1, 0);              // (128, 64, 32) at alpha 128
    EXPECT_EQ(half[3], 128);
    EXPECT_NEAR(half[2], 64, 1);
    EXPECT_NEAR(half[1], 32, 1);
    EXPECT_NEAR(half[0], 16, 1);
}

} // namespace pngloadtest
