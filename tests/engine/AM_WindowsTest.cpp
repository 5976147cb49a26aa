/*
 * Checks the window functions at the edges, quarters and centre of their 0 to 1 range, then checks
 * the self-test that guards them. The self-test has to accept the real windows and a null pointer
 * silently, and to reject two broken windows with an exact message. Each broken window violates a
 * single rule, so the message shows which check caught it.
 */
#include "engine/AM_Windows.h"

#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Window {
    const char* name;
    AM_math::WindowFunction w;
    double atEdge;    // x = 0
    double atQuarter; // x = 0.25
};

// At x = 0.25 the first cosine term is zero, so Hamming gives 0.54 there and 0.54 - 0.46 = 0.08 at
// the edge.
const Window kWindows[] = {
    {"hann", AM_math::window_hann, 0.0, 0.5},
    {"hamming", AM_math::window_hamming, 0.08, 0.54},
    {"blackman", AM_math::window_blackman, 0.0, 0.34},
    {"nuttall", AM_math::window_nuttall, 0.0, 0.211536},
    {"blackmann_nuttall", AM_math::window_blackmann_nuttall, 0.0003628, 0.2269824},
    {"blackmann_harris", AM_math::window_blackmann_harris, 0.00006, 0.21747},
    {"flatTop", AM_math::window_flatTop, 0.0, (1.0 - 1.29 + 0.028) / 4.636},
};

// Reaches 1 at the centre and stays there, so the centre is right and the ends differ: 0 against
// 1.
double asymmetric(double x) {
    return x < 0.5 ? 2.0 * x : 1.0;
}
double lowCentre(double x) {
    return 0.9 * AM_math::window_hann(x);
}

} // namespace

TEST(AM_Windows, EveryWindowHasItsShapeAndPassesItsSelfTest) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        EXPECT_NEAR(w.w(0.5), 1.0, 1e-7);
        EXPECT_NEAR(w.w(0.0), w.atEdge, 1e-12);
        EXPECT_NEAR(w.w(1.0), w.atEdge, 1e-12);
        EXPECT_NEAR(w.w(0.25), w.atQuarter, 1e-12);
        EXPECT_NEAR(w.w(0.25), w.w(0.75), 1e-12);
        EXPECT_TRUE(AM_math::testWindow(w.w));
    }
    EXPECT_EQ(AM_math::window_flatTop(0.5), 1.0);
}

TEST(AM_Windows, LoadTimeCheckRaisesNoAlert) {
    ktest::LogCapture out;
    EXPECT_TRUE(AM_math::testAllWindows());
    EXPECT_TRUE(AM_math::testWindow(nullptr));
    EXPECT_EQ(out.messages(), 0) << out.joined();
}

TEST(AM_Windows, SelfTestReportsBrokenWindows) {
    {
        ktest::LogCapture out;
        EXPECT_FALSE(AM_math::testWindow(asymmetric));
        EXPECT_EQ(out.joined(), "Window not symmetric - pos 0 is 0.0000000 vs 1.0000000\n");
    }
    {
        ktest::LogCapture out;
        EXPECT_FALSE(AM_math::testWindow(lowCentre));
        EXPECT_EQ(out.joined(), "Window center not 1, but 0.8999999762 instead\n"); // 0.9 as a float
    }
}
