// The data of the multi-point wave editor and what is computed from it: the point set (16 waves of
// up to 32 points joined by Hermite segments, all waves sharing one point count so that they blend
// point by point), the table of 16 drawn waves of 128 samples, the segment curve, the rendering
// into 256 samples and the wave operations (insert, remove, reorder, move, copy, blend, filters).
//
// Both payloads are the exact binary blocks the engine parameters hold (little-endian, no header).
// Plain functions on plain data: no GUI, no allocation.
#pragma once

#include <cstdint>

namespace AM_Multipoint {

constexpr int kWaves = 16;
constexpr int kMaxPoints = 32;
constexpr int kMinPoints = 4;
constexpr int kSamples = 128;
constexpr int kRenderSize = 256;
constexpr float kSmooth = 1.0f / 3.0f;

struct PointSet {
    float xPos[kWaves][kMaxPoints];
    float yPos[kWaves][kMaxPoints];
    float inShape[kWaves][kMaxPoints];
    float outShape[kWaves][kMaxPoints];
    int32_t pointCount;
};
static_assert(sizeof(PointSet) == 8196, "the point set block is 8196 bytes");

struct WaveTable {
    float samples[kWaves][kSamples];
};
static_assert(sizeof(WaveTable) == 8192, "the wave table block is 8192 bytes");

// The coefficients of one wave, possibly blended between two stored waves.
struct Wave {
    float x[kMaxPoints], y[kMaxPoints], in[kMaxPoints], out[kMaxPoints];
};

// Mode 0 periodic points, 1 one-shot points, 2 draw mode.
enum Mode : int32_t { kPeriodic = 0, kOneShot = 1, kDraw = 2 };

// 4 points at x 0, 0.1, 0.5, 0.9, y 0, 0.5, 0, -0.5, straight shapes, in every wave.
void setDefault(PointSet& set);
// pointCount within 4..32, non-finite numbers 0. Answers whether anything changed.
bool sanitize(PointSet& set);
bool sanitize(WaveTable& table);

// Wave w, or the blend of w toward w + 1 (15 toward 0) by amount.
Wave waveOf(const PointSet& set, int w);
Wave blendedWave(const PointSet& set, int w, float amount);

// The cubic from (y0) to (y1) with the neighbour values yp and yn, shaped by the out-shape of
// the start and the in-shape of the end, at t in 0..1.
float hermite(float y0, float y1, float yp, float yn, float outShape, float inShape, float t);
// The same from the two pseudo points.
float hermiteThrough(float y0, float y1, float p, float q, float t);

// The segment k (0..count-1) of a wave as drawn: start and end x and the curve at t. The last
// segment ends at x 1 with point 0's y (periodic) or endValue (one-shot).
struct Segment {
    float x0, x1, y0, y1, yp, yn, out, in;
    float at(float t) const { return hermite(y0, y1, yp, yn, out, in, t); }
};
Segment segmentOf(const Wave& wave, int count, int mode, int k, float endValue);
// The curve of wave w at x within segment k (the one-shot end value 0; t 0.5 for an empty span).
float evaluateSegment(const PointSet& set, int mode, int w, int k, float x);
// The segment holding x (the last one for x beyond the last point).
int segmentAt(const PointSet& set, int w, float x);

// 256 samples of the negated curve (point modes) or of the drawn samples (draw mode).
void renderWave(const PointSet& set, const WaveTable& table, int mode, int w, float* out);
// n (1..256) signed peaks of the rendered samples written over the first n entries of buffer,
// which holds the rendering on entry.
void peaksInPlace(float* buffer, int n);

// Exchanges x, y and both shapes of points i and j in wave w.
void swapPoints(PointSet& set, int w, int i, int j);
// Inserts (x, y) in every wave; the other waves than current keep their curve at x. Answers the
// new point's index in the current wave, -1 when full. swapWith(i, j) hears every exchange of
// points of the current wave (so that a selection can follow).
template <typename Swap>
int insertPoint(PointSet& set, int mode, int current, float x, float y, Swap swapWith);
// Removes point k (the last one when k is beyond) from every wave; false at 4 points.
template <typename Swap> bool removePoint(PointSet& set, int current, int k, Swap swapWith);

// Whole-wave operations. Point modes act on the four coefficient rows, draw mode on samples.
void moveWave(PointSet& set, WaveTable& table, bool drawMode, int from, int to);
void copyWave(PointSet& set, WaveTable& table, bool drawMode, int source, int destination);
// Waves strictly between lo and hi become linear blends of the two; false when none lies between.
bool morphWaves(PointSet& set, WaveTable& table, bool drawMode, int a, int b);

// Sample filters on one wave (circular); blur and sharpen keep the largest magnitude.
void blur(float* samples);
void sharpen(float* samples);
void maximize(float* samples);

// Point commands on one wave; selected nullptr means every point slot.
void setShapes(PointSet& set, int w, const int32_t* selected, float shape);
void distribute(PointSet& set, int w);
void clearLevels(PointSet& set, int w);
// Puts the selected points after the first selected one on the line to the last selected one.
// Answers 0, or 1 when no start and 2 when no end was found.
int lineUp(PointSet& set, int w, const int32_t* selected);

// ---------------------------------------------------------------- templates

template <typename Swap>
int insertPoint(PointSet& set, int mode, int current, float x, float y, Swap swapWith) {
    const int n = set.pointCount;
    if (n >= kMaxPoints) return -1;
    if (x > 1.0f) x = 0.999f;
    if (x < 0.0f) x = 0.001f;
    int at = n;
    for (int w = 0; w < kWaves; ++w) {
        float value = y;
        if (w != current) value = evaluateSegment(set, mode, w, segmentAt(set, w, x), x);
        set.xPos[w][n] = x, set.yPos[w][n] = value, set.inShape[w][n] = 0.0f, set.outShape[w][n] = 0.0f;
        int i = n;
        while (i > 1 && set.xPos[w][i - 1] > x) {
            swapPoints(set, w, i - 1, i);
            if (w == current) swapWith(i - 1, i);
            --i;
        }
        if (w == current) at = i;
    }
    set.pointCount = n + 1;
    return at;
}

template <typename Swap> bool removePoint(PointSet& set, int current, int k, Swap swapWith) {
    const int n = set.pointCount;
    if (n <= kMinPoints) return false;
    if (k >= n - 1) k = n - 1;
    if (k < 0) return false;
    for (int w = 0; w < kWaves; ++w)
        for (int i = k; i < n - 1; ++i) {
            swapPoints(set, w, i, i + 1);
            if (w == current) swapWith(i, i + 1);
        }
    set.pointCount = n - 1;
    return true;
}

} // namespace AM_Multipoint
