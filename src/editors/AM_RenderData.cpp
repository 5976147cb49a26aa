// Reads the engine's render block for a multi data graph (axes, frame, graph records and their point
// lists, each checked against the block) and maps a logarithmic axis.
#include "editors/AM_RenderData.h"

#include "foundation/AM_Log.h"

#include <cmath>
#include <cstring>

namespace {
// Copies the value out because a field may sit at an address not aligned for its type. Nothing is
// checked here, so the caller must have made sure that offset plus the size of T lies within the
// block.
template <typename T> T readRenderField(const std::uint8_t* p, std::size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof(T));
    return v;
}
} // namespace

AM_RenderConfig AM_RenderConfig::read(const std::uint8_t* p) {
    AM_RenderConfig c;
    // The block stores the y range ahead of the x range.
    c.yMin = readRenderField<float>(p, 0);
    c.yMax = readRenderField<float>(p, 4);
    c.xMin = readRenderField<float>(p, 8);
    c.xMax = readRenderField<float>(p, 12);
    c.logX = readRenderField<std::int32_t>(p, 16);
    c.logY = readRenderField<std::int32_t>(p, 20);
    return c;
}

bool AM_RenderData::parse(const std::uint8_t* block, std::size_t bytes, AM_RenderData& out) {
    // Resetting first means a refused block leaves the defaults and no graphs from an earlier
    // call.
    out = AM_RenderData();
    if (!block || bytes < kHeaderBytes) return false;
    out.graphCount = readRenderField<std::uint32_t>(block, 8);
    const std::uint64_t offset = readRenderField<std::uint64_t>(block, 16);
    const std::uint64_t stride = readRenderField<std::uint64_t>(block, 24);
    out.config = AM_RenderConfig::read(block + 32);
    out.configValid = block[56] != 0;
    out.hasFrame = block[60] != 0;
    out.frameNumber = readRenderField<std::int32_t>(block, 64);
    const std::uint64_t size = bytes;
    // Each record ends up either in graphs or in skipped, so graphs can be shorter than graphCount
    // and its indices need not match the record numbers.
    for (std::uint32_t i = 0; i < out.graphCount; ++i) {
        // Overflow-safe: record = offset + i x stride must leave room for a whole record.
        if (offset > size || (stride != 0 && i > (size - offset) / stride)) {
            // Later records would start even further out, so the rest are counted at once.
            out.skipped += static_cast<int>(out.graphCount - i);
            break;
        }
        const std::uint64_t rec = offset + static_cast<std::uint64_t>(i) * stride;
        // The division above still lets a record start exactly at the end: with offset 68, stride
        // 36 and 140 bytes, record 2 starts at 140 and is dropped here.
        if (rec > size || size - rec < kRecordBytes) {
            ++out.skipped;
            continue;
        }
        const std::uint8_t* r = block + rec;
        const std::uint64_t pointsOffset = readRenderField<std::uint64_t>(r, 8);
        const std::uint32_t count = readRenderField<std::uint32_t>(r, 20);
        const std::uint64_t room = size - rec;
        // The points offset counts from the record, not from the block. A point takes 8 bytes, so
        // 100 bytes of room and an offset of 36 allow 8 points. Dividing the room avoids an
        // overflowing product and bounds the resize below.
        if (pointsOffset > room || (room - pointsOffset) / 8u < count) {
            ++out.skipped;
            continue;
        }
        AM_RenderGraph g;
        g.enabled = r[24] != 0;
        g.colourIndex = readRenderField<std::int32_t>(r, 28);
        g.drawMode = readRenderField<std::int32_t>(r, 32);
        g.points.resize(static_cast<std::size_t>(count) * 2u);
        if (count) std::memcpy(g.points.data(), r + pointsOffset, static_cast<std::size_t>(count) * 8u);
        out.graphs.push_back(std::move(g));
    }
    if (out.skipped) AM_printMessage("AM_RenderData: %d graph records do not fit the block", out.skipped);
    return true;
}

bool AM_RenderData::anyEnabled() const {
    for (const AM_RenderGraph& g : graphs)
        if (g.enabled) return true;
    return false;
}

AM_LogAxis AM_logAxis(float min, float max) {
    // Zero has no logarithm, so a zero end becomes 1e-13. Ends 1 and 1000 give logMin 0 and span
    // 3.
    if (min == 0.0f) min = 1e-13f;
    if (max == 0.0f) max = 1e-13f;
    const float logMin = std::log10(min);
    float span = std::log10(max) - logMin;
    // Equal ends would otherwise divide by zero.
    if (span == 0.0f) span = 1e-13f;
    return {static_cast<double>(logMin), 1.0 / static_cast<double>(span), static_cast<double>(span)};
}

namespace AM_MultiDataGraph {

bool mapPoints(const AM_RenderConfig& axes, const float* xy, int count, float width, float height,
               float* out) {
    if (!axes.logX && axes.xMax == axes.xMin) return false;
    if (!axes.logY && axes.yMax == axes.yMin) return false;
    // A margin of 2 stays free on each side. At height 100, H is 96 and bottom 98, so the lowest
    // value lands at 98 and the highest at 2.
    const double W = width - 4.0, H = height - 4.0;
    const double bottom = std::trunc(H + 2.0);
    const AM_LogAxis lx = AM_logAxis(axes.xMin, axes.xMax);
    const AM_LogAxis ly = AM_logAxis(axes.yMin, axes.yMax);
    for (int i = 0; i < count; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        // The added 1e-13 keeps a value of 0 finite. On an axis from 1 to 1000, x 10 gives about
        // 1/3. Values outside the axis are not clamped and land outside the margins.
        const double nx = axes.logX ? (std::log10(x + 1e-13) - lx.logMin) / lx.span
                                    : (x - axes.xMin) / (axes.xMax - axes.xMin);
        const double ny = axes.logY ? (std::log10(y + 1e-13) - ly.logMin) / ly.span
                                    : (y - axes.yMin) / (axes.yMax - axes.yMin);
        out[2 * i] = static_cast<float>(nx * W + 2.0);
        out[2 * i + 1] = static_cast<float>(bottom - ny * H);
    }
    return true;
}

} // namespace AM_MultiDataGraph
