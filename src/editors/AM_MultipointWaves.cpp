// The multi-point wave editor's data operations: sanitising, Hermite segments, rendering a wave, point
// and wave moves, copies and morphs, blur, sharpen, maximise, shapes, distribution and line-up.
#include "editors/AM_MultipointWaves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace AM_Multipoint {

namespace {

// Edits and renders a set of waves held in two forms: points with in and out shapes in PointSet,
// and plain samples in WaveTable. Functions with a drawMode flag work on one form and leave the
// other alone. Rendering turns each pair of neighbouring points into a cubic whose tangents come
// from pseudoPoint, and peaksInPlace can then reduce the result for display. Many functions use
// pointCount and the wave index unchecked, so sanitize has to run on incoming data and callers
// must pass valid indices.
bool cleanFloats(float* values, int count) {
    bool changed = false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) values[i] = 0.0f, changed = true;
    return changed;
}

float blendValue(float a, float b, float t) {
    return a + (b - a) * t;
}

// The point the tangent at `at` aims from: the mirrored far end, bent toward the neighbour.
float pseudoPoint(float at, float far, float neighbour, float shape) {
    // With shape 0 the tangent equals the straight slope to the far end. With shape 1/3 the result
    // is the neighbour itself, which gives the usual Catmull-Rom tangent.
    const float mirrored = 2.0f * at - far;
    return mirrored + 3.0f * shape * (neighbour - mirrored);
}

void rescaleTo(float* y, float wantedPeak) {
    float peak = 0.0f;
    for (int i = 0; i < kSamples; ++i)
        peak = std::max(peak, std::fabs(y[i]));
    // A silent buffer is left as it is, which also avoids dividing by zero.
    if (peak > 0.0f)
        for (int i = 0; i < kSamples; ++i)
            y[i] *= wantedPeak / peak;
}

// y[i] = side * (x[i - 1] + x[i + 1]) + centre * x[i], circular, then back to the old peak.
void filterThree(float* samples, float side, float centre) {
    // The result needs its own buffer because each sample still reads its unfiltered neighbours.
    float y[kSamples];
    float peak = 0.0f;
    for (int i = 0; i < kSamples; ++i) {
        const float before = samples[(i + kSamples - 1) % kSamples], after = samples[(i + 1) % kSamples];
        y[i] = side * (before + after) + centre * samples[i];
        peak = std::max(peak, std::fabs(samples[i]));
    }
    rescaleTo(y, peak);
    std::memcpy(samples, y, sizeof y);
}

// Takes row `from` out and puts it back at `to`; the rows between shift toward `from`.
template <std::size_t N> void moveRow(float (*rows)[N], int from, int to) {
    // The moved row is saved first since the shift overwrites it. From 1 to 3, rows 2 and 3 move
    // to 1 and 2 and the saved row lands in 3; the ranges overlap, hence memmove.
    float held[N];
    std::memcpy(held, rows[from], sizeof held);
    if (from < to)
        std::memmove(rows[from], rows[from + 1], sizeof held * static_cast<std::size_t>(to - from));
    else
        std::memmove(rows[to + 1], rows[to], sizeof held * static_cast<std::size_t>(from - to));
    std::memcpy(rows[to], held, sizeof held);
}

} // namespace

void setDefault(PointSet& set) {
    // Zeroing first leaves every shape and every unused point at 0.
    std::memset(&set, 0, sizeof set);
    static constexpr float kX[4] = {0.0f, 0.1f, 0.5f, 0.9f};
    static constexpr float kY[4] = {0.0f, 0.5f, 0.0f, -0.5f};
    for (int w = 0; w < kWaves; ++w)
        for (int i = 0; i < 4; ++i)
            set.xPos[w][i] = kX[i], set.yPos[w][i] = kY[i];
    set.pointCount = 4;
}

bool sanitize(PointSet& set) {
    // One sweep from xPos covers the four arrays of positions, levels and shapes, so it depends on
    // their lying next to each other in PointSet.
    bool changed = cleanFloats(&set.xPos[0][0], 4 * kWaves * kMaxPoints);
    const int32_t n = std::clamp(set.pointCount, int32_t{kMinPoints}, int32_t{kMaxPoints});
    changed = changed || n != set.pointCount;
    set.pointCount = n;
    return changed;
}

bool sanitize(WaveTable& table) {
    return cleanFloats(&table.samples[0][0], kWaves * kSamples);
}

Wave waveOf(const PointSet& set, int w) {
    Wave wave;
    std::memcpy(wave.x, set.xPos[w], sizeof wave.x);
    std::memcpy(wave.y, set.yPos[w], sizeof wave.y);
    std::memcpy(wave.in, set.inShape[w], sizeof wave.in);
    std::memcpy(wave.out, set.outShape[w], sizeof wave.out);
    return wave;
}

Wave blendedWave(const PointSet& set, int w, float amount) {
    w = std::clamp(w, 0, kWaves - 1);
    // The last wave blends into wave 0, so the set forms a ring. Amount 0 gives wave w and 1 the
    // next one.
    const int v = (w + 1) % kWaves;
    Wave wave;
    for (int i = 0; i < kMaxPoints; ++i) {
        wave.x[i] = blendValue(set.xPos[w][i], set.xPos[v][i], amount);
        wave.y[i] = blendValue(set.yPos[w][i], set.yPos[v][i], amount);
        wave.in[i] = blendValue(set.inShape[w][i], set.inShape[v][i], amount);
        wave.out[i] = blendValue(set.outShape[w][i], set.outShape[v][i], amount);
    }
    return wave;
}

float hermite(float y0, float y1, float yp, float yn, float outShape, float inShape, float t) {
    return hermiteThrough(y0, y1, pseudoPoint(y0, y1, yp, outShape), pseudoPoint(y1, y0, yn, inShape), t);
}

float hermiteThrough(float y0, float y1, float p, float q, float t) {
    // Each tangent is half the distance between the points on either side of its end, so t 0
    // yields y0 and t 1 yields y1 whatever p and q are.
    const float m0 = (y1 - p) * 0.5f, m1 = (q - y0) * 0.5f;
    return (((2.0f * y0 - 2.0f * y1 + m0 + m1) * t + (3.0f * (y1 - y0) - 2.0f * m0 - m1)) * t + m0) * t + y0;
}

Segment segmentOf(const Wave& wave, int count, int mode, int k, float endValue) {
    const bool oneShot = mode == kOneShot;
    const bool last = k >= count - 1;
    Segment s{};
    s.x0 = wave.x[k];
    s.y0 = wave.y[k];
    // The last segment runs to x 1. A looping wave returns there to the level of point 0, a
    // one-shot wave goes to endValue.
    s.x1 = last ? 1.0f : wave.x[k + 1];
    s.y1 = last ? (oneShot ? endValue : wave.y[0]) : wave.y[k + 1];
    s.yp = k > 0 ? wave.y[k - 1] : (oneShot ? s.y0 : wave.y[count - 1]);
    // With four points this applies to segments 2 and 3, as no real point follows their end. A
    // looping wave wraps instead: segment 3 looks ahead to point 1.
    if (oneShot && k + 2 >= count)
        s.yn = endValue;
    else
        s.yn = wave.y[(k + 2) % count];
    s.out = wave.out[k];
    s.in = last ? wave.in[0] : wave.in[k + 1];
    return s;
}

float evaluateSegment(const PointSet& set, int mode, int w, int k, float x) {
    const Wave wave = waveOf(set, w);
    const Segment s = segmentOf(wave, set.pointCount, mode, std::clamp(k, 0, set.pointCount - 1), 0.0f);
    // Points at the same position would divide by zero, so the middle of the segment stands for
    // it.
    const float t = s.x1 == s.x0 ? 0.5f : (x - s.x0) / (s.x1 - s.x0);
    return s.at(t);
}

int segmentAt(const PointSet& set, int w, float x) {
    int k = 0;
    // Positions must ascend. An x exactly on a point belongs to the segment starting there, and an
    // x before point 1 gives segment 0.
    while (k + 1 < set.pointCount && set.xPos[w][k + 1] <= x)
        ++k;
    return k;
}

void renderWave(const PointSet& set, const WaveTable& table, int mode, int w, float* out) {
    w = std::clamp(w, 0, kWaves - 1);
    if (mode == kDraw) {
        // The quotient stays below 1, so the truncated index stays inside the row; samples are
        // picked without interpolation.
        for (int j = 0; j < kRenderSize; ++j)
            out[j] = table.samples[w][static_cast<int>(static_cast<float>(j) / kRenderSize * (kSamples - 1))];
        return;
    }
    const int n = std::clamp(static_cast<int>(set.pointCount), kMinPoints, kMaxPoints);
    const float* y = set.yPos[w];
    const bool oneShot = mode == kOneShot;
    // Rendering begins at sample 0 whatever the position of point 0.
    int start = 0;
    for (int k = 0; k < n; ++k) {
        const bool last = k == n - 1;
        int end = last ? kRenderSize : static_cast<int>(kRenderSize * set.xPos[w][k + 1]);
        end = std::min(end, kRenderSize);
        // Points that coincide or run backwards give an empty span. Skipping it leaves start in
        // place for the next segment and keeps step finite.
        if (end <= start) continue;
        const float y0 = y[k];
        float y1 = y[(k + 1) % n];
        const float yp = k == 0 ? y[n - 1] : y[k - 1];
        const float yn = last && !oneShot ? 0.0f : y[(k + 2) % n];
        const float in = set.inShape[w][(k + 1) % n];
        // A one-shot wave ends at level 1 here, which the sign flip below stores as -1.
        if (oneShot && last) y1 = 1.0f;
        const float step = 1.0f / static_cast<float>(end - start);
        float t = 0.0f;
        const float p = pseudoPoint(y0, y1, yp, set.outShape[w][k]);
        // A one-shot wave heads for the end value from its last two segments on.
        const float q = oneShot && k >= n - 2 ? 1.0f : pseudoPoint(y1, y0, yn, in);
        // Levels are stored with their sign flipped, so a point at 0.5 comes out as -0.5.
        for (int j = start; j < end; ++j, t += step)
            out[j] = -hermiteThrough(y0, y1, p, q, t);
        start = end;
    }
    for (int j = start; j < kRenderSize; ++j)
        out[j] = 0.0f;
}

void peaksInPlace(float* buffer, int n) {
    n = std::clamp(n, 1, kRenderSize);
    // Bins may have a fractional width: at 2.5 the first takes samples 0 and 1, the second 2 to 4.
    // Each keeps the sign of its strongest sample, and on a tie the earlier one wins.
    const float width = static_cast<float>(kRenderSize) / static_cast<float>(n);
    float edge = 0.0f;
    int from = 0;
    for (int b = 0; b < n; ++b) {
        edge += width;
        const int to = std::min(kRenderSize, static_cast<int>(edge));
        float peak = 0.0f;
        for (int j = from; j < to; ++j)
            if (std::fabs(buffer[j]) > std::fabs(peak)) peak = buffer[j];
        from = std::max(from, to);
        buffer[b] = peak; // b < every later bin's start: the rendering still ahead stays intact
    }
}

// Shapes travel with their point, so the curve attributes stay attached to it.
void swapPoints(PointSet& set, int w, int i, int j) {
    std::swap(set.xPos[w][i], set.xPos[w][j]);
    std::swap(set.yPos[w][i], set.yPos[w][j]);
    std::swap(set.inShape[w][i], set.inShape[w][j]);
    std::swap(set.outShape[w][i], set.outShape[w][j]);
}

void moveWave(PointSet& set, WaveTable& table, bool drawMode, int from, int to) {
    if (from < 0 || to < 0 || from >= kWaves || to >= kWaves || from == to) return;
    if (drawMode) {
        moveRow(table.samples, from, to);
        return;
    }
    // All four arrays must move alike, or points would end up with the levels or shapes of another
    // wave.
    moveRow(set.xPos, from, to);
    moveRow(set.yPos, from, to);
    moveRow(set.inShape, from, to);
    moveRow(set.outShape, from, to);
}

void copyWave(PointSet& set, WaveTable& table, bool drawMode, int source, int destination) {
    if (source < 0 || destination < 0 || source >= kWaves || destination >= kWaves || source == destination)
        return;
    if (drawMode) {
        std::memcpy(table.samples[destination], table.samples[source], sizeof table.samples[0]);
        return;
    }
    std::memcpy(set.xPos[destination], set.xPos[source], sizeof set.xPos[0]);
    std::memcpy(set.yPos[destination], set.yPos[source], sizeof set.yPos[0]);
    std::memcpy(set.inShape[destination], set.inShape[source], sizeof set.inShape[0]);
    std::memcpy(set.outShape[destination], set.outShape[source], sizeof set.outShape[0]);
}

bool morphWaves(PointSet& set, WaveTable& table, bool drawMode, int a, int b) {
    const int lo = std::clamp(std::min(a, b), 0, kWaves - 1), hi = std::clamp(std::max(a, b), 0, kWaves - 1);
    // Without a wave between the two there is nothing to fill in, and false tells the caller that
    // nothing changed.
    if (hi - lo <= 1) return false;
    for (int k = lo + 1; k < hi; ++k) {
        // With lo 2 and hi 6, waves 3, 4 and 5 get 0.25, 0.5 and 0.75. The end waves are only
        // read, so earlier results don't disturb later ones.
        const float f = static_cast<float>(k - lo) / static_cast<float>(hi - lo);
        if (drawMode) {
            for (int i = 0; i < kSamples; ++i)
                table.samples[k][i] = blendValue(table.samples[lo][i], table.samples[hi][i], f);
            continue;
        }
        for (int i = 0; i < kMaxPoints; ++i) {
            set.xPos[k][i] = blendValue(set.xPos[lo][i], set.xPos[hi][i], f);
            set.yPos[k][i] = blendValue(set.yPos[lo][i], set.yPos[hi][i], f);
            set.inShape[k][i] = blendValue(set.inShape[lo][i], set.inShape[hi][i], f);
            set.outShape[k][i] = blendValue(set.outShape[lo][i], set.outShape[hi][i], f);
        }
    }
    return true;
}

void blur(float* samples) {
    // The weights 0.25, 0.5 and 0.25 add up to 1, so a constant stretch keeps its level before the
    // peak is restored.
    filterThree(samples, 0.25f, 0.5f);
}
void sharpen(float* samples) {
    // The negative sides stress differences between neighbours. The weights add up to only 0.6,
    // and the rescaling in filterThree makes up for the lost level.
    filterThree(samples, -0.1f, 0.8f);
}

void maximize(float* samples) {
    float hi = 0.0f, lo = 0.0f;
    for (int i = 0; i < kSamples; ++i)
        hi = std::max(hi, samples[i]), lo = std::min(lo, samples[i]);
    // A silent wave has no range to stretch and stays unchanged.
    if (!(hi - lo > 0.0f)) return;
    // Centring comes before scaling: samples from -0.2 to 0.6 have middle 0.2 and scale 2.5, and
    // so fill -1 to 1.
    const float middle = (hi + lo) * 0.5f, scale = 2.0f / (hi - lo);
    for (int i = 0; i < kSamples; ++i)
        samples[i] = (samples[i] - middle) * scale;
}

void setShapes(PointSet& set, int w, const int32_t* selected, float shape) {
    // A null selection means all points, including those beyond pointCount.
    for (int i = 0; i < kMaxPoints; ++i)
        if (!selected || selected[i]) set.inShape[w][i] = set.outShape[w][i] = shape;
}

void distribute(PointSet& set, int w) {
    const int n = set.pointCount;
    if (n < 2) return;
    // Point 0 keeps its place. With four points the others go to 0.25, 0.5 and 0.75, leaving an
    // equal share up to 1 for the closing segment.
    for (int i = 1; i < n; ++i)
        set.xPos[w][i] = static_cast<float>(i) / static_cast<float>(n);
}

void clearLevels(PointSet& set, int w) {
    const int n = set.pointCount;
    if (n < 2) return;
    for (int i = 1; i < n; ++i)
        set.yPos[w][i] = set.yPos[w][0];
}

// Puts the selected points on the straight line through the first and last selected ones. It
// returns 0 when done and 1 when nothing is selected; selected must not be null.
int lineUp(PointSet& set, int w, const int32_t* selected) {
    const int n = set.pointCount;
    int s = -1, e = -1;
    for (int i = 0; i < n && s < 0; ++i)
        if (selected[i]) s = i;
    if (s < 0) return 1;
    for (int i = n - 1; i >= 0 && e < 0; --i)
        if (selected[i]) e = i;
    if (e < 0) return 2;
    float dx = set.xPos[w][e] - set.xPos[w][s];
    float dy = set.yPos[w][e] - set.yPos[w][s];
    // A vertical line would divide by zero, so a tiny width replaces it and the clamp below bounds
    // the result.
    if (dx == 0.0f) dx = 1e-9f;
    // A selection that includes point 0 is flattened instead: slope 0 gives the other selected
    // points its level.
    if (s == 0) dx = 1.0f, dy = 0.0f;
    for (int i = s + 1; i < n; ++i)
        if (selected[i])
            set.yPos[w][i] =
                std::clamp(set.yPos[w][s] + (set.xPos[w][i] - set.xPos[w][s]) * dy / dx, -1.0f, 1.0f);
    return 0;
}

} // namespace AM_Multipoint
