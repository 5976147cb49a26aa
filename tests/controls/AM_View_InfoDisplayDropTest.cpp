// Presets dropped on the info display: the feedback over a real list and database, and the drop
// that loads the file as it is or after copying it into the selected file folder.
#include "controls/AM_View_InfoDisplay.h"

#include "LabelRig.h"
#include "browser/AM_ClipboardItem.h"
#include "browser/BrowserLibrary.h"
#include "browser/BrowserTestSupport.h"
#include "browser/ClipboardDragItem.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace infodisplaydroptest {

namespace fs = std::filesystem;

// Both dragged files get this same text, so the tests tell them apart by file name.
constexpr const char* kPreset = "#AM=Solo\n#Vers=1A2B\n#cm=main\n#cm=PCore\nSBase=7\n";

// Joins two worlds: a preset list over a database and library folder on one side, the info display
// in a control rig on the other. The order of the members matters, since the list needs vm, root
// and info need rig, and the session refers to core.
struct DropRig {
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    klabel::FallbackFont font;
    kvc::ControlRig rig{klabel::buildTextModules};
    kvc::TestControl* root = rig.makeRoot();
    AM_View_InfoDisplay* info = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&rig.viewMan));
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session{core};

    // The library folder hangs as "User" under the list's root, and the list hears of database
    // updates. The display finds the list as "Presets" through rig.vi; without that entry it has
    // nothing to load with and refuses each drop.
    explicit DropRig(bool withList = true) {
        auto* top = static_cast<PresetFolder*>(list.createRootFolder());
        top->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
        list.setDatabase(lib.shared);
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
        if (withList) rig.vi.addList("Presets", 0)->model = &list;
        info->setBounds({10, 10, 200, 24});
        root->addChild(info, AM_ViewControl::kAllLayers, false);
        info->setScriptPersistent(false);
    }
    // The list itself turns the paths into clipboard items, so the display reads a drag in the
    // form the list produces.
    AM_Clipboard::Content presets(const std::vector<fs::path>& paths) {
        AM_Clipboard::Content content;
        list.toClipboardItems(paths, content);
        return content;
    }
    // Engine presets outside the library, as a file manager would drag them.
    ktest::TempDir elsewhere;
    // The file is written at the first call; later calls return the same path and leave the file
    // alone.
    fs::path irish() {
        const fs::path path = elsewhere / "Irish.vkp";
        if (!fs::exists(path)) ktest::writeFile(path, kPreset);
        return path;
    }
    fs::path favs() {
        const fs::path path = elsewhere / "Favs.vkp";
        if (!fs::exists(path)) ktest::writeFile(path, kPreset);
        return path;
    }
    // Makes the library folder the selected one, which gives a copying drop its target.
    void selectUser() { list.selectFolder(list.rootFolder()->findByPath("\\User", true), false); }
};

// Each row is checked in four places: the return value, the text with its argument, the effect in
// the result and the effect stored in the drag.
TEST(AM_View_InfoDisplayDrop, FeedbackNamesTheLoadOrTheCopyAndRefusesWhatItCannotLoad) {
    struct Case {
        const char* what;
        bool withList;
        int presets; // dragged: 1 Irish, 2 Irish and Favs
        // Bit 1 goes with loading and bit 4 with copying, as the expected effects show; 1 | 4 lets
        // the drag source accept either.
        uint32_t allowed;
        uint32_t modifiers;
        bool selectUser;
        bool accepted;
        const char* text;
        // True if the argument, which fills %1 in the text, is the path of the library folder;
        // otherwise it must be empty.
        bool argumentIsUser;
        uint32_t effect;
    };
    // Control asks for a copy only where a file folder is selected; without one the drop is a
    // plain load. A copy that is wanted but not allowed is refused and does not fall back to
    // loading.
    const Case cases[] = {
        {"plain load", true, 1, 1 | 4, 0, false, true, "Load Preset", false, 1},
        {"control without a file folder loads", true, 1, 1 | 4, AM_DragModifier::kControl, false, true,
         "Load Preset", false, 1},
        {"control with a file folder copies", true, 1, 1 | 4, AM_DragModifier::kControl, true, true,
         "Load & Copy to %1", true, 4},
        {"copy wanted but not allowed", true, 1, 1, AM_DragModifier::kControl, true, false, "Not Allowed",
         false, 0},
        {"load not allowed", true, 1, 4, 0, false, false, "Not Allowed", false, 0},
        {"two presets", true, 2, 1 | 4, 0, false, false, "Not Allowed", false, 0},
        {"no preset list", false, 1, 1 | 4, 0, false, false, "Not Allowed", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row, so that a folder selected for one case cannot turn the next one
        // into a copy.
        DropRig r(c.withList);
        if (c.selectUser) r.selectUser();
        std::vector<fs::path> paths{r.irish()};
        if (c.presets == 2) paths.push_back(r.favs());
        AM_Clipboard::Content content = r.presets(paths);
        r.core.allowedEffects = c.allowed;
        r.core.modifiers = c.modifiers;
        ClipboardDrag drag(content, &r.session);
        PresetDropInfo result;
        EXPECT_EQ(r.info->getDropFeedback(result, drag.drag), c.accepted);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.argument, c.argumentIsUser ? r.lib.library.string() : "");
        EXPECT_EQ(static_cast<uint32_t>(result.effect), c.effect);
        EXPECT_EQ(drag.drag.storedEffect(), c.effect);
    }
}

// The session's drop info must follow whatever the drag source delivers: first a refusal with no
// source set, then a load once the source hands over a readable drag.
TEST(AM_View_InfoDisplayDrop, ThroughTheSessionTheDescriptionFollowsTheDragSource) {
    DropRig r;
    AM_Clipboard::Content content = r.presets({r.irish()});
    r.core.allowedEffects = 1;
    ClipboardDrag drag(content, &r.session);
    // Without a source the session brings nothing the list can read.
    r.info->dragEnter(r.session);
    EXPECT_EQ(r.core.currentDropInfo.message, "Not Allowed");
    EXPECT_EQ(r.core.currentDropInfo.dropEffect, 0u);
    EXPECT_FALSE(r.info->drop(r.session));
    // From here the session leads to the prepared drag. The callback returns a pointer into it, so
    // the drag has to outlive the calls below.
    r.info->setDragSource([&](AM_DragDrop::Session&) { return &drag.drag; });
    // dragOver works out the feedback anew, so the earlier refusal does not stick.
    r.info->dragOver(r.session);
    EXPECT_EQ(r.core.currentDropInfo.message, "Load Preset");
    EXPECT_EQ(r.core.currentDropInfo.dropEffect, 1u);
    ASSERT_TRUE(r.info->drop(r.session));
    EXPECT_EQ(r.list.currentName(), "Irish");
}

TEST(AM_View_InfoDisplayDrop, ACopyDropLoadsTheCopyOnceAndLeavesTheOriginal) {
    DropRig r;
    r.selectUser();
    // Without a selected folder the control key would mean a plain load, and the test would not
    // reach the copying path.
    ASSERT_NE(r.list.selectedFolder(), nullptr);
    AM_Clipboard::Content content = r.presets({r.irish()});
    r.core.allowedEffects = 1 | 4;
    r.core.modifiers = AM_DragModifier::kControl;
    ClipboardDrag drag(content, &r.session);
    PresetDropInfo result;
    // The feedback comes before the drop, as in a real drag, because it leaves the chosen effect
    // with the drag.
    ASSERT_TRUE(r.info->getDropFeedback(result, drag.drag));
    const std::size_t interComBefore = r.vm.interCom.size();
    ASSERT_TRUE(r.info->drop(drag.drag));
    // The file is now in both places, so the drop copied it and did not move it.
    EXPECT_TRUE(fs::exists(r.lib.library / "Irish.vkp"));
    EXPECT_TRUE(fs::exists(r.elsewhere / "Irish.vkp"));
    EXPECT_EQ(r.list.currentName(), "Irish");
    EXPECT_EQ(r.vm.text("PCore", "PFile"), "Irish.vkp");
    // One load, not one for the copy and another for the original.
    EXPECT_EQ(r.vm.interCom.size(), interComBefore + 1);
}

// The drop counts the presets for itself and does not rely on an earlier feedback having refused:
// two are refused and so is an empty clipboard.
TEST(AM_View_InfoDisplayDrop, NothingLoadsWithoutExactlyOneDroppedPreset) {
    DropRig r;
    r.core.allowedEffects = 1;
    AM_Clipboard::Content two = r.presets({r.irish(), r.favs()});
    ClipboardDrag drag(two, &r.session);
    // Set by hand as if a load had been granted, so the refusal comes from the number of presets
    // and not from the effect.
    r.core.currentDropInfo.dropEffect = 1;
    EXPECT_FALSE(r.info->drop(drag.drag));
    AM_Clipboard::Content none;
    ClipboardDrag empty(none, &r.session);
    EXPECT_FALSE(r.info->drop(empty.drag));
    EXPECT_NE(r.list.currentName(), "Irish");
}

} // namespace infodisplaydroptest
