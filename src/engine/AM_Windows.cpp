// The seven window functions and the check they pass when the library loads.
#include "engine/AM_Windows.h"

#include "foundation/AM_Log.h"

#include <cmath>

namespace AM_math {
namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 2.0 * kTwoPi;
constexpr double kSixPi = 3.0 * kTwoPi;
constexpr double kEightPi = 4.0 * kTwoPi;

// At the edges the terms cancel: 1 - 1.93 + 1.29 - 0.388 + 0.028 = 0. Halfway, the odd cosines are
// -1, so all the terms add up.
double flatTopUnscaled(double x) {
    return 1.0 - 1.93 * std::cos(kTwoPi * x) + 1.29 * std::cos(kFourPi * x) - 0.388 * std::cos(kSixPi * x) +
           0.028 * std::cos(kEightPi * x);
}
} // namespace

double window_hann(double x) {
    return (1.0 - std::cos(kTwoPi * x)) * 0.5;
}

double window_hamming(double x) {
    // Does not fall to zero at the edges: 0.54 - 0.46 = 0.08 at x = 0 and x = 1, against 1 at the
    // centre.
    return 0.54 - 0.46 * std::cos(kTwoPi * x);
}

double window_blackman(double x) {
    // The coefficients must sum to 1 for the centre check: 0.42 + 0.5 + 0.08 = 1. With the middle
    // sign turned they give 0 at the edges.
    return 0.42 - 0.5 * std::cos(kTwoPi * x) + 0.08 * std::cos(kFourPi * x);
}

double window_nuttall(double x) {
    return 0.355768 - 0.487396 * std::cos(kTwoPi * x) + 0.144232 * std::cos(kFourPi * x) -
           0.012604 * std::cos(kSixPi * x);
}

double window_blackmann_nuttall(double x) {
    // Ends slightly above zero, at 0.3635819 - 0.4891775 + 0.1365995 - 0.0106411 = 0.0003628.
    return 0.3635819 - 0.4891775 * std::cos(kTwoPi * x) + 0.1365995 * std::cos(kFourPi * x) -
           0.0106411 * std::cos(kSixPi * x);
}

double window_blackmann_harris(double x) {
    // The edge value is 0.35875 - 0.48829 + 0.14128 - 0.01168 = 0.00006.
    return 0.35875 - 0.48829 * std::cos(kTwoPi * x) + 0.14128 * std::cos(kFourPi * x) -
           0.01168 * std::cos(kSixPi * x);
}

double window_flatTop(double x) {
    // The sum at the centre (4.636), from the same expression so that the centre is exactly 1.
    static const double scale = flatTopUnscaled(0.5);
    return flatTopUnscaled(x) / scale;
}

bool testWindow(WindowFunction w) {
    if (!w) w = window_hann;
    // An even number of steps puts a sample exactly on the centre: i = 100 gives x = 0.5.
    constexpr int kPoints = 200;
    float v[kPoints + 1];
    for (int i = 0; i <= kPoints; ++i)
        v[i] = static_cast<float>(w(static_cast<double>(i) / kPoints));
    const int centre = kPoints / 2;
    // Written as a negated "less than" so that a NaN, which fails every comparison, is reported as
    // a fault too.
    if (!(std::fabs(v[centre] - 1.0f) < 1e-7f)) {
        AM_printMessage("Window center not 1, but %.10f instead", static_cast<double>(v[centre]));
        return false;
    }
    // Compares the pairs 0 with 200 up to 99 with 101; the centre has no partner.
    for (int j = 0; j < centre; ++j) {
        if (!(std::fabs(v[j] - v[kPoints - j]) < 1e-7f)) {
            AM_printMessage("Window not symmetric - pos %d is %.7f vs %.7f", j, static_cast<double>(v[j]),
                            static_cast<double>(v[kPoints - j]));
            return false;
        }
    }
    return true;
}

bool testAllWindows() {
    struct Entry {
        WindowFunction w;
        const char* alert;
    };
    static constexpr Entry kWindows[] = {
        {window_hann, "ALERT: AM_math::window_hann window broken"},
        {window_hamming, "ALERT: AM_math::window_hamming window broken"},
        {window_blackman, "ALERT: AM_math::window_blackman window broken"},
        {window_nuttall, "ALERT: AM_math::window_nuttall window broken"},
        {window_blackmann_nuttall, "ALERT: AM_math::window_blackmann_nuttall window broken"},
        {window_blackmann_harris, "ALERT: AM_math::window_blackmann_harris window broken"},
        {window_flatTop, "ALERT: AM_math::window_flatTop window broken"},
    };
    for (const Entry& e : kWindows) {
        if (!testWindow(e.w)) {
            // The text is used as the format string, so an entry in kWindows must not contain a
            // percent sign.
            AM_printMessage(e.alert);
            return false;
        }
    }
    return true;
}

namespace {
// The load-time check; it only logs.
[[maybe_unused]] const bool windowsChecked = testAllWindows();
} // namespace

} // namespace AM_math
