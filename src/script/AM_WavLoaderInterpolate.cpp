// Interpolate: the frames strictly between two end frames, by crossfade, by spectrum (magnitudes
// and unwrapped phase steps), with zero phases, or by the peak morph that moves each partial to
// its interpolated log2 position and crossfades what is left.
#include "script/AM_WavLoader.h"

#include "engine/AM_Spectrum.h"
#include "foundation/AM_Log.h"
#include "script/AM_WavCodes.h"
#include "script/AM_WavMorphPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using AM_WavMorph::findPeaks;
using AM_WavMorph::MorphPeak;
// Fills the frames between two end frames, which are read but not changed. interpolateFrames
// analyses both ends once and then builds each inner frame by the chosen method. For the morph,
// morphFrame picks the strongest peaks of each end, cuts them out as snippets, crossfades what
// remains and adds the snippets back at positions between their partners. Bin 0 is kept out of the
// peak work and is blended separately. The spectra are only read in the loop, so each inner frame
// depends on the two ends alone.
constexpr int kMorphBins = 1024;
constexpr double kMorphPi = M_PI;

// A tent around the peak: 1 at its bin, falling by the slope of that side per bin and never below
// 0. With a left slope of 0.25, two bins below the peak weigh 0.5, and four or more weigh 0.
double weightAt(const MorphPeak& peak, int b) {
    const double w =
        b < peak.bin ? 1.0 - peak.leftSlope * (peak.bin - b) : 1.0 - peak.rightSlope * (b - peak.bin);
    return std::max(0.0, w);
}

// Keeps the strongest peaks above the threshold, at most limit - 1 of them; Morph1 orders them by bin.
void keepPeaks(std::vector<MorphPeak>& peaks, double threshold, int limit, bool byBin) {
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const MorphPeak& a, const MorphPeak& b) { return a.magnitude > b.magnitude; });
    std::size_t kept = 0;
    // The list is sorted by falling magnitude, so the first peak below the threshold ends the
    // search. A limit of 4 keeps at most 3 peaks; a limit of 1 keeps none.
    while (kept < peaks.size() && peaks[kept].magnitude >= threshold && static_cast<int>(kept) + 1 < limit)
        ++kept;
    peaks.resize(kept);
    // morphFrame pairs peaks by list position, so this order decides the partners: by bin the
    // lowest meets the lowest, otherwise the strongest meets the strongest.
    if (byBin)
        std::stable_sort(peaks.begin(), peaks.end(),
                         [](const MorphPeak& a, const MorphPeak& b) { return a.bin < b.bin; });
}

// Cuts the kept peaks' weighted snippets out of the magnitudes (residual left in place).
void cutSnippets(float* magnitudes, const std::vector<MorphPeak>& peaks,
                 std::vector<std::vector<float>>& snippets) {
    // Weights apply to the untouched magnitudes, so a snippet does not depend on which neighbour
    // was cut before it.
    float original[kMorphBins];
    std::memcpy(original, magnitudes, sizeof original);
    snippets.assign(peaks.size(), std::vector<float>(kMorphBins, 0.0f));
    for (std::size_t n = 0; n < peaks.size(); ++n) {
        const MorphPeak& peak = peaks[n];
        const int lo = std::clamp(peak.leftStart, 1, kMorphBins - 1);
        // Clamping against lo keeps the range valid even when the peak's right end lies below it.
        const int hi = std::clamp(peak.rightEnd, lo, kMorphBins - 1);
        for (int b = lo; b <= hi; ++b) {
            const float v = static_cast<float>(weightAt(peak, b) * original[b]);
            snippets[n][b] = v;
            // Overlapping peaks may claim more than a bin holds: 1.0 with weights 0.7 and 0.6
            // leaves 0.3, then 0 rather than a negative magnitude.
            magnitudes[b] = std::max(0.0f, magnitudes[b] - v);
        }
    }
}

// Adds a snippet whose peak sits at peakBin so that the peak lands on the fractional bin target.
void addSnippet(float* out, const std::vector<float>& snippet, int peakBin, double target, double gain) {
    // The negated comparison rejects a NaN gain along with zero and negative ones.
    if (!(gain > 0.0) || !std::isfinite(gain) || !std::isfinite(target)) return;
    const double shift = target - peakBin;
    for (int b = 1; b < kMorphBins; ++b) {
        if (snippet[b] == 0.0f) continue;
        // A fractional position is shared between two bins in proportion. With the peak at bin 10
        // and target 12.25, the peak value puts 0.75 into bin 12 and 0.25 into bin 13, so the sum
        // is kept.
        const double to = b + shift;
        const double base = std::floor(to);
        const double frac = to - base;
        // Limits the value before the cast to int. The two bounds lie far enough out that neither
        // i nor i + 1 then falls on a valid bin, so a distant target adds nothing.
        const int i = static_cast<int>(std::clamp(base, -2.0, double(kMorphBins) + 1.0));
        const double v = snippet[b] * gain;
        if (i >= 1 && i < kMorphBins) out[i] += static_cast<float>(v * (1.0 - frac));
        if (i + 1 >= 1 && i + 1 < kMorphBins) out[i + 1] += static_cast<float>(v * frac);
    }
}

// Gives the claim of one peak of the longer list on its partner. Positions are log2 values, so
// equal positions give distance 1, and a longer-list peak one octave higher gives 0.5. The
// reciprocal can become infinite, which is why morphFrame tests weights before it uses them.
double pairWeight(std::int32_t weighting, const MorphPeak& longer, const MorphPeak& partner) {
    const double distance = std::fabs(1.0 / (longer.position + 1.0 - partner.position));
    switch (weighting) {
    case AM_WavCode::WeightNone:
        return 1.0;
    case AM_WavCode::WeightDistance:
        return distance;
    case AM_WavCode::WeightBoth:
        return distance * longer.magnitude;
    default:
        return longer.magnitude;
    }
}

// Turns the short way round the circle. From 3.0 to -3.0 the difference -6 becomes about 0.283; at
// t = 0.75 the sum 3.212 passes pi and wraps to about -3.071. One correction each way is enough
// only for inputs within -pi to pi.
float interpolatedPhase(float pS, float pE, double t) {
    double d = double(pE) - pS;
    if (d > kMorphPi)
        d -= 2.0 * kMorphPi;
    else if (d < -kMorphPi)
        d += 2.0 * kMorphPi;
    double p = pS + d * t;
    if (p < -kMorphPi)
        p += 2.0 * kMorphPi;
    else if (p > kMorphPi)
        p -= 2.0 * kMorphPi;
    return static_cast<float>(p);
}

} // namespace

// Transforms a copy, so the frame keeps its samples.
void AM_WavLoader::analyse(const float* frame, float* magnitudes, float* phases) {
    float packed[kFrameSize];
    std::memcpy(packed, frame, sizeof packed);
    fft().forward(11, packed, packed);
    AM_math::magnitudePhase1024(magnitudes, phases, packed);
}

void AM_WavLoader::synthesise(float* frame, const float* magnitudes, const float* phases) {
    float packed[kFrameSize];
    AM_math::polarToComplex1024(packed, magnitudes, phases);
    packed[1024] = 0.0f;
    fft().inverse(11, packed, frame);
}

// Works on copies of the magnitudes, because cutting peaks changes them and the caller passes the
// same spectra again for the next frame.
void AM_WavLoader::morphFrame(float* frame, const float* mSIn, const float* mEIn, const float* pS,
                              const float* pE, double t) {
    float mS[kMorphBins], mE[kMorphBins];
    std::memcpy(mS, mSIn, sizeof mS);
    std::memcpy(mE, mEIn, sizeof mE);
    const double gS = mS[0], gE = mE[0];
    // Cleared before the search so that bin 0 can neither become a peak nor affect its neighbours'
    // peaks; its values in gS and gE return at the end.
    mS[0] = mE[0] = 0.0f;
    std::vector<MorphPeak> peaksS = findPeaks(mS), peaksE = findPeaks(mE);
    // Decibels to linear magnitude, so -40 keeps peaks from 0.01 upwards.
    const double threshold = std::pow(10.0, double(interpolationThreshold) / 20.0);
    const bool byBin = interpolationType == AM_WavCode::Morph1;
    // snippets is the builder's limit on the number of peaks, not a list of them.
    keepPeaks(peaksS, threshold, snippets, byBin);
    keepPeaks(peaksE, threshold, snippets, byBin);
    std::vector<std::vector<float>> snipS, snipE;
    // From here on mS and mE hold only the residual, so the crossfade below does not count the
    // peaks twice.
    cutSnippets(mS, peaksS, snipS);
    cutSnippets(mE, peaksE, snipE);

    float out[kMorphBins] = {};
    for (int b = 1; b < kMorphBins; ++b)
        out[b] = static_cast<float>(mS[b] + (double(mE[b]) - mS[b]) * t);

    const int nS = static_cast<int>(peaksS.size()), nE = static_cast<int>(peaksE.size());
    auto at = [t](const MorphPeak& s, const MorphPeak& e) {
        // Interpolating log2 positions moves a partial evenly in pitch: halfway between bins 8 and
        // 32 it stands at 16, not 20.
        return std::exp2(s.position + (e.position - s.position) * t);
    };
    if (nS == 0 || nE == 0) {
        // Nothing to pair with: each partial fades where it stands.
        for (int i = 0; i < nS; ++i)
            addSnippet(out, snipS[i], peaksS[i].bin, peaksS[i].bin, 1.0 - t);
        for (int i = 0; i < nE; ++i)
            addSnippet(out, snipE[i], peaksE[i].bin, peaksE[i].bin, t);
    } else if (nS == nE) {
        for (int i = 0; i < nS; ++i) {
            const double target = at(peaksS[i], peaksE[i]);
            addSnippet(out, snipS[i], peaksS[i].bin, target, 1.0 - t);
            addSnippet(out, snipE[i], peaksE[i].bin, target, t);
        }
    } else {
        // The longer list's peaks each pair with one peak of the shorter list, which is shared out
        // among them by weight.
        const bool sLonger = nS > nE;
        const auto& longer = sLonger ? peaksS : peaksE;
        const auto& shorter = sLonger ? peaksE : peaksS;
        const auto& longSnips = sLonger ? snipS : snipE;
        const auto& shortSnips = sLonger ? snipE : snipS;
        const int nL = static_cast<int>(longer.size()), nSh = static_cast<int>(shorter.size());
        std::vector<int> partner(nL);
        std::vector<double> weight(nL), sum(nSh, 0.0);
        for (int i = 0; i < nL; ++i) {
            // Spreads the longer list evenly over the shorter, first to first and last to last:
            // five peaks over three give partners 0, 1, 1, 2, 2. The divisor is at least 1,
            // because the longer list has at least two peaks here.
            int j = nSh == 1 ? 0 : static_cast<int>(std::lround(double(i) * (nSh - 1) / (nL - 1)));
            if (j >= nSh) {
                AM_printMessage("going past peaksInA %d vs %d", j, nSh);
                j = nSh - 1;
            }
            partner[i] = j;
            weight[i] = pairWeight(weighting, longer[i], shorter[j]);
            if (std::isfinite(weight[i])) sum[j] += weight[i];
        }
        const double longGain = sLonger ? 1.0 - t : t;
        const double shortGain = sLonger ? t : 1.0 - t;
        for (int i = 0; i < nL; ++i) {
            const int j = partner[i];
            // Restores start and end roles whichever list is longer, since t always runs from the
            // start frame.
            const MorphPeak& s = sLonger ? longer[i] : shorter[j];
            const MorphPeak& e = sLonger ? shorter[j] : longer[i];
            const double target = at(s, e);
            // A peak of the longer list appears once at full gain, while its partner is repeated
            // at each target with a share of its gain. Weights 1 and 3 give shares of 0.25 and
            // 0.75, so the partner's total is unchanged.
            addSnippet(out, longSnips[i], longer[i].bin, target, longGain);
            // A share of a zero or infinite weight sum has no meaning: it is dropped.
            if (std::isfinite(weight[i]) && sum[j] > 0.0 && std::isfinite(sum[j]))
                addSnippet(out, shortSnips[j], shorter[j].bin, target, shortGain * weight[i] / sum[j]);
        }
    }

    float phases[kMorphBins];
    for (int b = 1; b < kMorphBins; ++b)
        phases[b] = interpolatedPhase(pS[b], pE[b], t);
    const double v = gS + (gE - gS) * t;
    // The magnitude is stored without sign, so the sign of the blended bin 0 moves into its phase
    // as plus or minus a quarter turn.
    out[0] = static_cast<float>(std::fabs(v));
    phases[0] = static_cast<float>(v >= 0.0 ? kMorphPi / 2 : -kMorphPi / 2);
    for (float& m : out)
        if (!std::isfinite(m)) m = 0.0f;
    synthesise(frame, out, phases);
}

void AM_WavLoader::interpolateFrames() {
    if (!main) return;
    float* buf = buffer(target);
    const int last = std::clamp(frameCount, 1, capacity_) - 1;
    const int first = std::clamp(start, 0, last);
    const int final = std::clamp(end, 0, last);
    const int span = std::abs(final - first);
    // A reversed range is walked downwards, so t still grows from the start frame towards the end
    // frame.
    const int dir = final >= first ? 1 : -1;
    float* frameS = buf + static_cast<std::size_t>(first) * kFrameSize;
    float* frameE = buf + static_cast<std::size_t>(final) * kFrameSize;
    // One allocation split into four blocks of 1024: magnitudes and phases of the start, then
    // those of the end.
    std::vector<float> spectra(4 * kMorphBins);
    float* mS = spectra.data();
    float* pS = mS + kMorphBins;
    float* mE = pS + kMorphBins;
    float* pE = mE + kMorphBins;
    analyse(frameS, mS, pS);
    analyse(frameE, mE, pE);
    // Adjacent or equal ends have no frame between them.
    if (span < 2) return;
    std::vector<float> copyS(frameS, frameS + kFrameSize), copyE(frameE, frameE + kFrameSize);
    float magnitudes[kMorphBins], phases[kMorphBins];
    for (int k = 1; k < span; ++k) {
        float* frame = buf + static_cast<std::size_t>(first + k * dir) * kFrameSize;
        const double t = double(k) / double(span + 1);
        switch (interpolationType) {
        case AM_WavCode::Spectrum:
            for (int b = 0; b < kMorphBins; ++b) {
                magnitudes[b] = static_cast<float>(mS[b] + (double(mE[b]) - mS[b]) * t);
                phases[b] = interpolatedPhase(pS[b], pE[b], t);
            }
            synthesise(frame, magnitudes, phases);
            break;
        case AM_WavCode::ZeroPhase:
            // This method drops bin 0 and the phases of both ends; only the magnitudes of the
            // other bins are blended.
            magnitudes[0] = 0.0f;
            for (int b = 1; b < kMorphBins; ++b)
                magnitudes[b] = static_cast<float>(mS[b] + (double(mE[b]) - mS[b]) * t);
            std::fill(phases, phases + kMorphBins, 0.0f);
            synthesise(frame, magnitudes, phases);
            break;
        case AM_WavCode::Morph1:
        case AM_WavCode::Morph2:
            // Both morph types share this path; morphFrame reads the type again to choose the peak
            // order.
            morphFrame(frame, mS, mE, pS, pE, t);
            break;
        default:
            for (int i = 0; i < kFrameSize; ++i)
                frame[i] = static_cast<float>(copyS[i] + (double(copyE[i]) - copyS[i]) * t);
            break;
        }
    }
}
