// The step editor's drawings read back from pixels of a real AGG context: bars with the hovered,
// playing and selected steps, the staircase with its fill, the line wrapping to step 0, and an
// unknown step mode that draws only the frame and the zero line.
#include "editors/AM_View_GenericStep.h"

#include "StepEditorRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using kstep::rgbAt;
using kstep::Row;
using Step = AM_View_GenericStep;

namespace {

// 16 steps of 7 pixels in (0, 0, 132, 68): step i spans x 5 + 7i .. 12 + 7i; the zero line is at 34.
class GenericStepPaint : public testing::Test {
protected:
    kstep::EditorRig r;
    Step* c = r.addStep({0, 0, 132, 68});
    AM_AGG_Context context{132, 68};

    void SetUp() override {
        r.colourAll(c);
        r.bindMapper(c);
        r.setValue("MMap1", "Num", 11);
        Row row{};
        row.fill(0.5f); // value 0.5 at y 19.5
        r.setEngineRow(row);
    }
    void draw() {
        context.clear();
        c->paint(context);
    }
    void mode(int m) {
        const float v = static_cast<float>(m);
        c->setPortValue(Step::kPortStepMode, &v);
    }
    static int mid(int step) { return 8 + 7 * step; }
};

} // namespace

TEST_F(GenericStepPaint, BarsShowTheLineMeterAndSelectionColours) {
    c->connectParameterPort(Step::kPortMeter, r.rig.param("MMap1", "Run"));
    r.setMeter("MMap1", "Run", 6.0f);
    c->timer();
    const AM_Point hover = kstep::at(c, 3, 0.0f);
    c->mouseMoved(hover.x, hover.y);
    draw();
    EXPECT_EQ(rgbAt(context, mid(1), 27), kstep::kLineRGB);
    EXPECT_EQ(rgbAt(context, mid(3), 27), kstep::kMeterRGB) << "hovered";
    EXPECT_EQ(rgbAt(context, mid(6), 27), kstep::kMeterRGB) << "playing";
    EXPECT_EQ(rgbAt(context, mid(1), 40), kstep::kBackgroundRGB) << "below the zero line";
    EXPECT_EQ(rgbAt(context, 5 + 7 + 6, 27), kstep::kBackgroundRGB) << "bars are floor(7 - 1) = 6 wide";

    c->setHasSelection(true);
    for (int i = 0; i < 128; ++i)
        c->setSelectedFlag(i, i == 9 || i == 6);
    c->mouseExited();
    draw();
    EXPECT_EQ(rgbAt(context, mid(9), 27), kstep::kSelectRGB);
    EXPECT_EQ(rgbAt(context, mid(6), 27), kstep::kMeterRGB) << "Meter wins on a selected playing step";
    EXPECT_EQ(rgbAt(context, mid(7), 27), kstep::kLineRGB)
        << "with a selection the playing step alone is not marked";
    EXPECT_EQ(rgbAt(context, 5 + 7 * 2, 19), kstep::kDotRGB) << "the 3 x 3 dot at the bar's top";
}

TEST_F(GenericStepPaint, TheStaircaseFillsBetweenTheZeroLineAndTheSteps) {
    mode(0);
    draw();
    EXPECT_EQ(rgbAt(context, mid(4), 27), kstep::kFillRGB);
    EXPECT_EQ(rgbAt(context, mid(4), 10), kstep::kBackgroundRGB);
    EXPECT_NE(rgbAt(context, mid(4), 20), kstep::kFillRGB) << "the step's level line";
}

TEST_F(GenericStepPaint, TheLineWrapsToStepZero) {
    c->setColour(nullptr, 7); // no fill
    Row row{};
    row[0] = 0.8f; // y 11.8
    r.setEngineRow(row);
    mode(1);
    draw();
    // From the last step (110.5, 34.5) back up to (117.5, 12.3).
    int lit = 0;
    for (int x = 111; x < 118; ++x)
        for (int y = 12; y < 35; ++y)
            lit += rgbAt(context, x, y) != kstep::kBackgroundRGB;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(rgbAt(context, 124, 20), kstep::kBackgroundRGB) << "nothing beyond the last step";
}

TEST_F(GenericStepPaint, AnUnknownStepModeDrawsOnlyTheFrameAndZeroLineAndLogs) {
    mode(7);
    ktest::LogCapture log;
    draw();
    EXPECT_TRUE(log.contains("unknown step mode in generic Step view"));
    for (int y = 6; y < 62; ++y)
        for (int x = 6; x < 126; ++x)
            if (y < 32 || y > 36) {
                ASSERT_EQ(rgbAt(context, x, y), kstep::kBackgroundRGB) << x << "," << y;
            }
    EXPECT_NE(rgbAt(context, 60, 34), kstep::kBackgroundRGB) << "the zero line";
}
