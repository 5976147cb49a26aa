// The record of one multi-stage envelope as the engine stores it (560 bytes, little-endian), the
// arrival check that keeps its counts usable as indices, and the segment curve in both forms.
// Plain data; editor thread only.
#pragma once

#include "graphics/AM_Point.h"

#include <cstddef>
#include <cstdint>

struct MSEGPoint {
    float x = 0.0f;      // time, 0..128 units
    float level = 0.0f;  // 0..1
    float shapeA = 0.0f; // S-curve amount of the segment starting here
    float shapeB = 0.0f; // bend amount of that segment
};

struct MSEGEnvelope {
    static constexpr int kMaxSegments = 32;
    static constexpr int kPointCount = kMaxSegments + 1;
    static constexpr float kMaxTime = 128.0f;

    int32_t reserved0 = 0;
    int32_t numSegments = 16;
    int32_t loopStart = 4;
    int32_t loopEnd = 12;
    int32_t modeWord = 0;
    int32_t reserved1[3] = {};
    MSEGPoint points[kPointCount];

    // The constructor's default: 16 segments, loop 4..12, x = index, shapeB -0.3, point 32 zero.
    MSEGEnvelope();
    // All 560 bytes zero.
    void clear();
    // Counts into 1..32, 0..n and loopStart..n; non-finite floats become 0. Reserved words stay.
    void sanitize();

    // modeWord = editMode + 256 x timeSnap + 65536 x levelSnap; decoded from bits 0-2 (above 2 is 2),
    // 8-14 and 16-22.
    static int32_t encodeMode(int editMode, float timeSnap, float levelSnap);
    static void decodeMode(int32_t word, int& editMode, float& timeSnap, float& levelSnap);

    // Inserts a point at (t, v) (clamped); the new point copies its predecessor's shape. Needs n < 32.
    bool insertPoint(float t, float v);
    // Removes point k > 0; needs n >= 2.
    bool removePoint(int k);
};

static_assert(sizeof(MSEGPoint) == 16);
static_assert(sizeof(MSEGEnvelope) == 560);
static_assert(offsetof(MSEGEnvelope, numSegments) == 4 && offsetof(MSEGEnvelope, modeWord) == 16 &&
              offsetof(MSEGEnvelope, points) == 32);

// The cubic of one segment from p0 to p3 with the segment's shape values a (S-curve) and b (bend):
// only the one of larger magnitude acts (a tie bends). out receives P0, C1, C2, P3.
void AM_msegSegmentBezier(AM_Point p0, AM_Point p3, float a, float b, AM_Point out[4]);

// The same curve as a polynomial in t, evaluated.
struct AM_MSEGPolynomial {
    float ax = 0, bx = 0, cx = 0, x0 = 0;
    float ay = 0, by = 0, cy = 0, y0 = 0;
    static AM_MSEGPolynomial fromBezier(const AM_Point c[4]);
    AM_Point at(float t) const {
        return {((ax * t + bx) * t + cx) * t + x0, ((ay * t + by) * t + cy) * t + y0};
    }
};
