// The band shapes. Index arithmetic is clamped to the row before any write.
#include "editors/AM_EQBandShapes.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turns a centre, a gain and a Q value into vertical offsets and adds them to the y values already
// in a row of points. Peak, the shelves and band pass write to the row directly, while low and
// high pass share eqLowPassShape, which hands each position and offset to a callable so that the
// high pass can mirror the same curve. Because offsets accumulate, the caller has to lay down the
// base line first and can then stack several bands on one row. The shape methods read the view's
// reference, scales and mirror mode and change none of them.
constexpr float kShapePi = std::numbers::pi_v<float>;

// int() of a float that may be huge or not a number: far outside any row either way.
int shapeIndex(float v) {
    // Not a number is unequal to itself. Without this test it would pass through the clamp, and
    // converting it to int is undefined.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// n itself is a legal result because the callers use these values as exclusive loop ends.
int clampToShapeRow(int v, int n) {
    return std::clamp(v, 0, n);
}

// Adds the low-pass shape computed on positions 0..n, through put(position, offset).
template <typename Put>
void eqLowPassShape(int n, int x0, float reference, float gain, float q, float yS, Put put) {
    // Both levels are negative, so they lift the curve on screen. With gain 0 the plateau is -48;
    // the top at the cutoff is -42 for q 0 and -66 for q 100, so a high q turns the knee into a
    // bump.
    const float pass = -(gain + 48.0f);
    const float top = pass + 6.0f - 24.0f * (q / 100.0f) * (q / 100.0f);
    // A higher q narrows the transition around x0. With reference 100 and q 0 it runs from x0 - 30
    // to x0 + 30.
    const int l = clampToShapeRow(x0 + shapeIndex(0.26f * q) - shapeIndex(0.3f * reference), n);
    const int c = clampToShapeRow(x0, n);
    const int e = clampToShapeRow(x0 - shapeIndex(0.26f * q) + shapeIndex(0.3f * reference), n);
    for (int i = 0; i < l; ++i)
        put(i, pass * yS);
    // Besides skipping spans too short to draw, the test keeps the division below away from zero
    // and covers a knee that lies past the cutoff.
    if (c - l > 1) {
        const float du = 1.0f / static_cast<float>(c - l);
        float u = 0.0f;
        for (int i = l; i < c; ++i, u += du)
            put(i, AM_EQBandShapes::hermite(pass, top, 0.0f, -pass / 2.0f, u) * yS);
    }
    // The fall starts with the tangent the rise ended on, so spans of equal length join without a
    // corner. Points from e on are left untouched.
    if (e - c > 1) {
        const float du = 1.0f / static_cast<float>(e - c);
        float u = 0.0f;
        for (int i = c; i < e; ++i, u += du)
            put(i, AM_EQBandShapes::hermite(top, 0.0f, -pass / 2.0f, -top, u) * yS);
    }
}

} // namespace

const char AM_EQFilterTypeNames[kAM_EQFilterTypeCount][kAM_EQFilterTypeNameSize] = {
    "Low Pass",      "High Pass", "Band Pass", "Notch", "Peaking", "Low Shelving",
    "High Shelving", "Bell",      "Gain",      "LP6",   "HP6",     "Allpass"};

// The polynomial is accurate only near zero, so callers keep u within about -pi/2 to pi/2. Those
// ends give roughly 0 and 1, and u 0 gives 0.5.
float AM_EQBandShapes::smoothStep(float u) {
    const float u2 = u * u;
    const float sine =
        u * (1.0f - u2 / 6.0f * (1.0f - u2 / 20.0f * (1.0f - u2 / 42.0f * (1.0f - u2 / 72.0f))));
    return 0.5f + 0.5f * sine;
}

// At u 0 only a remains; at u 1 the tangent terms cancel and leave b.
float AM_EQBandShapes::hermite(float a, float b, float m0, float m1, float u) {
    return a + m0 * u + (3.0f * (b - a) - 2.0f * m0 - m1) * u * u + (2.0f * (a - b) + m0 + m1) * u * u * u;
}

void AM_EQBandShapes::peak(AM_Point* row, int n, float centre, float gain, float q) const {
    if (!row || n <= 0) return;
    // d narrows the peak: with reference 100 and xS 1, q 0 gives a half width e of 50 and a step
    // of 0.02, q 100 gives 7 and 0.14. In both cases t covers about 1 over e points.
    const float d = 0.06f * q + 1.0f;
    const int e = shapeIndex(0.5f * reference / d);
    const float step = 0.02f * d / xS;
    const int c = clampToShapeRow(shapeIndex(centre), n);
    float t = 1.0f;
    const int rightEnd = std::min(n, c + std::max(e, 0));
    for (int i = c; i < rightEnd; ++i, t -= step)
        row[i].y -= smoothStep(kShapePi * t * t - kShapePi / 2.0f) * gain * yS;
    int start = c - e;
    t = 0.0f;
    // When the left flank begins before the row, t skips the part that is cut off. With c 10, e 50
    // and step 0.02 it starts at 0.8, so the curve still reaches full gain at the centre.
    if (start < 0) {
        t = static_cast<float>(e - c) * step;
        start = 0;
    }
    for (int i = start; i < c; ++i, t += step)
        row[i].y -= smoothStep(kShapePi * t * t - kShapePi / 2.0f) * gain * yS;
}

void AM_EQBandShapes::lowShelf(AM_Point* row, int n, float centre, float gain, float q) const {
    if (!row || n <= 0) return;
    // k falls from 1 at q 0 to 1/6 at q 100. With reference 100 the slope width w then shrinks
    // from 85 points to 18.
    const float k = 1.0f / ((0.01f * q) * (0.01f * q) * 5.0f + 1.0f);
    const int e = clampToShapeRow(shapeIndex(centre - 5.0f - 0.15f * reference * k), n);
    const int w = std::max(shapeIndex(0.8f * reference * k + 5.0f), 1);
    for (int i = 0; i < e; ++i)
        row[i].y -= gain * yS;
    // t runs from 1 to 0, which takes the smoothStep argument from pi/2 to -pi/2: full gain where
    // the plateau ends, nothing at the foot.
    float t = 1.0f;
    const float dt = 1.0f / static_cast<float>(w);
    for (int i = e; i < std::min(n, e + w); ++i, t -= dt)
        row[i].y -= smoothStep((t * t + 2.0f * t) * kShapePi / 3.0f - kShapePi / 2.0f) * gain * yS;
}

void AM_EQBandShapes::highShelf(AM_Point* row, int n, float centre, float gain, float q) const {
    if (!row || n <= 0) return;
    const float k = 1.0f / ((0.01f * q) * (0.01f * q) * 5.0f + 1.0f);
    // The low shelf seen from the right: j counts back from the last point. With reference 100,
    // centre 50 and q 0 the plateau covers the last 30 points.
    const int e =
        clampToShapeRow(shapeIndex(reference) - shapeIndex(0.15f * reference * k + centre + 5.0f), n);
    const int w = std::max(shapeIndex(0.8f * reference * k + 5.0f), 1);
    for (int j = 0; j < e; ++j)
        row[n - 1 - j].y -= gain * yS;
    float t = 1.0f;
    const float dt = 1.0f / static_cast<float>(w);
    for (int j = e; j < std::min(n, e + w); ++j, t -= dt)
        row[n - 1 - j].y -= smoothStep((t * t + 2.0f * t) * kShapePi / 3.0f - kShapePi / 2.0f) * gain * yS;
}

void AM_EQBandShapes::lowPass(AM_Point* row, int n, float centre, float gain, float q) const {
    if (!row || n <= 0) return;
    eqLowPassShape(n, shapeIndex(centre), reference, gain, q, yS,
                   [&](int i, float offset) { row[i].y += offset; });
}

void AM_EQBandShapes::highPass(AM_Point* row, int n, float centre, float gain, float q) const {
    if (!row || n <= 0) return;
    // The two modes differ for fractional centres: with reference 100 and centre 30.5 the first
    // gives 69, the second 70.
    const int mirrored = mirror == Mirror::kTruncateDifference ? shapeIndex(reference - centre)
                                                               : shapeIndex(reference) - shapeIndex(centre);
    eqLowPassShape(n, mirrored, reference, gain, q, yS, [&](int i, float offset) {
        if (i >= 1 && i <= n) row[n - i].y += offset; // position 0 would be point n
    });
}

void AM_EQBandShapes::bandPass(AM_Point* row, int n, float centre, float gain, float q) const {
    if (!row || n <= 0) return;
    const float top = -(gain + 48.0f) - 24.0f * (q / 100.0f) * (q / 100.0f);
    const int x0 = shapeIndex(centre);
    const int l = clampToShapeRow(x0 - shapeIndex(0.3f * reference) + shapeIndex(0.24f * q), n);
    const int c = clampToShapeRow(x0, n);
    const int e = clampToShapeRow(x0 + shapeIndex(0.3f * reference) - shapeIndex(0.24f * q), n);
    // The rise 3u² - 2u³ and its complement on the other side are flat at both ends, so the two
    // halves meet at top and run out smoothly.
    if (c - l > 1) {
        const float du = 1.0f / static_cast<float>(c - l);
        float u = 0.0f;
        for (int i = l; i < c; ++i, u += du)
            row[i].y += top * (3.0f * u * u - 2.0f * u * u * u) * yS;
    }
    if (e - c > 1) {
        const float du = 1.0f / static_cast<float>(e - c);
        float u = 0.0f;
        for (int i = c; i < e; ++i, u += du)
            row[i].y += top * (1.0f - 3.0f * u * u + 2.0f * u * u * u) * yS;
    }
}

void AM_paintEQFrame(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* background,
                     AM_Colour* border) {
    // The order is the stacking: the colour fill lies over the graphic, and the border is drawn
    // last.
    if (graphic) graphic->draw(context, bounds, 0.0f);
    if (background) {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (border) {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
}
