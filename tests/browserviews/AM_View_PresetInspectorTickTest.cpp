// The preset inspector in a window-level view manager: the manager's tick runs its layout pass,
// and the inspector leaves the manager's layout clients when it goes.
#include "browserviews/AM_View_PresetInspector.h"
#include "gui/ViewManInputRig.h"

#include <gtest/gtest.h>

namespace {

TEST(AM_View_PresetInspectorTick, TheWindowManagersTickRunsTheLayoutPass) {
    kvm::Editor e;
    const std::size_t before = e.manager->getLayoutClientCount();
    auto* inspector = new AM_View_PresetInspector(e.manager.get(), {0, 0, 200, 100});
    e.top->addChild(inspector, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(e.manager->getLayoutClientCount(), before + 1);
    e.show();
    EXPECT_EQ(inspector->measuringContext(), e.manager->getContext())
        << "it measures with the window's context";

    inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgListChanged, 0, nullptr);
    inspector->setPortValue(AM_View_PresetInspector::kCategory, "");
    ASSERT_TRUE(inspector->isRebuildPending());
    e.manager->onTimer();
    EXPECT_FALSE(inspector->isRebuildPending());
    EXPECT_TRUE(inspector->isRefreshPending()) << "a rebuild pass does nothing else";
    e.manager->onTimer();
    EXPECT_FALSE(inspector->isRefreshPending());

    inspector->unlinkFromTree();
    delete inspector;
    EXPECT_EQ(e.manager->getLayoutClientCount(), before);
    e.manager->onTimer();
}

} // namespace
