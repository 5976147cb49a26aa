/*
 * Checks the SVG text that AM_writeBezierCurveSvg makes from a curve. Small builders supply the
 * curves, and the SVG is compared either whole, against fixture files, or piecewise, by pulling
 * the path data out of a named group. With size 36 and margin 7 the drawing area is 22 units wide
 * and y is flipped, so curve point (0, 0) lands at 7,29, (0.5, 1) at 18,7 and (1, 1) at 29,7. The
 * expected strings below follow from that mapping.
 */
#include "spline/UnoSplineSvgWriter.h"
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using UnoSpline::Array;

namespace {

// Binary mode keeps the line endings as stored, which a byte for byte comparison needs. A file
// that can't be opened gives an empty string, so callers check for that first.
std::string svgWriterFixture(const char* name) {
    std::string path = KORVANE_FIXTURES_DIR;
    path += "/spline/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between d=" and the next quote, in the group with that id ("" when absent).
std::string pathDataOf(const std::string& svg, const std::string& id) {
    const std::size_t group = svg.find("<g id=\"" + id + "\">");
    if (group == std::string::npos) return "<no group>";
    // The blank before d keeps the search from matching the end of id=" in the group's own tag.
    // The four characters skipped afterwards are the blank, the d, the equals sign and the quote.
    const std::size_t d = svg.find(" d=\"", group);
    const std::size_t end = svg.find('"', d + 4);
    return svg.substr(d + 4, end - d - 4);
}

int svgGroupCount(const std::string& svg, const std::string& id) {
    int n = 0;
    const std::string tag = "<g id=\"" + id + "\">";
    for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1))
        ++n;
    return n;
}

Array straightDiagonal() {
    return ktest::curveOf({{0.0f, 0.0f}, {1.0f, 1.0f}});
}

// Four points; the middle two selected, so their segment is the selected run; the last segment a
// curve.
Array curveWithSelectedRun() {
    Array c = ktest::curveOf({{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    ktest::selectPositions(c, {1, 2});
    // These handles leave the diagonal of the segment from point 2 to point 3, which makes it a
    // cubic; the other segments keep the handles curveOf gives them.
    c.points[2].OV = {0.5f, 0.0f};
    c.points[3].IV = {0.5f, 1.0f};
    return c;
}

Array iconCurve() {
    Array c = ktest::curveOf({{0.0f, 0.0f}, {0.5f, 0.75f}, {1.0f, 0.0f}});
    c.points[1].OV = {0.25f, 0.0f};
    c.points[2].IV = {0.75f, 1.0f};
    return c;
}

} // namespace

TEST(UnoSplineSvgWriter, WritesGoldenDocumentsByteForByte) {
    struct Case {
        const char* fixture;
        std::function<Array()> curve;
        double size, margin;
        bool withPoints;
    };
    const Case cases[] = {
        {"curve-straight-36.svg", straightDiagonal, 36, 7, true},
        {"curve-selected-run-36.svg", curveWithSelectedRun, 36, 7, true},
        {"curve-icon-20.svg", iconCurve, 20, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string expected = svgWriterFixture(c.fixture);
        // Stops at a missing or empty fixture instead of reporting a misleading text difference.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(AM_writeBezierCurveSvg(c.curve(), c.size, c.margin, c.withPoints), expected);
    }
}

// A segment becomes a line when both handles lie on its diagonal, wherever on it, or when it has
// no width or no height. One handle coordinate off the diagonal is enough for a cubic.
TEST(UnoSplineSvgWriter, StraightSegmentsAreLinesAndOthersCubics) {
    struct Case {
        const char* name;
        UnoSpline::Vec2 a, b;   // the segment's ends
        UnoSpline::Vec2 ov, iv; // a's out-handle, b's in-handle
        const char* pathData;
    };
    // On the 36 unit picture a third maps to x 7 + 22/3 = 14.33333 and y 29 - 22/3 = 21.66667, the
    // control coordinates seen in the cubic cases.
    const UnoSpline::Vec2 third{1.0f / 3.0f, 1.0f / 3.0f}, twoThirds{2.0f / 3.0f, 2.0f / 3.0f};
    const Case cases[] = {
        {"handles on the diagonal", {0, 0}, {1, 1}, third, twoThirds, "M7.00000,29.00000L29.00000,7.00000"},
        {"handles elsewhere on the diagonal",
         {0, 0},
         {1, 1},
         {0.1f, 0.1f},
         {0.9f, 0.9f},
         "M7.00000,29.00000L29.00000,7.00000"},
        {"out-handle x off the diagonal",
         {0, 0},
         {1, 1},
         {0.5f, 0.0f},
         twoThirds,
         "M7.00000,29.00000C18.00000,29.00000 21.66667,14.33333 29.00000,7.00000"},
        {"in-handle y off the diagonal",
         {0, 0},
         {1, 1},
         third,
         {2.0f / 3.0f, 0.5f},
         "M7.00000,29.00000C14.33333,21.66667 21.66667,18.00000 29.00000,7.00000"},
        {"vertical with bent handles",
         {0.5f, 0},
         {0.5f, 1},
         {0.9f, 0.1f},
         {0.2f, 0.7f},
         "M18.00000,29.00000L18.00000,7.00000"},
        {"horizontal with bent handles",
         {0, 0.5f},
         {1, 0.5f},
         {0.9f, 0.1f},
         {0.2f, 0.7f},
         "M7.00000,18.00000L29.00000,18.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array curve = ktest::curveOf({{c.a.x, c.a.y}, {c.b.x, c.b.y}});
        curve.points[0].OV = c.ov;
        curve.points[1].IV = c.iv;
        EXPECT_EQ(pathDataOf(AM_writeBezierCurveSvg(curve, 36, 7, false), "Curve"), c.pathData);
    }
}

TEST(UnoSplineSvgWriter, SegmentsGroupFollowsTheSelection) {
    struct Case {
        const char* name;
        Array curve;
        int segmentsGroups;
        const char* segmentsData;
        const char* curveData;
    };
    Array single = ktest::curveOf({{0.5f, 0.5f}});
    // With nothing selected the Segments group is present but its path is empty; with a lone
    // selected point the group is left out altogether. A selected segment moves out of the Curve
    // path into the Segments path.
    Array noSelection = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 1}});
    Array lonePoint = noSelection;
    ktest::selectPositions(lonePoint, {1});
    Array pair = noSelection;
    ktest::selectPositions(pair, {1, 2});
    // A stale segment mark without selected ends is not a selected segment.
    Array staleMark = noSelection;
    // Sets the flag directly, so neither end of the segment is selected along with it.
    staleMark.points[0].flags |= UnoSpline::SegmentSelected;
    const Case cases[] = {
        {"one point, nothing selected", single, 0, "<no group>", ""},
        {"nothing selected", noSelection, 1, "", "M7.00000,29.00000L18.00000,7.00000L29.00000,7.00000"},
        {"one point selected, no segment", lonePoint, 0, "<no group>",
         "M7.00000,29.00000L18.00000,7.00000L29.00000,7.00000"},
        {"a selected segment", pair, 1, "M18.00000,7.00000L29.00000,7.00000",
         "M7.00000,29.00000L18.00000,7.00000"},
        {"stale segment mark", staleMark, 1, "", "M7.00000,29.00000L18.00000,7.00000L29.00000,7.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy is taken before writing so that both the geometry and the flags can be compared
        // afterwards.
        const Array before = c.curve;
        const std::string svg = AM_writeBezierCurveSvg(c.curve, 36, 7, true);
        EXPECT_EQ(svgGroupCount(svg, "Segments"), c.segmentsGroups);
        EXPECT_EQ(pathDataOf(svg, "Segments"), c.segmentsData);
        EXPECT_EQ(pathDataOf(svg, "Curve"), c.curveData);
        EXPECT_EQ(svgGroupCount(svg, "Points"), 1);
        EXPECT_FALSE(c.curve.differsFrom(before));
        EXPECT_EQ(ktest::flagsOf(c.curve), ktest::flagsOf(before))
            << "the writer leaves the curve's marks alone";
    }
}

TEST(UnoSplineSvgWriter, ViewBoxCarriesTheSizeAsWritten) {
    const Array c = straightDiagonal();
    // The size appears in the view box without padding zeros, unlike path coordinates, which carry
    // five decimals.
    EXPECT_NE(AM_writeBezierCurveSvg(c, 20.5, 2, false).find("viewBox=\"0 0 20.5 20.5\""), std::string::npos);
    EXPECT_NE(AM_writeBezierCurveSvg(c, 100, 0, false).find("viewBox=\"0 0 100 100\""), std::string::npos);
    // Without a margin the curve fills the picture: y 0 lands on the bottom edge at 100 and y 1 on
    // the top edge at 0.
    EXPECT_EQ(pathDataOf(AM_writeBezierCurveSvg(c, 100, 0, false), "Curve"),
              "M0.00000,100.00000L100.00000,0.00000");
}
