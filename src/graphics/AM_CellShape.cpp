// The cell-pattern texture shape: the shared random sequence, its properties, the automaton step on
// the torus (disc sums from row prefix sums) and the drawing of the cells.
#include "graphics/AM_CellShape.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Process-wide, GUI thread only: every cell shape draws from one sequence and one step rhythm.
struct CellShared {
    uint32_t c = 0;
    uint32_t s = 0;
    int stepCountdown = 0;
};

CellShared& cellShared() {
    static CellShared shared;
    return shared;
}

// The largest integer whose square is at most v (v >= 0).
int64_t floorSqrt(int64_t v) {
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

} // namespace

float AM_CellShape::nextRandom() {
    CellShared& g = cellShared();
    g.c += 0x3336A4C3u;
    g.s = (g.s ^ 0x8C52Fu) + g.c;
    return std::bit_cast<float>(0x3F800000u | (g.s & 0x7FFFFFu)) - 1.0f;
}

void AM_CellShape::resetSharedState() {
    cellShared() = CellShared{};
}

AM_CellShape::AM_CellShape(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme), grid(kSize * kSize) {
    reseed();
}

void AM_CellShape::reseed() {
    for (float& v : grid)
        v = nextRandom();
}

int AM_CellShape::listProperties(AM_ViewProperty* out, int capacity) {
    // Each listed default is the construction value ("restart" excepted: its resting value is the
    // reference, 0), so a value equal to it needs no line.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("radius1", &radius1, 1.0f, 50.0f, 10.0f, 1.0f),
        AM_ViewProperty::makeFloat("radius2", &radius2, 1.0f, 50.0f, 20.0f, 1.0f),
        AM_ViewProperty::makeFloat("weight1", &weight1, 1.0f, 50.0f, 1.0f, 1.0f),
        AM_ViewProperty::makeFloat("weight2", &weight2, 1.0f, 50.0f, 1.0f, 1.0f),
        AM_ViewProperty::makeFloat("offset", &offset, -10.0f, 10.0f, 0.0f, 0.1f),
        AM_ViewProperty::makeFloat("restart", &restart, -10.0f, 10.0f, 0.0f, 0.1f),
    };
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

void AM_CellShape::readProperty(const char* propertyName, int32_t id, const char* value) {
    readPropertyWithinRanges(propertyName, id, value);
}

void AM_CellShape::step() {
    // Radii beyond what a script may set would only repeat the torus; keep the work bounded.
    const int64_t R = AM_truncClamped(radius1 + radius2, 0, 1024);
    const int64_t R2 = R * R;
    const int64_t r2 = AM_truncClamped(radius1 * radius1, 0, 1000000);
    const double inner = static_cast<double>(weight1) + static_cast<double>(weight2);
    const double outer = weight2;

    // Row prefix sums over [-R, kSize + R): a span of any width starting anywhere is a difference.
    const int64_t pad = R + 1;
    const int64_t stride = kSize + 2 * pad + 1;
    prefix.assign(static_cast<std::size_t>(kSize * stride), 0.0);
    for (int row = 0; row < kSize; ++row) {
        double* p = prefix.data() + row * stride;
        const float* cellsOfRow = grid.data() + row * kSize;
        double sum = 0.0;
        p[0] = 0.0;
        for (int64_t j = 0; j < stride - 1; ++j) {
            const int64_t k = ((j - pad) % kSize + kSize) % kSize;
            sum += cellsOfRow[k];
            p[j + 1] = sum;
        }
    }
    sums.assign(static_cast<std::size_t>(kSize * kSize), 0.0);
    // The disc row dy covers the columns -a .. min(a, R - 1), a = floor(sqrt(R2 - dy^2)); its inner
    // part -b .. min(b, R - 1) with b from r2. Offsets into a padded row are index + pad.
    for (int64_t dy = -R; dy < R; ++dy) {
        const int64_t a = floorSqrt(R2 - dy * dy);
        const int64_t outerLo = -a + pad, outerHi = std::min(a, R - 1) + pad + 1;
        const bool hasInner = r2 >= dy * dy;
        const int64_t b = hasInner ? std::min(floorSqrt(r2 - dy * dy), a) : 0;
        const int64_t innerLo = -b + pad, innerHi = std::min(b, R - 1) + pad + 1;
        for (int row = 0; row < kSize; ++row) {
            const int64_t source = ((row + dy) % kSize + kSize) % kSize;
            const double* p = prefix.data() + source * stride;
            double* out = sums.data() + row * kSize;
            const double* oHi = p + outerHi;
            const double* oLo = p + outerLo;
            if (hasInner) {
                const double* iHi = p + innerHi;
                const double* iLo = p + innerLo;
                for (int k = 0; k < kSize; ++k)
                    out[k] += inner * (iHi[k] - iLo[k]) - outer * (oHi[k] - oLo[k]);
            } else {
                for (int k = 0; k < kSize; ++k)
                    out[k] -= outer * (oHi[k] - oLo[k]);
            }
        }
    }
    double total = 0.0;
    for (double v : sums)
        total += v;
    const double threshold = static_cast<double>(offset) + total / static_cast<double>(kSize * kSize);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = std::clamp(grid[i] + (sums[i] > threshold ? 1.0f : -1.0f), 0.0f, 1.0f);
}

void AM_CellShape::drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float, AM_Colour*,
                             AM_Colour*) {
    if (restart != restartReference) {
        reseed();
        restart = restartReference;
    }
    CellShared& shared = cellShared();
    if (--shared.stepCountdown < 0) {
        step();
        shared.stepCountdown = kDrawsPerStep - 1;
    }
    const float w = rect.width / kSize, h = rect.height / kSize;
    for (int r = 0; r < kSize; ++r)
        for (int k = 0; k < kSize; ++k) {
            const float v = grid[static_cast<std::size_t>(r * kSize + k)];
            context.setColourRGBA(v, v, v, 1.0f);
            context.fillRect({rect.x + static_cast<float>(k) * w, rect.y + static_cast<float>(r) * h, w, h});
        }
}
