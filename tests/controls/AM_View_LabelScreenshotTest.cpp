// A person's look at labels in a stack: a wrapped text, a shortened one, the preset information
// grown to fit, and a spacer line, drawn with DejaVu Sans on a real offscreen context.
#include "layout/AM_View_Label.h"

#include "LabelRig.h"
#include "graphics/PngWriter.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"

#include <gtest/gtest.h>

namespace labelscreenshottest {

TEST(AM_View_LabelScreenshot, AStackOfWrappedTruncatedAndMetaLabelsAndASpacer) {
    // The texts are measured and wrapped with this font, so without it the sizes checked below
    // would mean nothing.
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    klabel::LabelRig r;
    AM_IViewMan* vm = &r.rig.viewMan;
    AM_Colour* paper = r.rig.viewMan.addNamedColour("paper", 0xF4F1E8FF);
    AM_Colour* band = r.rig.viewMan.addNamedColour("band", 0xDDE6F0FF);
    AM_Colour* ink = r.rig.viewMan.addNamedColour("ink", 0x202830FF);
    AM_Colour* rule = r.rig.viewMan.addNamedColour("rule", 0x8090A0FF);

    auto* stack = new AM_Layout::Stack(vm, {0, 0, 240, 260});
    r.root->addChild(stack, AM_ViewControl::kAllLayers, false);
    stack->setScriptPersistent(false);
    stack->setColour(paper, 0);
    stack->setColour(rule, 1);
    stack->setMargins(8, 8);
    stack->setSpacing(6);
    stack->setAlign(AM_Layout::Stack::kAlignMin);

    // Gives each control the band as background and the ink only where a second colour slot
    // exists.
    auto add = [&](AM_ViewControl* c) {
        stack->addChild(c, AM_ViewControl::kAllLayers, false);
        c->setScriptPersistent(false);
        c->setColour(band, 0);
        if (c->getNumColours() > 1) c->setColour(ink, 1);
    };
    // 224 is the stack's width of 240 less a margin of 8 on either side.
    auto* wrapped = new AM_View_Label(vm, {0, 0, 224, 40});
    add(wrapped);
    wrapped->setTextAlignment(AM_FontControl::kAlignLeft);
    wrapped->connectParameterPort(0, r.rig.param("Txt", "Long"));
    r.setText("Txt", "Long",
              "A bound text of up to a hundred characters draws wrapped over the lines it needs.");

    // Twenty characters do not fit into 80 by 14, which forces the shortened form ending in "...".
    auto* truncated = new AM_View_Label(vm, {0, 0, 80, 14});
    add(truncated);
    truncated->connectParameterPort(0, r.rig.param("Txt", "Short"));
    r.setText("Txt", "Short", "Twenty characters!!!");

    auto* spacer = new AM_Layout::Spacer(vm, {0, 0, 224, 8});
    add(spacer);
    // Removes the band that add() has just set, so only the 2-unit line is visible. Colour 1 is
    // the line's.
    spacer->setColour(nullptr, 0);
    spacer->setColour(rule, 1);
    spacer->setLineSize(2);
    spacer->setResizeTypeH(AM_Layout::ResizeSetable::kFlexible);

    r.setText("PCore", "MetaD", "A warm pad with a slow attack.");
    r.setText("PCore", "MetaH", "Mod wheel opens the filter.");
    r.setText("PCore", "MetaA", "Korvane");
    r.setText("PCore", "MetaCat", "Pad");
    auto* meta = new AM_View_Label(vm, {0, 0, 224, 12});
    add(meta);
    meta->setTextAlignment(AM_FontControl::kAlignLeft);
    // Set last, once the four preset texts are in place and the label belongs to the stack.
    meta->readProperty("metaDisplay", 0, "yes");

    AM_AGG_Context context(240, 260);
    context.clear();
    const AM_Rect all{0, 0, 240, 260};
    // The first paint comes before the timer loop; the label then adjusts its height tick by tick.
    // The picture that is kept comes from the second paint.
    stack->paintTree(context, all, true, false, false);
    // The bound of 40 keeps a label that never settles from hanging the test; the expectation
    // after the loop reports it instead.
    for (int tick = 0; tick < 40 && meta->wantsTimer(); ++tick)
        meta->timer();
    EXPECT_FALSE(meta->wantsTimer());
    // The label's height has changed since the first paint, so the stack has to place its children
    // again.
    AM_Layout::Base::invalidateLayout(stack);
    context.clear();
    stack->paintTree(context, all, true, false, false);

    EXPECT_EQ(truncated->getShownText().substr(truncated->getShownText().size() - 3), "...");
    // It started 12 high, so more than 40 shows that it grew by several lines.
    EXPECT_GT(meta->getBounds().height, 40.0f);
    EXPECT_FLOAT_EQ(spacer->getBounds().width, 224.0f) << "flexible across the stack";
    EXPECT_FALSE(ktest::writePng("layout-labels", context).empty());
}

} // namespace labelscreenshottest
