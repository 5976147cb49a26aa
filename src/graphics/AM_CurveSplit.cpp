// Cutting cubic segments where they cross the edges of a polygon, and the point-in-polygon test, so
// that a caller can keep the stretches of curve inside an outline.
#include "graphics/AM_CurveSplit.h"

#include <algorithm>
#include <cmath>

namespace {

// Control points in double precision, because the crossing search works with tolerances of 1e-9,
// finer than float can resolve near 1.
struct CubicD {
    double x[4], y[4];
};

CubicD toDouble(const AM_BezierSegment& s) {
    return {{s.x0, s.x1, s.x2, s.x3}, {s.y0, s.y1, s.y2, s.y3}};
}

void evalCubic(const CubicD& c, double t, double& x, double& y) {
    const double u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    x = b0 * c.x[0] + b1 * c.x[1] + b2 * c.x[2] + b3 * c.x[3];
    y = b0 * c.y[0] + b1 * c.y[1] + b2 * c.y[2] + b3 * c.y[3];
}

// The piece of the cubic between t0 and t1 (t0 < t1), by two de Casteljau cuts.
CubicD subCubic(const CubicD& c, double t0, double t1) {
    // Repeated interpolation at t: a, b and cc lie on the control polygon, d and e between those,
    // and the last blend is the curve point where the pieces meet.
    auto cutLeft = [](const double p[4], double t, double out[4]) { // the part 0..t
        const double a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t,
                     cc = p[2] + (p[3] - p[2]) * t;
        const double d = a + (b - a) * t, e = b + (cc - b) * t;
        out[0] = p[0], out[1] = a, out[2] = d, out[3] = d + (e - d) * t;
    };
    auto cutRight = [](const double p[4], double t, double out[4]) { // the part t..1
        const double a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t,
                     cc = p[2] + (p[3] - p[2]) * t;
        const double d = a + (b - a) * t, e = b + (cc - b) * t;
        out[0] = d + (e - d) * t, out[1] = e, out[2] = cc, out[3] = p[3];
    };
    CubicD left{}, out{};
    cutLeft(c.x, t1, left.x);
    cutLeft(c.y, t1, left.y);
    // The second cut works on the piece 0..t1, so t0 has to be rescaled to it: the stretch 0.25 to
    // 0.5 is cut at 0.5 of the left half.
    const double t = t1 > 0.0 ? t0 / t1 : 0.0;
    cutRight(left.x, t, out.x);
    cutRight(left.y, t, out.y);
    return out;
}

// Parameters in (0, 1) where the cubic crosses the edge p-q (sign change of the side, crossing
// point within the edge).
void edgeCrossings(const CubicD& c, const AM_Point& p, const AM_Point& q, std::vector<double>& out) {
    const double ex = q.x - p.x, ey = q.y - p.y;
    const double len2 = ex * ex + ey * ey;
    // An edge between equal points has no direction and would divide by zero below.
    if (len2 <= 0.0) return;
    auto side = [&](double t) {
        double x, y;
        evalCubic(c, t, x, y);
        // The sign tells the side of the edge's endless line. The value is not divided by the edge
        // length, as only the sign is used.
        return (x - p.x) * ey - (y - p.y) * ex;
    };
    constexpr int kSamples = 64;
    double t0 = 0.0, s0 = side(0.0);
    for (int i = 1; i <= kSamples; ++i) {
        const double t1 = static_cast<double>(i) / kSamples;
        const double s1 = side(t1);
        if ((s0 < 0.0 && s1 > 0.0) || (s0 > 0.0 && s1 < 0.0)) {
            double lo = t0, hi = t1, slo = s0;
            // Halving keeps the sign change between lo and hi. Sixty rounds shrink an interval of
            // 1/64 to the limit of double precision.
            for (int k = 0; k < 60; ++k) {
                const double mid = 0.5 * (lo + hi);
                const double sm = side(mid);
                if ((sm < 0.0) == (slo < 0.0)) {
                    lo = mid;
                    slo = sm;
                } else {
                    hi = mid;
                }
            }
            const double t = 0.5 * (lo + hi);
            double x, y;
            evalCubic(c, t, x, y);
            // Position of the crossing along the edge, 0 at p and 1 at q. The small slack keeps a
            // crossing at a corner from slipping between two edges, and the limits on t prevent
            // empty pieces at the ends of the curve.
            const double along = ((x - p.x) * ex + (y - p.y) * ey) / len2;
            if (along >= -1e-9 && along <= 1.0 + 1e-9 && t > 1e-9 && t < 1.0 - 1e-9) out.push_back(t);
        }
        t0 = t1;
        s0 = s1;
    }
}

} // namespace

int AM_splitCurvesAtPolygon(std::vector<AM_BezierSegment>& segments, const std::vector<AM_Point>& polygon) {
    const std::size_t n = polygon.size();
    if (n < 2) return 0;
    std::vector<AM_BezierSegment> result;
    result.reserve(segments.size());
    std::vector<double> cuts;
    int splits = 0;
    for (const AM_BezierSegment& s : segments) {
        if (AM_isSeparator({s.x0, s.y0})) {
            result.push_back(s);
            continue;
        }
        const CubicD c = toDouble(s);
        cuts.clear();
        for (std::size_t e = 0; e < n; ++e)
            edgeCrossings(c, polygon[e], polygon[(e + 1) % n], cuts);
        std::sort(cuts.begin(), cuts.end());
        // A crossing at a corner can be reported by both edges that meet there. Dropping
        // near-equal neighbours, which requires the sorted order, avoids a piece of no length.
        cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < 1e-9; }),
                   cuts.end());
        if (cuts.empty()) {
            result.push_back(s);
            continue;
        }
        splits += static_cast<int>(cuts.size());
        double from = 0.0;
        AM_Point joint = {s.x0, s.y0};
        // One more piece than cuts: cuts at 0.25 and 0.5 give 0 to 0.25, 0.25 to 0.5 and 0.5 to 1.
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const double to = i < cuts.size() ? cuts[i] : 1.0;
            const CubicD piece = subCubic(c, from, to);
            AM_BezierSegment out;
            // Starts with the very floats that ended the previous piece. Taking the start from
            // piece instead could leave a rounding gap, and AM_bridgeCurveGaps compares points
            // exactly.
            out.x0 = joint.x, out.y0 = joint.y;
            out.x1 = static_cast<float>(piece.x[1]), out.y1 = static_cast<float>(piece.y[1]);
            out.x2 = static_cast<float>(piece.x[2]), out.y2 = static_cast<float>(piece.y[2]);
            if (i < cuts.size()) {
                double x, y;
                evalCubic(c, to, x, y);
                joint = {static_cast<float>(x), static_cast<float>(y)};
            } else {
                // The last piece takes the segment's own end point, so its joint with the
                // following segment stays unchanged.
                joint = {s.x3, s.y3};
            }
            out.x3 = joint.x, out.y3 = joint.y;
            result.push_back(out);
            from = to;
        }
    }
    segments.swap(result);
    return splits;
}

// Counts the edges crossed by a ray from p towards larger x; an odd number means inside. An empty
// polygon contains nothing, since the loop does not run.
bool AM_isInsidePolygon(const AM_Point& p, const std::vector<AM_Point>& polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const AM_Point& a = polygon[i];
        const AM_Point& b = polygon[j];
        // The strict comparison on one side counts a corner at the ray's height for only one of
        // two edges passing through it. Horizontal edges fail the first test, so the division
        // never meets a zero. For (5,5) in a square from 0 to 10, only the edge at x = 10 flips
        // the result.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}
