// The tool interface's defaults, the normalised grid and the selection helpers the tools share.
#include "splineedit/Abstract_UNO_Edit.h"

#include <cmath>
#include <cstdio>

// Supplies a tool's fallback help, evenly spaced grid lines over the unit square, and flag edits
// on a curve's points. Snapping draws its candidates from the same line positions the labels
// print, so a snapped point lands on a labelled line. The selection helpers change the curve in
// place and keep no state.
const char* const kUNO_DefaultCursor = "System.Arrow";

const char* Abstract_UNO_Edit::getHelp(int, std::string& cursorName) {
    cursorName = kUNO_DefaultCursor;
    return nullptr;
}

int UNO_Grid_NormalizedAdjustable::columnCountTo(float x) const {
    return static_cast<int>(static_cast<float>(columns) * x + 1.0f);
}

float UNO_Grid_NormalizedAdjustable::columnX(int i) const {
    return columns > 0 ? static_cast<float>(i) / static_cast<float>(columns) : 0.0f;
}

void UNO_Grid_NormalizedAdjustable::columnLabel(int i, char* text, int size) const {
    std::snprintf(text, static_cast<std::size_t>(size), "%.2f", static_cast<double>(columnX(i)));
}

int UNO_Grid_NormalizedAdjustable::rowLineCount() const {
    return rows + 1;
}

float UNO_Grid_NormalizedAdjustable::rowY(int i) const {
    return rows > 0 ? static_cast<float>(i) / static_cast<float>(rows) : 0.0f;
}

void UNO_Grid_NormalizedAdjustable::rowLabel(int i, char* text, int size) const {
    std::snprintf(text, static_cast<std::size_t>(size), "%.2f", static_cast<double>(1.0f - rowY(i)));
}

UnoSpline::Vec2 UNO_Grid_NormalizedAdjustable::snap(UnoSpline::Vec2 p, bool snapX, bool snapY) const {
    UnoSpline::Vec2 out = p;
    if (snapX) {
        int k = columnCountTo(p.x);
        if (k < 0) k = 0;
        const float a = columnX(k);
        // For x = 0.3 the candidates are 0.3125 and 0.25, and the nearer 0.3125 wins. Nothing caps
        // k, so x beyond 1 snaps to lines beyond 1.
        const float b = (p.x > a || k < 1) ? columnX(k + 1) : columnX(k - 1);
        out.x = std::fabs(p.x - a) < std::fabs(p.x - b) ? a : b;
    }
    if (snapY) {
        // Only the existing rows compete, so y outside 0..1 lands on the nearest end line; a tie
        // keeps the lower one.
        float best = rowY(0);
        for (int i = 1; i < rowLineCount(); ++i)
            if (std::fabs(p.y - rowY(i)) < std::fabs(p.y - best)) best = rowY(i);
        out.y = best;
    }
    return out;
}

namespace UNO_Selection {

void deselectAll(UnoSpline::Array& curve) {
    for (int i = 0; i < curve.numPoints; ++i)
        curve.points[i].flags &= UnoSpline::kClearSelectionMask;
}

void selectAll(UnoSpline::Array& curve) {
    for (int i = 0; i < curve.numPoints; ++i)
        curve.points[i].flags |= UnoSpline::Selected;
}

int selectedCount(const UnoSpline::Array& curve) {
    int n = 0;
    for (int i = 0; i < curve.numPoints; ++i)
        n += curve.points[i].has(UnoSpline::Selected) ? 1 : 0;
    return n;
}

// An out-of-range index changes nothing, and an operation other than 0 or 1 deselects.
void apply(UnoSpline::Array& curve, int index, int operation) {
    if (index < 0 || index >= curve.numPoints) return;
    const bool on = operation == 0 || (operation == 1 && !curve.points[index].has(UnoSpline::Selected));
    curve.setSelected(index, on);
}

} // namespace UNO_Selection
