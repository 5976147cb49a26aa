// The curve editor's picture in an offscreen context: background, border and the curve in the
// control's colours, the help box above or below the pointer, the brush ring, the diagnostic lines,
// a deep zoom, and the three modes written as screenshots.
#include "AM_UnorderedSplineEditorRig.h"
#include "graphics/PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace TC = ToolCode;

namespace {

// DejaVu Sans as the contexts' fallback font while a test paints.
class UnoEditorFont {
public:
    UnoEditorFont() {
#ifdef KORVANE_DEJAVU_SANS
        std::filesystem::copy_file(KORVANE_DEJAVU_SANS, dir / "Vera.ttf");
#endif
        AM_AGG_Context::setFontFolder(dir.path());
    }
    ~UnoEditorFont() {
        AM_AGG_Context::setFontFolder({});
    }

private:
    ktest::TempDir dir;
};

struct UnoPaintRig {
    UnoPaintRig() {
        r.setUp({0.0f, 0.5f, 1.0f}, 0);
        r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.8f}, {1, 0.2f}}, "Edit Hump"));
        r.module.writeCurve(
            1, kcurvemod::makeCurve({{0, 0.7f}, {0.3f, 0.1f}, {0.6f, 0.9f}, {1, 0.3f}}, "Target"));
        const std::uint32_t rgba[kColourSlotCount] = {
            0x20242AFF, 0x808890FF, 0x3A4048FF, 0x505050FF, 0x40E060FF, 0xFF9020FF, 0x000000FF,
            0x40E060FF, 0xFF9020FF, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, 0x2040C0FF, 0xFFFFFF40,
            0xFFFFFFFF, 0x000000C0, 0x4080FFFF, 0xFFE040FF, 0xFF3030FF};
        // The theme's named colours the controllers fall back on.
        const std::pair<const char*, std::uint32_t> named[] = {
            {"green", 0x40E060FF},       {"orange", 0xFF9020FF}, {"white", 0xFFFFFFFF},
            {"trans white", 0xFFFFFF80}, {"grey", 0x8A9099FF},   {"blue", 0x4080FFFF},
            {"yellow", 0xFFE040FF},      {"red", 0xFF3030FF}};
        for (const auto& [name, value] : named)
            r.module.viewMan.addNamedColour(name, value);
        for (int i = 0; i < kColourSlotCount; ++i) {
            const std::string name = std::string("une") + r.editor->getColourName(i);
            r.editor->setColour(r.module.viewMan.addNamedColour(name.c_str(), rgba[i]), i);
        }
    }
    AM_AGG_Context& paint() {
        context.clear();
        r.editor->paint(context);
        return context;
    }
    std::uint32_t at(float x, float y) const {
        return context.getPixels()[static_cast<int>(y) * context.getRowLength() + static_cast<int>(x)];
    }
    UnoSpline::Vec2 screen(float x, float y) {
        return r.editor->getEditController().editMapping.toScreen({x, y});
    }
    static int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
    static int green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
    static int blue(std::uint32_t p) { return static_cast<int>(p & 0xff); }

    UnoEditorFont font;
    kunoed::EditorRig r;
    AM_AGG_Context context{420, 220};
};

} // namespace

TEST(AM_UnorderedSplineEditorPaint, EditModeDrawsTheCurveInItsColoursAndWritesAScreenshot) {
    UnoPaintRig p;
    p.paint();
    // The background in a corner away from text and curve, the border on the edge.
    EXPECT_EQ(UnoPaintRig::red(p.at(414, 214)), 0x20);
    EXPECT_GT(UnoPaintRig::red(p.at(0, 110)), 0x60);
    // The green line halfway up the rising segment.
    const UnoSpline::Vec2 mid = p.screen(0.25f, 0.5f);
    EXPECT_GT(UnoPaintRig::green(p.at(mid.x, mid.y)), 0xA0);
    EXPECT_LT(UnoPaintRig::red(p.at(mid.x, mid.y)), 0x90);
    EXPECT_FALSE(ktest::writePng("spline-editor-edit", p.context).empty());
}

TEST(AM_UnorderedSplineEditorPaint, ShapesAndMorphModesWriteTheirScreenshots) {
    UnoPaintRig p;
    p.r.editor->itemClicked(TC::Shapes, 1);
    p.paint();
    EXPECT_FALSE(ktest::writePng("spline-editor-shapes", p.context).empty());

    p.r.editor->itemClicked(TC::Morph, 1);
    ASSERT_EQ(p.r.editor->getCurrentController(), &p.r.editor->getMorphController());
    p.paint();
    // The source in the upper half, the target in the lower: both differ from the background.
    int drawn = 0;
    for (int y = 12; y < 208; ++y)
        if (UnoPaintRig::red(p.at(300, static_cast<float>(y))) != 0x20) ++drawn;
    EXPECT_GT(drawn, 2);
    EXPECT_FALSE(ktest::writePng("spline-editor-morph", p.context).empty());
}

TEST(AM_UnorderedSplineEditorPaint, HelpBoxSitsAwayFromThePointer) {
    UnoPaintRig p;
    auto& e = *p.r.editor;
    p.paint();
    e.itemClicked(TC::Help, 1);
    const UnoSpline::Vec2 high = p.screen(0.5f, 0.8f);
    e.handleMouseMoved(high.x, high.y);
    ASSERT_EQ(e.getHelpCount(), 1);
    // Pointer in the upper half: the box fills the bottom 20 rows in "MorphVectors".
    p.paint();
    EXPECT_GT(UnoPaintRig::blue(p.at(410, 212)), 0xA0);
    EXPECT_LT(UnoPaintRig::blue(p.at(410, 20)), 0x60);

    // A pointer in the lower half moves it to the top.
    p.r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.8f}, {0.5f, 0.1f}, {1, 0.8f}}, "Dip"));
    const UnoSpline::Vec2 dip = p.screen(0.5f, 0.1f);
    const UnoSpline::Vec2 empty = p.screen(0.9f, 0.2f);
    e.handleMouseMoved(empty.x, empty.y); // the position is kept only when the help changes
    e.handleMouseMoved(dip.x, dip.y);
    ASSERT_EQ(e.getHelpCount(), 1);
    p.paint();
    EXPECT_GT(UnoPaintRig::blue(p.at(410, 8)), 0xA0);
    EXPECT_LT(UnoPaintRig::blue(p.at(410, 212)), 0x60);
}

TEST(AM_UnorderedSplineEditorPaint, TheBrushRingShrinksFromTwelveToSixAndStartsOver) {
    UnoPaintRig p;
    auto& e = *p.r.editor;
    p.paint();
    e.itemClicked(TC::Paint, 1);
    e.handleMouseMoved(200.0f, 100.0f);
    ASSERT_TRUE(e.isShowingRing());
    p.paint(); // 0 - 0.1, below 6: plus 6
    EXPECT_NEAR(e.getRingRadius(), 5.9f, 1e-4f);
    p.paint();
    EXPECT_NEAR(e.getRingRadius(), 11.8f, 1e-4f);
    // Down by 0.1 a frame, never below 6, and one wrap back near 12 within 60 frames.
    int wraps = 0;
    float last = e.getRingRadius();
    for (int i = 0; i < 60; ++i) {
        p.paint();
        const float now = e.getRingRadius();
        EXPECT_GE(now, 6.0f);
        EXPECT_LT(now, 12.0f);
        if (now > last) {
            ++wraps;
            EXPECT_GT(now, 11.8f);
        } else {
            EXPECT_NEAR(last - now, 0.1f, 1e-3f);
        }
        last = now;
    }
    EXPECT_EQ(wraps, 1);
    // The inner circle in opaque white, 6 pixels inside the outer one.
    const float inner = e.getRingRadius() - 6.0f - 0.1f;
    p.paint();
    int brightest = 0;
    for (float x = 199.0f + inner; x <= 201.0f + inner; x += 1.0f)
        brightest = std::max(brightest, UnoPaintRig::green(p.at(x, 100.0f)));
    EXPECT_GT(brightest, 0x80);
}

TEST(AM_UnorderedSplineEditorPaint, DiagnosticLinesNameTheCurvesAndTheirParameters) {
    UnoPaintRig p;
    auto& e = *p.r.editor;
    p.paint();
    const std::vector<std::string> lines = e.diagnosticLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "EditCurve 0 (-1, 1) Wave");
    EXPECT_EQ(lines[1], "EditCurve Name Edit Hump");
    EXPECT_EQ(lines[2], "MorphTarget Name Target");
    EXPECT_EQ(lines[3], "EditCurve Points 3");
    EXPECT_EQ(lines[4], "MorphTarget Points 4");
    EXPECT_EQ(lines[5], "EditCurve Param Curve 1");
    EXPECT_EQ(lines[6], "MorphTarget Param Curve 2");
    EXPECT_EQ(lines[7].rfind("Averagely Drawing in ", 0), 0u);

    e.getEditCurve().curveFlags |= UnoSpline::Envelope;
    e.AM_ViewControl::connectParameterPort(4, nullptr);
    const std::vector<std::string> env = e.diagnosticLines();
    EXPECT_EQ(env[0], "EditCurve 0 (-1, 1) Env");
    EXPECT_EQ(env.size(), 7u); // no morph target parameter
}

TEST(AM_UnorderedSplineEditorPaint, ADeepZoomOnAWideControlStillDrawsTheCurve) {
    kunoed::EditorRig r({}, {0, 0, 5000, 120});
    r.setUp({0.0f, 1.0f}, 0);
    r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.0f}, {1, 1.0f}}, "Ramp"));
    r.editor->setColour(r.module.viewMan.addNamedColour("uneWideLine", 0xFFFFFFFF), kColourLine);
    r.editor->rangeChanged(0.4f, 0.4005f);
    AM_AGG_Context context(5000, 120);
    r.editor->paint(context);
    const std::uint32_t* px = context.getPixels();
    int lit = 0;
    for (int x = 100; x < 4900; x += 400) {
        for (int y = 10; y < 110; ++y)
            if (((px[y * context.getRowLength() + x] >> 8) & 0xff) > 0xC0) {
                ++lit;
                break;
            }
    }
    EXPECT_EQ(lit, 12); // the line runs across the whole width
}
