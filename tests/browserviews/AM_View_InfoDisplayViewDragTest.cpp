// Drags from the browser views reach the info display through the window's drag content: one from
// a view of the list "Presets" loads, one from a view of another list is refused.
#include "BrowserViewsRig.h"

#include "browser/ModulePresetList.h"
#include "controls/AM_View_InfoDisplay.h"
#include "platform/AM_DragSessionWin.h"

#include <gtest/gtest.h>

namespace infodisplayviewdragtest {

using namespace kbv;

// A browser view of some other list that drags the given items.
struct OtherView final : AM_GuiClipboard::Initiator, PresetListDragSource {
    AM_Clipboard::Content items;
    void fillContent(AM_GuiClipboard::Clipboard& content, int32_t, void*) override {
        PresetViewDrags::toWindowContent(items, content);
    }
    uint32_t getAllowedActions() const override { return 55; }
    std::string sourceName() const override { return "Elsewhere"; }
};

TEST(AM_View_InfoDisplayViewDrag, WindowDragsFromTheListViewLoadAndOthersAreRefused) {
    ViewsLibrary lib(3);
    lib.select("\\Local\\Pads");
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 200, 100});
    auto* info = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&r.rig.viewMan));
    info->setBounds({0, 120, 200, 24});
    r.root->addChild(info, AM_ViewControl::kAllLayers, false);
    info->setScriptPersistent(false);
    paintOf(*s);
    ModulePresetList& list = lib.list();
    list.addToSelection(&list.entries()[1], false);
    // A preset of this product's sub-product, as the drop's check wants it.
    ktest::writeFile(lib.pad(1), "#AM=Solo\n#Vers=1A2B\n#cm=main\n#cm=PCore\nSBase=7\n");

    AM_DragDrop::SessionCoreWin core;
    AM_DragDrop::Session session(core);
    core.content.initiator = s;
    s->fillContent(core.content, 1, nullptr);
    core.allowedEffects = s->getAllowedActions();
    info->dragOver(session);
    EXPECT_EQ(core.currentDropInfo.message, "Load Preset");
    ASSERT_TRUE(info->drop(session)) << (lib.main->vm.boxes.empty() ? "" : lib.main->vm.boxes.back().second);
    EXPECT_EQ(list.currentName(), "Pad 001");

    OtherView other;
    list.toClipboardItems({lib.pad(2)}, other.items);
    core.content.clear();
    core.content.initiator = &other;
    other.fillContent(core.content, 1, nullptr);
    core.allowedEffects = 55;
    info->dragOver(session);
    EXPECT_EQ(core.currentDropInfo.message, "Not Allowed");
    EXPECT_FALSE(info->drop(session));
    EXPECT_EQ(list.currentName(), "Pad 001");
    // The same items from outside the editor (no initiator) load.
    core.content.initiator = nullptr;
    info->dragOver(session);
    EXPECT_EQ(core.currentDropInfo.message, "Load Preset");
}

} // namespace infodisplayviewdragtest
