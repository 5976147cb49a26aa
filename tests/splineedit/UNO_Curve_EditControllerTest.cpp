/*
 * Tool codes are sent to a fully wired edit controller, and the tests check what they switch: tool
 * bindings, snapping, guides, handles, menu contents, palette states and clipboard traffic.
 * selectCode is the common entry; a code may become the current tool, set an option or run a
 * function on a curve. Which curve is edited depends on the guide state: a guide can be chosen, so
 * that the edit curve shapes it, or active, so that the tools work on the guide and it shapes the
 * edit curve. Functions run from the context menu need contextPress first, because it records what
 * lies under the pointer.
 */
#include "ControllerRig.h"

#include "presetfile/AM_FileKind.h"
#include "spline/UnoSplineSvgWriter.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_ToolCode.h"

#include <gtest/gtest.h>

#include <map>

namespace unocurveeditcontrollertest {

using kcurve::screenOf;
using ktest::curveOf;
using UnoSpline::Array;
namespace TC = ToolCode;

// Holds the controller together with what it is given by address: the standard tools, grid,
// clipboard, colours and curves. The tests change these members directly and expect the controller
// to see the change without another setView.
class EditRig : public testing::Test {
protected:
    EditRig() {
        curve = curveOf({{0, 0.2f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {0.75f, 0.6f}, {1, 0.8f}});
        guide1 = curveOf({{0, 0.5f}, {1, 0.5f}});
        guide2 = curveOf({{0, 0.3f}, {1, 0.3f}});
        edit.standardTools = &standard;
        edit.setGrid(&grid);
        edit.clipboard = &clipboard;
        // Two guides are supplied, so Guide3 has no curve behind it.
        edit.guides = {&guide1, &guide2};
        edit.attach(&colours, nullptr);
        edit.setView({10, 10, 200, 100}, &curve, nullptr, 0, 1);
    }
    // Identifies a tool by its address, so a failed comparison prints a readable name. An unlisted
    // tool gives "?", which keeps it apart from an empty slot, "-".
    std::string nameOf(const Abstract_UNO_Edit* t) {
        const std::map<const Abstract_UNO_Edit*, std::string> names = {
            {nullptr, "-"},
            {&standard.pointTool, "point"},
            {&standard.selectionRectangle, "rectangle"},
            {&standard.pointToPoint, "p2p"},
            {&edit.paintTool, "paint"},
            {&edit.lTool, "L"},
            {&edit.sTool, "S"},
            {&edit.lSharpTool, "Lsharp"},
            {&edit.lPointyTool, "Lpointy"},
            {&edit.sSharpTool, "Ssharp"},
            {&edit.cutTool, "cut"},
            {&edit.addTool, "add"},
            {&edit.scaleTool, "scale"},
            {&edit.warpTool, "warp"},
            {&edit.multiplyTool, "multiply"},
            {&edit.rotateTool, "rotate"},
            {&edit.splitTool, "split"},
        };
        auto it = names.find(t);
        return it == names.end() ? "?" : it->second;
    }
    // Runs a function code as the context menu does, after a right press at the point.
    void runCode(int code, UnoSpline::Vec2 at = {110, 120}) {
        std::vector<int> codes;
        edit.contextPress(at, codes);
        edit.selectCode(code, 1);
    }

    kcurve::CurveColours colours;
    UNO_StandardTools standard;
    UNO_Grid_NormalizedAdjustable grid;
    kcurve::ClipboardRecorder clipboard;
    UNO_Curve_EditController edit;
    Array curve, guide1, guide2;
};

TEST_F(EditRig, BindsEachToolCodeToItsTools) {
    struct Row {
        int code;
        const char *point, *segment, *background;
    };
    const Row rows[] = {
        {TC::Select, "p2p", "-", "rectangle"},
        {TC::HSelect, "p2p", "-", "rectangle"},
        {TC::MoveXY, "point", "-", "rectangle"},
        {TC::MoveX, "point", "-", "rectangle"},
        {TC::MoveY, "point", "-", "rectangle"},
        {TC::ArrowTool, "point", "L", "rectangle"},
        {TC::AddPoints, "point", "cut", "add"},
        {TC::Paint, "paint", "-", "paint"},
        {TC::L, "point", "L", "rectangle"},
        {TC::S, "point", "S", "rectangle"},
        {TC::Lsharp, "point", "Lsharp", "rectangle"},
        {TC::Lpointy, "point", "Lpointy", "rectangle"},
        {TC::Ssharp, "point", "Ssharp", "rectangle"},
        {TC::Scale, "scale", "-", "rectangle"},
        {TC::Warp, "warp", "warp", "rectangle"},
        {TC::Multiply, "multiply", "multiply", "rectangle"},
        {TC::Rotate, "rotate", "rotate", "rectangle"},
        {TC::PointSplit, "split", "-", "rectangle"},
    };
    // Together with the check inside the loop this makes the table complete in both directions: a
    // code bound without a row here fails the count.
    EXPECT_EQ(edit.bindings.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(ToolCode::name(r.code));
        ASSERT_TRUE(edit.bindings.count(r.code));
        edit.selectCode(r.code, 1);
        EXPECT_EQ(edit.currentCode(), r.code);
        ToolBinding b;
        // One call answers two questions: the returned mapping tells which curve is being edited,
        // and b is filled with the tools for the current code.
        EXPECT_EQ(edit.activeMapping({0, 0}, b), &edit.editMapping);
        EXPECT_EQ(nameOf(b.pointTool), r.point);
        EXPECT_EQ(nameOf(b.segmentTool), r.segment);
        EXPECT_EQ(nameOf(b.backgroundTool), r.background);
        // Handles are not shown yet, so no handle tool is offered with any of these codes.
        EXPECT_EQ(b.handleTool, nullptr);
        EXPECT_EQ(b.morphVectorTool, nullptr);
    }
    for (int code : {TC::Q, TC::Pinch, TC::ForceGrid, TC::SmoothHandles}) {
        SCOPED_TRACE(ToolCode::name(code));
        edit.selectCode(TC::Paint, 1);
        // These codes have no binding. They are answered with true, but the current tool has to
        // stay what it was.
        EXPECT_TRUE(edit.selectCode(code, 1));
        EXPECT_EQ(edit.currentCode(), TC::Paint);
    }
    edit.selectCode(TC::Handles, 1);
    ToolBinding b;
    edit.activeMapping({0, 0}, b);
    // The handle tool comes from the Handles option, not from the table: Paint is still the
    // current code here.
    EXPECT_EQ(b.handleTool, &edit.handleTool);
}

TEST_F(EditRig, TheContextMenuListsGuideAndSelectionCodes) {
    const std::vector<int> always = {TC::Copy,    TC::CopySVG,  TC::Paste,     TC::Spacer, TC::FlipX,
                                     TC::FlipY,   TC::Simplify, TC::SinOMatic, TC::LineUp, TC::DistributeX,
                                     TC::CleanUp, TC::Spacer,   TC::SelectAll};
    const std::vector<int> guided = {TC::MaxTo,    TC::MinTo,    TC::ScaleBelow, TC::ScaleAbove,
                                     TC::CutAbove, TC::CutBelow, TC::PrintTo,    TC::Spacer};
    const std::vector<int> selection = {TC::SelectSimilar,
                                        TC::InvertSelection,
                                        TC::Spacer,
                                        TC::MoveSelectionLeft,
                                        TC::MoveSelectionRight,
                                        TC::ExpandSelectionLeft,
                                        TC::ExpandSelectionRight,
                                        TC::Spacer,
                                        TC::Delete};
    // Takes the first list by value, so the shared lists stay intact for the later comparisons.
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<int> codes;
    EXPECT_TRUE(edit.contextPress({110, 60}, codes));
    EXPECT_EQ(codes, always);

    // Value 0 chooses the guide without making it active. That brings in the guide operations, led
    // by the entry from curve to guide.
    edit.selectCode(TC::Guide1, 0); // chosen, not active
    codes.clear();
    edit.contextPress({110, 60}, codes);
    EXPECT_EQ(codes, join(join({TC::CurveToGuide}, guided), always));

    edit.selectCode(TC::Guide2, 1);
    // The edit curve has no selection at this moment, so the selection entries below must come
    // from the guide.
    guide2.points[0].flags |= UnoSpline::Selected; // the guide is the current curve now
    codes.clear();
    edit.contextPress({110, 60}, codes);
    EXPECT_EQ(codes, join(join(join({TC::GuideToCurve}, guided), always), selection));

    // The guide's point is still selected, but with guides off it no longer counts; the edit
    // curve's own point 2 now brings in the selection entries.
    edit.selectCode(TC::GuidesOff, 1);
    curve.points[2].flags |= UnoSpline::Selected;
    codes.clear();
    edit.contextPress({110, 60}, codes);
    EXPECT_EQ(codes, join(always, selection));
}

TEST_F(EditRig, SelectCodeSetsOptionsGuidesAndCurvature) {
    edit.selectCode(TC::GridSnapX, 1);
    EXPECT_TRUE(edit.snapX && !edit.snapY);
    // The snap codes replace each other: GridSnapY turns x off as well as turning y on. Both axes
    // together need GridSnapXY.
    edit.selectCode(TC::GridSnapY, 1);
    EXPECT_TRUE(!edit.snapX && edit.snapY);
    edit.selectCode(TC::GridSnapXY, 1);
    EXPECT_TRUE(edit.snapX && edit.snapY);
    edit.selectCode(TC::GridSnapXY, 0);
    EXPECT_TRUE(!edit.snapX && !edit.snapY);

    AM_Colour* green = colours.findColour("green");
    edit.selectCode(TC::Guide2, 1);
    EXPECT_TRUE(edit.guideChosen && edit.guideActive);
    EXPECT_EQ(edit.guideIndex, 1);
    EXPECT_EQ(edit.companionMapping.curve, &guide2);
    // An active guide also recolours the main curve's segments. Choosing a guide without
    // activating it brings the normal green back, as tested below.
    EXPECT_EQ(edit.mainPainter.segmentColour, colours.findColour("yellow"));
    ToolBinding b;
    EXPECT_EQ(edit.activeMapping({0, 0}, b), &edit.companionMapping); // the tools edit the guide
    edit.selectCode(TC::Guide3, 1);                                   // not supplied: only the colour follows
    EXPECT_EQ(edit.guideIndex, 1);
    EXPECT_EQ(edit.companionMapping.curve, &guide2);
    edit.selectCode(TC::Guide1, 0);
    EXPECT_TRUE(edit.guideChosen && !edit.guideActive);
    EXPECT_EQ(edit.mainPainter.segmentColour, green);
    edit.selectCode(TC::GuidesOff, 1);
    EXPECT_TRUE(!edit.guideChosen && !edit.guideActive);

    edit.selectCode(TC::Handles, 1);
    EXPECT_TRUE(edit.showHandles && edit.mainPainter.showHandles);

    // The order of the curvature values: the pointy L comes before the sharp one, unlike in the
    // binding table above.
    Abstract_UNO_Edit* const expected[5] = {&edit.lTool, &edit.sTool, &edit.lPointyTool, &edit.lSharpTool,
                                            &edit.sSharpTool};
    for (int v = 0; v < 5; ++v) {
        edit.selectCode(TC::CurvatureSelect, v);
        EXPECT_EQ(edit.bindings[TC::ArrowTool].segmentTool, expected[v]) << v;
    }
    // 7 is past the five values. The arrow tool must still have a valid segment tool, here the
    // fifth, which the loop set last.
    edit.selectCode(TC::CurvatureSelect, 7);
    EXPECT_EQ(edit.bindings[TC::ArrowTool].segmentTool, &edit.sSharpTool);

    edit.selectCode(TC::CloseShapeLeft, 1);
    // The mask 6 covers both closing flags. Comparing under it shows that setting one side has
    // removed the other, and that value 0 leaves neither.
    EXPECT_EQ(curve.curveFlags & 6u, unsigned(UnoSpline::CloseShapeLeft));
    edit.selectCode(TC::CloseShapeRight, 1);
    EXPECT_EQ(curve.curveFlags & 6u, unsigned(UnoSpline::CloseShapeRight));
    edit.selectCode(TC::CloseShapeRight, 0);
    EXPECT_EQ(curve.curveFlags & 6u, 0u);

    // Unknown codes, also those beyond the last defined one, are accepted and must leave the
    // options alone.
    const bool snap = edit.snapX;
    EXPECT_TRUE(edit.selectCode(103, 1));
    EXPECT_TRUE(edit.selectCode(TC::kLastCode + 50, 1));
    EXPECT_EQ(edit.snapX, snap);
}

TEST_F(EditRig, PaletteStatesFollowTheOptions) {
    edit.selectCode(TC::GridSnapX, 1);
    edit.selectCode(TC::Guide2, 1);
    edit.selectCode(TC::Handles, 1);
    edit.selectCode(TC::ArrowTool, 1);
    edit.selectCode(TC::CloseShapeRight, 1);
    std::vector<CurvePaletteItem> items;
    for (int code : {TC::GridSnapXY, TC::GridSnapX, TC::GridSnapY, TC::GX, TC::GuidesOff, TC::Guide1,
                     TC::Guide2, TC::Handles, TC::CurvatureSelect, TC::CloseShapeLeft, TC::CloseShapeRight,
                     TC::ArrowTool, TC::Delete})
        items.push_back({code});
    edit.updatePaletteStates(items);
    struct Row {
        int code;
        bool enabled, checked;
    };
    // Rows and items are matched by position, so both lists need the same order. With x snapping
    // alone, GridSnapX is checked and GridSnapXY is not. With Guide2 active, GuidesOff is checked
    // beside it.
    const Row rows[] = {
        {TC::GridSnapXY, true, false},     {TC::GridSnapX, true, true},
        {TC::GridSnapY, true, false},      {TC::GX, true, false},
        {TC::GuidesOff, true, true},       {TC::Guide1, true, false},
        {TC::Guide2, true, true},          {TC::Handles, true, true},
        {TC::CurvatureSelect, true, true}, {TC::CloseShapeLeft, true, false},
        {TC::CloseShapeRight, true, true}, {TC::ArrowTool, true, true},
        {TC::Delete, true, false},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(ToolCode::name(rows[i].code));
        EXPECT_EQ(items[i].enabled, rows[i].enabled);
        EXPECT_EQ(items[i].checked, rows[i].checked);
    }
    // Item 12 is Delete: a function is a push item and never shows as checked.
    EXPECT_TRUE(items[12].push);
}

TEST_F(EditRig, CopyAndPasteGoThroughTheClipboard) {
    // Two of the five points are selected, and the copied text read back must hold just those two.
    curve.points[1].flags |= UnoSpline::Selected;
    curve.points[2].flags |= UnoSpline::Selected;
    runCode(TC::Copy);
    ASSERT_EQ(clipboard.copied.kinds.size(), 1u);
    EXPECT_EQ(clipboard.copied.kinds[0], AM_FileKind::TqmScript);
    EXPECT_EQ(clipboard.copied.bytes[0], curve.toText(true));
    EXPECT_EQ(Array::fromText(clipboard.copied.bytes[0]).numPoints, 2);

    runCode(TC::CopySVG);
    // The recorder keeps earlier copies, so the SVG is the second entry and the script text stays
    // first.
    ASSERT_EQ(clipboard.copied.kinds.size(), 2u);
    EXPECT_EQ(clipboard.copied.kinds[1], AM_FileKind::SvgImage);
    EXPECT_EQ(clipboard.copied.bytes[1], AM_writeBezierCurveSvg(curve, 36, 7.0, true));

    EXPECT_FALSE(edit.prepareCode(TC::Paste, 1)); // nothing pasteable
    // Each kind is offered by itself, since one suitable kind on the clipboard has to be enough to
    // make Paste available.
    for (int kind : {AM_FileKind::TqmScript, AM_FileKind::SvgImage, AM_FileKind::Text}) {
        clipboard.toPaste = {};
        clipboard.toPaste.kinds = {kind};
        clipboard.toPaste.bytes = {""};
        EXPECT_TRUE(edit.prepareCode(TC::Paste, 1)) << kind;
    }
    clipboard.toPaste.kinds = {AM_FileKind::TqmScript};
    clipboard.toPaste.bytes = {curveOf({{0, 1}, {1, 0}}).toText(false)};
    // With the selection cleared, the paste replaces the whole curve: five points become the two
    // pasted ones.
    for (int i = 0; i < curve.numPoints; ++i)
        curve.points[i].flags &= UnoSpline::kClearSelectionMask;
    runCode(TC::Paste);
    ASSERT_EQ(curve.numPoints, 2);
    EXPECT_FLOAT_EQ(curve.points[0].XY.y, 1.0f);
    EXPECT_FLOAT_EQ(curve.points[1].XY.y, 0.0f);
    EXPECT_TRUE(edit.prepareCode(TC::Select, 0)); // bound codes are always available
    EXPECT_TRUE(edit.prepareCode(TC::Help, 1));   // and so is everything else
}

TEST_F(EditRig, DeleteFromTheMenuRemovesThePointUnderThePointer) {
    // Point 3 is selected while the menu opens over point 2. Delete has to take the point under
    // the pointer and leave the selected one, which moves down to index 2 and keeps its flag.
    curve.points[3].flags |= UnoSpline::Selected;
    runCode(TC::Delete, screenOf(0.5f, 0.1f));
    ASSERT_EQ(curve.numPoints, 4);
    EXPECT_FLOAT_EQ(curve.points[2].XY.x, 0.75f);
    EXPECT_TRUE(curve.points[2].has(UnoSpline::Selected));
}

TEST_F(EditRig, GuideOperationsNeedAChosenGuide) {
    const Array before = guide1;
    // No guide is chosen yet, so the operation has no second curve and must leave guide1 as it is.
    runCode(TC::MaxTo);
    EXPECT_EQ(ktest::pointsOf(guide1), ktest::pointsOf(before));
    edit.selectCode(TC::Guide1, 0); // chosen: the edit curve shapes the guide
    runCode(TC::MinTo);
    // MinTo raises the guide where the edit curve is higher. At x 0 the curve has 0.2, so 0.5
    // stays; at x 1 it has 0.8, so the guide rises to 0.8.
    EXPECT_NEAR(guide1.points[0].XY.y, 0.5f, 1e-6f);
    EXPECT_NEAR(guide1.points[1].XY.y, 0.8f, 1e-6f);
    edit.selectCode(TC::Guide1, 1); // active: the guide shapes the edit curve
    runCode(TC::MaxTo);
    // The guide now runs from 0.5 to 0.8, which makes 0.575 at x 0.25, and MaxTo lowers the edit
    // curve's 0.9 to that. The expected value therefore depends on the MinTo step before it.
    EXPECT_NEAR(curve.points[1].XY.y, 0.5f + 0.3f * 0.25f, 1e-5f);
}

} // namespace unocurveeditcontrollertest
