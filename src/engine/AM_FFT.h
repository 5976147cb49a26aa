// Real forward and inverse FFTs of 256 to 16384 points on KISS FFT's complex transform of N/2 points,
// in the framework's packed layout.
//
// Packed spectrum of a length-N transform (N floats), X[k] the complex spectrum of the real input:
//   [0]              Re X[0]            (DC)
//   [1 .. N/2-1]     Re X[k]
//   [N/2]           -Re X[N/2]          (Nyquist, negated)
//   [N/2+1 .. N-1]  -Im X[k], k = 1 .. N/2-1
// The forward transform scales by 2/N, so a sine of amplitude A on bin k has
// sqrt([k]^2 + [N/2+k]^2) = A; inverse(forward(x)) returns x.
#pragma once

struct kiss_fft_state;

class AM_FFT {
public:
    // Size code c selects N = 2^c points.
    static constexpr int kMinSizeCode = 8;  // 256 points
    static constexpr int kMaxSizeCode = 14; // 16384 points
    static constexpr int kScratchBytes = 8192;

    // Creates every configuration up front; transforms never allocate.
    AM_FFT();
    ~AM_FFT();
    AM_FFT(const AM_FFT&) = delete;
    AM_FFT& operator=(const AM_FFT&) = delete;

    // N real samples in, the packed spectrum out. out may be null or equal to in (in place).
    // A size code outside 8..14 writes nothing and returns false.
    bool forward(int sizeCode, float* in, float* out);
    // The packed spectrum in, N real samples out. out may be null or equal to in (in place).
    bool inverse(int sizeCode, float* in, float* out);

    // Two free scratch buffers of kScratchBytes (16-byte aligned) for the object's users (which 0 or 1).
    float* scratch(int which) const { return scratch_[which & 1]; }

    // The transforms share one work buffer, so one object serves one thread at a time; a thread that
    // transforms concurrently with another needs its own AM_FFT.

private:
    static constexpr int kCodes = kMaxSizeCode - kMinSizeCode + 1;
    kiss_fft_state* forward_[kCodes] = {};
    kiss_fft_state* inverse_[kCodes] = {};
    // Per size code N/4 complex twiddles (re, im) of the real-spectrum split, forward then inverse.
    float* twiddles_[kCodes][2] = {};
    float* work_ = nullptr; // N/2 complex values of the largest size
    float* scratch_[2] = {};
};
