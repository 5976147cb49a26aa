// The biquad's coefficients from type, frequency, Q, sample rate and gain (Audio EQ Cookbook forms),
// worked out again only when an input changes.
#include "effects/AM_Biquad.h"

#include <algorithm>
#include <cmath>

// Stores clamped inputs and derives the five coefficients that process runs on. set compares the
// new inputs with the stored ones and calls update just when one differs, so it is cheap to call
// repeatedly. update reads the members alone, so set has to store them first.
void AM_Biquad::set(std::int32_t type_, float frequency_, float q_, float rate_, float gainDb) {
    const float r = std::clamp(rate_, 11025.0f, 768000.0f);
    const float f = std::clamp(frequency_, 1e-6f, 0.4999999f * r);
    const float qq = std::max(q_, 1e-5f);
    // Set-up runs every chunk; unchanged inputs give the same coefficients.
    if (computed && type_ == type && r == rate && f == frequency && qq == q && gainDb == gain) return;
    type = type_;
    rate = r;
    inverseRate = 1.0f / rate;
    frequency = f;
    q = qq;
    gain = gainDb;
    update();
    // The constructor calls update without setting this flag, so the first set computes whatever
    // its inputs are.
    computed = true;
}

void AM_Biquad::update() {
    const double w0 = 2.0 * 3.14159265358979323846 * frequency * inverseRate;
    const double s = std::sin(w0), c = std::cos(w0);
    double alpha = s / (2.0 * q);
    // gain / 40 as the exponent, so A * A is the full gain in the shelf and peaking forms.
    const double A = std::pow(10.0, gain * 0.025);
    double n0 = 0, n1 = 0, n2 = 0, d0 = 1, d1 = -2.0 * c, d2 = 1.0 - alpha;
    d0 = 1.0 + alpha;
    switch (type) {
    case LowPass:
        // The numerator and denominator both sum to 2(1 - c), so the gain at zero frequency is 1.
        n0 = (1.0 - c) / 2.0;
        n1 = 1.0 - c;
        n2 = n0;
        break;
    case BandPass:
        n0 = s / 2.0;
        n1 = 0.0;
        n2 = -s / 2.0;
        break;
    case Notch:
        n0 = 1.0;
        n1 = -2.0 * c;
        n2 = 1.0;
        break;
    case HighPass:
        n0 = (1.0 + c) / 2.0;
        n1 = -(1.0 + c);
        n2 = n0;
        break;
    case LowShelf: {
        const double r = 2.0 * std::sqrt(A) * alpha;
        n0 = A * ((A + 1) - (A - 1) * c + r);
        n1 = 2 * A * ((A - 1) - (A + 1) * c);
        n2 = A * ((A + 1) - (A - 1) * c - r);
        d0 = (A + 1) + (A - 1) * c + r;
        d1 = -2 * ((A - 1) + (A + 1) * c);
        d2 = (A + 1) + (A - 1) * c - r;
        break;
    }
    case HighShelf: {
        const double r = 2.0 * std::sqrt(A) * alpha;
        n0 = A * ((A + 1) + (A - 1) * c + r);
        n1 = -2 * A * ((A - 1) + (A + 1) * c);
        n2 = A * ((A + 1) + (A - 1) * c - r);
        d0 = (A + 1) - (A - 1) * c + r;
        d1 = 2 * ((A - 1) - (A + 1) * c);
        d2 = (A + 1) - (A - 1) * c - r;
        break;
    }
    case Peaking:
        // The bandwidth form: alpha from Q as octaves around w0.
        alpha = 0.15279858 * q * w0;
        // At w0 the gain is (alpha * A) / (alpha / A) = A * A; at 0 dB both polynomials are equal
        // and the signal passes unchanged.
        n0 = 1.0 + alpha * A;
        n1 = -2.0 * c;
        n2 = 1.0 - alpha * A;
        d0 = 1.0 + alpha / A;
        d1 = -2.0 * c;
        d2 = 1.0 - alpha / A;
        break;
    case AllPass:
        // The numerator is the denominator in reverse order, which leaves the magnitude at 1 and
        // changes only the phase.
        n0 = 1.0 - alpha;
        n1 = -2.0 * c;
        n2 = 1.0 + alpha;
        break;
    default:
        // An unknown type takes in no input and returns before the division below.
        b0 = b1 = b2 = 0.0f;
        a1 = 1.0f;
        a2 = 0.0f;
        return;
    }
    // process assumes a leading denominator coefficient of 1, so all are divided by d0, in double
    // until this last step.
    b0 = static_cast<float>(n0 / d0);
    b1 = static_cast<float>(n1 / d0);
    b2 = static_cast<float>(n2 / d0);
    a1 = static_cast<float>(d1 / d0);
    a2 = static_cast<float>(d2 / d0);
}
