// The real transforms as a complex transform of N/2 points plus the split of its spectrum into
// the real one, with the packing and scaling done in the split's loop, so no pass is added.
#include "engine/AM_FFT.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"

#include <cmath>
#include <cstring>

#include "kiss_fft.h"

namespace {

// The split's twiddles exp(-+i pi (k / (N/2) + 1/2)), k = 1 .. N/4, computed in double as the
// library computes its own. The split's sums below are grouped as the packaged library's real
// transforms group them, so the results are bit for bit those of kiss_fftr and kiss_fftri.
void fillTwiddles(float* tw, int h, bool inverse) {
    for (int k = 1; k <= h / 2; ++k) {
        double phase = -3.14159265358979323846264338327 * (static_cast<double>(k) / h + 0.5);
        if (inverse) phase = -phase;
        tw[2 * (k - 1)] = static_cast<float>(std::cos(phase));
        tw[2 * (k - 1) + 1] = static_cast<float>(std::sin(phase));
    }
}

} // namespace

AM_FFT::AM_FFT() {
    for (float*& s : scratch_) {
        // Tracked blocks are 16-byte aligned.
        s = static_cast<float*>(AM_TRACKED_ALLOC(kScratchBytes));
        std::memset(s, 0, kScratchBytes);
    }
    work_ = static_cast<float*>(AM_TRACKED_ALLOC(sizeof(float) << kMaxSizeCode));
    for (int i = 0; i < kCodes; ++i) {
        const int h = 1 << (kMinSizeCode + i - 1);
        forward_[i] = kiss_fft_alloc(h, 0, nullptr, nullptr);
        inverse_[i] = kiss_fft_alloc(h, 1, nullptr, nullptr);
        if (!forward_[i] || !inverse_[i]) AM_printMessage("ERROR [AM_FFT] no transform of %d points", 2 * h);
        for (int d = 0; d < 2; ++d) {
            twiddles_[i][d] = static_cast<float*>(AM_TRACKED_ALLOC(sizeof(float) * static_cast<unsigned>(h)));
            fillTwiddles(twiddles_[i][d], h, d == 1);
        }
    }
}

AM_FFT::~AM_FFT() {
    for (int i = 0; i < kCodes; ++i) {
        kiss_fft_free(forward_[i]);
        kiss_fft_free(inverse_[i]);
        for (float* t : twiddles_[i])
            AM_TRACKED_FREE(t);
    }
    AM_TRACKED_FREE(work_);
    for (float* s : scratch_) {
        if (s) AM_TRACKED_FREE(s);
    }
}

bool AM_FFT::forward(int sizeCode, float* in, float* out) {
    if (sizeCode < kMinSizeCode || sizeCode > kMaxSizeCode || !in) {
        AM_printMessage("ERROR [AM_FFT::forward] size code %d not in 8..14", sizeCode);
        return false;
    }
    kiss_fft_cfg cfg = forward_[sizeCode - kMinSizeCode];
    if (!cfg) return false;
    if (!out) out = in;
    const int h = 1 << (sizeCode - 1);
    // The whole input is read into the work area before out is written, which makes in place safe.
    auto* z = reinterpret_cast<kiss_fft_cpx*>(work_);
    kiss_fft(cfg, reinterpret_cast<const kiss_fft_cpx*>(in), z);
    const auto* tw = reinterpret_cast<const kiss_fft_cpx*>(twiddles_[sizeCode - kMinSizeCode][0]);
    // The split halves each value and the packing scales by 2/N; both are powers of two, so one
    // factor gives the same result as the two.
    const float scale = 1.0f / static_cast<float>(h);
    const float s = 0.5f * scale;
    out[0] = (z[0].r + z[0].i) * scale;
    out[h] = -(z[0].r - z[0].i) * scale;
    for (int k = 1; k <= h / 2; ++k) {
        const float ar = z[k].r, ai = z[k].i, br = z[h - k].r, bi = -z[h - k].i;
        const float sr = ar + br, si = ai + bi; // even part
        const float dr = ar - br, di = ai - bi; // odd part, turned by the twiddle
        const float rr = dr * tw[k - 1].r, ii = di * tw[k - 1].i;
        const float ti = dr * tw[k - 1].i + di * tw[k - 1].r;
        out[k] = (sr + rr - ii) * s;
        out[h + k] = (si + ti) * -s;
        // At k = N/4 both name one bin; this second write is the one that holds.
        out[h - k] = (sr + ii - rr) * s;
        out[2 * h - k] = (ti - si) * -s;
    }
    return true;
}

bool AM_FFT::inverse(int sizeCode, float* in, float* out) {
    if (sizeCode < kMinSizeCode || sizeCode > kMaxSizeCode || !in) {
        AM_printMessage("ERROR [AM_FFT::inverse] size code %d not in 8..14", sizeCode);
        return false;
    }
    kiss_fft_cfg cfg = inverse_[sizeCode - kMinSizeCode];
    if (!cfg) return false;
    if (!out) out = in;
    const int h = 1 << (sizeCode - 1);
    const auto* tw = reinterpret_cast<const kiss_fft_cpx*>(twiddles_[sizeCode - kMinSizeCode][1]);
    // The forward scale of 2/N and the unscaled inverse leave a factor of 2, taken out while
    // unpacking: halving is exact, so the result is the same as halving afterwards, without a pass.
    // The whole spectrum is read into the work area before out is written, so in place is safe.
    auto* z = reinterpret_cast<kiss_fft_cpx*>(work_);
    const float dc = 0.5f * in[0], nyquist = -0.5f * in[h];
    z[0].r = dc + nyquist;
    z[0].i = dc - nyquist;
    for (int k = 1; k <= h / 2; ++k) {
        const float ar = 0.5f * in[k], ai = -0.5f * in[h + k];
        const float br = 0.5f * in[h - k], bi = 0.5f * in[2 * h - k]; // conjugate of bin N/2 - k
        const float er = ar + br, ei = ai + bi;
        const float dr = ar - br, di = ai - bi;
        const float rr = dr * tw[k - 1].r, ii = di * tw[k - 1].i;
        const float oi = dr * tw[k - 1].i + di * tw[k - 1].r;
        z[k].r = er + rr - ii;
        z[k].i = ei + oi;
        z[h - k].r = er + ii - rr;
        z[h - k].i = oi - ei;
    }
    kiss_fft(cfg, z, reinterpret_cast<kiss_fft_cpx*>(out));
    return true;
}
