/*
 * Drives drag-and-drop decisions and rectangle fitting with small tables of inputs and exact
 * results. A Session works on the SessionCore it is given, so these tests act through one and read
 * the outcome from the other. Choosing an effect writes the same value to three places: the return
 * value, the caller's drop info and the core's current drop info. The core also notes whether the
 * visible description changed, and a reset clears the drag but leaves the pointer state.
 */
#include "foundation/AM_DropEffect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DropCase {
    uint32_t offered;
    uint32_t allowed;
    bool moveByDefault;
    bool control;
    uint32_t expected;
};

} // namespace

TEST(AM_DragDrop, ChooseDropEffectFollowsFlagAndControlKey) {
    // Offered and allowed are bit masks, and only a bit in both can win: 1 against 2|4 gives 0, a
    // refusal. With 2|4 on both sides the flag picks 2 and Control swaps that to 4; without the
    // flag it is the reverse. Sharing bit 8 alone still gives 0.
    const DropCase cases[] = {
        {1, 1 | 2 | 4, true, false, 1},       {1, 1 | 2 | 4, false, true, 1},
        {1, 2 | 4, true, false, 0},           {2 | 4, 2 | 4, true, false, 2},
        {2 | 4, 2 | 4, true, true, 4},        {2 | 4, 2 | 4, false, false, 4},
        {2 | 4, 2 | 4, false, true, 2},       {16 | 32, 16 | 32, true, false, 32},
        {16 | 32, 16 | 32, false, false, 16}, {8, 8, true, false, 0},
        {64 | 1, 64 | 1, false, false, 1},    {2 | 4 | 1, 1, true, false, 1},
    };
    for (const DropCase& c : cases) {
        AM_DragDrop::SessionCore core;
        core.allowedEffects = c.allowed;
        // Shift is held in each case, so Control has to be tested as a bit, not by comparing the
        // whole modifier value.
        core.modifiers = (c.control ? AM_DragModifier::kControl : 0) | AM_DragModifier::kShift;
        // 99 is no expected result, so a call that forgets to store its choice fails even where 0
        // is due.
        core.currentDropInfo.dropEffect = 99;
        AM_DragDrop::Session session(core);
        AM_ClipboardDropInfo info;
        info.dropEffect = 99;
        uint32_t chosen = AM_DragDrop::chooseDropEffect(info, session, c.offered, c.moveByDefault);
        EXPECT_EQ(chosen, c.expected) << c.offered << " " << c.allowed << " " << c.moveByDefault << c.control;
        EXPECT_EQ(info.dropEffect, c.expected);
        EXPECT_EQ(core.currentDropInfo.dropEffect, c.expected);
    }
}

TEST(AM_DragDrop, DropFlagKeepsTheLowEightBits) {
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session(core);
    // 257 is 256 + 1, so the low eight bits leave 1. 255 must come back as 255, not as -1.
    session.setDropFlag(257);
    EXPECT_EQ(session.getDropFlag(), 1u);
    session.setDropFlag(255);
    EXPECT_EQ(core.dropFlag, 255);
}

TEST(AM_DragDrop, DescriptionChangesOnlyWhenItDiffers) {
    AM_DragDrop::SessionCore core;
    EXPECT_EQ(core.currentDropInfo.message, "Not Allowed") << "a drag starts refused";
    core.describe("Not Allowed", "");
    EXPECT_FALSE(core.descriptionChanged);
    core.describe("Copy to %1", "Pads");
    EXPECT_TRUE(core.descriptionChanged);
    core.descriptionChanged = false;
    core.describe("Copy to %1", "Pads");
    EXPECT_FALSE(core.descriptionChanged);
    core.describe("Copy to %1", "Leads");
    EXPECT_TRUE(core.descriptionChanged);

    // A new chosen action changes it too; the same one does not.
    core.descriptionChanged = false;
    core.allowedEffects = 4;
    AM_DragDrop::Session session(core);
    AM_ClipboardDropInfo info;
    AM_DragDrop::chooseDropEffect(info, session, 4, false);
    EXPECT_TRUE(core.descriptionChanged);
    core.descriptionChanged = false;
    AM_DragDrop::chooseDropEffect(info, session, 4, false);
    EXPECT_FALSE(core.descriptionChanged);
}

TEST(AM_DragDrop, ResetReturnsToIdleKeepingThePointer) {
    AM_DragDrop::SessionCore core;
    core.state = AM_DragDrop::SessionCore::kPlatformDrag;
    core.allowedEffects = 63;
    core.x = 12.0f, core.modifiers = AM_DragModifier::kAlt;
    core.describe("Move", "x");
    core.droppedHere = true;
    core.dropFlag = 3;
    core.reset();
    EXPECT_EQ(core.state, AM_DragDrop::SessionCore::kIdle);
    EXPECT_EQ(core.allowedEffects, 0u);
    EXPECT_EQ(core.currentDropInfo.message, "Not Allowed");
    EXPECT_FALSE(core.descriptionChanged);
    EXPECT_FALSE(core.droppedHere);
    EXPECT_EQ(core.dropFlag, 0);
    EXPECT_EQ(core.x, 12.0f);
    EXPECT_EQ(core.modifiers, AM_DragModifier::kAlt);
}

TEST(AM_fitRectAspect, PlacesByOrientation) {
    struct Case {
        AM_Rect picture, frame, expected;
    };
    // A wide picture fills the frame's width: 3x2 in 10x10 gets height 6.67, cut to 6, and y = (10
    // - 6) / 2 = 2. A tall one fills the height and may stick out: 10x20 in 31x100 becomes 50
    // wide, and x = -9.5 goes down to -10. Square, empty and NaN pictures take the frame as it is.
    const Case cases[] = {
        {{0, 0, 20, 10}, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {{0, 0, 3, 2}, {0, 0, 10, 10}, {0, 2, 10, 6}},
        {{0, 0, 10, 7}, {0, 0, 10, 10}, {0, 1, 10, 7}},
        {{0, 0, 10, 20}, {0, 0, 31, 100}, {-10, 0, 50, 100}},
        {{9, 9, 32, 32}, {5, 5, 64, 48}, {5, 5, 64, 48}},
        {{0, 0, 0, 5}, {0, 0, 10, 10}, {5, 0, 0, 10}},
        {{0, 0, 0, 0}, {1, 2, 10, 10}, {1, 2, 10, 10}},
        {{0, 0, NAN, 5}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        AM_Rect r = c.picture;
        AM_fitRectAspect(r, c.frame);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}
