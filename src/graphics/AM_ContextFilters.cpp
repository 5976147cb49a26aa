// Filters over a context's whole pixel buffer (bytes blue, green, red, alpha; premultiplied).
#include "graphics/AM_Context.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Byte 3 is alpha here while the word-based filters take alpha from bits 24 to 31. The two views
// agree because the words are stored little-endian.
inline uint8_t* bytesOf(uint32_t* pixels) {
    return reinterpret_cast<uint8_t*>(pixels);
}

// The noise generator: two wrapping 32-bit words; each step gives a uniform value in [0, 1).
struct NoiseState {
    uint32_t d = 0;
    uint32_t e = 0;
    float step() {
        // The counter moves first, then d is scrambled and the new counter added to it. Changing
        // this order changes the noise pattern that a given seed produces.
        e += 859219139u;
        d ^= 0x8c52fu;
        d += e;
        // The low 23 bits of d become the mantissa of a float in [1, 2), and subtracting 1 moves
        // it to [0, 1). For example, low bits 0x400000 give 1.5 and so 0.5.
        return std::bit_cast<float>(0x3F800000u | (d & 0x7FFFFFu)) - 1.0f;
    }
};

NoiseState& runningNoise() {
    // One state lives for the whole run, so the sequence carries on from call to call and from one
    // context to the next.
    static NoiseState state;
    return state;
}

// Un-premultiplied colour byte for each alpha and colour byte.
const std::array<uint8_t, 256 * 256>& unpremultiplyTable() {
    // Built once, on first use. The row for alpha 0 stays zero, which avoids the division, and a
    // colour above its alpha is held at 255. Alpha 128 with colour 64 gives (16320 + 64) / 128 =
    // 128.
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (int a = 1; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                t[a * 256 + c] = static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
        return t;
    }();
    return table;
}

// One-pole pass along a line of pixels: start at p, step apart; k may change per pixel.
inline void recursiveLine(uint8_t* p, int count, std::ptrdiff_t step, float k, float dk) {
    // The running values start at zero, so a line fades in from transparent black at the edge
    // where the pass begins.
    float s[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i, p += step, k += dk)
        for (int b = 0; b < 4; ++b) {
            // Moves the running value by the fraction k towards the pixel. With k 0.5, a line of
            // 200s becomes 100, 150, 175 and so on; k 1 copies the pixel unchanged. The fraction
            // stays in s, and only the stored byte is truncated.
            s[b] += (static_cast<float>(p[b]) - s[b]) * k;
            p[b] = static_cast<uint8_t>(static_cast<int>(s[b]));
        }
}

// The four directions over the whole buffer with start and end coefficients per direction.
void recursivePasses(uint32_t* pixels, int w, int h, int row, const float start[4], const float end[4],
                     const bool run[4]) {
    uint8_t* base = bytesOf(pixels);
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(row) * 4;
    // Directions run left to right, right to left, top to bottom, bottom to top. They work in
    // place, so each one filters the result of those before it.
    for (int dir = 0; dir < 4; ++dir) {
        if (!run[dir]) continue;
        // Coefficients within 0..2 keep the running value bounded.
        auto coefficient = [](float amount) {
            // An amount of 0 gives 1, which leaves the line as it is; 0.75 gives 0.25, a long
            // trail; 1 or more gives 0, which empties the line. A non-finite amount counts as no
            // blur.
            return std::isfinite(amount) ? std::clamp(1.0f - amount, 0.0f, 2.0f) : 1.0f;
        };
        const float k0 = coefficient(start[dir]);
        const float k1 = coefficient(end[dir]);
        const bool horizontal = dir < 2;
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        // Pixel i gets k0 + i * dk, so k1 itself would fall one step past the last pixel. Equal
        // ends give a dk of 0.
        const float dk = length > 0 ? (k1 - k0) / static_cast<float>(length) : 0.0f;
        for (int line = 0; line < lines; ++line) {
            uint8_t* first =
                horizontal ? base + line * rowBytes : base + static_cast<std::ptrdiff_t>(line) * 4;
            const std::ptrdiff_t step = horizontal ? 4 : rowBytes;
            // Odd directions begin at the last pixel and step backwards, so their start
            // coefficient belongs to the right or bottom edge.
            if (dir % 2 == 0)
                recursiveLine(first, length, step, k0, dk);
            else
                recursiveLine(first + (length - 1) * step, length, -step, k0, dk);
        }
    }
}

// Hands each visible pixel to change as straight colour in scratch, then premultiplies what change
// leaves there. The callers pass height * rowLength pixels, so any padding at the row ends is
// processed too.
template <typename F> void forEachColour(uint32_t* pixels, std::size_t n, AM_Colour& scratch, F change) {
    uint8_t* p = bytesOf(pixels);
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        // Alpha 0 would divide by zero below, so such a pixel is set to all zeros and change is
        // not called for it.
        if (p[3] == 0) {
            std::memset(p, 0, 4);
            continue;
        }
        const float a = static_cast<float>(p[3]) / 255.0f;
        scratch.setRGBAf(static_cast<float>(p[2]) / 255.0f / a, static_cast<float>(p[1]) / 255.0f / a,
                         static_cast<float>(p[0]) / 255.0f / a, a);
        change(scratch);
        // Alpha comes from the value read before change ran, so an alpha that change puts in
        // scratch has no effect. Scaling a clamped colour by it keeps every stored colour at or
        // below alpha: 0.5 at alpha 128 is stored as 64.
        const float a8 = std::trunc(a * 255.0f);
        auto store = [a8](float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * a8); };
        p[0] = store(scratch.getBlue());
        p[1] = store(scratch.getGreen());
        p[2] = store(scratch.getRed());
        p[3] = static_cast<uint8_t>(a8);
    }
}

} // namespace

void AM_Context::clear() {
    if (pixels) std::memset(pixels, 0, static_cast<std::size_t>(height) * rowLength * 4);
}

void AM_Context::fade(float opacity) {
    if (!pixels) return;
    const float scaled = std::trunc(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    const uint32_t a = static_cast<uint32_t>(scaled);
    // Opacity below 1/255 empties the buffer. Full opacity returns early, because multiplying by
    // 255 and dividing by 256 would still darken it: 255 would become 254.
    if (a < 1) {
        clear();
        return;
    }
    if (a >= 255) return;
    // Two bytes per multiply: each product stays below 2^16, so the lanes never mix.
    const std::size_t n = static_cast<std::size_t>(height) * rowLength;
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        // The first half scales bytes 0 and 2 and shifts them back down. The second half moves
        // bytes 1 and 3 down before multiplying, and the high byte of each product then already
        // sits in its place. With a at 128, a byte of 200 becomes 100.
        pixels[i] =
            ((((p & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu) | ((((p >> 8) & 0x00FF00FFu) * a) & 0xFF00FF00u);
    }
}

void AM_Context::maskWith(const AM_Context& mask, float amount, bool invert) {
    const uint32_t* m = mask.getPixels();
    if (!pixels || !m) return;
    // Only the area common to both buffers is masked; pixels beyond the mask's size keep their
    // values.
    const int w = std::min(width, mask.getWidth());
    const int h = std::min(height, mask.getHeight());
    const uint32_t q = static_cast<uint32_t>(static_cast<int>(amount * 255.0f)) & 0xFFu;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = bytesOf(pixels + static_cast<std::size_t>(y) * rowLength);
        const uint32_t* mr = m + static_cast<std::size_t>(y) * mask.getRowLength();
        for (int x = 0; x < w; ++x, p += 4) {
            // Read before the pixel's bytes are written, so the old alpha is used even if the mask
            // shares this buffer.
            const uint32_t mA = mr[x] >> 24;
            for (int b = 0; b < 4; ++b) {
                const uint32_t v = p[b];
                uint32_t out;
                // The strength q scales the result rather than blending it with the original, so q
                // 0 gives 0 for every byte. Inverted, a mask alpha of 255 also gives 0. At q 255
                // the plain case keeps a byte whole under alpha 255, and alpha 128 turns 200 into
                // 25855 >> 8 = 100.
                if (invert)
                    out = (((255 - mA) * q + 255) * v + 255) >> 16;
                else if (q == 255)
                    out = (v * mA + 255) >> 8;
                else
                    out = ((mA * q + 255) * v + 255) >> 16;
                p[b] = static_cast<uint8_t>(out);
            }
        }
    }
}

void AM_Context::copyAlphaToChannels(const AM_Context& source) {
    const uint32_t* s = source.getPixels();
    if (!pixels || !s) return;
    const int w = std::min(width, source.getWidth());
    const int h = std::min(height, source.getHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = s[static_cast<std::size_t>(y) * source.getRowLength() + x] >> 24;
            // The multiplication repeats the alpha in all four bytes: 0x80 becomes 0x80808080,
            // which is premultiplied white at that alpha.
            pixels[static_cast<std::size_t>(y) * rowLength + x] = a * 0x01010101u;
        }
}

// The grey is the length of the colour vector, not a weighted luminance: bytes 60, 80, 0 give 100,
// or 90 if alpha is 90.
void AM_Context::desaturateByMagnitude() {
    if (!pixels) return;
    uint8_t* p = bytesOf(pixels);
    const std::size_t n = static_cast<std::size_t>(height) * rowLength;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        if (p[3] == 0) continue;
        const int length =
            static_cast<int>(std::sqrt(static_cast<float>(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])));
        // Up to 441 for white: held at the alpha so the pixel stays a valid premultiplied one.
        p[0] = p[1] = p[2] = static_cast<uint8_t>(std::min(length, static_cast<int>(p[3])));
    }
}

// Alpha is taken from the blue byte alone, which stands for the whole colour when the pixels are
// grey, as after desaturateByMagnitude. Pixels with alpha 0 stay transparent whatever their blue
// byte holds.
void AM_Context::channelToAlpha() {
    if (!pixels) return;
    uint8_t* p = bytesOf(pixels);
    const std::size_t n = static_cast<std::size_t>(height) * rowLength;
    for (std::size_t i = 0; i < n; ++i, p += 4)
        if (p[3] != 0) p[3] = p[0];
}

void AM_Context::blurRecursive(float l, float r, float t, float b) {
    if (!pixels) return;
    const float amounts[4] = {l, r, t, b};
    // A direction with an amount of 0 or less, or NaN, is skipped.
    const bool run[4] = {l > 0, r > 0, t > 0, b > 0};
    recursivePasses(pixels, width, height, rowLength, amounts, amounts, run);
}

void AM_Context::blurRecursiveGraded(float l0, float r0, float t0, float b0, float l1, float r1, float t1,
                                     float b1) {
    if (!pixels) return;
    const float start[4] = {l0, r0, t0, b0};
    const float end[4] = {l1, r1, t1, b1};
    bool run[4];
    // One positive end is enough, so a blur can grow from nothing. From 0 to 0.8 over 100 pixels,
    // the coefficient starts at 1 and falls by 0.008 per pixel.
    for (int i = 0; i < 4; ++i)
        run[i] = start[i] > 0 || end[i] > 0;
    recursivePasses(pixels, width, height, rowLength, start, end, run);
}

void AM_Context::blurRecursivePasses(float amount, float selector) {
    if (!pixels) return;
    // Selectors from 0 to 1 pick the axes: m 0 runs both, 1 only the vertical, 2 and 3 only the
    // horizontal. For example, 0.5 gives m 1.
    const int m = static_cast<int>(selector * 3.0f);
    const bool horizontal = m == 3 || m % 2 == 0;
    const bool vertical = (m & 2) == 0 && m != 3;
    const float amounts[4] = {amount, amount, amount, amount};
    const bool run[4] = {horizontal, horizontal, vertical, vertical};
    recursivePasses(pixels, width, height, rowLength, amounts, amounts, run);
}

void AM_Context::adjustBrightnessContrast(float brightness, float contrast) {
    if (!pixels) return;
    AM_Colour scratch;
    forEachColour(pixels, static_cast<std::size_t>(height) * rowLength, scratch, [&](AM_Colour& c) {
        auto adjust = [&](float v) {
            // Contrast stretches around mid-grey, then brightness shifts. With contrast 1 and
            // brightness 0, 0.75 becomes 1 and 0.5 stays; contrast -1 flattens everything to one
            // level.
            return std::clamp((v - 0.5f) * (contrast + 1.0f) + brightness + 0.5f, 0.0f, 1.0f);
        };
        c.setRGBAf(adjust(c.getRed()), adjust(c.getGreen()), adjust(c.getBlue()), c.getAlpha());
    });
}

void AM_Context::adjustGamma(float gamma) {
    if (!pixels) return;
    uint8_t curve[256];
    for (int i = 0; i < 256; ++i) {
        // Computed once per possible byte, on straight colour. With gamma 2, entry 64 becomes 128.
        double g = std::pow(i / 255.0, 1.0 / static_cast<double>(gamma)) * 255.0 + 0.5;
        // std::clamp would let NaN through, and converting NaN to a byte is undefined. Infinity,
        // as from a negative gamma at entry 0, is caught by the clamp.
        if (std::isnan(g)) g = 0.0;
        curve[i] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
    }
    const auto& unpremultiply = unpremultiplyTable();
    uint8_t* p = bytesOf(pixels);
    const std::size_t n = static_cast<std::size_t>(height) * rowLength;
    // No test for alpha 0 is needed, since the product is 0 and 127 >> 8 is 0. The same rounding
    // cannot lift a colour above its alpha.
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const uint32_t a = p[3];
        for (int b = 0; b < 3; ++b)
            p[b] = static_cast<uint8_t>((curve[unpremultiply[a * 256 + p[b]]] * a + 127) >> 8);
    }
}

void AM_Context::blurGaussian(float radius) {
    if (!pixels || width <= 0 || height <= 0) return;
    // Scripts may ask for any radius: the kernel and the line buffer are sized to the need.
    const float r = std::isfinite(radius) ? std::clamp(radius, 1.0f, 1000.0f) : 1.0f;
    // The kernel reaches three sigma on each side: radius 3 gives sigma 1 and 7 taps. Radii below
    // 1 are treated as 1, so a radius of 0 still blurs slightly.
    const int R = static_cast<int>(r + 0.5f);
    const float sigma = r / 3.0f;
    // Both buffers keep their capacity between calls. They are shared by all contexts, so two
    // blurs must not run at the same time.
    static std::vector<float> kernel;
    static std::vector<uint32_t> line;
    kernel.assign(static_cast<std::size_t>(2 * R + 1), 0.0f);
    float sum = 0;
    for (int j = -R; j <= R; ++j) {
        const float tap = std::exp(-static_cast<float>(j * j) / (2 * sigma * sigma)) /
                          std::sqrt(2.0f * 3.14159265f * sigma * sigma);
        kernel[static_cast<std::size_t>(j + R)] = tap;
        sum += tap;
    }
    // Cutting off the tails and sampling leave a sum that is not exactly 1; dividing by it keeps
    // flat areas at their level.
    for (float& tap : kernel)
        tap /= sum;
    line.resize(static_cast<std::size_t>(std::max(width, height)));

    auto pass = [&](int lines, int length, std::ptrdiff_t lineStep, std::ptrdiff_t pixelStep) {
        for (int l = 0; l < lines; ++l) {
            uint32_t* first = pixels + l * lineStep;
            for (int i = 0; i < length; ++i) {
                float acc[4] = {0, 0, 0, 0};
                // Taps past the ends are dropped without rescaling the others, so edges fade as if
                // transparent pixels lay outside. With R 3, pixel 1 uses taps -1 to 3.
                const int j0 = std::max(-R, -i);
                const int j1 = std::min(R, length - 1 - i);
                for (int j = j0; j <= j1; ++j) {
                    const uint32_t px = first[(i + j) * pixelStep];
                    const float tap = kernel[static_cast<std::size_t>(j + R)];
                    for (int b = 0; b < 4; ++b)
                        acc[b] += tap * static_cast<float>((px >> (8 * b)) & 0xFF);
                }
                // Colours are capped at the unrounded alpha before truncation, so float error
                // cannot leave a colour above its alpha.
                const float a = std::min(255.0f, acc[3]);
                uint32_t out = static_cast<uint32_t>(a) << 24;
                for (int b = 0; b < 3; ++b)
                    out |= static_cast<uint32_t>(std::min(a, acc[b])) << (8 * b);
                // Results wait in line until the whole line is done, because later pixels still
                // need the unblurred neighbours.
                line[static_cast<std::size_t>(i)] = out;
            }
            for (int i = 0; i < length; ++i)
                first[i * pixelStep] = line[static_cast<std::size_t>(i)];
        }
    };
    // Rows first, then columns over that result. The two passes equal a square kernel, apart from
    // rounding, at a cost of 2R + 1 taps each instead of their square.
    pass(height, width, rowLength, 1);
    pass(width, height, 1, rowLength);
}

void AM_Context::filterRecursiveNegative(float k) {
    if (!pixels) return;
    uint8_t* base = bytesOf(pixels);
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(rowLength) * 4;
    auto lineFilter = [k](uint8_t* p, int count, std::ptrdiff_t step) {
        float y[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i, p += step)
            for (int b = 0; b < 3; ++b) {
                // The previous output is subtracted, so the response swings: with k 0.5, a line of
                // 200s gives 100, 50, 75. With k 0 the colour is unchanged. The clamp below
                // applies to the stored byte, not to the value carried on.
                y[b] = static_cast<float>(p[b]) * (1.0f - k) - k * y[b];
                // Held within 0..alpha: the running value can leave the byte's range.
                p[b] = static_cast<uint8_t>(std::clamp(static_cast<int>(y[b]), 0, static_cast<int>(p[3])));
            }
    };
    // Four sweeps, right, left, down and up, each reading what the last one wrote. Alpha is never
    // filtered and serves as the limit.
    for (int y = 0; y < height; ++y)
        lineFilter(base + y * rowBytes, width, 4);
    for (int y = 0; y < height; ++y)
        lineFilter(base + y * rowBytes + (width - 1) * 4, width, -4);
    for (int x = 0; x < width; ++x)
        lineFilter(base + x * 4, height, rowBytes);
    for (int x = 0; x < width; ++x)
        lineFilter(base + (height - 1) * rowBytes + x * 4, height, -rowBytes);
}

namespace {

template <typename G> void noisePixels(uint32_t* pixels, int w, int h, int row, NoiseState& state, G offset) {
    for (int y = 0; y < h; ++y) {
        uint8_t* p = bytesOf(pixels + static_cast<std::size_t>(y) * row);
        for (int x = 0; x < w; ++x, p += 4) {
            // One step is drawn per pixel, transparent or not, so the pattern does not depend on
            // the image. Scaling by alpha leaves fully transparent pixels without noise, and the
            // shared offset makes the noise grey.
            const float g = offset(state.step()) * static_cast<float>(p[3]);
            for (int b = 0; b < 3; ++b)
                p[b] = static_cast<uint8_t>(std::clamp(static_cast<float>(p[b]) + g, 0.0f, 255.0f));
        }
    }
}

} // namespace

void AM_Context::addNoise(float amount, float seed) {
    if (!pixels) return;
    // A fresh state per call makes the same seed, amount and size repeat the same pattern.
    NoiseState state;
    // The limits fit a 32-bit signed integer, as converting a float outside that range is
    // undefined. The fraction is then dropped, so seeds 1.2 and 1.9 give the same noise.
    const float s = std::isfinite(seed) ? std::clamp(seed, -2.0e9f, 2.0e9f) : 0.0f;
    state.e = static_cast<uint32_t>(static_cast<int32_t>(s)) * 286734u;
    // Squaring makes small amounts gentler and the sign irrelevant. Amount 1 gives 0.36, so
    // offsets run from -0.18 to 0.18 of alpha.
    const float w = (amount * 0.6f) * (amount * 0.6f);
    noisePixels(pixels, width, height, rowLength, state, [w](float u) { return (u - 0.5f) * w; });
}

void AM_Context::addRunningNoise(float amount) {
    if (!pixels) return;
    // The state is passed by reference, so repeated calls give changing noise. Offsets span
    // -amount to amount: with 0.1, a step of 0.75 gives 0.05.
    noisePixels(pixels, width, height, rowLength, runningNoise(),
                [amount](float u) { return 2.0f * amount * u - amount; });
}

void AM_Context::colorize(float hue, float saturation) {
    if (!pixels) return;
    AM_Colour scratch;
    forEachColour(pixels, static_cast<std::size_t>(height) * rowLength, scratch, [&](AM_Colour& c) {
        // HSV must be filled in before the value is read, and turned back to RGB afterwards,
        // because forEachColour reads red, green and blue. Only the value survives from the
        // original colour.
        c.rgbToHsv();
        c.setHSV(hue, saturation, c.getValue());
        c.hsvToRgb();
    });
}

void AM_Context::adjustHSV(float dh, float ds, float dv) {
    if (!pixels) return;
    AM_Colour scratch;
    forEachColour(pixels, static_cast<std::size_t>(height) * rowLength, scratch, [&](AM_Colour& c) {
        c.rgbToHsv();
        // Wrapped fully into 0..360: shifts of more than a turn come from scripts.
        float h = std::fmod(c.getHue() + dh, 360.0f);
        // fmod keeps the sign of its input: hue 30 shifted by -90 gives -60, which becomes 300.
        if (h < 0.0f) h += 360.0f;
        // Catches NaN, which fmod returns for an infinite shift, and a tiny negative hue that
        // rounds up to exactly 360 in the addition above.
        if (!(h < 360.0f)) h = 0.0f;
        c.setHSV(h, std::clamp(c.getSaturation() + ds, 0.0f, 1.0f),
                 std::clamp(c.getValue() + dv, 0.0f, 1.0f));
        c.hsvToRgb();
    });
}
