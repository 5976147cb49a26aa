// A picture for a person to look at: the editor in point mode with a selection, the curve fill
// and the morph curve, an editor in draw mode, and a strip attached to the first editor.
#include "editors/AM_View_Multipoint.h"

#include "MultipointRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace multipointscreenshottest {

using namespace AM_Multipoint;

// The checks cover only that the strip finishes its redraws and that a picture is written; how the
// editors look is left to the viewer.
TEST(MultipointScreenshot, PointModeDrawModeAndAnAttachedStrip) {
    kmp::EditorRig rig;
    auto& vm = rig.viewMan;
    // The index in this array is the colour slot passed to setColour(), so the order matters, and
    // the null entry keeps slot 4 without a colour.
    AM_Colour* slots[] = {vm.addNamedColour("bg", 0x1C2430FF),
                          vm.addNamedColour("border", 0x5A6B80FF),
                          vm.addNamedColour("dot", 0xE8E8E8FF),
                          vm.addNamedColour("line", 0x7FD0FFFF),
                          nullptr,
                          vm.addNamedColour("sel", 0xFFA020FF),
                          vm.addNamedColour("morph", 0xC070FFFF),
                          vm.addNamedColour("fill", 0x2F5A7AFF)};
    vm.addNamedColour("trans black", 0x00000060);
    vm.addNamedColour("grey", 0x808080FF);
    vm.addNamedColour("orange", 0xFF9000FF);
    vm.addNamedColour("yellow", 0xFFE040FF);

    AM_View_Multipoint* points = rig.add(new AM_View_Multipoint(&vm, {10, 10, 400, 160}));
    AM_View_Multipoint* drawn = rig.add(new AM_View_Multipoint(&vm, {10, 200, 400, 160}));
    for (int i = 0; i < 8; ++i)
        points->setColour(slots[i], i), drawn->setColour(slots[i], i);
    // Only the first editor is connected to parameters. The second gets its mode and samples
    // directly.
    points->connectParameterPort(0, rig.param("Curve"));
    points->connectParameterPort(2, rig.param("Select"));

    // Wave 0: 8 smooth points with one peak; wave 1 a flatter variant for the morph.
    PointSet set;
    setDefault(set);
    const float ys[8] = {0.0f, -0.7f, -0.2f, 0.6f, 0.9f, 0.1f, -0.4f, 0.3f};
    set.pointCount = 8;
    for (int w = 0; w < kWaves; ++w)
        for (int i = 0; i < 8; ++i) {
            // Points lie at 0, 0.125 and so on up to 0.875; x = 1 belongs to the wrap copy of
            // point 0.
            set.xPos[w][i] = static_cast<float>(i) / 8.0f;
            set.yPos[w][i] = ys[i] * (w == 0 ? 1.0f : 0.4f);
            set.inShape[w][i] = set.outShape[w][i] = i == 4 ? -1.0f : kSmooth;
        }
    points->setPortValue(0, &set);
    // The parameter counts waves from 1, so 1.4 is position 0.4.
    const float select = 1.4f; // wave 0, morph 40 % toward wave 1
    points->setPortValue(2, &select);
    points->setPointSelected(2, true);
    points->setPointSelected(3, true);

    const float draw = 2;
    drawn->setPortValue(3, &draw);
    for (int k = 0; k < kSamples; ++k) {
        const float phase = 6.2831853f * static_cast<float>(k) / kSamples;
        // The amplitudes add up to at most 0.95, which keeps the curve inside -1..1.
        drawn->editWaveTable().samples[0][k] = 0.8f * std::sin(phase) + 0.15f * std::sin(5 * phase);
        drawn->editWaveTable().samples[1][k] = 0.5f * std::sin(2 * phase);
    }

    kmp::RecordingStrip* strip = rig.add(new kmp::RecordingStrip(&vm, {10, 176, 400, 18}));
    // The strip finds its editor by name, so the editor must exist before this property is read.
    strip->readProperty("clientmultipoint", 1, points->getName());
    strip->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The strip redraws in portions on its timer. Painting before the dirty count reaches 0 would
    // show an unfinished strip.
    for (int i = 0; i < 60; ++i)
        strip->timer();
    EXPECT_EQ(strip->getDirtyCount(), 0);

    // The lower editor ends at x 410 and y 360, so this size leaves a margin of 10 on the right
    // and at the bottom.
    AM_AGG_Context context(420, 370);
    context.clear();
    points->paint(context);
    strip->paint(context);
    drawn->paint(context);
    EXPECT_FALSE(ktest::writePng("multipoint-strip", context).empty());
}

} // namespace multipointscreenshottest
