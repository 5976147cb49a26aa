// The curve editor's navigation along the morph axis: neighbours by position, the timer following
// a new table, palette codes 4 and 5 with their states, morph mode needing a next slot, and the
// table sent back with the edited slot marked.
#include "AM_UnorderedSplineEditorRig.h"

#include <gtest/gtest.h>

namespace TC = ToolCode;

TEST(AM_UnorderedSplineEditorNavigation, AnEmptyTableNavigatesToSlotZeroAndLogsIt) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.module.writeDescriptor();
    r.bindDescriptor();
    r.ticks(2); // the module's table has no used slot
    EXPECT_EQ(r.editor->getEditCurveIndex(), 0);
    EXPECT_TRUE(log.contains("Positions[ editCurveIndex ].state == 0"));
    EXPECT_EQ(r.boundName(3), "Crv1");
    EXPECT_EQ(r.editor->getPositions()[0].state, kcurvemod::kSlotEditing);
}

TEST(AM_UnorderedSplineEditorNavigation, NeighboursFollowPositionsAndEqualPositionsKeepSlotOrder) {
    kunoed::EditorRig r;
    // Slots 0 and 2 share a position; slot 4 is unused.
    r.module.writeDescriptor();
    r.module.writePositions(
        kcurvemod::positionBytes({{0.5f, 1}, {0.2f, 1}, {0.5f, 1}, {0.9f, 1}, {0.1f, 0}}));
    r.bindDescriptor();
    r.ticks(2);
    struct Case {
        int slot, previous, next;
    } cases[] = {{1, -1, 0}, {0, 1, 2}, {2, 0, 3}, {3, 2, -1}, {4, -1, -1}, {31, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.editor->previousPosition(c.slot), c.previous) << c.slot;
        EXPECT_EQ(r.editor->nextPosition(c.slot), c.next) << c.slot;
    }
}

TEST(AM_UnorderedSplineEditorNavigation, ATableFromTheSelectorMovesTheEditSlotOnTheNextTick) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 0.5f, 1.0f}, 0);
    const UnoSpline::Array second = kcurvemod::makeCurve({{0, 0.4f}, {1, 0.6f}}, "Second");
    r.module.writeCurve(1, second);
    r.module.writePositions(kcurvemod::usedPositions({0.0f, 0.5f, 1.0f}, 1));
    EXPECT_EQ(r.editor->getEditCurveIndex(), 0); // only on the tick
    r.editor->timer();
    EXPECT_EQ(r.editor->getEditCurveIndex(), 1);
    EXPECT_EQ(r.editor->getMorphIndex(), 2);
    EXPECT_EQ(r.boundName(3), "Crv2");
    EXPECT_EQ(r.boundName(4), "Crv3");
    EXPECT_STREQ(r.editor->getEditCurve().name, "Second"); // delivered by the binding
}

TEST(AM_UnorderedSplineEditorNavigation, ARepeatedNavigationIsLoggedAndReconnectsOnlyWithoutAnEditCurve) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.editor->navigate(0, false);
    EXPECT_TRUE(log.contains("AM_UnorderedSplineEditor::navigate double navigate 0"));
    r.editor->AM_ViewControl::connectParameterPort(3, nullptr);
    r.editor->navigate(0, false);
    EXPECT_EQ(r.boundName(3), "Crv1"); // port 1 bound, port 3 not: connected again
}

TEST(AM_UnorderedSplineEditorNavigation, PaletteCodesMoveAlongTheAxisAndBroadcastTheTable) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 0.7f, 0.3f}, 0);
    const int sendsBefore = r.module.sends("Crv", "CrvPos");
    r.editor->itemClicked(TC::NextCurve, 1);
    EXPECT_TRUE(log.contains("ToolCode::NextCurve: 2"));
    EXPECT_EQ(r.editor->getEditCurveIndex(), 2);
    EXPECT_EQ(r.module.sends("Crv", "CrvPos"), sendsBefore + 1);
    const auto table = r.module.readPositions();
    EXPECT_EQ(table[2].state, kcurvemod::kSlotUsed | kcurvemod::kSlotEditing);
    EXPECT_EQ(table[0].state, kcurvemod::kSlotUsed);
    EXPECT_EQ(table[1].state, kcurvemod::kSlotUsed);
    EXPECT_FLOAT_EQ(table[1].position, 0.7f);

    r.editor->itemClicked(TC::PreviousCurve, 1);
    EXPECT_TRUE(log.contains("ToolCode::PreviousCurve: 0"));
    EXPECT_EQ(r.editor->getEditCurveIndex(), 0);
    r.editor->itemClicked(TC::PreviousCurve, 1); // nothing before slot 0
    EXPECT_TRUE(log.contains("ToolCode::PreviousCurve: -1"));
    EXPECT_EQ(r.editor->getEditCurveIndex(), 0);
}

TEST(AM_UnorderedSplineEditorNavigation, OnTheLastSlotNextAndMorphAreDisabledAndMorphFallsBackToEdit) {
    kunoed::EditorRig r;
    kcurvemod::DescriptorFields f;
    f.curveCount = 3;
    r.setUp({0.0f, 0.5f, 1.0f}, 1, f);
    r.editor->itemClicked(TC::Morph, 1);
    ASSERT_EQ(r.editor->getCurrentController(), &r.editor->getMorphController());
    r.editor->updateItems();
    EXPECT_TRUE(r.editor->findItem(TC::Morph)->selected);
    EXPECT_TRUE(r.editor->findItem(TC::NextCurve)->enabled);

    // In morph mode "NextCurve" needs a slot after the next one: slot 2 has none after it.
    r.editor->itemClicked(TC::NextCurve, 1);
    EXPECT_EQ(r.editor->getEditCurveIndex(), 1);

    // Back in edit mode the last slot is reached; no morph target there.
    r.editor->itemClicked(TC::Edit, 1);
    r.editor->itemClicked(TC::NextCurve, 1);
    EXPECT_EQ(r.editor->getEditCurveIndex(), 2);
    EXPECT_EQ(r.editor->getMorphIndex(), -1);
    EXPECT_EQ(r.boundName(4), "Crv3"); // kept from slot 1
    r.editor->updateItems();
    EXPECT_FALSE(r.editor->findItem(TC::NextCurve)->enabled);
    EXPECT_TRUE(r.editor->findItem(TC::PreviousCurve)->enabled);
    EXPECT_FALSE(r.editor->findItem(TC::Morph)->enabled); // index 2 of 3 curves
    r.editor->itemClicked(TC::Morph, 1);
    EXPECT_EQ(r.editor->getCurrentController(), &r.editor->getEditController());

    // A navigation that leaves morph mode without a target falls back to edit.
    r.editor->itemClicked(TC::PreviousCurve, 1);
    r.editor->itemClicked(TC::Morph, 1);
    ASSERT_EQ(r.editor->getCurrentController(), &r.editor->getMorphController());
    r.editor->navigate(2, false);
    EXPECT_EQ(r.editor->getCurrentController(), &r.editor->getEditController());
}
