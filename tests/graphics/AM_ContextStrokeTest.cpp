// Strokes and shapes on pixels: exact flat-ended lines, rings with square corners, bevels, path
// cleaning, rectangles, circles and arc sectors, measured by the coverage they leave.
#include "graphics/AM_Context.h"

#include "graphics/AM_StrokeGeometry.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace contextstroketest {

using Points = std::vector<AM_Point>;

// A drawing surface with an opaque white paint, so the alpha of a pixel is directly its coverage:
// 255 is fully covered, 127 about half. The tests compare shapes by summing these values.
struct Surface {
    Surface(int w, int h) {
        context.resize(w, h);
        context.setColourHex(0xFFFFFFFF);
    }
    // The coordinates are not checked, so callers have to stay inside the width and height given
    // to the constructor.
    uint32_t alpha(int x, int y) const { return context.getPixels()[y * context.getWidth() + x] >> 24; }
    // Covered area (alpha / 255 summed) of the pixel box [x0, x1) x [y0, y1).
    double area(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += alpha(x, y) / 255.0;
        return sum;
    }
    double area() const { return area(0, 0, context.getWidth(), context.getHeight()); }
    AM_Context context;
};

TEST(AM_ContextStroke, AHorizontalLineCoversExactlyItsRectangle) {
    Surface s(30, 20);
    // Half the width goes to each side of the line, so it covers y from 9 to 11, and the flat ends
    // stop at x = 5 and x = 15. All edges fall on pixel borders, which is why no partly covered
    // pixel is allowed.
    s.context.drawLine({5, 10}, {15, 10}, 2.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 9 && y < 11;
            EXPECT_EQ(s.alpha(x, y), inside ? 255u : 0u) << x << "," << y;
        }
    ktest::writePng("stroke_line", s.context);
}

TEST(AM_ContextStroke, ASlantedLineCoversLengthTimesWidth) {
    Surface s(120, 80);
    const double angle = std::numbers::pi / 6;
    const AM_Point a{10, 10};
    // The end point is about (79.3, 50), well inside the surface, so nothing is clipped off the
    // expected area of 240. The casts are required because braces do not allow narrowing from
    // double to float.
    const AM_Point b{10 + static_cast<float>(80 * std::cos(angle)),
                     10 + static_cast<float>(80 * std::sin(angle))};
    s.context.drawLine(a, b, 3.0f);
    EXPECT_NEAR(s.area(), 80.0 * 3.0, 0.01 * 240.0);
    ktest::writePng("stroke_line_30_degrees", s.context);
}

TEST(AM_ContextStroke, AClosedSquareIsARingWithSquareCorners) {
    Surface s(40, 40);
    // The first point is not repeated at the end; the closed flag supplies the fourth side. With a
    // width of 2 the outline reaches 1 pixel to both sides, from 9 to 31 outside and from 11 to 29
    // inside.
    const Points square{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    EXPECT_GT(s.context.strokePolyline(square.data(), 4, 2.0f, true), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool outer = x >= 9 && x < 31 && y >= 9 && y < 31;
            const bool inner = x >= 11 && x < 29 && y >= 11 && y < 29;
            EXPECT_EQ(s.alpha(x, y), outer && !inner ? 255u : 0u) << x << "," << y;
        }
    ktest::writePng("stroke_square_ring", s.context);
}

TEST(AM_ContextStroke, ASharpCornerIsBevelledNotSpiked) {
    Surface s(80, 40);
    // About 166 degrees of turn at (60, 20): a mitre would reach some 8 pixels past the corner.
    const Points hairpin{{10, 20}, {60, 20}, {10, 32}};
    // A bevel stays within half the width, 1 pixel, of the corner at x = 60. Checking from x = 62
    // leaves a pixel of room for it and still catches a mitre.
    s.context.strokePolyline(hairpin.data(), 3, 2.0f, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 62; x < 80; ++x)
            EXPECT_EQ(s.alpha(x, y), 0u) << x << "," << y;
    // Rules out passing the test by leaving the corner undrawn.
    EXPECT_GT(s.alpha(60, 20), 0u);
    ktest::writePng("stroke_bevel", s.context);
}

TEST(AM_ContextStroke, ThePolylineIsOnlyReadEvenWhenClosed) {
    Surface s(40, 40);
    std::vector<AM_Point> open{{10, 10}, {30, 10}, {30, 30}};
    open.shrink_to_fit(); // a closing point written past the end shows under ASan
    const Points before = open;
    // The area tells whether the closing side was drawn: two sides alone would cover about 2 x 40
    // = 80, all three about 2 x 68 = 136, and the bound of 120 lies between.
    s.context.strokePolyline(open.data(), 3, 2.0f, true);
    ASSERT_EQ(open.size(), before.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        EXPECT_EQ(open[i].x, before[i].x);
    // A closed triangle: three sides of about 20, 20 and 28 at width 2.
    EXPECT_GT(s.area(), 2 * 60.0);
    ktest::writePng("stroke_closed_triangle", s.context);
}

TEST(AM_ContextStroke, PointsWithinTheMinimumDistanceStrokeNothing) {
    Surface s(20, 20);
    // Successive points lie 0.1 to 0.25 apart, too close to form a line. The call still returns 1,
    // so a result above 0 does not by itself prove that something was painted.
    const Points tiny{{10, 10}, {10.1f, 10}, {10.2f, 10.1f}, {10, 10}};
    EXPECT_EQ(s.context.strokePolyline(tiny.data(), 4, 2.0f, false), 1);
    EXPECT_EQ(s.area(), 0.0);
    // The same cluster with the closed flag, since closing the path must not create a segment out
    // of points that were dropped.
    const Points ring{{10, 10}, {10.1f, 10}, {10.2f, 10.1f}};
    EXPECT_EQ(s.context.strokePolyline(ring.data(), 3, 2.0f, true), 1);
    EXPECT_EQ(s.area(), 0.0);
}

TEST(AM_ContextStroke, StrokePolylinesSplitsAtSeparators) {
    Surface s(40, 20);
    // The lines are 10 and 15 long at width 2, which gives 20 and 30. The pixel tested below, (17,
    // 10), lies midway between (15, 5) and (20, 15), where a joining stroke would pass.
    const Points list{{5, 5}, {15, 5}, AM_separatorPoint(), {20, 15}, {35, 15}};
    s.context.strokePolylines(list, 2.0f, false);
    EXPECT_DOUBLE_EQ(s.area(), 20.0 + 30.0);
    EXPECT_EQ(s.alpha(17, 10), 0u) << "nothing joins the two lines";
}

TEST(AM_ContextStroke, TenThousandCornersStrokeWhole) {
    Surface s(400, 60);
    // The teeth run from x = 5 to about 395, with some 25 points to each pixel of width.
    // Neighbouring points are 20 apart vertically, so none is dropped for being too near and all
    // 10000 reach the outline.
    Points zigzag;
    for (int i = 0; i < 10000; ++i)
        zigzag.push_back({5 + i * 0.039f, (i % 2) ? 40.0f : 20.0f});
    s.context.strokePolyline(zigzag.data(), static_cast<int>(zigzag.size()), 0.5f, false);
    // The last tooth is drawn: the two sides of the outline did not overwrite each other.
    EXPECT_GT(s.area(385, 0, 395, 60), 20.0);
    // The first tooth is checked as well as the last, so a loss at either end of the point list
    // shows.
    EXPECT_GT(s.area(5, 0, 15, 60), 20.0);
}

// One path before and after cleaning. The expected points are a subset of the input in the same
// order, because cleaning removes points and does not move them.
struct PathCase {
    const char* name;
    Points in;
    Points out;
};

TEST(AM_ContextStroke, OptimizePathDropsNeedlessPointsAndSpikes) {
    // The two-point spike needs repeated removal: (5, 5) lies on the way to (6, 6), and (6, 6)
    // itself only leads out and back. In the closed triangle the first and last points are equal
    // but not adjacent, so both stay.
    const PathCase cases[] = {
        {"straight row keeps its ends", {{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"out-and-back spike", {{0, 0}, {5, 5}, {0, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"two-point spike", {{0, 0}, {5, 5}, {6, 6}, {0, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"corner kept", {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"near point dropped", {{0, 0}, {0.2f, 0.1f}, {10, 10}}, {{0, 0}, {10, 10}}},
        {"two equal points", {{3, 3}, {3, 3}}, {{3, 3}}},
        {"closed triangle keeps its corners",
         {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
    };
    AM_Context context;
    for (const auto& c : cases) {
        // optimizePath rewrites the array it is given, so it works on a copy, trimmed to size so
        // that a memory checker can notice a write past the end.
        std::vector<AM_Point> p = c.in;
        p.shrink_to_fit();
        // The result is the number of points kept at the front of the array; what lies behind them
        // is not looked at. With a minimum distance of 0.3, the point (0.2, 0.1) is dropped
        // because it is only 0.22 from its predecessor.
        const int n = context.optimizePath(p.data(), static_cast<int>(p.size()), 0.3f, 0.005f);
        // Has to stop the test on a mismatch, because the loop below uses n to index the expected
        // points.
        ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(p[i].x, c.out[i].x) << c.name << " " << i;
            EXPECT_EQ(p[i].y, c.out[i].y) << c.name << " " << i;
        }
    }
}

TEST(AM_ContextStroke, OptimizePathLogsPointsThatAreNotNumbers) {
    ktest::LogCapture log;
    AM_Context context;
    // Comparisons with NaN are false, so a distance test alone cannot be relied on to reject such
    // a point. The message names its index, 1.
    Points p{{0, 0}, {NAN, 1}, {10, 0}};
    context.optimizePath(p.data(), 3, 0.3f, 0.005f);
    EXPECT_TRUE(log.contains("optimizePath 1 is NaN"));
}

TEST(AM_ContextStroke, StrokeRectWiderThanTheRectangleFillsTheGrownOne) {
    Surface s(40, 40);
    // The stroke adds 3 on each side, giving a rectangle from (7, 7) to (17, 33), 10 x 26. The
    // inner width would be 4 - 6 = -2, so there is no hole to leave open. The two pixels checked
    // are opposite corners.
    s.context.strokeRect({10, 10, 4, 20}, 6.0f);
    EXPECT_DOUBLE_EQ(s.area(), 10.0 * 26.0);
    EXPECT_EQ(s.alpha(7, 7), 255u);
    EXPECT_EQ(s.alpha(16, 32), 255u);
    Surface ring(40, 40);
    ring.context.strokeRect({10, 10, 20, 20}, 2.0f);
    EXPECT_DOUBLE_EQ(ring.area(), 22.0 * 22.0 - 18.0 * 18.0);
}

TEST(AM_ContextStroke, FillRectSkipsSliversAndFillsTheRest) {
    Surface s(40, 40);
    // Over its height of 20 this sliver would leave a visible area of 2, so the zero below shows
    // that it was skipped and not merely too faint to measure.
    s.context.fillRect({5, 5, 0.1f, 20});
    s.context.fillRect({5, 5, 20, 0.009f});
    EXPECT_EQ(s.area(), 0.0);
    s.context.fillRect({5, 5, 10, 0.5f});
    EXPECT_NEAR(s.area(), 5.0, 0.03); // half-covered pixels hold 127
    s.context.fillRect({20, 20, 10, 10});
    EXPECT_NEAR(s.area(20, 20, 30, 30), 100.0, 1e-9);
}

TEST(AM_ContextStroke, CirclesUseFourPointsPerUnitOfRadiusUpTo256) {
    Surface s(500, 500);
    const struct {
        float radius;
        // The radius is truncated before it is multiplied: 1.9 gives 4 x 1 = 4, not 7. A radius of
        // 0.5 would give 0 and is raised to 4, while 200 would give 800 and is held at 256.
        std::size_t points;
    } cases[] = {{0.5f, 4}, {1.9f, 4}, {20.0f, 80}, {64.0f, 256}, {200.0f, 256}};
    for (const auto& c : cases) {
        s.context.fillCircle({250, 250}, c.radius);
        // The vector holds the points of the latest shape only. The same surface draws all the
        // circles, so appending would make the counts grow.
        EXPECT_EQ(s.context.getPointVector().size(), c.points) << c.radius;
    }
}

TEST(AM_ContextStroke, AFilledCircleCoversPiRSquared) {
    Surface s(60, 60);
    // Radius 20 gives 80 points. A polygon with that many corners on the circle falls short of the
    // true area by only about 0.1 %, well within the 1 % allowed.
    s.context.fillCircle({30, 30}, 20.0f);
    const double expected = std::numbers::pi * 400.0;
    EXPECT_NEAR(s.area(), expected, 0.01 * expected);
    ktest::writePng("fill_circle", s.context);
    Surface ring(60, 60);
    ring.context.strokeCircle({30, 30}, 20.0f, 2.0f);
    // The ring lies between radii 19 and 21, so its area is pi x (441 - 361) = 80 pi, the same as
    // circumference times width.
    EXPECT_NEAR(ring.area(), 2 * std::numbers::pi * 20.0 * 2.0, 0.02 * 2 * std::numbers::pi * 40.0);
    EXPECT_EQ(ring.alpha(30, 30), 0u);
    ktest::writePng("stroke_circle", ring.context);
}

TEST(AM_ContextStroke, FillArcCoversItsSectorsClockwiseFromTheTop) {
    Surface full(60, 60);
    full.context.fillArc({30, 30}, 0.0f, 20.0f, 0.0f, 360.0f);
    const double disc = std::numbers::pi * 400.0;
    EXPECT_NEAR(full.area(), disc, 0.01 * disc);
    EXPECT_EQ(full.context.getPointVector().size(), 80u) << "drawn as the circle";

    Surface quarter(60, 60);
    quarter.context.fillArc({30, 30}, 0.0f, 20.0f, 0.0f, 90.0f);
    EXPECT_NEAR(quarter.area(), disc / 4, 0.01 * disc / 4);
    // Total and box have to match the same quarter, so the sector lies in the top right and
    // nothing is painted elsewhere.
    EXPECT_NEAR(quarter.area(30, 0, 60, 30), disc / 4, 0.01 * disc / 4) << "0 is up, 90 is right: top right";
    ktest::writePng("fill_arc_quarter", quarter.context);

    Surface ring(60, 60);
    ring.context.fillArc({30, 30}, 10.0f, 20.0f, 180.0f, 360.0f);
    const double half = std::numbers::pi * (400.0 - 100.0) / 2;
    EXPECT_NEAR(ring.area(), half, 0.01 * half);
    EXPECT_NEAR(ring.area(0, 0, 30, 60), half, 0.01 * half) << "180..360 is the left half";
    // This pixel is about 5 units left of the centre, within the angles drawn but short of the
    // inner radius of 10.
    EXPECT_EQ(ring.alpha(25, 30), 0u) << "inside the inner radius";
    ktest::writePng("fill_arc_ring", ring.context);
}

TEST(AM_ContextStroke, FillPointsFillsAPointList) {
    Surface s(30, 30);
    // The outline is closed without repeating the first point. The empty list afterwards has to
    // leave the area as it was and not fill the previous points again.
    s.context.fillPoints({{5, 5}, {25, 5}, {25, 25}, {5, 25}});
    EXPECT_DOUBLE_EQ(s.area(), 400.0);
    s.context.fillPoints({});
    EXPECT_DOUBLE_EQ(s.area(), 400.0);
}

} // namespace contextstroketest
