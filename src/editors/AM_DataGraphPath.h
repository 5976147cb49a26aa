// The point path of a data graph and the builders that fill it from the engine's data: scope
// levels, point clouds and data rows. Every builder keeps the path within its fixed capacity.
#pragma once

#include "editors/AM_DataGraphSet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AM_DataGraphPoint {
    float x, y;
};

struct AM_DataGraphPath {
    static constexpr int kMaxPoints = 16384;
    static constexpr float kSeparator = -10000.0f;

    std::vector<AM_DataGraphPoint> points; // never more than kMaxPoints
    int styleFlag = 1;                     // 0 points, 1 lines, 2 filled polygons
    int rowCount = 0;
    int rowFirst[AM_DataGraphSet::kMaxRows] = {};
    int rowPoints[AM_DataGraphSet::kMaxRows] = {};
    char rowNames[AM_DataGraphSet::kMaxRows][32] = {};
    float rowLabelY[AM_DataGraphSet::kMaxRows] = {-1.0f, -1.0f, -1.0f, -1.0f};

    AM_DataGraphPath() { points.reserve(kMaxPoints); }
    void clear();
    // False once the path is full; the point is then dropped.
    bool add(float x, float y);
    int count() const { return static_cast<int>(points.size()); }
};

namespace AM_DataGraph {

// Entry i = height - i x height / 255: level 0 at the bottom edge, 255 at the top.
void fillLevelTable(float height, float table[256]);

// 512 level bytes at x = 2 + k (width - 4) / 511; false when the block holds fewer than 512.
bool buildScopePath(const std::uint8_t* levels, std::size_t bytes, float width, const float table[256],
                    AM_DataGraphPath& path);

// Float pairs (x, y) in -100..100; pairs = bytes / 8, only those strictly inside the range.
void buildPointCloud(const std::uint8_t* block, std::size_t bytes, float width, float height,
                     AM_DataGraphPath& path);

// Rows drawn as lines ("PolygonLine" 0). The highlighted part's point indices come back in
// onIndex and offIndex (trunc(count x value)).
void buildRowLines(const AM_DataGraphSet& set, float width, float height, float onValue, float offValue,
                   AM_DataGraphPath& path, int& onIndex, int& offIndex);

// Rows drawn as min/max columns ("PolygonLine" 1): one closed polygon per row, the upper edge left
// to right and the lower edge back.
struct AM_DataGraphColumns {
    float xOffset = 0.0f, yOffset = 1.2f, averageFactor = 7.0f, xResolution = 0.1f;
};
void buildRowColumns(const AM_DataGraphSet& set, float width, float height,
                     const AM_DataGraphColumns& columns, AM_DataGraphPath& path);

// Rows of (minimum, maximum) pairs drawn as a thick envelope ("PolygonLine" 2 or 3), thickened
// by lineWidth (in units of 1/H) over four or five neighbouring columns.
void buildRowEnvelope(const AM_DataGraphSet& set, float width, float height, int polygonLine, float lineWidth,
                      AM_DataGraphPath& path);

// Frequency label columns of a spectrum: trunc(width / 23), at most 31, with 100000 after the
// last. Returns the count.
int spectrumLabelColumns(float width, int columns[32]);

// Columns a spectrum may draw: its width, at most 1024.
int spectrumColumnCount(float width);

// Vertical position of a decibel value: 0 dB in the middle of height - 9.
float dbToY(float db, float height, float rangeDb);

// A spectrum block's own size (FFT points) must lie in 1..2048 for its bins to be read.
bool spectrumSizeValid(std::int32_t size);

} // namespace AM_DataGraph
