// The freehand paint tool: stroke samples kept inside the curve, a straight-segment preview while
// dragging, and the Bezier fit at the release.
#include "splineedit/UNO_PaintTool.h"

#include "graphics/AM_CurvePath.h"
#include "spline/CurveFitter.h"

#include <algorithm>
#include <cmath>
#include <memory>

using UnoSpline::Vec2;

namespace {

// A sample within this of the curve starts or ends on the curve itself.
constexpr float kCurveCapture = 0.1f;
// Smallest x distance between two neighbouring preview points.
constexpr float kPreviewSpacing = 0.01f;

} // namespace

const char* UNO_Paint_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.PointingHand";
    return "click & drag: Move points (multiple if selected).";
}

// Needs a curve with at least one point, which the callers check. The end positions are ordered
// first because std::clamp requires its lower bound not to exceed the upper.
Vec2 UNO_Paint_Tool::clampToCurve(Vec2 p) const {
    const UnoSpline::Array& c = *curve;
    const float first = c.points[0].XY.x, last = c.points[c.numPoints - 1].XY.x;
    return {std::clamp(p.x, std::min(first, last), std::max(first, last)), std::clamp(p.y, 0.0f, 1.0f)};
}

// Drops the old stroke before the checks, so a refused press leaves no earlier samples behind.
bool UNO_Paint_Tool::mouseDown(Vec2 position) {
    samples.clear();
    reducedUpTo = 0;
    pressX = position.x, pressY = position.y;
    if (!curve || curve->numPoints <= 0) return false;
    Vec2 p = clampToCurve(position);
    const float v = curve->evaluateAtX(p.x, true);
    // Lets the stroke join the curve without a small jump: with the curve at 0.5, a press at 0.45
    // starts at 0.5, while one at 0.65 stays where it is.
    if (std::fabs(v - p.y) < kCurveCapture) p.y = v;
    samples.push_back(p);
    return true;
}

// Thins only the samples after reducedUpTo, so the part already thinned is not reduced again.
// Starting from 0, 31 samples are left alone and 32 trigger a pass.
void UNO_Paint_Tool::reduce() {
    const int n = static_cast<int>(samples.size());
    if (n - 1 - reducedUpTo <= kReduceAfter) return;
    std::vector<AM_Point> path(samples.size());
    for (int i = 0; i < n; ++i)
        path[i] = {samples[i].x, samples[i].y};
    int count = reducedUpTo;
    // count comes back as the index of the last sample kept, not as a number of samples, hence the
    // + 1 in the resize.
    AM_reducePath(path.data(), 0.001f, reducedUpTo, n - 1, &count);
    samples.resize(static_cast<std::size_t>(count) + 1);
    for (int i = reducedUpTo; i <= count; ++i)
        samples[i] = {path[i].x, path[i].y};
    reducedUpTo = count;
}

// Copies the stroke into a temporary curve with well-spaced points and merges that into the edited
// one. The samples themselves stay complete for the fit at the release.
void UNO_Paint_Tool::preview() {
    if (samples.size() < 3) return;
    const bool toRight = samples.back().x > samples.front().x;
    auto strokeCurve = std::make_unique<UnoSpline::Array>();
    UnoSpline::Array& s = *strokeCurve;
    float taken = 0;
    for (std::size_t i = 0; i < samples.size() && s.numPoints < UnoSpline::Array::kMaxPoints; ++i) {
        const Vec2 p = samples[i];
        // Spacing is measured in the direction of the stroke: going right from 0.20, a sample at
        // 0.205 is skipped and one at 0.215 is taken.
        if (i > 0 && (toRight ? p.x < taken + kPreviewSpacing : p.x > taken - kPreviewSpacing)) continue;
        UnoSpline::Point& q = s.points[s.numPoints];
        q = UnoSpline::Point{};
        q.XY = p;
        q.indexUnsorted = static_cast<std::int16_t>(s.numPoints);
        ++s.numPoints;
        taken = p.x;
    }
    // A leftward stroke was collected with falling x and has to be put in order before the merge.
    if (!toRight) s.sortPoints(1);
    s.sanitize();
    curve->merge(s, true);
    curve->sortPoints(1);
}

// Keeps the samples running one way from the press, so the stroke has a single y for each x even
// when the pointer turns back.
bool UNO_Paint_Tool::mouseDrag(Vec2 position) {
    if (!curve || curve->numPoints <= 0) return false;
    const Vec2 p = clampToCurve(position);
    const float pressAt = clampToCurve({pressX, pressY}).x;
    // Back at the press column the stroke starts afresh and may then go to either side.
    if (p.x == pressAt) {
        samples.clear();
    } else if (!samples.empty()) {
        const float first = samples.front().x;
        // Removes the samples the pointer has gone back over: with x at 0.2, 0.3 and 0.4, a move
        // to 0.25 leaves 0.2 and 0.25.
        if (p.x > first)
            while (samples.size() > 1 && samples.back().x >= p.x)
                samples.pop_back();
        else if (p.x < first)
            while (samples.size() > 1 && samples.back().x <= p.x)
                samples.pop_back();
    }
    samples.push_back(p);
    // Samples may just have been removed, so the index is lowered to stay within the vector before
    // reduce uses it.
    reducedUpTo = std::min(reducedUpTo, static_cast<int>(samples.size()) - 1);
    reduce();
    preview();
    return true;
}

bool UNO_Paint_Tool::mouseUp(Vec2) {
    if (!curve || samples.empty()) return false;
    // Leftward strokes have falling x, so the samples are sorted for the fit; the stable sort
    // keeps samples with equal x in the order they were drawn.
    std::stable_sort(samples.begin(), samples.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    Vec2& last = samples.back();
    const float v = curve->evaluateAtX(last.x, true);
    if (std::fabs(v - last.y) < kCurveCapture) last.y = v;
    auto fitter = std::make_unique<CurveFitter>();
    fitter->samples = samples;
    // A third of the samples, but a curve needs two points (3 to 5 samples would ask for one).
    fitter->createCurve(std::max(2, static_cast<int>(samples.size()) / 3), 0.01f);
    curve->merge(fitter->curve, true);
    return true;
}
