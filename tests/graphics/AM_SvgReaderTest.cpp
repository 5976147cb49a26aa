// The SVG reader: geometry of every path command and basic shape, transforms and units, paints and
// gradients, ids, and the bounds that keep outside text from crashing it.
#include "graphics/AM_SvgReader.h"

#include "support/LogCapture.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace svgreadertest {

// Feeds SVG text to AM_SvgReader::parse and checks the image it fills: size, shapes, points,
// paints and ids. The helper read wraps one parse, inSvg puts a 100 by 100 root around a body, and
// pathPoints flattens the points of one path element. Points are x, y pairs in one float list, a
// start point followed by three points for each cubic; straight lines are cubics too, so the end
// of a first segment is at indices 6 and 7. Tests on refused input call parse directly, since read
// drops its result.
std::string readFixture(const std::string& name) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string here, not an error.
    std::ifstream in(std::string(KORVANE_FIXTURES_DIR) + "/svg/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

AM_SvgImage read(const std::string& text) {
    AM_SvgImage image;
    AM_SvgReader::parse(text, image);
    return image;
}

// There is no viewBox, so coordinates in the body reach the image unscaled.
std::string inSvg(const std::string& body) {
    return "<svg width='100' height='100'>" + body + "</svg>";
}

// Joins the points of all paths into one list. Where a path ends and whether it is closed is lost,
// so comparisons made with it cover the points alone. The path data is put in single quotes and
// must hold none itself.
std::vector<float> pathPoints(const std::string& d) {
    const AM_SvgImage image = read(inSvg("<path d='" + d + "'/>"));
    std::vector<float> all;
    for (const auto& s : image.shapes)
        for (const auto& p : s.paths)
            all.insert(all.end(), p.points.begin(), p.points.end());
    return all;
}

// ASSERT_EQ returns from this helper alone, which keeps the loop from reading past a shorter list;
// the calling test goes on.
void expectSamePoints(const std::vector<float>& a, const std::vector<float>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-3f) << what << " at " << i;
}

// One coordinate of a cubic at t: t = 0 gives p0, t = 1 gives p3, and t = 0.5 gives (p0 + 3 p1 + 3
// p2 + p3) / 8.
float bezier(float p0, float p1, float p2, float p3, float t) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

TEST(AM_SvgReader, CurveIconGivesOneOpenPathOfFourPoints) {
    const AM_SvgImage image = read(readFixture("curve.svg"));
    EXPECT_FLOAT_EQ(image.width, 36.0f);
    EXPECT_FLOAT_EQ(image.height, 36.0f);
    ASSERT_EQ(image.shapes.size(), 1u); // the empty "Segments" group makes none
    const AM_SvgShape& s = image.shapes[0];
    EXPECT_EQ(s.id, "Curve");
    EXPECT_FALSE(s.fill.isPaint());
    EXPECT_EQ(s.stroke.type, AM_SvgPaint::kColour);
    ASSERT_EQ(s.paths.size(), 1u);
    EXPECT_FALSE(s.paths[0].closed);
    // A straight line becomes a cubic with its control points at one and two thirds: from (7, 29)
    // to (29, 7) these are about (14.33, 21.67) and (21.67, 14.33).
    const float third = 22.0f / 3.0f;
    expectSamePoints(s.paths[0].points, {7, 29, 7 + third, 29 - third, 29 - third, 7 + third, 29, 7},
                     "curve");
}

TEST(AM_SvgReader, CircleIsFourClosedCubicsOnTheCircle) {
    const AM_SvgImage image = read(inSvg("<circle cx='50' cy='40' r='30'/>"));
    ASSERT_EQ(image.shapes.size(), 1u);
    ASSERT_EQ(image.shapes[0].paths.size(), 1u);
    const AM_SvgPath& p = image.shapes[0].paths[0];
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.pointCount(), 13);
    const auto& q = p.points;
    for (int seg = 0; seg < 4; ++seg)
        for (int step = 0; step <= 20; ++step) {
            const float t = step / 20.0f;
            // The next cubic starts three points, or six floats, further on, and its start is the
            // end of this one.
            const int k = seg * 6;
            const float x = bezier(q[k], q[k + 2], q[k + 4], q[k + 6], t);
            const float y = bezier(q[k + 1], q[k + 3], q[k + 5], q[k + 7], t);
            // Cubics only come close to a circle. The usual quarter arcs are off by about 0.03
            // percent of the radius, near 0.008 here, so 0.03 leaves room.
            EXPECT_NEAR(std::hypot(x - 50.0f, y - 40.0f), 30.0f, 0.03f) << seg << " " << t;
        }
}

TEST(AM_SvgReader, RelativeAndShorthandFormsMatchTheirAbsoluteEquivalents) {
    // Both forms run through the same reader, so this shows agreement, not correct geometry in
    // itself. S and T mirror the control point before them: (30, 0) about (40, 10) gives (50, 20),
    // and (20, 0) about (30, 10) gives (40, 20). In 0150 each flag takes one digit, which leaves
    // 0, 1 and 50.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"M10 10 L30 10 L30 40 Z", "m10 10 l20 0 l0 30 z"},
        {"M10 10 L30 10 L30 40", "M10 10 H30 V40"},
        {"M10 10 L30 10 L30 40", "m10 10 h20 v30"},
        {"M10 10 L30 10 L30 40", "M10,10 30,10 30,40"},
        {"M10 10 C20 0 30 0 40 10 C50 20 60 20 70 10", "M10 10 C20 0 30 0 40 10 S60 20 70 10"},
        {"M10 10 C20 0 30 0 40 10 C50 20 60 20 70 10", "m10 10 c10-10 20-10 30 0 s20 10 30 0"},
        {"M10 10 Q20 0 30 10 Q40 20 50 10", "M10 10 Q20 0 30 10 T50 10"},
        {"M10 10 Q20 0 30 10 Q40 20 50 10", "m10 10 q10-10 20 0 t20 0"},
        {"M10 50 A20 20 0 0 1 50 50", "m10 50 a20 20 0 0 1 40 0"},
        {"M10 50 A20 10 30 1 0 50 60", "m10 50 a20 10 30 1 0 40 10"},
        {"M10 50 A20 20 0 0 1 50 50", "M10 50 A20 20 0 0150 50"}, // flags written together
    };
    for (const auto& [absolute, other] : cases)
        expectSamePoints(pathPoints(absolute), pathPoints(other), other);
}

TEST(AM_SvgReader, ArcsLieOnTheirEllipse) {
    // A half circle of radius 20 around (30, 50), drawn clockwise on the screen (above the chord).
    const std::vector<float> p = pathPoints("M10 50 A20 20 0 0 1 50 50");
    ASSERT_GE(p.size(), 8u);
    for (std::size_t k = 0; k + 7 < p.size(); k += 6)
        for (int step = 0; step <= 10; ++step) {
            const float t = step / 10.0f;
            const float x = bezier(p[k], p[k + 2], p[k + 4], p[k + 6], t);
            const float y = bezier(p[k + 1], p[k + 3], p[k + 5], p[k + 7], t);
            EXPECT_NEAR(std::hypot(x - 30.0f, y - 50.0f), 20.0f, 0.05f);
            // y grows downwards, so the half above the chord has y of at most 50.
            EXPECT_LE(y, 50.001f);
        }
    EXPECT_NEAR(p[p.size() - 2], 50.0f, 1e-4f);
    EXPECT_NEAR(p[p.size() - 1], 50.0f, 1e-4f);
}

TEST(AM_SvgReader, GroupTransformsMovePointsAndScaleTheStrokeWidth) {
    // The rightmost transform acts first: (1, 1) is scaled to (3, 3) and then moved to (13, 23).
    const AM_SvgImage image =
        read(inSvg("<g transform='translate(10 20) scale(3)' stroke='red' stroke-width='2'>"
                   "<g transform='rotate(90)'><line x1='0' y1='0' x2='1' y2='0'/></g>"
                   "<line x1='1' y1='1' x2='2' y2='1'/></g>"));
    ASSERT_EQ(image.shapes.size(), 2u);
    const auto& a = image.shapes[0].paths[0].points;
    EXPECT_NEAR(a[0], 10.0f, 1e-4f);
    EXPECT_NEAR(a[1], 20.0f, 1e-4f);
    EXPECT_NEAR(a[6], 10.0f, 1e-4f); // (1, 0) turned to (0, 1), scaled and moved
    EXPECT_NEAR(a[7], 23.0f, 1e-4f);
    const auto& b = image.shapes[1].paths[0].points;
    EXPECT_NEAR(b[0], 13.0f, 1e-4f);
    EXPECT_NEAR(b[1], 23.0f, 1e-4f);
    EXPECT_FLOAT_EQ(image.shapes[0].strokeWidth, 6.0f);
    // The matrix first moves (0, 0) to (0, 2), then the skew adds y * tan 45 = 2 to x; in the
    // other order x would stay 0.
    const AM_SvgImage skew =
        read(inSvg("<line transform='skewX(45) matrix(1 0 0 1 0 2)' x1='0' y1='0' x2='1' y2='0'/>"));
    EXPECT_NEAR(skew.shapes.at(0).paths[0].points[0], 2.0f, 1e-4f);
}

TEST(AM_SvgReader, UnitsAndViewBoxSetTheSizeAndScaleTheContent) {
    // Sizes are in pixels at 96 to the inch: 72pt and 2.54cm are one inch, and 6pc is 6 * 16. A
    // viewBox alone gives its own size, and a missing height follows its proportions: 72 * 18 / 36
    // = 36.
    const std::vector<std::tuple<std::string, float, float>> cases = {
        {"width='1in' height='72pt'", 96, 96}, {"width='2.54cm' height='25.4mm'", 96, 96},
        {"width='6pc' height='48px'", 96, 48}, {"width='40' height='30'", 40, 30},
        {"viewBox='0 0 36 18'", 36, 18},       {"width='72' viewBox='0 0 36 18'", 72, 36},
    };
    for (const auto& [attributes, w, h] : cases) {
        const AM_SvgImage image = read("<svg " + attributes + "/>");
        EXPECT_NEAR(image.width, w, 1e-3f) << attributes;
        EXPECT_NEAR(image.height, h, 1e-3f) << attributes;
    }
    // The viewBox origin is taken off before the scale of 72 / 36 = 2, so (46, 36) becomes (36 *
    // 2, 36 * 2) = (72, 72). The default stroke width of 1 becomes 2.
    const AM_SvgImage scaled = read("<svg width='72' height='72' viewBox='10 0 36 36' stroke='#000'>"
                                    "<path d='M10 0 L46 36'/></svg>");
    const auto& p = scaled.shapes.at(0).paths[0].points;
    EXPECT_NEAR(p[0], 0.0f, 1e-4f);
    EXPECT_NEAR(p[6], 72.0f, 1e-4f);
    EXPECT_NEAR(p[7], 72.0f, 1e-4f);
    EXPECT_FLOAT_EQ(scaled.shapes[0].strokeWidth, 2.0f);
}

TEST(AM_SvgReader, PaintsIdsAndStylesFromTheFixture) {
    const AM_SvgImage image = read(readFixture("shapes.svg"));
    // The indices below follow the order of the drawn elements in the fixture, so an element added
    // in front shifts them.
    ASSERT_EQ(image.shapes.size(), 7u); // the unknown element's path counts, defs do not
    const AM_SvgShape& rect = image.shapes[0];
    EXPECT_EQ(rect.id, "back");
    ASSERT_EQ(rect.fill.type, AM_SvgPaint::kLinearGradient); // defined after its use
    ASSERT_EQ(rect.fill.stops.size(), 2u);
    EXPECT_EQ(rect.fill.stops[1].rgb, 0xffffffu);
    EXPECT_FLOAT_EQ(rect.fill.stops[1].offset, 0.5f);
    EXPECT_EQ(rect.stroke.rgb, 0x000080u);
    EXPECT_TRUE(rect.paths[0].closed);
    EXPECT_EQ(rect.paths[0].pointCount(), 1 + 3 * 8); // four sides and four rounded corners
    const AM_SvgShape& circle = image.shapes[1];
    EXPECT_EQ(circle.fill.rgb, 0xff0000u);
    EXPECT_FALSE(circle.stroke.isPaint()); // the style attribute
    EXPECT_TRUE(circle.id.empty());
    EXPECT_EQ(image.shapes[2].fill.rgb, 0x0080ffu);
    EXPECT_TRUE(image.shapes[2].evenOdd);
    EXPECT_EQ(image.shapes[3].stroke.rgb, 0x00ff00u);
    EXPECT_EQ(image.shapes[3].fill.rgb, 0u); // the default fill is black
    EXPECT_FALSE(image.shapes[4].paths[0].closed);
    EXPECT_TRUE(image.shapes[5].paths[0].closed);
    EXPECT_FLOAT_EQ(image.shapes[5].opacity, 0.5f);
}

TEST(AM_SvgReader, StyleWinsOverAttributesAndElementsCarryTheirGroupsId) {
    const AM_SvgImage image =
        read(inSvg("<g id='knob' fill='blue'><rect width='5' height='5' style='fill: #123456' "
                   "fill='red'/><rect id='own' width='5' height='5'/></g>"
                   "<rect width='5' height='5' fill='url(#missing)'/>"));
    // The style wins although it is written before the attribute, and the third shape is kept
    // although its paint refers to nothing.
    ASSERT_EQ(image.shapes.size(), 3u);
    EXPECT_EQ(image.shapes[0].id, "knob");
    EXPECT_EQ(image.shapes[0].fill.rgb, 0x123456u);
    EXPECT_EQ(image.shapes[1].id, "own");
    EXPECT_EQ(image.shapes[1].fill.rgb, 0x0000ffu);
    EXPECT_FALSE(image.shapes[2].fill.isPaint());
}

TEST(AM_SvgReader, GradientsTakeStopsFromTheGradientTheyReference) {
    const AM_SvgImage image =
        read(inSvg("<radialGradient id='base'><stop offset='0.25' stop-color='#abcdef'/><stop offset='0.1' "
                   "stop-color='red'/>"
                   "</radialGradient><linearGradient id='user' xlink:href='#base'/>"
                   "<linearGradient id='a' href='#b'/><linearGradient id='b' href='#a'/>"
                   "<rect width='2' height='2' fill='url(#user)' stroke='url(#a)'/>"));
    ASSERT_EQ(image.shapes.size(), 1u);
    const AM_SvgPaint& fill = image.shapes[0].fill;
    // The type stays that of the gradient that refers; the stops alone are borrowed.
    EXPECT_EQ(fill.type, AM_SvgPaint::kLinearGradient);
    ASSERT_EQ(fill.stops.size(), 2u);
    EXPECT_EQ(fill.stops[0].rgb, 0xabcdefu);
    EXPECT_FLOAT_EQ(fill.stops[1].offset, 0.25f);   // never before the stop ahead of it
    EXPECT_FALSE(image.shapes[0].stroke.isPaint()); // a reference cycle without stops
}

TEST(AM_SvgReader, ElementsWithoutGeometryMakeNoShape) {
    // Empty for different reasons: no width, a negative radius, a lone move, no commands, a path
    // that does not begin with a move, a single point and a group without content.
    for (const char* body :
         {"<rect width='0' height='5'/>", "<circle r='-1'/>", "<path d='M5 5'/>", "<path d=''/>",
          "<path d='L5 5 10 10'/>", "<polygon points='1 1'/>", "<g id='x'></g>"})
        EXPECT_TRUE(read(inSvg(body)).shapes.empty()) << body;
}

TEST(AM_SvgReader, BadOrOversizedInputIsRejectedWithAReason) {
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<g>";
    deep += "<rect width='1' height='1'/>";
    std::string many;
    for (int i = 0; i < AM_SvgReader::kMaxElements + 1; ++i)
        many += "<g/>";
    // 1e39 is past the largest float, about 3.4e38. In the last case each number fits, but the
    // product 1e60 does not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {inSvg(deep), "nested too deep"},
        {inSvg(many), "too many elements"},
        {inSvg("<path d='M0 0 L1e39 0'/>"), "not finite"},
        {inSvg("<path d='M0 0 L1e30 0' transform='scale(1e30)'/>"), "not finite"},
    };
    for (const auto& [text, reason] : cases) {
        // A capture for each case keeps the messages of one from counting for the next.
        ktest::LogCapture log;
        AM_SvgImage image;
        EXPECT_FALSE(AM_SvgReader::parse(text, image));
        EXPECT_TRUE(image.shapes.empty());
        EXPECT_GE(log.count("SVG rejected: "), 1) << reason;
        EXPECT_GE(log.count(reason), 1) << reason;
    }
    // Not numbers at all: the path stops there, as a browser's would.
    EXPECT_TRUE(read(inSvg("<path d='M0 0 L inf 0'/>")).shapes.empty());
}

TEST(AM_SvgReader, EveryCutOfADocumentReadsWithinTheText) {
    // Each prefix is a separate buffer, so reading past its end is a sanitizer report.
    const std::string full = readFixture("shapes.svg") + readFixture("curve.svg");
    // Steps of three try every third prefix length, beginning with the empty text.
    for (std::size_t n = 0; n <= full.size(); n += 3) {
        const std::string cut = full.substr(0, n);
        AM_SvgImage image;
        // The result is not checked, since a cut may or may not be readable; whatever was filled
        // in must still hold together.
        AM_SvgReader::parse(std::string_view(cut.data(), cut.size()), image);
        // A path is a start point plus three points per cubic, so a list that stops inside a cubic
        // fails here, and so does an empty one, as -1 % 3 is -1.
        for (const auto& s : image.shapes)
            for (const auto& p : s.paths)
                EXPECT_EQ((p.pointCount() - 1) % 3, 0);
    }
    for (const char* junk :
         {"<", "<!--", "<svg <<>>", "<svg a='", "</></>", "<![CDATA[", "<!DOCTYPE [", "<?x", "\x01\xff<p"})
        EXPECT_TRUE(read(junk).shapes.empty()) << junk;
}

} // namespace svgreadertest
