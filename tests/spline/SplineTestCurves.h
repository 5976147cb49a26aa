// Small curves for the spline tests: built from (x, y) lists with fresh handles, and read back as lists.
#pragma once

#include "spline/UnoSplineArray.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace ktest {

using XY = std::pair<float, float>;

// Points in the given order, fresh handles, First/Last on the ends, indexUnsorted = position.
inline UnoSpline::Array curveOf(std::initializer_list<XY> xy, std::uint32_t curveFlags = 0) {
    UnoSpline::Array c;
    c.curveFlags = curveFlags;
    int i = 0;
    for (const XY& p : xy) {
        c.points[i].XY = {p.first, p.second};
        c.points[i].indexUnsorted = static_cast<std::int16_t>(i);
        ++i;
    }
    c.numPoints = i;
    if (i > 0) {
        c.points[0].flags |= UnoSpline::First;
        c.points[i - 1].flags |= UnoSpline::Last;
    }
    return c;
}

inline std::vector<XY> pointsOf(const UnoSpline::Array& c) {
    std::vector<XY> out;
    for (int i = 0; i < c.numPoints; ++i)
        out.emplace_back(c.points[i].XY.x, c.points[i].XY.y);
    return out;
}

inline std::vector<std::uint16_t> flagsOf(const UnoSpline::Array& c) {
    std::vector<std::uint16_t> out;
    for (int i = 0; i < c.numPoints; ++i)
        out.push_back(c.points[i].flags);
    return out;
}

inline std::vector<int> idsOf(const UnoSpline::Array& c) {
    std::vector<int> out;
    for (int i = 0; i < c.numPoints; ++i)
        out.push_back(c.points[i].getIndexUnsorted());
    return out;
}

inline void selectPositions(UnoSpline::Array& c, std::initializer_list<int> positions) {
    for (int i : positions)
        c.points[i].flags |= UnoSpline::Selected;
}

inline std::vector<int> selectedOf(const UnoSpline::Array& c) {
    std::vector<int> out;
    for (int i = 0; i < c.numPoints; ++i)
        if (c.points[i].has(UnoSpline::Selected)) out.push_back(i);
    return out;
}

} // namespace ktest
