// The data graph's point path and its builders: scope levels, point clouds and data rows (lines, min/max
// columns, envelopes), the level table, the spectrum's label columns and the decibel scale.
#include "editors/AM_DataGraphPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns engine data into one flat list of pixel points that a single path object holds. Each
// builder clears the path first and sets styleFlag, so a builder that returns early leaves an
// empty path behind. The row builders bracket each row with openRow and closeRow, which record
// where its points start and how many there are, and they flip values so that 1 lies at the top.
// Points past the capacity are dropped by add, and the builders' loops stop on its false.
void AM_DataGraphPath::clear() {
    points.clear();
    rowCount = 0;
    for (int j = 0; j < AM_DataGraphSet::kMaxRows; ++j) {
        rowFirst[j] = rowPoints[j] = 0;
        rowNames[j][0] = 0;
        rowLabelY[j] = -1.0f;
    }
}

bool AM_DataGraphPath::add(float x, float y) {
    if (points.size() >= static_cast<std::size_t>(kMaxPoints)) return false;
    points.push_back({x, y});
    return true;
}

namespace AM_DataGraph {

namespace {
// Name, label height and first point of row j; false for an empty row (it keeps no label).
bool openRow(const AM_DataGraphSet& set, int j, float H, AM_DataGraphPath& path) {
    std::memcpy(path.rowNames[j], set.names[j], 32);
    // Label heights are fractions from the bottom: 0.25 with H = 100 gives y = 75.5. A negative
    // height means no label and is passed on as -1.
    path.rowLabelY[j] = set.labelHeights[j] >= 0.0f ? (1.0f - set.labelHeights[j]) * H + 0.5f : -1.0f;
    path.rowFirst[j] = path.count();
    // The count is tested first, since a set without values has no first element to compare with
    // the empty-row mark.
    const bool hasValues = set.count > 0 && set.row(j)[0] != AM_DataGraphSet::kEmptyRow;
    if (!hasValues) path.rowNames[j][0] = 0;
    return hasValues;
}

// The count is taken before the separator goes in, so rowPoints covers drawable points only. Empty
// rows get a separator too.
void closeRow(int j, AM_DataGraphPath& path) {
    path.rowPoints[j] = path.count() - path.rowFirst[j];
    path.add(AM_DataGraphPath::kSeparator, AM_DataGraphPath::kSeparator);
}
} // namespace

void fillLevelTable(float height, float table[256]) {
    for (int i = 0; i < 256; ++i)
        table[i] = height - static_cast<float>(i) * height / 255.0f;
}

// The 512 points run from x = 2 to x = width - 2, leaving a margin of two pixels on both sides.
// The table must have been filled for the current height beforehand.
bool buildScopePath(const std::uint8_t* levels, std::size_t bytes, float width, const float table[256],
                    AM_DataGraphPath& path) {
    path.clear();
    path.styleFlag = 1;
    if (!levels || bytes < 512) return false;
    path.add(2.0f, table[levels[0]]);
    for (int k = 1; k < 512; ++k)
        path.add(2.0f + static_cast<float>(k) * (width - 4.0f) / 511.0f, table[levels[k]]);
    return true;
}

void buildPointCloud(const std::uint8_t* block, std::size_t bytes, float width, float height,
                     AM_DataGraphPath& path) {
    path.clear();
    path.styleFlag = 0;
    if (!block) return;
    const std::size_t pairs = bytes / 8;
    for (std::size_t i = 0; i < pairs; ++i) {
        float xy[2];
        std::memcpy(xy, block + 8 * i, 8);
        // Written as a negated test so that NaN coordinates, which fail every comparison, are
        // skipped as well.
        if (!(xy[0] > -100.0f && xy[0] < 100.0f && xy[1] > -100.0f && xy[1] < 100.0f)) continue;
        // The range -100..100 maps onto the full size: x = 50 in a width of 400 lands at 300.
        // Unlike in the row builders y is not flipped, so larger values lie lower.
        if (!path.add(width * xy[0] / 200.0f + width / 2.0f, height * xy[1] / 200.0f + height / 2.0f)) break;
    }
}

void buildRowLines(const AM_DataGraphSet& set, float width, float height, float onValue, float offValue,
                   AM_DataGraphPath& path, int& onIndex, int& offIndex) {
    path.clear();
    path.styleFlag = 1;
    const float W = width - 1.0f, H = height - 1.0f;
    const int n = set.count;
    // With 200 values and onValue 0.25 the highlight starts at index 50. The index counts within a
    // row, so rowFirst must be added to find the point in the path.
    onIndex = static_cast<int>(static_cast<float>(n) * onValue);
    offIndex = static_cast<int>(static_cast<float>(n) * offValue);
    path.rowCount = set.rows;
    for (int j = 0; j < set.rows && j < AM_DataGraphSet::kMaxRows; ++j) {
        const float* v = set.row(j);
        if (openRow(set, j, H, path)) {
            // A single value has no spacing, and the test keeps n - 1 from becoming a zero
            // divisor.
            const float dx = n > 1 ? W / static_cast<float>(n - 1) : 0.0f;
            for (int k = 0; k < n; ++k)
                if (!path.add(0.5f + static_cast<float>(k) * dx, (1.0f - v[k]) * H + 0.5f)) break;
        }
        closeRow(j, path);
    }
}

void buildRowColumns(const AM_DataGraphSet& set, float width, float height,
                     const AM_DataGraphColumns& columns, AM_DataGraphPath& path) {
    path.clear();
    path.styleFlag = 2;
    const float W = width - 1.0f, H = height - 1.0f;
    const int n = set.count;
    if (W <= 0.0f) return;
    // A column is at least W / 2000 wide, which limits a row to about 2000 columns or 4000 points,
    // so four rows with their separators fit into the path.
    const float c = std::max(W / 2000.0f, std::max(columns.xResolution, 0.01f));
    const int C = static_cast<int>(W / c);
    // The window is the number of values per column times averageFactor: 8000 values over 2000
    // columns with factor 7 give 28, so neighbouring windows overlap.
    int w = static_cast<int>(c * static_cast<float>(n) / W * columns.averageFactor);
    w = std::clamp(w, 1, std::max(n, 1));
    // Spreading n - w rather than n over the columns keeps the last window inside the row.
    const float step = C > 0 ? static_cast<float>(n - w) / static_cast<float>(C) : 0.0f;
    std::vector<AM_DataGraphPoint> lower;
    path.rowCount = set.rows;
    for (int j = 0; j < set.rows && j < AM_DataGraphSet::kMaxRows; ++j) {
        const float* v = set.row(j);
        if (openRow(set, j, H, path)) {
            lower.clear();
            float prevMin = v[0], prevMax = v[0];
            for (int i = 0; i < C; ++i) {
                const float x = 0.5f + static_cast<float>(i) * c;
                const int from = std::clamp(static_cast<int>(static_cast<float>(i) * step), 0, n - 1);
                float mn = v[from], mx = v[from];
                for (int k = from + 1; k < from + w && k < n; ++k)
                    mn = std::min(mn, v[k]), mx = std::max(mx, v[k]);
                // Each column also spans the extremes of the one before it, so the band stays
                // connected across a steep jump. The offsets push the two edges apart, which gives
                // even a constant row a visible thickness.
                if (!path.add(x - columns.xOffset,
                              (1.0f - std::max(prevMax, mx)) * H + 0.5f - columns.yOffset))
                    break;
                lower.push_back(
                    {x + columns.xOffset, (1.0f - std::min(prevMin, mn)) * H + 0.5f + columns.yOffset});
                prevMin = mn, prevMax = mx;
            }
            // The lower edge is appended backwards so that the outline closes without crossing
            // itself.
            for (auto it = lower.rbegin(); it != lower.rend(); ++it)
                if (!path.add(it->x, it->y)) break;
        }
        closeRow(j, path);
    }
}

void buildRowEnvelope(const AM_DataGraphSet& set, float width, float height, int polygonLine, float lineWidth,
                      AM_DataGraphPath& path) {
    path.clear();
    path.styleFlag = 2;
    const float W = width - 1.0f, H = height - 1.0f;
    const int pairs = set.count / 2;
    if (W < 1.0f || H <= 0.0f) return;
    const float L = lineWidth;
    // The weights are pixel distances, as they are divided by H before being added to a value.
    // Small outer and large inner weights round the band off around a peak.
    const float weights2[] = {0.5f * L, L, L, 0.5f * L};
    const float weights3[] = {0.3f, 0.75f * L, L, 0.75f * L, 0.3f};
    const float* weights = polygonLine == 3 ? weights3 : weights2;
    const int span = polygonLine == 3 ? 5 : 4;
    // Steps per pixel, at most three: 200 pairs over W = 400 give 0.5, hence 200 steps two pixels
    // apart, while 4000 pairs are held to 3 and give 1200 steps.
    const float a = std::min(static_cast<float>(pairs) / W, 3.0f);
    const int steps = std::min(static_cast<int>(std::trunc(W) * a), AM_DataGraphPath::kMaxPoints / 2);
    const float pairDx = pairs > 1 ? W / static_cast<float>(pairs - 1) : W;
    std::vector<AM_DataGraphPoint> lower;
    path.rowCount = set.rows;
    for (int j = 0; j < set.rows && j < AM_DataGraphSet::kMaxRows; ++j) {
        const float* v = set.row(j);
        // openRow stands first so that the row's start and name are recorded even when there is
        // nothing to draw. The test on pairs guarantees that v[1] exists.
        if (openRow(set, j, H, path) && pairs > 0 && steps > 0) {
            lower.clear();
            // Unfilled history slots start far outside the usual value range, so they lose every
            // comparison during the first steps.
            float maxHist[5] = {-100, -100, -100, -100, -100}, minHist[5] = {100, 100, 100, 100, 100};
            float keptMin = v[0], keptMax = v[1];
            int p = 0;
            for (int m = 0; m < steps; ++m) {
                const float x = 0.5f + static_cast<float>(m) / a;
                const float stepEnd = x + 1.0f / a;
                bool any = false;
                // p only moves forward, so each pair is consumed once. A step that no pair falls
                // into keeps the previous minimum and maximum, which bridges the gaps when pairs
                // are sparse.
                for (; p < pairs && 0.5f + static_cast<float>(p) * pairDx <= stepEnd; ++p) {
                    const float mn = v[2 * p], mx = v[2 * p + 1];
                    keptMin = any ? std::min(keptMin, mn) : mn;
                    keptMax = any ? std::max(keptMax, mx) : mx;
                    any = true;
                }
                // Shifted from the oldest slot down, otherwise the newest value would be copied
                // into all of them.
                for (int k = span - 1; k > 0; --k)
                    maxHist[k] = maxHist[k - 1], minHist[k] = minHist[k - 1];
                maxHist[0] = keptMax, minHist[0] = keptMin;
                float upper = -1e30f, low = 1e30f;
                for (int k = 0; k < span; ++k) {
                    upper = std::max(upper, maxHist[k] + weights[k] / H);
                    low = std::min(low, minHist[k] - weights[k] / H);
                }
                if (!path.add(x, (1.0f - upper) * H + 0.5f)) break;
                lower.push_back({x, (1.0f - low) * H + 0.5f});
            }
            for (auto it = lower.rbegin(); it != lower.rend(); ++it)
                if (!path.add(it->x, it->y)) break;
        }
        closeRow(j, path);
    }
}

int spectrumLabelColumns(float width, int columns[32]) {
    int n = static_cast<int>(width / 23.0f);
    // The limit of 31 leaves the last of the 32 entries free for the end mark.
    if (n > 31) n = 31;
    if (n < 0) n = 0;
    // Labels sit in the middle of equal shares: width 230 gives ten labels, the first at column 12
    // and the second at 35.
    for (int k = 0; k < n; ++k)
        columns[k] = static_cast<int>(
            std::floor((static_cast<float>(k) + 0.5f) * width / static_cast<float>(n) + 0.5f));
    columns[n] = 100000;
    return n;
}

int spectrumColumnCount(float width) {
    int w = static_cast<int>(width);
    if (w < 0) w = 0;
    return w > 1024 ? 1024 : w;
}

// Half of rangeDb above zero reaches y = 0 and half below reaches height - 9. With height 109 and
// a range of 100, 0 dB lies at 50 and +25 dB at 25.
float dbToY(float db, float height, float rangeDb) {
    return std::round((height - 9.0f) / 2.0f) - db * (height - 9.0f) / rangeDb;
}

bool spectrumSizeValid(std::int32_t size) {
    return size >= 1 && size <= 2048;
}

} // namespace AM_DataGraph
