// A person's look at the editors: the step editor as staircase, line and bars with a selection
// and a playing step, the wave display with its trail, and the key and velocity scales.
#include "editors/AM_View_GenericStep.h"
#include "editors/AM_View_Scale4.h"

#include "StepEditorRig.h"
#include "graphics/PixelCount.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Paints three step editors, a wave display and two scale views into one context, saves the
// picture, then counts pixels to confirm what was drawn. The rig holds the parameters and meters
// behind the views, so values are set there and reach a view through its connected ports. The step
// editors and the wave display take up meter values in timer(), which therefore has to run after
// the meter is set and before the paint. The picture is written before the pixel checks, so it is
// there to look at when one of them fails.
TEST(EditorsScreenshot, StepModesWaveDisplayAndBothScales) {
    kstep::EditorRig r;
    AM_AGG_Context context(420, 156);
    context.setColourHex(0x101214FF);
    context.fillRect({0, 0, 420, 156});

    // One sine period over 16 steps, raised by 0.1: step 4 is at 0.9 and step 12 at -0.7, so the
    // row has values on both sides of zero and stays within -1 to 1.
    kstep::Row row{};
    for (int i = 0; i < 16; ++i)
        row[i] = 0.8f * std::sin(6.2831853f * static_cast<float>(i) / 16.0f) + 0.1f;
    r.setValue("MMap1", "Num", 11);
    r.setEngineRow(row);
    r.setMeter("MMap1", "Run", 5.0f);
    const AM_Rect cells[3] = {{4, 6, 132, 68}, {144, 6, 132, 68}, {284, 6, 132, 68}};
    for (int m = 0; m < 3; ++m) {
        AM_View_GenericStep* step = r.addStep(cells[m]);
        r.colourAll(step);
        r.bindMapper(step);
        step->connectParameterPort(AM_View_GenericStep::kPortMeter, r.rig.param("MMap1", "Run"));
        const float mode = static_cast<float>(m);
        step->setPortValue(AM_View_GenericStep::kPortStepMode, &mode);
        // Called by hand in place of a running timer; the check below expects the 5.0 of "Run" to
        // have become step 5.
        step->timer();
        step->setHasSelection(true);
        // Writes all 128 flags, so steps 4 to 7 are selected whatever the flags were before.
        for (int i = 0; i < 128; ++i)
            step->setSelectedFlag(i, i >= 4 && i <= 7);
        // The third cell alone also gets the pointer, at step 12 and value 0.
        if (m == 2) {
            const AM_Point p = kstep::at(step, 12, 0.0f);
            step->mouseMoved(p.x, p.y);
        }
        step->paint(context);
        EXPECT_EQ(step->getCurrentStep(), 5);
    }

    AM_View_GenericStep* wave = r.addStep({4, 82, 132, 68});
    r.colourAll(wave);
    wave->connectParameterPort(AM_View_GenericStep::kPortMeter, r.rig.param("KSc", "Pos"));
    wave->connectParameterPort(AM_View_GenericStep::kPortWaveValue, r.rig.param("KSc", "WVal"));
    // Eight rounds of position and value, each taken up and painted before the next one, so that a
    // trail can build up. The position runs from 0.2 to 0.76.
    for (int k = 0; k < 8; ++k) {
        r.setMeter("KSc", "Pos", 0.2f + 0.08f * static_cast<float>(k));
        r.setMeter("KSc", "WVal", std::sin(0.8f * static_cast<float>(k)));
        wave->timer();
        wave->paint(context);
    }

    ScaleCurves record{0x18406070u, 0x10507078u, 0x10305070u, 0x20487f7fu};
    r.rig.vi.view_setParameter(r.id("KSc", "Scal"), &record);
    // Both views are connected to the same record, and setShowVelocity is what tells them apart.
    for (int v = 0; v < 2; ++v) {
        AM_View_Scale4* scale = r.addScale({v == 0 ? 144.0f : 284.0f, 82, 132, 68});
        r.colourAll(scale);
        scale->connectParameterPort(0, r.rig.param("KSc", "Scal"));
        scale->setShowVelocity(v == 1);
        scale->paint(context);
    }
    ASSERT_FALSE(ktest::writePng("step-scale-editors", context).empty());

    // Every editor draws inside its cell over its background; each step mode shows its line, the
    // selected steps and the playing one in their colours.
    const AM_Rect scales[2] = {{144, 82, 132, 68}, {284, 82, 132, 68}};
    // Any pixel outside the six cells that no longer has the fill colour counts, so a view drawing
    // beyond its bounds fails here.
    EXPECT_EQ(ktest::pixelsChangedOutside(
                  context, {cells[0], cells[1], cells[2], {4, 82, 132, 68}, scales[0], scales[1]}, 0x101214),
              0);
    for (const AM_Rect& cell : cells) {
        // A cell has 132 * 68 = 8976 pixels; the limits are low on purpose-free details such as
        // line width, and ask just that the colour is clearly present.
        EXPECT_GT(ktest::pixelsNear(context, cell, 0x1E2228, 2), 500);
        EXPECT_GT(ktest::pixelsToward(context, cell, 0xF0B040, 0x1E2228), 10) << "the selected steps";
        EXPECT_GT(ktest::pixelsToward(context, cell, 0xF04060, 0x1E2228), 4) << "the playing step";
    }
    EXPECT_GT(ktest::pixelsToward(context, {4, 82, 132, 68}, 0xE8EEF4, 0x1E2228), 20)
        << "the newest value of the wave";
    int filled[2] = {};
    for (int v = 0; v < 2; ++v) {
        filled[v] = ktest::pixelsNear(context, scales[v], 0x2A4A6A, 2);
        EXPECT_GT(filled[v], 2000) << "under the curve";
        EXPECT_GT(ktest::pixelsToward(context, scales[v], 0xE8EEF4, 0x2A4A6A), 40) << "the curve's points";
    }
    // Compares the areas under the two curves. If both views drew the same curve the counts would
    // be about equal; abs() leaves open which one is larger.
    EXPECT_GT(std::abs(filled[0] - filled[1]), 200)
        << "the key and the velocity curve are the record's two curves";
}
