// The older ordered curve editor: its construction, hit testing, drags that move, delete and
// re-insert points, the right-click menu, and a painted picture.
#include "splineedit/AM_SplineWaveEditor.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "gui/ViewControlRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A control tree with one editor in it, plus helpers that turn curve positions into mouse
// positions. The helpers read the live segments on each call, so a position fetched before an edit
// may no longer match the curve after it.
struct SplineWaveTestRig {
    kvc::ControlRig rig{[](ktest::TestEngine&) {}};
    kvc::TestControl* root = rig.makeRoot();
    AM_SplineWaveEditor* editor = nullptr;

    explicit SplineWaveTestRig(const AM_Rect& rect = {0, 0, 340, 160}) {
        editor = new AM_SplineWaveEditor(&rig.viewMan, rect);
        root->addChild(editor, AM_ViewControl::kAllLayers, false);
        editor->setScriptPersistent(false);
    }
    SplineContainer& c() { return editor->container(); }
    // getCurve answers the curve's length in x, 4 for a fresh editor. curveToScreen needs it for
    // its scale.
    float length() { return c().getCurve(0); }
    // The screen position of curve point k (0 = start).
    AM_Point pointOnScreen(int k) {
        // Point k is the end of segment k - 1, so point 2 is x3, y3 of segment 1. Point 0 has no
        // segment before it and is taken from the start of segment 0.
        const SplineSegment& s = c().segments[static_cast<std::size_t>(k == 0 ? 0 : k - 1)];
        return editor->curveToScreen(k == 0 ? AM_Point{s.x0, s.y0} : AM_Point{s.x3, s.y3}, length());
    }
    AM_Point toScreen(float x, float y) { return editor->curveToScreen({x, y}, length()); }
    // Press on point k and drag to the curve position (x, y).
    void dragPoint(int k, float x, float y) {
        const AM_Point p = pointOnScreen(k);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(editor->mouseDown(p.x, p.y, 0));
        const AM_Point to = toScreen(x, y);
        // No release is sent, so the drag stays open and a test may continue it with a further
        // mouseDrag.
        editor->mouseDrag(to.x, to.y, 0);
    }
    // y of the curve at x, from its segments.
    float sample(float x) {
        const int n = c().getNumSegments(0);
        for (int j = 0; j < n; ++j) {
            const SplineSegment& s = c().segments[static_cast<std::size_t>(j)];
            // Skips segments without width, for which x determines no single t. Where two segments
            // meet, the earlier one answers. The curve gives y for a t, so t is solved from x
            // first.
            if (x >= s.x0 && x <= s.x3 && s.x3 > s.x0) return s.pointAt(s.solveTAt(x, 0.0f)).y;
        }
        // No segment covers x. The value lies outside the 0..1 range of heights, so a comparison
        // with a real height fails.
        return -1.0f;
    }
    // Gives the curve distinct heights 0.2, 0.6, 0.3, 0.7, 0.4 at x 0..4.
    void shape() {
        const float ys[5] = {0.2f, 0.6f, 0.3f, 0.7f, 0.4f};
        for (int j = 0; j < 4; ++j) {
            SplineSegment& s = c().segments[static_cast<std::size_t>(j)];
            // The end height of one segment is the start height of the next, which keeps the curve
            // joined.
            s.y0 = ys[j], s.y3 = ys[j + 1];
            // Each control sits 0.3 inside its end and at the same height, so the curve is flat at
            // the points. Segment 0 gets (0, 0.2), (0.3, 0.2), (0.7, 0.6), (1, 0.6).
            s.x1 = s.x0 + 0.3f, s.y1 = ys[j], s.x2 = s.x3 - 0.3f, s.y2 = ys[j + 1];
        }
    }
};

} // namespace

TEST(AM_SplineWaveEditor, ConstructionGivesFourUnitSegments) {
    // Must exist before the rig, because the lines checked at the end are logged while the editor
    // is constructed.
    ktest::LogCapture log;
    SplineWaveTestRig r;
    EXPECT_STREQ(r.editor->getTypeName(), "SplineWave");
    EXPECT_EQ(std::string(r.editor->getName()).rfind("SplineWave ", 0), 0u);
    EXPECT_EQ(r.editor->getNumPorts(), 2);
    EXPECT_STREQ(r.editor->getPortDescriptor(0)->name, "Spline");
    EXPECT_STREQ(r.editor->getPortDescriptor(1)->name, "ZoomX");
    EXPECT_STREQ(r.editor->getColourName(0), "Background");
    EXPECT_STREQ(r.editor->getColourName(7), "DotSelect");
    EXPECT_EQ(r.c().segmentsUsed(), 4);
    EXPECT_FLOAT_EQ(r.length(), 4.0f);
    for (int j = 0; j < 4; ++j) {
        EXPECT_FLOAT_EQ(r.c().segments[static_cast<std::size_t>(j)].x0, static_cast<float>(j));
        EXPECT_EQ(r.c().segments[static_cast<std::size_t>(j)].handleMode(), SplineSegment::kFree);
    }
    EXPECT_TRUE(log.contains("testT "));
    EXPECT_EQ(log.count("X "), 100);
}

// hitTest returns 0 for nothing, 1 for the curve's start, 2 for the end of a segment, 3 for its
// first control and 4 for its second. hitSegment then tells which segment the last test found.
TEST(AM_SplineWaveEditor, HitTestFindsPointsAndFreeControlsWithinTenPixels) {
    SplineWaveTestRig r;
    r.shape();
    const SplineSegment& s1 = r.c().segments[1];
    struct Case {
        const char* name;
        AM_Point at;
        int mode;
        int segment;
    } cases[] = {
        {"curve start", r.pointOnScreen(0), 1, 0},
        {"inner point is the end of the segment before", r.pointOnScreen(2), 2, 1},
        {"curve end", r.pointOnScreen(4), 2, 3},
        {"first control", r.toScreen(s1.x1, s1.y1), 3, 1},
        {"second control", r.toScreen(s1.x2, s1.y2), 4, 1},
        {"nine pixels off", {r.pointOnScreen(2).x + 9.0f, r.pointOnScreen(2).y}, 2, 1},
        {"outside the area", {400.0f, 20.0f}, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.editor->hitTest(k.at), k.mode);
        if (k.segment >= 0) {
            EXPECT_EQ(r.editor->hitSegment(), k.segment);
        }
    }
    // Straight segments offer no controls.
    r.c().segments[1].setHandleMode(SplineSegment::kStraight);
    // The mode is applied before the position is read, so the press is aimed at where the control
    // lies on the straight segment.
    r.c().segments[1].applyHandleMode();
    EXPECT_EQ(r.editor->hitTest(r.toScreen(r.c().segments[1].x1, r.c().segments[1].y1)), 0);
}

// The third mouseDown argument is 0 for a plain press and 1 with shift. A plain press on a point
// makes it the only selected one, while shift adds it or takes it out.
TEST(AM_SplineWaveEditor, PressSelectsAndShiftToggles) {
    SplineWaveTestRig r;
    r.shape();
    const AM_Point p1 = r.pointOnScreen(1), p3 = r.pointOnScreen(3);
    r.editor->mouseDown(p1.x, p1.y, 0);
    EXPECT_TRUE(r.c().isPointSelected(0, 1, SplineSegment::kEndSelected));
    // An inner point belongs to two segments, so selecting point 1 marks the end of segment 0 and
    // the start of segment 1. The exact comparison also shows that the end of segment 1 stays
    // unselected.
    EXPECT_EQ(r.c().segments[1].selection, SplineSegment::kStartSelected);
    r.editor->mouseDown(p3.x, p3.y, 1);
    EXPECT_TRUE(r.c().isPointSelected(0, 1, SplineSegment::kEndSelected));
    EXPECT_TRUE(r.c().isPointSelected(0, 3, SplineSegment::kEndSelected));
    r.editor->mouseDown(p1.x, p1.y, 1);
    EXPECT_FALSE(r.c().isPointSelected(0, 1, SplineSegment::kEndSelected));
    r.editor->mouseDown(p1.x, p1.y, 0);
    EXPECT_FALSE(r.c().isPointSelected(0, 3, SplineSegment::kEndSelected));
    // An empty press keeps the selection.
    r.editor->mouseDown(200.0f, 2.0f, 0);
    EXPECT_TRUE(r.c().isPointSelected(0, 1, SplineSegment::kEndSelected));
}

// Dragging an inner point off either end of the curve deletes it, leaving three segments. Passing
// a neighbour takes the point out and puts it in again where it lands, so the count stays at four.
// The total length is 4 in each case.
TEST(AM_SplineWaveEditor, DraggingAPointMovesDeletesOrReinsertsIt) {
    struct Case {
        const char* name;
        int point;
        float toX, toY;
        int segments;
    } cases[] = {
        {"inside its neighbours", 2, 2.4f, 0.5f, 4},   {"left past zero", 1, -0.2f, 0.6f, 3},
        {"right past the length", 3, 4.3f, 0.7f, 3},   {"past its right neighbour", 1, 2.5f, 0.9f, 4},
        {"past its left neighbour", 3, 1.5f, 0.1f, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Built anew for each case, since a drag changes the curve for good.
        SplineWaveTestRig r;
        r.shape();
        r.dragPoint(k.point, k.toX, k.toY);
        EXPECT_EQ(r.c().getNumSegments(0), k.segments);
        EXPECT_FLOAT_EQ(r.length(), 4.0f);
        // Still a function of x laid end to end.
        for (int j = 0; j + 1 < r.c().getNumSegments(0); ++j) {
            const SplineSegment &a = r.c().segments[static_cast<std::size_t>(j)],
                                &b = r.c().segments[static_cast<std::size_t>(j + 1)];
            // The segments must meet without a gap, and the controls must not reach outside their
            // segment on the outer side, or one x could have several heights.
            EXPECT_FLOAT_EQ(a.x3, b.x0) << j;
            EXPECT_LE(a.x0, a.x3) << j;
            EXPECT_GE(a.x1, a.x0);
            EXPECT_LE(a.x2, a.x3);
        }
        if (k.segments == 4) {
            EXPECT_NEAR(r.sample(k.toX), k.toY, 0.01f);
        } else {
            // A deleted point frees the last slot: the remaining segments occupy the front of the
            // array.
            EXPECT_TRUE(r.c().segments[3].isUnused());
        }
    }
}

TEST(AM_SplineWaveEditor, ReinsertedPointSplitsTheSegmentItLandsIn) {
    SplineWaveTestRig r;
    r.shape();
    // Before the move: the shape of segment 2 (x 2..3) away from where the point lands.
    const float at2_2 = r.sample(2.2f), at2_9 = r.sample(2.9f), at0_5 = r.sample(0.5f);
    r.dragPoint(1, 2.5f, 0.9f);
    ASSERT_EQ(r.c().getNumSegments(0), 4);
    // Point 1 is gone from x 1: segment 0 now runs from 0 to 2 through the old control points.
    EXPECT_FLOAT_EQ(r.c().segments[0].x3, 2.0f);
    // The segments now run 0..2, 2..2.5, 2.5..3 and 3..4. The moved point ends segment 1, so it is
    // point 2 from here on and the selection has to follow it to that number.
    EXPECT_FLOAT_EQ(r.c().segments[1].x3, 2.5f);
    EXPECT_FLOAT_EQ(r.c().segments[1].y3, 0.9f);
    EXPECT_TRUE(r.c().isPointSelected(0, 2, SplineSegment::kEndSelected));
    // The halves keep the landing segment's outer ends.
    EXPECT_FLOAT_EQ(r.c().segments[1].y0, 0.3f);
    EXPECT_FLOAT_EQ(r.c().segments[2].y3, 0.7f);
    EXPECT_NE(r.sample(2.2f), at2_2);
    EXPECT_NE(r.sample(2.9f), at2_9);
    EXPECT_NE(r.sample(0.5f), at0_5);
    // Dragging on from the press state: back inside its old place restores the four points' x.
    r.editor->mouseDrag(r.toScreen(1.0f, 0.6f).x, r.toScreen(1.0f, 0.6f).y, 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(r.c().segments[static_cast<std::size_t>(j)].x0, static_cast<float>(j), 1e-4f);
}

// A point moved right past its neighbour into the curve's last segment logs the three lines of
// that walk; one landing before the last segment logs none of them.
TEST(AM_SplineWaveEditor, ARightwardWalkIntoTheLastSegmentLogsItsDiagnostics) {
    const char* const lines[] = {"newX should be > curveLength", "what about Splines.endIsFixed()?",
                                 "why !segments[ seg - 1 ].isEndOfCurve()?"};
    for (const bool intoLast : {false, true}) {
        SCOPED_TRACE(intoLast);
        SplineWaveTestRig r;
        r.shape();
        // Opened after construction and shaping, so only what the drag logs is searched.
        ktest::LogCapture log;
        if (intoLast)
            r.dragPoint(2, 3.5f, 0.5f);
        else
            r.dragPoint(1, 2.5f, 0.9f);
        ASSERT_EQ(r.c().getNumSegments(0), 4);
        // The point must land correctly in both runs; the log lines don't mean that the move
        // failed.
        EXPECT_NEAR(r.sample(intoLast ? 3.5f : 2.5f), intoLast ? 0.5f : 0.9f, 0.01f);
        for (const char* line : lines)
            EXPECT_EQ(log.contains(line), intoLast) << line;
    }
}

// The start point keeps x 0 however far the mouse goes sideways. Heights stop at 1, and a
// control's x stops at the ends of its own segment.
TEST(AM_SplineWaveEditor, FirstPointMovesOnlyVerticallyAndControlsClamp) {
    SplineWaveTestRig r;
    r.shape();
    r.dragPoint(0, 1.5f, 0.9f);
    EXPECT_FLOAT_EQ(r.c().segments[0].x0, 0.0f);
    EXPECT_NEAR(r.c().segments[0].y0, 0.9f, 1e-3f);
    EXPECT_EQ(r.c().getNumSegments(0), 4);
    r.dragPoint(0, 0.5f, 1.8f);
    EXPECT_FLOAT_EQ(r.c().segments[0].y0, 1.0f);

    const SplineSegment& s = r.c().segments[2];
    const AM_Point c1 = r.toScreen(s.x1, s.y1);
    r.editor->mouseDown(c1.x, c1.y, 0);
    ASSERT_EQ(r.editor->dragMode(), 3);
    const AM_Point far = r.toScreen(3.8f, 1.5f);
    r.editor->mouseDrag(far.x, far.y, 0);
    // Segment 2 runs from x 2 to 3, so a drag to 3.8 stops at 3 and one to 1.2 stops at 2, while
    // the height 0.2 is within range and taken over.
    EXPECT_FLOAT_EQ(r.c().segments[2].x1, 3.0f);
    EXPECT_FLOAT_EQ(r.c().segments[2].y1, 1.0f);
    const AM_Point before = r.toScreen(1.2f, 0.2f);
    r.editor->mouseDrag(before.x, before.y, 0);
    EXPECT_FLOAT_EQ(r.c().segments[2].x1, 2.0f);
    EXPECT_NEAR(r.c().segments[2].y1, 0.2f, 1e-3f);
}

TEST(AM_SplineWaveEditor, MenuOffersDeleteOnlyWithASelection) {
    SplineWaveTestRig r;
    r.shape();
    auto& vm = r.rig.viewMan;
    // Button value 2 is a right press, which opens the menu.
    r.editor->mouseDown(100.0f, 50.0f, 2);
    auto hasDelete = [&] {
        // The entry counts only with the command id 5, the one handed to handleEditCommand below.
        for (const auto& item : vm.itemsOf(0))
            if (item.text == "delete selected") return item.id == 5u;
        return false;
    };
    EXPECT_FALSE(hasDelete());
    const AM_Point p2 = r.pointOnScreen(2), p3 = r.pointOnScreen(3), end = r.pointOnScreen(4);
    r.editor->mouseDown(p2.x, p2.y, 0);
    r.editor->mouseDown(p3.x, p3.y, 1);
    // The curve's end is selected too, to show that the command refuses to remove it while still
    // deleting the others.
    r.editor->mouseDown(end.x, end.y, 1);
    r.editor->mouseDown(100.0f, 50.0f, 2);
    EXPECT_TRUE(hasDelete());
    ktest::LogCapture log;
    EXPECT_TRUE(r.editor->handleEditCommand(0, 0, 0, true, 5u, nullptr));
    // Both inner points go; the fixed end stays.
    EXPECT_EQ(r.c().getNumSegments(0), 2);
    EXPECT_FLOAT_EQ(r.length(), 4.0f);
    EXPECT_TRUE(log.contains("Trying to remove last Point of curve with fixed length"));
    EXPECT_TRUE(r.editor->handleEditCommand(0, 0, 0, true, 16u, nullptr));
}

TEST(AM_SplineWaveEditor, PaintsCurveAndPoints) {
    SplineWaveTestRig r;
    r.shape();
    auto& vm = r.rig.viewMan;
    r.editor->setColour(vm.addNamedColour("swBack", 0x20242AFF), 0);
    r.editor->setColour(vm.addNamedColour("swBorder", 0x808890FF), 1);
    r.editor->setColour(vm.addNamedColour("swLine", 0xF0F0F0FF), 4);
    const AM_Point p2 = r.pointOnScreen(2);
    // Selects the point before painting, so that one dot is drawn selected and point 3 plain.
    r.editor->mouseDown(p2.x, p2.y, 0);
    AM_AGG_Context context(340, 160);
    r.editor->paint(context);
    const uint32_t* px = context.getPixels();
    const int row = context.getRowLength();
    // Pixels lie row after row with getRowLength entries to a row. Red sits in bits 16 to 23,
    // green in 8 to 15 and blue in the lowest eight.
    auto at = [&](AM_Point p) { return px[static_cast<int>(p.y) * row + static_cast<int>(p.x)]; };
    // Background in a corner far from the curve, the line's light grey on the curve,
    // the orange selected point and a green plain one.
    const uint32_t corner = at({3, 150});
    EXPECT_EQ((corner >> 16) & 0xff, 0x20u);
    const AM_Point mid = r.toScreen(0.5f, r.sample(0.5f));
    // Bounds rather than exact values leave room for the blending at the edges of smoothly drawn
    // lines and dots.
    EXPECT_GT((at(mid) >> 8) & 0xff, 0xB0u);
    const uint32_t selected = at(p2);
    EXPECT_GT((selected >> 16) & 0xff, 0xE0u);
    EXPECT_LT(selected & 0xff, 0x40u);
    const uint32_t plain = at(r.pointOnScreen(3));
    EXPECT_LT((plain >> 16) & 0xff, 0x40u);
    EXPECT_GT((plain >> 8) & 0xff, 0x60u);
    EXPECT_FALSE(ktest::writePng("ordered-spline-editor", context).empty());
}

TEST(AM_SplineWaveEditor, WideZoomDrawsPastOneBuffer) {
    // Far wider than one polyline's buffer: the line goes on to the end.
    SplineWaveTestRig r({0, 0, 10000, 100});
    r.editor->setColour(r.rig.viewMan.addNamedColour("swWideLine", 0xFFFFFFFF), 4);
    AM_AGG_Context context(10000, 100);
    r.editor->paint(context);
    const uint32_t* px = context.getPixels();
    const int row = context.getRowLength();
    // Each segment spans about 2500 columns: past the first buffer's 2048 the line goes on.
    for (const float x : {0.05f, 0.95f, 3.95f}) {
        const AM_Point p = r.editor->curveToScreen({x, r.sample(x)}, 4.0f);
        EXPECT_GT((px[static_cast<int>(p.y) * row + static_cast<int>(p.x)] >> 8) & 0xff, 0x80u) << x;
    }
}
