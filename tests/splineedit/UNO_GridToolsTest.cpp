/*
 * Checks the snapping grid and the tools that edit a curve in whole grid cells. A test builds a
 * curve, gives the tool the grid, presses by constructing a Gesture, feeds it drags and compares
 * the curve's points. Presses and drags land inside cells rather than on grid lines, so the
 * expected points show which cell edges the tool chose. The default grid has columns 1/16 wide and
 * rows 1/4 high.
 */
#include "splineedit/UNO_GridTools.h"
#include "splineedit/UNO_Shapes_EditController.h"

#include "ToolRig.h"

#include <gtest/gtest.h>

#include <string>

namespace unogridtoolstest {

using namespace ktool;

TEST(UNO_Grid_NormalizedAdjustable, SnapsToTheNearestLines) {
    const UNO_Grid_NormalizedAdjustable grid; // 16 x 4
    struct Case {
        Vec2 in;
        Vec2 out;
    };
    const Case cases[] = {
        {{0.30f, 0.40f}, {0.3125f, 0.5f}},     {{0.0f, 0.0f}, {0.0f, 0.0f}}, {{1.0f, 1.0f}, {1.0f, 1.0f}},
        {{0.34375f, 0.125f}, {0.3125f, 0.0f}}, // ties: the second candidate in x, the lowest row in y
        {{0.02f, 0.9f}, {0.0f, 1.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.in.x << ", " << k.in.y);
        expectVec(grid.snap(k.in, true, true), k.out);
    }
    expectVec(grid.snap({0.30f, 0.40f}, true, false), {0.3125f, 0.40f});
    expectVec(grid.snap({0.30f, 0.40f}, false, true), {0.30f, 0.5f});
    // Both borders count as lines, so 16 columns have 17 lines and 4 rows have 5.
    EXPECT_EQ(grid.columnCountTo(1.0f), 17);
    EXPECT_EQ(grid.rowLineCount(), 5);
}

TEST(UNO_Grid_NormalizedAdjustable, LabelsColumnsAndRowsTopDown) {
    const UNO_Grid_NormalizedAdjustable grid;
    char text[16];
    grid.columnLabel(3, text, sizeof text);
    EXPECT_STREQ(text, "0.19");
    // Row 1 is one row below the top, 1 - 1/4 = 0.75; row 4 is the bottom line.
    grid.rowLabel(1, text, sizeof text);
    EXPECT_STREQ(text, "0.75");
    grid.rowLabel(4, text, sizeof text);
    EXPECT_STREQ(text, "0.00");
}

class GridTools : public testing::Test {
protected:
    // The tools are given its address, so it has to outlive them; as a fixture member it does.
    UNO_Grid_NormalizedAdjustable grid;
};

TEST_F(GridTools, StepToolDrawsALineAtTheNearerRowEdge) {
    Array c = curveOf({{0, 0.2f}, {1, 0.2f}});
    UNO_Grid_Step_Tool tool;
    tool.setGrid(&grid);
    Gesture g(tool, c, {0.3f, 0.6f});
    g.drag({0.45f, 0.6f});
    // The step runs from the left edge of the pressed column to the right edge of the column under
    // the pointer. In y, 0.6 lies between 0.5 and 0.75 and is nearer to 0.5. Two points at each
    // edge keep the old level 0.2 outside the step.
    expectPoints(c, {{0, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.2f}, {1, 0.2f}});
    UnoSpline::Box r;
    ASSERT_TRUE(tool.overlayRect(r));
    EXPECT_FLOAT_EQ(r.x, 0.25f);
    EXPECT_FLOAT_EQ(r.width, 0.25f);
    g.release({0.45f, 0.6f});
    EXPECT_FALSE(tool.overlayRect(r));
}

TEST_F(GridTools, StepToolAddsNoPointsAtALevelAlreadyThere) {
    Array c = curveOf({{0, 0.5f}, {1, 0.5f}});
    UNO_Grid_Step_Tool tool;
    tool.setGrid(&grid);
    Gesture g(tool, c, {0.3f, 0.6f});
    g.drag({0.45f, 0.6f});
    expectPoints(c, {{0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}});
}

TEST_F(GridTools, MoveYLiftsAColumnWithVerticalStepsAtItsEdges) {
    Array c = curveOf({{0, 0.2f}, {1, 0.2f}});
    UNO_Grid_Move_Y_Tool tool;
    tool.setGrid(&grid);
    Gesture g(tool, c, {0.3f, 0.3f});
    g.drag({0.3f, 0.3f});
    expectPoints(c, {{0, 0.2f}, {1, 0.2f}}); // no vertical travel
    g.drag({0.3f, 0.55f});
    // The pointer rose by 0.25 since the press, which lifts the pressed column from 0.2 to 0.45.
    expectPoints(c, {{0, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.45f}, {0.3125f, 0.45f}, {0.3125f, 0.2f}, {1, 0.2f}});
    UnoSpline::Box r;
    ASSERT_TRUE(tool.overlayRect(r));
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.height, 1.0f);
}

TEST_F(GridTools, PlacingAFallingShapeWithAutoFlipFollowsTheDragDirection) {
    const std::vector<Array> shapes = UNO_Shapes_EditController::builtInShapes();
    const Array& falling = shapes[1];
    ASSERT_EQ(falling.numPoints, 2);
    ASSERT_FLOAT_EQ(falling.points[0].XY.y, 1.0f);
    struct Case {
        const char* what;
        Vec2 press, to;
        bool rises;
    };
    const Case cases[] = {
        {"dragged up: mirrored to rise", {0.3f, 0.3f}, {0.45f, 0.6f}, true},
        {"dragged down: falls", {0.3f, 0.6f}, {0.45f, 0.3f}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array c = curveOf({{0, 0}, {1, 0}});
        UNO_Place_A_Shape_Tool tool;
        tool.setGrid(&grid);
        tool.shape = &falling;
        Gesture g(tool, c, k.press);
        g.drag(k.to);
        // The cells span x 0.25..0.5 and y 0.25..0.75.
        const float start = c.evaluateAtX(0.2501f, false), end = c.evaluateAtX(0.4999f, false);
        // The samples sit just inside the span because the curve steps vertically at 0.25 and 0.5.
        EXPECT_NEAR(k.rises ? start : end, 0.25f, 0.01f);
        EXPECT_NEAR(k.rises ? end : start, 0.75f, 0.01f);
    }
}

TEST_F(GridTools, PlaceToolWithoutAShapeDoesNothing) {
    Array c = curveOf({{0, 0}, {1, 0}});
    UNO_Place_A_Shape_Tool tool;
    tool.setGrid(&grid);
    Gesture g(tool, c, {0.3f, 0.3f});
    g.drag({0.6f, 0.6f});
    expectPoints(c, {{0, 0}, {1, 0}});
}

} // namespace unogridtoolstest
