/*
 * Covers the text form of a curve and the paste that reads it. Points are written with their
 * floats as hexadecimal bit patterns, so reading the text back restores exact values, and the
 * round trip tests compare against the source curve or its bits. The paste tests feed a fake
 * clipboard of kind and text pairs to pasteCurve and check which entry wins, what the target holds
 * afterwards and how often the SVG reader ran. A log capture stands around several of the calls,
 * in places to check the logged text.
 */
#include "spline/UnoSplineArray.h"
#include "spline/UnoSplinePaste.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using UnoSpline::Array;
using UnoSpline::Point;

namespace {

const std::string kHeader = "// tavr Bezier Curve\n// Version 1.0\nCurve = 1\n";

// Copies the bits rather than converting the number, which allows values such as negative zero to
// be built exactly.
float fromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
std::uint32_t toBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Counts only lines that follow a newline. The header that toText writes supplies the one before
// the first point; a text starting directly with PX would come out one short.
int pointLines(const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find("\nPX "); at != std::string::npos; at = text.find("\nPX ", at + 1))
        ++n;
    return n;
}

class FakeClipboard : public UnoSpline::ClipboardEntries {
public:
    // Braces around pairs select this constructor, and empty braces do too, giving a clipboard
    // with no entries.
    FakeClipboard(std::initializer_list<std::pair<int, std::string>> e) : entries(e) {}
    int entryCount() const override { return static_cast<int>(entries.size()); }
    // The index is not checked: callers must stay below entryCount.
    int entryKind(int i) const override { return entries[static_cast<std::size_t>(i)].first; }
    std::string entryBytes(int i) const override { return entries[static_cast<std::size_t>(i)].second; }
    std::vector<std::pair<int, std::string>> entries;
};

} // namespace

// The flags decide which fields a line has: a First point has no IV, a Last point has no OV, and
// MV appears only with HasMorphVector. The blank before the newline belongs to the format.
TEST(UnoSplineText, WritesPointLinesByteForByte) {
    struct Case {
        const char* name;
        Point point;
        const char* line;
    };
    Point first;
    first.XY = {0.0f, 1.0f};
    first.OV = {0.5f, 0.5f};
    first.flags = UnoSpline::First;
    Point lone;
    lone.flags = UnoSpline::First;
    Point negative;
    // A pattern with its top bit set is printed as a negative signed integer: -1.0 has the bits
    // BF800000, and 100000000 - BF800000 = 40800000 in hexadecimal, hence -40800000. Negative zero
    // becomes -80000000.
    negative.XY = {fromBits(0x80000000u), -1.0f};
    negative.IV = {0.25f, 0.75f};
    negative.flags = UnoSpline::Last | UnoSpline::HasMorphVector;
    negative.MV = {1.0f, 0.0f};
    Point middle; // neither First nor Last: both handles
    middle.XY = {0.5f, 0.5f};
    const Case cases[] = {
        {"first point", first, "PX XY = '0/3F800000' OV = '3F000000/3F000000' \n"},
        {"lone first point", lone, "PX XY = '0/0' OV = '3EAAAAAB/3EAAAAAB' \n"},
        {"negative patterns, last with morph vector", negative,
         "PX XY = '-80000000/-40800000' IV = '3E800000/3F400000' MV = '3F800000/0' \n"},
        {"middle point", middle,
         "PX XY = '3F000000/3F000000' IV = '3F2AAAAB/3F2AAAAB' OV = '3EAAAAAB/3EAAAAAB' \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Array::pointToText(c.point), c.line);
    }
}

TEST(UnoSplineText, WritesAllOrOnlyTheSelectedPoints) {
    Array c = ktest::curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {1, 0}});
    const std::string all = c.toText(false);
    // A reverse search limited to position 0 tests for a prefix.
    EXPECT_EQ(all.rfind(kHeader, 0), 0u);
    EXPECT_EQ(pointLines(all), 4);
    EXPECT_EQ(c.toText(true), all); // nothing selected: every point
    ktest::selectPositions(c, {1, 3});
    const std::string selected = c.toText(true);
    EXPECT_EQ(selected, kHeader + Array::pointToText(c.points[1]) + Array::pointToText(c.points[3]));
    EXPECT_EQ(c.toText(false), all);
}

// Points count only after a Curve line, and a further Curve line starts over. Keywords are
// accepted in lower case, and blanks around the equals sign are optional.
TEST(UnoSplineText, ReadsCurveTextBack) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ktest::XY> points;
    };
    const Case cases[] = {
        {"no Curve line", "PX XY = '0/3F800000'\nPX XY = '3F800000/0'\n", {}},
        {"not a script", "hello world", {}},
        {"out of x order comes back sorted",
         kHeader + "PX XY='3F800000/0'\nPX XY='0/3F800000'\nPX XY='3F000000/3F000000'\n",
         {{0, 1}, {0.5f, 0.5f}, {1, 0}}},
        {"typed by hand, no trailing blanks",
         "Curve=1\npx xy='0/0'\nPX XY = '3F800000/3F800000'",
         {{0, 0}, {1, 1}}},
        {"the last curve counts", "Curve=1\nPX XY='0/0'\nCurve=2\nPX XY='3F000000/0'", {{0.5f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ktest::LogCapture log;
        const auto read = std::make_unique<Array>(Array::fromText(c.text));
        EXPECT_EQ(ktest::pointsOf(*read), c.points);
        // Even text that yields no points must give an array with its tag in place.
        EXPECT_EQ(read->tag, Array::kTag);
    }
}

TEST(UnoSplineText, NegativeZeroKeepsItsSign) {
    Array c = ktest::curveOf({{0, fromBits(0x80000000u)}, {1, -1.0f}});
    const std::string text = c.toText(false);
    EXPECT_NE(text.find("XY = '0/-80000000'"), std::string::npos) << text;
    EXPECT_NE(text.find("XY = '3F800000/-40800000'"), std::string::npos) << text;
    const auto read = std::make_unique<Array>(Array::fromText(text));
    ASSERT_EQ(read->numPoints, 2);
    // Compares bits because negative zero equals zero in a float comparison, so a lost sign would
    // go unnoticed.
    EXPECT_EQ(toBits(read->points[0].XY.y), 0x80000000u);
    EXPECT_EQ(read->points[1].XY.y, -1.0f);
}

TEST(UnoSplineText, AFullCurveSurvivesTheRoundTrip) {
    auto c = std::make_unique<Array>();
    for (int i = 0; i < Array::kMaxPoints; ++i) {
        Point& p = c->points[i];
        // x grows strictly with i, so the sorting done on reading leaves the order as it is. The
        // heights jump about: i = 1 gives 0.37 and i = 3 gives 111 % 101 = 10, so 0.1.
        p.XY = {float(i) / 255.0f, float((i * 37) % 101) / 100.0f};
        // The first point's IV and the last point's OV are not part of the text. They keep their
        // defaults here, since other values would be lost on the way and the curves would differ.
        if (i > 0) p.IV = {float(i % 7) / 7.0f, float(i % 3) / 3.0f};
        if (i < 255) p.OV = {float(i % 5) / 5.0f, float(i % 11) / 11.0f};
        if (i % 4 == 0) {
            p.MV = {float(i) / 512.0f, -0.25f};
            p.flags |= UnoSpline::HasMorphVector;
        }
        p.indexUnsorted = static_cast<std::int16_t>(i);
    }
    c->numPoints = 256;
    // Added with |= because point 0 already carries HasMorphVector from the loop (0 % 4 is 0).
    c->points[0].flags |= UnoSpline::First;
    c->points[255].flags |= UnoSpline::Last;
    const std::string text = c->toText(false);
    // Opened after the text is written, so the success line found below comes from reading it.
    ktest::LogCapture log;
    const auto read = std::make_unique<Array>(Array::fromText(text));
    EXPECT_NE(log.joined().find("SUCCESS!"), std::string::npos);
    ASSERT_EQ(read->numPoints, 256);
    EXPECT_FALSE(read->differsFrom(*c));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(read->points[i].has(UnoSpline::HasMorphVector), i % 4 == 0) << i;
    EXPECT_EQ(read->toText(false), text); // copy and paste lose nothing, morph vectors included
}

// Each line lists XY, IV, OV and MV, then whether the point is First, is Last and has a morph
// vector. The closing number is 0 for the first point here and 1 for the second.
TEST(UnoSplineText, DumpsTheCurveAsCode) {
    Array c = ktest::curveOf({{0, 1}, {1, 0.5f}});
    c.points[1].flags |= UnoSpline::HasMorphVector;
    c.points[1].MV = {0.25f, 0.75f};
    ktest::LogCapture log;
    c.dumpAsCode("shape");
    const std::string text = log.joined();
    // The framework's %f writes two decimals.
    EXPECT_NE(text.find("shape[ 0 ].set( vec2(0.00,1.00), vec2(0.67,0.67), vec2(0.33,0.33), vec2(0.00,0.00), "
                        "true, false, false, 0 );"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("shape[ 1 ].set( vec2(1.00,0.50), vec2(0.67,0.67), vec2(0.33,0.33), vec2(0.25,0.75), "
                        "false, true, true, 1 );"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("shape.numPoints = 2;"), std::string::npos);
}

TEST(UnoSplinePaste, CountsTextKindsAndTheirSubKinds) {
    // The texts are all empty, so the count can rest on the kinds alone.
    const FakeClipboard content{{20, ""}, {21, ""}, {23, ""}, {24, ""}, {22, ""}, {2, ""}, {19, ""}};
    EXPECT_EQ(UnoSpline::countPasteableEntries(content), 4); // XML is a kind of text
    EXPECT_EQ(UnoSpline::countPasteableEntries(FakeClipboard{}), 0);
}

TEST(UnoSplinePaste, TakesCurveTextBeforeSvgBeforeText) {
    const std::string curveB =
        kHeader + "PX XY='0/3F000000'\nPX XY='3F800000/3E800000'\n";                 // (0, 0.5) (1, 0.25)
    const std::string curveT = kHeader + "PX XY='0/0'\nPX XY='3F800000/3F800000'\n"; // (0, 0) (1, 1)
    const std::string svg =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0\"/></svg>";
    int svgCalls = 0;
    // Returns a level curve at 0.75 whatever text it gets, a height no other source here uses, so
    // the result shows that the SVG reader supplied it.
    const UnoSpline::SvgCurveReader svgReader = [&](std::string) {
        ++svgCalls;
        return ktest::curveOf({{0, 0.75f}, {1, 0.75f}});
    };
    // Stands for an SVG in which no curve is found: the reader is called, but the paste must still
    // be refused.
    const UnoSpline::SvgCurveReader emptySvg = [&](std::string) {
        ++svgCalls;
        return Array();
    };
    struct Case {
        const char* name;
        FakeClipboard content;
        bool svgYieldsPoints;
        bool pasted;
        std::vector<ktest::XY> result;
        int svgCalls;
    };
    // The target's starting points; a refused paste must leave them exactly so, even when parsing
    // failed halfway.
    const std::vector<ktest::XY> untouched{{0, 0.1f}, {0.5f, 0.2f}, {1, 0.3f}};
    // The entries here stand in reverse order of preference, which shows that the kind decides and
    // not the position. Curve text wins although it comes last, and the SVG reader isn't called at
    // all.
    const Case cases[] = {
        {"curve text first", {{23, curveT}, {21, svg}, {20, curveB}}, true, true, {{0, 0.5f}, {1, 0.25f}}, 0},
        {"svg before text", {{23, curveT}, {21, svg}}, true, true, {{0, 0.75f}, {1, 0.75f}}, 1},
        {"text holding curve text", {{23, curveT}}, true, true, {{0, 0}, {1, 1}}, 0},
        {"text holding an svg element", {{23, svg}}, true, true, {{0, 0.75f}, {1, 0.75f}}, 1},
        {"other text is refused", {{23, "just some words"}}, true, false, untouched, 0},
        {"curve text without points", {{20, "// tavr Bezier Curve\nCurve = 1\n"}}, true, false, untouched, 0},
        {"curve text that fails", {{20, "Curve = 1\nPX XY='0/0'\nSwap"}}, true, false, untouched, 0},
        {"svg without curves", {{21, svg}}, false, false, untouched, 1},
        {"nothing pasteable", {{2, "/some/folder"}}, true, false, untouched, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svgCalls = 0;
        auto target = std::make_unique<Array>(ktest::curveOf({{0, 0.1f}, {0.5f, 0.2f}, {1, 0.3f}}));
        ktest::LogCapture log;
        EXPECT_EQ(UnoSpline::pasteCurve(c.content, *target, c.svgYieldsPoints ? svgReader : emptySvg),
                  c.pasted);
        EXPECT_EQ(ktest::pointsOf(*target), c.result);
        EXPECT_EQ(svgCalls, c.svgCalls);
    }
    // Without an SVG reader an SVG entry is refused.
    auto target = std::make_unique<Array>(ktest::curveOf({{0, 0.1f}, {1, 0.3f}}));
    EXPECT_FALSE(UnoSpline::pasteCurve(FakeClipboard{{21, svg}}, *target, nullptr));
    EXPECT_EQ(target->numPoints, 2);
}

// With a selection the pasted curve is squeezed into the selected x range instead of replacing
// everything: its x 0..1 is laid over 0.25..0.75, and its constant height of 1 shows at the
// middle.
TEST(UnoSplinePaste, LaysTheCurveOverTheSelectedRun) {
    auto target =
        std::make_unique<Array>(ktest::curveOf({{0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1, 0}}));
    ktest::selectPositions(*target, {1, 2, 3});
    const FakeClipboard content{{20, kHeader + "PX XY='0/3F800000'\nPX XY='3F800000/3F800000'\n"}};
    ASSERT_TRUE(UnoSpline::pasteCurve(content, *target, nullptr));
    // The run 0.25..0.75 now holds the pasted level; the ends outside it stay.
    EXPECT_EQ(target->points[0].XY.y, 0.0f);
    // Found through numPoints because laying in another curve can change the number of points.
    EXPECT_EQ(target->points[target->numPoints - 1].XY.y, 0.0f);
    EXPECT_FLOAT_EQ(target->evaluateAtX(0.5f, true), 1.0f);
}
