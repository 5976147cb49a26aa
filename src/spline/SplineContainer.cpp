// The older curve editor's store of Bezier segments: segment clamping, handles, splitting and solving
// for x, and the curve operations on the packed block of 1024 records.
#include "spline/SplineContainer.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_StackTrace.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- segment

void SplineSegment::clampY() {
    // The controls are clamped along with the ends: a Bezier curve stays within the hull of its
    // four points, so the drawn curve then stays in 0..1 too.
    y0 = std::clamp(y0, 0.0f, 1.0f);
    y1 = std::clamp(y1, 0.0f, 1.0f);
    y2 = std::clamp(y2, 0.0f, 1.0f);
    y3 = std::clamp(y3, 0.0f, 1.0f);
}

void SplineSegment::applyHandleMode() {
    const int mode = handleMode();
    // Controls at one third and two thirds make x and y linear in t: from (0, 0) to (0.9, 0.3)
    // they become (0.3, 0.1) and (0.6, 0.2).
    if (mode == kStraight) {
        x1 = x0 + (x3 - x0) / 3.0f, y1 = y0 + (y3 - y0) / 3.0f;
        x2 = x3 - (x3 - x0) / 3.0f, y2 = y3 - (y3 - y0) / 3.0f;
    } else if (mode == kJoined) {
        const float mx = (x1 + x2) / 2.0f, my = (y1 + y2) / 2.0f;
        x1 = x2 = mx, y1 = y2 = my;
    } else {
        // Mode values above kFree land here as well. Min after max still yields x3 when the ends
        // are reversed, a case in which std::clamp would be undefined.
        x1 = std::min(std::max(x1, x0), x3);
        x2 = std::min(std::max(x2, x0), x3);
    }
}

void SplineSegment::moveStartTo(float x, float y) {
    const float dx = x - x0;
    x0 += dx, x1 += dx, x2 += dx, x3 += dx;
    // A pure x shift keeps the controls' relation to the ends, so the handle mode is reapplied
    // only when y changes. Clamping comes first because the straight and joined modes derive the
    // controls from the clamped values.
    if (y != y0) {
        y1 += y - y0;
        y0 = y;
        clampY();
        applyHandleMode();
    }
}

void SplineSegment::splitAt(float t, SplineSegment& left, SplineSegment& right) const {
    AM_BezierSegment l, r;
    split(t, l, r);
    // The split went into locals first, so left or right may be this very segment. An end-of-curve
    // flag lands on both halves; a caller storing them in sequence must keep it on the right half
    // only.
    left = *this, right = *this;
    static_cast<AM_BezierSegment&>(left) = l;
    static_cast<AM_BezierSegment&>(right) = r;
}

float SplineSegment::solveTAt(float x, float t) const {
    if (x == x0) return 0.0f;
    if (x == x3) return 1.0f;
    // The linear guess treats x as proportional to t: x 0.25 in a segment from 0 to 1 starts at t
    // 0.25. A vertical segment has no slope to divide by and starts at 0.
    if (t <= 0.0f) t = x3 != x0 ? (x - x0) / (x3 - x0) : 0.0f;
    for (int step = 0; step < 20; ++step) {
        const float u = 1.0f - t;
        const float X = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
        const float f = X - x;
        if (std::fabs(f) < 0.001f) break;
        const float d = 3 * u * u * (x1 - x0) + 6 * u * t * (x2 - x1) + 3 * t * t * (x3 - x2);
        // A zero derivative gives Newton no direction and would divide by zero, so the current t
        // is returned as the best available.
        if (d == 0.0f) break;
        t = std::clamp(t - f / d, 0.0f, 1.0f);
    }
    return t;
}

// ---------------------------------------------------------------- container

SplineContainer::SplineContainer() {
    // A default record has flags 0, which counts as used. Without this mark an empty container
    // would report 1024 segments.
    segments[0].flags = SplineSegment::kUnused;
}

int SplineContainer::segmentsUsed() const {
    for (int i = 0; i < kMaxSegments; ++i)
        if (segments[static_cast<std::size_t>(i)].isUnused()) return i;
    return kMaxSegments;
}

int SplineContainer::curveStart(int curve) const {
    // Curve 0 is answered without looking at the records, so a start of 0 does not prove that the
    // container holds a curve.
    if (curve == 0) return 0;
    int ends = 0;
    const int used = segmentsUsed();
    for (int i = 0; i < used; ++i)
        if (segments[static_cast<std::size_t>(i)].isEndOfCurve() && ++ends == curve) {
            // The record after the curve's end must itself be used. With ends at records 1 and 4
            // and five records used, curve 1 starts at 2, while curve 2 would start at 5 and is
            // reported as not found.
            if (i + 1 < used) return i + 1;
            break;
        }
    AM_printMessage("SplineContainer::getCurve( %d ) called, but wasn't found!", curve);
    AM_STD::printStackTrace();
    return -1;
}

int SplineContainer::getNumSegments(int curve) const {
    const int start = curveStart(curve);
    if (start < 0) return 0;
    // The end flag alone stops the count: a start at 2 with the flag on record 4 gives 3 segments.
    for (int i = start; i < kMaxSegments; ++i)
        if (segments[static_cast<std::size_t>(i)].isEndOfCurve()) return i - start + 1;
    AM_printMessage("SplineContainer::getNumSegments( %d ) called, found no end!", curve);
    AM_STD::printStackTrace();
    return kMaxSegments - start;
}

float SplineContainer::getCurve(int curve) const {
    const int start = curveStart(curve), n = getNumSegments(curve);
    if (start < 0 || n <= 0) return 0.0f;
    return segments[static_cast<std::size_t>(start + n - 1)].x3;
}

bool SplineContainer::isPointSelected(int curve, int point, uint8_t mask) const {
    const int start = curveStart(curve), n = getNumSegments(curve);
    if (start < 0 || point < 0 || point > n) return false;
    // A curve of n segments has points 0..n. Point 0 is the start of the first segment; point p is
    // the end of segment p - 1, so an inner point is read from the segment before it.
    const SplineSegment& s = segments[static_cast<std::size_t>(point == 0 ? start : start + point - 1)];
    const uint8_t bits = point == 0 ? (s.selection & SplineSegment::kStartSelected)
                                    : (s.selection & SplineSegment::kEndSelected);
    return mask != 0 && (bits & mask) == mask;
}

void SplineContainer::openRecord(int index) {
    // Copying from the top down reads each record before it is overwritten. The record at index
    // remains as a duplicate for the caller to fill.
    for (int i = kMaxSegments - 1; i > index; --i)
        segments[static_cast<std::size_t>(i)] = segments[static_cast<std::size_t>(i - 1)];
}

void SplineContainer::closeRecord(int index) {
    for (int i = index; i < kMaxSegments - 1; ++i)
        segments[static_cast<std::size_t>(i)] = segments[static_cast<std::size_t>(i + 1)];
    segments[kMaxSegments - 1] = SplineSegment{};
    segments[kMaxSegments - 1].flags = SplineSegment::kUnused; // a full container stays ended
}

bool SplineContainer::insertCurve(const SplineSegment& segment) {
    if (1 + segmentsUsed() > maxSegments) {
        AM_printMessage("insertCurve: (inNumSegments + segmentsUsed()) > maxSegments");
        return false;
    }
    openRecord(0);
    SplineSegment& s = segments[0];
    s = segment;
    // The mask 0x3f strips both the end and unused flags before the end flag is set: 0xC2 becomes
    // 0x42. The new one-segment curve takes number 0 and the existing curves move up by one.
    s.flags = static_cast<uint8_t>((segment.flags & 0x3f) | SplineSegment::kEndOfCurve);
    s.reserved = 0;
    relink();
    return true;
}

bool SplineContainer::insertSegments(const SplineSegment& segment) {
    const int used = segmentsUsed();
    // The new segment becomes the second of curve 0, so there must already be a first one.
    if (1 + used > maxSegments || used < 1) {
        AM_printMessage("insertSegments: (inNumSegments + segmentsUsed()) > maxSegments");
        return false;
    }
    openRecord(1);
    SplineSegment& s = segments[1];
    s = segment;
    s.flags = static_cast<uint8_t>(segment.flags & 0x3f);
    s.reserved = 0;
    // If record 0 closed its curve, the new segment is now the last and takes over the end flag;
    // otherwise the curve would end too early.
    if (segments[0].isEndOfCurve()) {
        segments[0].flags = static_cast<uint8_t>(segments[0].flags & ~SplineSegment::kEndOfCurve);
        s.flags = static_cast<uint8_t>(s.flags | SplineSegment::kEndOfCurve);
    }
    relink();
    return true;
}

void SplineContainer::relink() {
    const int used = segmentsUsed();
    // Order matters, since each segment reads the already moved end of the one before. Widths 0.3
    // and 0.4 end up as 0..0.3 and 0.3..0.7.
    for (int i = 0; i < used; ++i) {
        SplineSegment& s = segments[static_cast<std::size_t>(i)];
        if (i == 0 || segments[static_cast<std::size_t>(i - 1)].isEndOfCurve())
            s.moveStartTo(0.0f, s.y0);
        else {
            const SplineSegment& before = segments[static_cast<std::size_t>(i - 1)];
            s.moveStartTo(before.x3, before.y3);
        }
    }
}

bool SplineContainer::removePoint(int curve, int point) {
    const int s = curveStart(curve), n = getNumSegments(curve);
    if (s < 0 || point < 0 || point > n) return false;
    if (point == 0) {
        if (segments[static_cast<std::size_t>(s)].isEndOfCurve()) {
            AM_printMessage("Trying to remove start point from very last segment");
            return false;
        }
        // Dropping a start point drops its whole segment. Only a vertical one has no width, so the
        // next segment already starts at the same x and the curve keeps its start.
        if (!segments[static_cast<std::size_t>(s)].isVertical()) {
            AM_printMessage("Trying to remove Point 0 of curve");
            return false;
        }
        closeRecord(s);
        return true;
    }
    const int ending = s + point - 1;
    if (segments[static_cast<std::size_t>(ending)].isEndOfCurve()) {
        AM_printMessage("Trying to remove last point...");
        if (point == 1) {
            AM_printMessage("Trying to remove end point from very last segment");
            return false;
        }
        if (!segments[static_cast<std::size_t>(ending)].isVertical()) {
            AM_printMessage("Trying to remove last Point of curve with fixed length");
            return false;
        }
        closeRecord(ending);
        // The closed record carried the end flag, so the segment before it must take the flag or
        // this curve would run into the next. Point is at least 2 here, so that segment belongs to
        // the same curve.
        segments[static_cast<std::size_t>(ending - 1)].flags |= SplineSegment::kEndOfCurve;
        AM_printMessage("Done trying to remove last point...");
        return true;
    }
    // An inner point: the segment starting at it takes the start of the one ending at it.
    SplineSegment& after = segments[static_cast<std::size_t>(ending + 1)];
    const SplineSegment& before = segments[static_cast<std::size_t>(ending)];
    // The merged segment spans both old ones and keeps the end side of the later one. Its
    // neighbours still meet it, so no relink is needed.
    after.x0 = before.x0, after.y0 = before.y0, after.x1 = before.x1, after.y1 = before.y1;
    after.selection = static_cast<uint8_t>((after.selection & SplineSegment::kEndSelected) |
                                           (before.selection & SplineSegment::kStartSelected));
    closeRecord(ending);
    return true;
}
