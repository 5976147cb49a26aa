// A person's look at the multi-stage editor with a shaded second envelope, the segment envelope
// (overview with a hexagon clip and a magnifier) and the multi-XY pad, drawn on a real context.
#include "editors/AM_View_MultiStage.h"
#include "editors/AM_View_MultiXY.h"
#include "editors/AM_View_SegmentEnvelope.h"

#include "EditorRig.h"
#include "graphics/PixelCount.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

namespace envelopescreenshottest {

// Drives three kinds of envelope and pad editors with data and mouse events, paints them into one
// context and checks the result by pixel colour. The function here declares the module whose
// parameters feed them: blocks for the envelopes and plain floats for the pad. The test connects
// the ports, delivers the envelope data with arrive(), and then clicks in the segment overview to
// pick the segment its magnifier shows. Painting comes last, so the picture shows the state after
// the data and the events.
void buildAll(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(
        &e, "Ed: Editors",
        {ParameterInfo("M1", "MSEG One", 1284, 0, 560, 0, ""),
         ParameterInfo("M2", "MSEG Two", 1284, 0, 560, 0, ""),
         ParameterInfo("Seg", "Segments", AM_ParamKind::kComplex, 0, 904, 0, ""),
         ktest::intParam("F", "Focus", 0, 3, 0), ktest::floatParam("X1", "X1", 0, 1, 0.3f),
         ktest::floatParam("Y1", "Y1", 0, 1, 0.7f), ktest::floatParam("X2", "X2", 0, 1, 0.7f),
         ktest::floatParam("Y2", "Y2", 0, 1, 0.4f), ktest::floatParam("X3", "X3", 0, 1, 0.5f),
         ktest::floatParam("Y3", "Y3", 0, 1, 0.2f)}));
}

TEST(EnvelopeEditorsScreenshot, MultiStageSegmentEnvelopeAndMultiXY) {
    keditor::EditorRig r{buildAll};
    auto& vm = r.viewMan;
    AM_Colour* paper = vm.addNamedColour("paper", 0x1C2128FF);
    AM_Colour* strip = vm.addNamedColour("strip", 0x2C3440FF);
    AM_Colour* loop = vm.addNamedColour("loop", 0x4F6D8AFF);
    AM_Colour* grid = vm.addNamedColour("grid", 0x3A4350FF);
    AM_Colour* line = vm.addNamedColour("line", 0x8FD3FFFF);
    AM_Colour* shade = vm.addNamedColour("shade", 0x8FD3FF55);
    AM_Colour* fill = vm.addNamedColour("fill", 0x8FD3FF30);
    AM_Colour* dot = vm.addNamedColour("dot", 0xFFFFFFFF);
    AM_Colour* accent = vm.addNamedColour("accent", 0xFFB347FF);
    AM_Colour* text = vm.addNamedColour("text", 0xA0AAB8FF);

    auto* ms = r.add(new AM_View_MultiStage(&vm, {10, 10, 300, 140}));
    ms->connectParameterPort(0, r.param("Ed", "M1"));
    ms->connectParameterPort(1, r.param("Ed", "M2"));
    const std::pair<int, AM_Colour*> msColours[] = {
        {AM_View_MultiStage::kBackground, strip}, {AM_View_MultiStage::kBorder, grid},
        {AM_View_MultiStage::kDot, dot},          {AM_View_MultiStage::kLine, line},
        {AM_View_MultiStage::kText, text},        {AM_View_MultiStage::kSelectDot, accent},
        {AM_View_MultiStage::kGrid, grid},        {AM_View_MultiStage::kLoopRegion, loop},
        {AM_View_MultiStage::kShadeEnv, shade},   {AM_View_MultiStage::kLoopPoint, accent},
        {AM_View_MultiStage::kPhaseLine, accent}, {AM_View_MultiStage::kFill, fill}};
    // Line and shade share one hue at different opacities, so the second envelope stays distinct
    // from the edited one.
    for (auto [slot, colour] : msColours)
        ms->setColour(colour, slot);
    MSEGEnvelope a;
    // Six segments need seven points. The loop from 2 to 4 lies inside the envelope, which leaves
    // stages before and after the loop region to look at.
    a.numSegments = 6, a.loopStart = 2, a.loopEnd = 4;
    const float xs[] = {0, 1.5f, 4, 7, 9, 12, 15}, levels[] = {0, 1, 0.6f, 0.75f, 0.3f, 0.5f, 0};
    const float shapesA[] = {0, 0.6f, 0, -0.5f, 0, 0}, shapesB[] = {-0.6f, 0, 0.4f, 0, -0.3f, 0.7f};
    // The shape arrays have one entry per segment, so the last point, index 6, takes zeros instead
    // of reading past their end.
    for (int i = 0; i <= 6; ++i)
        a.points[i] = {xs[i], levels[i], i < 6 ? shapesA[i] : 0, i < 6 ? shapesB[i] : 0};
    r.arrive("Ed", "M1", &a);
    MSEGEnvelope b; // the default, shaded behind
    // Changes just the levels and keeps the default positions: even points go to 0.45 and odd ones
    // to 0.2, a zigzag that is easy to tell from the first envelope.
    for (int i = 0; i <= 16; ++i)
        b.points[i].level = i % 2 ? 0.2f : 0.45f;
    r.arrive("Ed", "M2", &b);
    char bit1[] = "MSEG1", bit2[] = "MSEG2";
    ms->receiveMessage(nullptr, AM_View_MultiStage::kMsgModulatorUsage, 1, bit1);
    ms->receiveMessage(nullptr, AM_View_MultiStage::kMsgModulatorUsage, 1, bit2);

    auto* seg = r.add(new AM_View_SegmentEnvelope(&vm, {10, 160, 300, 64}));
    // This one is not connected to a parameter; it is tied to the overview through setMagnifier
    // below.
    auto* mag = r.add(new AM_View_SegmentEnvelope(&vm, {10, 232, 300, 64}));
    seg->connectParameterPort(0, r.param("Ed", "Seg"));
    for (AM_View_SegmentEnvelope* c : {seg, mag}) {
        c->setColour(strip, AM_View_SegmentEnvelope::kBackground);
        c->setColour(grid, AM_View_SegmentEnvelope::kSeglineLeft);
        c->setColour(line, AM_View_SegmentEnvelope::kLine);
        c->setColour(accent, AM_View_SegmentEnvelope::kLineSelected);
        c->setColour(text, AM_View_SegmentEnvelope::kTool);
    }
    seg->hexagonClip = 6;
    SegmentEnvelopeData d;
    // Fills every fourth segment, from 0 to 28, with a different mix. Segment 8, picked further
    // down, gets i / 4 = 2 and so wave type 2, shape -0.2 and ratchet 1.8. Its level falls from
    // 0.9 to 0.1.
    for (int i = 0; i < 32; i += 4) {
        d.waveType[i] = (i / 4) % 3;
        d.shape[i] = -0.6f + 0.2f * static_cast<float>(i / 4);
        d.ratchet[i] = 1.0f + 0.4f * static_cast<float>(i / 4);
        d.endLevel[i] = 0.1f;
        d.startLevel[i] = 0.9f;
    }
    d.active[10] = 1;
    r.arrive("Ed", "Seg", &d);
    // Attached before the click, so that the pick has a magnifier to go to.
    seg->setMagnifier(mag);
    // Asks the view for the place of segment 8 instead of computing it, so the click follows the
    // layout.
    const AM_Rect picked = seg->segmentRect(8);
    // Pressed and released at the same point, three quarters across the segment and 40 pixels down
    // the 64 pixel high view: a click and not a drag.
    seg->mouseDown(picked.x + picked.width * 0.75f, picked.y + 40, 0);
    seg->mouseUp(picked.x + picked.width * 0.75f, picked.y + 40, 0);
    // Moves the pointer on to segment 20 without a button. The magnifier must still report step 8
    // afterwards, so hovering must not change the pick.
    seg->mouseMoved(seg->segmentRect(20).x + 4, 200);

    auto* xy = r.add(new AM_View_MultiXY(&vm, {330, 10, 128, 128}));
    xy->connectParameterPort(AM_View_MultiXY::kFocusPort, r.param("Ed", "F"));
    const char* names[3][2] = {{"X1", "Y1"}, {"X2", "Y2"}, {"X3", "Y3"}};
    // A point takes one port for x and one for y. The port numbers come from xPort and yPort, so
    // the test does not depend on how they are laid out.
    for (int i = 0; i < 3; ++i) {
        xy->connectParameterPort(AM_View_MultiXY::xPort(i), r.param("Ed", names[i][0]));
        xy->connectParameterPort(AM_View_MultiXY::yPort(i), r.param("Ed", names[i][1]));
    }
    xy->setColour(line, 0);
    xy->setColour(accent, 1);

    // Room for the outermost edges, 330 + 128 = 458 to the right and 232 + 64 = 296 at the bottom,
    // with a margin left over for the check on stray pixels.
    AM_AGG_Context context(470, 306);
    context.clear();
    context.setColour(paper);
    context.fillRect({0, 0, 470, 306});
    context.setColour(strip);
    // The test gives the pad no background colour, so its area is filled here with the strip
    // colour. The last check measures every control against that same colour, 0x2C3440.
    context.fillRect({330, 10, 128, 128});
    // The list type is spelled out because the four pointers have different types and need the
    // common base.
    for (AM_ViewControl* c : std::initializer_list<AM_ViewControl*>{ms, seg, mag, xy})
        c->paint(context);
    ASSERT_FALSE(ktest::writePng("envelopes-multixy", context).empty());
    EXPECT_EQ(mag->getMagnifyStep(), 8);

    // Each editor draws inside its bounds: its curve in the line colour, the loop region, the
    // picked segment and the focused point in the accent.
    EXPECT_EQ(ktest::pixelsChangedOutside(
                  context, {ms->getBounds(), seg->getBounds(), mag->getBounds(), xy->getBounds()}, 0x1C2128),
              0);
    // A control appears once for each colour it has to show; the text names the part in the
    // failure message.
    const struct {
        const char* what;
        AM_ViewControl* control;
        std::uint32_t rgb;
    } drawn[] = {{"the stages", ms, 0x8FD3FF},
                 {"the loop region", ms, 0x4F6D8A},
                 {"the segments", seg, 0x8FD3FF},
                 {"the picked segment", seg, 0xFFB347},
                 {"the magnified segment", mag, 0x8FD3FF},
                 {"the pad's points", xy, 0x8FD3FF},
                 {"the focused point", xy, 0xFFB347}};
    // Counts inside the bounds of the control, so the line colour of one editor cannot satisfy the
    // check of another.
    for (const auto& d : drawn)
        EXPECT_GT(ktest::pixelsToward(context, d.control->getBounds(), d.rgb, 0x2C3440), 20) << d.what;
}

} // namespace envelopescreenshottest
