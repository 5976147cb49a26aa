// What the SVG reader yields: the image size and its shapes in document order, each with its id,
// paints (plain colours or gradients with their stops), stroke width, opacity, fill rule and paths
// of cubic Bezier segments in image pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AM_SvgStop {
    float offset = 0.0f; // 0..1, never below the stop before
    uint32_t rgb = 0;    // 0xRRGGBB
};

struct AM_SvgPaint {
    enum Type { kNone = 0, kColour, kLinearGradient, kRadialGradient };
    Type type = kNone;
    uint32_t rgb = 0;              // kColour: 0xRRGGBB
    std::vector<AM_SvgStop> stops; // gradients: at least one stop
    bool isPaint() const { return type != kNone; }
};

// x, y pairs: the start point, then three points (two controls and the end) per cubic.
struct AM_SvgPath {
    std::vector<float> points;
    bool closed = false;
    int pointCount() const { return static_cast<int>(points.size() / 2); }
};

struct AM_SvgShape {
    std::string id; // the element's id, else its nearest enclosing one's; may be empty
    AM_SvgPaint fill, stroke;
    float strokeWidth = 1.0f; // image pixels (scaled by the transform)
    float opacity = 1.0f;
    bool evenOdd = false;
    std::vector<AM_SvgPath> paths;
};

struct AM_SvgImage {
    float width = 0.0f, height = 0.0f;
    std::vector<AM_SvgShape> shapes;
};
