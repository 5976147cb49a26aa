/*
 * Treats the curve record as a block of bytes: a new one is held against a stored image, copies
 * and accepted reads against their source, and refused reads against the target's former content.
 * readFromBytes turns down a wrong size, tag, point count or range and then leaves the target as
 * it was. differsFrom is the narrower comparison, which looks at shape and morph settings and
 * passes over bookkeeping such as flags and names.
 */
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace spline_record_test {

using namespace UnoSpline;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check the
// size. Binary mode keeps the bytes from being translated.
std::vector<unsigned char> readFixture(const char* name) {
    std::ifstream in(std::filesystem::path(KORVANE_FIXTURES_DIR) / "spline" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes in what a comparison of the used points would miss, such as spare slots and reserved
// words. It relies on Array being trivially copyable.
std::vector<unsigned char> bytesOf(const Array& a) {
    std::vector<unsigned char> out(sizeof(Array));
    std::memcpy(out.data(), &a, sizeof(Array));
    return out;
}

} // namespace

TEST(UnoSplineArray, FreshRecordEqualsTheGoldenBytes) {
    const std::vector<unsigned char> golden = readFixture("fresh-curve.bin");
    ASSERT_EQ(golden.size(), 9328u);
    const Array fresh;
    const std::vector<unsigned char> bytes = bytesOf(fresh);
    // ASSERT stops at the first differing byte and names its offset, instead of reporting up to
    // 9328 failures.
    for (std::size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(bytes[i], golden[i]) << "byte " << i;
    EXPECT_EQ(bytes[0], 0x41);
    EXPECT_EQ(bytes[3], 0x55);
    EXPECT_EQ(fresh.numPoints, 0);
    EXPECT_EQ(fresh.morphType, 4);
    EXPECT_EQ(fresh.rangeEnd, -1);
}

TEST(UnoSplineArray, CopyFromTakesEveryByteIncludingUnusedSlotsAndTail) {
    Array source = ktest::curveOf({{0, 0.5f}, {1, 0.25f}}, Envelope);
    // Slot 200 lies far beyond the 2 points in use, so a copy that stopped at numPoints would lose
    // it.
    source.points[200].XY = {7, 7};
    std::strcpy(source.name, "Saw");
    source.reserved2[3] = 0xDEADBEEF;
    source.morphEaseIn = 0.25f;
    source.rangeStart = 1;
    Array target;
    target.copyFrom(source);
    EXPECT_EQ(bytesOf(target), bytesOf(source));
}

TEST(UnoSplineArray, ReadFromBytesTakesAValidRecordWhole) {
    Array source = ktest::curveOf({{0, 0.5f}, {0.5f, 1}, {1, 0.25f}});
    source.rangeStart = 1;
    // 2 is the highest index that 3 points allow.
    source.rangeEnd = 2;
    std::strcpy(source.name, "Kept");
    Array target;
    ASSERT_TRUE(Array::readFromBytes(&source, sizeof(Array), target));
    EXPECT_EQ(bytesOf(target), bytesOf(source));

    Array full;
    // 256 is the full capacity and still valid; the next test has 257 refused.
    full.numPoints = 256;
    EXPECT_TRUE(Array::readFromBytes(&full, sizeof(Array), target));
    EXPECT_EQ(target.numPoints, 256);
}

TEST(UnoSplineArray, ReadFromBytesRefusesBadRecordsAndKeepsTheTarget) {
    struct Case {
        const char* what;
        std::size_t size;
        void (*spoil)(Array&);
        const char* log;
    };
    // The record to be spoiled has 3 points, so range indices 0..2 are valid and 3 is the first
    // beyond. An end of -1, the fresh value, is accepted, but -2 is not. With no points even index
    // 0 is out of range.
    const Case cases[] = {
        {"short", sizeof(Array) - 1, [](Array&) {}, "bytes instead of"},
        {"long", sizeof(Array) + 4, [](Array&) {}, "bytes instead of"},
        {"tag", sizeof(Array), [](Array& a) { a.tag = 0x41413A3A; }, "tag"},
        {"negative count", sizeof(Array), [](Array& a) { a.numPoints = -1; }, "points"},
        {"257 points", sizeof(Array), [](Array& a) { a.numPoints = 257; }, "points"},
        {"huge count", sizeof(Array), [](Array& a) { a.numPoints = 0x7FFFFFFF; }, "points"},
        {"range start past points", sizeof(Array), [](Array& a) { a.rangeStart = 3; }, "range"},
        {"range end past points", sizeof(Array), [](Array& a) { a.rangeEnd = 3; }, "range"},
        {"negative range start", sizeof(Array), [](Array& a) { a.rangeStart = -5; }, "range"},
        {"range end below -1", sizeof(Array), [](Array& a) { a.rangeEnd = -2; }, "range"},
        {"range on an empty curve", sizeof(Array),
         [](Array& a) {
             a.numPoints = 0;
             a.rangeEnd = 0;
         },
         "range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 8 spare bytes keep the long case, which claims 4 bytes more than a record, inside
        // the buffer.
        std::vector<unsigned char> buffer(sizeof(Array) + 8);
        Array bad = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
        c.spoil(bad);
        std::memcpy(buffer.data(), &bad, sizeof(Array));
        Array target = ktest::curveOf({{0, 0.25f}, {1, 0.75f}});
        const std::vector<unsigned char> before = bytesOf(target);
        ktest::LogCapture log;
        EXPECT_FALSE(Array::readFromBytes(buffer.data(), c.size, target));
        EXPECT_EQ(bytesOf(target), before);
        EXPECT_TRUE(log.contains("Curve record refused")) << log.joined();
        EXPECT_TRUE(log.contains(c.log)) << log.joined();
    }
    Array target;
    // A null pointer is refused even when the size given is right.
    EXPECT_FALSE(Array::readFromBytes(nullptr, sizeof(Array), target));
}

TEST(UnoSplineArray, DiffersFromComparesShapeAndMorphSettingsOnly) {
    const Array base = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    struct Case {
        const char* what;
        void (*change)(Array&);
        bool differs;
    };
    // The base has 3 points, so slot 10 is not part of the shape. Cutting the count to 2 is a
    // difference although the slots themselves are unchanged.
    const Case cases[] = {
        {"same", [](Array&) {}, false},
        {"flags", [](Array& a) { a.points[1].flags |= Selected; }, false},
        {"indexUnsorted", [](Array& a) { a.points[1].indexUnsorted = 9; }, false},
        {"name", [](Array& a) { std::strcpy(a.name, "Other"); }, false},
        {"curveFlags", [](Array& a) { a.curveFlags = Envelope; }, false},
        {"unused slot", [](Array& a) { a.points[10].XY.x = 5; }, false},
        {"x", [](Array& a) { a.points[1].XY.x = 0.4f; }, true},
        {"in-handle", [](Array& a) { a.points[1].IV.y = 0.5f; }, true},
        {"out-handle", [](Array& a) { a.points[0].OV.x = 0.5f; }, true},
        {"morph vector", [](Array& a) { a.points[2].MV.y = 0.1f; }, true},
        {"point count", [](Array& a) { a.numPoints = 2; }, true},
        {"morphType", [](Array& a) { a.morphType = 1; }, true},
        {"morphEaseOut", [](Array& a) { a.morphEaseOut = 0.5f; }, true},
        {"morphEaseIn", [](Array& a) { a.morphEaseIn = 0.5f; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array other = base;
        c.change(other);
        // Asked both ways round, as the answer must not depend on which curve is the base.
        EXPECT_EQ(base.differsFrom(other), c.differs);
        EXPECT_EQ(other.differsFrom(base), c.differs);
    }
}

} // namespace spline_record_test
