// The actions of the curve editor's function codes: selection changes, flips, simplification, sine
// shaping, lining up and spreading points, and the operations between a curve and a companion
// (a guide). Each works on the curve's active range where it says so.
#pragma once

#include "spline/UnoSplineArray.h"

namespace UNO_CurveFunctions {

void selectAll(UnoSpline::Array& c);
void invertSelection(UnoSpline::Array& c);
// Selected points that are neither First nor Last.
void deleteSelected(UnoSpline::Array& c);
void flipY(UnoSpline::Array& c);
void flipX(UnoSpline::Array& c);
void selectSimilar(UnoSpline::Array& c);
void moveSelectionLeft(UnoSpline::Array& c);
void moveSelectionRight(UnoSpline::Array& c);
void expandSelectionLeft(UnoSpline::Array& c);
void expandSelectionRight(UnoSpline::Array& c);
// Monotone selected runs become sine-like ease curves.
void sinOMatic(UnoSpline::Array& c);
// Points on straight lines, or level with both neighbours, go.
void cleanUp(UnoSpline::Array& c);
void lineUp(UnoSpline::Array& c);
void distributeX(UnoSpline::Array& c);
// Each run of selected segments is refitted with fewer points.
void simplify(UnoSpline::Array& c);

// The companion is limited or scaled by the current curve.
void maxTo(const UnoSpline::Array& current, UnoSpline::Array& companion);
void minTo(const UnoSpline::Array& current, UnoSpline::Array& companion);
void scaleBelow(const UnoSpline::Array& current, UnoSpline::Array& companion);
void scaleAbove(const UnoSpline::Array& current, UnoSpline::Array& companion);
// The selected runs of the current curve (all of it without a selection) are copied into the companion.
void printTo(const UnoSpline::Array& current, UnoSpline::Array& companion);
// Where the companion lies above (cutAbove) or below the current curve, it takes the current curve's part.
void cutAbove(const UnoSpline::Array& current, UnoSpline::Array& companion);
void cutBelow(const UnoSpline::Array& current, UnoSpline::Array& companion);

} // namespace UNO_CurveFunctions
