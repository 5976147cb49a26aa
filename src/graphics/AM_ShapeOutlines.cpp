// Outline builders shared by shapes and controls: the rounded rectangle, the hexagon-ended rectangle
// and the rounded, bowed star, plus clamped truncation and points at a clock angle.
#include "graphics/AM_ShapeOutlines.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_StrokeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Turns rectangles, angles and radii into polygon points for shapes and controls, without any
// shared state. AM_truncClamped sets how many points an arc gets, and AM_hexaRectGeometry finds
// the corners that its callers put in their own order. Buffer rules differ: the rounded rectangle
// expects room for 252 points, the star stops at the given capacity, and the hexagon outline
// appends to a vector.
int AM_truncClamped(float v, int lo, int hi) {
    // Written as a negation so that NaN also gives lo. Both bounds are tested before the cast,
    // since converting a float outside the int range is undefined. Example: 3.9 within 0..10 gives
    // 3.
    if (!(v >= static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return std::clamp(static_cast<int>(v), lo, hi);
}

// Zero degrees is up and y grows downward, hence the minus before the cosine. Example: 90 degrees
// gives the point r to the right of the centre.
AM_Point AM_pointAtClockAngle(const AM_Point& centre, float degrees, float r) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return {centre.x + std::sin(a) * r, centre.y - std::cos(a) * r};
}

int AM_makeRoundRectOutline(AM_Point* points, const AM_Rect& rect, float r) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // Also catches NaN. Below 2 a corner would get fewer than two points, and the step further
    // down divides by k - 1.
    if (!(r >= 2.0f)) {
        points[0] = {x, y};
        points[1] = {x, y + h};
        points[2] = {x + w, y + h};
        points[3] = {x + w, y};
        return 4;
    }
    // Points per corner, about one per unit of radius. Example: r = 10.7 gives 10 points, nine
    // steps of 10 degrees.
    const int k = AM_truncClamped(r, 2, 63);
    const float g = (std::numbers::pi_v<float> / 2.0f) / static_cast<float>(k - 1);
    AM_Point* tl = points;
    AM_Point* tr = points + k;
    AM_Point* br = points + 2 * k;
    AM_Point* bl = points + 3 * k;
    // Each corner fills its own block of k points, and the blocks follow each other clockwise on
    // screen from the left end of the top left arc. The straight edges are simply the gaps between
    // one block's last point and the next block's first.
    for (int j = 0; j < k; ++j) {
        const float t = static_cast<float>(j) * g;
        const float c = std::cos(t) * r, s = std::sin(t) * r;
        tl[j] = {x + r - c, y + r - s};
        tr[j] = {x + w - r + s, y + r - c};
        br[j] = {x + w - r + c, y + h - r + s};
        bl[j] = {x + r - s, y + h - r + c};
    }
    return 4 * k;
}

namespace {

void crossOrLog(const AM_Point& a, const AM_Point& b, const AM_Point& c, const AM_Point& d, AM_Point& out,
                const char* failure) {
    // A failed crossing is only logged; the caller goes on with whatever out holds.
    if (AM_segmentIntersection(a, b, c, d, out) == 0) AM_printMessage(failure);
}

} // namespace

AM_HexaRectGeometry AM_hexaRectGeometry(const AM_Rect& rect, float percent, bool numberedLogs) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float e = percent / 100.0f * w;
    AM_HexaRectGeometry g;
    g.topLeft = {x + e, y};
    g.topRight = {x + w - e, y};
    g.bottomLeft = {x + e, y + h};
    g.bottomRight = {x + w - e, y + h};
    // 30 degrees from the vertical: (sin(-150), -cos(-150)).
    const float angle = -150.0f * std::numbers::pi_v<float> / 180.0f;
    // A point one unit down and to the left of the top left corner, which gives the slanted edge
    // its direction. From the top to mid-height that edge moves left by about 0.289 of the height.
    const AM_Point along = {g.topLeft.x + std::sin(angle), g.topLeft.y - std::cos(angle)};
    const float middle = y + h / 2.0f;
    const char* plain = "AM_ShapeHexaRect !vec2RayIntersect";
    crossOrLog(g.topLeft, along, {x, middle}, {x + w, middle}, g.left, plain);
    // The right tip mirrors the left one: a left tip 8.5 inside its side puts the right tip 8.5
    // inside the other.
    g.right = {x + w + (x - g.left.x), g.left.y};
    // The cut decides the form. For 200 x 40 the slant needs about 11.5: at 10 percent the cut is
    // 20 and the tip lies 8.5 inside, a hexagon; at 5 percent the cut is 10, the tip falls 1.5
    // outside and the sides clip it into eight corners. On the early return the upper and lower
    // points are not set.
    g.hexagon = g.left.x >= x;
    if (g.hexagon) return g;
    const AM_Point leftTop = {x, y}, leftBottom = {x, y + h};
    const AM_Point rightTop = {x + w, y}, rightBottom = {x + w, y + h};
    crossOrLog(g.left, g.topLeft, leftTop, leftBottom, g.leftUpper,
               numberedLogs ? "AM_ShapeHexaRect !vec2RayIntersect 2" : plain);
    crossOrLog(g.left, g.bottomLeft, leftTop, leftBottom, g.leftLower,
               numberedLogs ? "AM_ShapeHexaRect !vec2RayIntersect 3" : plain);
    crossOrLog(g.right, g.topRight, rightTop, rightBottom, g.rightUpper,
               numberedLogs ? "AM_ShapeHexaRect !vec2RayIntersect 4" : plain);
    crossOrLog(g.right, g.bottomRight, rightTop, rightBottom, g.rightLower,
               numberedLogs ? "AM_ShapeHexaRect !vec2RayIntersect 5" : plain);
    return g;
}

int AM_makeHexaRectOutline(std::vector<AM_Point>& list, float percent, const AM_Rect& rect) {
    // Zero, negative and NaN percentages append nothing.
    if (!(percent > 0.0f)) return 0;
    const AM_Rect inner = {rect.x + 1.0f, rect.y + 1.0f, rect.width - 2.0f, rect.height - 2.0f};
    const AM_HexaRectGeometry g = AM_hexaRectGeometry(inner, percent, false);
    if (g.hexagon) {
        // Runs down the left side first, the opposite direction to AM_ShapeHexaRect::makeOutline,
        // and repeats no closing point. Points already in the list stay in front.
        list.insert(list.end(), {g.topLeft, g.left, g.bottomLeft, g.bottomRight, g.right, g.topRight});
        return 6;
    }
    list.insert(list.end(), {g.leftUpper, g.leftLower, g.bottomLeft, g.bottomRight, g.rightLower,
                             g.rightUpper, g.topRight, g.topLeft});
    return 8;
}

int AM_makeStarOutline(AM_Point* points, int capacity, AM_Point centre, float radius, float d, float e,
                       float f, int corners) {
    if (corners <= 0 || capacity <= 0) return 0;
    constexpr float pi = std::numbers::pi_v<float>;
    const float n = static_cast<float>(corners);
    // This equals e times 2 pi / n, the turn of a regular polygon at each corner. With five
    // corners, e = 1 gives 72 degrees, so the arcs meet straight edges smoothly; a larger e turns
    // further and calls for the bow.
    const float sweep = e * (pi - (n - 2.0f) * pi / n);
    // Points per corner arc, at most 10. Example: d = 4 and e = 2 give 8 points in 7 steps. Below
    // 2 there is no arc: d becomes 0, which moves the single corner point out to the full radius.
    int m = AM_truncClamped(d * e, -1, 1000);
    float h = 0.0f;
    if (m > 10) {
        m = 10;
        h = sweep / 9.0f;
    } else if (m < 2) {
        d = 0.0f;
    } else {
        h = sweep / static_cast<float>(m - 1);
    }
    const float l = 2.0f * pi / n;
    const float c = radius - d;
    int count = 0;
    auto put = [&](float px, float py) {
        // Points beyond the capacity are dropped, so the returned count is the number written. Up
        // to 20 points per corner are needed: 100 for five corners.
        if (count < capacity) points[count++] = {px, py};
    };
    for (int i = 0; i < corners; ++i) {
        const float u = static_cast<float>(i) * l;
        const float kx = centre.x + std::cos(u + f) * c, ky = centre.y + std::sin(u + f) * c;
        if (m < 2) {
            put(kx, ky);
            continue;
        }
        float G = 0.0f;
        for (int j = 0; j < m; ++j) {
            G = static_cast<float>(j) * h + u - sweep / 2.0f;
            put(kx + std::cos(G + f) * d, ky + std::sin(G + f) * d);
        }
        if (e <= 1.0f) continue;
        // The bow: a circle through the last arc point, tangent to the corner arc there, centred on
        // the line through that point along its radius.
        const AM_Point H = points[std::max(count - 1, 0)];
        const float gp = G + f;
        const float A = u + f + l / 2.0f;
        const float denominator = std::sin(gp) * std::cos(A) - std::cos(gp) * std::sin(A);
        // Along the edge's middle direction the bow circle has no centre: the edge stays straight.
        if (std::fabs(denominator) < 1e-6f) continue;
        // Signed distance from H, along its arc radius, to the line from the star's centre through
        // the middle of the edge. A centre on that line makes the bow symmetrical, so it also
        // meets the next corner's arc.
        const float q = ((H.x - centre.x) * std::sin(A) - (H.y - centre.y) * std::cos(A)) / denominator;
        const float bx = H.x + std::cos(gp) * q, by = H.y + std::sin(gp) * q;
        // From this arc's last angle to the next arc's first, which works out as (1 - e) times l.
        // It is negative here because e > 1, so the bow bends the opposite way to the corners;
        // five corners with e = 2 give -72 degrees.
        const float span = static_cast<float>(i + 1) * l - sweep / 2.0f - G;
        const float step = span / static_cast<float>(m - 1);
        for (int k = 0; k < m; ++k) {
            // The angles are centred on the direction back to the star's centre. At k = 0 this is
            // gp + pi, which lands on H again, and the last k lands on the next corner's first
            // point, so both joints appear twice in the outline.
            const float V = static_cast<float>(k) * step + u + l / 2.0f + f + pi - span / 2.0f;
            put(bx + std::cos(V) * q, by + std::sin(V) * q);
        }
    }
    return count;
}
