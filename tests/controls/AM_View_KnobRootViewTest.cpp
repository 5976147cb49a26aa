// The knob's normed travel in a real editor: a full-range drag covers the given share of the root
// view's height.
#include "controls/AM_View_Knob.h"

#include "gui/AM_RootView.h"
#include "gui/EditorInitRig.h"

#include <gtest/gtest.h>

// The knob is pressed, dragged and released through its own mouse calls, while the editor supplies
// the root view whose height turns a percentage into a distance.
TEST(KnobInAnEditor, NormedTravelCoversTheRangeInAShareOfTheRootViewHeight) {
    kinit::SkinFolder skin;
    kinit::InitEditor editor;
    editor.setSkinFolder(skin.path());
    editor.start();
    AM_RootView* root = editor.manager->getRootView();
    ASSERT_NE(root, nullptr);
    const float h = root->getBounds().height;
    ASSERT_GT(h, 0.0f);
    auto* k = new AM_View_Knob(editor.manager.get(), {0, 0, 48, 48}); // unbound: 0..100 at 50
    root->addChild(k, AM_ViewControl::kAllLayers, false);
    struct TravelCase {
        std::int32_t percent;
        float dy, expected;
    };
    // For 50 percent the full range takes half the height, so 0.05 h is a tenth of 0..100 and 50
    // becomes 60. For 25 percent, 0.25 h downwards asks for -50 and stops at 0. Zero percent falls
    // back to the plain factor: 10 x 0.5 = 5.
    const std::vector<TravelCase> cases = {
        {50, 0.05f * h, 60}, {100, 0.1f * h, 60}, {0, 10, 55}, {25, -0.25f * h, 0}};
    for (const TravelCase& c : cases) {
        const float middle = 50;
        // The knob is unbound and reused, so without this each case would start from the value the
        // last one left.
        k->setPortValue(0, &middle);
        k->normedMouseTravel = c.percent;
        ASSERT_TRUE(k->mouseDown(24, 24, 0));
        k->mouseDrag(24, 24 - c.dy, 0);
        k->mouseUp(24, 24 - c.dy, 0);
        EXPECT_NEAR(k->getValue(), c.expected, 1e-3) << c.percent << " " << c.dy;
    }
}
