// Builds cubic paths from SVG path data and basic shapes: every path command in absolute and
// relative form, arcs split into cubics of at most 90 degrees, quadratics raised to cubics.
#include "graphics/AM_SvgPathBuilder.h"

#include "graphics/AM_SvgNumbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Equals the factor 4/3 * tan(step / 4) that arcTo computes for a 90 degree piece.
constexpr float kSvgKappa = 0.5522847493f; // control distance of a quarter circle of radius 1
constexpr double kArcPi = 3.14159265358979323846;

// The 0 stands for Z and also for characters that are no command at all, so addPathData has to
// test for Z separately.
int svgArgumentCount(char command) {
    switch (command) {
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'T':
    case 't':
        return 2;
    case 'H':
    case 'h':
    case 'V':
    case 'v':
        return 1;
    case 'C':
    case 'c':
        return 6;
    case 'S':
    case 's':
    case 'Q':
    case 'q':
        return 4;
    case 'A':
    case 'a':
        return 7;
    default:
        return 0; // Z, z
    }
}

// Arc flags may be written without separators ("a1 1 0 01 5 5").
AM_SvgNumbers::Result scanArcFlag(std::string_view text, std::size_t& pos, float& out) {
    AM_SvgNumbers::skipSeparators(text, pos);
    if (pos >= text.size()) return AM_SvgNumbers::kNone;
    if (text[pos] == '0' || text[pos] == '1') {
        out = text[pos] == '1' ? 1.0f : 0.0f;
        // Exactly one character is consumed, so "01" gives the flags 0 and 1, where scanNumber
        // would read it as the single number 1.
        ++pos;
        return AM_SvgNumbers::kOk;
    }
    return AM_SvgNumbers::kNone;
}

} // namespace

// The one place where points enter a path and the budget is charged. A failure also sets failed,
// which is not reset, so a builder that failed once stays failed.
bool AM_SvgPathBuilder::addPoint(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y) || budget == 0) {
        failed = true;
        return false;
    }
    --budget;
    current.points.push_back(x);
    current.points.push_back(y);
    return true;
}

// Eight floats are four points, a start and one cubic, the smallest path worth keeping. A lone
// move holds two floats and is dropped, though its point stays charged to the budget. Assigning an
// empty path afterwards also resets the closed flag, so it can't leak into the next subpath.
void AM_SvgPathBuilder::finishPath() {
    if (current.points.size() >= 8) done.push_back(std::move(current));
    current = {};
}

// Ends the running subpath as an open one before it starts the next. The start is remembered
// because close() returns the current point to it.
bool AM_SvgPathBuilder::moveTo(float x, float y) {
    finishPath();
    cx = startX = lastCtrlX = x;
    cy = startY = lastCtrlY = y;
    return addPoint(x, y);
}

// All drawing commands end up here. After a close the current path is empty, so the current point
// is added first as the start: the first cubic of a path costs four points, later ones three. The
// current point moves only after all points went in.
bool AM_SvgPathBuilder::cubicTo(float x1, float y1, float x2, float y2, float x, float y) {
    if (current.points.empty() && !addPoint(cx, cy)) return false;
    if (!addPoint(x1, y1) || !addPoint(x2, y2) || !addPoint(x, y)) return false;
    lastCtrlX = x2, lastCtrlY = y2;
    cx = x, cy = y;
    return true;
}

// From (0, 0) to (9, 0) the controls are (3, 0) and (6, 0), which keeps the cubic straight and
// evenly paced.
bool AM_SvgPathBuilder::lineTo(float x, float y) {
    const float dx = x - cx, dy = y - cy;
    return cubicTo(cx + dx / 3.0f, cy + dy / 3.0f, x - dx / 3.0f, y - dy / 3.0f, x, y);
}

// Each cubic control lies two thirds of the way from its end to the quadratic's control. From (0,
// 0) with control (3, 6) to (6, 0) they are (2, 4) and (4, 4). The control is stored after cubicTo
// because cubicTo overwrites it with its own second control.
bool AM_SvgPathBuilder::quadTo(float x1, float y1, float x, float y) {
    const float c1x = cx + 2.0f / 3.0f * (x1 - cx), c1y = cy + 2.0f / 3.0f * (y1 - cy);
    const float c2x = x + 2.0f / 3.0f * (x1 - x), c2y = y + 2.0f / 3.0f * (y1 - y);
    if (!cubicTo(c1x, c1y, c2x, c2y, x, y)) return false;
    lastCtrlX = x1, lastCtrlY = y1; // T reflects the quadratic's control, not the cubic's
    return true;
}

// The endpoint form of the SVG arc turned into its centre form, then cut into pieces of at most
// 90 degrees.
bool AM_SvgPathBuilder::arcTo(float rxIn, float ryIn, float degrees, bool large, bool sweep, float x,
                              float y) {
    const double x1 = cx, y1 = cy;
    double rx = std::fabs(rxIn), ry = std::fabs(ryIn);
    const double dx = x1 - x, dy = y1 - y;
    if (std::hypot(dx, dy) < 1e-6) { // same end: no arc
        cx = x, cy = y;
        return true;
    }
    // An arc with a zero radius is a straight line by the SVG rules, and the divisions below need
    // radii above zero.
    if (rx < 1e-6 || ry < 1e-6) return lineTo(x, y);
    const double phi = degrees * kArcPi / 180.0;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    // Half the chord, turned into the ellipse's own axes, so that the centre can be solved without
    // the rotation.
    const double x1p = cosPhi * dx / 2.0 + sinPhi * dy / 2.0;
    const double y1p = -sinPhi * dx / 2.0 + cosPhi * dy / 2.0;
    // Above 1 the ellipse can't span the chord. With both radii 1 and ends 4 apart, x1p is 2 and
    // lambda is 4, so the radii are scaled by 2 and just reach.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1.0) { // radii too small: scaled up until the arc fits
        const double s = std::sqrt(lambda);
        rx *= s, ry *= s;
    }
    double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // For radii that were scaled up num is zero in theory, and rounding can make it slightly
    // negative, which would turn the square root into NaN.
    num = std::max(num, 0.0);
    double coef = den > 0.0 ? std::sqrt(num / den) : 0.0;
    // Two ellipses of this size pass through both ends. The sign picks the centre on the side that
    // matches the two flags.
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double centreX = cosPhi * cxp - sinPhi * cyp + (x1 + x) / 2.0;
    const double centreY = sinPhi * cxp + cosPhi * cyp + (y1 + y) / 2.0;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    // The directions from the centre to the start and to the end, with the radii divided out, so
    // the angles are those of a unit circle.
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double start = angle(1.0, 0.0, ux, uy);
    double sweepAngle = angle(ux, uy, vx, vy);
    // atan2 gives the short way round, between -180 and 180 degrees. A full turn is added or taken
    // when its sign disagrees with the sweep flag: -90 becomes 270 for a positive sweep.
    if (!sweep && sweepAngle > 0)
        sweepAngle -= 2.0 * kArcPi;
    else if (sweep && sweepAngle < 0)
        sweepAngle += 2.0 * kArcPi;
    if (!std::isfinite(start) || !std::isfinite(sweepAngle) || !std::isfinite(centreX) ||
        !std::isfinite(centreY)) {
        failed = true;
        return false;
    }
    // A sweep of 200 degrees gives 2.22 and so 3 pieces. The small subtraction keeps rounding from
    // turning an exact 180 degrees into 3 pieces instead of 2.
    const int pieces =
        std::clamp(static_cast<int>(std::ceil(std::fabs(sweepAngle) / (kArcPi / 2.0) - 1e-9)), 1, 4);
    const double step = sweepAngle / pieces;
    // Control distance as a multiple of the tangent that onArc returns. It takes the sign of step,
    // so for a negative sweep the controls point backwards along the tangent as needed.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    auto onArc = [&](double a, double& px, double& py, double& tx, double& ty) {
        const double ex = rx * std::cos(a), ey = ry * std::sin(a);
        px = cosPhi * ex - sinPhi * ey + centreX;
        py = sinPhi * ex + cosPhi * ey + centreY;
        const double dxa = -rx * std::sin(a), dya = ry * std::cos(a); // tangent
        tx = cosPhi * dxa - sinPhi * dya;
        ty = sinPhi * dxa + cosPhi * dya;
    };
    double px = 0, py = 0, tx = 0, ty = 0;
    onArc(start, px, py, tx, ty);
    for (int i = 0; i < pieces; ++i) {
        const double a1 = start + step * (i + 1);
        double qx = 0, qy = 0, sx = 0, sy = 0;
        onArc(a1, qx, qy, sx, sy);
        if (i == pieces - 1) qx = x, qy = y; // land exactly on the given end
        if (!cubicTo(static_cast<float>(px + k * tx), static_cast<float>(py + k * ty),
                     static_cast<float>(qx - k * sx), static_cast<float>(qy - k * sy), static_cast<float>(qx),
                     static_cast<float>(qy)))
            return false;
        // The end of this piece and its tangent start the next one, so neighbouring pieces share
        // the point and the direction.
        px = qx, py = qy, tx = sx, ty = sy;
    }
    return true;
}

// With no points gathered this adds no path. The current point goes back to the subpath's start,
// from where drawing continues if the data goes on without a move.
void AM_SvgPathBuilder::close() {
    if (!current.points.empty()) current.closed = true;
    finishPath();
    cx = lastCtrlX = startX;
    cy = lastCtrlY = startY;
}

// Reads one command with its arguments per round and runs it at once. A command letter stays in
// force, so "L 1 1 2 2" draws two lines. False comes from a bad number or a failed builder; other
// breaks fall through to finishPath and keep what was drawn.
bool AM_SvgPathBuilder::addPathData(std::string_view d) {
    std::size_t pos = 0;
    char command = 0;
    char previous = 0;
    bool first = true;
    while (!failed) {
        AM_SvgNumbers::skipSeparators(d, pos);
        if (pos >= d.size()) break;
        const char c = d[pos];
        if (svgArgumentCount(c) > 0 || c == 'Z' || c == 'z') {
            command = c;
            ++pos;
        } else if (command == 0 || command == 'Z' || command == 'z') {
            break; // numbers without a command: the rest is ignored
        }
        if (first && command != 'M' && command != 'm') break; // data must start with a move
        first = false;
        if (command == 'Z' || command == 'z') {
            close();
            previous = command;
            continue;
        }
        float a[7] = {};
        const int n = svgArgumentCount(command);
        bool complete = true;
        for (int i = 0; i < n; ++i) {
            const bool flag = (command == 'A' || command == 'a') && (i == 3 || i == 4);
            const AM_SvgNumbers::Result r =
                flag ? scanArcFlag(d, pos, a[i]) : AM_SvgNumbers::scanNumber(d, pos, a[i]);
            if (r == AM_SvgNumbers::kBad) return false;
            if (r == AM_SvgNumbers::kNone) {
                complete = false;
                break;
            }
        }
        // A command short of arguments is not run at all, but the segments before it are kept.
        if (!complete) break;
        // In ASCII the lower-case letters, which are the relative commands, come after the
        // upper-case ones.
        const bool relative = command >= 'a';
        const float ox = relative ? cx : 0.0f, oy = relative ? cy : 0.0f;
        const bool smoothAfterCubic =
            previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
        const bool smoothAfterQuad = previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't';
        bool ok = true;
        // Kept apart because a move changes command to a line below, while previous must name the
        // command that really ran.
        const char executed = command;
        switch (command) {
        case 'M':
        case 'm':
            ok = moveTo(ox + a[0], oy + a[1]);
            command = relative ? 'l' : 'L'; // further pairs are lines
            break;
        case 'L':
        case 'l':
            ok = lineTo(ox + a[0], oy + a[1]);
            break;
        case 'H':
        case 'h':
            ok = lineTo(ox + a[0], cy);
            break;
        case 'V':
        case 'v':
            ok = lineTo(cx, oy + a[0]);
            break;
        case 'C':
        case 'c':
            ok = cubicTo(ox + a[0], oy + a[1], ox + a[2], oy + a[3], ox + a[4], oy + a[5]);
            break;
        case 'S':
        case 's': {
            // The first control mirrors the last one through the current point: control (2, 3) and
            // current point (5, 5) give (8, 7). After a command other than C or S there is nothing
            // to mirror and the current point itself is used.
            const float rx = smoothAfterCubic ? 2.0f * cx - lastCtrlX : cx;
            const float ry = smoothAfterCubic ? 2.0f * cy - lastCtrlY : cy;
            ok = cubicTo(rx, ry, ox + a[0], oy + a[1], ox + a[2], oy + a[3]);
            break;
        }
        case 'Q':
        case 'q':
            ok = quadTo(ox + a[0], oy + a[1], ox + a[2], oy + a[3]);
            break;
        case 'T':
        case 't': {
            const float qx = smoothAfterQuad ? 2.0f * cx - lastCtrlX : cx;
            const float qy = smoothAfterQuad ? 2.0f * cy - lastCtrlY : cy;
            ok = quadTo(qx, qy, ox + a[0], oy + a[1]);
            break;
        }
        case 'A':
        case 'a':
            ok = arcTo(a[0], a[1], a[2], a[3] != 0.0f, a[4] != 0.0f, ox + a[5], oy + a[6]);
            break;
        default:
            break;
        }
        if (!ok) return false;
        previous = executed;
    }
    // Data that ends without a Z leaves an open subpath, which has to be stored here.
    finishPath();
    return !failed;
}

// A negative radius means not given and takes the other one's value; if both are negative the
// clamp makes them 0 and the corners square.
bool AM_SvgPathBuilder::addRect(float x, float y, float w, float h, float rx, float ry) {
    // Written as a negated comparison so that NaN also counts as no geometry.
    if (!(w > 0.0f) || !(h > 0.0f)) return true; // no geometry
    if (rx < 0.0f && ry > 0.0f) rx = ry;
    if (ry < 0.0f && rx > 0.0f) ry = rx;
    rx = std::clamp(rx, 0.0f, w / 2.0f);
    ry = std::clamp(ry, 0.0f, h / 2.0f);
    if (rx < 1e-5f || ry < 1e-5f) {
        if (!moveTo(x, y) || !lineTo(x + w, y) || !lineTo(x + w, y + h) || !lineTo(x, y + h)) return false;
    } else {
        // Distance of a control from the corner rather than from the arc's end: a radius of 10
        // gives about 4.48.
        const float kx = rx * (1.0f - kSvgKappa), ky = ry * (1.0f - kSvgKappa);
        if (!moveTo(x + rx, y) || !lineTo(x + w - rx, y) ||
            !cubicTo(x + w - kx, y, x + w, y + ky, x + w, y + ry) || !lineTo(x + w, y + h - ry) ||
            !cubicTo(x + w, y + h - ky, x + w - kx, y + h, x + w - rx, y + h) || !lineTo(x + rx, y + h) ||
            !cubicTo(x + kx, y + h, x, y + h - ky, x, y + h - ry) || !lineTo(x, y + ry) ||
            !cubicTo(x, y + ky, x + kx, y, x + rx, y))
            return false;
    }
    close();
    return true;
}

// Four quarter cubics from the rightmost point, first towards larger y. The last one ends on the
// start, so closing leaves no gap.
bool AM_SvgPathBuilder::addEllipse(float ex, float ey, float rx, float ry) {
    if (!(rx > 0.0f) || !(ry > 0.0f)) return true;
    const float kx = rx * kSvgKappa, ky = ry * kSvgKappa;
    if (!moveTo(ex + rx, ey) || !cubicTo(ex + rx, ey + ky, ex + kx, ey + ry, ex, ey + ry) ||
        !cubicTo(ex - kx, ey + ry, ex - rx, ey + ky, ex - rx, ey) ||
        !cubicTo(ex - rx, ey - ky, ex - kx, ey - ry, ex, ey - ry) ||
        !cubicTo(ex + kx, ey - ry, ex + rx, ey - ky, ex + rx, ey))
        return false;
    close();
    return true;
}

bool AM_SvgPathBuilder::addLine(float x1, float y1, float x2, float y2) {
    if (!moveTo(x1, y1) || !lineTo(x2, y2)) return false;
    finishPath();
    return true;
}

// Numbers are taken in pairs, the first as a move and the others as lines. A single point makes no
// segment, so finishPath drops it, closed or not.
bool AM_SvgPathBuilder::addPolyline(std::string_view text, bool closed) {
    std::size_t pos = 0;
    bool firstPoint = true;
    for (;;) {
        float x = 0.0f, y = 0.0f;
        AM_SvgNumbers::Result r = AM_SvgNumbers::scanNumber(text, pos, x);
        if (r == AM_SvgNumbers::kBad) return false;
        if (r == AM_SvgNumbers::kNone) break;
        r = AM_SvgNumbers::scanNumber(text, pos, y);
        if (r == AM_SvgNumbers::kBad) return false;
        if (r == AM_SvgNumbers::kNone) break; // an odd number: the last one is dropped
        if (!(firstPoint ? moveTo(x, y) : lineTo(x, y))) return false;
        firstPoint = false;
    }
    if (closed)
        close();
    else
        finishPath();
    return true;
}
