// Painting by the controllers on a real offscreen context, checked at a few pixels; the images go
// to the build folder for a person to look at.
#include "ControllerRig.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_Curve_MorphController.h"
#include "splineedit/UNO_Shapes_EditController.h"
#include "splineedit/UNO_ToolCode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace unocurvepainttest {

using kcurve::screenOf;
using ktest::curveOf;
using UnoSpline::Array;
namespace TC = ToolCode;

struct Rgb {
    int r, g, b;
};

Rgb pixel(const AM_Context& c, float x, float y) {
    const uint32_t p = c.getPixels()[static_cast<int>(y) * c.getRowLength() + static_cast<int>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

// Near the colour 0xRRGGBB (anti-aliasing leaves some room).
::testing::AssertionResult near(Rgb got, uint32_t rgb, int tolerance = 40) {
    const Rgb want{static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                   static_cast<int>(rgb & 0xFF)};
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b;
}

void darken(AM_Context& c) {
    c.setColourHex(0x101418FF);
    c.fillRect({0, 0, static_cast<float>(c.getWidth()), static_cast<float>(c.getHeight())});
}

TEST(UNO_CurvePaint, EditModeDrawsGridSegmentsPointsHandlesAndOverlay) {
    kcurve::CurveColours colours;
    UNO_StandardTools standard;
    UNO_Grid_NormalizedAdjustable grid;
    UNO_Curve_EditController edit;
    Array curve = curveOf({{0, 0.2f}, {0.5f, 0.2f}, {1, 0.8f}});
    ktest::selectPositions(curve, {0, 1});
    edit.standardTools = &standard;
    edit.setGrid(&grid);
    edit.attach(&colours, nullptr);
    edit.setView({10, 10, 200, 100}, &curve, nullptr, 0, 1);
    edit.selectCode(TC::Handles, 1);
    edit.attach(&colours, nullptr);

    AM_AGG_Context context(220, 120);
    darken(context);
    // A press on the rising segment highlights it while the button is down.
    ASSERT_TRUE(edit.mouseDown(screenOf(0.75f, 0.5f), true, false));
    ASSERT_TRUE(edit.segmentHighlighted);
    edit.paint(context);
    // Grid lines of width 1 centred on pixel edges: half covered.
    EXPECT_TRUE(near(pixel(context, 60, 25), 0x484A4C, 10)) << "grid column 0.25";
    EXPECT_TRUE(near(pixel(context, 100, 35), 0x484A4C, 10)) << "grid row 0.75";
    EXPECT_TRUE(near(pixel(context, 66, 25), 0x101418, 10)) << "between the lines";
    EXPECT_TRUE(near(pixel(context, 41, 90), 0xFF9020)) << "selected segment";
    EXPECT_TRUE(near(pixel(context, 160, 60), 0xFFFFFF)) << "highlighted segment";
    EXPECT_TRUE(near(pixel(context, 10, 90), 0xFF9020, 20)) << "selected point";
    EXPECT_TRUE(near(pixel(context, 209, 31), 0x40E060, 30)) << "point";
    // The out-handle of the selected middle point: the press gave the segment the L shape of p 0.5,
    // whose first control point lies at (139.3, 72.4); a ring of radius 3 goes round it.
    const Rgb ring = pixel(context, 139, 69);
    EXPECT_GT(ring.r + ring.g + ring.b, 3 * 0x60);
    edit.mouseUp(screenOf(0.75f, 0.5f), false);
    ktest::writePng("curve-edit", context);

    // The selection rectangle's overlay while it is dragged.
    edit.selectCode(TC::Select, 1);
    standard.selectionRectangle.bandMode = 0;
    darken(context);
    ASSERT_TRUE(edit.mouseDown(screenOf(0.55f, 0.95f), false, false));
    edit.mouseDrag(screenOf(0.7f, 0.9f), 0, 0);
    edit.paint(context);
    const Rgb overlay = pixel(context, 128, 17); // the rectangle spans y 15..20
    EXPECT_NEAR(overlay.r, 0x10 + (0xFF - 0x10) * 0x20 / 0xFF, 4);
    edit.mouseUp(screenOf(0.7f, 0.9f), true);
    darken(context);
    edit.paint(context);
    EXPECT_TRUE(near(pixel(context, 128, 17), 0x101418, 2));
}

TEST(UNO_CurvePaint, TheGridNeedsAGridColour) {
    ktest::LogCapture log;
    CurvePainter painter;
    Array curve = curveOf({{0, 0}, {1, 1}});
    CurveViewMapping m;
    m.x = 10, m.y = 10, m.width = 200, m.height = 100, m.curve = &curve;
    UNO_Grid_NormalizedAdjustable grid;
    AM_AGG_Context context(220, 120);
    darken(context);
    painter.drawGrid(context, m, &grid);
    EXPECT_TRUE(log.contains("no Grid Colour set"));
    EXPECT_TRUE(near(pixel(context, 60, 25), 0x101418, 2));
}

TEST(UNO_CurvePaint, ShapesModeDrawsGridAndSegmentsWithoutPoints) {
    kcurve::CurveColours colours;
    UNO_StandardTools standard;
    UNO_Grid_NormalizedAdjustable grid;
    UNO_Shapes_EditController shapes;
    Array curve = curveOf({{0, 0.1f}, {1, 0.1f}});
    shapes.standardTools = &standard;
    shapes.setGrid(&grid);
    shapes.attach(&colours, nullptr);
    shapes.setView({10, 10, 200, 100}, &curve, nullptr, 0, 1);
    shapes.selectCode(TC::Shape02, 1);
    AM_AGG_Context context(220, 120);
    darken(context);
    ASSERT_TRUE(shapes.mouseDown(screenOf(0.3f, 0.3f), false, false));
    shapes.mouseDrag(screenOf(0.6f, 0.6f), 0.3f, 0.3f);
    shapes.paint(context);
    EXPECT_TRUE(near(pixel(context, 160, 100), 0x40E060, 50)) << "segment";
    // A point disc of radius 3 at (10, 100) would cover (11, 98); the line of width 2 does not.
    EXPECT_TRUE(near(pixel(context, 11, 97.5f), 0x101418, 30)) << "no point drawn at the curve start";
    const Rgb overlay = pixel(context, 100, 55);
    EXPECT_GT(overlay.r, 0x20); // the placing cells
    shapes.mouseUp(screenOf(0.6f, 0.6f), true);
    ktest::writePng("curve-shapes", context);
}

// A morph controller over source and target in a 200 x 200 area, point by point (target point i
// with source point min(i, n - 1)).
struct MorphScene {
    MorphScene(std::initializer_list<ktest::XY> from, std::initializer_list<ktest::XY> to)
        : source(curveOf(from)), target(curveOf(to)) {
        source.morphType = 1;
        morph.standardTools = &standard;
        morph.attach(&colours, nullptr);
    }
    void show() { morph.setView({10, 10, 200, 200}, &source, &target, 0, 1); }

    kcurve::CurveColours colours;
    UNO_StandardTools standard;
    UNO_Curve_MorphController morph;
    Array source, target;
};

TEST(UNO_CurvePaint, MorphModeDrawsInterconnectsAndMorphVectors) {
    MorphScene scene({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.2f}},
                     {{0, 0.8f}, {0.3f, 0.1f}, {0.7f, 0.1f}, {1, 0.8f}});
    Array& source = scene.source;
    UNO_Curve_MorphController& morph = scene.morph;
    source.points[1].flags |= UnoSpline::HasMorphVector;
    source.points[1].MV = {0.6f, 0.5f};
    scene.show();
    AM_AGG_Context context(220, 220);
    darken(context);
    morph.paint(context);
    EXPECT_EQ(morph.current, &morph.pointByPoint);
    // The pair (source 1, target 1): from (110, 19.5) to (70, 200.5), crossing the gap at y 110.
    const Rgb link = pixel(context, 90.1f, 110);
    EXPECT_LT(link.r, 0x20);
    EXPECT_GT(link.g, 0x38);
    EXPECT_GT(link.b, 0x38);
    // The morph vector ends in a dot at MV (130, 57.5).
    EXPECT_TRUE(near(pixel(context, 130, 57.5f), 0x40E060, 50));
    ktest::writePng("curve-morph", context);

    // With eases the links become polylines, still from pair to pair.
    source.morphEaseOut = 0.5f;
    source.morphEaseIn = 0.5f;
    darken(context);
    morph.paint(context);
    const Rgb eased = pixel(context, 10.5f, 110);
    EXPECT_GT(eased.g + eased.b, 0x40); // the (0, 0) pair runs straight down the left edge
}

// Records the lines and polylines the morph controller strokes.
class StrokeRecorder : public AM_AGG_Context {
public:
    StrokeRecorder() : AM_AGG_Context(220, 220) {}
    void setColourHex(uint32_t rgba) override {
        colour = rgba;
        AM_AGG_Context::setColourHex(rgba);
    }
    void drawLine(const AM_Point& a, const AM_Point& b, float width) override {
        if (colour == UNO_Curve_MorphController::kInterconnectColour) lines.push_back(2);
        AM_AGG_Context::drawLine(a, b, width);
    }
    int strokePolyline(const AM_Point* points, int count, float width, bool closed) override {
        if (colour == UNO_Curve_MorphController::kInterconnectColour) lines.push_back(count);
        return AM_AGG_Context::strokePolyline(points, count, width, closed);
    }
    uint32_t colour = 0;
    std::vector<int> lines;
};

TEST(UNO_CurvePaint, InterconnectsAreLinesOrEasedPolylinesOfThreeToSixtyTwoPoints) {
    // Screen x distances of the pairs: 0, 160, 100, 0.
    MorphScene scene({{0, 0.2f}, {0.9f, 0.9f}, {1, 0.2f}},
                     {{0, 0.8f}, {0.1f, 0.1f}, {0.5f, 0.5f}, {1, 0.8f}});
    Array& source = scene.source;
    UNO_Curve_MorphController& morph = scene.morph;
    scene.show();
    morph.current = morph.strategyFor(source.morphType);
    morph.current->match();
    StrokeRecorder context;
    morph.drawInterconnects(context);
    EXPECT_EQ(context.lines, std::vector<int>(4, 2)); // no eases: straight lines
    source.morphEaseIn = 0.4f;
    context.lines.clear();
    morph.drawInterconnects(context);
    // Equal x: a line; otherwise |dx| / 2 points, at most 62.
    EXPECT_EQ(context.lines, (std::vector<int>{2, 62, 50, 2}));
}

} // namespace unocurvepainttest
