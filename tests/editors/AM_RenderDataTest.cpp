/*
 * Checks how a raw block of graph data becomes an AM_RenderData and how its points are mapped to
 * control pixels. A small builder writes header, graph records and point pairs as bytes; the
 * parser then has to find them again through the offsets and the stride stored in the header.
 * Records or point lists that do not fit are dropped one by one, and only a block shorter than the
 * 68-byte header is refused as a whole. The mapping tests start from a configuration directly and
 * need no block.
 */
#include "editors/AM_RenderData.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A render block written field by field at the offsets the engine uses.
struct BlockBuilder {
    // The block starts zeroed, so a field that a test does not write reads as 0.
    std::vector<std::uint8_t> bytes;
    explicit BlockBuilder(std::size_t size) : bytes(size, 0) {}
    // The copy goes through memcpy because the offsets need not be aligned: a record at 68 has its
    // 64-bit offset at 76.
    template <typename T> void put(std::size_t at, T v) { std::memcpy(bytes.data() + at, &v, sizeof(T)); }
    void header(std::uint32_t count, std::uint64_t offset, std::uint64_t stride) {
        put<std::uint32_t>(8, count);
        put<std::uint64_t>(16, offset);
        put<std::uint64_t>(24, stride);
    }
    // The points offset counts from the start of the record, not of the block.
    void record(std::size_t at, std::uint64_t pointsOffset, std::uint32_t count, std::uint8_t enabled,
                std::int32_t colour, std::int32_t mode) {
        put<std::uint64_t>(at + 8, pointsOffset);
        put<std::uint32_t>(at + 20, count);
        bytes[at + 24] = enabled;
        put<std::int32_t>(at + 28, colour);
        put<std::int32_t>(at + 32, mode);
    }
};

} // namespace

TEST(AM_RenderDataParse, ReadsFieldsAtTheirOffsets) {
    // The block is exactly as long as its contents: 68 bytes of header, two records 40 apart and
    // three pairs of floats, 172 bytes in all.
    BlockBuilder b(68 + 2 * 40 + 3 * 8);
    // The stride of 40 is larger than the 36 bytes a record uses, so the parser must step by the
    // stride and not by the record's size.
    b.header(2, 68, 40);
    b.put<float>(32, -1.0f);
    b.put<float>(36, 2.0f);
    b.put<float>(40, 10.0f);
    b.put<float>(44, 100.0f);
    b.put<std::int32_t>(48, 1);
    b.put<std::int32_t>(52, 0);
    b.bytes[56] = 1;
    b.bytes[60] = 1;
    b.put<std::int32_t>(64, 77);
    b.record(68, 80, 3, 1, 4, 2);  // points at 148
    // A record without points is still a graph: it stays in the list with its colour, disabled.
    b.record(108, 0, 0, 0, 11, 9); // empty, disabled
    const float pts[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(b.bytes.data() + 148, pts, sizeof(pts));
    AM_RenderData d;
    ASSERT_TRUE(AM_RenderData::parse(b.bytes.data(), b.bytes.size(), d));
    EXPECT_EQ(d.graphCount, 2u);
    EXPECT_FLOAT_EQ(d.config.yMin, -1.0f);
    EXPECT_FLOAT_EQ(d.config.yMax, 2.0f);
    EXPECT_FLOAT_EQ(d.config.xMin, 10.0f);
    EXPECT_FLOAT_EQ(d.config.xMax, 100.0f);
    EXPECT_EQ(d.config.logX, 1);
    EXPECT_EQ(d.config.logY, 0);
    EXPECT_TRUE(d.configValid);
    EXPECT_TRUE(d.hasFrame);
    EXPECT_EQ(d.frameNumber, 77);
    ASSERT_EQ(d.graphs.size(), 2u);
    EXPECT_TRUE(d.graphs[0].enabled);
    EXPECT_EQ(d.graphs[0].colourIndex, 4);
    EXPECT_EQ(d.graphs[0].drawMode, 2);
    ASSERT_EQ(d.graphs[0].pointCount(), 3);
    EXPECT_FLOAT_EQ(d.graphs[0].points[5], 6.0f);
    EXPECT_FALSE(d.graphs[1].enabled);
    EXPECT_EQ(d.graphs[1].colourIndex, 11);
    EXPECT_TRUE(d.anyEnabled());
}

TEST(AM_RenderDataParse, DamagedBlocksSkipWhatDoesNotFit) {
    constexpr std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::uint32_t count;
        std::uint64_t offset, stride, pointsOffset;
        std::uint32_t points;
        std::size_t kept;
    };
    // The block has room for one record and two pairs. The huge values would wrap round to places
    // inside it if added unchecked: two strides of huge / 2 plus 68 give 66, and 68 + (huge - 4)
    // gives 63. Likewise 0x20000000 pairs of 8 bytes make 0 in 32 bits. Three pairs need 24 bytes
    // where 16 are left.
    const Case cases[] = {
        {"sound", 1, 68, 36, 36, 2, 1},
        {"oversized graph count", 0xFFFFFFFFu, 68, 36, 36, 2, 1},
        {"records offset past the end", 1, 4096, 36, 36, 2, 0},
        {"stride overflow", 3, 68, huge / 2, 36, 2, 1},
        {"offset overflow", 1, huge - 8, 36, 36, 2, 0},
        {"points offset past the end", 1, 68, 36, 4096, 2, 0},
        {"points offset overflow", 1, 68, 36, huge - 4, 2, 0},
        {"oversized point count", 1, 68, 36, 36, 0x20000000u, 0},
        {"point list one pair too long", 1, 68, 36, 36, 3, 0},
    };
    for (const Case& c : cases) {
        ktest::LogCapture log;
        BlockBuilder b(68 + 36 + 16);
        b.header(c.count, c.offset, c.stride);
        b.record(68, c.pointsOffset, c.points, 1, 0, 0);
        AM_RenderData d;
        // Damage behind the header does not make the parse fail; the caller sees it only as fewer
        // graphs than the header announced.
        ASSERT_TRUE(AM_RenderData::parse(b.bytes.data(), b.bytes.size(), d)) << c.what;
        EXPECT_EQ(d.graphs.size(), c.kept) << c.what;
    }
    AM_RenderData d;
    BlockBuilder shortBlock(67);
    EXPECT_FALSE(AM_RenderData::parse(shortBlock.bytes.data(), shortBlock.bytes.size(), d));
}

TEST(AM_MultiDataGraphMap, LinearLogAndDegenerateAxes) {
    const float W = 104.0f, H = 54.0f; // control 108 x 58
    AM_RenderConfig plain;
    const float half[] = {0.5f, 0.5f};
    float out[2];
    // The plot area is inset by 2 on each side, so a control of 108 x 58 leaves 104 x 54. The
    // point (0.5, 0.5) lands at x 52 + 2 = 54 and y 56 - 27 = 29.
    ASSERT_TRUE(AM_MultiDataGraph::mapPoints(plain, half, 1, W + 4, H + 4, out));
    EXPECT_FLOAT_EQ(out[0], W / 2 + 2);
    EXPECT_FLOAT_EQ(out[1], std::trunc(H + 2) - H / 2);

    AM_RenderConfig logY;
    logY.logY = 1;
    logY.yMin = 0.0f;
    logY.yMax = 1.0f;
    const float one[] = {0.0f, 1.0f};
    ASSERT_TRUE(AM_MultiDataGraph::mapPoints(logY, one, 1, W + 4, H + 4, out));
    EXPECT_FLOAT_EQ(out[1], 2.0f); // the top: log10(1) is the upper end, 1e-13 stands for 0
    const AM_LogAxis axis = AM_logAxis(0.0f, 1.0f);
    EXPECT_NEAR(axis.logMin, -13.0, 1e-5);
    EXPECT_NEAR(axis.span, 13.0, 1e-5);

    AM_RenderConfig flat;
    // An axis of zero length has nothing to divide by, so mapping is refused.
    flat.xMin = flat.xMax = 3.0f;
    EXPECT_FALSE(AM_MultiDataGraph::mapPoints(flat, half, 1, W + 4, H + 4, out));
    // The reset gives x its normal range back, so the second refusal is due to y alone.
    flat = AM_RenderConfig();
    flat.yMin = flat.yMax = 0.0f;
    EXPECT_FALSE(AM_MultiDataGraph::mapPoints(flat, half, 1, W + 4, H + 4, out));
}
