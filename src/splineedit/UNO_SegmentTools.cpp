// The segment tools: the shaped tools that give the pressed segment one of a family of Bezier shapes by
// a vertical drag, and the cut tool that splits it keeping its shape.
#include "splineedit/UNO_SegmentTools.h"

#include "graphics/AM_StrokeGeometry.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cmath>

using UnoSpline::Vec2;

namespace {

// Handles are fractions of the segment's own box, with the start at (0, 0) and the end at (1, 1).
// Control points at one and two thirds of the diagonal give a straight line run through at even
// speed.
constexpr Vec2 kStraightOut{1.0f / 3.0f, 1.0f / 3.0f};
constexpr Vec2 kStraightIn{2.0f / 3.0f, 2.0f / 3.0f};

// The base getHelp is called by its qualified name, because a plain tool.getHelp would dispatch
// back to the override that called this and recurse without end.
const char* segmentHelp(Abstract_UNO_Edit& tool, int hitKind, std::string& cursorName, const char* cursor,
                        const char* text) {
    if (hitKind != kHitSegment) return tool.Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = cursor;
    return text;
}

const char* const kResizeUpDown = "System.ResizeUpDown";

} // namespace

bool UNO_Segment_Standard_Tool::valid() const {
    return curve && start >= 0 && end >= 0 && start < curve->numPoints && end < curve->numPoints;
}

// Equal heights count as not rising. Call it only after valid(), as neither the curve nor the
// indexes are checked here.
bool UNO_Segment_Standard_Tool::rising() const {
    return curve->points[end].XY.y > curve->points[start].XY.y;
}

void UNO_Segment_Standard_Tool::writeHandles(Vec2 ov, Vec2 iv) {
    UnoSpline::Array& c = *curve;
    if (c.points[start].has(UnoSpline::Selected) && c.points[end].has(UnoSpline::Selected)) {
        // Both ends of a pair must be selected, so a lone selected point changes nothing here. The
        // pairs share the same fractions, which each segment stretches to its own box.
        for (int i = 0; i + 1 < c.numPoints; ++i) {
            const int next = c.nextByX(i);
            if (!c.points[i].has(UnoSpline::Selected) || !c.points[next].has(UnoSpline::Selected)) continue;
            c.points[i].OV = ov;
            c.points[next].IV = iv;
        }
    } else {
        c.points[start].OV = ov;
        c.points[end].IV = iv;
    }
}

// The handles are reduced to p and rebuilt from it, so the segment snaps onto the tool's family of
// shapes. With the S tool, ov.x 0.2 and iv.y 0.4 give p 0.3 and the handles (0.3, 0.7) and (0.7,
// 0.3).
bool UNO_Segment_Standard_Tool::mouseDown(Vec2) {
    if (!valid()) return false;
    p = parameterOf(curve->points[start].OV, curve->points[end].IV);
    // Only the pressed segment takes the shape now: a click must leave the other selected ones alone.
    Vec2 ov, iv;
    handlesOf(p, ov, iv);
    curve->points[start].OV = ov;
    curve->points[end].IV = iv;
    return true;
}

// p keeps its press value, so dy has to be the whole travel since the press. The sign depends on
// the direction because fraction 1 is the top of a rising segment but the bottom of a falling one:
// from p 0.5, dy 0.2 gives 0.3 or 0.7.
bool UNO_Segment_Standard_Tool::dragDelta(float, float dy) {
    if (!valid()) return false;
    Vec2 ov, iv;
    handlesOf(rising() ? p - dy : p + dy, ov, iv);
    writeHandles(ov, iv);
    return true;
}

// Straightens the pressed segment alone, even when its neighbours are selected too.
bool UNO_Segment_Standard_Tool::click() {
    if (!valid()) return false;
    curve->points[start].OV = kStraightOut;
    curve->points[end].IV = kStraightIn;
    return true;
}

// --- L: a corner bent from the start's x and end's y (p 0) to the end's x and start's y (p 1)

const char* UNO_Segment_L_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, kResizeUpDown,
                       "Click & drag: Change curvature in L-shape.");
}

// Inverts handlesOf: the lines from (0, 0) to iv and from (1, 1) to ov cross at (q, 1 - q), and (q
// + 1 - (1 - q)) / 2 is q again. At q 0.5 both lines lie on the diagonal, which the 0.5 for no
// crossing matches.
float UNO_Segment_L_Tool::parameterOf(Vec2 ov, Vec2 iv) const {
    AM_Point crossing;
    if (AM_segmentIntersection({0, 0}, {iv.x, iv.y}, {1, 1}, {ov.x, ov.y}, crossing) == 0) return 0.5f;
    return (crossing.x + 1.0f - crossing.y) / 2.0f;
}

void UNO_Segment_L_Tool::handlesOf(float value, Vec2& ov, Vec2& iv) const {
    const float q = std::clamp(value, 0.0f, 1.0f);
    // r runs from about 0.707 at q 0.5 to 1 at either end, so the divisions are defined. It puts
    // iv at distance 1 from (0, 0) and ov at distance 1 from (1, 1).
    const float r = std::sqrt(q * q + (1 - q) * (1 - q));
    ov = {1 - (1 - q) / r, 1 - q / r};
    iv = {q / r, (1 - q) / r};
}

// --- pointy L and sharp L share the parameter

namespace {
// Both L variants give q back through this sum: pointy 0.4 has ov (1, 0.6) and iv (0.4, 0), sharp
// 0.4 has ov (0.4, 0) and iv (1, 0.6), and each sums to 0.8.
float lParameter(Vec2 ov, Vec2 iv) {
    return std::clamp((iv.x - iv.y + ov.x - ov.y) / 2.0f, -1.0f, 1.0f);
}
} // namespace

const char* UNO_Segment_Lpointy_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, kResizeUpDown,
                       "Click & drag: Change curvature in pointy L-shape.");
}

float UNO_Segment_Lpointy_Tool::parameterOf(Vec2 ov, Vec2 iv) const {
    return lParameter(ov, iv);
}

// At q 0 each handle lies on the opposite end, which still draws the diagonal, so the two branches
// meet without a jump.
void UNO_Segment_Lpointy_Tool::handlesOf(float value, Vec2& ov, Vec2& iv) const {
    const float q = std::clamp(value, -1.0f, 1.0f);
    if (q > 0)
        ov = {1, 1 - q}, iv = {q, 0};
    else
        ov = {q + 1, 1}, iv = {0, -q};
}

const char* UNO_Segment_Lsharp_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, kResizeUpDown,
                       "Click & drag: Change curvature in sharp L-shape.");
}

float UNO_Segment_Lsharp_Tool::parameterOf(Vec2 ov, Vec2 iv) const {
    return lParameter(ov, iv);
}

// At q 0 the handles sit on their own ends and the segment is straight; at 1 or -1 both reach the
// same corner.
void UNO_Segment_Lsharp_Tool::handlesOf(float value, Vec2& ov, Vec2& iv) const {
    const float q = std::clamp(value, -1.0f, 1.0f);
    if (q > 0)
        ov = {q, 0}, iv = {1, 1 - q};
    else
        ov = {0, -q}, iv = {q + 1, 1};
}

const char* UNO_Segment_Ssharp_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, kResizeUpDown,
                       "Click & drag: Change curvature in sharp S-shape.");
}

float UNO_Segment_Ssharp_Tool::parameterOf(Vec2 ov, Vec2 iv) const {
    // The iv terms have the opposite sign to those of lParameter because iv moves along the
    // opposite edge: q 0.4 gives ov (0.4, 0) and iv (0.6, 1), so (1 - 0.6 + 0.4) / 2 is 0.4.
    return std::clamp((iv.y - iv.x + ov.x - ov.y) / 2.0f, -1.0f, 1.0f);
}

void UNO_Segment_Ssharp_Tool::handlesOf(float value, Vec2& ov, Vec2& iv) const {
    const float q = std::clamp(value, -1.0f, 1.0f);
    if (q > 0)
        ov = {q, 0}, iv = {1 - q, 1};
    else
        ov = {0, -q}, iv = {1, q + 1};
}

// --- S

const char* UNO_Segment_S_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, kResizeUpDown,
                       "Click & drag: Change curvature in S-shape.");
}

float UNO_Segment_S_Tool::parameterOf(Vec2 ov, Vec2 iv) const {
    return (ov.x + iv.y) / 2.0f;
}

void UNO_Segment_S_Tool::handlesOf(float q, Vec2& ov, Vec2& iv) const {
    ov = {q, 1 - q};
    iv = {1 - q, q};
}

bool UNO_Segment_S_Tool::dragDelta(float, float dy) {
    if (!valid()) return false;
    Vec2 ov, iv;
    // The clamp has to be here because this tool's handlesOf takes q as it comes.
    handlesOf(std::clamp(rising() ? p - dy : p + dy, 0.0f, 1.0f), ov, iv);
    writeHandles(ov, iv);
    return true;
}

// --- Q

const char* UNO_Segment_Q_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, "System.PointingHand",
                       "Click & drag: Change curvature in quadric shape.");
}

float UNO_Segment_Q_Tool::parameterOf(Vec2 ov, Vec2 iv) const {
    return (ov.x + iv.x) / 2.0f;
}

// The shape comes from qx and qy and the parameter is ignored, so both must be set before each
// call.
void UNO_Segment_Q_Tool::handlesOf(float, Vec2& ov, Vec2& iv) const {
    ov = iv = {std::clamp(qx, 0.0f, 1.0f), std::clamp(qy, 0.0f, 1.0f)};
}

bool UNO_Segment_Q_Tool::mouseDown(Vec2) {
    if (!valid()) return false;
    const Vec2 ov = curve->points[start].OV, iv = curve->points[end].IV;
    qx = (ov.x + iv.x) / 2.0f;
    qy = (ov.y + iv.y) / 2.0f;
    p = qx;
    handlesOf(0, curve->points[start].OV, curve->points[end].IV);
    return true;
}

bool UNO_Segment_Q_Tool::dragDelta(float dx, float dy) {
    if (!valid()) return false;
    const float pressQx = qx, pressQy = qy;
    qx = pressQx + dx;
    // A falling segment's y fraction grows downwards, so dy is subtracted there. The sums may
    // leave 0 to 1, as handlesOf clamps them.
    qy = rising() ? pressQy + dy : pressQy - dy;
    Vec2 a, b;
    handlesOf(0, a, b);
    writeHandles(a, b);
    qx = pressQx, qy = pressQy; // every step goes from the press
    return true;
}

// --- cut

const char* UNO_Segment_Cut_Tool::getHelp(int hitKind, std::string& cursorName) {
    return segmentHelp(*this, hitKind, cursorName, "System.PointingHand",
                       "Click: Split segment with new point.");
}

bool UNO_Segment_Cut_Tool::mouseDown(Vec2) {
    if (!curve || start < 0 || end < 0 || start >= curve->numPoints || end >= curve->numPoints) return false;
    UnoSpline::Array& c = *curve;
    const AM_BezierSegment s = AM_BezierSegment::fromPoints(c.points[start], c.points[end]);
    AM_BezierSegment left, right;
    s.split(t, left, right);
    // Each half has a smaller box than the whole segment, so its handles must be turned into
    // fractions of that box before they are stored.
    left.normalizeHandles();
    right.normalizeHandles();
    // The outer handles are written before the insertion, while start and end still index the
    // pressed segment's points.
    c.points[start].OV = {left.x1, left.y1};
    c.points[end].IV = {right.x2, right.y2};
    UnoSpline::Point added;
    added.XY = {left.x3, left.y3};
    added.IV = {left.x2, left.y2};
    added.OV = {right.x1, right.y1};
    c.insertPoint(added, start);
    c.sortPoints(1);
    return true;
}
