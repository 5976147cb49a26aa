/*
 * Presses, drags, releases and hovers go through a bare curve controller whose tools are
 * recorders, and the tests read back which tool was chosen and what it was told. The shared
 * fixture owns a flat three-point curve, the controller and five recorders. A press picks a tool
 * from the current binding, and the drags and the release that follow go to that tool. The
 * expected strings carry curve coordinates, because screen positions are converted before a tool
 * is called. The curve and its selection outlive a press within one test, so the order of presses
 * matters.
 */
#include "ControllerRig.h"

#include "splineedit/UNO_ToolCode.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace unocurvecontrollertest {

using kcurve::BareController;
using kcurve::RecordingTool;
using kcurve::screenOf;
using ktest::curveOf;
using ktest::selectedOf;
using UnoSpline::Array;
using UnoSpline::Vec2;

// Compares the whole recorded line, its four decimals included, anywhere in the log. It says
// nothing about order or repeats.
bool called(const RecordingTool& t, const std::string& line) {
    return std::find(t.calls.begin(), t.calls.end(), line) != t.calls.end();
}

class Dispatch : public testing::Test {
protected:
    Dispatch() {
        curve = curveOf({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}});
        // The handle and morph vector tests depend on this selection. A press without Shift on an
        // empty spot clears it, and it must then be set again.
        curve.points[1].flags |= UnoSpline::Selected | UnoSpline::HasMorphVector;
        curve.points[1].MV = {0.5f, 0.9f};
        // Curve x 0..1 covers pixels 10..210 and curve y 1..0 covers pixels 10..110, y growing
        // downwards, so curve point (0.5, 0.5) lies at pixel (110, 60).
        controller.setView({10, 10, 200, 100}, &curve, nullptr, 0, 1);
    }
    // Which tool got the press ("" for none), with the controller's answer.
    std::string pressWith(ToolBinding binding, Vec2 point, bool* answer = nullptr) {
        // Empties the fixture's own recorders and no others; a test that binds a local recorder
        // has to clear that one itself.
        for (RecordingTool* t : {&point_, &segment, &background, &handle, &morph})
            t->calls.clear();
        controller.binding = binding;
        const bool a = controller.mouseDown(point, false, false);
        if (answer) *answer = a;
        // A refused press leaves currentTool null. dynamic_cast passes null through, which gives
        // the empty name.
        auto* t = dynamic_cast<RecordingTool*>(controller.currentTool);
        return t ? t->name : "";
    }
    ToolBinding all() { return {&point_, &segment, &background, &handle, &morph}; }

    Array curve;
    BareController controller;
    RecordingTool point_{"point"}, segment{"segment"}, background{"background"}, handle{"handle"},
        morph{"morph"};
};

TEST_F(Dispatch, HandleThenMorphVectorThenPointThenSegmentThenBackground) {
    // On the straight segment from x 0 to 0.5 the second control point lies two thirds along, at
    // 0.5 * 2/3 = 1/3. That is the in-handle of point 1, and it lies on segment 0-1 too, so both
    // tools compete for this spot.
    const Vec2 handleAt = screenOf(1.0f / 3, 0.5f), mvAt = screenOf(0.5f, 0.9f),
               pointAt = screenOf(0.5f, 0.5f);
    const Vec2 segmentAt = screenOf(0.75f, 0.5f), emptyAt = screenOf(0.75f, 0.8f);
    ToolBinding noHandle = all();
    noHandle.handleTool = nullptr;
    ToolBinding noMorph = all();
    noMorph.morphVectorTool = nullptr;
    struct Case {
        const char* what;
        ToolBinding binding;
        Vec2 at;
        std::string tool;
        std::string firstCall;
    };
    // The cases share one curve, so the empty-area press has to stay last: it drops the selection
    // of point 1.
    const Case cases[] = {
        {"handle", all(), handleAt, "handle", "setHandle 1 0"},
        {"handle unbound: its segment", noHandle, handleAt, "segment", "setSegment 0 1"},
        {"morph vector", all(), mvAt, "morph", "setHandle 1 2"},
        {"a point goes to the morph vector tool", all(), pointAt, "morph", "setHandle 1 2"},
        {"point", noMorph, pointAt, "point", "setPoint 1"},
        {"segment", all(), segmentAt, "segment", "setSegment 1 2"},
        {"empty area", all(), emptyAt, "background", "mouseDown 0.7500 0.8000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bool answer = false;
        EXPECT_EQ(pressWith(k.binding, k.at, &answer), k.tool);
        EXPECT_TRUE(answer);
        auto* t = dynamic_cast<RecordingTool*>(controller.currentTool);
        ASSERT_NE(t, nullptr);
        ASSERT_FALSE(t->calls.empty());
        // The first call tells what was hit. setHandle gets the point and then 0 for the in-handle
        // or 2 for the morph vector; setSegment gets both end points. The background tool has
        // nothing to be told, so its log starts with the press itself.
        EXPECT_EQ(t->calls.front(), k.firstCall);
        // Addresses are compared because the tool must edit the viewed curve itself, not a copy.
        EXPECT_EQ(t->curve, &curve);
    }
    // A morph vector lying on the handle: the handle wins, and without a handle tool the morph vector.
    curve.points[1].MV = {1.0f / 3, 0.5f};
    curve.points[1].flags |= UnoSpline::Selected; // the empty press above cleared it
    EXPECT_EQ(pressWith(all(), handleAt), "handle");
    EXPECT_EQ(pressWith(noHandle, handleAt), "morph");
    curve.points[1].MV = {0.5f, 0.9f};
    // The morph vector tool refuses the curve's ends.
    bool answer = true;
    // The point tool is bound as well, yet a press refused by the morph vector tool is not passed
    // on to it.
    EXPECT_EQ(pressWith(all(), screenOf(0, 0.5f), &answer), "");
    EXPECT_FALSE(answer);
    EXPECT_TRUE(morph.calls.empty());
    // Nothing bound that applies: no tool.
    EXPECT_EQ(pressWith({&point_, nullptr, nullptr, nullptr, nullptr}, emptyAt, &answer), "");
    EXPECT_FALSE(answer);
}

TEST_F(Dispatch, PressesJustOutsideTheAreaStillReachTheTools) {
    ToolBinding b;
    b.backgroundTool = &background;
    bool answer = false;
    // On the left, 15 px outside still counts and 25 px does not. The bottom edge is tested
    // closer, with 19 px in and 21 px out, so the margin there ends at about 20 px.
    EXPECT_EQ(pressWith(b, {10 - 15, 60}, &answer), "background");
    EXPECT_TRUE(answer);
    EXPECT_EQ(pressWith(b, {10 - 25, 60}, &answer), "");
    EXPECT_FALSE(answer);
    EXPECT_EQ(pressWith(b, {110, 10 + 100 + 19}, &answer), "background");
    EXPECT_EQ(pressWith(b, {110, 10 + 100 + 21}, &answer), "");
}

TEST_F(Dispatch, TheGridCapturesWithinFivePixels) {
    UNO_Grid_NormalizedAdjustable grid; // lines every 12.5 px in x, 25 px in y
    controller.setGrid(&grid);
    RecordingTool snapping("snapping", "P");
    ToolBinding b;
    b.backgroundTool = &snapping;
    struct Case {
        Vec2 at;
        const char* got;
    };
    // The line x = 0.25 lies at pixel 10 + 0.25 * 200 = 60. At pixel 66 it is 6 px away and the
    // next line, at 72.5, is 6.5 px away, so the raw (66 - 10) / 200 = 0.28 comes through. Each
    // axis decides for itself: the last row snaps x and leaves y raw.
    const Case cases[] = {
        {{65, 60}, "mouseDown 0.2500 0.5000"}, // 5 px from x = 0.25
        {{66, 60}, "mouseDown 0.2800 0.5000"}, // 6 px: raw
        {{60, 65}, "mouseDown 0.2500 0.5000"}, // 5 px from y = 0.5
        {{60, 66}, "mouseDown 0.2500 0.4400"},
    };
    for (const Case& k : cases) {
        snapping.calls.clear();
        pressWith(b, k.at);
        ASSERT_FALSE(snapping.calls.empty());
        EXPECT_EQ(snapping.calls.back(), k.got);
    }
    controller.snapX = controller.snapY = false;
    snapping.calls.clear();
    pressWith(b, {65, 60});
    // With snapping off, the pixel that was caught before gives its raw (65 - 10) / 200 = 0.275,
    // though the grid is still set.
    EXPECT_EQ(snapping.calls.back(), "mouseDown 0.2750 0.5000");
}

TEST_F(Dispatch, ShiftClickDeselectsAPointAndItsTwinAndStartsNoTool) {
    Array closed = curveOf({{0, 0.5f}, {0.5f, 0.2f}, {1, 0.5f}}, UnoSpline::CloseShapeLeft);
    ktest::selectPositions(closed, {0, 2});
    controller.setView({10, 10, 200, 100}, &closed, nullptr, 0, 1);
    ToolBinding b;
    b.pointTool = &point_;
    controller.binding = b;
    // The closed shape ties the last point to the first, so a Shift-click on point 2 must deselect
    // point 0 too. The answer is false even though the click changed the selection, since no tool
    // takes over.
    EXPECT_FALSE(controller.mouseDown(screenOf(1, 0.5f), true, false));
    EXPECT_TRUE(selectedOf(closed).empty());
    EXPECT_TRUE(point_.calls.empty());

    ktest::selectPositions(closed, {0, 2});
    EXPECT_TRUE(controller.mouseDown(screenOf(0.5f, 0.2f), false, false)); // unselected, no Shift
    EXPECT_EQ(selectedOf(closed), (std::vector<int>{1}));
    EXPECT_TRUE(called(point_, "setPoint 1"));
    // selectPositions adds to the selection. Point 1 is still selected from the press before,
    // which is why the next press finds it selected and the result holds 0, 1 and 2.
    ktest::selectPositions(closed, {0, 2});
    EXPECT_TRUE(controller.mouseDown(screenOf(0.5f, 0.2f), false, false)); // selected: the selection stays
    EXPECT_EQ(selectedOf(closed), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(controller.mouseDown(screenOf(0.5f, 0.2f), true, false));
    EXPECT_EQ(selectedOf(closed), (std::vector<int>{0, 2}));
    EXPECT_EQ(controller.currentTool, nullptr);
}

TEST_F(Dispatch, AnEmptyPressClearsTheSelectionUnlessShifted) {
    ToolBinding b;
    b.backgroundTool = &background;
    controller.binding = b;
    controller.mouseDown(screenOf(0.75f, 0.8f), true, false);
    EXPECT_EQ(selectedOf(curve), (std::vector<int>{1}));
    controller.mouseDown(screenOf(0.75f, 0.8f), false, false);
    EXPECT_TRUE(selectedOf(curve).empty());
}

TEST_F(Dispatch, MoveYGivesAConstrainedToolThePressXAndNoDx) {
    RecordingTool constrained("constrained", "A");
    RecordingTool free("free");
    // Entries without tools are enough for these codes to be accepted as the current code further
    // down.
    controller.bindings[ToolCode::MoveX] = controller.bindings[ToolCode::MoveXY] = {};
    for (RecordingTool* tool : {&constrained, &free}) {
        controller.bindings[ToolCode::MoveY].backgroundTool = tool;
        controller.selectCode(ToolCode::MoveY, 1);
        EXPECT_FALSE(controller.allowX);
        ToolBinding b;
        b.backgroundTool = tool;
        pressWith(b, screenOf(0.25f, 0.8f));
        // The deltas are handed over as given, not worked out from the positions: y goes from 0.8
        // to 0.4 in the end, yet the tools log the passed -0.2.
        controller.mouseDrag(screenOf(0.5f, 0.6f), 0.25f, -0.1f);
        controller.mouseDrag(screenOf(0.75f, 0.4f), 0.5f, -0.2f);
        controller.mouseUp(screenOf(0.75f, 0.4f), true);
    }
    // The tool made with "A" is held to the press x of 0.25 and gets a dx of 0. The tool made
    // without it gets the pointer unchanged, although allowX is false for both.
    EXPECT_TRUE(called(constrained, "mouseDrag 0.2500 0.6000"));
    EXPECT_TRUE(called(constrained, "mouseDrag 0.2500 0.4000"));
    EXPECT_TRUE(called(constrained, "dragDelta 0.0000 -0.2000"));
    EXPECT_TRUE(called(constrained, "mouseUp 0.2500 0.4000"));
    EXPECT_TRUE(called(free, "mouseDrag 0.7500 0.4000"));
    EXPECT_TRUE(called(free, "dragDelta 0.5000 -0.2000"));
    controller.selectCode(ToolCode::MoveX, 1);
    EXPECT_TRUE(controller.allowX);
    EXPECT_FALSE(controller.allowY);
    controller.selectCode(ToolCode::MoveXY, 0);
    EXPECT_TRUE(controller.allowX && controller.allowY);
    EXPECT_EQ(controller.currentCode(), ToolCode::MoveX); // value 0 keeps the code
}

TEST_F(Dispatch, EveryDragStepStartsFromThePressAndEndsSanitized) {
    RecordingTool restoring("restoring", "R");
    restoring.onDragStep = [](Array& c) {
        c.points[1].XY.y += 0.1f;
        // Writes just past the used points, so the array needs room beyond numPoints.
        c.points[c.numPoints] = c.points[c.numPoints - 1]; // a duplicate the repair removes
        ++c.numPoints;
    };
    ToolBinding b;
    b.backgroundTool = &restoring;
    pressWith(b, screenOf(0.75f, 0.8f));
    controller.mouseDrag(screenOf(0.8f, 0.8f), 0.05f, 0);
    controller.mouseDrag(screenOf(0.9f, 0.8f), 0.15f, 0);
    // Two steps each add 0.1, but y ends at 0.6 and not 0.7, because the second step starts again
    // from the curve as it was at the press.
    EXPECT_NEAR(curve.points[1].XY.y, 0.6f, 1e-6f);
    EXPECT_EQ(curve.numPoints, 3);
    // A release without drag whose click is taken does not reach mouseUp.
    restoring.clickAnswer = true;
    pressWith(b, screenOf(0.75f, 0.8f));
    controller.mouseUp(screenOf(0.75f, 0.8f), false);
    EXPECT_TRUE(called(restoring, "click"));
    EXPECT_FALSE(called(restoring, "mouseUp 0.7500 0.8000"));
    EXPECT_FALSE(controller.pressHit.pointHit || controller.pressHit.segmentHit);
}

TEST_F(Dispatch, HoverHelpNamesWhatLiesUnderThePointer) {
    for (RecordingTool* t : {&point_, &segment, &background, &handle, &morph})
        t->helpText = t->name + " help";
    controller.binding = all();
    struct Case {
        Vec2 at;
        const char* tool;
        int kind, action;
    };
    const Case cases[] = {
        {screenOf(1.0f / 3, 0.5f), "handle", 2, 9},   {screenOf(0.5f, 0.9f), "morph", 3, 10},
        {screenOf(0.5f, 0.5f), "point", 0, 7},        {screenOf(0.75f, 0.5f), "segment", 1, 8},
        {screenOf(0.75f, 0.8f), "background", 4, 13},
    };
    // Hovering need not agree with pressing: over (0.5, 0.5) the point tool is asked for help,
    // while a press there with the same binding goes to the morph vector tool.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        for (RecordingTool* t : {&point_, &segment, &background, &handle, &morph})
            t->calls.clear();
        const std::vector<HelpEntry>& help = controller.collectHelp(k.at);
        ASSERT_EQ(help.size(), 1u);
        EXPECT_EQ(std::string(help[0].text), std::string(k.tool) + " help");
        EXPECT_EQ(help[0].actionKind, k.action);
        EXPECT_EQ(help[0].cursorName, std::string("Cursor.") + k.tool);
        for (RecordingTool* t : {&point_, &segment, &background, &handle, &morph})
            EXPECT_EQ(t->calls.size(), t->name == k.tool ? 1u : 0u) << t->name;
        if (k.tool == std::string("handle")) {
            EXPECT_EQ(handle.calls.front(), "getHelp 2");
        }
    }
    // A tool that supplies no text adds no entry, so the list is empty rather than holding a blank
    // line.
    background.helpText.clear();
    EXPECT_TRUE(controller.collectHelp(screenOf(0.75f, 0.8f)).empty());
}

TEST_F(Dispatch, PaletteStatesOfBoundAndFunctionCodes) {
    controller.bindings[ToolCode::Select] = {};
    controller.bindings[ToolCode::Paint] = {};
    controller.functionTools[ToolCode::SelectAll] = std::make_unique<UNO_Function_Tool>(0, [](Array&) {});
    controller.selectCode(ToolCode::Paint, 1);
    std::vector<CurvePaletteItem> items = {
        {ToolCode::Select}, {ToolCode::Paint}, {ToolCode::SelectAll}, {ToolCode::Help}, {103}};
    // Checked beforehand so that an update which wrongly reset these two items would show.
    items[3].checked = items[4].checked = true;
    controller.updatePaletteStates(items);
    EXPECT_TRUE(items[0].enabled && items[0].selectable && !items[0].checked);
    EXPECT_TRUE(items[1].enabled && items[1].selectable && items[1].checked);
    EXPECT_TRUE(items[2].enabled && items[2].push && !items[2].checked);
    EXPECT_TRUE(!items[3].enabled && items[3].checked); // other codes are left as they are
    EXPECT_TRUE(!items[4].enabled && items[4].checked);
    const int before = controller.currentCode();
    // Codes with neither a binding nor a function are still answered with true; the unchanged
    // current code is what shows they had no effect.
    EXPECT_TRUE(controller.selectCode(103, 1));
    EXPECT_TRUE(controller.selectCode(200, 1));
    EXPECT_EQ(controller.currentCode(), before);
}

} // namespace unocurvecontrollertest
