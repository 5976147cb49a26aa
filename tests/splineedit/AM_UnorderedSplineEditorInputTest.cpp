// The curve editor's input: the drag travel handed to the tools, wheel zoom of the visible range
// (with a connected range slider), the right-button menu, hover help and the brush ring, and
// dropped curves.
#include "AM_UnorderedSplineEditorRig.h"
#include "controls/AM_View_RangeSlider.h"
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_GuiClipboard.h"

#include <gtest/gtest.h>

namespace TC = ToolCode;

namespace {

// A tool that keeps the travel it is handed.
class UnoTravelTool : public Abstract_UNO_Edit {
public:
    // Answers true, as a tool that handled the drag, and changes no curve.
    bool dragDelta(float dx, float dy) override {
        travel.push_back({dx, dy});
        return true;
    }
    std::vector<std::pair<float, float>> travel;
};

// Curve entries of one kind and text, as a drop or a clipboard offers them.
class UnoDropEntries : public UnoSpline::ClipboardEntries {
public:
    // Braces make vectors of one element each. With parentheses, kinds(kind) would instead build
    // as many zeros as the number says.
    UnoDropEntries(int kind, std::string text) : kinds{kind}, texts{std::move(text)} {}
    int entryCount() const override { return static_cast<int>(kinds.size()); }
    int entryKind(int index) const override { return kinds[static_cast<std::size_t>(index)]; }
    std::string entryBytes(int index) const override { return texts[static_cast<std::size_t>(index)]; }
    std::vector<int> kinds;
    std::vector<std::string> texts;
};

// Goes through the edit controller's own mapping, so a press at the result hits the point as that
// controller sees it.
UnoSpline::Vec2 unoScreenOf(AM_UnorderedSplineEditor& e, int point) {
    return e.getEditController().editMapping.toScreen(e.getEditCurve().points[point].XY);
}

} // namespace

TEST(AM_UnorderedSplineEditorInput, ADragHandsTheTravelSinceThePressOverMouseTravelWithYUp) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.5f}, {1, 0.2f}}, "Drag"));
    AM_UnorderedSplineEditor& e = *r.editor;
    r.paintOnce(); // the controller's tools and view
    const UnoSpline::Vec2 p = unoScreenOf(e, 1);
    ASSERT_TRUE(e.mouseDown(p.x, p.y, 0));
    UnoTravelTool spy;
    // Installed after the press, so the editor's own tool takes the press and the spy receives
    // only the drags.
    e.getEditController().setCurrentTool(&spy);
    e.mouseDrag(p.x + 100.0f, p.y - 50.0f, 0);
    ASSERT_EQ(spy.travel.size(), 1u);
    // The travel is divided by 200 pixels here: 100 / 200 = 0.5 across and 50 / 200 = 0.25 up.
    // Screen y grows downwards, so moving up by 50 pixels must come out positive.
    EXPECT_FLOAT_EQ(spy.travel[0].first, 0.5f);
    EXPECT_FLOAT_EQ(spy.travel[0].second, 0.25f);

    // "Mouse Travel" is the divisor.
    AM_ViewProperty props[3];
    e.listProperties(props, 3);
    ASSERT_TRUE(AM_View_Property::Property_string(props, 3, "Mouse Travel", "400"));
    // The mouse goes to the same place as before. The full travel comes again because it is
    // measured from the press and not from the previous drag; otherwise it would be zero.
    e.mouseDrag(p.x + 100.0f, p.y - 50.0f, 0);
    EXPECT_FLOAT_EQ(spy.travel[1].first, 0.25f);
    EXPECT_FLOAT_EQ(spy.travel[1].second, 0.125f);
    // The spy lives on this function's stack and is destroyed before the rig, so the controller
    // must let go of it first.
    e.getEditController().setCurrentTool(nullptr);
}

TEST(AM_UnorderedSplineEditorInput, DraggingAPointChangesTheBoundCurveParameter) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.5f}, {1, 0.2f}}, "Drag"));
    AM_UnorderedSplineEditor& e = *r.editor;
    r.paintOnce();
    const UnoSpline::Vec2 p = unoScreenOf(e, 1);
    ASSERT_TRUE(e.mouseDown(p.x, p.y, 0));
    e.mouseDrag(p.x, p.y - 50.0f, 0); // a quarter of the 200-pixel height up
    e.mouseUp(p.x, p.y - 50.0f, 0);
    const UnoSpline::Array stored = r.module.readCurve(0);
    ASSERT_EQ(stored.numPoints, 3);
    // 50 of 200 pixels add 0.25 to the starting height of 0.5.
    EXPECT_NEAR(stored.points[1].XY.y, 0.75f, 0.02f);
    EXPECT_NEAR(r.module.readPreListen().points[1].XY.y, 0.75f, 0.02f); // the audible curve too
}

TEST(AM_UnorderedSplineEditorInput, WheelZoomsTheVisibleRangeAndMovesAConnectedSlider) {
    kunoed::EditorRig r; // bounds x 0..420
    AM_UnorderedSplineEditor& e = *r.editor;
    // A negative wheel step zooms out. At full range there is nothing left to show, so the range
    // stays as it is.
    e.mouseWheel(200.0f, 50.0f, 0, -1.0f);
    EXPECT_FLOAT_EQ(e.getRangeLow(), 0.0f);
    EXPECT_FLOAT_EQ(e.getRangeHigh(), 1.0f);

    struct Case {
        const char* name;
        // The editor is 420 pixels wide, so its outer tenths are x below 42 and above 378. One
        // step in removes a quarter of the span: at an edge it all comes off the far side, in the
        // middle an eighth comes off each side.
        float x, low, high;
    } cases[] = {
        {"left tenth keeps the low end", 30.0f, 0.0f, 0.75f},
        {"right tenth keeps the high end", 400.0f, 0.25f, 1.0f},
        {"middle shrinks both sides", 210.0f, 0.125f, 0.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the whole curve, so that each case starts from the same span.
        e.rangeChanged(0.0f, 1.0f);
        e.mouseWheel(c.x, 50.0f, 0, 1.0f);
        EXPECT_FLOAT_EQ(e.getRangeLow(), c.low);
        EXPECT_FLOAT_EQ(e.getRangeHigh(), c.high);
    }
    e.rangeChanged(0.25f, 0.75f);
    // A single step out from a span of 0.5 must reach the full range without leaving 0..1.
    e.mouseWheel(200.0f, 50.0f, 0, -1.0f);
    EXPECT_FLOAT_EQ(e.getRangeLow(), 0.0f);
    EXPECT_FLOAT_EQ(e.getRangeHigh(), 1.0f);

    // Zooming in stops at the smallest span, so zooming out still brings the whole curve back.
    for (int i = 0; i < 200; ++i)
        e.mouseWheel(210.0f, 50.0f, 0, 1.0f);
    // Without this lower limit, repeated shrinking by a quarter would run the span down towards
    // zero, from which multiplying could hardly bring it back.
    EXPECT_GE(e.getRangeHigh() - e.getRangeLow(), e.getMinimumSpan());
    EXPECT_LT(e.getRangeHigh() - e.getRangeLow(), 0.02f);
    for (int i = 0; i < 10; ++i)
        e.mouseWheel(210.0f, 50.0f, 0, -1.0f);
    EXPECT_FLOAT_EQ(e.getRangeLow(), 0.0f);
    EXPECT_FLOAT_EQ(e.getRangeHigh(), 1.0f);

    auto* slider = r.module.add(new AM_View_RangeSlider(&r.module.viewMan, {0, 230, 420, 16}));
    // From here on the wheel has two things to keep in step: the editor's own range and the
    // slider's handles.
    slider->connectClient(&e, true);
    e.mouseWheel(30.0f, 50.0f, 0, 1.0f);
    EXPECT_EQ(e.rangeSlider, slider);
    EXPECT_FLOAT_EQ(slider->getHigh(), 0.75f);
    EXPECT_FLOAT_EQ(slider->getLow(), 0.0f);
}

TEST(AM_UnorderedSplineEditorInput, RightPressShowsTheControllersCommandsOrGoesOnAsAPress) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.8f}, {1, 0.2f}}, "Menu"));
    auto& e = *r.editor;
    r.paintOnce();
    // Button value 2 is the right button. The editor is painted first so that the controller has
    // its tools and view.
    EXPECT_TRUE(e.mouseDown(200.0f, 100.0f, 2));
    ASSERT_EQ(e.menusShown, 1);
    const std::vector<std::string> titles = {"Copy",    "CopySVG",  "Paste",     "",       "FlipX",
                                             "FlipY",   "Simplify", "SinOMatic", "LineUp", "DistributeX",
                                             "CleanUp", "",         "SelectAll"};
    EXPECT_EQ(e.menuTitles(), titles);
    // Each command is enabled as isItemEnabled answers for it.
    const std::pair<const char*, int> commands[] = {
        {"Copy", TC::Copy}, {"FlipY", TC::FlipY}, {"SelectAll", TC::SelectAll}, {"Paste", TC::Paste}};
    for (const auto& [command, code] : commands) {
        AM_Menu::Action* a = e.menuAction(command);
        ASSERT_NE(a, nullptr) << command;
        // The menu's disabled flag has to agree with isItemEnabled for the same code, or the menu
        // and that query would contradict each other.
        EXPECT_EQ(!(a->flags & AM_Menu::kDisabled), e.isItemEnabled(code, 1)) << command;
    }
    // Choosing an entry runs its code.
    AM_Menu::Action* flip = e.menuAction("FlipY");
    ASSERT_TRUE(flip->getCommandId() != 0);
    e.shown->invoke(flip->getCommandId());
    // The stored curve is read, not the editor's copy: the middle point goes from 0.8 to 1 - 0.8 =
    // 0.2.
    EXPECT_NEAR(r.module.readCurve(0).points[1].XY.y, 0.2f, 1e-5f);

    // With a guide chosen the guide entries come first, the passive one as a plain entry.
    e.itemClicked(TC::Guide1, 1);
    e.mouseDown(200.0f, 100.0f, 2);
    ASSERT_GE(e.menuTitles().size(), 2u);
    EXPECT_EQ(e.menuTitles()[0], "GuideToCurve");
    EXPECT_EQ(e.menuTitles()[1], "MaxTo");

    // The morph controller offers no menu: the press goes on with the right-button flag.
    e.itemClicked(TC::Morph, 1);
    ASSERT_EQ(e.getCurrentController(), &e.getMorphController());
    EXPECT_TRUE(e.mouseDown(200.0f, 100.0f, 2));
    // Still 2, one menu from the plain press and one with the guide. The press under the morph
    // controller added none.
    EXPECT_EQ(e.menusShown, 2);
}

TEST(AM_UnorderedSplineEditorInput, HoverCollectsHelpAndTheBrushRingShowsForPaintTools) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.module.writeCurve(0, kcurvemod::makeCurve({{0, 0.2f}, {0.5f, 0.8f}, {1, 0.2f}}, "Hover"));
    auto& e = *r.editor;
    e.getEditController().attach(&r.module.viewMan, nullptr);
    e.itemClicked(TC::Edit, 1);
    const UnoSpline::Vec2 p = unoScreenOf(e, 1);
    EXPECT_TRUE(e.mouseEntered(p.x, p.y));
    // Resting on a point collects one help entry, but the edit tool has no ring.
    EXPECT_EQ(e.getHelpCount(), 1);
    EXPECT_FALSE(e.isShowingRing());
    e.itemClicked(TC::Paint, 1);
    e.handleMouseMoved(100.0f, 100.0f);
    // Choosing the tool alone isn't what is tested: the ring is checked after a mouse move under
    // it.
    EXPECT_TRUE(e.isShowingRing());
    e.handleMouseExited();
    EXPECT_TRUE(log.contains("AM_UnorderedSplineEditor::handleMouseExited"));
    // Leaving the editor clears both the ring and the collected help, so neither stays behind once
    // the mouse is elsewhere.
    EXPECT_FALSE(e.isShowingRing());
    EXPECT_EQ(e.getHelpCount(), 0);
    e.itemClicked(TC::Shapes, 1);
    e.handleMouseMoved(100.0f, 100.0f);
    EXPECT_FALSE(e.isShowingRing());
}

TEST(AM_UnorderedSplineEditorInput, ADroppedCurveReplacesTheEditCurveAndReachesThePortWithTheNextEdit) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    auto& e = *r.editor;
    const UnoSpline::Array dropped =
        kcurvemod::makeCurve({{0, 0.9f}, {0.25f, 0.1f}, {0.75f, 0.9f}, {1, 0.1f}}, "Dropped");
    UnoDropEntries entries(20, dropped.toText(false)); // curve text
    // Counted before the drop, so that any send caused by the drop itself would show up.
    const int sends = r.module.sends("Crv", "Crv1");

    AM_DragDrop::SessionCore core;
    core.allowedEffects = AM_DropEffect::kOwnAction;
    AM_DragDrop::Session session(core);
    AM_ClipboardDropInfo info;
    e.getDropFeedback(info, session, entries);
    EXPECT_EQ(info.dropEffect, 1u);
    EXPECT_EQ(info.message, "Load Curve");
    UnoDropEntries nothing(5, "not a curve");
    e.getDropFeedback(info, session, nothing);
    EXPECT_EQ(info.dropEffect, 0u);
    // The session sees this change because it works on the core it was given. Curve text is now
    // offered for copying only, and the feedback requires kOwnAction.
    core.allowedEffects = AM_DropEffect::kCopy;
    e.getDropFeedback(info, session, entries);
    EXPECT_EQ(info.dropEffect, 0u);

    ASSERT_TRUE(e.dropContent(entries));
    EXPECT_EQ(e.getEditCurve().numPoints, 4);
    EXPECT_EQ(r.module.sends("Crv", "Crv1"), sends); // not sent by the drop
    // The parameter was never written in this test, so it still reads as a curve without points
    // while the editor already shows four.
    EXPECT_EQ(r.module.readCurve(0).numPoints, 0);
    e.itemClicked(TC::FlipX, 1); // the next edit sends the curves
    // Flipping mirrors the points and keeps their number, so a count of 4 proves that the dropped
    // curve was sent.
    EXPECT_EQ(r.module.readCurve(0).numPoints, 4);
}

TEST(AM_UnorderedSplineEditorInput, AWindowDragOfCurveTextIsDescribedAndDropped) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    const UnoSpline::Array dropped = kcurvemod::makeCurve({{0, 0.9f}, {0.5f, 0.5f}, {1, 0.1f}}, "Dragged");
    // Here the editor gets the curve from the content of the window's session, not from entries
    // passed in by the caller.
    AM_DragDrop::SessionCoreWin core;
    auto item = std::make_shared<AM_GuiClipboard::Item>();
    item->addText(20, dropped.toText(false));
    core.content.items.push_back(item);
    core.allowedEffects = AM_DropEffect::kOwnAction | AM_DropEffect::kCopy;
    AM_DragDrop::Session session(core);
    r.editor->dragEnter(session);
    EXPECT_EQ(core.currentDropInfo.dropEffect, 1u);
    EXPECT_EQ(core.currentDropInfo.message, "Load Curve");
    ASSERT_TRUE(r.editor->drop(session));
    EXPECT_EQ(r.editor->getEditCurve().numPoints, 3);
    EXPECT_NEAR(r.editor->getEditCurve().points[0].XY.y, 0.9f, 1e-5f);

    // A session that is not a window's carries no content: refused.
    AM_DragDrop::SessionCore bare;
    bare.allowedEffects = AM_DropEffect::kOwnAction;
    AM_DragDrop::Session plain(bare);
    r.editor->dragOver(plain);
    EXPECT_EQ(bare.currentDropInfo.dropEffect, 0u);
    EXPECT_FALSE(r.editor->drop(plain));
}

TEST(AM_UnorderedSplineEditorInput, ADropIsRefusedWhileASoundsetJobOrScanRuns) {
    // A view manager whose scan state the test can switch; it starts out busy.
    struct BusyViewMan : kvc::ControlViewMan {
        bool isPresetScanRunning() const override { return scanning; }
        bool scanning = true;
    };
    kcurvemod::CurveModuleRigT<BusyViewMan> module;
    auto* e = module.add(new AM_UnorderedSplineEditor(&module.viewMan, {0, 0, 420, 220}));
    const UnoSpline::Array dropped = kcurvemod::makeCurve({{0, 0.9f}, {1, 0.1f}}, "Dropped");
    UnoDropEntries entries(20, dropped.toText(false));
    EXPECT_FALSE(e->dropContent(entries));
    // The editor's starting curve has three points and the dropped one two, so the count tells
    // whether the drop went through.
    EXPECT_EQ(e->getEditCurve().numPoints, 3);
    module.viewMan.scanning = false;
    EXPECT_TRUE(e->dropContent(entries));
}

TEST(AM_UnorderedSplineEditorInput, TheEditMenuOffersCompatibleModulesAndAssigningOneBindsIt) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.module.writeDescriptor();
    // Descriptor and positions are written without binding the editor to the module, since the
    // menu entry is what should make the connection.
    r.module.writePositions(kcurvemod::usedPositions({0.0f, 1.0f}, 0));
    auto& vm = r.module.viewMan;
    vm.editMode = true;
    r.editor->buildEditMenu(10.0f, 10.0f, true);
    EXPECT_TRUE(log.contains("CompatibleModule: Curve Set"));
    ASSERT_FALSE(vm.items.empty());
    EXPECT_EQ(vm.items.front().text, r.editor->getName());
    // The entry carries the command id and a pointer, and both are passed on unchanged when it is
    // chosen below.
    const kvc::MenuItem* entry = vm.item("Curve Set");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, AM_UnorderedSplineEditor::kCompatibleModuleCommand);
    EXPECT_GE(vm.menusShown, 1);

    EXPECT_TRUE(
        r.editor->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, entry->id, entry->pointer));
    EXPECT_TRUE(log.contains("Assigning a compatible Module to SplineEditor"));
    // One command binds several ports: the descriptor at port 0, the positions at port 1 and the
    // curve being edited at port 3.
    EXPECT_EQ(r.boundName(0), "CurveMD");
    EXPECT_EQ(r.boundName(3), "Crv1"); // editCurveIndex 0: connected at once
    EXPECT_EQ(r.boundName(1), "CrvPos");

    // A menu entry carrying a palette code runs it.
    r.editor->handleEditCommand(0, 0, 0, true, AM_UnorderedSplineEditor::kCompatibleModuleCommand,
                                reinterpret_cast<void*>(static_cast<std::intptr_t>(TC::Help)));
    // The same command id serves two purposes here. The pointer argument holds a small tool code
    // cast to a pointer, and the editor must treat it as a number and not follow it.
    EXPECT_TRUE(r.editor->isShowingHelp());
}
