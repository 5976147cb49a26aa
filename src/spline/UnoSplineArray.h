// The curve record the spline editors edit, morph, draw and exchange: up to 256 Bezier points over x,
// y in 0..1, in one flat pointer-free record copied byte for byte between GUI, engine, undo and presets.
//
// Points are kept in x order (ties in insertion order) by the operations that say so; the order is not
// an invariant of the record. First and Last are repaired by sanitize. Records from outside enter
// through readFromBytes, which checks what every operation relies on.
#pragma once

#include "spline/UnoSplinePoint.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace UnoSpline {

enum CurveFlag : std::uint32_t {
    CloseShapeLeft = 0x2,  // start level follows the end; point 0 and the last select together
    CloseShapeRight = 0x4, // end level follows the start; point 0 and the last select together
    Envelope = 0x8,        // ends at y 0; the last point may move in x up to kEnvelopeMaxX
};

struct Box {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Array {
    static constexpr std::uint32_t kTag = 0x553A3A41; // bytes 41 3A 3A 55, 'U::A'
    static constexpr std::uint32_t kVersion = 1;
    static constexpr int kMaxPoints = 256;
    static constexpr float kEnvelopeMaxX = 128.0f;

    std::uint32_t tag;
    std::uint32_t version;
    std::uint64_t recordSize;
    std::uint64_t pointSize;
    std::int32_t reserved1;
    std::int32_t numPoints;
    std::int32_t maxPoints;
    Point points[kMaxPoints];
    char name[32];
    std::int32_t morphType;
    float morphEaseOut;
    float morphEaseIn;
    std::uint32_t reserved2[5];
    std::uint32_t curveFlags;
    std::int32_t rangeStart;
    std::int32_t rangeEnd;

    Array();

    // Checked entry for a record from outside (parameter blocks, presets, ports): the size, the tag,
    // numPoints 0..256 and a range within the points (or the default 0 / -1). A bad record is refused
    // with a log line and target stays as it was.
    static bool readFromBytes(const void* data, std::size_t size, Array& target);

    Array& copyFrom(const Array& other);

    // -1 (nothing changed) when full. With after != -1 and point after not Last: stored at after + 1,
    // no sorting, every indexUnsorted renumbered. Otherwise inserted by x, after any points of equal x.
    int insertPoint(const Point& point, int after);
    // Shifts the later points down; no renumbering, no flag repair.
    void removePoint(int index);
    // Stable by x. Mode 1 renumbers afterwards; mode 3 first logs (with a stack trace) when an
    // indexUnsorted differs from its position; 0 and 2 only sort.
    void sortPoints(int mode);
    // Position of the point with that indexUnsorted, -1 when gone.
    int findByIndexUnsorted(int id) const;
    void renumber();

    float getLength() const;
    // y at x; at a vertical jump its top (highest) or bottom; outside the curve 0 (highest) or 1.
    float evaluateAtX(float x, bool highest) const;

    // The active range, clamped into the points; false for an empty curve.
    bool activeRange(int& first, int& last) const;

    void setSelected(int index, bool on);
    int markSelectedSegments();
    // Pairs (first id, last id) of selected runs; true (with one pair over the whole) when the caller
    // should act on the whole curve.
    bool collectSelectedRuns(std::vector<std::pair<int, int>>& out);
    // 0 move left, 1 move right, 2 grow left, 3 grow right, 4 select similar.
    void changeSelection(int mode);
    void selectSimilarRuns(const std::vector<int>& runIds);
    void selectSimilarPoints(const std::vector<int>& ids);
    // Modes 0 and 1 bound the move to the box (mode 0 also keeps the x order against unselected
    // neighbours); mode 2 and higher move unbounded but clamp each point.
    void moveSelected(float dx, float dy, int mode);
    void sanitize();

    bool insertPointAtX(float x);
    void clearInside(float a, float b);
    void cropTo(float a, float b);
    void merge(const Array& other, bool keepEnds);
    void replaceSelection(const Array& other);
    void combineWith(const Array& other, bool upper);

    int previousByX(int index) const;
    int nextByX(int index) const;
    void rescaleX(int first, float newStart, int last, float newEnd);
    void stretchAboutPivot(int first, float dx, int last, float w);
    Box getRangeBounds() const;
    void fitRangeTo(const Box& box);
    void flipRangeX();
    bool differsFrom(const Array& other) const;

    // Curve text: a small wavetable script ("Curve = 1", then one PX line a point) whose fields hold
    // the floats' bit patterns in hexadecimal. One point line, with its "\n".
    static std::string pointToText(const Point& point);
    // The header and every point, or only the Selected ones when selectedOnly and any is selected.
    std::string toText(bool selectedOnly) const;
    // Runs the text through the wavetable script interpreter; the last curve it built, else an
    // empty curve.
    static Array fromText(std::string text);
    // Logs the curve as source-like lines, one a point, then the point count.
    void dumpAsCode(const char* curveName) const;

private:
    bool has(std::uint32_t flag) const { return (curveFlags & flag) != 0; }
    void deleteMarked();
    void applySelection(int index, bool on);
};

static_assert(sizeof(Array) == 9328);
static_assert(offsetof(Array, version) == 4 && offsetof(Array, recordSize) == 8 &&
              offsetof(Array, pointSize) == 16);
static_assert(offsetof(Array, reserved1) == 24 && offsetof(Array, numPoints) == 28 &&
              offsetof(Array, maxPoints) == 32);
static_assert(offsetof(Array, points) == 36 && offsetof(Array, name) == 9252 &&
              offsetof(Array, morphType) == 9284);
static_assert(offsetof(Array, morphEaseOut) == 9288 && offsetof(Array, morphEaseIn) == 9292);
static_assert(offsetof(Array, reserved2) == 9296 && offsetof(Array, curveFlags) == 9316);
static_assert(offsetof(Array, rangeStart) == 9320 && offsetof(Array, rangeEnd) == 9324);
static_assert(std::is_trivially_copyable_v<Array>);

} // namespace UnoSpline
