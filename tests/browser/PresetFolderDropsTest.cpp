// Reading drags: the kinds a list takes, each item's first matching entry, the paths a drag
// resolves to for a list, and the presets a drag brings to a folder.
#include "browser/PresetFolderDrops.h"
#include "FolderDropSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(PresetFolderDropKinds, KindsByListKind) {
    // List kind 0 takes nine kinds, and its native one, 9, stands in the middle of them, so the
    // native kind cannot be had by taking the first.
    EXPECT_EQ(supportedClipboardTypes(0), (std::vector<int>{6, 7, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(supportedClipboardTypes(2), std::vector<int>{8});
    EXPECT_EQ(supportedClipboardTypes(4), std::vector<int>{16});
    EXPECT_EQ(nativeClipboardType(0), 9);
    EXPECT_EQ(nativeClipboardType(2), 8);
    EXPECT_EQ(nativeClipboardType(4), 16);
    // Kinds 1, 3 and 5 make both functions throw; neither falls back to an empty list or a default
    // kind.
    for (int kind : {1, 3, 5}) {
        EXPECT_THROW(supportedClipboardTypes(kind), std::runtime_error) << kind;
        try {
            nativeClipboardType(kind);
            // Reached only when nothing was thrown. EXPECT_THROW would check the type alone;
            // catching by hand lets the message be compared too.
            ADD_FAILURE() << kind;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "unsupported type");
        }
    }
}

struct DragReading : ktest::BuiltBrowser {
    fs::path lead, strings;
    void SetUp() override {
        BuiltBrowser::SetUp();
        lead = preset("Leads/Lead.vkp");
        preset("Leads/Deep/Low.vkp");
        preset("Leads/._Hidden.vkp");
        strings = local() / "Leads" / "Strings.fxp";
        ktest::writeFile(strings, "fxp");
        build();
    }
};

TEST_F(DragReading, EachItemGivesItsFirstMatchingEntry) {
    ktest::DragRig rig;
    ktest::FakeDragItem& both = rig.add(ktest::pathItem(lead));
    // The folder entry stands second, behind the preset's path, so asking for kFolder has to pass
    // over the first entry of the same item.
    both.list.push_back({1, PresetFileKind::kFolder, false, local() / "Leads"});
    rig.add(ktest::pathItem(strings, 10));
    const std::vector<PresetDraggedEntry> folders = collectEntries(rig.drag, {PresetFileKind::kFolder});
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].entry->path, local() / "Leads");
    // An empty kind list matches any kind. The two items hold three entries, yet two come back,
    // since an item stops at its first match.
    EXPECT_EQ(collectEntries(rig.drag, {}).size(), 2u) << "one entry per item";

    EXPECT_EQ(resolvePaths(rig.drag, *list), (std::vector<fs::path>{lead, strings}));
    // The changed compatibility takes out the strings file and the promised flag takes out the
    // lead. The folder entry still on the first item does not step in for it.
    rig.owned[1]->compatibility = 1;
    rig.owned[0]->list[0].promised = true;
    EXPECT_TRUE(resolvePaths(rig.drag, *list).empty()) << "promises and other products resolve to nothing";
}

TEST_F(DragReading, PresetsOfADragByKind) {
    ktest::DragRig rig;
    rig.add(ktest::pathItem(local() / "Leads", PresetFileKind::kFolder));
    rig.add(ktest::pathItem(fs::path("/elsewhere"), PresetFileKind::kFolder));
    // Sorted because the order within a dragged disk folder is not part of what is checked here,
    // only the set of paths.
    std::vector<fs::path> natives = collectDraggedPresetPaths(rig.drag, *list, false);
    std::sort(natives.begin(), natives.end());
    EXPECT_EQ(natives, (std::vector<fs::path>{local() / "Leads" / "Deep" / "Low.vkp", lead}))
        << "native presets at any depth, no hidden files, nothing from outside the tree";
    // The third file is Strings.fxp; the "._" file stays out even with anyKind.
    std::vector<fs::path> all = collectDraggedPresetPaths(rig.drag, *list, true);
    EXPECT_EQ(all.size(), 3u) << "every visible file with anyKind";

    // The preset and its folder count, the foreign path does not: 2 of 3. An empty path is outside
    // the tree as well.
    EXPECT_EQ(countPathsInTree(*list, {lead, local() / "Leads", fs::path("/elsewhere/x.vkp")}, nullptr), 2);
    EXPECT_FALSE(isPathInTree(*list, fs::path(), nullptr));

    ktest::DragRig tree;
    tree.add(ktest::treeFolderItem(*folder("\\Local\\Leads")));
    // Left unsorted on purpose: for a tree folder the order counts, so Lead.vkp comes before
    // Deep's Low.vkp, although sorting would put Deep first.
    EXPECT_EQ(collectDraggedPresetPaths(tree.drag, *list, false),
              (std::vector<fs::path>{lead, local() / "Leads" / "Deep" / "Low.vkp"}))
        << "a tree folder's native presets, then its children's";
    EXPECT_EQ(collectDraggedPresetPaths(tree.drag, *list, true).size(), 3u) << "every format with anyKind";
    tree.owned[0]->compatibility = 2;
    EXPECT_TRUE(collectDraggedPresetPaths(tree.drag, *list, false).empty()) << "a folder of another module";
}

} // namespace
