// The curve list selector on its own: defaults, position-table and descriptor payloads as byte
// tables, preview polylines, the layout of the preview boxes, hit tests, drag and push, and the
// context menu.
#include "splineedit/AM_View_UnoSplineSelect.h"

#include "CurveModuleRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace unosplineselecttest {

using Select = AM_View_UnoSplineSelect;
using kcurvemod::positionBytes;
using kcurvemod::usedPositions;

// A selector that keeps the menu it would show.
class MenuKeepingSelect : public Select {
public:
    using Select::Select;
    // Stands in for showing a menu: it takes the menu over by move, builds its entries into a
    // table and reports success. A second call replaces both, so titles and choose work on the
    // latest menu.
    bool openMenu(const AM_Point&, std::uint32_t, AM_Menu::Menu&& menu) override {
        shown = std::make_unique<AM_Menu::Menu>(std::move(menu));
        table = std::make_unique<AM_ViewMenuTable>();
        shown->buildTopLevelInto(*table);
        return true;
    }
    // Collects the titles in menu order. The null check in the loop condition makes this an empty
    // list when no menu has been opened.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; shown && i < shown->getCount(); ++i)
            out.push_back(shown->getItem(i)->getTitle());
        return out;
    }
    // Runs the first action with this title through its command id, as a pick by the user would.
    // Items that are not actions fail the cast and are skipped. The result is false when no menu
    // was opened or no title matches, otherwise whatever invoke returns.
    bool choose(const char* title) {
        for (std::size_t i = 0; shown && i < shown->getCount(); ++i)
            if (auto* a = dynamic_cast<AM_Menu::Action*>(shown->getItem(i)); a && a->getTitle() == title)
                return shown->invoke(a->getCommandId());
        return false;
    }
    // Null until openMenu runs. It stays in place after choose, so the tests can read titles or
    // choose again.
    std::unique_ptr<AM_Menu::Menu> shown;
    std::unique_ptr<AM_ViewMenuTable> table;
};

// A context that records the texts drawn and where.
class TextRecordingContext : public AM_AGG_Context {
public:
    // The same 500 by 120 as the selector in the rig, so recorded rectangles are in the selector's
    // own coordinates.
    TextRecordingContext() : AM_AGG_Context(500, 120) {}
    // Records the call and does not forward it to the base class, so text leaves no pixels. The
    // order of texts is the order of drawing, which the test of overlapping boxes relies on.
    void drawText(const char* text, const AM_Rect& rect, int alignment, bool) override {
        texts.push_back({text, rect, alignment});
    }
    struct Text {
        // A copy of the characters, so a record stays valid after the caller's buffer has changed
        // or gone.
        std::string text;
        AM_Rect rect;
        int alignment;
    };
    std::vector<Text> texts;
};

// The selector alone over an engine without curve modules: 500 wide, so the axis runs from x 50 to
// 450 at y 20 and the preview row lies at y 50..100.
struct UnoSelectTestRig {
    // Must stay declared before root: members are initialised in declaration order, and root is
    // made from this rig.
    kvc::ControlRig rig{[](ktest::TestEngine&) {}};
    kvc::TestControl* root = rig.makeRoot();
    MenuKeepingSelect* select = nullptr;

    UnoSelectTestRig() {
        select = new MenuKeepingSelect(&rig.viewMan, {0, 0, 500, 120});
        root->addChild(select, AM_ViewControl::kAllLayers, false);
        select->setScriptPersistent(false);
    }
    // Hands the table over as a raw parameter payload. Only the address is passed, with no length,
    // so the table has to be as long as the port reads.
    void positions(const kcurvemod::Bytes& table) {
        select->setParameterValue(Select::kPortPositions, table.data());
    }
    // Lays the boxes out (as a paint does) and lets them reach their places.
    void settle() {
        // The order matters: box targets follow from where the markers lie on the axis, so the
        // axis has to be current before the layout.
        select->updateAxis();
        select->layoutPreviews(0, 50, 500, 50);
        // Each tick halves the remaining distance. The longest way here, 400 pixels, is down to
        // 0.39 after ten ticks and snaps to its end on the eleventh, so twenty ticks leave nothing
        // moving.
        for (int i = 0; i < 20; ++i)
            select->timer();
    }
    // Turns an axis position into a pixel: 0 gives 50, 50 gives 250 and 100 gives 450. Values
    // outside 0 to 100 are not clamped, which lets the drag tests point past the ends.
    float x(float position) const { return 50.0f + 400.0f * position / 100.0f; }
    float pos(int slot) const { return select->getEntry(slot).position; }
    // Bit 1 marks a used slot and bit 2 the edited one, so 3 is a used slot being edited and 0 a
    // free one.
    std::uint32_t state(int slot) const { return select->getEntry(slot).state; }
};

// ---------------------------------------------------------------- defaults and payloads

TEST(AM_View_UnoSplineSelect, StartsWithTwoUsedSlotsAtBothEnds) {
    UnoSelectTestRig r;
    Select& s = *r.select;
    EXPECT_STREQ(s.getTypeName(), "UnoSplineSelect");
    // rfind with start 0 can only match at the very beginning, so this is a prefix check that
    // leaves the rest of the name open.
    EXPECT_EQ(std::string(s.getName()).rfind("UnoSplineSelect ", 0), 0u);
    ASSERT_EQ(s.getNumPorts(), 3);
    EXPECT_STREQ(s.getPortDescriptor(0)->name, "Module Descriptor");
    EXPECT_STREQ(s.getPortDescriptor(1)->name, "Curve Position");
    EXPECT_STREQ(s.getPortDescriptor(2)->name, "RenderCurve");
    ASSERT_EQ(s.getNumColours(), 10);
    EXPECT_STREQ(s.getColourName(2), "Legend");
    EXPECT_STREQ(s.getColourName(9), "PreviewHighlight");
    ASSERT_EQ(s.getNumGraphics(), 7);
    EXPECT_STREQ(s.getGraphicName(3), "CurveBack");
    EXPECT_STREQ(s.getGraphicName(6), "CurveHighlightSml");
    EXPECT_TRUE(s.wantsTimer());

    EXPECT_EQ(s.getPositionCount(), 32);
    EXPECT_EQ(s.usedSlotsByPosition(), (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(r.pos(0), 0.0f);
    EXPECT_FLOAT_EQ(r.pos(1), 100.0f);
    // -1 stands for no slot, here and for the render index and the hover.
    EXPECT_EQ(s.getSelected(), -1);
    EXPECT_EQ(s.getRenderIndex(), -1);
    EXPECT_EQ(s.getPreviewCount(), 0u);
    const Select::Descriptor& d = s.getDescriptor();
    // Stored with the low byte first this is 64 4D 3A 55, the four bytes the descriptor payload
    // test writes by hand.
    EXPECT_EQ(d.tag, 0x553A4D64u);
    EXPECT_EQ(d.version, 1u);
    EXPECT_EQ(d.curveCount, 2);
    EXPECT_EQ(d.gridXMaximum, 32u);
    EXPECT_EQ(d.gridX, 16u);
}

TEST(AM_View_UnoSplineSelect, PositionTablesKeepTwoSlotsAndOneEditedSlot) {
    struct Row {
        const char* what;
        kcurvemod::Bytes table;
        // Slot numbers sorted by position, not the positions themselves: slots at 10, 90 and 50
        // read 0, 2, 1.
        std::vector<int> used; // by position
        int selected;
        bool warns;
    };
    // In the first row only slot 2, at 50, is marked used. Slots 0 and 1 are switched on as well
    // and keep the positions the table gave them, 30 and 70, so the order becomes 0, 2, 1.
    const Row rows[] = {
        {"one used slot shows slots 0 and 1",
         positionBytes({{30, 0}, {70, 0}, {50, 1}}),
         {0, 2, 1},
         -1,
         false},
        {"no used slot", positionBytes({}), {0, 1}, -1, false},
        {"three used, slot 2 edited", usedPositions({10, 90, 50}, 2), {0, 2, 1}, 2, false},
        {"two edited slots: the last one wins",
         positionBytes({{0, 3}, {40, 3}, {100, 1}}),
         {0, 1, 2},
         1,
         true},
        {"equal positions keep slot order", usedPositions({50, 20, 50, 20}), {1, 3, 0, 2}, -1, false},
    };
    for (const Row& row : rows) {
        // A new log and a new selector for each row, so neither a warning nor an edited slot can
        // carry over into the next one.
        ktest::LogCapture log;
        UnoSelectTestRig r;
        r.positions(row.table);
        EXPECT_EQ(r.select->usedSlotsByPosition(), row.used) << row.what;
        EXPECT_EQ(r.select->getSelected(), row.selected) << row.what;
        int editing = 0;
        // Counts the edited bit over all 32 slots. Checking getSelected alone would miss a losing
        // slot that kept its bit in the table.
        for (int s = 0; s < 32; ++s)
            editing += (r.state(s) & 2u) ? 1 : 0;
        EXPECT_EQ(editing, row.selected >= 0 ? 1 : 0) << row.what;
        EXPECT_EQ(log.contains("AM_View_UnoSplineSelect::setParameterValue numSelected > 1"), row.warns)
            << row.what;
    }
}

TEST(AM_View_UnoSplineSelect, DescriptorPayloadsAreCheckedAndTheirTextsTerminated) {
    UnoSelectTestRig r;
    // Starts from zeros, so the single-byte writes below give complete little-endian numbers and
    // the format text is terminated by the zero after it.
    kcurvemod::Bytes d(180, 0);
    const unsigned char tag[4] = {0x64, 0x4D, 0x3A, 0x55};
    std::memcpy(d.data(), tag, 4);
    d[4] = 1;
    d[8] = 7;                         // curveCount
    // Fills all eight bytes of the field. Seven letters are expected back, because the last byte
    // has to give way to the terminator.
    std::memset(&d[28], 'M', 8);      // curveModule without a terminator
    std::memcpy(&d[36], "Wave%d", 6); // curveNameFormat
    std::memset(&d[140], 'G', 8);     // guideModule without a terminator
    d[172] = 24, d[176] = 8;          // gridXMaximum, gridX
    {
        ktest::LogCapture log;
        // Differs from the good payload in one byte of the tag. The curve count still being 2
        // afterwards, the default, and not 7 shows that the payload was not taken over.
        kcurvemod::Bytes wrong = d;
        wrong[0] = 0x65;
        r.select->setParameterValue(Select::kPortDescriptor, wrong.data());
        EXPECT_TRUE(
            log.contains("AM_View_UnoSplineSelect::setParameterValue Port 0 is not an ModuleDescriptor"));
        EXPECT_EQ(r.select->getDescriptor().curveCount, 2);
    }
    // Opened after the first log has gone out of scope, so the message about the wrong tag is not
    // in it.
    ktest::LogCapture log;
    r.select->setParameterValue(Select::kPortDescriptor, d.data());
    const Select::Descriptor& got = r.select->getDescriptor();
    EXPECT_EQ(got.curveCount, 7);
    EXPECT_STREQ(got.curveModule, "MMMMMMM");
    EXPECT_STREQ(got.guideModule, "GGGGGGG");
    EXPECT_STREQ(got.curveNameFormat, "Wave%d");
    EXPECT_EQ(got.gridXMaximum, 24u);
    EXPECT_EQ(got.gridX, 8u);
    // Has to be checked before the next payload goes in, because the same log is expected to hold
    // a refusal after that.
    EXPECT_FALSE(log.contains("refused"));

    // A format with a conversion of its own is kept but never printed from.
    std::memcpy(&d[36], "%s%n%d\0", 7);
    // The seven bytes copied above include a terminator, so nothing of the earlier format remains
    // behind the new one.
    r.select->setParameterValue(Select::kPortDescriptor, d.data());
    EXPECT_TRUE(log.contains("curveNameFormat '%s%n%d' refused"));
}

TEST(AM_View_UnoSplineSelect, MessageSeventyMarksEveryPreviewDirty) {
    UnoSelectTestRig r;
    // Lets the countdown rise above zero first. Without these ticks the zero expected after the
    // message would prove nothing.
    for (int i = 0; i < 3; ++i)
        r.select->timer();
    EXPECT_GT(r.select->getFetchCountdown(), 0);
    r.select->receiveMessage(nullptr, AM_ViewMan::kMsgRefreshParameters, 0, nullptr);
    for (int s = 0; s < 32; ++s)
        EXPECT_TRUE(r.select->isDirty(s)) << s;
    EXPECT_EQ(r.select->getFetchCountdown(), 0);
}

TEST(AM_View_UnoSplineSelect, WithoutCurveParametersTheBoxesShowTheirSlotNumbers) {
    UnoSelectTestRig r;
    r.positions(usedPositions({0, 50, 100}));
    // Far more ticks than there are slots, so the selector gets through all 32 even though it
    // waits between attempts.
    for (int i = 0; i < 200; ++i)
        r.select->timer();
    EXPECT_EQ(r.select->getRenderIndex(), -1);
    EXPECT_EQ(r.select->getPreviewCount(), 32u); // every slot tried once, none found
    TextRecordingContext context;
    r.select->paint(context);
    std::vector<std::string> legend, inBoxes;
    // Splits the texts by row: those at y 0 belong to the legend and show positions, the others
    // lie in the boxes and show slot numbers.
    for (const auto& t : context.texts)
        (t.rect.y == 0 ? legend : inBoxes).push_back(t.text);
    EXPECT_EQ(legend, (std::vector<std::string>{"0", "50", "100"}));
    EXPECT_EQ(inBoxes, (std::vector<std::string>{"2", "1", "0"})); // the last box first, hover (0) on top
    for (const auto& t : context.texts) {
        if (t.rect.y != 0) {
            EXPECT_EQ(t.alignment, 1);
        }
    }
}

TEST(AM_View_UnoSplineSelect, ACurveArrivingBeforeAnyFetchIsIgnored) {
    UnoSelectTestRig r;
    UnoSpline::Array curve;
    // Two points make this a usable curve, so it is ignored for its timing and not for being
    // empty.
    curve.numPoints = 2;
    curve.points[1].XY = {1, 1};
    r.select->setParameterValue(Select::kPortRenderCurve, &curve);
    EXPECT_EQ(r.select->getPreviewCount(), 0u);
}

// ---------------------------------------------------------------- preview polylines

UnoSpline::Array unoSelectSegment(float x0, float y0, float x1, float y1, UnoSpline::Vec2 out,
                                  UnoSpline::Vec2 in) {
    // Builds a curve of one segment. Only the outgoing handle of the first point and the incoming
    // handle of the second shape it; the other two keep their defaults.
    UnoSpline::Array a;
    a.numPoints = 2;
    a.points[0].XY = {x0, y0};
    a.points[0].OV = out;
    a.points[1].XY = {x1, y1};
    a.points[1].IV = in;
    return a;
}

AM_Point unoSelectBezier(const UnoSpline::Array& a, float t) {
    const auto& p = a.points[0];
    const auto& q = a.points[1];
    const float w = q.XY.x - p.XY.x, h = q.XY.y - p.XY.y;
    const float cx[4] = {p.XY.x, p.XY.x + p.OV.x * w, p.XY.x + q.IV.x * w, q.XY.x};
    const float cy[4] = {p.XY.y, p.XY.y + p.OV.y * h, p.XY.y + q.IV.y * h, q.XY.y};
    // The cubic Bernstein weights, which add up to 1 for every t.
    const float u = 1 - t, f[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    return {f[0] * cx[0] + f[1] * cx[1] + f[2] * cx[2] + f[3] * cx[3],
            f[0] * cy[0] + f[1] * cy[1] + f[2] * cy[2] + f[3] * cy[3]};
}

TEST(AM_View_UnoSplineSelect, CurvedSegmentsAreSampledByTheirWidth) {
    // A convex arc of width w and height w: every sample deviates enough to survive the reduction.
    struct Row {
        float w;
        int n; // samples of the segment: floor(32 w) within 6..16
    };
    // Width 0.1 gives 3 and is raised to 6, 0.25 gives 8, 0.3 gives 9.6 and is cut to 9, 0.5 gives
    // 16, and 1.0 gives 32 and is held at 16.
    for (const Row row : {Row{0.1f, 6}, Row{0.25f, 8}, Row{0.3f, 9}, Row{0.5f, 16}, Row{1.0f, 16}}) {
        const UnoSpline::Array arc = unoSelectSegment(0, 0, row.w, row.w, {0.0f, 0.55f}, {0.45f, 1.0f});
        const std::vector<AM_Point> line = Select::buildPreviewPolyline(arc);
        // One more point than samples, for the start of the segment. This must be an ASSERT, since
        // the loop below indexes the line up to n.
        ASSERT_EQ(static_cast<int>(line.size()), row.n + 1) << row.w;
        for (int k = 0; k <= row.n; ++k) {
            const AM_Point want = unoSelectBezier(arc, static_cast<float>(k) / static_cast<float>(row.n));
            EXPECT_NEAR(line[static_cast<std::size_t>(k)].x, want.x, 1e-5f) << row.w << " " << k;
            EXPECT_NEAR(line[static_cast<std::size_t>(k)].y, want.y, 1e-5f) << row.w << " " << k;
        }
    }
}

TEST(AM_View_UnoSplineSelect, StraightAndAxisParallelSegmentsAddOnlyTheirEnds) {
    // Handles at one and two thirds of the chord put both control points on it, so the curve is a
    // straight line.
    const UnoSpline::Vec2 third{1.0f / 3, 1.0f / 3}, twoThirds{2.0f / 3, 2.0f / 3};
    struct Row {
        const char* what;
        UnoSpline::Array curve;
        std::size_t points;
    };
    // With a vertical chord the width is 0, so the handles add nothing in x and every control
    // point lies on the line; a horizontal chord does the same in y. The last curve rises by
    // 0.0015 in all, so no part of it can be 0.002 from its chord.
    const Row rows[] = {
        {"straight handles", unoSelectSegment(0, 0, 1, 1, third, twoThirds), 2},
        {"vertical chord", unoSelectSegment(0.5f, 0, 0.5f, 1, {0, 0.55f}, {0.45f, 1}), 2},
        {"horizontal chord", unoSelectSegment(0, 0.5f, 1, 0.5f, {0, 0.55f}, {0.45f, 1}), 2},
        {"curved but within 0.002 of its chord",
         unoSelectSegment(0, 0.5f, 1, 0.5015f, {0, 0.55f}, {0.45f, 1}), 2},
    };
    for (const Row& row : rows) {
        const std::vector<AM_Point> line = Select::buildPreviewPolyline(row.curve);
        ASSERT_EQ(line.size(), row.points) << row.what;
        EXPECT_FLOAT_EQ(line.front().x, row.curve.points[0].XY.x) << row.what;
        EXPECT_FLOAT_EQ(line.back().y, row.curve.points[1].XY.y) << row.what;
    }
    EXPECT_TRUE(Select::buildPreviewPolyline(UnoSpline::Array{}).empty());
}

// ---------------------------------------------------------------- layout

TEST(AM_View_UnoSplineSelect, OneUsedSlotLaysOutNoBox) {
    UnoSelectTestRig r;
    // Clears the slot directly because a position table cannot produce this state: one with fewer
    // than two used slots gets slots 0 and 1 switched on.
    r.select->entry(1).state = 0;
    r.settle();
    EXPECT_EQ(r.select->getTargetWidth(0), 0.0f);
    EXPECT_EQ(r.select->getBox(0).height, 0.0f);
}

TEST(AM_View_UnoSplineSelect, BoxesStandSideBySideOrOverlapToFit) {
    struct Row {
        const char* what;
        std::vector<float> positions;
        std::vector<float> targets; // by slot
    };
    // Boxes are 100 wide and centred under their markers, so the left edge is the marker's x less
    // 50, which is 4 times the position: 50 gives 200. Six of them need 600 pixels, more than the
    // row has, so they are spaced by (500 - 100) / 5 = 80 instead.
    const Row rows[] = {
        {"two at the ends stand under their markers", {0, 100}, {0, 400}},
        {"three spread", {0, 50, 100}, {0, 200, 400}},
        // Six boxes of 100 in 500: 80 apart, the last one ending at the right edge.
        {"six overlap evenly", {0, 20, 40, 60, 80, 100}, {0, 80, 160, 240, 320, 400}},
        {"six in another order keep their order", {100, 0, 80, 20, 60, 40}, {400, 0, 320, 80, 240, 160}},
    };
    for (const Row& row : rows) {
        UnoSelectTestRig r;
        r.positions(usedPositions(row.positions));
        r.settle();
        for (std::size_t s = 0; s < row.targets.size(); ++s) {
            EXPECT_NEAR(r.select->getTargetX(static_cast<int>(s)), row.targets[s], 1e-3f)
                << row.what << " slot " << s;
            EXPECT_EQ(r.select->getTargetWidth(static_cast<int>(s)), 100.0f) << row.what;
            // The box can be compared exactly because it has snapped to its place by now, while
            // the computed target above is given a small tolerance.
            EXPECT_EQ(r.select->getBox(static_cast<int>(s)).x, row.targets[s]) << row.what;
            EXPECT_EQ(r.select->getBox(static_cast<int>(s)).y, 50.0f);
            EXPECT_EQ(r.select->getBox(static_cast<int>(s)).height, 50.0f);
        }
    }
}

TEST(AM_View_UnoSplineSelect, CrowdedMarkersArePushedApartWithinTheBounds) {
    struct Row {
        const char* what;
        std::vector<float> positions;
    };
    const Row rows[] = {
        {"three in the middle", {40, 50, 60}},
        {"three at the left end", {0, 1, 2}},
        {"three at the right end", {98, 99, 100}},
        {"four on one spot", {50, 50, 50, 50}},
        {"five, which fill the row exactly", {50, 50, 50, 50, 50}},
    };
    for (const Row& row : rows) {
        UnoSelectTestRig r;
        r.positions(usedPositions(row.positions));
        r.settle();
        const std::vector<int> order = r.select->usedSlotsByPosition();
        for (std::size_t k = 0; k < order.size(); ++k) {
            const float x = r.select->getTargetX(order[k]);
            EXPECT_GE(x, 0.0f) << row.what;
            // 400 is the last left edge at which a box of 100 still ends inside the row of 500.
            EXPECT_LE(x, 400.0f) << row.what;
            // Five boxes take up the whole 500 pixels, so for them only the bounds are checked.
            // The smaller rows must keep their neighbours 100 apart, with one pixel of tolerance.
            if (k + 1 < order.size() && order.size() < 5) {
                EXPECT_GE(r.select->getTargetX(order[k + 1]) - x, 99.0f) << row.what << " pair " << k;
            }
        }
    }
    // Symmetric crowding settles symmetrically around the middle marker.
    UnoSelectTestRig r;
    // The markers lie at x 210, 250 and 290, which would put the boxes at 160, 200 and 240. Each
    // outer box has to give way by 60 to make room for the middle one.
    r.positions(usedPositions({40, 50, 60}));
    r.settle();
    EXPECT_NEAR(r.select->getTargetX(1), 200.0f, 0.01f);
    EXPECT_NEAR(r.select->getTargetX(0), 100.0f, 0.01f);
    EXPECT_NEAR(r.select->getTargetX(2), 300.0f, 0.01f);
}

TEST(AM_View_UnoSplineSelect, BoxesMoveHalfwayEachTickAndSnap) {
    UnoSelectTestRig r;
    // The first half of settle without its ticks, so the single steps of the movement can be
    // watched.
    r.select->updateAxis();
    r.select->layoutPreviews(0, 50, 500, 50);
    ASSERT_EQ(r.select->getTargetX(1), 400.0f);
    EXPECT_EQ(r.select->getBox(1).x, 0.0f);
    r.select->timer();
    EXPECT_EQ(r.select->getBox(1).x, 200.0f);
    r.select->timer();
    EXPECT_EQ(r.select->getBox(1).x, 300.0f);
    // 100 pixels remain after the first two ticks. Eight more halvings leave 100 / 256 = 0.39,
    // which is under half a pixel but not yet the end; the tick after that snaps.
    for (int i = 0; i < 8; ++i)
        r.select->timer();
    EXPECT_LT(400.0f - r.select->getBox(1).x, 0.5f);
    r.select->timer();
    EXPECT_EQ(r.select->getBox(1).x, 400.0f);
}

// ---------------------------------------------------------------- hit tests

TEST(AM_View_UnoSplineSelect, HitsBoxesAndConnectorsNearby) {
    UnoSelectTestRig r;
    r.positions(usedPositions({0, 50, 100}));
    r.settle();
    // Boxes: slot 0 at 0..100, slot 1 at 200..300, slot 2 at 400..500, rows 50..100; markers at
    // x 50, 250, 450 on y 20.
    struct Row {
        const char* what;
        AM_Point p;
        bool boxesOnly;
        int slot;
    };
    // The connector of slot 1 runs straight down from its marker at x 250 to the middle of its
    // box, so at y 30 the distance is the difference in x. A hit at 7 pixels and a miss at 9 put
    // the limit in between. With boxesOnly set, markers and connectors do not count.
    const Row rows[] = {
        {"inside a box", {230, 60}, true, 1},
        {"inside a box's corner", {401, 99}, true, 2},
        {"between boxes", {150, 75}, true, -1},
        {"a marker is no box", {250, 20}, true, -1},
        {"on a marker", {250, 20}, false, 1},
        {"seven pixels from a connector", {257, 30}, false, 1},
        {"nine pixels from every connector", {259, 30}, false, -1},
        {"far off", {150, 110}, false, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(r.select->hitTest(row.p, row.boxesOnly), row.slot) << row.what;
}

// ---------------------------------------------------------------- drag and push

struct UnoSelectDragRig : UnoSelectTestRig {
    // Presses on slot's marker.
    void press(int slot) {
        // The axis and the boxes must be in place before the press, because the hit test depends
        // on both.
        settle();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(select->mouseDown(x(pos(slot)), 20, 0));
        ASSERT_EQ(select->getSelected(), slot);
    }
    // Stays on the axis row and accepts positions outside 0 to 100, so -20 becomes x -30 and 130
    // becomes x 570.
    void dragTo(float position) { select->mouseDrag(x(position), 20, 0); }
};

TEST(AM_View_UnoSplineSelect, ADraggedCurvePushesTheOneItMeetsOnce) {
    UnoSelectDragRig r;
    r.positions(usedPositions({40, 80}));
    r.press(1);
    EXPECT_EQ(r.state(1) & 2u, 2u);
    // Nothing lies at 60, so the other curve keeps its place.
    r.dragTo(60);
    EXPECT_FLOAT_EQ(r.pos(1), 60.0f);
    EXPECT_FLOAT_EQ(r.pos(0), 40.0f);
    // Coming from the right it meets the other at 40 and moves it to 41; the pushed curve does not
    // push back, so both stay where they are instead of chasing each other to 100.
    r.dragTo(40);
    EXPECT_FLOAT_EQ(r.pos(1), 40.0f);
    EXPECT_FLOAT_EQ(r.pos(0), 41.0f);
    // Each step starts again from the positions at the press.
    r.dragTo(20);
    // The pointer has gone past 40 without landing on it, so the push of the step before is undone
    // and no new one takes its place.
    EXPECT_FLOAT_EQ(r.pos(1), 20.0f);
    EXPECT_FLOAT_EQ(r.pos(0), 40.0f);
}

TEST(AM_View_UnoSplineSelect, PushesChainAndClampAtTheEnds) {
    struct Row {
        const char* what;
        std::vector<float> positions;
        int dragged;
        float to; // axis position of the pointer
        std::vector<float> want;
    };
    // A curve that is met moves by 1 towards the side the dragged one came from. In the first row
    // slot 2 comes from the right to 40, slot 0 goes to 41, meets slot 1 there and sends it on to
    // 42. In the second, slot 0 comes from the left, so the other goes down from 60 to 59. This is
    // also why a curve sitting at an end can still give way: it is pushed inwards.
    const Row rows[] = {
        {"a chain moves on one by one", {40, 41, 80}, 2, 40, {41, 42, 40}},
        {"from the left the other goes left", {20, 60}, 0, 60, {60, 59}},
        {"past the left end", {30, 70}, 1, -20, {30, 0}},
        {"past the right end", {30, 70}, 0, 130, {100, 70}},
        {"meeting one at the right end", {20, 100}, 0, 100, {100, 99}},
        {"meeting one at the left end", {0, 50}, 1, 0, {1, 0}},
    };
    for (const Row& row : rows) {
        UnoSelectDragRig r;
        r.positions(usedPositions(row.positions));
        r.press(row.dragged);
        r.dragTo(row.to);
        for (std::size_t s = 0; s < row.want.size(); ++s)
            EXPECT_FLOAT_EQ(r.pos(static_cast<int>(s)), row.want[s]) << row.what << " slot " << s;
    }
}

TEST(AM_View_UnoSplineSelect, PlacePushesEverySlotAtMostOncePerStep) {
    UnoSelectTestRig r;
    // Three slots share one spot and the fourth lies where a push by 1 would land, so the push has
    // to run through the whole row.
    r.positions(usedPositions({50, 50, 50, 51}));
    r.select->place(0, 50, 1);
    // Each pushed slot pushes the next one it meets and nobody comes back: a row 50, 51, 52, 53.
    EXPECT_FLOAT_EQ(r.pos(0), 50.0f);
    EXPECT_FLOAT_EQ(r.pos(1), 51.0f);
    EXPECT_FLOAT_EQ(r.pos(2), 52.0f);
    EXPECT_FLOAT_EQ(r.pos(3), 53.0f);
    // Pushes past either end stop there.
    r.positions(usedPositions({20, 0.5f, 99.5f}));
    // Slot 1 lies half a unit away and still counts as met. Pushed by -1 it would reach -0.5 and
    // is held at 0. In the same way slot 2 is held at 100 below instead of reaching 100.5.
    r.select->place(0, 0, -1);
    EXPECT_FLOAT_EQ(r.pos(1), 0.0f);
    r.select->place(0, 100, 1);
    EXPECT_FLOAT_EQ(r.pos(2), 100.0f);
    // Here the placed slot itself is out of range and is brought back to 0.
    r.select->place(0, -3, 1);
    EXPECT_FLOAT_EQ(r.pos(0), 0.0f);
}

TEST(AM_View_UnoSplineSelect, DraggingOverBoxesMovesTheSelectionNotThePositions) {
    UnoSelectDragRig r;
    r.positions(usedPositions({0, 50, 100}));
    r.settle();
    ASSERT_TRUE(r.select->mouseDown(30, 70, 0)); // slot 0's box
    EXPECT_EQ(r.select->getSelected(), 0);
    EXPECT_TRUE(r.select->isHoveringBox());
    // The press was on a box, so moving into slot 1's box hands the selection and the edited bit
    // over to it. Neither curve is moved along the axis.
    r.select->mouseDrag(250, 70, 0);
    EXPECT_EQ(r.select->getSelected(), 1);
    EXPECT_EQ(r.select->getHover(), 1);
    EXPECT_EQ(r.state(1) & 2u, 2u);
    EXPECT_EQ(r.state(0) & 2u, 0u);
    // The gap between the boxes clears the hover but leaves the selection on the last box visited.
    r.select->mouseDrag(150, 70, 0);
    EXPECT_EQ(r.select->getSelected(), 1);
    EXPECT_EQ(r.select->getHover(), -1);
    // Releasing puts the hover back on the selected slot, though the pointer is still in the gap.
    r.select->mouseUp(150, 70, 0);
    EXPECT_EQ(r.select->getHover(), 1);
    EXPECT_FALSE(r.select->isHoveringBox());
    EXPECT_EQ(r.select->usedSlotsByPosition(), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(r.pos(1), 50.0f);
}

TEST(AM_View_UnoSplineSelect, HoverFollowsThePointerOverBoxes) {
    UnoSelectTestRig r;
    r.positions(usedPositions({0, 50, 100}, 2));
    r.settle();
    r.select->mouseMoved(230, 60);
    EXPECT_EQ(r.select->getHover(), 1);
    EXPECT_TRUE(r.select->isHoveringBox());
    // Away from the boxes the hover falls back to the edited slot 2 and not to -1. The separate
    // flag tells this from a pointer that really is over a box; leaving the view does the same.
    r.select->mouseMoved(150, 110);
    EXPECT_EQ(r.select->getHover(), 2);
    EXPECT_FALSE(r.select->isHoveringBox());
    r.select->mouseMoved(30, 60);
    r.select->mouseExited();
    EXPECT_EQ(r.select->getHover(), 2);
    EXPECT_FALSE(r.select->isHoveringBox());
}

// ---------------------------------------------------------------- menu

TEST(AM_View_UnoSplineSelect, MenuOffersWhatTheSpotAndTheTableAllow) {
    struct Row {
        const char* what;
        std::vector<float> positions;
        AM_Point at;
        std::vector<std::string> titles;
    };
    // 31 curves at 0, 3 and so on up to 90 leave one of the 32 slots free; dropping the last one
    // leaves two.
    std::vector<float> thirtyOne, thirty;
    for (int i = 0; i < 31; ++i)
        thirtyOne.push_back(static_cast<float>(i * 3));
    thirty.assign(thirtyOne.begin(), thirtyOne.end() - 1);
    // Two pixels off the axis still offer an added curve, twenty do not. Removing needs a marker
    // under the pointer and more than two curves. At x 440 the nearest marker is at least 30
    // pixels away, so in the last two rows the number of free slots alone decides, and the last
    // free slot is not offered.
    const Row rows[] = {
        {"on the axis between two",
         {0, 100},
         {200, 22},
         {"add Curve here", "distribute evenly", "reverse order"}},
        {"away from the axis", {0, 100}, {200, 40}, {"distribute evenly", "reverse order"}},
        {"on a marker of two", {0, 100}, {50, 20}, {"distribute evenly", "reverse order"}},
        {"on a marker of three",
         {0, 50, 100},
         {250, 20},
         {"remove Curve", "distribute evenly", "reverse order"}},
        {"beside a marker of three, still hitting it",
         {0, 50, 100},
         {256, 20},
         {"add Curve here", "remove Curve", "distribute evenly", "reverse order"}},
        {"only one slot free", thirtyOne, {440, 20}, {"distribute evenly", "reverse order"}},
        {"two slots free", thirty, {440, 20}, {"add Curve here", "distribute evenly", "reverse order"}},
    };
    for (const Row& row : rows) {
        UnoSelectTestRig r;
        r.positions(usedPositions(row.positions));
        r.settle();
        EXPECT_TRUE(r.select->mouseDown(row.at.x, row.at.y, Select::kRightButton)) << row.what;
        EXPECT_EQ(r.select->titles(), row.titles) << row.what;
    }
}

TEST(AM_View_UnoSplineSelect, MenuActionsChangeTheTable) {
    {
        UnoSelectTestRig r;
        r.settle();
        // The pointer is at 37.8 and the new curve lands on 37: the position is cut to a whole
        // number, not rounded to 38.
        r.select->mouseDown(r.x(37.8f), 20, Select::kRightButton);
        ASSERT_TRUE(r.select->choose("add Curve here"));
        // Slots 0 and 1 are in use by default, so the new curve goes into slot 2, both used and
        // edited.
        EXPECT_EQ(r.state(2), 3u);
        EXPECT_FLOAT_EQ(r.pos(2), 37.0f);
        EXPECT_EQ(r.select->getSelected(), 2);
        EXPECT_EQ(r.state(0) & 2u, 0u);
    }
    {
        UnoSelectTestRig r;
        // The curve to be removed is also the edited one, so the removal has to clear the
        // selection as well as the slot.
        r.positions(usedPositions({0, 50, 100}, 1));
        r.settle();
        r.select->mouseDown(250, 20, Select::kRightButton);
        ASSERT_TRUE(r.select->choose("remove Curve"));
        EXPECT_EQ(r.state(1), 0u);
        EXPECT_EQ(r.select->getSelected(), -1);
        EXPECT_EQ(r.select->usedSlotsByPosition(), (std::vector<int>{0, 2}));
    }
    {
        UnoSelectTestRig r;
        r.positions(usedPositions({10, 70, 30}));
        r.settle();
        r.select->mouseDown(200, 40, Select::kRightButton);
        // By position the order is slot 0, 2, 1. The ends go to 0 and 100 and the middle one to
        // 50, a step of 100 / (3 - 1); the order itself is kept.
        ASSERT_TRUE(r.select->choose("distribute evenly"));
        EXPECT_FLOAT_EQ(r.pos(0), 0.0f);
        EXPECT_FLOAT_EQ(r.pos(2), 50.0f);
        EXPECT_FLOAT_EQ(r.pos(1), 100.0f);
    }
    {
        UnoSelectTestRig r;
        r.positions(usedPositions({10, 70, 30}));
        r.settle();
        r.select->mouseDown(200, 40, Select::kRightButton);
        // Each position p becomes 100 - p, so 10, 70 and 30 turn into 90, 30 and 70 and the
        // distances between the curves stay the same.
        ASSERT_TRUE(r.select->choose("reverse order"));
        EXPECT_FLOAT_EQ(r.pos(0), 90.0f);
        EXPECT_FLOAT_EQ(r.pos(1), 30.0f);
        EXPECT_FLOAT_EQ(r.pos(2), 70.0f);
    }
}

TEST(AM_View_UnoSplineSelect, EditModeCommandSixteenOnlyRepaints) {
    UnoSelectTestRig r;
    // Made visible before the redraws are counted, so a repaint caused by showing the view is not
    // taken for the command's.
    r.select->setVisible(true, AM_ViewControl::kAllLayers, false);
    const std::size_t before = r.rig.viewMan.redraws.size();
    EXPECT_TRUE(r.select->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 16, nullptr));
    EXPECT_GT(r.rig.viewMan.redraws.size(), before);
    // Slot 1 still at its default position shows that the command left the table alone.
    EXPECT_FLOAT_EQ(r.pos(1), 100.0f);
}

} // namespace unosplineselecttest
