// Cubic Bezier path geometry: flattening, bridging gaps, clipping to a convex polygon, the cubic
// solver, Douglas-Peucker point reduction and the nearest point on a path.
#include "graphics/AM_CurvePath.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>

namespace {

inline bool sameCurvePoint(const AM_Point& a, const AM_Point& b) {
    return a.x == b.x && a.y == b.y;
}
inline AM_Point startOf(const AM_BezierSegment& s) {
    return {s.x0, s.y0};
}
inline AM_Point endOf(const AM_BezierSegment& s) {
    return {s.x3, s.y3};
}

// The weights add up to 1; t = 0 gives the start point and t = 1 the end point.
AM_Point bezierAt(const AM_BezierSegment& s, float t) {
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * s.x0 + b1 * s.x1 + b2 * s.x2 + b3 * s.x3, b0 * s.y0 + b1 * s.y1 + b2 * s.y2 + b3 * s.y3};
}

} // namespace

bool AM_isStraightSegment(const AM_BezierSegment& s) {
    const float dx = s.x3 - s.x0, dy = s.y3 - s.y0;
    const float chord2 = dx * dx + dy * dy;
    auto onChord = [&](float cx, float cy) {
        const float cross = (cx - s.x0) * dy - (cy - s.y0) * dx;
        // Without a chord there is no direction to test against, so both control points must
        // coincide with the start. A loop returning to its start is therefore a curve.
        if (chord2 == 0.0f) return cx == s.x0 && cy == s.y0;
        // Relative to the chord, so bridges built in floats still count as straight.
        return std::fabs(cross) <= 1e-5f * chord2;
    };
    return onChord(s.x1, s.y1) && onChord(s.x2, s.y2);
}

void AM_flattenBezierPath(std::vector<AM_Point>& out, const AM_BezierPath& segments) {
    for (const AM_BezierSegment& s : segments) {
        const AM_Point start = startOf(s);
        if (AM_isSeparator(start)) {
            out.push_back(AM_separatorPoint());
            continue;
        }
        const AM_Point end = endOf(s);
        if (AM_isStraightSegment(s)) {
            if (out.empty()) {
                out.push_back(start);
            } else {
                if (sameCurvePoint(out.back(), end)) continue;
                // A start equal to the last point in the list is not repeated, so joined straight
                // segments share their joint.
                if (!sameCurvePoint(out.back(), start)) out.push_back(start);
            }
            out.push_back(end);
            continue;
        }
        const float chord = std::hypot(end.x - start.x, end.y - start.y);
        // A chord of 100 gives 30 points with a step of 1/29. The limit of 1e6 is applied before
        // the cast, since a larger float might not fit an int.
        int n = std::isfinite(chord) ? static_cast<int>(std::min(chord * 0.3f, 1.0e6f)) : 256;
        float step;
        if (n <= 4) {
            n = 5;
            step = 0.25f;
        } else if (n <= 256) {
            step = 1.0f / static_cast<float>(n - 1);
        } else {
            n = 256;
            // This is 1/255, which spreads 256 points over the whole curve.
            step = 0.003921569f;
        }
        float t = 0.0f;
        for (int i = 0; i < n; ++i, t += step)
            out.push_back(bezierAt(s, t));
    }
}

void AM_bridgeCurveGaps(AM_BezierPath& segments) {
    for (std::size_t i = 1; i < segments.size();) {
        // Both ends are copied because the insertion below can move the vector's storage.
        const AM_Point e = endOf(segments[i - 1]);
        const AM_Point s = startOf(segments[i]);
        if (sameCurvePoint(e, s)) {
            ++i;
            continue;
        }
        // Control points at the thirds make the bridge a straight segment: from (0,0) to (3,0)
        // they are (1,0) and (2,0).
        const float tx = (s.x - e.x) / 3.0f, ty = (s.y - e.y) / 3.0f;
        const AM_BezierSegment bridge{e.x, e.y, e.x + tx, e.y + ty, s.x - tx, s.y - ty, s.x, s.y};
        segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i), bridge);
        // Steps over the bridge and the segment behind it, which now meet exactly.
        i += 2;
    }
}

// The roots come out unsorted, and a double root of the quadratic is written twice. The limits of
// 0.001 are absolute, so scaling all four coefficients can change which form is solved.
int AM_solveCubic(float a, float b, float c, float d, float roots[3]) {
    if (std::fabs(a) < 0.001f) {
        if (std::fabs(b) < 0.001f) {
            if (std::fabs(c) < 0.001f) return 0;
            roots[0] = -d / c;
            return 1;
        }
        const float delta = c * c - 4 * b * d;
        if (delta < 0) return 0;
        const float root = std::sqrt(delta);
        roots[0] = (root - c) / (2 * b);
        roots[1] = (-c - root) / (2 * b);
        return 2;
    }
    const float B = b / a, C = c / a, D = d / a;
    // Substituting x = y - B/3 removes the square term and leaves y^3 + p y + q = 0. The sign of h
    // then tells three real roots (negative), one (positive) or a repeated root (zero).
    const float p = (3 * C - B * B) / 3;
    const float q = (2 * B * B * B - 9 * B * C + 27 * D) / 27;
    const float h = (p / 3) * (p / 3) * (p / 3) + (q / 2) * (q / 2);
    if (h < 0) {
        const float l = std::sqrt(-(p / 3) * (p / 3) * (p / 3));
        // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
        const float phi = std::acos(std::clamp(-q / (2 * l), -1.0f, 1.0f));
        const float r = 2 * std::cbrt(l);
        // For x^3 - 6x^2 + 11x - 6, p is -1 and q is 0, so phi is pi/2 and the roots are written
        // as 3, 1, 2.
        roots[0] = r * std::cos(phi / 3) - B / 3;
        roots[1] = r * std::cos((phi + 6.2831855f) / 3) - B / 3;
        roots[2] = r * std::cos((phi + 12.566371f) / 3) - B / 3;
        return 3;
    }
    if (h > 0) {
        const float sh = std::sqrt(h);
        roots[0] = std::cbrt(sh - q / 2) - std::cbrt(sh + q / 2) - B / 3;
        return 1;
    }
    // The second root is the double one: x^3 - 3x + 2 has p = -3 and q = 2, so m = -1 and the
    // roots are -2 and 1.
    const float m = std::cbrt(-q / 2);
    roots[0] = 2 * m - B / 3;
    roots[1] = -m - B / 3;
    return 2;
}

// Cuts the path against one edge after another, each working on what the previous edges left.
// Positive distance is the outer side, so the polygon must wind accordingly: for an edge from
// (0,0) to (10,0), points with y below 0 are inside.
void AM_clipCurveToPolygon(AM_BezierPath& segments, const std::vector<AM_Point>& polygon) {
    const std::size_t n = polygon.size();
    for (std::size_t e = 0; e < n; ++e) {
        const AM_Point& p = polygon[e];
        const AM_Point& q = polygon[(e + 1) % n];
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float len = std::hypot(dx, dy);
        if (len <= 0.0f) continue;
        const float nx = -dy / len, ny = dx / len;
        auto distance = [&](float x, float y) { return (x - p.x) * nx + (y - p.y) * ny; };
        for (std::size_t i = 0; i < segments.size();) {
            AM_BezierSegment& s = segments[i];
            if (AM_isSeparator(startOf(s))) {
                ++i;
                continue;
            }
            const float D0 = distance(s.x0, s.y0), D1 = distance(s.x1, s.y1);
            const float D2 = distance(s.x2, s.y2), D3 = distance(s.x3, s.y3);
            // The distance to the edge's line is itself a cubic in t with D0 to D3 as its Bezier
            // coefficients; these are its power form. The factor 0.01 leaves the roots alone but
            // shifts what the fixed limits in AM_solveCubic and in the slope test let through.
            const float a = (3 * D1 - D0 - 3 * D2 + D3) * 0.01f;
            const float b = (3 * D0 - 6 * D1 + 3 * D2) * 0.01f;
            const float c = (3 * D1 - 3 * D0) * 0.01f;
            const float d = D0 * 0.01f;
            float found[3];
            const int count = AM_solveCubic(a, b, c, d, found);
            float roots[3];
            int m = 0;
            // Roots near 0 are left out, so a piece that was just cut and starts on the edge is
            // not cut there again.
            for (int k = 0; k < count; ++k)
                if (found[k] >= 0.01f && found[k] <= 1.0f) roots[m++] = found[k];
            for (int x = 1; x < m; ++x) // at most three: insertion sort
                for (int y = x; y > 0 && roots[y - 1] > roots[y]; --y)
                    std::swap(roots[y - 1], roots[y]);
            // Without a crossing the segment lies on one side. Its end decides which, because its
            // start may lie on the edge itself.
            if (m == 0) {
                if (D3 > 0)
                    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
                continue;
            }
            if (m == 1 && roots[0] > 0.99f) {
                if (D0 > 0) segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
                break; // the rest of the path is not examined against this edge
            }
            bool again = false;
            for (int k = 0; k < m; ++k) {
                const float t = roots[k];
                const float slope = 3 * a * t * t + 2 * b * t + c;
                if (std::fabs(slope) < 0.01f) continue; // touches the line
                AM_BezierSegment before, after;
                segments[i].split(t, before, after);
                // A falling distance means the curve comes in, so the later part is kept; a rising
                // one means it goes out, so the earlier part is kept.
                if (slope < 0) {
                    segments[i] = after;
                    // The other roots refer to the parameter of the uncut segment, so the
                    // remainder is solved afresh at the same index.
                    if (k + 1 < m) again = true;
                } else {
                    segments[i] = before;
                    // The curve may come back in later, so the rest is put behind the kept part
                    // and examined on the next turn.
                    if (k + 1 < m)
                        segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, after);
                }
                break; // the remaining roots belong to the old segment
            }
            if (!again) ++i;
        }
    }
}

// Splits at the farthest point, recursing into the left half and looping on the right. A stretch
// without a split writes both its ends but advances *count by one, so the next stretch overwrites
// the shared point with itself. Five points split only at index 2 end as the old 0, 2, 4 with
// *count = 2.
void AM_reducePath(AM_Point* P, float tol, int first, int last, int* count) {
    if (!P || first > last || first < 0) return;
    while (true) {
        const AM_Point a = P[first], b = P[last];
        const float chord = std::hypot(b.x - a.x, b.y - a.y);
        float best = -1.0f;
        int index = first;
        for (int i = first + 1; i < last; ++i) {
            const float cross =
                std::fabs((b.x - a.x) * P[i].y + (a.y - b.y) * P[i].x + a.x * b.y - b.x * a.y);
            // If both ends coincide there is no line to measure from, so the distance to that
            // common point is used.
            const float dist = chord > 0.0f ? cross / chord : std::hypot(P[i].x - a.x, P[i].y - a.y);
            if (dist > best) best = dist, index = i;
        }
        // With no points in between, index is still first; requiring it to be larger guarantees
        // progress even when tol is negative.
        if (best >= tol && index > first) {
            AM_reducePath(P, tol, first, index, count);
            first = index;
            continue;
        }
        P[*count] = a;
        P[*count + 1] = b;
        ++*count;
        return;
    }
}

void AM_reducePoints(std::vector<AM_Point>& points, float tol, int first) {
    // A single point has nothing to reduce (the pass writes two points).
    if (points.size() < 2 || first < 0 || first >= static_cast<int>(points.size())) return;
    // Points before first stay as they are. count ends at the index of the last kept point, hence
    // the + 1 for the size.
    int count = first;
    AM_reducePath(points.data(), tol, first, static_cast<int>(points.size()) - 1, &count);
    points.resize(static_cast<std::size_t>(count) + 1);
}

void AM_nearestPointOnPath(const AM_Point& p, const AM_Point* points, int n, AM_Point out[4], int* count) {
    if (!points || n <= 0) {
        AM_printMessage(points ? "numberOfPointsInPath = 0? Why would you do that?!"
                               : "NULL? Why would you do that?!");
        AM_printMessage("no points in path found!");
        *count = 0;
        return;
    }
    int k = 0;
    float best = std::hypot(points[0].x - p.x, points[0].y - p.y);
    for (int i = 1; i < n; ++i) {
        const float d = std::hypot(points[i].x - p.x, points[i].y - p.y);
        // Compares the path's points, not positions along its segments; the earliest of equally
        // near points wins.
        if (d < best) best = d, k = i;
    }
    if (n == 1) {
        out[0] = out[1] = points[0];
        *count = 1;
    } else if (k == 0) {
        out[0] = points[0], out[1] = points[1];
        *count = 1;
    } else if (k == n - 1) {
        out[0] = points[n - 1], out[1] = points[n - 2];
        *count = 1;
    } else {
        // *count counts pairs in out: if point 3 is nearest, the pairs are 2, 3 and 4, 3.
        out[0] = points[k - 1], out[1] = points[k], out[2] = points[k + 1], out[3] = points[k];
        *count = 2;
    }
}
