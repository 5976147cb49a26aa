// Pasting a curve from a clipboard or drop content: curve text (kind 20 "TQM Script") first, then
// an SVG image (21), then plain text (23). The content and the SVG reader come from above.
#pragma once

#include "spline/UnoSplineArray.h"

#include <functional>
#include <string>

namespace UnoSpline {

// The entries of a clipboard content: each a file kind (AM_FileKind) and its bytes.
class ClipboardEntries {
public:
    virtual ~ClipboardEntries() = default;
    virtual int entryCount() const = 0;
    virtual int entryKind(int index) const = 0;
    virtual std::string entryBytes(int index) const = 0;
};

// Reads the curves of an SVG document into one curve record.
using SvgCurveReader = std::function<Array(std::string svgText)>;

// Entries of kinds 20, 21 or 23 (or their sub-kinds).
int countPasteableEntries(const ClipboardEntries& content);

// Lays the first usable entry's curve over the curve's selection (or the whole curve). A text entry
// goes to the curve reader when it carries the curve text header, to svgReader when it holds an svg
// element, else it is refused. False, and the curve untouched, when no entry yields a point.
bool pasteCurve(const ClipboardEntries& content, Array& curve, const SvgCurveReader& svgReader);

} // namespace UnoSpline
