// Gradient noise: the fixed-seed lattice tables, single and octave-summed noise, and two painters
// that fill a context with the noise as grey or as a gradient, keeping each pixel's alpha.
#include "graphics/AM_PerlinNoise.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Two tables, a shuffled permutation and unit gradients, are built once and then only read by the
// noise calls. A point is split into a lattice cell and a position inside it; the permutation
// hashes the cell's four corners to gradients, and the result blends their dot products with the
// offsets from the corners. The octave sum repeats this at changing scales. The painters sweep the
// context twice, first to find the range of the noise and then to map it to 0..1 and recolour the
// pixels, so both sweeps must visit the same points.
constexpr int kLattice = 256;
constexpr int kPerlinTableSize = kLattice + kLattice + 2;

struct PerlinTables {
    std::array<int, kPerlinTableSize> permutation{};
    std::array<std::array<double, 2>, kPerlinTableSize> gradients{};

    PerlinTables() {
        for (int i = 0; i < kLattice; ++i)
            permutation[static_cast<std::size_t>(i)] = i;
        // A fixed seed: the noise is the same picture on every run and every machine.
        uint32_t state = 0x9E3779B9u;
        // Xorshift steps: a nonzero state never turns into zero, while a zero seed would return 0
        // forever.
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        // Fisher-Yates shuffle: i swaps with some j in 0..i, so the table stays a permutation of
        // 0..255 and its values can be used as indices again.
        for (int i = kLattice - 1; i > 0; --i) {
            const int j = static_cast<int>(next() % static_cast<uint32_t>(i + 1));
            std::swap(permutation[static_cast<std::size_t>(i)], permutation[static_cast<std::size_t>(j)]);
        }
        for (int i = 0; i < kLattice; ++i) {
            // Steps of 137.5 degrees spread the directions without a repeating pattern along i.
            const double a = std::fmod(i * 2.399963229728653, 2.0 * std::numbers::pi);
            gradients[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        // Must run after the shuffle and the gradient loop, since it copies their results. The
        // repeat lets perlinAt look up a permutation value plus a cell coordinate, at most 255 +
        // 255 = 510, without wrapping the index.
        for (int i = 0; i < kLattice + 2; ++i) {
            permutation[static_cast<std::size_t>(kLattice + i)] =
                permutation[static_cast<std::size_t>(i % kLattice)];
            gradients[static_cast<std::size_t>(kLattice + i)] =
                gradients[static_cast<std::size_t>(i % kLattice)];
        }
    }
};

const PerlinTables& perlinTables() {
    static const PerlinTables tables;
    return tables;
}

double perlinAt(const PerlinTables& t, double x, double y) {
    // The offset makes the casts below round down for inputs above -4096 too, and as a multiple of
    // 256 it leaves the lattice cell unchanged. For x = -0.25, tx is 4095.75, so ix is 4095, bx0
    // is 255, bx1 wraps to 0 and rx0 is 0.75.
    const double tx = x + 4096.0, ty = y + 4096.0;
    const int ix = static_cast<int>(tx), iy = static_cast<int>(ty);
    const int bx0 = ix & 255, bx1 = (bx0 + 1) & 255, by0 = iy & 255, by1 = (by0 + 1) & 255;
    const double rx0 = tx - ix, rx1 = rx0 - 1.0, ry0 = ty - iy, ry1 = ry0 - 1.0;
    const auto& P = t.permutation;
    const auto& G = t.gradients;
    const int i = P[static_cast<std::size_t>(bx0)], j = P[static_cast<std::size_t>(bx1)];
    const auto b00 = static_cast<std::size_t>(P[static_cast<std::size_t>(i + by0)]);
    const auto b10 = static_cast<std::size_t>(P[static_cast<std::size_t>(j + by0)]);
    const auto b01 = static_cast<std::size_t>(P[static_cast<std::size_t>(i + by1)]);
    const auto b11 = static_cast<std::size_t>(P[static_cast<std::size_t>(j + by1)]);
    // Smoothstep weights have zero slope at 0 and 1, so neighbouring cells join without a crease;
    // rx0 = 0.25 gives sx = 0.15625.
    const double sx = rx0 * rx0 * (3.0 - 2.0 * rx0), sy = ry0 * ry0 * (3.0 - 2.0 * ry0);
    double u = G[b00][0] * rx0 + G[b00][1] * ry0, v = G[b10][0] * rx1 + G[b10][1] * ry0;
    const double a = u + sx * (v - u);
    u = G[b01][0] * rx0 + G[b01][1] * ry1, v = G[b11][0] * rx1 + G[b11][1] * ry1;
    const double b = u + sx * (v - u);
    return a + sy * (b - a);
}

// Calls paint(pixel, t) for every pixel with t the noise normalised to 0..1 over the context.
template <typename Paint>
void paintNoise(AM_Context& context, float zoomX, float zoomY, float alpha, float beta, int octaves,
                Paint paint) {
    uint32_t* pixels = context.getPixels();
    const int w = context.getWidth(), h = context.getHeight(), row = context.getRowLength();
    if (!pixels || w <= 0 || h <= 0) return;
    // Both axes share the step of the longer side, so equal zooms give undistorted features
    // whatever the shape of the context.
    const float step = 1.0f / static_cast<float>(std::max(w, h));
    const double dx = static_cast<double>(step) * zoomX, dy = static_cast<double>(step) * zoomY;
    auto sweep = [&](auto visit) {
        double y = 0.0;
        for (int j = 0; j < h; ++j, y += dy) {
            double x = 0.0;
            for (int i = 0; i < w; ++i, x += dx)
                visit(pixels[static_cast<std::size_t>(j) * static_cast<std::size_t>(row) +
                             static_cast<std::size_t>(i)],
                      AM_perlinNoise2D(x, y, alpha, beta, octaves));
        }
    };
    // The first pixel lies at (0, 0), a lattice point with noise 0, so lo ends at 0 or below and
    // hi at 0 or above; the starting values do not widen the range.
    double lo = 1.0, hi = 0.0;
    sweep([&](uint32_t&, double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    });
    sweep([&](uint32_t& pixel, double v) {
        // A flat field, as with zero octaves or zero zoom, has hi == lo and would divide by zero;
        // it is painted as t = 0.
        const double t = hi == lo ? 0.0 : std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
        paint(pixel, t);
    });
}

} // namespace

double AM_perlinNoise2(double x, double y) {
    return perlinAt(perlinTables(), x, y);
}

double AM_perlinNoise2D(double x, double y, double alpha, double beta, int n) {
    const PerlinTables& t = perlinTables();
    double sum = 0.0, scale = 1.0;
    // With alpha = 2, beta = 2 and n = 3 the sum is noise(p) + noise(2p) / 2 + noise(4p) / 4.
    for (int i = 0; i < n; ++i) {
        sum += perlinAt(t, x, y) / scale;
        scale *= alpha;
        x *= beta;
        y *= beta;
    }
    return sum;
}

void AM_paintPerlinNoise(AM_Context& context, float zoomX, float zoomY, float alpha, float beta,
                         int octaves) {
    paintNoise(context, zoomX, zoomY, alpha, beta, octaves, [](uint32_t& pixel, double t) {
        // The grey is premultiplied, so it never exceeds the alpha: A = 128 and t = 0.5 give 64,
        // and the pixel becomes 0x80404040.
        const uint32_t A = pixel >> 24;
        const auto grey = static_cast<uint32_t>(A * t);
        pixel = (A << 24) | (grey << 16) | (grey << 8) | grey;
    });
}

void AM_paintPerlinNoiseGradient(AM_Context& context, float zoomX, float zoomY, float alpha, float beta,
                                 int octaves, const AM_Colour* gradient) {
    AM_Colour plain;
    plain.setName("plain colour");
    paintNoise(context, zoomX, zoomY, alpha, beta, octaves, [&plain, gradient](uint32_t& pixel, double t) {
        plain.colourAt(gradient, static_cast<float>(t), 1.0f);
        const int a8 = static_cast<int>(plain.getAlpha() * 255.0f) & 255;
        // Listed from the lowest byte of the pixel word up, with the colours premultiplied by the
        // gradient's own alpha. The loop then scales all four by the old pixel alpha: 200 at A =
        // 128 gives (25600 + 127) >> 8 = 100.
        const int bytes[4] = {static_cast<int>(plain.getBlue() * a8), static_cast<int>(plain.getGreen() * a8),
                              static_cast<int>(plain.getRed() * a8), a8};
        const int A = static_cast<int>(pixel >> 24);
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k)
            out |= static_cast<uint32_t>(((bytes[k] * A + 127) >> 8) & 0xFF) << (8 * k);
        pixel = out;
    });
}
