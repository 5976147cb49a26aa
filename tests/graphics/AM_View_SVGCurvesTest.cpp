// SVG documents into curves: the curve writer's documents read back, which shapes of other
// documents are read, and what outside text yields.
#include "graphics/AM_View_SVG.h"
#include "presetfile/AM_FileKind.h"
#include "spline/UnoSplineArray.h"
#include "spline/UnoSplinePaste.h"
#include "spline/UnoSplineSvgWriter.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using UnoSpline::Array;

namespace svgcurvestest {

using XY = std::pair<float, float>;

// Inserts the points in the order given, with -1 as the index for each. Only the position is set,
// so the handles keep the defaults of a new Point.
Array curveFrom(std::initializer_list<XY> xy) {
    Array c;
    for (const XY& p : xy) {
        UnoSpline::Point point;
        point.XY = {p.first, p.second};
        c.insertPoint(point, -1);
    }
    return c;
}

// Reads the bytes unchanged in binary mode. A fixture that can't be opened gives an empty string,
// which then shows up as a wrong point count in the caller.
std::string splineFixture(const char* name) {
    std::ifstream in(std::filesystem::path(KORVANE_FIXTURES_DIR) / "spline" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The 100 x 100 box makes expected points easy to work out: x is divided by 100 and y is also
// flipped, so L50,60 becomes (0.5, 0.4).
std::string inBox(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>" + body + "</svg>";
}

// The count is asserted first so that the loop can't index past the wanted points. A failed ASSERT
// leaves only this helper, and the calling test runs on.
void expectPoints(const Array& c, const std::vector<XY>& want) {
    ASSERT_EQ(c.numPoints, static_cast<int>(want.size()));
    for (int i = 0; i < c.numPoints; ++i) {
        EXPECT_NEAR(c.points[i].XY.x, want[static_cast<std::size_t>(i)].first, 1e-5) << i;
        EXPECT_NEAR(c.points[i].XY.y, want[static_cast<std::size_t>(i)].second, 1e-5) << i;
    }
}

// Four points, every segment a cubic.
Array bentCurve() {
    // Only some handles are set. Point 2 keeps both defaults, so set and default handles meet
    // within one curve.
    Array c = curveFrom({{0.0f, 0.2f}, {0.3f, 0.9f}, {0.6f, 0.1f}, {1.0f, 0.5f}});
    c.points[0].OV = {0.5f, 0.1f};
    c.points[1].IV = {0.6f, 0.8f};
    c.points[1].OV = {0.25f, 0.75f};
    c.points[3].IV = {0.2f, 0.3f};
    return c;
}

TEST(AM_View_SVGCurves, WrittenCurvesReadBackScaledByTheMargins) {
    struct Case {
        const char* name;
        std::function<Array()> curve;
        double size, margin;
        bool withPoints;
    };
    const Case cases[] = {
        {"straight, editor copy",
         [] {
             return curveFrom({{0, 0}, {1, 1}});
         },
         36, 7, true},
        {"bent, editor copy", bentCurve, 36, 7, true},
        {"bent, icon", bentCurve, 20, 2, false},
        {"five points, no margin",
         [] {
             return curveFrom({{0, 0.5f}, {0.2f, 0}, {0.5f, 1}, {0.7f, 0.5f}, {1, 0}});
         },
         50, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Array original = c.curve();
        // Writer and reader are checked together here, so an error that both share would pass. The
        // golden document below tests the reader against fixed text.
        const Array read =
            AM_loadBezierCurvesFromSvg(AM_writeBezierCurveSvg(original, c.size, c.margin, c.withPoints));
        ASSERT_EQ(read.numPoints, original.numPoints);
        // The curve is drawn inside the margins but read back relative to the whole drawing. With
        // size 36 and margin 7 the inner width is 22, so x 0 comes back as 7/36 and x 1 as 29/36.
        const double inner = c.size - 2 * c.margin;
        const int n = read.numPoints;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const UnoSpline::Point& p = read.points[i];
            const UnoSpline::Point& o = original.points[i];
            EXPECT_NEAR(p.XY.x, (c.margin + o.XY.x * inner) / c.size, 1e-5);
            // SVG's y grows downwards, so the height is flipped on writing and again on reading.
            // For y 0.2, size 36 and margin 7 the written y is 7 + 0.8 * 22 = 24.6, which reads
            // back as 1 - 24.6/36, about 0.317.
            EXPECT_NEAR(p.XY.y, 1.0 - (c.margin + (1.0 - o.XY.y) * inner) / c.size, 1e-5);
            // No segment enters the first point or leaves the last one, so a document can't carry
            // those two handles. The reader fills in fixed values, whatever the original held.
            const UnoSpline::Vec2 iv = i == 0 ? UnoSpline::Vec2{0.5f, 0.5f} : o.IV;
            const UnoSpline::Vec2 ov = i == n - 1 ? UnoSpline::Vec2{1.0f / 3.0f, 1.0f / 3.0f} : o.OV;
            EXPECT_NEAR(p.IV.x, iv.x, 1e-5);
            EXPECT_NEAR(p.IV.y, iv.y, 1e-5);
            EXPECT_NEAR(p.OV.x, ov.x, 1e-5);
            EXPECT_NEAR(p.OV.y, ov.y, 1e-5);
            EXPECT_EQ(p.getIndexUnsorted(), i);
            EXPECT_EQ(p.has(UnoSpline::First), i == 0);
            EXPECT_EQ(p.has(UnoSpline::Last), i == n - 1);
        }
    }
}

TEST(AM_View_SVGCurves, GoldenDocumentReadsBackItsPoints) {
    // The fixture's size of 36 and margin of 7 put the ends of the diagonal at 7 and 36 - 7 = 29.
    const Array read = AM_loadBezierCurvesFromSvg(splineFixture("curve-straight-36.svg"));
    expectPoints(read, {{7.0f / 36, 7.0f / 36}, {29.0f / 36, 29.0f / 36}});
}

TEST(AM_View_SVGCurves, CurveGroupsAreReadAloneOtherDocumentsWhole) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<XY> points;
    };
    // A leading Curve or Segments shape, or a Segments shape in second place, limits reading to
    // the first path of such shapes. A path ends where the next M begins, so 'M0,100 L50,50 M60,40
    // L100,0' gives two points. Without such a shape every path is merged and the points are
    // ordered by x.
    const Case cases[] = {
        {"a first Curve shape alone",
         "<g id='Curve'><path d='M0,100 L50,50 L100,0'/></g><g id='Other'><path d='M0,0 L10,10'/></g>",
         {{0, 0}, {0.5f, 0.5f}, {1, 1}}},
        {"a first Segments shape alone",
         "<g id='Segments'><path d='M0,100 L50,50'/></g><g id='Points'><circle cx='80' cy='20' r='1'/></g>",
         {{0, 0}, {0.5f, 0.5f}}},
        {"only the first path of the Curve shape",
         "<g id='Curve'><path d='M0,100 L50,50 M60,40 L100,0'/></g>",
         {{0, 0}, {0.5f, 0.5f}}},
        {"a second Segments shape adds its first path",
         "<g id='Curve'><path d='M0,100 L50,50'/></g><g id='Segments'><path d='M60,40 L100,0 M70,10 "
         "L80,0'/></g>",
         {{0, 0}, {0.5f, 0.5f}, {0.6f, 0.6f}, {1, 1}}},
        {"a second Segments shape after another shape",
         "<g id='Other'><path d='M0,100 L20,80'/></g><g id='Segments'><path d='M50,50 L100,0'/></g>",
         {{0.5f, 0.5f}, {1, 1}}},
        {"any other document merges every path",
         "<g id='a'><path d='M0,100 L20,80 M90,20 L95,15'/></g><path d='M50,50 L100,0'/>",
         {{0, 0}, {0.2f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.8f}, {0.95f, 0.85f}, {1, 1}}},
        {"paths drawn right to left come out sorted",
         "<path d='M100,0 L50,60 L0,100'/>",
         {{0, 0}, {0.5f, 0.4f}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Array read = AM_loadBezierCurvesFromSvg(inBox(c.body));
        expectPoints(read, c.points);
        for (int i = 0; i < read.numPoints; ++i)
            EXPECT_EQ(read.points[i].getIndexUnsorted(), i);
    }
}

TEST(AM_View_SVGCurves, LogsShapesPathsAndPairs) {
    // The capture has to exist before the load, since the lines are logged while the document is
    // read.
    ktest::LogCapture log;
    AM_loadBezierCurvesFromSvg(
        inBox("<g id='Curve'><path d='M0,100 L50,50'/></g><g id='x'><path d='M1,2 L3,4 L5,6'/></g>"));
    EXPECT_EQ(log.count("Shape Curve - 1 paths"), 1);
    EXPECT_EQ(log.count("Shape x - 1 paths"), 1);
    // A line is stored as a cubic, so a path has one start point and three more for each segment:
    // 1 + 3 = 4 here and 1 + 2 * 3 = 7 for the path with two lines.
    EXPECT_EQ(log.count("Path with 4 points"), 1);
    EXPECT_EQ(log.count("Path with 7 points"), 1);
    // The pairs are logged in the document's own coordinates, before scaling and flipping: the
    // start is 0 100 and not 0 0.
    EXPECT_TRUE(log.contains("0.00 100.00"));
    EXPECT_TRUE(log.contains("50.00 50.00"));
    EXPECT_TRUE(log.contains("5.00 6.00"));
}

TEST(AM_View_SVGCurves, OutsideTextGivesAnEmptyOrBoundedCurve) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Cutting at 70 characters ends the text inside the opening g tag, before any path. In the
    // last case 1e30 divided by a width of 1e-30 is 1e60, far beyond the range of a float.
    const Case empty[] = {
        {"not SVG", "PX XY = '0/0'"},
        {"nothing at all", ""},
        {"SVG without paths", inBox("<g id='Curve'></g>")},
        {"a cut document", inBox("<g id='Curve'><path d='M0,100 L50,50'/></g>").substr(0, 70)},
        {"no drawing size", "<svg><g id='Curve'><path d='M0,0 L5,5'/></g></svg>"},
        {"a drawing far smaller than its points",
         "<svg width='1e-30' height='1e-30'><g id='Curve'><path d='M0,0 L1e30,5'/></g></svg>"},
    };
    for (const Case& c : empty) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AM_loadBezierCurvesFromSvg(c.text).numPoints, 0);
    }
    // Builds 401 points: the start at x 0, then 400 lines in steps of 0.25 up to x 100.
    std::string d = "M0,100";
    for (int k = 1; k <= 400; ++k)
        d += " L" + std::to_string(k / 4.0) + "," + std::to_string(100 - k % 50);
    ktest::LogCapture log;
    const Array big = AM_loadBezierCurvesFromSvg(inBox("<path d='" + d + "'/>"));
    // The curve is filled up to its capacity and the remaining points are dropped.
    ASSERT_EQ(big.numPoints, Array::kMaxPoints);
    for (int i = 0; i < big.numPoints; ++i) {
        EXPECT_TRUE(std::isfinite(big.points[i].XY.x) && std::isfinite(big.points[i].XY.y));
        // Point i sits at x = i / 4 in a box 100 wide, so i / 400 shows that the first points were
        // kept in order and none was skipped.
        EXPECT_NEAR(big.points[i].XY.x, i / 400.0, 1e-6);
    }
    EXPECT_TRUE(log.contains("more pairs not logged"));
}

// A clipboard with a single entry. It answers with the same kind and bytes for every index.
class SvgClipboard : public UnoSpline::ClipboardEntries {
public:
    SvgClipboard(int kind, std::string bytes) : kind_(kind), bytes_(std::move(bytes)) {}
    int entryCount() const override { return 1; }
    int entryKind(int) const override { return kind_; }
    std::string entryBytes(int) const override { return bytes_; }

private:
    int kind_;
    std::string bytes_;
};

TEST(AM_View_SVGCurves, PastedSvgImageReplacesTheCurve) {
    // The image's curve runs from 7/36 to 29/36 in x; laid over the whole curve it takes the curve's
    // own x extent.
    for (int kind : {AM_FileKind::SvgImage, AM_FileKind::Text}) {
        // The same SVG text must be accepted both as an SVG image and as plain text.
        SCOPED_TRACE(kind);
        Array curve = curveFrom({{0, 0.5f}, {0.5f, 0.1f}, {1, 0.5f}});
        const SvgClipboard clipboard(kind, splineFixture("curve-straight-36.svg"));
        ASSERT_TRUE(UnoSpline::pasteCurve(clipboard, curve, AM_loadBezierCurvesFromSvg));
        // Only x is stretched, from 7/36..29/36 to 0..1, while y keeps the values read from the
        // image. The three old points give way to the two new ones.
        expectPoints(curve, {{0.0f, 7.0f / 36}, {1.0f, 29.0f / 36}});
    }
    Array curve = curveFrom({{0, 0.5f}, {1, 0.5f}});
    // This document has no path, so the loader yields no points. The paste then has to report
    // false and leave the curve as it was.
    const SvgClipboard notSvg(AM_FileKind::SvgImage, "<svg viewBox='0 0 10 10'></svg>");
    EXPECT_FALSE(UnoSpline::pasteCurve(notSvg, curve, AM_loadBezierCurvesFromSvg));
    expectPoints(curve, {{0, 0.5f}, {1, 0.5f}});
}

} // namespace svgcurvestest
