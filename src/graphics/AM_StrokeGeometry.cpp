// Line geometry for strokes: segment intersection, the vector to a segment, the shared outline
// buffer and the builders that turn a polyline into a fillable outline polygon.
#include "graphics/AM_StrokeGeometry.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Turns a polyline and a half width into a polygon that can be filled. AM_outlinePolyline writes
// to one shared buffer, with mitred or bevelled corners and flat ends; AM_strokeOutline writes to
// the caller's array, with a fixed number of points and rounded ends. In both, capacity goes in as
// a size and comes back as the point count, 0 on failure. The shared buffer only grows, and each
// AM_outlinePolyline call writes over the last result, so fetch the pointer after the call and use
// the points before the next.
constexpr int kOutlineMinimum = 16384;

std::vector<AM_Point>& outlineStorage() {
    static std::vector<AM_Point> buffer(kOutlineMinimum);
    return buffer;
}

inline AM_Point add(const AM_Point& a, const AM_Point& b) {
    return {a.x + b.x, a.y + b.y};
}
inline AM_Point sub(const AM_Point& a, const AM_Point& b) {
    return {a.x - b.x, a.y - b.y};
}
inline AM_Point mul(const AM_Point& a, float f) {
    return {a.x * f, a.y * f};
}
inline bool same(const AM_Point& a, const AM_Point& b) {
    return a.x == b.x && a.y == b.y;
}
inline float length(const AM_Point& a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// x * (-(v - u).y, (v - u).x) / |v - u|
inline AM_Point segmentNormal(const AM_Point& u, const AM_Point& v, float x) {
    const AM_Point d = sub(v, u);
    const float len = length(d);
    if (len <= 0.0f) return {0.0f, 0.0f};
    return {-d.y * x / len, d.x * x / len};
}

inline AM_Point unit(const AM_Point& d) {
    const float len = length(d);
    if (len <= 0.0f) return {0.0f, 0.0f};
    return {d.x / len, d.y / len};
}

// The point at distance x from centre, halfway in angle between the directions to a and b.
inline AM_Point between(const AM_Point& centre, const AM_Point& a, const AM_Point& b, float x) {
    const AM_Point d = add(unit(sub(a, centre)), unit(sub(b, centre)));
    // Exactly opposite directions cancel out, and the result is then centre itself.
    return add(centre, mul(unit(d), x));
}

// One side's join at corner b: the mitre point, or a three-point bevel for sharp turns.
// Returns how many of out[0..2] it wrote (0 for parallel offset lines).
int joinPoints(const AM_Point& a, const AM_Point& b, const AM_Point& c, const AM_Point& na,
               const AM_Point& nb, float x, AM_Point out[3]) {
    AM_Point crossing;
    const int found = AM_segmentIntersection(add(a, na), add(b, na), add(b, nb), add(c, nb), crossing);
    if (found == 0) return 0;
    const AM_Point turn = sub(nb, na);
    // The squared gap is 2x²(1 - cos turn), so it stays within 3x² up to a 120 degree turn, where
    // the mitre reaches 2x from b. found == 1 means the offset edges themselves cross, as on the
    // inside of a bend, and needs no limit.
    if (found == 1 || turn.x * turn.x + turn.y * turn.y <= 3.0f * x * x) {
        out[0] = crossing;
        return 1;
    }
    out[0] = add(b, na);
    out[1] = add(b, mul(unit(sub(crossing, b)), x));
    out[2] = add(b, nb);
    return 3;
}

} // namespace

// Returns 1 when the segments meet, 2 when only their extended lines do, 0 for parallel lines. (0,
// 0)-(10, 0) against (5, -5)-(5, 5) has den = 100 and t = u = 0.5: out is (5, 0) and the result 1.
int AM_segmentIntersection(const AM_Point& a, const AM_Point& b, const AM_Point& c, const AM_Point& d,
                           AM_Point& out) {
    const float den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
    const float nA = (a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y);
    const float nB = (a.y - c.y) * (b.x - a.x) - (a.x - c.x) * (b.y - a.y);
    if (std::fabs(nA) < 1e-5f && std::fabs(nB) < 1e-5f && std::fabs(den) < 1e-5f) {
        out = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        return 0;
    }
    // The limit is absolute while den grows with both lengths: two segments 0.001 long count as
    // parallel whatever their angle.
    if (std::fabs(den) >= 1e-5f) {
        const float t = nA / den;
        const float u = nB / den;
        out = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        return (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f) ? 1 : 2;
    }
    out = {0.0f, 0.0f};
    return 0;
}

void AM_vectorToSegment(const AM_Point& p, const AM_Point& a, const AM_Point& b, float out[2]) {
    const AM_Point ab = sub(b, a);
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // a stays the answer for a segment of no length and for p before its start. For p = (3, 4) and
    // (0, 0)-(10, 0), t is 0.3 and out becomes (0, 4).
    AM_Point nearest = a;
    if (len2 > 0.0f) {
        const float t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2;
        if (t > 1.0f)
            nearest = b;
        else if (t >= 0.0f)
            nearest = add(a, mul(ab, t));
    }
    out[0] = p.x - nearest.x;
    out[1] = p.y - nearest.y;
}

AM_Point* AM_outlineBuffer() {
    return outlineStorage().data();
}
int AM_outlineBufferSize() {
    return static_cast<int>(outlineStorage().size());
}

// points must not lie in the shared buffer, which is resized and written while they are still
// being read.
void AM_outlinePolyline(const AM_Point* points, int count, float halfWidth, int /*unused*/, int* capacity) {
    if (!points || count < 2) {
        *capacity = 0;
        return;
    }
    const float x = halfWidth;
    const bool closed = same(points[0], points[count - 1]);
    // A closed path goes once more to P[1] so that the start gets a join; read, never appended.
    const int n = closed ? count + 1 : count;
    auto at = [&](int j) -> const AM_Point& { return j == count ? points[1] : points[j]; };

    // Each side: a start point, up to three per corner, the end and a repeated point; plus the
    // separator. The two sides fill the buffer from both ends and must never meet.
    const int64_t needed = 2 * (3 * static_cast<int64_t>(n) + 4) + 1;
    std::vector<AM_Point>& storage = outlineStorage();
    const int64_t wanted = std::max<int64_t>({needed, *capacity, kOutlineMinimum});
    if (static_cast<int64_t>(storage.size()) < wanted) storage.resize(static_cast<std::size_t>(wanted));
    AM_Point* buf = storage.data();
    const int size = static_cast<int>(storage.size());

    int left = 0;
    int right = size - 1;
    // a is the last corner kept and current the offset of the segment leaving it; a dropped corner
    // changes neither.
    AM_Point a = points[0];
    AM_Point current = segmentNormal(points[0], points[1], x);
    if (!closed) {
        buf[left++] = add(points[0], current);
        buf[right--] = sub(points[0], current);
    }
    // An open path joins only its inner points. A closed one of 4 points runs j = 1 to 3, where
    // at(4) is P[1], so the corner at the start is joined last.
    for (int j = 1; j <= n - 2; ++j) {
        const AM_Point& b = at(j);
        const AM_Point& c = at(j + 1);
        if (length(sub(a, b)) < 0.1f) {
            AM_printMessage("pretty close points");
            continue;
        }
        if (length(sub(a, c)) < 0.01f) {
            AM_printMessage("pretty close spike");
            continue;
        }
        const AM_Point na = segmentNormal(a, b, x);
        const AM_Point nb = segmentNormal(b, c, x);
        AM_Point join[3];
        const int leftCount = joinPoints(a, b, c, na, nb, x, join);
        for (int i = 0; i < leftCount; ++i)
            buf[left++] = join[i];
        // The opposite offsets give the other side. The counts can differ: a sharp bend may take
        // three points outside and one inside.
        const int rightCount = joinPoints(a, b, c, mul(na, -1.0f), mul(nb, -1.0f), x, join);
        for (int i = 0; i < rightCount; ++i)
            buf[right--] = join[i];
        // No crossing means the path runs straight on or straight back, so the corner is dropped
        // and the next segment is measured from a.
        if (rightCount > 0) {
            a = b;
            current = nb;
        }
    }
    if (closed) {
        if (left == 0) {
            *capacity = 0; // every corner was dropped: nothing to stroke
            return;
        }
        // Each side becomes a ring of its own, ended by repeating its first point, with the
        // separator between the two.
        buf[left] = buf[0], ++left;
        buf[left++] = AM_separatorPoint();
        if (right < size - 1) buf[right] = buf[size - 1], --right;
    } else {
        const AM_Point& end = points[count - 1];
        buf[left++] = add(end, current);
        buf[right--] = sub(end, current);
    }
    const int rightCount = size - 1 - right;
    // The right side was stored from the back, so moved down it leads home from the end. (0,
    // 0)-(10, 0) at half width 2 gives (0, 2), (10, 2), (10, -2), (0, -2). memmove allows the
    // ranges to overlap.
    std::memmove(buf + left, buf + right + 1, static_cast<std::size_t>(rightCount) * sizeof(AM_Point));
    *capacity = left + rightCount;
}

void AM_strokeOutline(const AM_Point* points, int count, float halfWidth, AM_Point* out, int* capacity) {
    // Two points for each inner point and five for each end: 2 x (count - 2) + 10.
    const int total = 2 * count + 6;
    if (!points || count < 2) {
        *capacity = 0;
        return;
    }
    if (*capacity < total) {
        *capacity = 0;
        AM_printMessage("too many points in outline path!");
        return;
    }
    const float x = halfWidth;
    const int n = count;
    const AM_Point uS = unit(sub(points[1], points[0]));
    const AM_Point nS = {-uS.y * x, uS.x * x};
    const AM_Point uE = unit(sub(points[n - 1], points[n - 2]));
    const AM_Point nE = {-uE.y * x, uE.x * x};
    const AM_Point& start = points[0];
    const AM_Point& end = points[n - 1];

    // out[0] is the tip of the start cap. The points on either side of out[1] are written first
    // because between reads them.
    out[0] = sub(start, mul(uS, x));
    out[2] = add(start, nS);
    out[1] = between(start, out[0], out[2], x);
    for (int i = 1; i <= n - 2; ++i) {
        // The direction from the previous point to the next gives one offset of length x for the
        // corner, with no mitre; it is zero if those two points are equal. The far side fills from
        // the back so that the ring runs in order.
        const AM_Point d = unit(sub(points[i + 1], points[i - 1]));
        const AM_Point m = {-d.y * x, d.x * x};
        out[2 + i] = add(points[i], m);
        out[2 * n + 4 - i] = sub(points[i], m);
    }
    out[n + 1] = add(end, nE);
    out[n + 3] = add(end, mul(uE, x));
    out[n + 5] = sub(end, nE);
    out[n + 2] = between(end, out[n + 1], out[n + 3], x);
    out[n + 4] = between(end, out[n + 3], out[n + 5], x);
    out[2 * n + 4] = sub(start, nS);
    out[2 * n + 5] = between(start, out[2 * n + 4], out[0], x);
    *capacity = total;
}
