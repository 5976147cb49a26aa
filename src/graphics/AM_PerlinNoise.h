// Two-dimensional gradient noise with a 256-entry permutation, its sum of octaves, and two painters
// that replace a context's colours by the noise while keeping each pixel's alpha.
//
// The tables are process-wide and built once, on first use: a fixed-seed shuffle of 0..255 and
// unit gradients at evenly spread angles, so the same picture comes out on every run. GUI thread.
#pragma once

class AM_Colour;
class AM_Context;

// 0 at every lattice point (whole x and y).
double AM_perlinNoise2(double x, double y);
// The sum over n octaves of noise(p) / scale, scale growing by alpha and p by beta; 0 for n <= 0.
double AM_perlinNoise2D(double x, double y, double alpha, double beta, int n);
// The noise normalised to 0..1 over the context, as grey times each pixel's alpha.
void AM_paintPerlinNoise(AM_Context& context, float zoomX, float zoomY, float alpha, float beta, int octaves);
// The same through the gradient's colours.
void AM_paintPerlinNoiseGradient(AM_Context& context, float zoomX, float zoomY, float alpha, float beta,
                                 int octaves, const AM_Colour* gradient);
