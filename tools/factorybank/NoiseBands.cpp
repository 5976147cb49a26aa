/*
 * Decides whether a noisy render strays from a reference further than a second draw of the
 * reference does, since noise never matches sample by sample. compareNoise cuts three interleaved
 * stereo renders to one length, and bandLevels turns each into decibels per third octave from the
 * power that binPower sums. The level lists share their indices with thirdOctaveCentres, which
 * makes the band-by-band comparison possible.
 */
#include "NoiseBands.h"

#include "Audition.h"
#include "engine/AM_FFT.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace kbank {

namespace {

constexpr int kNoiseSizeCode = 13; // the same frames as the magnitude comparison
constexpr std::size_t kNoiseSize = std::size_t{1} << kNoiseSizeCode;
constexpr double kNoiseTopHz = 20000.0;
const double kThird = std::pow(2.0, 1.0 / 6.0);

double powerDb(double power) {
    return power > 0.0 ? 10.0 * std::log10(power) : -300.0;
}

// Power per bin, summed over frames overlapping by half and both channels.
std::vector<double> binPower(const std::vector<float>& interleaved) {
    AM_FFT fft;
    std::vector<double> out(kNoiseSize / 2, 0.0);
    std::vector<float> a(kNoiseSize);
    const std::size_t frames = interleaved.size() / 2;
    for (std::size_t channel = 0; channel < 2; ++channel)
        for (std::size_t start = 0; start + kNoiseSize <= frames; start += kNoiseSize / 2) {
            for (std::size_t i = 0; i < kNoiseSize; ++i)
                a[i] = static_cast<float>(
                    (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kNoiseSize)) *
                    interleaved[2 * (start + i) + channel]);
            fft.forward(kNoiseSizeCode, a.data(), a.data());
            // Real parts lie in the first half of the buffer and imaginary parts in the second;
            // starting at 1 leaves out any constant offset.
            for (std::size_t k = 1; k < kNoiseSize / 2; ++k)
                out[k] += double(a[k]) * a[k] + double(a[kNoiseSize / 2 + k]) * a[kNoiseSize / 2 + k];
        }
    return out;
}

double sumBetween(const std::vector<double>& power, double low, double high) {
    double sum = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double hz = static_cast<double>(k) * kAuditionRate / kNoiseSize;
        if (hz >= low && hz < high) sum += power[k];
    }
    return sum;
}

} // namespace

std::vector<double> thirdOctaveCentres() {
    std::vector<double> out;
    // kThird is half a band, 2^(1/6), so neighbouring bands meet without a gap. The last centre is
    // about 20319 Hz: its lower edge, 18102 Hz, is still below the top, and bandLevels cuts its
    // upper edge to 20000.
    for (double centre = 25.0; centre / kThird < kNoiseTopHz; centre *= kThird * kThird)
        out.push_back(centre);
    return out;
}

std::vector<double> bandLevels(const std::vector<float>& interleaved) {
    const std::vector<double> power = binPower(interleaved);
    std::vector<double> out;
    for (const double centre : thirdOctaveCentres())
        out.push_back(powerDb(sumBetween(power, centre / kThird, std::min(centre * kThird, kNoiseTopHz))));
    return out;
}

NoiseComparison compareNoise(const std::vector<float>& reference, const std::vector<float>& secondDraw,
                             const std::vector<float>& other, double marginDb, double floorDb) {
    const std::size_t length = std::min({reference.size(), secondDraw.size(), other.size()});
    const auto cut = [length](const std::vector<float>& render) {
        return std::vector<float>(render.begin(), render.begin() + static_cast<std::ptrdiff_t>(length));
    };
    const std::vector<float> r = cut(reference);
    const std::vector<double> a = bandLevels(r), b = bandLevels(cut(secondDraw)), c = bandLevels(cut(other));
    // The floor follows the reference's total level, so a floorDb of -60 skips bands where all
    // three renders lie more than 60 dB below that total.
    const double floor = powerDb(sumBetween(binPower(r), 20.0, kNoiseTopHz)) + floorDb;
    const std::vector<double> centres = thirdOctaveCentres();
    NoiseComparison result;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        if (std::max({a[i], b[i], c[i]}) < floor) continue;
        const double difference = std::abs(c[i] - a[i]), spread = std::abs(b[i] - a[i]);
        // A difference of 3 dB where the two draws already differ by 2 dB counts as an excess of
        // only 1 dB.
        if (difference - spread > result.worstExcessDb) {
            result.worstExcessDb = difference - spread;
            result.worstHz = centres[i];
            result.differenceDb = difference;
            result.spreadDb = spread;
        }
    }
    result.passes = result.worstExcessDb <= marginDb;
    return result;
}

} // namespace kbank
