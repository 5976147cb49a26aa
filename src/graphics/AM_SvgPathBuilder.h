// Builds the cubic paths of one SVG element in its own coordinates: path data with every command
// and its relative form (arcs become cubics of at most 90 degrees, quadratics are raised to
// cubics, lines are cubics with controls at one and two thirds) and the basic shapes. Paths of a
// single point are dropped. Every point counts against a budget shared by the document.
#pragma once

#include "graphics/AM_SvgDocument.h"

#include <cstddef>
#include <string_view>
#include <vector>

class AM_SvgPathBuilder {
public:
    // budget: points the document may still add; lowered as points are added.
    explicit AM_SvgPathBuilder(std::size_t& budget) : budget(budget) {}

    // False when the data holds a number that is not finite or the budget ran out; what was read
    // up to a plain syntax error is kept, as browsers do.
    bool addPathData(std::string_view data);
    bool addRect(float x, float y, float w, float h, float rx, float ry);
    bool addEllipse(float cx, float cy, float rx, float ry);
    bool addLine(float x1, float y1, float x2, float y2);
    bool addPolyline(std::string_view points, bool closed);

    std::vector<AM_SvgPath>& paths() { return done; }

private:
    bool moveTo(float x, float y);
    bool lineTo(float x, float y);
    bool cubicTo(float x1, float y1, float x2, float y2, float x, float y);
    bool quadTo(float x1, float y1, float x, float y);
    bool arcTo(float rx, float ry, float degrees, bool large, bool sweep, float x, float y);
    void close();
    void finishPath();
    bool addPoint(float x, float y);

    std::size_t& budget;
    std::vector<AM_SvgPath> done;
    AM_SvgPath current;
    float cx = 0.0f, cy = 0.0f; // current point
    float startX = 0.0f, startY = 0.0f;
    float lastCtrlX = 0.0f, lastCtrlY = 0.0f; // for S and T
    bool failed = false;
};
