// The curve record: construction, the checked entry from bytes, the point list and its order,
// evaluation, moving, repair and the range transforms.
#include "spline/UnoSplineArray.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_StackTrace.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cstring>

namespace UnoSpline {

namespace {

// Stable by x; guarded loops, so a NaN x from a foreign record cannot lead the sort astray.
void stableSortByX(Point* p, int n) {
    // Short lists use insertion sort; the strict comparison stops at an equal x, which keeps ties
    // in their order.
    if (n < 33) {
        for (int i = 1; i < n; ++i) {
            const Point v = p[i];
            int j = i;
            while (j > 0 && v.XY.x < p[j - 1].XY.x) {
                p[j] = p[j - 1];
                --j;
            }
            p[j] = v;
        }
        return;
    }
    // The scratch buffer holds kMaxPoints, so n must not exceed that.
    Point buffer[Array::kMaxPoints];
    // Bottom-up merge: sorted runs double in length each pass. With 40 points the last pass, at
    // width 32, merges 0..31 with 32..39. A tail run without a partner is already sorted and is
    // skipped.
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n - width; lo += 2 * width) {
            const int mid = lo + width;
            const int hi = std::min(lo + 2 * width, n);
            int a = lo, b = mid, o = 0;
            // The right run supplies a point only when its x is strictly smaller, so equal x
            // values keep the left one first.
            while (a < mid && b < hi)
                buffer[o++] = p[b].XY.x < p[a].XY.x ? p[b++] : p[a++];
            while (a < mid)
                buffer[o++] = p[a++];
            while (b < hi)
                buffer[o++] = p[b++];
            std::memcpy(p + lo, buffer, sizeof(Point) * static_cast<std::size_t>(o));
        }
    }
}

// Unlike std::clamp this is defined for reversed bounds. A NaN fails both comparisons and comes
// back unchanged.
float clampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

Array::Array()
    : tag(kTag), version(kVersion), recordSize(sizeof(Array)), pointSize(sizeof(Point)), reserved1(0),
      numPoints(0), maxPoints(kMaxPoints), points{}, name{}, morphType(4), morphEaseOut(0),
      morphEaseIn(0), reserved2{}, curveFlags(0), rangeStart(0), rangeEnd(-1) {
    for (Point& p : points)
        p = Point{};
}

bool Array::readFromBytes(const void* data, std::size_t size, Array& target) {
    if (!data) {
        AM_printMessage("Curve record refused: no data");
        return false;
    }
    if (size != sizeof(Array)) {
        AM_printMessage("Curve record refused: %d bytes instead of %d",
                        static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)),
                        static_cast<int>(sizeof(Array)));
        return false;
    }
    // The bytes may be unaligned, so the fields are copied out instead of being read through an
    // Array pointer. Target is written only after the checks have passed.
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t tagValue;
    std::int32_t count, first, last;
    std::memcpy(&tagValue, bytes + offsetof(Array, tag), 4);
    std::memcpy(&count, bytes + offsetof(Array, numPoints), 4);
    std::memcpy(&first, bytes + offsetof(Array, rangeStart), 4);
    std::memcpy(&last, bytes + offsetof(Array, rangeEnd), 4);
    if (tagValue != kTag) {
        AM_printMessage("Curve record refused: tag %X is not U::A", tagValue);
        return false;
    }
    // Loops throughout this class index points up to numPoints without checking it again, so a
    // count beyond the array must be stopped here.
    if (count < 0 || count > kMaxPoints) {
        AM_printMessage("Curve record refused: %d points (at most 256)", count);
        return false;
    }
    // The default 0 / -1 is tested on its own because an empty curve has no valid first index. A
    // last below first, such as 5..2, is accepted; activeRange then extends it to the final point.
    const bool defaultRange = first == 0 && last == -1;
    const bool rangeInside = first >= 0 && first < count && last >= -1 && last < count;
    if (!defaultRange && !rangeInside) {
        AM_printMessage("Curve record refused: range %d..%d outside its %d points", first, last, count);
        return false;
    }
    std::memcpy(static_cast<void*>(&target), data, sizeof(Array));
    return true;
}

Array& Array::copyFrom(const Array& other) {
    // Memcpy must not be given overlapping memory, hence the test for self-copy.
    if (this != &other) std::memcpy(static_cast<void*>(this), &other, sizeof(Array));
    return *this;
}

void Array::renumber() {
    // Ids obtained before this call no longer identify the same points if the order or count has
    // changed.
    for (int i = 0; i < numPoints; ++i)
        points[i].indexUnsorted = static_cast<std::int16_t>(i);
}

int Array::findByIndexUnsorted(int id) const {
    for (int i = 0; i < numPoints; ++i)
        if (points[i].indexUnsorted == id) return i;
    return -1;
}

int Array::insertPoint(const Point& point, int after) {
    const int n = numPoints;
    if (n >= kMaxPoints) return -1;
    // A negative or out-of-range position, or one that names the Last point, falls through to the
    // insertion by x.
    if (after >= 0 && after < n && !points[after].has(Last)) {
        const int at = after + 1;
        std::memmove(static_cast<void*>(&points[at + 1]), &points[at],
                     sizeof(Point) * static_cast<std::size_t>(n - at));
        points[at] = point;
        numPoints = n + 1;
        renumber();
        return at;
    }
    int id;
    if (n == 0) {
        points[0] = point;
        points[0].flags |= First;
        // The id marks the new point so that it can be found again after the sort.
        id = 0;
    } else if (point.XY.x >= points[n - 1].XY.x) {
        // The new point becomes the final one, so the Last flag moves over to it.
        points[n - 1].flags &= static_cast<std::uint16_t>(~Last);
        points[n] = point;
        points[n].flags |= Last;
        id = n;
    } else {
        // The old final point moves to slot n so that it stays at the end, and the new one takes
        // its slot before sorting. With x 0, 0.5 and 1, inserting 0.2 stores it in slot 2 with id
        // 2; the sort brings it to position 1, which is returned.
        points[n] = points[n - 1];
        points[n].indexUnsorted = static_cast<std::int16_t>(n);
        points[n - 1] = point;
        id = n - 1;
    }
    points[id].indexUnsorted = static_cast<std::int16_t>(id);
    numPoints = n + 1;
    sortPoints(2);
    // The lookup must come before renumber, which overwrites the id. It relies on the other ids
    // having matched their positions on entry.
    const int found = findByIndexUnsorted(id);
    renumber();
    return found;
}

void Array::removePoint(int index) {
    if (index < 0 || index >= numPoints) return;
    std::memmove(static_cast<void*>(&points[index]), &points[index + 1],
                 sizeof(Point) * static_cast<std::size_t>(numPoints - index - 1));
    --numPoints;
}

void Array::sortPoints(int mode) {
    // The check runs before the sort, while a mismatch still shows that ids and positions had
    // drifted apart. It stops at the first one, so a single trace is logged.
    if (mode == 3) {
        for (int i = 0; i < numPoints; ++i) {
            if (points[i].getIndexUnsorted() != i) {
                AM_printMessage("UNO SPline Points[ i ].getIndexUnsorted() != i");
                AM_STD::printStackTrace();
                break;
            }
        }
    }
    stableSortByX(points, numPoints);
    if (mode == 1) renumber();
}

float Array::getLength() const {
    if (numPoints <= 0) return 0.0f;
    // The points may be out of order, so the largest x is searched for. The length is measured
    // from point 0: x values 0.1, 0.9, 0.5 give 0.8.
    float maxX = points[0].XY.x;
    for (int i = 1; i < numPoints; ++i)
        maxX = std::max(maxX, points[i].XY.x);
    return maxX - points[0].XY.x;
}

float Array::evaluateAtX(float x, bool highest) const {
    // These starting values lose against any y in 0..1 and double as the answers for an x outside
    // the curve or fewer than two points.
    float lowest = 1.0f, top = 0.0f;
    for (int k = numPoints - 2; k >= 0; --k) {
        const Point& a = points[k];
        const Point& b = points[k + 1];
        // Strictly between two points the segment alone decides, and highest has no effect.
        if (a.XY.x < x && x < b.XY.x) return AM_BezierSegment::fromPoints(a, b).evaluateYAtX(x);
        // When x falls on a point, the points sharing that x are gathered from the neighbouring
        // pairs. With y 0.2 and 0.8 at the same x, highest returns 0.8 and otherwise 0.2.
        if (x == a.XY.x) {
            lowest = std::min(lowest, a.XY.y);
            top = std::max(top, a.XY.y);
        }
        if (x == b.XY.x) {
            lowest = std::min(lowest, b.XY.y);
            top = std::max(top, b.XY.y);
        }
        // The walk goes from right to left, so in x order the remaining pairs lie further left and
        // cannot contain x.
        if (x > b.XY.x) break;
    }
    return highest ? top : lowest;
}

bool Array::activeRange(int& first, int& last) const {
    if (numPoints <= 0) return false;
    first = std::clamp(rangeStart, 0, numPoints - 1);
    // A negative end, or one before the start, means up to the final point: with 5 points, 0 / -1
    // gives 0..4 and 3 / 1 gives 3..4.
    last = (rangeEnd < 0 || rangeEnd < rangeStart) ? numPoints - 1 : std::min(rangeEnd, numPoints - 1);
    if (last < first) last = numPoints - 1;
    return true;
}

void Array::moveSelected(float dx, float dy, int mode) {
    const int n = numPoints;
    if (n <= 0) return;
    // The limits come from the box around the whole selection, so the points stop together and
    // keep their shape: y values 0.7 and 0.9 moved by 0.5 both rise by only 0.1.
    if (mode <= 1) {
        bool any = false;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < n; ++i) {
            if (!points[i].has(Selected)) continue;
            const Vec2 p = points[i].XY;
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            } else {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
        if (!any) return;
        float xLimit = 1.0f;
        // An envelope may grow in x only when its last point is part of the selection; otherwise
        // that point is the limit.
        if (has(Envelope)) xLimit = points[n - 1].has(Selected) ? kEnvelopeMaxX : points[n - 1].XY.x;
        float lowX = -minX, highX = xLimit - maxX;
        const float lowY = -minY, highY = 1.0f - maxY;
        if (mode == 0) {
            // Each selected inner point may go as far as its unselected neighbour. At 0.5 between
            // 0.4 and 0.7 the move is limited to -0.1..0.2; two selected neighbours do not limit
            // each other.
            for (int i = 1; i < n - 1; ++i) {
                if (!points[i].has(Selected)) continue;
                if (!points[i - 1].has(Selected)) lowX = std::max(lowX, points[i - 1].XY.x - points[i].XY.x);
                if (!points[i + 1].has(Selected))
                    highX = std::min(highX, points[i + 1].XY.x - points[i].XY.x);
            }
        }
        dx = dx <= lowX ? lowX : std::min(dx, highX);
        dy = dy <= lowY ? lowY : std::min(dy, highY);
    }
    const float x0 = points[0].XY.x;
    const float xMax = has(Envelope) ? kEnvelopeMaxX : points[n - 1].XY.x;
    for (int i = 0; i < n; ++i) {
        Point& p = points[i];
        if (!p.has(Selected)) continue;
        // Point 0 keeps its x, and so does the final point unless the curve is an envelope, so a
        // move cannot change where the curve starts.
        if (i != 0 && (i != n - 1 || has(Envelope))) p.XY.x = clampTo(p.XY.x + dx, x0, xMax);
        p.XY.y = clampTo(p.XY.y + dy, 0.0f, 1.0f);
    }
    // Points may have passed one another. Mode 2 leaves indexUnsorted alone, so a moved point can
    // still be found by its id.
    sortPoints(2);
}

void Array::sanitize() {
    // Of several points at the starting x the latest survives; the next loop does the opposite at
    // the end and keeps the earliest. Both stop at two points.
    while (numPoints > 2 && points[0].XY.x == points[1].XY.x) {
        removePoint(0);
        sortPoints(1);
    }
    while (numPoints > 2 && points[numPoints - 2].XY.x == points[numPoints - 1].XY.x)
        removePoint(numPoints - 1);
    for (int i = numPoints - 1; i >= 1;) {
        if (points[i - 1].XY.x == points[i].XY.x && points[i - 1].XY.y == points[i].XY.y) {
            // The surviving point takes over the out-handle of its duplicate, so the segment
            // leaving this spot keeps its shape.
            points[i - 1].OV = points[i].OV;
            removePoint(i);
            sortPoints(1);
            // Removal shifts the points, so the scan starts again from the end.
            i = numPoints - 1;
        } else {
            --i;
        }
    }
    for (int j = numPoints - 2; j >= 1;) {
        // Three points at one x form a jump whose middle point is superfluous: y 0.2, 0.5 and 0.9
        // at x 0.4 lose the 0.5.
        if (points[j - 1].XY.x == points[j + 1].XY.x) {
            removePoint(j);
            sortPoints(1);
            j = numPoints - 2;
        } else {
            --j;
        }
    }
    if (numPoints > 2 && points[0].XY.x == points[1].XY.x &&
        points[numPoints - 2].XY.x == points[numPoints - 1].XY.x) {
        removePoint(numPoints - 1);
        removePoint(0);
        sortPoints(1);
    }
    // A copy of the final point is placed before point 0 at the starting x, which makes a vertical
    // jump: start 0.2 and end 0.7 give 0.7 followed by 0.2. A full curve is left as it is.
    if (numPoints > 0 && has(CloseShapeLeft) && points[0].XY.y != points[numPoints - 1].XY.y &&
        numPoints < kMaxPoints) {
        const float oldX = points[0].XY.x;
        const Point copy = points[numPoints - 1];
        std::memmove(static_cast<void*>(&points[1]), &points[0],
                     sizeof(Point) * static_cast<std::size_t>(numPoints));
        points[0] = copy;
        points[0].XY.x = oldX;
        ++numPoints;
        sortPoints(1);
    }
    // If the left side was just closed, both ends now have the same y and this step does nothing.
    if (numPoints > 0 && has(CloseShapeRight) && points[0].XY.y != points[numPoints - 1].XY.y &&
        numPoints < kMaxPoints) {
        Point copy = points[0];
        copy.XY.x = points[numPoints - 1].XY.x;
        points[numPoints++] = copy;
        sortPoints(1);
    }
    if (numPoints > 0 && has(Envelope) && points[numPoints - 1].XY.y != 0.0f && numPoints < kMaxPoints) {
        Point copy = points[numPoints - 1];
        copy.XY.y = 0.0f;
        // The added point at y 0 becomes the end, so the old one gives up its Last flag. The copy
        // keeps the same x, and the envelope drops vertically.
        points[numPoints - 1].flags &= static_cast<std::uint16_t>(~Last);
        copy.flags = static_cast<std::uint16_t>((copy.flags | Last) & kClearSelectionMask);
        points[numPoints++] = copy;
        sortPoints(1);
    }
    // The steps above remove points and copy them with their flags, so First and Last are
    // rewritten from the positions. A single remaining point gets both.
    for (int i = 0; i < numPoints; ++i) {
        std::uint16_t f = points[i].flags & static_cast<std::uint16_t>(~(First | Last));
        if (i == 0) f |= First;
        if (i == numPoints - 1) f |= Last;
        points[i].flags = f;
    }
}

int Array::previousByX(int index) const {
    int answer = 0;
    if (numPoints <= 2 || index < 0 || index >= numPoints) return answer;
    const float x = points[index].XY.x;
    for (int c = 1; c <= numPoints - 2; ++c) {
        if (c == index) continue;
        const float cx = points[c].XY.x;
        // At equal x a lower index counts as earlier; among smaller x values the nearest wins, and
        // >= favours the later of a tie. For x 0, 0.3, 0.3, 0.6, index 3 gives 2 and index 2 gives
        // 1. Point 0 is the fallback.
        if ((cx == x && c < index) || (cx < x && cx >= points[answer].XY.x)) answer = c;
    }
    return answer;
}

int Array::nextByX(int index) const {
    int answer = numPoints - 1;
    if (numPoints <= 2 || index < 0 || index >= numPoints) return answer;
    const float x = points[index].XY.x;
    // Counting down with <= favours the lowest index of a tie: for x 0, 0.3, 0.3, 0.6, index 0
    // gives 1.
    for (int c = numPoints - 2; c >= 1; --c) {
        if (c == index) continue;
        const float cx = points[c].XY.x;
        if ((cx == x && c > index) || (cx > x && cx <= points[answer].XY.x)) answer = c;
    }
    return answer;
}

void Array::rescaleX(int first, float newStart, int last, float newEnd) {
    if (last < first || first < 0 || last >= numPoints) return;
    // Both ends are saved first because the loop overwrites them. Mapping 0.2..0.6 onto 0..1 takes
    // 0.3 to 0.25. The points are not sorted afterwards, so a reversed target leaves them in
    // descending x.
    const float start = points[first].XY.x, end = points[last].XY.x;
    if (start == end) return;
    for (int i = first; i <= last; ++i) {
        Point& p = points[i];
        p.XY.x = newStart + (p.XY.x - start) * (newEnd - newStart) / (end - start);
        AM_printMessage("%f", p.XY.x);
    }
}

void Array::stretchAboutPivot(int first, float dx, int last, float w) {
    if (last < first || first < 0 || last >= numPoints) return;
    const float d = points[last].XY.x - points[first].XY.x;
    if (d == 0.0f) return;
    const float pivot = points[first].XY.x + dx;
    AM_printMessage("pivot: %f", pivot);
    for (int i = first; i <= last; ++i) {
        Point& p = points[i];
        // The pivot stays fixed while distances from it scale by (d - dx + w) / d. For 0.2..0.6
        // with dx 0 and w 0.2 the factor is 1.5: 0.2 stays and 0.6 moves to 0.8.
        p.XY.x = (p.XY.x - pivot) * (d - dx + w) / d + pivot;
        AM_printMessage("%f", p.XY.x);
    }
}

Box Array::getRangeBounds() const {
    int first, last;
    if (!activeRange(first, last)) return {};
    float minX = points[0].XY.x, maxX = minX, minY = points[0].XY.y, maxY = minY;
    for (int i = first; i <= last; ++i) {
        const Vec2 p = points[i].XY;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void Array::fitRangeTo(const Box& box) {
    int first, last;
    if (!activeRange(first, last)) return;
    // The bounds are taken before the loop, since they would shift as the points move.
    const Box from = getRangeBounds();
    for (int i = first; i <= last; ++i) {
        Vec2& p = points[i].XY;
        // A source without width or height has no scale and would divide by zero, so its points
        // collapse onto the box's origin on that axis.
        p.x = from.width == 0.0f ? box.x : (p.x - from.x) * box.width / from.width + box.x;
        p.y = from.height == 0.0f ? box.y : (p.y - from.y) * box.height / from.height + box.y;
    }
}

void Array::flipRangeX() {
    int first, last;
    if (!activeRange(first, last)) return;
    const int count = last - first + 1;
    Point temp[kMaxPoints];
    std::memcpy(static_cast<void*>(temp), &points[first], sizeof(Point) * static_cast<std::size_t>(count));
    // The handles facing out of the range belong to segments that are not flipped. Mirroring and
    // swapping them here cancels the mirroring in the loop, so the new first point keeps the old
    // first IV and the new last point the old last OV.
    const Vec2 firstIV = temp[0].IV;
    temp[0].IV = {1.0f - temp[count - 1].OV.x, 1.0f - temp[count - 1].OV.y};
    temp[count - 1].OV = {1.0f - firstIV.x, 1.0f - firstIV.y};
    // Reflection about the middle of the range: for 0.2..0.6 the sum is 0.8, so 0.3 becomes 0.5.
    // Reading the copy backwards keeps x ascending.
    const float sumX = points[first].XY.x + points[last].XY.x;
    for (int j = 0; j < count; ++j) {
        const Point& src = temp[count - 1 - j];
        Point& dst = points[first + j];
        dst.XY = {sumX - src.XY.x, src.XY.y};
        // Reversing the direction turns an in-handle into an out-handle, so the two trade places
        // as well as being mirrored.
        dst.IV = {1.0f - src.OV.x, 1.0f - src.OV.y};
        dst.OV = {1.0f - src.IV.x, 1.0f - src.IV.y};
        dst.MV = src.MV;
        // Only the morph vector flag travels with its point; the other flags, such as First, Last
        // and Selected, stay with the position.
        dst.flags = static_cast<std::uint16_t>((dst.flags & ~HasMorphVector) | (src.flags & HasMorphVector));
    }
}

bool Array::differsFrom(const Array& other) const {
    if (numPoints != other.numPoints) return true;
    auto same = [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; };
    for (int i = 0; i < numPoints; ++i) {
        const Point& a = points[i];
        const Point& b = other.points[i];
        if (!same(a.XY, b.XY) || !same(a.IV, b.IV) || !same(a.OV, b.OV) || !same(a.MV, b.MV)) return true;
    }
    // Name, point flags, curveFlags and range are not compared, so a change of selection alone
    // does not count as a difference.
    return morphType != other.morphType || morphEaseOut != other.morphEaseOut ||
           morphEaseIn != other.morphEaseIn;
}

void Array::deleteMarked() {
    int out = 0;
    for (int i = 0; i < numPoints; ++i)
        if (!points[i].has(RemoveMark)) points[out++] = points[i];
    numPoints = out;
}

} // namespace UnoSpline
