// Window functions for spectral analysis and their self-test. Each takes the position x in 0..1
// within the window and returns the window's value there, evaluated in double precision.
#pragma once

namespace AM_math {

using WindowFunction = double (*)(double x);

double window_hann(double x);
double window_hamming(double x);
double window_blackman(double x);
double window_nuttall(double x);
double window_blackmann_nuttall(double x);
double window_blackmann_harris(double x);
// Normalised to exactly 1 at the centre.
double window_flatTop(double x);

// Samples w at 201 points and checks that the centre is 1 and both halves match (within 1e-7);
// logs the first fault found. Null tests the Hann window.
bool testWindow(WindowFunction w);

// Tests the seven windows in order and logs "ALERT: ... window broken" for the first that fails.
// Runs once when the library loads; returns true when every window passes.
bool testAllWindows();

} // namespace AM_math
