// The spline EQ view's arithmetic: the fast base-2 logarithm and note conversion, the
// state-variable filter coefficients of one band with its magnitude response, and the natural
// cubic spline that turns a band's response samples into one point per plot column.
#pragma once

#include "graphics/AM_Point.h"

#include <vector>

// (E - 128) + (2 - m/3) m - 2/3 for v = m 2^(E - 127); 0 for v <= 0.
float AM_fastLog2(float v);
// (fast log2(f) - 8.786133) x 12 + 69: 440 Hz gives 69 exactly.
float AM_frequencyToNote(float frequency);
// 110 x 2^((v + 57 - 69) / 12) with the cubic power approximation: v 0 is 55 Hz.
float AM_splineEQValueToHertz(float value);

struct SvfCoefficients {
    float g = 0, a1 = 0, a2 = 0, a3 = 0, k = 0, m0 = 0, m1 = 0, m2 = 0;
    // Types 0 low pass .. 11 all pass; A is the amplitude 10^(gain / 40).
    void setup(int type, float gIn, float q, float a);
    // |H| at the angular frequency w (radians per sample).
    double magnitude(double w) const;
};

// tan(x) by the view's rational approximation.
float AM_splineEQTan(float x);

class NaturalCubicSpline {
public:
    struct Segment {
        float x, a, b, c, d;
    };
    // Points sorted by x; equal x values (zero steps) give 0 where they would divide.
    void fit(const std::vector<AM_Point>& points);
    float valueAt(float p) const;
    // The first sample, one point per integer position from int(x0) while below the last x,
    // then the last sample; empty with fewer than 3 samples.
    void sampleColumns(const std::vector<AM_Point>& samples, std::vector<AM_Point>& out);
    const std::vector<Segment>& getSegments() const { return segments; }

private:
    std::vector<Segment> segments;
    // Scratch rows of the solver, kept between fits.
    std::vector<float> h, alpha, l, mu, z, c;
};
