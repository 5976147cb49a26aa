#include "QualityDifference.h"

#include "Audition.h"
#include "engine/AM_FFT.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace kbank {

namespace {

constexpr int kSizeCode = 13; // 8192 points: 5.9 Hz bins, fine enough for the lowest third-octaves
constexpr std::size_t kSize = std::size_t{1} << kSizeCode;
constexpr double kLowestHz = 20.0, kHighestHz = 20000.0;

double toDb(double powerRatio) {
    return 10.0 * std::log10(std::max(powerRatio, 1e-30));
}

struct Spectra {
    std::vector<double> signal, difference; // power per bin summed over frames and channels
};

// Hann-windowed frames overlapping by half, both channels. The difference is that of the magnitudes,
// bin by bin: new partials (aliases), lost ones and changed levels count, a phase that drifts by a
// fraction of a cent over the note does not.
Spectra spectra(const std::vector<float>& reference, const std::vector<float>& other) {
    AM_FFT fft;
    Spectra out{std::vector<double>(kSize / 2, 0.0), std::vector<double>(kSize / 2, 0.0)};
    std::vector<float> a(kSize), b(kSize);
    const std::size_t frames = std::min(reference.size(), other.size()) / 2;
    for (std::size_t channel = 0; channel < 2; ++channel)
        for (std::size_t start = 0; start + kSize <= frames; start += kSize / 2) {
            for (std::size_t i = 0; i < kSize; ++i) {
                const double hann =
                    0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSize);
                a[i] = static_cast<float>(hann * reference[2 * (start + i) + channel]);
                b[i] = static_cast<float>(hann * other[2 * (start + i) + channel]);
            }
            fft.forward(kSizeCode, a.data(), a.data());
            fft.forward(kSizeCode, b.data(), b.data());
            for (std::size_t k = 1; k < kSize / 2; ++k) {
                const double ma = std::hypot(double(a[k]), double(a[kSize / 2 + k]));
                const double mb = std::hypot(double(b[k]), double(b[kSize / 2 + k]));
                out.signal[k] += ma * ma;
                out.difference[k] += (mb - ma) * (mb - ma);
            }
        }
    return out;
}

double binHz(std::size_t k) {
    return static_cast<double>(k) * kAuditionRate / kSize;
}

double bandPower(const std::vector<double>& power, double low, double high) {
    double sum = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k)
        if (binHz(k) >= low && binHz(k) < high) sum += power[k];
    return sum;
}

} // namespace

QualityDifference qualityDifference(const std::vector<float>& reference, const std::vector<float>& other) {
    const Spectra s = spectra(reference, other);
    const std::vector<double>&signal = s.signal, &error = s.difference;
    const double signalPower = bandPower(signal, kLowestHz, kHighestHz);
    QualityDifference result;
    if (signalPower <= 0.0) return result;
    result.totalDb = toDb(bandPower(error, kLowestHz, kHighestHz) / signalPower);
    result.worstBandDb = -300.0;
    const double third = std::pow(2.0, 1.0 / 6.0);
    for (double centre = 25.0; centre / third < kHighestHz;
         centre *= third * third) { // ISO-like centres from 25 Hz
        const double db =
            toDb(bandPower(error, centre / third, std::min(centre * third, kHighestHz)) / signalPower);
        if (db > result.worstBandDb) {
            result.worstBandDb = db;
            result.worstBandHz = centre;
        }
    }
    return result;
}

} // namespace kbank
