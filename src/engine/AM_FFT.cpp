// Packing, unpacking and scaling around KISS FFT's unscaled real transforms.
#include "engine/AM_FFT.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"

#include <cstring>

#include "kiss_fftr.h"

namespace {
constexpr int kMaxBins = (1 << AM_FFT::kMaxSizeCode) / 2 + 1;
} // namespace

AM_FFT::AM_FFT() {
    for (float*& s : scratch_) {
        // Tracked blocks are 16-byte aligned.
        s = static_cast<float*>(AM_TRACKED_ALLOC(kScratchBytes));
        std::memset(s, 0, kScratchBytes);
    }
    for (int i = 0; i < kCodes; ++i) {
        const int n = 1 << (kMinSizeCode + i);
        forward_[i] = kiss_fftr_alloc(n, 0, nullptr, nullptr);
        inverse_[i] = kiss_fftr_alloc(n, 1, nullptr, nullptr);
        if (!forward_[i] || !inverse_[i]) AM_printMessage("ERROR [AM_FFT] no transform of %d points", n);
    }
}

AM_FFT::~AM_FFT() {
    for (int i = 0; i < kCodes; ++i) {
        kiss_fftr_free(forward_[i]);
        kiss_fftr_free(inverse_[i]);
    }
    for (float* s : scratch_) {
        if (s) AM_TRACKED_FREE(s);
    }
}

bool AM_FFT::forward(int sizeCode, float* in, float* out) {
    if (sizeCode < kMinSizeCode || sizeCode > kMaxSizeCode || !in) {
        AM_printMessage("ERROR [AM_FFT::forward] size code %d not in 8..14", sizeCode);
        return false;
    }
    kiss_fftr_cfg cfg = forward_[sizeCode - kMinSizeCode];
    if (!cfg) return false;
    if (!out) out = in;
    const int h = 1 << (sizeCode - 1);
    // The whole input is read into the work area before out is written, which makes in place safe.
    kiss_fft_cpx work[kMaxBins];
    kiss_fftr(cfg, in, work);
    const float scale = 1.0f / static_cast<float>(h);
    out[0] = work[0].r * scale;
    out[h] = -work[h].r * scale;
    for (int k = 1; k < h; ++k) {
        out[k] = work[k].r * scale;
        out[h + k] = -work[k].i * scale;
    }
    return true;
}

bool AM_FFT::inverse(int sizeCode, float* in, float* out) {
    if (sizeCode < kMinSizeCode || sizeCode > kMaxSizeCode || !in) {
        AM_printMessage("ERROR [AM_FFT::inverse] size code %d not in 8..14", sizeCode);
        return false;
    }
    kiss_fftr_cfg cfg = inverse_[sizeCode - kMinSizeCode];
    if (!cfg) return false;
    if (!out) out = in;
    const int h = 1 << (sizeCode - 1);
    // The forward scale of 2/N and KISS FFT's unscaled inverse leave a factor of 2, taken out while
    // packing: halving is exact, so the result is the same as halving afterwards, without a pass.
    kiss_fft_cpx work[kMaxBins];
    work[0].r = 0.5f * in[0];
    work[0].i = 0.0f;
    work[h].r = -0.5f * in[h];
    work[h].i = 0.0f;
    for (int k = 1; k < h; ++k) {
        work[k].r = 0.5f * in[k];
        work[k].i = -0.5f * in[h + k];
    }
    kiss_fftri(cfg, work, out);
    return true;
}
