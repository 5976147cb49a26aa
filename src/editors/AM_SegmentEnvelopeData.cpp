// The segment envelope record: sanitising it, a slot's extent, the segment shape curves by wave type in
// unit coordinates, the ratchet that repeats a curve, and the curve of a slot's segment.
#include "editors/AM_SegmentEnvelopeData.h"

#include <algorithm>
#include <cmath>

namespace amSegmentData {

// A level stretch: all four control points share the level, and in1 and in2 are the x of the inner
// two.
AM_BezierSegment flat(float x0, float x1, float level, float in1, float in2) {
    return {x0, level, in1, level, in2, level, x1, level};
}

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace amSegmentData

SegmentEnvelopeData::SegmentEnvelopeData() {
    for (int i = 0; i < kSlots; ++i) {
        active[i] = i % 4 == 0 ? 1 : 0;
        shape[i] = static_cast<float>(i) * 0.0625f - 1.0f;
        startLevel[i] = 1.0f;
        ratchet[i] = 1.0f;
    }
}

void SegmentEnvelopeData::sanitize() {
    using amSegmentData::finiteOr;
    // Shapes and levels are only made finite, not limited to a range. The ratchet needs finiteOr
    // before its clamp because std::clamp passes NaN through.
    for (int i = 0; i < kSlots; ++i) {
        shape[i] = finiteOr(shape[i], 0.0f);
        endLevel[i] = finiteOr(endLevel[i], 0.0f);
        startLevel[i] = finiteOr(startLevel[i], 0.0f);
        // Above 4 the ratchet would become the copy count: unbounded work per paint.
        ratchet[i] = std::clamp(finiteOr(ratchet[i], 0.0f), kMinRatchet, kMaxRatchet);
    }
}

// Slots 5 and 6 with 7 active give 2. The count stops at a multiple of 4, so it stays within the
// group, and it is at least 1 even if the slot itself is inactive.
int SegmentEnvelopeData::extent(int slot) const {
    int n = 1;
    while (slot + n < kSlots && (slot + n) % 4 != 0 && !isActive(slot + n))
        ++n;
    return n;
}

std::vector<AM_BezierSegment> AM_segmentShapeCurve(int32_t waveType, float s, float e, float c) {
    using amSegmentData::flat;
    std::vector<AM_BezierSegment> out;
    if (waveType == SegmentEnvelopeData::kSquare) {
        // The shape places the step: c -0.5 gives p 0.25, so s holds for a quarter and e for the
        // rest. At c -1 or 1 one side has no width and is left out.
        const float p = c * 0.5f + 0.5f;
        if (p > 0) out.push_back(flat(0, p, s, p / 2, p / 2));
        if (1 - p > 0) out.push_back(flat(p, 1, e, (p + 1) / 2, (p + 1) / 2));
        return out;
    }
    if (waveType == SegmentEnvelopeData::kTriangle) {
        // Rises from e to s at the middle and mirrors back. A positive shape draws the inner
        // points level with their ends, giving an S curve; a negative one pulls them towards e,
        // giving a pointed peak. At 0 both halves are straight.
        if (c > 0) {
            out.push_back({0, e, c / 2, e, 0.5f - c / 2, s, 0.5f, s});
            out.push_back({0.5f, s, 0.5f + c / 2, s, 1 - c / 2, e, 1, e});
        } else {
            const float a = std::fabs(c), mid = s + a * (e - s);
            out.push_back({0, e, a / 2, e, 0.5f, mid, 0.5f, s});
            out.push_back({0.5f, s, 0.5f, mid, 1 - a / 2, e, 1, e});
        }
        return out;
    }
    const float k = std::fabs(c);
    // The inner points start on the straight line and move by |c| towards a corner, (1, s) for a
    // positive shape or (0, e) otherwise. With s 1, e 0 and c 0.5 they become (0.625, 0.875) and
    // (0.875, 0.625), so the level stays high for longer.
    const float cx = c > 0 ? 1.0f : 0.0f, cy = c > 0 ? s : e;
    const float y1 = s + 0.25f * (e - s), y2 = s + 0.75f * (e - s);
    out.push_back({0, s, 0.25f + k * (cx - 0.25f), y1 + k * (cy - y1), 0.75f + k * (cx - 0.75f),
                   y2 + k * (cy - y2), 1, e});
    return out;
}

void AM_applyRatchet(std::vector<AM_BezierSegment>& cubics, float r, float e) {
    if (!(r > 1.0f) || cubics.empty()) return;
    // k is the number of copies, g the width of a flat gap at e, and m the height of copy number
    // scaled. Between whole numbers a gap first opens, then a copy grows in its place: r 1.25
    // gives one copy and a gap of 0.25, r 1.75 two copies with the second at half height. At r 1.5
    // the gap is exactly as wide as the copy that replaces it, so the curve does not jump.
    int k = 1, scaled = -1;
    float g = 0.0f, m = 1.0f;
    bool gapAfterFirst = false;
    if (r <= 1.5f)
        k = 1, g = r - 1, gapAfterFirst = true;
    else if (r <= 2.0f)
        k = 2, scaled = 1, m = (r - 1.5f) * 2;
    else if (r <= 2.5f)
        k = 2, g = (r - 2) * 2 / 3, gapAfterFirst = true;
    else if (r <= 3.0f)
        k = 3, scaled = 1, m = (r - 2.5f) * 2;
    else if (r <= 3.5f)
        k = 3, g = (r - 3) / 2;
    else if (r <= 4.0f)
        k = 4, scaled = 3, m = (r - 3.5f) * 2;
    else
        k = static_cast<int>(std::floor(r + 0.5f));
    // Copies and gap together fill the unit width: r 2.25 gives a gap of 1/6 and two copies of
    // 5/12.
    const float width = (1 - g) / static_cast<float>(k);
    for (AM_BezierSegment& c : cubics)
        c.x0 *= width, c.x1 *= width, c.x2 *= width, c.x3 *= width;
    // Kept apart because cubics grows while the copies are made from it.
    const std::vector<AM_BezierSegment> first = cubics;
    float at = width;
    auto gap = [&] {
        cubics.push_back({at, e, at + g / 3, e, at + 2 * g / 3, e, at + g, e});
        at += g;
    };
    auto copy = [&](bool scale) {
        for (AM_BezierSegment c : first) {
            c.x0 += at, c.x1 += at, c.x2 += at, c.x3 += at;
            if (scale) {
                c.y0 = e + (c.y0 - e) * m, c.y1 = e + (c.y1 - e) * m;
                c.y2 = e + (c.y2 - e) * m, c.y3 = e + (c.y3 - e) * m;
            }
            cubics.push_back(c);
        }
        at += width;
    };
    if (g > 0 && gapAfterFirst) gap();
    // Copy 0 is already in cubics, squeezed in place.
    for (int i = 1; i < k; ++i)
        copy(i == scaled);
    if (g > 0 && !gapAfterFirst) gap();
}

std::vector<AM_BezierSegment> SegmentEnvelopeData::curve(int slot) const {
    if (slot < 0 || slot >= kSlots) return {};
    std::vector<AM_BezierSegment> out =
        AM_segmentShapeCurve(waveType[slot], startLevel[slot], endLevel[slot], shape[slot]);
    // Clamped again so that a record that was not sanitized cannot ask for more than 4 copies.
    const float r = std::clamp(ratchet[slot], kMinRatchet, kMaxRatchet);
    if (r > 1.0f) AM_applyRatchet(out, r, endLevel[slot]);
    return out;
}
