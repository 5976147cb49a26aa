// The display over a real engine: press rules by range and mode, the value menu, drags, the wheel,
// the target menu of a reference and the beam, through the control rig's recorded menu table.
#include "DisplayRig.h"
#include "engine/AM_ModulationMenu.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_ViewHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace displaytest {

using kdisplay::DisplayRig;

// Drives displays with presses, drags, wheel turns and menu commands, and reads the results from
// the parameter values and the menu the rig records. A press fills that menu; a test then picks an
// item and hands its id, sometimes with its pointer, back through handleEditCommand, which sets a
// parameter. The ids of value items hold 27 in the low 16 bits and a number in the high 16, such
// as the distance from the minimum or a parameter id.
constexpr std::uint32_t kRight = 2;

TEST(AM_View_Display, LeftPressOpensTheMenuOrStartsADragByRangeAndMode) {
    struct Case {
        const char* parameter;
        std::int32_t mode;
        bool menu;
    };
    // R49 and R50 sit on the two sides of the automatic limit: a range of 49 still opens a menu,
    // 50 starts a drag. The other rows show a forced mode winning over the range in both
    // directions.
    const Case cases[] = {
        {"R49", AM_View_Display::kAuto, true},        {"R50", AM_View_Display::kAuto, false},
        {"R50", AM_View_Display::kForceMenu, true},   {"R49", AM_View_Display::kForceDrag, false},
        {"Wave", AM_View_Display::kForceDrag, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " mode " + std::to_string(c.mode));
        DisplayRig r;
        AM_View_Display* d = r.display("Sel", c.parameter);
        d->setDragMode(c.mode);
        const int shown = r.rig.viewMan.menusShown;
        EXPECT_TRUE(d->mouseDown(20, 15, 0));
        EXPECT_EQ(r.rig.viewMan.menusShown - shown, c.menu ? 1 : 0);
        EXPECT_EQ(d->isDragging(), !c.menu);
    }
}

TEST(AM_View_Display, RightPressListsValuesOnlyForSmallRangesOrIterateThenTheLearnItems) {
    struct Case {
        const char* parameter;
        bool iterate;
        std::size_t values;
    };
    // R39 and R40 sit on the two sides of the limit: 40 values, 0 to 39, are still listed, while
    // 41 are left out unless iterate is on.
    for (const Case& c : {Case{"R39", false, 40}, Case{"R40", false, 0}, Case{"R40", true, 41}}) {
        SCOPED_TRACE(c.parameter);
        DisplayRig r;
        AM_View_Display* d = r.display("Sel", c.parameter);
        d->setIterate(c.iterate);
        d->mouseDown(20, 15, kRight);
        std::size_t values = 0;
        for (const kvc::MenuItem& item : r.rig.viewMan.items)
            if ((item.id & 0xffffu) == AM_View_Display::kKindValue) ++values;
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(r.rig.viewMan.menusShown, 1);
        // The learn items follow the values.
        ASSERT_FALSE(r.rig.viewMan.items.empty());
        EXPECT_NE(r.rig.viewMan.items.back().id & 0xffffu, AM_View_Display::kKindValue);
    }
}

TEST(AM_View_Display, IterateStepsAndWrapsFromMaxToMin) {
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Bank");
    d->setIterate(true);
    r.set("Sel", "Bank", 13);
    // Bank runs from 10 to 14. The first press steps from 13 to 14; the second finds the maximum
    // and goes round to 10.
    d->mouseDown(20, 15, 0);
    EXPECT_EQ(r.value("Sel", "Bank"), 14.0f);
    d->mouseDown(20, 15, 0);
    EXPECT_EQ(r.value("Sel", "Bank"), 10.0f);
    EXPECT_EQ(r.rig.viewMan.menusShown, 0);
}

TEST(AM_View_Display, TheValueMenuLeavesHiddenValuesOutAndChoosingSetsTheValue) {
    ktest::LogCapture log;
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Wave");
    r.set("Sel", "Wave", 2);
    d->mouseDown(20, 15, 0);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Sine", "Square", "Noise"}));
    const kvc::MenuItem* square = r.rig.viewMan.item("Square");
    ASSERT_NE(square, nullptr);
    // Value 1 is hidden, so Square stands second in the menu yet keeps 2 in its id. Choosing by
    // position would set the wrong value.
    EXPECT_EQ(square->id, (2u << 16) | 27u);
    EXPECT_EQ(square->flags & 0x60000u, 0x60000u); // the current value is checked
    EXPECT_EQ(r.rig.viewMan.item("Noise")->flags & 0x60000u, 0x20000u);

    EXPECT_TRUE(d->handleEditCommand(0, 0, 0, true, r.rig.viewMan.item("Noise")->id, nullptr));
    EXPECT_EQ(r.value("Sel", "Wave"), 3.0f);
    EXPECT_TRUE(log.contains("AM_View_Display::ParameterValueSet ( 0, &inValue ); 3.00"));

    // A hidden value set from elsewhere still shows its text.
    r.set("Sel", "Wave", 1);
    r.rig.vi.extern_setParameter(r.rig.vi.idOf("Sel", "Wave"),
                                 r.rig.vi.getParameterValue(r.rig.vi.idOf("Sel", "Wave")), false);
    EXPECT_EQ(d->valueText(d->getCurrentValue()), "#hidden");
}

TEST(AM_View_Display, MenuIdsCountFromTheMinimumAndUpsideDownListsFromTheTop) {
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Bank");
    d->setMenuUpsideDown(true);
    d->mouseDown(20, 15, 0);
    const auto items = r.rig.viewMan.itemsOf(0);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items.front().text, "14");
    // The id holds the distance from the minimum and not the position: 14 - 10 = 4, though the
    // item comes first. The last item is 10, at distance 0, so its id is plain 27.
    EXPECT_EQ(items.front().id, (4u << 16) | 27u);
    EXPECT_EQ(items.back().id, 27u);
    d->handleEditCommand(0, 0, 0, true, items.front().id, nullptr);
    EXPECT_EQ(r.value("Sel", "Bank"), 14.0f);
}

TEST(AM_View_Display, AValueOutsideTheRangeShowsItsNumberInsteadOfReadingPastTheNames) {
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Wave");
    for (const auto& [v, text] : std::vector<std::pair<float, std::string>>{
             {-1.0f, "-1"}, {4.0f, "4"}, {1000.0f, "1000"}, {0.0f, "Sine"}, {3.0f, "Noise"}})
        EXPECT_EQ(d->valueText(v), text) << v;
}

// A billion values, an infinite and a NaN range: no names are built (the table's bound is 4096),
// the value shows as a number, and the menu and the wheel stay bounded.
TEST(AM_View_Display, ARangeBeyondTheValueNameBoundBuildsNoNamesAndShowsNumbers) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    DisplayRig r([&](ktest::TestEngine& e) {
        // The module is found below as Big, the part of its title before the colon. Bound has
        // exactly 4096 values, 0 to 4095, and so sits right on the limit, where names are still
        // built.
        e.addModule(new ktest::TestModule(&e, "Big: Wide",
                                          {kdisplay::integer("Bound", "At the bound", 0, 4095),
                                           kdisplay::integer("Huge", "Huge", 0, 1.0e9f),
                                           kdisplay::integer("Inf", "Endless", -inf, inf),
                                           kdisplay::integer("NaN", "Unset", nan, nan, nan)}));
    });
    EXPECT_EQ(r.display("Big", "Bound")->getValueNameCells().size(), 4096u);
    for (const char* name : {"Huge", "Inf", "NaN"}) {
        SCOPED_TRACE(name);
        AM_View_Display* d = r.display("Big", name);
        EXPECT_TRUE(d->getValueNameCells().empty());
        EXPECT_EQ(d->valueText(5.0f), "5");
        d->mouseDown(20, 15, kRight);
        EXPECT_LT(r.rig.viewMan.itemsOf(0).size(), 64u);
    }
}

TEST(AM_View_Display, ADragMustTravelAWholeValueAndNormedTravelSpansTheRange) {
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "R50");
    r.set("Sel", "R50", 20);
    r.rig.vi.refreshAllParameters();
    d->mouseDown(20, 100, 0);
    // Half a unit is less than a whole value, so nothing changes yet, but the display keeps the
    // travel: the next half unit completes the step from 20 to 21.
    d->mouseDrag(20, 99.5f, 0);
    EXPECT_EQ(r.value("Sel", "R50"), 20.0f);
    d->mouseDrag(20, 99.0f, 0); // together a whole unit up
    EXPECT_EQ(r.value("Sel", "R50"), 21.0f);
    d->mouseDrag(20, 200.0f, 0);
    EXPECT_EQ(r.value("Sel", "R50"), 0.0f); // clamped

    // 50 % of the 400-unit root: 200 units cover the range of 50.
    d->setNormedMouseTravel(50);
    d->mouseDown(20, 300, 0);
    // 100 of the 200 units are half the range, so the value goes from 0 to 25; the next 100 take
    // it to 50.
    d->mouseDrag(20, 200, 0);
    EXPECT_EQ(r.value("Sel", "R50"), 25.0f);
    d->mouseDrag(20, 100, 0);
    EXPECT_EQ(r.value("Sel", "R50"), 50.0f);
}

TEST(AM_View_Display, TheWheelMakesOneUndoStepPerGestureAndStopsAtTheRangeEnd) {
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Bank");
    r.set("Sel", "Bank", 12);
    r.rig.vi.refreshAllParameters();
    d->mouseWheel(0, 0, 0, 1);
    d->mouseWheel(0, 0, 0, 3); // clamped to one step
    EXPECT_EQ(r.value("Sel", "Bank"), 14.0f);
    d->mouseWheel(0, 0, 0, 1); // at the end: nothing
    EXPECT_EQ(r.value("Sel", "Bank"), 14.0f);
    // Ending the gesture closes the undo step. The turns before it share one title, so a single
    // undo goes back past both changes to 12.
    d->endParameterGesture();
    EXPECT_EQ(r.rig.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    ASSERT_TRUE(r.rig.viewMan.undo());
    EXPECT_EQ(r.value("Sel", "Bank"), 12.0f);
}

TEST(AM_View_Display, AnUnassignedReferenceShowsNoneAndTheTargetMenuGroupsModules) {
    DisplayRig r;
    AM_View_Display* d = r.display("MM", "Tgt");
    r.set("MM", "Tgt", -1);
    r.rig.vi.refreshAllParameters();
    EXPECT_EQ(d->valueText(d->getCurrentValue()), "none");
    d->mouseDown(20, 15, kRight);
    const kvc::MenuItem* unassign = r.rig.viewMan.item("not assigned");
    ASSERT_NE(unassign, nullptr);
    // The high half, 0xffff, is -1 in 16 bits, the value a reference holds when it has no target;
    // the low half, 0x1b, is the usual 27.
    EXPECT_EQ(unassign->id, 0xffff001bu);
    EXPECT_EQ(unassign->flags & 0x60000u, 0x60000u);
    const std::int32_t osc = r.rig.viewMan.submenu({"Oscillator"});
    ASSERT_GE(osc, 0);
    const auto items = r.rig.viewMan.itemsOf(osc);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Pitch");
    // Here the high half carries the target's parameter id, because a reference stores the id of
    // the parameter it points to.
    EXPECT_EQ(items[0].id, (static_cast<std::uint32_t>(r.rig.vi.idOf("Osc", "Pitch")) << 16) | 27u);
    EXPECT_GE(r.rig.viewMan.submenu({"Filter"}), 0);
    EXPECT_LT(r.rig.viewMan.submenu({"Main Output"}), 0);

    // Choosing a target sets it; 65535 unassigns again.
    d->handleEditCommand(0, 0, 0, true, items[1].id, nullptr);
    EXPECT_EQ(r.value("MM", "Tgt"), static_cast<float>(r.rig.vi.idOf("Osc", "Fine")));
    EXPECT_EQ(d->valueText(d->getCurrentValue()), "Osc: Fine Tune");
    d->handleEditCommand(0, 0, 0, true, AM_View_Display::kUnassignId, nullptr);
    EXPECT_EQ(r.value("MM", "Tgt"), -1.0f);
}

TEST(AM_View_Display, CompanionsOfAMatrixTargetGetSubMenusAndAreSetAsAlienParameters) {
    ktest::LogCapture log;
    DisplayRig r;
    AM_View_Display* d = r.display("MM", "Tgt");
    d->mouseDown(20, 15, kRight);
    const std::int32_t amount = r.rig.viewMan.submenu({"Amount"});
    ASSERT_GE(amount, 0);
    const auto items = r.rig.viewMan.itemsOf(amount);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_GE(r.rig.viewMan.submenu({"Polarity"}), 0);
    // The item belongs to Amt and not to the display's own parameter, so its pointer is passed
    // along with the id. The third item sets Amt to 2, and Tgt must stay at -1.
    d->handleEditCommand(0, 0, 0, true, items[2].id, items[2].pointer);
    EXPECT_TRUE(log.contains("Display sets alien parameter!"));
    EXPECT_EQ(r.value("MM", "Amt"), 2.0f);
    EXPECT_EQ(r.value("MM", "Tgt"), -1.0f);
}

TEST(AM_View_Display, ADisplayBoundToAnotherModulesReferenceIsNoMatrixTarget) {
    ktest::LogCapture log;
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Wave");
    EXPECT_FALSE(d->isModMatrixTarget());
    EXPECT_TRUE(log.contains("Not a Modmatrix target Waveform"));
}

TEST(AM_View_Display, ABeamDroppedOnATargetDisplaySetsTheReference) {
    DisplayRig r;
    AM_View_Display* source = r.display("MM", "Tgt", {10, 10, 64, 12});
    AM_View_Display* target = r.display(nullptr, nullptr, {200, 100, 64, 12});
    target->connectParameter("target", "Osc", "Pitch", nullptr);
    source->mouseDown(20, 15, 0);
    EXPECT_TRUE(source->isBeamDragging());
    source->mouseDrag(220, 105, 0);
    EXPECT_EQ(AM_View_Display::getBeamTarget(), target);
    const AM_Rect& beam = AM_View_Display::getBeamRect();
    // The beam's rectangle has to enclose both ends, from the source's left edge at 10 to the
    // target's right edge at 200 + 64 = 264.
    EXPECT_LE(beam.x, 10.0f);
    EXPECT_GE(beam.x + beam.width, 264.0f);
    // The z-layer pass draws the beam where copyBounds says, far beyond the display itself.
    AM_Rect drawn{};
    source->copyBounds(&drawn);
    EXPECT_EQ(drawn.x, beam.x);
    EXPECT_EQ(drawn.width, beam.width);
    EXPECT_GT(drawn.width, source->getBounds().width);
    // The drag layer marks the target: a disc in the target's middle, off the beam and its end mark.
    r.rig.viewMan.addNamedColour("ModMatrixBeamOver", 0x00ff00ffu);
    AM_AGG_Context layer(300, 200);
    layer.clear();
    source->paintInZLayer(layer);
    // The target's middle is (232, 106). The pixel three rows below it lies in the disc; the one
    // at x 262, 30 further right, does not. The index is row times row length plus column, so the
    // row length counts pixels and not bytes.
    EXPECT_EQ(layer.getPixels()[109 * layer.getRowLength() + 232] & 0xff00ff00u, 0xff00ff00u);
    EXPECT_EQ(layer.getPixels()[109 * layer.getRowLength() + 262], 0u); // the target's end, outside the disc
    source->mouseUp(220, 105, 0);
    EXPECT_FALSE(source->isBeamDragging());
    EXPECT_EQ(r.value("MM", "Tgt"), static_cast<float>(r.rig.vi.idOf("Osc", "Pitch")));
    // The beam target is static and so shared by the displays; if the release did not clear it,
    // the finished drag would leave its target behind for the next one.
    EXPECT_EQ(AM_View_Display::getBeamTarget(), nullptr);
}

TEST(AM_View_Display, AMissingClientPaneIsLogged) {
    ktest::LogCapture log;
    DisplayRig r;
    AM_View_Display* d = r.display("Sel", "Wave");
    d->readProperty("clientpane", 1, "Pages");
    EXPECT_EQ(d->getClientPane(), nullptr);
    EXPECT_TRUE(log.contains("WOOOPS... " + std::string(d->getName()) +
                             " wants clientpane Pages, but it doesn't exist...\n"));
}

TEST(AM_View_Display, AWideSourceSelectorListsTheProductsModulationMenuAndOpensAtTheCurrentSource) {
    static const char* const items[] = {"default", "-", "5", "3", "40", "-", "9"};
    const AM_ModulationMenuTexts table{items, 7};
    AM_registerNameTableEntry("ModulationMenu", "", &table);
    // Takes the table out again on leaving the test, also when a failed ASSERT returns early. It
    // is declared after the table and so destroyed before it, which keeps the registry from
    // holding a pointer to a dead local.
    struct Withdraw {
        ~Withdraw() { AM_registerNameTableEntry("ModulationMenu", "", nullptr); }
    } withdraw;
    DisplayRig r;
    AM_View_Display* d = r.display("Mod", "Src");
    r.set("Mod", "Src", 3);
    d->mouseDown(20, 15, 0); // a wide selector always opens its menu
    std::vector<std::int32_t> ids;
    for (const kvc::MenuItem& item : r.rig.viewMan.itemsOf(0))
        ids.push_back(item.flags & 0x80000u ? -1 : static_cast<std::int32_t>(item.id >> 16));
    // "default" is the selector's default (4); 40 lies beyond its range.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{4, -1, 5, 3, -1, 9}));
    EXPECT_EQ(r.texts()[0], "default");
    // Positions count from 1 and include the separator: default, separator, 5, 3 makes the checked
    // item the fourth.
    EXPECT_EQ(r.rig.viewMan.preselected, 4); // the checked "3"
    EXPECT_EQ(r.rig.viewMan.sortedAtItem, -1);
    EXPECT_EQ(d->valueText(9.0f), r.texts()[5]);
    // The wheel walks the menu's order.
    r.set("Mod", "Src", 5);
    r.rig.vi.extern_setParameter(r.rig.vi.idOf("Mod", "Src"),
                                 r.rig.vi.getParameterValue(r.rig.vi.idOf("Mod", "Src")), false);
    // From 5 the wheel goes to 3, the next entry in the menu, and not to 6, the next number.
    d->mouseWheel(20, 15, 0, 1.0f);
    EXPECT_EQ(r.value("Mod", "Src"), 3.0f);

    // Without the table the selector lists its values.
    AM_registerNameTableEntry("ModulationMenu", "", nullptr);
    AM_View_Display* plain = r.display("Mod", "Src", {10, 40, 64, 12});
    plain->mouseDown(20, 45, 0);
    EXPECT_EQ(r.rig.viewMan.itemsOf(0).size(), 29u);

    // The value list is handed out for kind 0 only, and only by a display that has one.
    ASSERT_NE(d->getValueList(0), nullptr);
    // The first display keeps its list although the table has been withdrawn by now, while plain,
    // connected after that, has none. The 7 entries are one more than the items the menu showed.
    EXPECT_EQ(d->getValueList(0)->size(), 7u);
    EXPECT_EQ(d->getValueList(0)->front().value, 4);
    EXPECT_EQ(d->getValueList(1), nullptr);
    EXPECT_EQ(plain->getValueList(0), nullptr);
}

TEST(AM_View_Display, TheSortRequestComesAfterTheValuesAndBeforeTheLearnItems) {
    for (const bool sort : {false, true}) {
        DisplayRig r;
        AM_View_Display* d = r.display("Sel", "Wave");
        d->setSortMenu(sort);
        d->mouseDown(20, 15, kRight);
        // Three values and the separator, then the learn items.
        EXPECT_EQ(r.rig.viewMan.sortedAtItem, sort ? 4 : -1);
        EXPECT_GT(r.rig.viewMan.items.size(), 4u);
    }
}

TEST(AM_View_Display, AnIterateDragPaintsItsValueOnMatchingNeighbours) {
    DisplayRig r;
    AM_View_Display* painter = r.display("Sel", "Wave", {10, 10, 64, 12});
    // This neighbour matches the painter in size and in the first letter of its parameter. The
    // next differs in the letter alone, and the last in its height, 20 against 12, so the test
    // shows that either difference by itself blocks the painting.
    AM_View_Display* same = r.display("Mod", "Wav2", {80, 10, 64, 12});
    AM_View_Display* otherLetter = r.display("Mod", "Xav", {150, 10, 64, 12});
    AM_View_Display* otherSize = r.display("Mod", "Wav3", {220, 10, 64, 20});
    painter->setIterate(true);
    r.set("Sel", "Wave", 1);
    r.rig.vi.extern_setParameter(r.rig.vi.idOf("Sel", "Wave"),
                                 r.rig.vi.getParameterValue(r.rig.vi.idOf("Sel", "Wave")), false);
    painter->mouseDown(20, 15, 0); // steps to 2
    ASSERT_EQ(r.value("Sel", "Wave"), 2.0f);
    for (AM_View_Display* over : {same, otherLetter, otherSize}) {
        const AM_Rect b = over->getBounds();
        painter->mouseDrag(b.x + 5, b.y + 5, 0);
    }
    // The release falls on the last neighbour, so letting go there must not write to it either.
    painter->mouseUp(230, 15, 0);
    EXPECT_EQ(r.value("Mod", "Wav2"), 2.0f);
    EXPECT_EQ(r.value("Mod", "Xav"), 0.0f);
    EXPECT_EQ(r.value("Mod", "Wav3"), 0.0f);
    EXPECT_EQ(r.value("Sel", "Wave"), 2.0f);
}

} // namespace displaytest
