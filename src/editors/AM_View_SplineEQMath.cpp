// The spline EQ view's arithmetic.
#include "editors/AM_View_SplineEQMath.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

// Supplies the numbers behind the plotted curves. Cheap logarithm and power approximations convert
// between frequencies and note-like values, SvfCoefficients turns a band's settings into a filter
// and evaluates its response, and NaturalCubicSpline joins sampled points into a smooth curve.
// setup has to run before magnitude, which reads the g, k and mix weights it leaves behind.
// Likewise fit has to run before valueAt, while sampleColumns calls fit itself and so replaces the
// spline held before.
float AM_fastLog2(float v) {
    if (!(v > 0.0f)) return 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xFFu);
    const uint32_t mantissa = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m = 0.0f;
    std::memcpy(&m, &mantissa, sizeof m);
    // The quadratic gives 1 at m = 1 and 2 at m = 2, so neighbouring octaves join without a step:
    // v = 8 has e 130 and m 1, hence 2 + 1 = 3.
    return static_cast<float>(e - 128) + (2.0f - m / 3.0f) * m - 2.0f / 3.0f;
}

float AM_frequencyToNote(float frequency) {
    // 8.786133 is this approximation's own result for 440, not the true 8.7814; an exact logarithm
    // here would shift the notes by about 0.06.
    return (AM_fastLog2(frequency) - 8.786133f) * 12.0f + 69.0f;
}

float AM_splineEQValueToHertz(float value) {
    const float exponent = (value + 57.0f - 69.0f) / 12.0f;
    // floor keeps t within 0..1 for negative exponents too: value 6 gives exponent -0.5, whole -1
    // and t 0.5.
    const float whole = std::floor(exponent);
    const float t = exponent - whole;
    const float fraction = 1.0f + 0.69606566f * t + 0.22449434f * t * t + 0.079440236f * t * t * t;
    return 110.0f * std::ldexp(fraction, static_cast<int>(whole));
}

float AM_splineEQTan(float x) {
    // Near 0 the constant factors cancel and the result is close to x. The factor x - 1.570797
    // puts a pole at about pi/2.
    return 0.7197523f * x * (x + 3.4828176f) * (x - 3.1587996f) * (x - 16.588167f) /
           ((x + 1.5766186f) * (x + 9.960001f) * (x - 1.570797f) * (x - 5.3251066f));
}

void SvfCoefficients::setup(int type, float gIn, float q, float a) {
    g = gIn;
    k = q != 0.0f ? 1.0f / q : 0.0f;
    switch (type) {
    case 0:
        m0 = 0, m1 = 0, m2 = a;
        break;
    case 1:
        m0 = 0, m1 = a, m2 = 0;
        break;
    case 2:
        m0 = a, m1 = -k * a, m2 = -a;
        break;
    case 3:
        m0 = a, m1 = -k * a, m2 = 0;
        break;
    case 4:
        m0 = a, m1 = -k * a, m2 = -2 * a;
        break;
    case 5:
        // a * a is the full band gain. At zero frequency the response is m0 + m2, here 1 + a * a -
        // 1, and at the top it is m0 alone, here 1; case 6 swaps the two ends.
        g = gIn / std::sqrt(a), m0 = 1, m1 = k * (a - 1), m2 = a * a - 1;
        break;
    case 6:
        g = gIn * std::sqrt(a), m0 = a * a, m1 = k * (1 - a) * a, m2 = 1 - a * a;
        break;
    case 7:
        k = a * q != 0.0f ? 1.0f / (a * q) : 0.0f;
        m0 = 1, m1 = k * (a * a - 1), m2 = 0;
        break;
    case 8:
        m0 = a, m1 = 0, m2 = 0;
        break;
    case 9:
        m0 = 0, m1 = a, m2 = a;
        break;
    case 10:
        m0 = a, m1 = a - k * a, m2 = -a;
        break;
    default:
        m0 = a, m1 = -2 * k * a, m2 = 0;
        break;
    }
    // Worked out after the switch because cases 5 and 6 rescale g and case 7 replaces k.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

double SvfCoefficients::magnitude(double w) const {
    const std::complex<double> zi = std::polar(1.0, -w); // z^-1
    const double gd = g, kd = k;
    const std::complex<double> d =
        (1.0 + gd * kd + gd * gd) + 2.0 * (gd * gd - 1.0) * zi + (1.0 - gd * kd + gd * gd) * zi * zi;
    const std::complex<double> n = static_cast<double>(m0) * d +
                                   static_cast<double>(m1) * gd * (1.0 - zi * zi) +
                                   static_cast<double>(m2) * gd * gd * (1.0 + zi) * (1.0 + zi);
    return std::abs(n / d);
}

namespace {
float splineDivide(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}
} // namespace

// Solves for the c terms with a forward sweep into mu and z, then back substitution. Fewer than
// two points leave no segments.
void NaturalCubicSpline::fit(const std::vector<AM_Point>& p) {
    segments.clear();
    const std::size_t n = p.size();
    if (n < 2) return;
    // The zero fill matters: mu[0] and z[0] are not written again, and they make c[0] come out as
    // 0, the natural end condition.
    h.assign(n - 1, 0.0f), alpha.assign(n, 0.0f), l.assign(n, 0.0f), mu.assign(n, 0.0f), z.assign(n, 0.0f),
        c.assign(n, 0.0f);
    for (std::size_t i = 0; i + 1 < n; ++i)
        h[i] = p[i + 1].x - p[i].x;
    for (std::size_t i = 1; i + 1 < n; ++i)
        alpha[i] = 3.0f * splineDivide(p[i + 1].y - p[i].y, h[i]) -
                   3.0f * splineDivide(p[i].y - p[i - 1].y, h[i - 1]);
    l[0] = 1.0f;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        l[i] = 2.0f * (p[i + 1].x - p[i - 1].x) - h[i - 1] * mu[i - 1];
        mu[i] = splineDivide(h[i], l[i]);
        z[i] = splineDivide(alpha[i] - h[i - 1] * z[i - 1], l[i]);
    }
    l[n - 1] = 1.0f, z[n - 1] = 0.0f, c[n - 1] = 0.0f;
    segments.resize(n - 1);
    // Runs backwards since c[j] needs c[j + 1]. The points (0,0), (1,1), (2,0) give c 0, -1.5, 0,
    // and the first segment is 1.5t - 0.5t^3, which reaches 1 at t = 1.
    for (std::size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        const float b = splineDivide(p[j + 1].y - p[j].y, h[j]) - h[j] * (c[j + 1] + 2.0f * c[j]) / 3.0f;
        const float d = splineDivide(c[j + 1] - c[j], 3.0f * h[j]);
        segments[j] = {p[j].x, p[j].y, b, c[j], d};
    }
}

// Uses the last segment that starts before pos; a position outside the points continues the cubic
// of the nearest end.
float NaturalCubicSpline::valueAt(float pos) const {
    if (segments.empty()) return 0.0f;
    const Segment* s = &segments.front();
    for (const Segment& seg : segments)
        if (seg.x < pos) s = &seg;
    const float t = pos - s->x;
    return s->a + s->b * t + s->c * t * t + s->d * t * t * t;
}

void NaturalCubicSpline::sampleColumns(const std::vector<AM_Point>& samples, std::vector<AM_Point>& out) {
    // out must not be the same vector as samples, or this would empty the input.
    out.clear();
    if (samples.size() < 3) return;
    fit(samples);
    out.push_back(samples.front());
    const float last = samples.back().x;
    // Walk the segments along with the columns.
    std::size_t seg = 0;
    for (int p = static_cast<int>(samples.front().x); static_cast<float>(p) < last; ++p) {
        const float pos = static_cast<float>(p);
        // seg only moves forward, which works because pos rises and the samples are sorted by x.
        while (seg + 1 < segments.size() && segments[seg + 1].x < pos)
            ++seg;
        const Segment& s = segments[seg];
        const float t = pos - s.x;
        out.push_back({pos, s.a + s.b * t + s.c * t * t + s.d * t * t * t});
    }
    out.push_back(samples.back());
}
