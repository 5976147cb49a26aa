/*
 * Checks two controllers that link palette codes, mouse input and tools to curves. The shapes
 * controller keeps a list of shapes; a shape code points its placing tool at one of them, and flip
 * codes change the whole list. The morph controller shows a source curve above a target curve and
 * blends them by an amount that a drag on empty space sets. Both are wired in their fixture's
 * constructor with standard tools, colours and a view. The tests then call them as an editor
 * would, with codes and screen positions.
 */
#include "ControllerRig.h"

#include "splineedit/UNO_Curve_MorphController.h"
#include "splineedit/UNO_Shapes_EditController.h"
#include "splineedit/UNO_ToolCode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace unoshapesmorphcontrollertest {

using ktest::curveOf;
using UnoSpline::Array;
namespace TC = ToolCode;

TEST(UNO_Shapes_EditController, TheTwelveBuiltInShapesAndTheirMirrors) {
    const std::vector<Array> shapes = UNO_Shapes_EditController::builtInShapes();
    ASSERT_EQ(shapes.size(), 12u);
    const int counts[12] = {2, 2, 2, 3, 2, 2, 2, 2, 3, 3, 4, 4};
    for (int i = 0; i < 12; ++i) {
        // The message counts shapes from 1, as the codes do, while the list counts from 0.
        EXPECT_EQ(shapes[i].numPoints, counts[i]) << "shape " << i + 1;
        for (int k = 0; k < shapes[i].numPoints; ++k) {
            EXPECT_GE(shapes[i].points[k].XY.x, 0.0f);
            EXPECT_LE(shapes[i].points[k].XY.x, 1.0f);
        }
    }
    // From the fifth shape on they come in pairs, the second being the first turned upside down:
    // same x, and y becomes 1 - y.
    for (int i = 4; i < 12; i += 2) {
        SCOPED_TRACE(i + 1);
        for (int k = 0; k < shapes[i].numPoints; ++k) {
            EXPECT_FLOAT_EQ(shapes[i + 1].points[k].XY.x, shapes[i].points[k].XY.x);
            EXPECT_FLOAT_EQ(shapes[i + 1].points[k].XY.y, 1.0f - shapes[i].points[k].XY.y);
        }
    }
    // The two handles add up to 1 in x, so the curve is symmetrical about its middle.
    EXPECT_NEAR(shapes[1].points[0].OV.x, 0.36338f, 1e-5f);
    EXPECT_NEAR(shapes[1].points[1].IV.x, 0.63662f, 1e-5f);
    ASSERT_TRUE(shapes[3].points[1].has(UnoSpline::HasMorphVector));
    EXPECT_NEAR(shapes[3].points[1].MV.x, 0.17f, 1e-6f);
    EXPECT_NEAR(shapes[3].points[1].MV.y, 0.99f, 1e-6f);
    EXPECT_FLOAT_EQ(shapes[8].points[1].XY.x, 0.0625f);
}

class ShapesRig : public testing::Test {
protected:
    ShapesRig() {
        curve = curveOf({{0, 0}, {1, 0}});
        shapes.standardTools = &standard;
        shapes.setGrid(&grid);
        shapes.attach(&colours, nullptr);
        shapes.setView({10, 10, 200, 100}, &curve, nullptr, 0, 1);
    }
    kcurve::CurveColours colours;
    // The controller holds the addresses of the standard tools and the grid. Both are declared
    // before it, so they are destroyed after it.
    UNO_StandardTools standard;
    UNO_Grid_NormalizedAdjustable grid;
    UNO_Shapes_EditController shapes;
    Array curve;
};

TEST_F(ShapesRig, ShapeCodesChooseTheShapeToPlace) {
    ktest::LogCapture log;
    EXPECT_EQ(shapes.currentCode(), TC::Shape01);
    for (int i = 0; i < 12; ++i) {
        // The shape codes are consecutive, so code Shape01 + i stands for entry i of the list.
        shapes.selectCode(TC::Shape01 + i, 1);
        // The placing tool points into the controller's list rather than at a copy, so replacing
        // or resizing the list affects what this pointer refers to.
        EXPECT_EQ(shapes.placeTool.shape, &shapes.shapes[i]);
        EXPECT_EQ(shapes.bindings[TC::Shape01 + i].backgroundTool, &shapes.placeTool);
    }
    EXPECT_TRUE(log.contains("setting PlaceTool to this"));
    EXPECT_EQ(shapes.bindings[TC::GridMoveY].backgroundTool, &shapes.moveYTool);
    EXPECT_EQ(shapes.bindings[TC::GridStep].backgroundTool, &shapes.stepTool);
    EXPECT_EQ(shapes.placeTool.grid, &grid);
    // With three shapes left, Shape05 asks for entry 4, which does not exist. The log names that
    // entry, counted from 0.
    shapes.shapes.resize(3);
    shapes.selectCode(TC::Shape05, 1);
    EXPECT_TRUE(log.contains("No Shape No 4"));
}

TEST_F(ShapesRig, FlipCodesMirrorEveryShapeOncePerChange) {
    const std::vector<Array> before = shapes.shapes;
    shapes.selectCode(TC::ShapeFlipY, 1);
    // Repeating the same value must change nothing; a second flip would bring the shapes back to
    // where they began.
    shapes.selectCode(TC::ShapeFlipY, 1);
    EXPECT_TRUE(shapes.shapesChanged);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_FLOAT_EQ(shapes.shapes[i].points[0].XY.y, 1.0f - before[i].points[0].XY.y) << i;
    shapes.selectCode(TC::ShapeFlipX, 1);
    shapes.selectCode(TC::ShapeFlipX, 1);
    // Entry 8 has three points, so its middle one keeps index 1 whichever way round they run;
    // 0.0625 becomes 0.9375.
    EXPECT_FLOAT_EQ(shapes.shapes[8].points[1].XY.x, 1.0f - 0.0625f);
    // Switching both flips off has to bring back the original points, whatever order they were
    // switched on in.
    shapes.selectCode(TC::ShapeFlipX, 0);
    shapes.selectCode(TC::ShapeFlipY, 0);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(ktest::pointsOf(shapes.shapes[i]), ktest::pointsOf(before[i])) << i;

    shapes.selectCode(TC::ShapeAutoFlip, 0);
    // With value 0 the placing tool no longer mirrors a shape to follow the drag.
    EXPECT_FALSE(shapes.placeTool.autoFlip);
    std::vector<CurvePaletteItem> items = {{TC::ShapeAutoFlip}, {TC::ShapeFlipX}, {TC::GX}, {TC::Shape01}};
    shapes.selectCode(TC::ShapeFlipX, 1);
    shapes.updatePaletteStates(items);
    EXPECT_TRUE(items[0].enabled && !items[0].checked);
    EXPECT_TRUE(items[1].enabled && items[1].checked);
    EXPECT_TRUE(items[2].enabled);
    // Flip codes are switches and do not become the current code, so the first shape, current from
    // the start, stays checked.
    EXPECT_TRUE(items[3].enabled && items[3].selectable && items[3].checked);
}

TEST_F(ShapesRig, ADragPlacesTheShapeIntoTheCells) {
    shapes.selectCode(TC::Shape01, 1); // a straight rise
    std::vector<int> codes;
    // The press is reported as handled, yet it offers no codes for a menu.
    EXPECT_TRUE(shapes.contextPress(kcurve::screenOf(0.5f, 0.5f), codes));
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(shapes.mouseDown(kcurve::screenOf(0.3f, 0.3f), false, false));
    // The position is in screen units, while the travel is in curve units: 0.45 - 0.3 and 0.6 -
    // 0.3.
    shapes.mouseDrag(kcurve::screenOf(0.45f, 0.6f), 0.15f, 0.3f);
    shapes.mouseUp(kcurve::screenOf(0.45f, 0.6f), true);
    // The shape fills the cells from 0.25 to 0.5 in x and 0.25 to 0.75 in y, so the straight rise
    // passes their centre at 0.5.
    EXPECT_NEAR(curve.evaluateAtX(0.375f, true), 0.5f, 1e-4f);
}

class MorphRig : public testing::Test {
protected:
    MorphRig() {
        source = curveOf({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.2f}});
        target = curveOf({{0, 0.8f}, {0.3f, 0.1f}, {0.7f, 0.1f}, {1, 0.8f}});
        // Selected before setView so that a test can see the selection being cleared.
        source.points[0].flags |= UnoSpline::Selected;
        morph.standardTools = &standard;
        morph.attach(&colours, nullptr);
        morph.setView({10, 10, 200, 200}, &source, &target, 0, 1);
    }
    kcurve::CurveColours colours;
    UNO_StandardTools standard;
    UNO_Curve_MorphController morph;
    Array source, target;
};

// The skin's colour set comes first; the named colours fill only the slots the set leaves empty.
TEST_F(MorphRig, ThePaintersTakeTheSkinsColourSetBeforeTheNamedColours) {
    // Slots that are not filled below stay zero, which marks them as empty.
    CurveColourSet set{};
    set[kColourLineShadow] = colours.add("skin shadow", 0x303030FF);
    set[kColourLine] = colours.add("skin line", 0x10A0F0FF);
    set[kColourMorphVectors] = colours.add("skin vectors", 0xF010A0FF);
    set[kColourGrid] = colours.add("skin grid", 0x202020FF);
    // The fixture has already attached the controller without a set, so this call must replace
    // colours chosen earlier.
    morph.attach(&colours, &set);
    EXPECT_EQ(morph.sourcePainter.segmentColour, set[kColourLineShadow]);
    EXPECT_EQ(morph.sourcePainter.pointColour, set[kColourLineShadow]);
    EXPECT_EQ(morph.resultPainter.segmentColour, set[kColourLine]);
    EXPECT_EQ(morph.resultPainter.spareColour, set[kColourMorphVectors]);
    EXPECT_EQ(morph.resultPainter.selectedPointColour, set[kColourMorphVectors]);
    EXPECT_EQ(morph.resultPainter.gridColour, set[kColourGrid]);
    EXPECT_EQ(morph.resultPainter.pointColour, colours.findColour("green")) << "no Dot in the set";
    // Without a set the named colours return; nothing of the skin may remain.
    morph.attach(&colours, nullptr);
    EXPECT_EQ(morph.sourcePainter.segmentColour, colours.findColour("grey"));
    EXPECT_EQ(morph.resultPainter.spareColour, colours.findColour("green"));
    EXPECT_EQ(morph.resultPainter.gridColour, colours.findColour("grey"));
}

TEST_F(MorphRig, SourceAboveTargetBelowAndTheLowerHalfOnlyMovesPoints) {
    EXPECT_TRUE(ktest::selectedOf(source).empty()); // setView clears the selection
    EXPECT_FLOAT_EQ(morph.sourceMapping.y, 10);
    // The view of height 200 from y 10 is split into two halves of 95 with a gap of 10: the source
    // covers 10 to 105, and the target starts at 115.
    EXPECT_FLOAT_EQ(morph.sourceMapping.height, 95);
    EXPECT_FLOAT_EQ(morph.targetMapping.y, 115);
    EXPECT_EQ(morph.grid, nullptr);
    EXPECT_EQ(morph.currentCode(), TC::MorphVector);
    ToolBinding b;
    // The gap belongs to the source half, so the switch comes exactly at the target's top edge.
    EXPECT_EQ(morph.activeMapping({50, 114}, b), &morph.sourceMapping);
    EXPECT_EQ(b.morphVectorTool, &morph.morphVectorTool);
    EXPECT_EQ(morph.activeMapping({50, 115}, b), &morph.targetMapping);
    // The target half offers no morph vector tool, so a press on a point there falls to the
    // ordinary point tool.
    EXPECT_EQ(b.morphVectorTool, nullptr);
    EXPECT_EQ(b.pointTool, &standard.pointTool);

    const UnoSpline::Vec2 sourcePeak = morph.sourceMapping.toScreen({0.5f, 0.9f});
    EXPECT_TRUE(morph.mouseDown(sourcePeak, false, false));
    EXPECT_EQ(morph.currentTool, &morph.morphVectorTool);
    const UnoSpline::Vec2 targetPoint = morph.targetMapping.toScreen({0.3f, 0.1f});
    EXPECT_TRUE(morph.mouseDown(targetPoint, false, false));
    EXPECT_EQ(morph.currentTool, &standard.pointTool);
    // The point tool is shared, so the press has to direct it to the curve under the pointer.
    EXPECT_EQ(standard.pointTool.curve, &target);
}

TEST_F(MorphRig, ADragOnEmptySpaceSetsTheAmount) {
    EXPECT_TRUE(morph.mouseDown({110, 60}, false, false)); // no background tool: nothing current
    EXPECT_EQ(morph.currentTool, nullptr);
    morph.mouseDrag({110, 60}, 0, 0);
    EXPECT_FLOAT_EQ(morph.amount, 1.0f);
    // The travel is counted from the press: 100 of the view's 200 pixels upwards is 0.5, and the
    // amount is 1 less the travel.
    morph.mouseDrag({110, -40}, 0, 0.5f);
    EXPECT_FLOAT_EQ(morph.amount, 0.5f);
    morph.mouseDrag({110, -140}, 0, 1.0f);
    EXPECT_FLOAT_EQ(morph.amount, 0.0f);
    morph.mouseDrag({110, -240}, 0, 1.5f);
    // Travel beyond the full height leaves the amount at 0 instead of going negative.
    EXPECT_FLOAT_EQ(morph.amount, 0.0f);
}

TEST_F(MorphRig, TheStrategyFollowsMorphTypeAndThePaletteShowsTheEases) {
    // The order matters: the morph type stored in the source curve is the index into this list.
    UnoSpline::UNO_Morph* const expected[5] = {&morph.crossfade, &morph.pointByPoint, &morph.closestX,
                                               &morph.closestXY, &morph.peaksAndValleys};
    std::vector<CurvePaletteItem> items = {{TC::MorphType}, {TC::MorphEaseOut}, {TC::MorphEaseIn}};
    for (int type = 0; type < 5; ++type) {
        morph.selectCode(TC::MorphType, type);
        EXPECT_EQ(source.morphType, type);
        EXPECT_EQ(morph.strategyFor(source.morphType), expected[type]);
        morph.updatePaletteStates(items);
        EXPECT_EQ(items[0].value, type);
    }
    morph.selectCode(TC::MorphType, 9);
    // A value beyond the last type leaves the type at 4, so a strategy can still be found for it.
    EXPECT_EQ(source.morphType, 4);
    morph.selectCode(TC::MorphEaseOut, 30);
    morph.selectCode(TC::MorphEaseIn, 75);
    // Codes and palette carry the eases in percent, the curve stores them as fractions: 30 becomes
    // 0.3 and is shown as 30 again.
    EXPECT_FLOAT_EQ(source.morphEaseOut, 0.3f);
    EXPECT_FLOAT_EQ(source.morphEaseIn, 0.75f);
    morph.updatePaletteStates(items);
    EXPECT_EQ(items[1].value, 30);
    EXPECT_EQ(items[2].value, 75);
    morph.amount = 0.0f;
    morph.updateMorph(0.0f);
    // At amount 0 the audible curve has the same points as the source.
    EXPECT_EQ(ktest::pointsOf(*morph.getCurrentAudibleCurve()), ktest::pointsOf(source));
}

} // namespace unoshapesmorphcontrollertest
