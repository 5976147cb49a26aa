// The engine's description of a multi data graph's graphs: a header with the graph records'
// place, optional axes and a frame number, then records each pointing at a list of XY points.
// The engine's counts and offsets are trusted nowhere: every record and point list is checked
// against the block before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AM_RenderConfig {
    float yMin = 0.0f, yMax = 1.0f, xMin = 0.0f, xMax = 1.0f;
    std::int32_t logX = 0, logY = 0;
    static constexpr std::size_t kBytes = 24;
    static AM_RenderConfig read(const std::uint8_t* p);
};

struct AM_RenderGraph {
    bool enabled = false;
    std::int32_t colourIndex = 0;
    std::int32_t drawMode = 0;
    std::vector<float> points; // x, y pairs
    int pointCount() const { return static_cast<int>(points.size() / 2); }
};

struct AM_RenderData {
    static constexpr std::size_t kHeaderBytes = 68;
    static constexpr std::size_t kRecordBytes = 36;

    std::uint32_t graphCount = 0;
    AM_RenderConfig config;
    bool configValid = false;
    bool hasFrame = false;
    std::int32_t frameNumber = 0;
    std::vector<AM_RenderGraph> graphs; // only the records that fit the block
    int skipped = 0;                    // records or point lists that did not fit

    // False for a block too short for its header; records that do not fit are skipped.
    static bool parse(const std::uint8_t* block, std::size_t bytes, AM_RenderData& out);
    bool anyEnabled() const;
};

// Mapping record of a logarithmic axis.
struct AM_LogAxis {
    double logMin, invSpan, span;
};
AM_LogAxis AM_logAxis(float min, float max);

namespace AM_MultiDataGraph {
// Maps data points into local coordinates of a control of that size; false (nothing mapped)
// when a linear axis has equal ends.
bool mapPoints(const AM_RenderConfig& axes, const float* xy, int count, float width, float height,
               float* out);
} // namespace AM_MultiDataGraph
