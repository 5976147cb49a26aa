// The cell texture: the shared generator's sequence, reseeding by "restart", the step rhythm over
// all cell shapes, and the fast step against the neighbourhood sum written out directly.
#include "graphics/AM_CellShape.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/SvgTestOwner.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace cellshapetest {

class AM_CellShapeTest : public ::testing::Test {
protected:
    void SetUp() override { AM_CellShape::resetSharedState(); }
    void TearDown() override { AM_CellShape::resetSharedState(); }
    static bool allZeroOrOne(const AM_CellShape& s) {
        return std::all_of(s.cells().begin(), s.cells().end(),
                           [](float v) { return v == 0.0f || v == 1.0f; });
    }
    // Nothing is drawn into an empty rectangle, but the draw's bookkeeping runs.
    static void draw(AM_CellShape& s) {
        AM_AGG_Context c(4, 4);
        s.drawFrame(c, {0, 0, 0, 0}, 0, 0, 1.0f);
    }
    ktest::ShapeOwner owner;
};

TEST_F(AM_CellShapeTest, TheFirstGridOfAProcessStartsWithTheGeneratorsFirstValues) {
    AM_CellShape cells(&owner, 0);
    EXPECT_NEAR(cells.cells()[0], 0.4954207f, 1e-7f);
    EXPECT_NEAR(cells.cells()[1], 0.2887691f, 1e-7f);
    EXPECT_NEAR(cells.cells()[2], 0.6260248f, 1e-7f);
    for (float v : cells.cells())
        ASSERT_TRUE(v >= 0.0f && v < 1.0f);
    AM_CellShape next(&owner, 0); // continues the sequence
    EXPECT_NE(next.cells()[0], cells.cells()[0]);
}

TEST_F(AM_CellShapeTest, RestartReseedsOnceAtTheNextDraw) {
    AM_CellShape cells(&owner, 0);
    draw(cells); // restart 1 against the reference 0: reseeded, then the first step of the process
    EXPECT_EQ(cells.restart, 0.0f);
    EXPECT_TRUE(allZeroOrOne(cells));
    draw(cells);
    EXPECT_TRUE(allZeroOrOne(cells)) << "no reseed while restart equals the reference";
    cells.readProperty("restart", 0, "1");
    EXPECT_EQ(cells.restart, 1.0f);
    draw(cells);
    EXPECT_EQ(cells.restart, 0.0f);
    EXPECT_FALSE(allZeroOrOne(cells)) << "fresh random values, no step on this draw";
}

TEST_F(AM_CellShapeTest, TheAutomatonStepsOnOneDrawInSixAcrossAllCellShapes) {
    AM_CellShape first(&owner, 0), second(&owner, 0);
    first.restart = second.restart = 0.0f; // no reseeds
    draw(first);                           // the first draw of the process steps
    EXPECT_TRUE(allZeroOrOne(first));
    for (int i = 0; i < 5; ++i) {
        draw(second);
        EXPECT_FALSE(allZeroOrOne(second)) << "draw " << i + 2;
    }
    draw(second); // the seventh draw overall
    EXPECT_TRUE(allZeroOrOne(second));
}

// The sum as the neighbourhood is defined: dx, dy in -R .. R-1 within the disc, weight1 inside
// radius1, -weight2 beyond.
std::vector<float> directStep(const AM_CellShape& s) {
    const int N = AM_CellShape::kSize;
    const int R = static_cast<int>(s.radius1 + s.radius2), R2 = R * R;
    const int r2 = static_cast<int>(s.radius1 * s.radius1);
    const std::vector<float>& g = s.cells();
    std::vector<double> conv(g.size());
    double total = 0;
    for (int r = 0; r < N; ++r)
        for (int k = 0; k < N; ++k) {
            double sum = 0;
            for (int dy = -R; dy < R; ++dy)
                for (int dx = -R; dx < R; ++dx) {
                    const int d2 = dx * dx + dy * dy;
                    if (d2 > R2) continue;
                    const double w = d2 <= r2 ? s.weight1 : -s.weight2;
                    sum += w * g[static_cast<std::size_t>(((r + dy + N) % N) * N + (k + dx + N) % N)];
                }
            conv[static_cast<std::size_t>(r * N + k)] = sum;
            total += sum;
        }
    const double threshold = s.offset + total / (N * N);
    std::vector<float> out(g.size());
    for (std::size_t i = 0; i < g.size(); ++i)
        out[i] = std::clamp(g[i] + (conv[i] > threshold ? 1.0f : -1.0f), 0.0f, 1.0f);
    return out;
}

TEST_F(AM_CellShapeTest, TheStepEqualsTheDirectNeighbourhoodSum) {
    AM_CellShape cells(&owner, 0);
    const struct {
        float r1, r2, w1, w2, offset;
    } cases[] = {{2, 3, 1, 1, 0}, {1, 1, 3, 2, 0.5f}, {3.5f, 2, 2, 1, -0.3f}};
    for (const auto& c : cases) {
        cells.reseed();
        cells.radius1 = c.r1, cells.radius2 = c.r2, cells.weight1 = c.w1, cells.weight2 = c.w2,
        cells.offset = c.offset;
        const std::vector<float> expected = directStep(cells);
        cells.step();
        int differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            differing += expected[i] != cells.cells()[i];
        EXPECT_EQ(differing, 0) << c.r1 << " + " << c.r2;
        EXPECT_TRUE(allZeroOrOne(cells));
    }
}

} // namespace cellshapetest
