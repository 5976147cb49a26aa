// Fuzzes the checked entry for curve records from outside, then runs the editing operations on every
// record it accepts. Short inputs are laid over a fresh record so the fuzzer reaches the checks.
// The hit test and the tidying operations (sanitize, merge, crop) cost the square and the cube of
// the point count (a hit test measures the curve at every point, a tidy step re-sorts after every
// point it removes): they run on records of up to 32 points and on full ones (their full-curve
// paths), the other operations on every record.
#include "spline/CurveViewMapping.h"
#include "spline/UnoSplineArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kCostlyUpTo = 32;

void exercise(UnoSpline::Array& curve) {
    for (float x : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 64.0f}) {
        volatile float y = curve.evaluateAtX(x, true);
        (void)y;
    }
    std::vector<std::pair<int, int>> runs;
    curve.collectSelectedRuns(runs);
    for (int mode = 0; mode <= 4; ++mode)
        curve.changeSelection(mode);
    const bool costly = curve.numPoints <= kCostlyUpTo || curve.numPoints == UnoSpline::Array::kMaxPoints;
    if (costly) {
        CurveViewMapping view;
        view.x = 0;
        view.y = 0;
        view.width = 300;
        view.height = 200;
        view.curve = &curve;
        volatile bool hit = view.hitTest({150, 100}).pointHit;
        (void)hit;
    }
    UnoSpline::Array other = curve;
    curve.flipRangeX();
    curve.moveSelected(0.1f, -0.1f, 0);
    curve.insertPointAtX(0.5f);
    curve.previousByX(curve.numPoints / 2);
    curve.nextByX(curve.numPoints / 2);
    if (!costly) return;
    curve.sanitize();
    curve.merge(other, true);
    curve.cropTo(0.1f, 0.9f);
    curve.previousByX(curve.numPoints / 2);
    curve.nextByX(curve.numPoints / 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UnoSpline::Array curve;
    if (UnoSpline::Array::readFromBytes(data, size, curve)) exercise(curve);

    if (size == sizeof(UnoSpline::Array)) return 0; // laid over a fresh record it would be the same
    std::vector<unsigned char> bytes(sizeof(UnoSpline::Array));
    const UnoSpline::Array fresh;
    std::memcpy(bytes.data(), &fresh, sizeof(fresh));
    if (size) std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    UnoSpline::Array overlaid;
    if (UnoSpline::Array::readFromBytes(bytes.data(), bytes.size(), overlaid)) exercise(overlaid);
    return 0;
}
