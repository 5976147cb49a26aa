// The spline EQ view: conversions, band responses against an exact evaluation, the spline's
// tolerance of equal positions, and the view's values and input through the control rig.
#include "editors/AM_View_SplineEQ.h"

#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace splineeqtest {

// Only band 1 and GG exist as parameters; the tests push values for the other ports straight into
// the view with setPortValue.
void buildSpline(ktest::TestEngine& e) {
    e.addModule(
        new ktest::TestModule(&e, "SP: Spline",
                              {ktest::floatParam("F1", 0, 100, 0), ktest::floatParam("G1", -12, 12, 0),
                               ktest::floatParam("Q1", 0, 100, 0), ktest::floatParam("GG", -12, 12, 0)}));
}

// Member order matters: log is built first and destroyed last, so it captures whatever the rig
// logs while it is set up or torn down, and root needs a finished rig.
struct Rig {
    ktest::LogCapture log;
    kvc::ControlRig rig{buildSpline};
    kvc::TestControl* root = rig.makeRoot();
    AM_View_SplineEQ* view(const AM_Rect& rect = {0, 0, 221, 117}) {
        auto* v = new AM_View_SplineEQ(&rig.viewMan, rect);
        root->addChild(v, AM_ViewControl::kAllLayers, false);
        v->setScriptPersistent(false);
        return v;
    }
    // The tests paint before they read handles or band curves, and paint again after a value
    // change, so the positions they use belong to the current values.
    void paint(AM_View_SplineEQ* v) {
        AM_AGG_Context context(240, 140);
        v->paint(context);
    }
};

TEST(AM_View_SplineEQ, ConversionsOfValuesNotesAndQ) {
    Rig r;
    auto* v = r.view();
    // Frequency values are semitones above 55 Hz, 55 * 2^(v / 12): 12 doubles it to 110 Hz, and 6
    // gives 110 / sqrt(2), about 77.8 Hz.
    EXPECT_NEAR(AM_splineEQValueToHertz(0), 55.0f, 0.01f);
    EXPECT_NEAR(AM_splineEQValueToHertz(12), 110.0f, 0.01f);
    EXPECT_NEAR(AM_splineEQValueToHertz(6), 110.0f / std::sqrt(2.0f), 0.15f);
    // Three points pin the Q scale. It is not linear: a straight line from 0.1 to 12 would give
    // 6.05 at 50, not 4.
    EXPECT_NEAR(v->qFromValue(0), 0.1f, 1e-5f);
    EXPECT_NEAR(v->qFromValue(50), 4.0f, 1e-4f);
    EXPECT_NEAR(v->qFromValue(100), 12.0f, 1e-4f);
    // The expected number is the approximation's own result; the true log2(440) is about 8.7814.
    // An exact logarithm would fail here.
    EXPECT_NEAR(AM_fastLog2(440.0f), 8.786133f, 1e-5f);
    EXPECT_FLOAT_EQ(AM_frequencyToNote(440.0f), 69.0f);
    // Zero and negative input have no real logarithm, so the function must return 0 instead of an
    // infinity or NaN.
    EXPECT_FLOAT_EQ(AM_fastLog2(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(AM_fastLog2(-3.0f), 0.0f);
    EXPECT_STREQ(v->getTypeName(), "SplineEQ_View");
    // Ports run by kind, then by band: frequencies from 0, gains from 8, Qs from 16, eight of
    // each, followed by three global ports at 24 to 26.
    EXPECT_EQ(v->getNumPorts(), 27);
    EXPECT_STREQ(v->getPortDescriptor(0)->name, "Freq Band 1");
    EXPECT_STREQ(v->getPortDescriptor(23)->name, "Q Band 8");
    EXPECT_STREQ(v->getPortDescriptor(26)->name, "Morph Gain 1");
}

TEST(AM_View_SplineEQ, BandResponsesMatchAnExactEvaluation) {
    Rig r;
    auto* v = r.view();
    SplineEQBand bell;
    // The three types are told apart by where the gain appears: type 0 peaks at its frequency,
    // type 2 holds its gain below it and type 4 above it. Each must return to about 0 dB on the
    // far side.
    bell.type = 0, bell.frequency = 1000, bell.gain = 6, bell.q = 1;
    EXPECT_NEAR(v->responseDb(bell, 1000), 6.0f, 0.1f);
    EXPECT_NEAR(v->responseDb(bell, 20), 0.0f, 0.1f);
    SplineEQBand low;
    low.type = 2, low.frequency = 1000, low.gain = -9, low.q = 1;
    EXPECT_NEAR(v->responseDb(low, 20), -9.0f, 0.3f);
    EXPECT_NEAR(v->responseDb(low, 19000), 0.0f, 0.2f);
    SplineEQBand high;
    high.type = 4, high.frequency = 1000, high.gain = 10, high.q = 1;
    EXPECT_NEAR(v->responseDb(high, 20000), 10.0f, 0.5f);
    EXPECT_NEAR(v->responseDb(high, 30), 0.0f, 0.1f);
    // Against the exact tangent: the rational approximation stays close below a few kHz.
    for (const float f : {100.0f, 1000.0f, 4000.0f}) {
        const double w = 2 * std::numbers::pi * f / 48000.0;
        // a is the square root of the linear gain, hence 6 / 40 = 6 * 0.025, because the peak of
        // the bell is a * a. With q = 1 the damping k is 1 / (q * a).
        const double g = std::tan(std::numbers::pi * 1000.0 / 48000.0), a = std::pow(10.0, 6 * 0.025);
        const double k = 1.0 / a;
        const std::complex<double> zi = std::polar(1.0, -w);
        const std::complex<double> d =
            (1 + g * k + g * g) + 2 * (g * g - 1) * zi + (1 - g * k + g * g) * zi * zi;
        // The numerator adds a scaled band-pass to the denominator. At 1000 Hz the band-pass over
        // d equals 1 / k, so n / d = 1 + (a * a - 1) = a * a, about 1.995, which is 6 dB.
        const std::complex<double> n = d + k * (a * a - 1) * g * (1.0 - zi * zi);
        EXPECT_NEAR(v->responseDb(bell, f), 20 * std::log10(std::abs(n / d)), 0.02) << f;
    }
}

TEST(AM_View_SplineEQ, SplineToleratesEqualPositionsAndShortInput) {
    NaturalCubicSpline spline;
    std::vector<AM_Point> out;
    // Two points are too few for this spline, so the output stays empty.
    spline.sampleColumns({{0, 1}, {5, 2}}, out);
    EXPECT_TRUE(out.empty());
    // Position 2 occurs three times, once with another height. A zero distance between neighbours
    // must not reach a division, or the samples turn infinite or NaN.
    spline.sampleColumns({{0, 1}, {2, 4}, {2, 4}, {2, 5}, {6, 0}}, out);
    ASSERT_FALSE(out.empty());
    for (const AM_Point& p : out)
        EXPECT_TRUE(std::isfinite(p.y));
    // out still holds the previous samples, so the count of 5 also proves that each call replaces
    // the output instead of appending to it.
    spline.sampleColumns({{0, 0}, {1, 1}, {2, 4}, {3, 9}}, out);
    EXPECT_EQ(out.size(), 5u) << "first sample, columns 0..2, last sample";
    // A band centred on a grid position samples that position twice.
    Rig r;
    auto* v = r.view({0, 0, 216, 117}); // plot width 200: every integer x is a grid position
    const float value = 12;             // 110 Hz
    v->setPortValue(0, &value);
    r.paint(v);
    for (const auto& curve : v->getBandCurves())
        for (const AM_Point& p : curve)
            EXPECT_TRUE(std::isfinite(p.y));
}

TEST(AM_View_SplineEQ, GlobalGainMovesCurvesButNotTheDrag) {
    Rig r;
    auto* v = r.view();
    v->connectParameterPort(8, r.rig.param("SP", "G1"));
    r.paint(v);
    const AM_Point before = v->getHandles()[0];
    const float up = 12;
    v->setPortValue(24, &up);
    r.paint(v);
    const float half = v->getPlot().height / 2;
    // A gain of 12 lifts the handle by half the plot height, so the plot spans 24 dB and the
    // handle, at 0 dB before, now sits at the top edge.
    EXPECT_FLOAT_EQ(v->getHandles()[0].y, before.y - half);
    ASSERT_TRUE(v->mouseDown(v->getHandles()[0].x, v->getHandles()[0].y, 0));
    // The pointer has not moved since the press, yet the band's gain goes from 0 to 12: the drag
    // reads the height on the plain dB axis and ignores the offset of port 24.
    v->mouseDrag(v->getHandles()[0].x, v->getHandles()[0].y, 0);
    EXPECT_NEAR(v->getBands()[0].gain, 12.0f, 1e-4f) << "the pointer maps without the offset";
    EXPECT_NEAR(r.rig.value("SP", "G1"), 12.0f, 1e-4f);
    v->mouseUp(0, 0, 0);
}

TEST(AM_View_SplineEQ, HoverWheelDoubleClickAndDroppedValues) {
    Rig r;
    auto* v = r.view();
    v->connectParameterPort(16, r.rig.param("SP", "Q1"));
    const float qZero = 0;
    v->setPortValue(16, &qZero);
    r.paint(v);
    const AM_Point h = v->getHandles()[0];
    v->mouseMoved(h.x, h.y);
    EXPECT_EQ(v->getHoveredBand(), 0);
    // Q is already at the bottom of its range, so a wheel step down must leave both the band's 0.1
    // and the parameter's 0 unchanged.
    v->mouseWheel(h.x, h.y, 0, -1);
    EXPECT_NEAR(v->getBands()[0].q, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(r.rig.value("SP", "Q1"), 0.0f);
    const float dropped = 5;
    v->setPortValue(8, &dropped);
    EXPECT_FLOAT_EQ(v->getBands()[0].gain, 0.0f) << "dropped while hovering";
    // Moving outside the view ends the hover; from then on the same port accepts values again.
    v->mouseMoved(-100, -100);
    const float shown = 3;
    v->setPortValue(8, &shown);
    EXPECT_FLOAT_EQ(v->getBands()[0].gain, 3.0f);
    // The repaint puts the handle at the new gain of 3, so the double click below hits it. That
    // click resets the gain and keeps the frequency.
    r.paint(v);
    const float freqBefore = v->getBands()[0].frequency;
    v->onDoubleClick(v->getHandles()[0].x, v->getHandles()[0].y, 0);
    EXPECT_FLOAT_EQ(v->getBands()[0].gain, 0.0f);
    EXPECT_FLOAT_EQ(v->getBands()[0].frequency, freqBefore);
    const float fifth = 40;
    v->setPortValue(4, &fifth); // band 5: no band in the list
    // Port 25 takes no part in the band list; its arrival is seen as exactly one log line.
    v->setPortValue(25, &fifth);
    EXPECT_EQ(r.log.count("MORPH: 40"), 1)
        << r.log.joined().substr(r.log.joined().size() > 300 ? r.log.joined().size() - 300 : 0);
    EXPECT_EQ(v->getBands().size(), 4u);
}

} // namespace splineeqtest
