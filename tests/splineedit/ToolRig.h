// Drives a curve tool the way a controller does, in curve coordinates: the press marks the selected
// segments and takes the snapshot, each drag step of a restoring tool starts from it, and the curve
// is repaired after every step and the release.
#pragma once

#include "spline/SplineTestCurves.h"
#include "splineedit/Abstract_UNO_Edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ktool {

using ktest::curveOf;
using ktest::pointsOf;
using ktest::XY;
using UnoSpline::Array;
using UnoSpline::Vec2;

class Gesture {
public:
    Gesture(Abstract_UNO_Edit& t, Array& c, Vec2 press) : tool(t), curve(c), pressAt(press) {
        tool.curve = &curve;
        curve.sortPoints(1);
        curve.markSelectedSegments();
        if (tool.restoresSnapshot()) snapshot->copyFrom(curve);
        pressed = tool.mouseDown(press);
    }
    // dx, dy default to the travel itself (curve units stand in for 200 pixels).
    void drag(Vec2 p) { drag(p, p.x - pressAt.x, p.y - pressAt.y); }
    void drag(Vec2 p, float dx, float dy) {
        if (tool.restoresSnapshot()) curve.copyFrom(*snapshot);
        tool.mouseDrag(p);
        tool.dragDelta(dx, dy);
        curve.sanitize();
        dragged = true;
    }
    void release(Vec2 p) {
        if (!dragged && tool.click()) {
            curve.sanitize();
            return;
        }
        tool.mouseUp(p);
        curve.sanitize();
    }

    Abstract_UNO_Edit& tool;
    Array& curve;
    Vec2 pressAt;
    bool pressed = false;
    bool dragged = false;
    std::unique_ptr<Array> snapshot = std::make_unique<Array>();
};

inline void expectPoints(const Array& c, const std::vector<XY>& want, float tolerance = 1e-5f) {
    const std::vector<XY> got = pointsOf(c);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, tolerance) << "point " << i;
        EXPECT_NEAR(got[i].second, want[i].second, tolerance) << "point " << i;
    }
}

inline void expectVec(Vec2 got, Vec2 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

} // namespace ktool
