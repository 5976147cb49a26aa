// The paint schedule on its own: which rectangles the slots hand to the paint and in what order,
// what a bounds rectangle and the clip cut, the shut-down state, the counted redraw hold and the
// overlays it leaves out while held.
#include "gui/AM_ViewPaintSchedule.h"

#include "ViewInterfaceRig.h"
#include "gui/AM_ViewControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace viewpaintscheduletest {

// Queues rectangles in a schedule and drains them again, comparing what takeNextDirty hands out
// with literal rectangles. takeAll empties the slots through that call, and sameRect compares the
// four fields exactly, which works because the numbers used here are ones a float holds exactly.
// Each test builds its own schedule, and the table test builds one per case, so no slot, clip or
// hold count carries over. CoveringControl answers yes for whatever rectangle it is asked about,
// which leaves the schedule's own touching and hold checks to decide the overlay results.
bool sameRect(const AM_Rect& a, const AM_Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Ends only when takeNextDirty answers false, so it relies on each successful take freeing its
// slot. The vector keeps the order of the takes.
std::vector<AM_Rect> takeAll(AM_ViewPaintSchedule& schedule) {
    std::vector<AM_Rect> out;
    AM_Rect r;
    while (schedule.takeNextDirty(r))
        out.push_back(r);
    return out;
}

class CoveringControl : public AM_ViewControl {
public:
    CoveringControl(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {}
    const char* getTypeName() const override { return "Overlay"; }
    bool coversRect(const AM_Rect&) const override { return true; }
};

TEST(AM_ViewPaintSchedule, SlotsAreTakenInCircularOrderFromTheLastOneTaken) {
    AM_ViewPaintSchedule schedule;
    EXPECT_FALSE(schedule.hasDirtyRegion());
    // Gaps of 290 units lie between the three, so each is expected to keep a slot of its own
    // instead of joining a neighbour.
    const AM_Rect far[3] = {{0, 0, 10, 10}, {300, 0, 10, 10}, {600, 0, 10, 10}};
    for (const AM_Rect& r : far)
        schedule.invalidate(r, nullptr);
    EXPECT_TRUE(schedule.hasDirtyRegion());
    AM_Rect taken;
    ASSERT_TRUE(schedule.takeNextDirty(taken));
    EXPECT_TRUE(sameRect(taken, far[0]));
    ASSERT_TRUE(schedule.takeNextDirty(taken));
    EXPECT_TRUE(sameRect(taken, far[1]));
    // A rectangle in the free slot 0 waits for the slots after the last one taken.
    schedule.invalidate({2, 2, 4, 4}, nullptr);
    EXPECT_TRUE(sameRect(schedule.getSlot(0), AM_Rect{2, 2, 4, 4}));
    // Slots 0 and 1 have been taken, so the search goes on at slot 2 and then wraps round: far[2]
    // comes first and the 4 by 4 rectangle second, although its slot has the lower index.
    const std::vector<AM_Rect> rest = takeAll(schedule);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_TRUE(sameRect(rest[0], far[2]));
    EXPECT_TRUE(sameRect(rest[1], AM_Rect{2, 2, 4, 4}));
    EXPECT_FALSE(schedule.anySlotDirty());
}

TEST(AM_ViewPaintSchedule, BoundsAndClipCutWhatJoins) {
    struct Case {
        const char* what;
        AM_Rect given;
        bool withBounds;
        AM_Rect clip;
        bool taken;
        AM_Rect expected;
    };
    // A cut keeps the common part: 90 plus 30 reaches 120 but the bounds end at 100, so 10 by 10
    // is left, and a 50 wide rectangle against a clip starting at 40 also leaves 10. The one 0.5
    // wide is dropped whole although it lies inside the bounds.
    const Case cases[] = {
        {"inside", {10, 10, 20, 20}, true, {}, true, {10, 10, 20, 20}},
        {"cut to bounds", {90, 90, 30, 30}, true, {}, true, {90, 90, 10, 10}},
        {"outside the bounds", {120, 0, 10, 10}, true, {}, false, {}},
        {"no bounds", {120, 0, 10, 10}, false, {}, true, {120, 0, 10, 10}},
        {"under a pixel", {5, 5, 0.5f, 20}, true, {}, false, {}},
        {"cut to the clip", {0, 0, 50, 50}, true, {40, 40, 100, 100}, true, {40, 40, 10, 10}},
        {"outside the clip", {0, 0, 20, 20}, true, {40, 40, 10, 10}, false, {}},
    };
    const AM_Rect bounds{0, 0, 100, 100};
    for (const Case& c : cases) {
        AM_ViewPaintSchedule schedule;
        // A zero-width clip in the table means no clip at all. The pointer goes to the table's own
        // rectangle, which outlives the schedule of this round.
        if (c.clip.width > 0.0f) schedule.setPaintClip(&c.clip);
        schedule.invalidate(c.given, c.withBounds ? &bounds : nullptr);
        const std::vector<AM_Rect> taken = takeAll(schedule);
        // Has to stop the test on a wrong count, since taken[0] is read next.
        ASSERT_EQ(taken.size(), c.taken ? 1u : 0u) << c.what;
        if (c.taken) {
            EXPECT_TRUE(sameRect(taken[0], c.expected)) << c.what;
        }
    }
}

TEST(AM_ViewPaintSchedule, ReleasedItTakesNothingAndAnswersEmpty) {
    AM_ViewPaintSchedule schedule;
    schedule.invalidate({0, 0, 10, 10}, nullptr);
    // One rectangle is still queued here, so the checks below also show that pending work is
    // dropped, not just that new work is refused.
    schedule.release();
    EXPECT_FALSE(schedule.hasSlots());
    schedule.invalidate({0, 0, 10, 10}, nullptr);
    EXPECT_FALSE(schedule.anySlotDirty());
    EXPECT_TRUE(sameRect(schedule.getSlot(0), AM_Rect{}));
    AM_Rect r;
    EXPECT_FALSE(schedule.takeNextDirty(r));
    schedule.clearSlots(); // harmless
    EXPECT_EQ(schedule.getZLayerList(), nullptr);
}

TEST(AM_ViewPaintSchedule, TheHoldIsCountedAndReportsOnlyItsStartAndEnd) {
    AM_ViewPaintSchedule schedule;
    // The count runs 1, 2, 1, 0, stays at 0 for a release with nothing held, then returns to 1.
    // Only the moves from 0 to 1 and from 1 to 0 answer true; the nested hold, the inner release
    // and the surplus release answer false.
    const bool steps[] = {true, true, false, false, false, true};
    const bool changed[] = {true, false, false, true, false, true};
    const int counts[] = {1, 2, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(schedule.hold(steps[i]), changed[i]) << "step " << i;
        EXPECT_EQ(schedule.getHold(), counts[i]) << "step " << i;
    }
    // The last step left one hold open; this drops it without a matching release.
    schedule.clearHold();
    EXPECT_EQ(schedule.getHold(), 0);
}

TEST(AM_ViewPaintSchedule, OverlaysCoverOnlyWhereTheyTouchAndNotWhileHeld) {
    kgui::RecordingViewMan manager;
    AM_ViewPaintSchedule schedule;
    EXPECT_FALSE(schedule.overlaysCover({0, 0, 10, 10})) << "no table yet";
    CoveringControl overlay(&manager, {0, 0, 50, 50});
    // With the edit flag off the 50 by 50 bounds decide: 10, 10 lies inside, 50, 50 shares just
    // the corner, and 60, 60 is clear of them.
    overlay.setScriptPersistent(false);
    schedule.placeInZLayers(&overlay, false, nullptr);
    EXPECT_EQ(schedule.getZLayerIndex(&overlay), 0);
    EXPECT_TRUE(schedule.overlaysCover({10, 10, 5, 5}));
    EXPECT_TRUE(schedule.overlaysCover({50, 50, 5, 5})) << "touching edges count";
    EXPECT_FALSE(schedule.overlaysCover({60, 60, 5, 5}));
    overlay.setScriptPersistent(true);
    EXPECT_TRUE(schedule.overlaysCover({60, 60, 5, 5})) << "one with the edit flag touches everything";
    // The rectangle asked about next was covered before, so the false answer comes from the hold
    // alone.
    schedule.hold(true);
    EXPECT_FALSE(schedule.overlaysCover({10, 10, 5, 5}));
    schedule.hold(false);
    // Entered by hand so that forgetControl has two places to clear, the layer table and the
    // companion entry. The overlay is destroyed before the schedule, so a pointer left in either
    // would dangle.
    schedule.getZLayerCompanions()[0] = &overlay;
    schedule.forgetControl(&overlay);
    EXPECT_EQ(schedule.getZLayerIndex(&overlay), -1);
    EXPECT_EQ(schedule.getZLayerCompanions()[0], nullptr);
    EXPECT_FALSE(schedule.overlaysCover({10, 10, 5, 5}));
}

} // namespace viewpaintscheduletest
