// A curve as a small SVG 1.2 Tiny document: the unselected segments in group "Curve", the selected
// ones in "Segments", and optionally the points as circles ("Points", "Selected"). The editor copies
// it to the clipboard; the palette draws its shape icons from it.
#pragma once

#include <string>

namespace UnoSpline {
struct Array;
}

// The document for a square of side size with a margin on every edge. Curve x is taken as 0..1
// unscaled; y runs up. The curve itself is not changed (its segment marks are worked out on a copy).
std::string AM_writeBezierCurveSvg(const UnoSpline::Array& curve, double size, double margin,
                                   bool withPoints);
