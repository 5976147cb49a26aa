// Routines on the packed spectrum of AM_FFT: magnitudes, and magnitude/phase of 1024 bins and back.
#pragma once

namespace AM_math {

// Turns a packed spectrum of n floats into n/2 magnitudes in place (element 0: |DC|).
// The upper half is left as it was, except element n/2, which becomes 0.
void magnitudeSpectrum(float* data, int n);

// From a 2048-point packed spectrum: 1024 magnitudes and 1024 phases, with the phase convention
// atan2(element k, element 1024 + k); bin 0 has phase +pi/2 or -pi/2 by the sign of the DC value,
// other empty bins phase 0. The Nyquist value is dropped.
void magnitudePhase1024(float* magnitudes, float* phases, const float* packed);

// The way back: a 2048-point packed spectrum with element 1024 (Nyquist) 0.
void polarToComplex1024(float* packed, const float* magnitudes, const float* phases);

} // namespace AM_math
