// The dirty-rectangle accumulator, the paint of dirty regions on an offscreen window context
// (checked on pixels), the z-layer table and the redraw hold.
#include "ViewManInputRig.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using kvm::Editor;
using kvm::Log;
using kvm::PaintControl;

constexpr std::uint32_t kOld = 0xFFFF0000u; // 0xAARRGGBB of the colour painted before a test's paint

// The %g format prints 10 as "10" and 0.5 as "0.5", so the expected strings in the cases stay
// short and exact.
std::string rectText(const AM_Rect& r) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g,%g,%g,%g", static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    return buffer;
}

std::vector<std::string> filledSlots(const Editor& e) {
    std::vector<std::string> out;
    for (int i = 0; i < AM_ViewMan::kDirtySlots; ++i) {
        const AM_Rect r = e.manager->getDirtySlot(i);
        // A slot smaller than one unit of area counts as empty. Slots are listed in table order,
        // so the cases check which slot a rectangle landed in as well as its size.
        if (r.width * r.height >= 1.0f) out.push_back(rectText(r));
    }
    return out;
}

struct DirtyCase {
    const char* what;
    std::vector<AM_Rect> rects;
    AM_Rect paintClip;
    std::vector<std::string> expected;
};

class ViewManDirtySlots : public ::testing::TestWithParam<DirtyCase> {};

// Each case feeds its rectangles in order into a fresh 1000 by 1000 view without drawing in
// between, because a draw would empty the slots.
TEST_P(ViewManDirtySlots, Accumulate) {
    const DirtyCase& c = GetParam();
    Editor e(1000.0f, 1000.0f);
    e.show();
    // A paint clip of zero width stands for no clip in these cases, so the manager's own default
    // stays in force.
    if (c.paintClip.width > 0.0f) e.manager->setPaintClipRect(&c.paintClip);
    for (const AM_Rect& r : c.rects)
        e.manager->invalidateRect(&r);
    EXPECT_EQ(filledSlots(e), c.expected) << c.what;
}

// Squares of 10 units set 100 apart: joining any two would cover far more than both together, so
// each keeps its own slot. Eight of them fill the table.
std::vector<AM_Rect> farRow(int n) {
    std::vector<AM_Rect> rects;
    for (int i = 0; i < n; ++i)
        rects.push_back({i * 100.0f, 0.0f, 10.0f, 10.0f});
    return rects;
}

std::vector<std::string> farRowText(int n) {
    std::vector<std::string> out;
    for (const AM_Rect& r : farRow(n))
        out.push_back(rectText(r));
    return out;
}

// Merging weighs added area. In the first case the squares are 2 units apart and their union is 22
// by 10, or 220 against 200 separately, so they share a slot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewManDirtySlots,
    ::testing::Values(
        DirtyCase{"neighbours join", {{0, 0, 10, 10}, {12, 0, 10, 10}}, {}, {"0,0,22,10"}},
        DirtyCase{"inside a slot changes nothing", {{0, 0, 100, 100}, {10, 10, 5, 5}}, {}, {"0,0,100,100"}},
        DirtyCase{"a slot inside is replaced", {{10, 10, 5, 5}, {0, 0, 100, 100}}, {}, {"0,0,100,100"}},
        DirtyCase{"far ones take their own slots", farRow(8), {}, farRowText(8)},
        DirtyCase{"a ninth far one widens the slot of least growth",
                  [] {
                      auto r = farRow(8);
                      // All eight slots are taken, so this one must join an existing slot, and the
                      // nearest, at x 700, grows least.
                      r.push_back({705, 20, 30, 30});
                      return r;
                  }(),
                  {},
                  [] {
                      auto t = farRowText(7);
                      // The union of 700,0,10,10 and 705,20,30,30 runs from x 700 to 735 and y 0
                      // to 50, hence 35 by 50.
                      t.push_back("700,0,35,50");
                      return t;
                  }()},
        DirtyCase{"clipped away by the top view", {{2000, 2000, 10, 10}, {995, 0, 0.5f, 10}}, {}, {}},
        DirtyCase{"clipped away by the paint clip", {{100, 100, 10, 10}}, {0, 0, 50, 50}, {}},
        DirtyCase{"cut by the paint clip", {{40, 40, 20, 20}}, {0, 0, 50, 50}, {"40,40,10,10"}}));

TEST(ViewManPaint, OneDrawPaintsAtMostEightSlotsInCircularOrder) {
    Editor e(1000.0f, 1000.0f);
    std::vector<PaintControl*> c;
    for (int i = 0; i < 8; ++i)
        c.push_back(
            e.add(("c" + std::to_string(i)).c_str(), {i * 100.0f + 50.0f, 500.0f, 10.0f, 10.0f}, 0xFF00FFu));
    e.show();
    auto painted = [&] {
        Log order;
        // Lines for the top view are skipped, since it is painted along with each region.
        // Characters 6 and 7 of "paint c0" are the control's name.
        for (const auto& line : e.log)
            if (line.rfind("paint c", 0) == 0) order.push_back(line.substr(6, 2));
        e.log.clear();
        return order;
    };
    for (int i : {0, 1, 2})
        c[i]->invalidate();
    e.manager->draw(nullptr);
    EXPECT_EQ(painted(), (Log{"c0", "c1", "c2"}));
    // The next draw starts at the slot painted last and wraps round.
    for (int i : {4, 5, 6, 7})
        c[i]->invalidate();
    e.manager->draw(nullptr);
    // The first draw ended at slot 2. The new rectangles fill the free slots from the start: c4 to
    // c7 go into slots 0 to 3. Painting begins at slot 2 with c6, then c7, and wraps round to c4
    // and c5.
    EXPECT_EQ(painted(), (Log{"c6", "c7", "c4", "c5"}));
    EXPECT_TRUE(filledSlots(e).empty());
}

// A dirty rectangle in layout units and the device columns that must change because of it, both
// ends included.
struct WidenCase {
    float scale;
    AM_Rect dirty;
    int firstX, lastX; // device columns repainted on row y
    int y;
};

class ViewManPaintWidening : public ::testing::TestWithParam<WidenCase> {};

// The dirty area grows to whole device pixels and then by one on each side. At scale 1, x 10 to 20
// covers columns 10 to 19 and repaints 9 to 20. At the edges of the view the extra pixel is cut
// off, so 0 to 5 repaints columns 0 to 5.
TEST_P(ViewManPaintWidening, RepaintsWholeDevicePixelsPlusOne) {
    const WidenCase& w = GetParam();
    Editor e(100.0f, 60.0f, w.scale);
    e.show();
    AM_AGG_Context& context = e.context();
    context.setClipRect({0, 0, 100, 60});
    // The colour is given with alpha last, so 0xFF0000FF is opaque red. Read back with alpha first
    // it is kOld, and a pixel still holding it was not repainted.
    context.setColourHex(0xFF0000FFu);
    context.fillRect({0, 0, 100, 60});
    e.manager->invalidateRect(&w.dirty);
    e.manager->draw(nullptr);
    // Two columns beyond each end are checked as well, clamped to the bitmap, so painting too much
    // fails just as painting too little does.
    for (int x = std::max(w.firstX - 2, 0); x <= std::min(w.lastX + 2, context.getWidth() - 1); ++x) {
        const bool inside = x >= w.firstX && x <= w.lastX;
        EXPECT_EQ(e.pixel(x, w.y), inside ? 0xFF202020u : kOld) << "scale " << w.scale << " x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewManPaintWidening,
                         // At 1.5 the clip goes back through layout units (x 1/1.5 x 1.5), which
                         // rounds its right edge out by one more pixel: 14..30 becomes 14..31.
                         ::testing::Values(WidenCase{1.0f, {10, 10, 10, 10}, 9, 20, 15},
                                           WidenCase{1.5f, {10, 10, 10, 10}, 14, 31, 22},
                                           WidenCase{1.0f, {0, 10, 5, 5}, 0, 5, 12},
                                           WidenCase{1.0f, {95, 10, 5, 5}, 94, 99, 12}));

TEST(ViewManPaint, AnExclusionRectangleGivesFourStripsAndKeepsItsPixels) {
    Editor e(100.0f, 60.0f);
    e.show();
    AM_AGG_Context& context = e.context();
    context.setClipRect({0, 0, 100, 60});
    context.setColourHex(0xFF0000FFu);
    context.fillRect({0, 0, 100, 60});
    const AM_Rect exclusion{40, 20, 20, 20};
    e.manager->setInputExclusionRect(&exclusion);
    e.manager->redrawAll();
    // The strips come in the order above, below, left, right. Those above and below take the full
    // width, and the side ones only the field's height from y 20 to 40, so no strip overlaps
    // another.
    EXPECT_EQ(e.log, (Log{"paint Top 0,0,100,20", "paint Top 0,40,100,20", "paint Top 0,20,40,20",
                          "paint Top 60,20,40,20"}));
    EXPECT_EQ(e.pixel(50, 30), kOld);
    // Rectangles include their left and top edge but not the right and bottom: columns 40 to 59
    // are kept, while 39 and 60 are repainted.
    EXPECT_EQ(e.pixel(40, 30), kOld) << "the field's edge stays";
    EXPECT_EQ(e.pixel(39, 30), 0xFF202020u);
    EXPECT_EQ(e.pixel(60, 30), 0xFF202020u);
    EXPECT_EQ(e.pixel(50, 19), 0xFF202020u);
    EXPECT_EQ(e.pixel(50, 40), 0xFF202020u);

    // A field reaching out of the rectangle: the strips stay inside the rectangle.
    e.log.clear();
    const AM_Rect reaching{80, 40, 40, 40};
    e.manager->setInputExclusionRect(&reaching);
    const AM_Rect part{50, 30, 40, 20};
    e.manager->draw(&part);
    // The drawn part spans x 50 to 90 and y 30 to 50, and the field covers its corner from (80,
    // 40). That leaves a strip above and one to the left. The strips below and to the right would
    // be empty and are not painted.
    EXPECT_EQ(e.log, (Log{"paint Top 50,30,40,10", "paint Top 50,40,30,10"}));
    ktest::writePng("viewman-exclusion", context);
}

TEST(ViewManPaint, ZLayerControlsCoverOrPaintAfterTheTreeInLayerOrder) {
    ktest::LogCapture capture;
    Editor e(100.0f, 60.0f);
    PaintControl* three = e.add("three", {0, 0, 50, 50}, 0x0000FFFFu);
    PaintControl* one = e.add("one", {10, 0, 50, 50}, 0x00FF00FFu);
    PaintControl* two = e.add("two", {20, 0, 50, 50}, 0xFF0000FFu);
    e.show();
    // The layers are set as 3, 1, 2 so that the table has to sort. In order of arrival, three
    // would have stayed at index 0.
    three->setZLayer(3);
    one->setZLayer(1);
    two->setZLayer(2);
    EXPECT_EQ(e.manager->getZLayerIndex(one), 0);
    EXPECT_EQ(e.manager->getZLayerIndex(two), 1);
    EXPECT_EQ(e.manager->getZLayerIndex(three), 2);
    EXPECT_EQ(capture.count("two zLayer 2"), 2) << "one line per step of the walk";
    e.log.clear();
    e.manager->redrawAll();
    ASSERT_GE(e.log.size(), 3u);
    EXPECT_EQ(Log(e.log.end() - 3, e.log.end()), (Log{"layer one", "layer two", "layer three"}));
    EXPECT_EQ(e.count("paint Top"), 1);

    e.log.clear();
    // With a covering overlay the tree beneath is skipped, although the three overlays are still
    // painted.
    two->covers = true;
    e.manager->redrawAll();
    EXPECT_EQ(e.count("paint"), 0) << "the tree is not painted under a covering overlay";
    EXPECT_EQ(e.count("layer"), 3);
    // The result tells whether an overlay is touched. The first rectangle lies inside all three,
    // while the second starts at (80, 55), beyond their right edge at 70 and bottom edge at 50.
    EXPECT_TRUE(e.manager->addDirtyRect({25, 5, 5, 5}));
    EXPECT_FALSE(e.manager->addDirtyRect({80, 55, 5, 5})) << "no overlay there";
}

TEST(ViewManPaint, TheZLayerTableHoldsAHundredAndTwentyEight) {
    Editor e(100.0f, 60.0f);
    std::vector<PaintControl*> controls;
    // One more control than the table can hold. All use layer 1, and equal layers keep their order
    // of arrival, so the control at position 5 has index 5.
    for (int i = 0; i < AM_ViewMan::kZLayerEntries + 1; ++i) {
        controls.push_back(e.add("z", {0, 0, 5, 5}, 0xFFFFFFFFu));
        controls.back()->setZLayer(1);
    }
    EXPECT_EQ(e.manager->getZLayerIndex(controls.back()), -1) << "the 129th is left out";
    EXPECT_EQ(e.manager->getZLayerIndex(controls[5]), 5);
    EXPECT_TRUE(e.manager->removeFromZLayerTable(controls[2]));
    // Removal closes the gap, so later entries move down by one. Indexes must not be kept across a
    // removal.
    EXPECT_EQ(e.manager->getZLayerIndex(controls[5]), 4);
    EXPECT_FALSE(e.manager->removeFromZLayerTable(controls[2]));
    // After the removal 127 entries remain and the last place is null. The control that was left
    // out earlier is not taken in when room appears.
    EXPECT_EQ(e.manager->getZLayerEntry(AM_ViewMan::kZLayerEntries - 1), nullptr);
}

// Records each join: the table, the companion, sorted, extra and its place then.
class JoiningControl : public PaintControl {
public:
    using PaintControl::PaintControl;
    void joinZLayer(AM_ViewControl** table, AM_ViewControl** companion, bool sorted, void* extra) override {
        // The table is searched during the call, so a place of 0 or more proves that the manager
        // enters the control before telling it.
        int at = -1;
        for (int i = 0; table && i < AM_ViewMan::kZLayerEntries; ++i)
            if (table[i] == this) at = i;
        joins.push_back({table, companion, sorted, extra, at});
    }
    struct Join {
        AM_ViewControl** table;
        AM_ViewControl** companion;
        bool sorted;
        void* extra;
        int at;
    };
    std::vector<Join> joins;
};

// A placed control is handed the table it is in, the companion table (a table of its own, kept
// from join to join), the way it was placed and the extra; a control left out is not.
TEST(ViewManPaint, AControlJoiningTheZLayersIsHandedTheTableAndItsCompanion) {
    Editor e(100.0f, 60.0f);
    auto* a = e.add<JoiningControl>("a", {0, 0, 5, 5}, 0xFFFFFFFFu);
    auto* b = e.add<JoiningControl>("b", {0, 0, 5, 5}, 0xFFFFFFFFu);
    int marker = 0;
    // Placed through the manager, unsorted and with an extra pointer. The other control goes
    // through its own setZLayer, which asks for a sorted place and passes no extra.
    e.manager->setZLayer(a, false, &marker);
    b->setZLayer(2);
    ASSERT_EQ(a->joins.size(), 1u);
    ASSERT_EQ(b->joins.size(), 1u);
    EXPECT_EQ(a->joins[0].at, 0);
    EXPECT_FALSE(a->joins[0].sorted);
    EXPECT_EQ(a->joins[0].extra, &marker);
    EXPECT_EQ(b->joins[0].at, 1);
    EXPECT_TRUE(b->joins[0].sorted);
    EXPECT_EQ(b->joins[0].extra, nullptr);
    // Both joins get the same two tables, so a pointer kept from one join still refers to the
    // table used in the next.
    EXPECT_EQ(a->joins[0].table, b->joins[0].table);
    EXPECT_EQ(a->joins[0].companion, b->joins[0].companion);
    EXPECT_NE(a->joins[0].companion, a->joins[0].table);
    EXPECT_NE(a->joins[0].companion, nullptr);
    // A full table leaves the 129th out, unjoined.
    for (int i = 0; i < AM_ViewMan::kZLayerEntries; ++i)
        e.add("z", {0, 0, 5, 5}, 0xFFFFFFFFu)->setZLayer(1);
    auto* late = e.add<JoiningControl>("late", {0, 0, 5, 5}, 0xFFFFFFFFu);
    // A higher layer does not push out an existing entry when the table is full. The control gets
    // no place and is not told of a join.
    late->setZLayer(5);
    EXPECT_EQ(e.manager->getZLayerIndex(late), -1);
    EXPECT_TRUE(late->joins.empty());
}

// Controls keep lists of other controls in the companion (the raised cables): it is the one the
// interface hands out, and a control that is deleted leaves it, the rest closing up.
TEST(ViewManPaint, TheCompanionIsTheInterfacesAndADeletedControlLeavesIt) {
    Editor e(100.0f, 60.0f);
    AM_IViewMan& asked = *e.manager;
    EXPECT_EQ(asked.getZLayerCompanions(), nullptr) << "before any control joined";
    auto* a = e.add<JoiningControl>("a", {0, 0, 5, 5}, 0xFFFFFFFFu);
    auto* b = e.add("b", {0, 0, 5, 5}, 0xFFFFFFFFu);
    auto* c = e.add("c", {0, 0, 5, 5}, 0xFFFFFFFFu);
    a->setZLayer(1);
    ASSERT_EQ(a->joins.size(), 1u);
    AM_ViewControl** companion = asked.getZLayerCompanions();
    EXPECT_EQ(companion, a->joins[0].companion);
    // The test fills the companion itself, as a control would. The controls b and c have no layer
    // of their own, so the removal below cannot depend on an entry in the main table.
    companion[0] = b;
    companion[1] = c;
    companion[2] = a;
    // The control is taken out of the tree before it is deleted, so its parent does not keep a
    // pointer to freed memory.
    b->unlinkFromTree();
    delete b;
    EXPECT_EQ(companion[0], c);
    EXPECT_EQ(companion[1], a);
    EXPECT_EQ(companion[2], nullptr);
}

TEST(ViewManPaint, TheRedrawHoldRepaintsWhenItStartsAndEnds) {
    Editor e(100.0f, 60.0f);
    PaintControl* overlay = e.add("overlay", {0, 0, 50, 50}, 0xFFFFFFFFu);
    e.show();
    overlay->setZLayer(1);
    // Holds nest. The first true starts the hold and repaints, the second only deepens it, and the
    // first false leaves one hold standing. The second false ends it and repaints, and the last
    // false, with nothing held, changes nothing.
    const std::vector<bool> steps{true, true, false, false, false};
    std::vector<int> paints;
    for (bool hold : steps) {
        e.log.clear();
        e.manager->setRedrawHold(hold);
        paints.push_back(e.count("paint Top"));
        // While a hold is on, the raised overlay is left out, even from the repaint that starts
        // the hold.
        if (e.manager->getRedrawHold() > 0) {
            EXPECT_EQ(e.count("layer"), 0);
        }
    }
    EXPECT_EQ(paints, (std::vector<int>{1, 0, 0, 1, 0}));
    EXPECT_EQ(e.manager->getRedrawHold(), 0);
}

TEST(ViewManPaint, TheFirstDrawIsTimedOnce) {
    ktest::LogCapture capture;
    Editor e(100.0f, 60.0f);
    e.show();
    e.manager->redrawAll();
    // The shorter text is also part of the longer one, so the "first draw" line is counted here
    // too. The redraw after show() must not add another.
    EXPECT_EQ(capture.count("time since ViewMan started "), 2) << "one of each line";
    EXPECT_EQ(capture.count("first draw time since ViewMan started "), 1);
}

} // namespace
