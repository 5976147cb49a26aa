// Text on the window context with a real font (DejaVu Sans from fonts-dejavu-core, copied into a
// temporary font folder as the fallback "Vera.ttf"): widths checked against FreeType itself, the
// font loading rules, alignment, where the ink lands, and the failure paths.
#include "graphics/AM_AGG_Context.h"

#include "foundation/AM_Utf8.h"
#include "graphics/AM_Font.h"
#include "graphics/PngWriter.h"
#include "sdk/win32/UserFolders.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace aggtexttest {

namespace fs = std::filesystem;

#ifdef KORVANE_DEJAVU_SANS
// The macro comes from the build and must expand to something a path can be made from.
const fs::path kRegular = KORVANE_DEJAVU_SANS;
#else
// Without the macro the path stays empty, the file still compiles, and SetUp fails each test with
// its setup hint.
const fs::path kRegular;
#endif
// The bold face is expected beside the regular one. This line must stay below kRegular, since
// globals in one file are initialised in the order they are defined.
const fs::path kBold = kRegular.parent_path() / "DejaVuSans-Bold.ttf";

// What FreeType itself gives for a text: hinted advances plus kerning, in pixels.
class FreeTypeReference {
public:
    explicit FreeTypeReference(const fs::path& file) {
        FT_Init_FreeType(&library);
        // FreeType returns 0 on success. A null face marks the failure, so the destructor skips it
        // and hasKerning() gives false; the measuring methods do not check, so they need a loaded
        // face.
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
    }
    ~FreeTypeReference() {
        // The face belongs to the library, so it has to be released first.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would hold the same handles and release them a second time.
    FreeTypeReference(const FreeTypeReference&) = delete;
    FreeTypeReference& operator=(const FreeTypeReference&) = delete;

    // Adds up the pen position one code point at a time, kerning first and then the advance.
    // FreeType gives both in 1/64 pixel, hence the divisions. An empty text gives 0.
    double width(const std::string& text, int pixels) const {
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixels), static_cast<FT_UInt>(pixels));
        double pen = 0;
        FT_UInt previous = 0;
        bool first = true;
        for (const char* p = text.c_str(); *p;) {
            int length = 1;
            // length receives the number of bytes read, so p moves past a whole character of
            // several bytes.
            const char32_t code = AM_STD::decodeUTF8(p, &length);
            p += length;
            const FT_UInt index = FT_Get_Char_Index(face, code);
            // Index 0 means the font has no such glyph. It adds no width, and clearing previous
            // keeps the letters on either side from being kerned as a pair.
            if (index == 0) {
                previous = 0;
                first = false;
                continue;
            }
            if (!first) {
                FT_Vector kern{};
                FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
                pen += kern.x / 64.0;
            }
            // Loading with the default flags hints the glyph, which can change its advance. The
            // result sits in the face's single glyph slot, so it must be read before the next
            // load.
            FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
            pen += face->glyph->advance.x / 64.0;
            previous = index;
            first = false;
        }
        return pen;
    }
    // Height of the font above the baseline in pixels, a positive number. A width of 0 tells
    // FreeType to use the height for both.
    double ascender(int pixels) const {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        return face->size->metrics.ascender / 64.0;
    }
    // Negative for a font that reaches below the baseline, so subtracting it from a baseline gives
    // a lower line on the screen.
    double descender(int pixels) const {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        return face->size->metrics.descender / 64.0;
    }
    // The face is tested first because the FreeType macro reads through the pointer.
    bool hasKerning() const { return face && FT_HAS_KERNING(face); }
    bool loaded() const { return face != nullptr; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// A temporary font folder holding DejaVu Sans as "Vera.ttf", made the shared font folder.
class AM_AGG_ContextText : public testing::Test {
protected:
    // A failed assertion here ends SetUp, and GoogleTest then skips the test body. The copy must
    // be in place before a context looks for the fallback font.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kRegular))
            << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
        fs::copy_file(kRegular, fonts / "Vera.ttf");
        AM_AGG_Context::setFontFolder(fonts.path());
    }
    // The folder is static and shared by all contexts, so it is reset to keep later tests off this
    // one's temporary folder.
    void TearDown() override { AM_AGG_Context::setFontFolder({}); }

    // Readies a context for text: the clip covers the whole map, which in layout units is its size
    // divided by the scale. The font size is in layout units too, so 12 at scale 1.5 is 18 pixels.
    static AM_AGG_Context& prepared(AM_AGG_Context& c, float size, float scale = 1.0f) {
        c.setScale(scale);
        c.setClipRect({0, 0, c.getWidth() / scale, c.getHeight() / scale});
        c.setFontSize(size);
        return c;
    }

    ktest::TempDir fonts;
    // Reads the original file rather than the copy, so the reference does not depend on the folder
    // given to the context.
    FreeTypeReference regular{kRegular};
};

// Inclusive bounds of the pixels with any alpha. left and top start far beyond any map and right
// and bottom at -1, so the first pixel replaces them all; without ink they mean nothing, so
// empty() should be asked first.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, pixels = 0, partial = 0;
    bool empty() const { return pixels == 0; }
};

Ink inkOf(const AM_Context& c) {
    Ink ink;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            const uint32_t a = c.getPixels()[y * c.getRowLength() + x] >> 24;
            if (!a) continue;
            ++ink.pixels;
            // Counts pixels with partial alpha, which is what separates anti-aliased from
            // monochrome text.
            ink.partial += a != 255;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

TEST_F(AM_AGG_ContextText, WidthsAreFreeTypesAdvancesAndKerningsWithinAPixel) {
    // In a font without kerning the comparisons below could not tell whether kerning is applied.
    ASSERT_TRUE(regular.hasKerning());
    // The UTF-8 literals are split because a hex escape takes in every hex digit that follows;
    // without the break the b and e of "ber" would become part of it.
    const std::vector<std::string> texts = {"Hello, World", "AVATAR Wolf Tyre", "Cutoff 440 Hz",
                                            "\xC3\x84rger \xC3\xBC"
                                            "ber \xC3\x9F",
                                            ""};
    for (const float scale : {1.0f, 1.5f, 2.0f})
        for (const float size : {9.0f, 12.0f, 20.0f}) {
            AM_AGG_Context c(10, 10);
            prepared(c, size, scale);
            for (const std::string& text : texts) {
                // The pixel size is cut to a whole number: 9 * 1.5 = 13.5 is measured at 13.
                const double expected = regular.width(text, static_cast<int>(size * scale));
                EXPECT_NEAR(c.getTextWidth(text.c_str()), expected, 1.0)
                    << text << " size " << size << " scale " << scale;
                // The same width in layout units, so the tolerance shrinks with the scale as well.
                EXPECT_NEAR(c.getTextWidthInUnits(text), expected / scale, 1.0 / scale);
            }
        }
    AM_AGG_Context c(10, 10);
    prepared(c, 20);
    // Needs no reference: the pair must be at least half a pixel narrower than its two letters
    // measured apart.
    EXPECT_LT(c.getTextWidth("AV"), c.getTextWidth("A") + c.getTextWidth("V") - 0.5) << "kerned";
}

TEST_F(AM_AGG_ContextText, AntialiasedTextIsMeasuredAtFourTimesTheSizeAndScaledDown) {
    AM_AGG_Context c(10, 10);
    prepared(c, 9);
    c.setTextAntialiasing(true);
    const std::string text = "Filter Cutoff AV";
    const float width = c.getTextWidth(text.c_str());
    // 9 * 4 = 36. It is read after the measuring call, since measuring is what loads the font.
    EXPECT_FLOAT_EQ(c.getEngineHeight(), 36.0f);
    EXPECT_NEAR(c.getContourWidth(), 0.324f, 1e-6);
    EXPECT_NEAR(width, regular.width(text, 36) / 4, 1.0);
}

TEST_F(AM_AGG_ContextText, AFourByteCharacterIsOneGlyph) {
    AM_AGG_Context c(10, 10);
    prepared(c, 16);
    // Both characters lie above U+FFFF and take four bytes. Reading them as several characters
    // would add glyphs; if the font lacks them, the reference skips them too.
    for (const std::string text : {"a\xF0\x9D\x84\x9E"
                                   "b",
                                   "x\xF0\x9F\x98\x80y"}) // U+1D11E, U+1F600
        EXPECT_NEAR(c.getTextWidth(text.c_str()), regular.width(text, 16), 1.0) << text;
}

TEST_F(AM_AGG_ContextText, TheSameFontTwiceLoadsNothingAndAntialiasingReloads) {
    AM_Font font(fonts / "Vera.ttf");
    AM_AGG_Context c(10, 10);
    prepared(c, 12);
    c.setFont(&font);
    // Fonts are loaded on the first measure, so the count is only worth reading after it.
    ASSERT_GT(c.getTextWidth("abc"), 0);
    const int loads = c.getFontLoadCount();
    c.setFont(&font);
    c.getTextWidth("abc");
    EXPECT_EQ(c.getFontLoadCount(), loads);
    EXPECT_TRUE(c.isFontLoaded());
    c.setTextAntialiasing(true);
    // Only an increase is required, not a number of loads, so one change may load more than once.
    EXPECT_GT(c.getFontLoadCount(), loads);
    const int again = c.getFontLoadCount();
    c.setTextAntialiasing(true);
    EXPECT_EQ(c.getFontLoadCount(), again) << "no change, no load";
    c.setFont(nullptr);
    EXPECT_FALSE(c.isFontLoaded()) << "another font is loaded by the next measure";
}

TEST_F(AM_AGG_ContextText, TheSystemFontComesFirstAndVeraOtherwise) {
    {
        ktest::LogCapture log;
        AM_AGG_Context c(10, 10);
        prepared(c, 12);
        // With no system font file present the width must match the regular face, the one copied
        // in as Vera.ttf.
        EXPECT_NEAR(c.getTextWidth("Resonance"), regular.width("Resonance", 12), 1.0);
        EXPECT_TRUE(log.contains("using VERA!"));
    }
    const auto system = AM_AGG_Context::systemFontsFolder();
    ASSERT_TRUE(system);
    fs::create_directories(*system);
    // Overwriting keeps a file left behind by an interrupted run from making the copy fail.
    fs::copy_file(kBold, *system / "l_10646.ttf", fs::copy_options::overwrite_existing);
    {
        ktest::LogCapture log;
        AM_AGG_Context c(10, 10);
        prepared(c, 12);
        FreeTypeReference bold(kBold);
        EXPECT_NEAR(c.getTextWidth("Resonance"), bold.width("Resonance", 12), 1.0);
        EXPECT_FALSE(log.contains("using VERA!"));
    }
    // This folder lies outside the fixture's temporary one. A file left here would be found before
    // Vera.ttf and upset the other tests. The checks above are EXPECTs, so a failed one still gets
    // here.
    fs::remove(*system / "l_10646.ttf");
}

TEST_F(AM_AGG_ContextText, TextOutsideTheClipIsNeitherMeasuredNorDrawn) {
    AM_AGG_Context c(100, 60);
    prepared(c, 12);
    // The clip covers y from 30 to 60. The first box ends at y = 20 and the second starts at x =
    // 120, so both miss it.
    c.setClipRect({0, 30, 100, 30});
    c.drawText("Above", {0, 0, 100, 20}, 0);
    c.drawText("Right", {120, 35, 50, 20}, 0);
    // Measuring would have loaded a font, so a count of 0 shows that the text was dropped before
    // that.
    EXPECT_EQ(c.getFontLoadCount(), 0);
    EXPECT_TRUE(inkOf(c).empty());
    c.drawText("Inside", {0, 35, 100, 20}, 0);
    EXPECT_GT(c.getFontLoadCount(), 0);
    EXPECT_FALSE(inkOf(c).empty());
}

TEST_F(AM_AGG_ContextText, AlignmentStartsFromTheMeasuredWidthInLayoutUnits) {
    const float s = 2.0f;
    const AM_Rect box{10, 5, 80, 20};
    const std::string text = "Delay Time";
    for (const int alignment : {1, 2}) {
        AM_AGG_Context aligned(240, 80), left(240, 80);
        prepared(aligned, 11, s);
        prepared(left, 11, s);
        aligned.drawText(text.c_str(), box, alignment);
        const float wd = aligned.getTextWidth(text.c_str());
        // The width is turned into layout units and cut to a whole number first. With a width of
        // 121 pixels, 121 / 2 = 60.5 becomes 60, so right alignment (2) starts at 10 + 80 - 60 =
        // 30 and centring (1) at (80 - 60) * 0.5 + 10 = 20.
        const float start = alignment == 2 ? box.x + box.width - static_cast<int>(wd / s)
                                           : (box.width - static_cast<int>(wd / s)) * 0.5f + box.x;
        // Drawing left-aligned from the computed start must give the same pixels, which checks the
        // position exactly.
        left.drawText(text.c_str(), {start, box.y, box.width, box.height}, 0);
        for (int i = 0; i < 240 * 80; ++i)
            ASSERT_EQ(aligned.getPixels()[i], left.getPixels()[i]) << "alignment " << alignment;
        // Two empty maps would also be equal, so some ink is required.
        EXPECT_FALSE(inkOf(aligned).empty());
    }
}

TEST_F(AM_AGG_ContextText, InkLiesInTheMeasuredBoxInThePaintColour) {
    for (const bool antialiased : {false, true}) {
        AM_AGG_Context c(200, 60);
        prepared(c, 20);
        c.setTextAntialiasing(antialiased);
        c.setColourHex(0xE03010FF);
        const std::string text = "Hxgj Wave";
        c.drawText(text.c_str(), {10, 8, 180, 40}, 0);
        const Ink ink = inkOf(c);
        // Anti-aliased text is measured at 20 * 4 = 80 pixels and divided by 4, which can differ
        // slightly from the hinted width at 20.
        const double width = antialiased ? regular.width(text, 80) / 4 : regular.width(text, 20);
        // The baseline lies one font size below the top of the box: 8 + 20 = 28.
        const double baseline = 8 + 20;
        EXPECT_GE(ink.left, 10 - 1) << antialiased;
        EXPECT_LE(ink.right, 10 + width + 1) << antialiased;
        // The upper limit alone would accept text that stops early, so the ink must also come
        // within 6 pixels of the measured end.
        EXPECT_GT(ink.right, 10 + width - 6) << antialiased;
        EXPECT_GE(ink.top, baseline - regular.ascender(20) - 1) << antialiased;
        EXPECT_LE(ink.bottom, baseline - regular.descender(20) + 1) << antialiased;
        EXPECT_GT(ink.bottom, baseline + 2) << "descenders of g and j, " << antialiased;
        if (antialiased)
            EXPECT_GT(ink.partial, 50);
        else
            EXPECT_EQ(ink.partial, 0) << "monochrome glyphs";
        // Colour channels are stored multiplied by alpha. At alpha 128 a red of 0xE0 becomes 224 *
        // 128 / 255 = 112.4, and the tolerance of 1.5 leaves room for rounding.
        for (int i = 0; i < 200 * 60; ++i) {
            const uint32_t p = c.getPixels()[i], a = p >> 24;
            if (!a) continue;
            // Straight 0xE03010 at coverage a, premultiplied.
            ASSERT_NEAR(static_cast<double>((p >> 16) & 0xFF), 0xE0 * a / 255.0, 1.5);
            ASSERT_NEAR(static_cast<double>((p >> 8) & 0xFF), 0x30 * a / 255.0, 1.5);
            ASSERT_NEAR(static_cast<double>(p & 0xFF), 0x10 * a / 255.0, 1.5);
        }
    }
}

TEST_F(AM_AGG_ContextText, VerticalCentringPutsTheBaselineBelowTheMiddle) {
    AM_AGG_Context top(100, 60), centred(100, 60);
    prepared(top, 10);
    prepared(centred, 10);
    top.drawText("H", {0, 0, 100, 60}, 0, false);
    centred.drawText("H", {0, 0, 100, 60}, 0, true);
    // An H has no part below the baseline, so the row after its last ink is the baseline itself.
    EXPECT_EQ(inkOf(top).bottom + 1, 10) << "baseline at y + size";
    // (60 + 10) / 2 = 35, from the box height and the font size.
    EXPECT_EQ(inkOf(centred).bottom + 1, 35) << "baseline at (h + size) / 2";
}

TEST_F(AM_AGG_ContextText, MissingGlyphsAreSkippedAndLogged) {
    ktest::LogCapture log;
    AM_AGG_Context c(200, 40);
    prepared(c, 14);
    const std::string missing = "xx\xEE\x80\x80yy"; // U+E000, private use
    // The character adds no width, but the pair around the gap may be kerned differently, which
    // the tolerance allows for.
    EXPECT_NEAR(c.getTextWidth(missing.c_str()), c.getTextWidth("xxyy"), 1.0);
    c.drawText(missing.c_str(), {0, 0, 200, 40}, 0);
    // One line is expected for the measuring and the drawing together.
    EXPECT_EQ(log.count("no glyph..."), 1);
}

TEST_F(AM_AGG_ContextText, WithoutALoadableFontNothingIsMeasuredOrDrawn) {
    // Nothing creates this folder, so there is no Vera.ttf to fall back on. The test also needs
    // the system font to be absent. TearDown resets the folder.
    AM_AGG_Context::setFontFolder(fonts / "empty");
    ktest::LogCapture log;
    AM_AGG_Context c(100, 40);
    prepared(c, 12);
    // A font that cannot be loaded gives a width of 0 rather than stopping the caller.
    EXPECT_EQ(c.getTextWidth("Osc"), 0.0f);
    c.drawText("Osc", {0, 0, 100, 40}, 0);
    EXPECT_TRUE(inkOf(c).empty());
    EXPECT_TRUE(log.contains("No load font, arrrgh!"));
    EXPECT_TRUE(log.contains("cannot load font"));
    // The log must name the file that was tried.
    EXPECT_TRUE(log.contains("Vera.ttf"));
}

TEST_F(AM_AGG_ContextText, ABrokenFontFileIsRejectedWithALogLine) {
    // The real font's bytes make broken files that begin correctly: one stops after 1000 bytes,
    // another keeps the first 12 and goes on with 0xFF, so looking at the start of a file is not
    // enough to reject them.
    std::string bytes = ktest::readFile(kRegular);
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"Empty.ttf", ""},
        {"Text.ttf", "this is not a font"},
        {"Cut.ttf", bytes.substr(0, 1000)},
        {"Header.ttf", bytes.substr(0, 12) + std::string(2000, '\xFF')},
    };
    for (const Case& k : cases) {
        ktest::writeFile(fonts / k.name, k.content);
        AM_Font font(fonts / k.name);
        ktest::LogCapture log;
        AM_AGG_Context c(100, 40);
        prepared(c, 12);
        c.setFont(&font);
        const float width = c.getTextWidth("Broken");
        c.drawText("Broken", {0, 0, 100, 40}, 0);
        // A good Vera.ttf is in the same folder, yet the width is 0: a chosen font that exists but
        // is broken is not replaced by the fallback.
        EXPECT_EQ(width, 0.0f) << k.name;
        EXPECT_TRUE(log.contains("cannot load font " + (fonts / k.name).string())) << k.name;
    }
}

TEST_F(AM_AGG_ContextText, AFontPathTooLongForItsBufferIsNeverLoadedCut) {
    fs::path deep = fonts.path();
    // Adds folders with names of 100 characters until the path has at least 560. Each name stays
    // below the usual limit of 255 for one part, so the file can still be created.
    while (deep.string().size() < 560)
        deep /= std::string(100, 'd');
    fs::create_directories(deep);
    fs::copy_file(kBold, deep / "Bold.ttf");
    AM_Font font(deep / "Bold.ttf");
    ktest::LogCapture log;
    AM_AGG_Context c(10, 10);
    prepared(c, 12);
    c.setFont(&font);
    // Measuring with the regular face's width shows which font was used, since the file behind the
    // long path is the bold one.
    EXPECT_NEAR(c.getTextWidth("Resonance"), regular.width("Resonance", 12), 1.0)
        << "the fallback, not the bold";
    EXPECT_TRUE(log.contains("too long"));
}

TEST_F(AM_AGG_ContextText, FittingAndWrappingHoldWithRealGlyphs) {
    AM_AGG_Context c(300, 200);
    prepared(c, 12);
    const std::string name = "Very Long Preset Name That Never Fits Into The Browser Column";
    // The middle is replaced by dots, so the first four and last three letters must survive.
    // fitTextLeft below drops the front instead and begins with the dots.
    const std::string fitted = c.fitTextMiddle(name.c_str(), 120);
    EXPECT_NE(fitted.find("..."), std::string::npos);
    EXPECT_EQ(fitted.substr(0, 4), "Very");
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "umn");
    // The result may exceed the 120 asked for, here by up to 20 pixels.
    EXPECT_LE(c.getTextWidth(fitted.c_str()), 120 + 8 + 12);
    const std::string left = c.fitTextLeft(name.c_str(), 120);
    EXPECT_EQ(left.substr(0, 3), "...");
    EXPECT_LE(c.getTextWidth(left.c_str()), 128);
    const float used = c.drawTextWrapped(name.c_str(), {10, 10, 150, 180}, 0, 15);
    // The return value is the height used. At 15 per line, 45 to 90 means three to six lines.
    EXPECT_GE(used, 45.0f);
    EXPECT_LE(used, 90.0f);
    const Ink ink = inkOf(c);
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.right, 10 + 150 + 1) << "every line within the width";
    ktest::writePng("agg_text_wrapped", c);
}

TEST_F(AM_AGG_ContextText, TestCardOfShapesImagesAndTextAtThreeScales) {
    const int W = 720, H = 330;
    AM_AGG_Context card(W, H);
    card.setColourHex(0x20242AFF);
    card.fillRect({0, 0, float(W), float(H)});
    std::vector<uint32_t> image(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image[y * 32 + x] =
                0xFF000000u | ((x * 8) << 16) | ((y * 8) << 8) | (((x + y) / 2 % 2) ? 0xFF : 0x40);
    // The reference is built on the vector's own storage, so image must outlive it and must not be
    // resized while it is in use.
    const AM_PixelMapRef ref{image.data(), 32, 32, 32, false};
    const float scales[] = {1.0f, 1.5f, 2.0f};
    float top = 0;
    for (int i = 0; i < 3; ++i) {
        // The panels are 60, 85 and 110 pixels high, 255 in all, and so fit one below the other on
        // the card's 330.
        AM_AGG_Context panel(W, static_cast<int>(50 * scales[i] + 10));
        const float s = scales[i];
        panel.setScale(s);
        panel.setClipRect({0, 0, W / s, panel.getHeight() / s});
        panel.setColourHex(0x4FA3E0FF);
        panel.fillArc({22, 24}, 8, 18, 30, 300);
        panel.setColourHex(0xF0C040FF);
        panel.drawLine({48, 8}, {78, 40}, 2.5f);
        panel.setColourHex(0xFFFFFFFF);
        panel.strokeRectPixels({84, 6, 36, 36});
        panel.drawGraphic(ref, {126, 8, 32, 32});
        panel.drawGraphicRotated(ref, {164, 8, 32, 32}, 30, 1);
        panel.setColourHex(0xE8E8E8FF);
        panel.setFontSize(12);
        panel.drawText("Korvane 0.1  AV  Cutoff 440 Hz", {204, 4, 300, 20}, 0);
        // Switched on only for the second text, so each panel shows both kinds of glyphs.
        panel.setTextAntialiasing(true);
        panel.drawText("Antialiased: Resonance 72 %", {204, 24, 300, 20}, 0);
        // The card keeps scale 1, so a panel's pixel size serves directly as its target size, and
        // top moves down by the same height afterwards.
        panel.drawContext(card, {0, top, float(panel.getWidth()), float(panel.getHeight())}, 0);
        top += static_cast<float>(panel.getHeight());
    }
    EXPECT_FALSE(inkOf(card).empty());
    const fs::path written = ktest::writePng("agg_test_card", card);
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(fs::exists(written));
}

} // namespace aggtexttest
