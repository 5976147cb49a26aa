// A person's look at a display, two info displays (a preset name and a running job) and a modal
// box over them, drawn with DejaVu Sans through a real view manager into display-info-box.png.
#include "controls/AM_View_Display.h"
#include "controls/AM_View_InfoDisplay.h"

#include "LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_View_SimpleMessageBox.h"
#include "layout/ModalBoxRig.h"
#include "soundsets/SharedProgress.h"

#include <gtest/gtest.h>

namespace displayinfoboxscreenshottest {

TEST(AM_DisplayInfoBoxScreenshot, ADisplayTwoInfoDisplaysAndABox) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    klabel::FallbackFont font;
    kmodal::BoxRig rig;
    AM_ViewMan* vm = rig.manager;
    rig.top->setColour(vm->findColour("greyC0"), 0);
    auto place = [&](AM_ViewControl* c, const AM_Rect& r) {
        c->setBounds(r);
        rig.top->addChild(c, AM_ViewControl::kAllLayers, false);
        c->setScriptPersistent(false);
        c->setVisible(true, AM_ViewControl::kAllLayers, false);
        c->setColour(vm->findColour("grey40"), 0);
        c->setColour(vm->findColour("orange"), 1);
        c->setColour(vm->findColour("white"), 2);
    };
    auto* display = new AM_View_Display(vm);
    display->setValueList({{0, "Saw Down"}, {1, "Square"}});
    place(display, {20, 20, 96, 16});
    display->setFontSize(11);

    auto* named = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(vm));
    place(named, {20, 50, 240, 40});
    named->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPresetPath, 0, const_cast<char*>("Warm Pad"));
    auto* busy = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(vm));
    place(busy, {20, 100, 240, 40});
    auto job = std::make_shared<SharedProgress>();
    job->addMessage("Installing soundset");
    job->setTotal(5);
    job->setCurrent(2);
    job->setFraction(40.0f);
    std::shared_ptr<AM_FileArchive::Progress> shared = job;
    busy->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPostProgress, 0, &shared);
    busy->timer();

    rig.manager->queueModal(std::make_unique<AM_View_WavetableFileMissingMessageBox>(vm, "/tables/Grit.wav"));
    rig.manager->onTimer();
    ASSERT_NE(rig.manager->getCurrentMessageBox(), nullptr);

    AM_AGG_Context context(400, 300);
    context.clear();
    rig.top->paintTree(context, {0, 0, 400, 300}, true, false, false);
    // The blocker lies in a z-layer: the manager draws it after the tree, so does the test.
    rig.find(AM_View_BaseModalMessageBox::kBlockerName)->paintTreeUnclipped(context, false);
    EXPECT_EQ(busy->getPaintedTexts().front(), "job|2/5:Installing soundset");
    EXPECT_EQ(named->getPaintedTexts().back(), "name|Warm Pad");
    EXPECT_FALSE(ktest::writePng("display-info-box", context).empty());
}

} // namespace displayinfoboxscreenshottest
