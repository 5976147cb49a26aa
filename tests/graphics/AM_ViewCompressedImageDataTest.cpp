// Runs of non-transparent pixels: where they start, what they hold, and appending.
#include "graphics/AM_ViewCompressedImageData.h"

#include "graphics/AM_Context.h"

#include <gtest/gtest.h>
#include <vector>

namespace compressedimagetest {

struct ExpectedRun {
    int x, y;
    std::vector<uint32_t> pixels;
};

// Copies each run out of its pointer into a plain value, so the tests can compare it field by
// field with an expected one.
std::vector<ExpectedRun> runsOf(const AM_ViewCompressedImageData& data) {
    std::vector<ExpectedRun> out;
    for (const auto& r : data.getRuns())
        out.push_back({r->x, r->y, r->pixels});
    return out;
}

TEST(AM_ViewCompressedImageData, RunsStartAtTheirFirstPixelAndDropTransparentOnes) {
    const struct {
        const char* name;
        std::vector<uint32_t> row; // one row of width 10
        std::vector<ExpectedRun> runs;
    } cases[] = {
        {"transparent", std::vector<uint32_t>(10, 0), {}},
        {"pixels 3 to 5",
         {0, 0, 0, 0xFF000001, 0xFF000002, 0x80000003, 0, 0, 0, 0},
         {{3, 0, {0xFF000001, 0xFF000002, 0x80000003}}}},
        {"pixels 7 to 9 reach the row's end",
         {0, 0, 0, 0, 0, 0, 0, 0xFF000007, 0xFF000008, 0xFF000009},
         {{7, 0, {0xFF000007, 0xFF000008, 0xFF000009}}}},
        {"opaque row",
         std::vector<uint32_t>(10, 0xFFFFFFFF),
         {{0, 0, std::vector<uint32_t>(10, 0xFFFFFFFF)}}},
        {"alpha 0 with colour bytes",
         {0x00FFFFFF, 0xFF000001, 0x00123456, 0, 0, 0, 0, 0, 0, 0},
         {{1, 0, {0xFF000001}}}},
    };
    for (const auto& c : cases) {
        AM_Context context;
        context.resize(10, 2);
        // Offset 10 is one full row of width 10, so the pixels land in row 1 and row 0 must add no
        // run of its own.
        std::copy(c.row.begin(), c.row.end(), context.getPixels() + 10); // the second row
        AM_ViewCompressedImageData data;
        data.compress(context);
        EXPECT_TRUE(data.isCompressed()) << c.name;
        const auto runs = runsOf(data);
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].x, c.runs[i].x) << c.name;
            EXPECT_EQ(runs[i].y, 1) << c.name;
            EXPECT_EQ(runs[i].pixels, c.runs[i].pixels) << c.name;
        }
    }
}

TEST(AM_ViewCompressedImageData, CompressAppendsAndAnEmptyContextOnlySetsTheFlag) {
    AM_Context context;
    AM_ViewCompressedImageData data;
    // The context has not been resized yet, so there are no pixels to scan, and the call must
    // still mark the data as compressed.
    data.compress(context);
    EXPECT_TRUE(data.isCompressed());
    EXPECT_TRUE(data.getRuns().empty());
    context.resize(4, 3);
    context.getPixels()[0] = 0xFF000000;
    // Index 4 * 2 + 3 = 11 is the last pixel of the 4 x 3 context, at x 3 and y 2.
    context.getPixels()[4 * 2 + 3] = 0xFF000000;
    data.compress(context);
    // The second call sees the same two lone pixels and adds their runs again behind the first
    // two. That makes 4 runs, and run 2 is once more the one at x 0.
    data.compress(context);
    ASSERT_EQ(data.getRuns().size(), 4u);
    EXPECT_EQ(data.getRuns()[1]->x, 3);
    EXPECT_EQ(data.getRuns()[1]->y, 2);
    EXPECT_EQ(data.getRuns()[2]->x, 0);
}

} // namespace compressedimagetest
