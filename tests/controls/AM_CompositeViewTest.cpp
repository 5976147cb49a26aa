// The graphic adjustment view: stepping through the view manager's graphics, the adjustment ports
// and the controls connected to them, copying, pasting and resetting adjustments, the remembered
// graphic, and drawing a graphic fitted into the bounds.
#include "controls/DesignerRig.h"

#include "controls/AM_CompositeView.h"
#include "controls/AM_View_Slider.h"
#include "layout/AM_View_Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kdesign::Editor;

namespace {

// Drives one composite view inside a small editor by every route the tests need: direct calls,
// keys, clicks, port values, port messages and menu commands. CompositeRig builds the editor,
// three solid graphics, the view and its label, while PortStub stands at the far end of a port
// connection and records what the view sends out. Adjustments live in the graphics, so the tests
// set them through the view's ports and read them back from the graphic. The copied adjustments
// belong to the view class and outlive a single rig.
const std::int32_t kStubTypes[] = {1};
const AM_ViewPortDescriptor kStubPorts[1] = {{0, "value", 1, kStubTypes}};

// A control with one port that records what it is set to (not a slider).
class PortStub : public AM_ViewControl {
public:
    PortStub(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
        // Registers the one port and leaves every other count at zero; without it getPort(0) would
        // have nothing to hand to the view's connections.
        setupColoursAndGraphics(0, 1, kStubPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "PortStub"; }
    void setPortValue(int32_t n, const void* value) override {
        // The value is read as a float, so callers must pass a non-null pointer to one. The record
        // is made before the base class handles the value.
        values.push_back(*static_cast<const float*>(value));
        AM_ViewControl::setPortValue(n, value);
    }
    std::vector<float> values;
};

struct CompositeRig {
    CompositeRig() {
        // The copied adjustments are static, shared by every view. Left over from an earlier test
        // they would enable Paste where a test expects it disabled.
        AM_CompositeView::forgetCopiedAdjustments();
        wide = e.solid("wide", 0xff0000ffu, 400, 200);
        second = e.solid("second", 0x00ff00ffu, 20, 20);
        last = e.solid("last", 0x0000ffffu, 20, 20);
        view = e.add<AM_CompositeView>({0, 0, 200, 200});
        // As a child of the view, the label receives the name of the current graphic.
        label = e.add<AM_View_Label>({0, 0, 100, 12}, view);
        e.show();
    }
    AM_Graphic* lastOfList() const {
        AM_Graphic* g = e.manager->getGraphicList();
        // Returns null for an empty list. The cast also gives null for a sibling that is not a
        // graphic, which ends the loop with null as well.
        while (g && g->getNextSibling())
            g = dynamic_cast<AM_Graphic*>(g->getNextSibling());
        return g;
    }
    void menu(const std::string& choice = {}) {
        // The choice is handed to the manager before the press that opens the menu. Without a
        // choice the menu is merely opened, so that its items can be inspected.
        if (!choice.empty()) e.manager->choose(choice);
        e.press(100, 100, 2);
        e.release(100, 100);
    }
    // The editor comes first; the pointers below do not own what they point to.
    Editor e;
    kdesign::SolidGraphic *wide = nullptr, *second = nullptr, *last = nullptr;
    AM_CompositeView* view = nullptr;
    AM_View_Label* label = nullptr;
};

} // namespace

TEST(CompositeView, NextAndPreviousWalkTheGraphicListAndWrapWithoutACurrentGraphic) {
    CompositeRig r;
    r.view->nextGraphic();
    EXPECT_EQ(r.view->getCurrentGraphic(), r.e.manager->getGraphicList());
    // The step back also has to start without a current graphic, and the first view already has
    // one, so a second rig is needed.
    CompositeRig q;
    q.view->previousGraphic();
    EXPECT_EQ(q.view->getCurrentGraphic(), q.lastOfList());
    EXPECT_STREQ(q.label->getText(), q.last->getName());
    q.view->nextGraphic(); // past the end: the first again
    EXPECT_EQ(q.view->getCurrentGraphic(), q.e.manager->getGraphicList());
    q.view->chooseGraphic(q.second);
    // Key 29 steps forward and 28 back: second to last, then over second to wide.
    EXPECT_TRUE(q.view->handleValueKey(29, 0));
    EXPECT_EQ(q.view->getCurrentGraphic(), q.last);
    EXPECT_TRUE(q.view->handleValueKey(28, 0));
    EXPECT_TRUE(q.view->handleValueKey(28, 0));
    EXPECT_EQ(q.view->getCurrentGraphic(), q.wide);
    // A key the view does not use is reported as not handled.
    EXPECT_FALSE(q.view->handleValueKey('a', 0));
    // A click steps on; so do the listener ports, for values other than 0.
    q.e.press(100, 100);
    q.e.release(100, 100);
    EXPECT_EQ(q.view->getCurrentGraphic(), q.second);
    const float one = 1.0f, zero = 0.0f;
    // A value of 0 leaves second current; the 1 on the other port then steps back to wide.
    q.view->listenerValueChanged(AM_CompositeView::kNextGraphic, &zero);
    EXPECT_EQ(q.view->getCurrentGraphic(), q.second);
    q.view->listenerValueChanged(AM_CompositeView::kPrevGraphic, &one);
    EXPECT_EQ(q.view->getCurrentGraphic(), q.wide);
}

TEST(CompositeView, AdjustmentPortsSetTheCurrentGraphicAndConnectedControlsFollow) {
    CompositeRig r;
    auto* exposure = r.e.add<PortStub>({220, 0, 20, 20});
    auto* hue = r.e.add<PortStub>({220, 30, 20, 20});
    // The view's ports for adjustments start at kFirstAdjustment, so adjustment 3 is three ports
    // further on.
    r.view->setExtPortConnection(AM_CompositeView::kFirstAdjustment + 0, exposure->getPort(0));
    r.view->setExtPortConnection(AM_CompositeView::kFirstAdjustment + 3, hue->getPort(0));
    const float v = 2.5f;
    r.view->listenerValueChanged(AM_CompositeView::kFirstAdjustment, &v); // no graphic: nothing stored
    EXPECT_EQ(r.wide->getAdjustment(0), 0.0f);
    r.view->chooseGraphic(r.wide);
    // Exactly one value: neither the connection nor the call without a graphic reached the stub,
    // and choosing the graphic sent its stored 0.
    ASSERT_EQ(exposure->values.size(), 1u);
    EXPECT_EQ(exposure->values.back(), 0.0f);
    ktest::LogCapture log;
    // The message names the sender and its port 0; the view finds its own connected port, number 4
    // in the log line, and stores the value in the graphic.
    r.view->receiveMessage(exposure, AM_ViewControl::kMsgPortValue, 0, const_cast<float*>(&v));
    EXPECT_EQ(r.wide->getAdjustment(0), 2.5f);
    EXPECT_TRUE(log.contains("AM_CompositeView::listenerValueChanged 4 2.5"));
    const float degrees = 90.0f;
    r.view->listenerValueChanged(AM_CompositeView::kFirstAdjustment + 3, &degrees);
    EXPECT_EQ(r.wide->getAdjustment(3), 90.0f);
    // Going away and back makes the view send the values again, which proves that they were kept
    // in the graphic.
    r.view->chooseGraphic(r.second);
    r.view->chooseGraphic(r.wide);
    EXPECT_EQ(exposure->values.back(), 2.5f);
    EXPECT_EQ(hue->values.back(), 90.0f);
    r.view->chooseGraphic(nullptr);
    EXPECT_EQ(hue->values.back(), 0.0f); // the default without a graphic
}

TEST(CompositeView, ConnectedSlidersTakeTheAdjustmentsRanges) {
    CompositeRig r;
    struct Case {
        int adjustment;
        float minimum, maximum;
    };
    const Case cases[] = {{0, -12, 12}, {1, -50, 50},   {2, -2, 2},
                          {3, 0, 360},  {4, -100, 100}, {5, -100, 100}};
    std::vector<AM_View_Slider*> sliders;
    for (const Case& c : cases) {
        // The sliders are pushed in the order of their adjustment numbers, which lets the checks
        // below use that number as an index.
        sliders.push_back(
            r.e.add<AM_View_Slider>({220.0f + 25.0f * static_cast<float>(c.adjustment), 0, 24, 103}));
        r.view->setExtPortConnection(AM_CompositeView::kFirstAdjustment + c.adjustment,
                                     sliders.back()->getPort(0));
    }
    // Set before the graphic is chosen, because choosing is what sends the value on. It lies
    // inside the range of -50 to 50 and arrives unclamped.
    r.wide->setAdjustment(1, -20.0f);
    r.view->chooseGraphic(r.wide);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adjustment);
        EXPECT_EQ(sliders[static_cast<std::size_t>(c.adjustment)]->getMinimum(), c.minimum);
        EXPECT_EQ(sliders[static_cast<std::size_t>(c.adjustment)]->getMaximum(), c.maximum);
    }
    EXPECT_EQ(sliders[1]->getValue(), -20.0f);
    EXPECT_EQ(sliders[2]->getValue(), 0.0f);
}

TEST(CompositeView, PasteIsDisabledBeforeACopyAndCopyPasteResetMoveAllSix) {
    CompositeRig r;
    r.view->chooseGraphic(r.wide);
    r.menu();
    // With nothing copied and an unadjusted graphic, both Paste and Copy are disabled.
    EXPECT_EQ(r.e.manager->find("Paste Adjustments")->flags & AM_ViewMenuItem::kDisabled,
              AM_ViewMenuItem::kDisabled);
    EXPECT_EQ(r.e.manager->find("Copy Adjustments")->flags & AM_ViewMenuItem::kDisabled,
              AM_ViewMenuItem::kDisabled);
    // Sends the command past the disabled menu item. The command number sits above the low 16
    // bits, and pasting must still change nothing.
    r.view->handleEditCommand(0, 0, 0, true, AM_CompositeView::kCmdPasteAdjustments << 16 | 5u, nullptr);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.wide->getAdjustment(k), 0.0f);

    // Six different values, 1 to 6, so that a swapped or missing adjustment shows.
    for (int k = 0; k < 6; ++k)
        r.wide->setAdjustment(k, static_cast<float>(k + 1));
    r.menu("Copy Adjustments");
    EXPECT_TRUE(AM_CompositeView::hasCopiedAdjustments());
    r.view->chooseGraphic(r.second);
    // The menu is opened again because the item states depend on the graphic that is current now.
    r.menu();
    EXPECT_EQ(r.e.manager->find("Paste Adjustments")->flags & AM_ViewMenuItem::kDisabled, 0u);
    EXPECT_NE(r.e.manager->find("Reset Adjustments")->flags & AM_ViewMenuItem::kDisabled, 0u);
    r.menu("Paste Adjustments");
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.second->getAdjustment(k), static_cast<float>(k + 1));
    r.menu("Reset Adjustments");
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.second->getAdjustment(k), 0.0f);
    // Resetting second leaves the values of wide, from which they were copied, as they were.
    EXPECT_EQ(r.wide->getAdjustment(5), 6.0f);
}

TEST(CompositeView, CopyGraphicIsRememberedUntilTheGraphicGoes) {
    CompositeRig r;
    r.view->chooseGraphic(r.second);
    r.menu("Copy Graphic");
    EXPECT_EQ(r.view->getCopiedGraphic(), r.second);
    r.view->chooseGraphic(r.wide);
    r.menu("Edit Copied");
    EXPECT_EQ(r.view->getCurrentGraphic(), r.second);
    ktest::LogCapture log;
    // Here the graphic itself comes along as the pointer, and the view makes it current.
    r.view->handleEditCommand(0, 0, 0, true, 4u, r.last); // from the graphics menu
    EXPECT_TRUE(log.contains("setting EditGraphic: last"));
    EXPECT_EQ(r.view->getCurrentGraphic(), r.last);
    r.view->chooseGraphic(r.second);
    // At this point second is both the current and the copied graphic, so its deletion has to
    // clear both pointers. The rig's own pointer dangles afterwards and must not be used.
    r.second->unlink();
    delete r.second;
    EXPECT_EQ(r.view->getCopiedGraphic(), nullptr);
    EXPECT_EQ(r.view->getCurrentGraphic(), nullptr);
    r.menu("Edit Copied"); // nothing current: the adjustment items are not offered
    EXPECT_EQ(r.e.manager->find("Edit Copied"), nullptr);
    // The command is sent although the menu no longer offers it; with no copied graphic it must
    // leave the view empty.
    r.view->handleEditCommand(0, 0, 0, true, AM_CompositeView::kCmdEditCopied << 16 | 5u, nullptr);
    EXPECT_EQ(r.view->getCurrentGraphic(), nullptr);
}

// 400 x 200 into 200 x 200 gives a scale of 0.5, hence 200 x 100 with 50 rows of background above
// and below: the graphic covers rows 50 to 149.
TEST(CompositeView, AWideGraphicIsFittedToTheWidthAndCentredOnGrey) {
    CompositeRig r;
    const float grey = 0.5f;
    r.view->listenerValueChanged(AM_CompositeView::kBackground, &grey);
    r.view->chooseGraphic(r.wide);
    r.e.paint();
    const uint32_t background = r.e.pixel(100, 45);
    EXPECT_EQ(background >> 24, 0xffu);
    EXPECT_NEAR(kfilter::channel(background, 8), 128, 1);
    EXPECT_EQ(r.e.pixel(100, 49), background);
    // The solid was given as red, green, blue, alpha, while the pixel reads back with alpha on
    // top: 0xff0000ff becomes 0xffff0000.
    EXPECT_EQ(r.e.pixel(100, 50), 0xffff0000u);
    EXPECT_EQ(r.e.pixel(0, 149), 0xffff0000u);
    EXPECT_EQ(r.e.pixel(199, 100), 0xffff0000u);
    EXPECT_EQ(r.e.pixel(100, 150), background);
    // Taking back() of an empty vector is undefined, so the test stops here if nothing was drawn.
    ASSERT_FALSE(r.wide->draws.empty());
    EXPECT_EQ(r.wide->draws.back().rect.width, 200.0f);
    EXPECT_EQ(r.wide->draws.back().rect.height, 100.0f);
}
