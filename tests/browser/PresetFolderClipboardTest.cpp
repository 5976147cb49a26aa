// Folders put on the clipboard, and drops of clipboard content onto a file folder of a list over a
// real database.
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/AM_ClipboardItem.h"
#include "browser/ClipboardDragItem.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolder.h"
#include "browser/PresetFolderDrops.h"
#include "presetfile/AM_FileKind.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using AM_Clipboard::Content;
using AM_Clipboard::Item;

namespace {

struct FolderClipList {
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    FolderClipList() {
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
        for (const char* name : {"Pads: Bright?", ".x", "???"})
            root->adoptChild(std::make_unique<PresetVirtualFolder>(name, std::nullopt));
        list.setDatabase(lib.shared);
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
    }
    fs::path at(const char* relative) const { return lib.library / relative; }
    PresetFolder* folder(const char* treePath, bool fileOnly = false) const {
        return list.rootFolder()->findByPath(treePath, fileOnly);
    }
    Content presets(const std::vector<fs::path>& paths) const {
        Content content;
        list.toClipboardItems(paths, content);
        return content;
    }
};

std::optional<std::string> clipText(const Item& item, int kind) {
    for (const auto& e : item.entries)
        if (e.kind == kind)
            if (const auto* text = std::get_if<std::string>(&e.content)) return *text;
    return std::nullopt;
}

std::optional<std::string> dropNameOf(const Item& item) {
    if (const boost::any* name = item.findUserData("DropName")) return boost::any_cast<std::string>(*name);
    return std::nullopt;
}

} // namespace

TEST(PresetFolderClipboard, EveryFolderClassAndModeGivesItsItem) {
    FolderClipList t;
    int promised = 0;
    const AM_Clipboard::FileProvider promiser = [&](const Item&, const fs::path& dir) -> std::optional<fs::path> {
        ++promised;
        return dir / "made";
    };
    struct Case {
        const char* folder;
        int mode;
        int kind;
        bool promise;
        std::optional<std::string> dropName;
        std::optional<std::string> dbPath;
        std::optional<fs::path> realPath;
    };
    const fs::path bass = t.at("Bass");
    const Case cases[] = {
        {"\\Pads: Bright?", 0, AM_FileKind::Folder, true, "Pads  Bright", "\\Pads: Bright?", {}},
        {"\\Pads: Bright?", 1, AM_FileKind::Folder, true, "Pads  Bright", "\\Pads: Bright?", {}},
        {"\\Pads: Bright?", 2, AM_FileKind::PackedFolder, true, "Pads: Bright?.zip", {}, {}},
        {"\\.x", 0, AM_FileKind::Folder, true, "_x", "\\.x", {}},
        {"\\???", 0, AM_FileKind::Folder, true, "folder", "\\???", {}},
        {"\\User\\Bass", 0, AM_FileKind::Folder, false, {}, {}, bass},
        {"\\User\\Bass", 1, AM_FileKind::Folder, false, {}, {}, bass},
        {"\\User\\Bass", 2, AM_FileKind::PackedFolder, true, "Bass.zip", {}, {}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.folder) + " mode " + std::to_string(c.mode);
        PresetFolder* folder = t.folder(c.folder);
        ASSERT_NE(folder, nullptr) << what;
        Content content;
        folder->copyToClipboard(content, promiser, c.mode);
        ASSERT_EQ(content.items.size(), 1u) << what;
        const Item& item = content.items[0];
        ASSERT_FALSE(item.entries.empty()) << what;
        const auto& first = item.entries[0];
        EXPECT_EQ(first.kind, c.kind) << what;
        EXPECT_EQ(first.promised, c.promise) << what;
        EXPECT_EQ(dropNameOf(item), c.dropName) << what;
        EXPECT_EQ(clipText(item, PresetFileKind::kFolderDBPath), c.dbPath) << what;
        if (c.realPath) {
            EXPECT_EQ(first.path(), *c.realPath) << what;
        }
        EXPECT_EQ(clipText(item, AM_FileKind::ShortModuleType), std::optional<std::string>("main"))
            << what << ": the owner's product entries";
        EXPECT_EQ(item.checkProductCompatibility(t.list.clipboardIdentity()), 0) << what;
        if (c.promise) {
            const int before = promised;
            EXPECT_EQ(item.callProvider(t.lib.dir.path(), c.kind), t.lib.dir / "made") << what;
            EXPECT_EQ(promised, before + 1) << what << ": the promiser makes the file";
        }
    }
    // A copied file folder pastes back like any folder of the disk.
    Content copied;
    t.folder("\\User\\Pads")->copyToClipboard(copied, promiser, 0);
    EXPECT_EQ(t.list.pasteInfo(t.folder("\\User\\Bass"), copied).count, 1);
}

namespace {

struct FolderDropRig {
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session{core};
    Content content;
    PresetDrag drag;
    FolderDropRig(Content c, std::uint32_t allowed, bool control) : content(std::move(c)) {
        core.allowedEffects = allowed;
        core.modifiers = control ? AM_DragModifier::kControl : 0;
        drag.session = &session;
        drag.content = &content;
    }
};

} // namespace

TEST(PresetFileFolderDrop, FeedbackFollowsWhatIsDraggedTheModifierAndTheAllowedEffects) {
    FolderClipList t;
    PresetFolder* bass = t.folder("\\User\\Bass", true);
    ASSERT_NE(bass, nullptr);
    const auto fromElsewhere = [&] { return t.presets({t.at("Pads/Warm Pad.vkp")}); };
    const auto inFolder = [&] { return t.presets({t.at("Bass/Favs.vkp")}); };
    const auto archive = [&] {
        Content c;
        c.addItem(Item(t.lib.dir / "x.zip", AM_FileKind::PackedFolder));
        return c;
    };
    const auto itself = [&] {
        Content c;
        c.addItem(Item(t.at("Bass"), AM_FileKind::Folder));
        return c;
    };
    const auto archiveAndPreset = [&] {
        Content c = fromElsewhere();
        c.addItem(Item(t.lib.dir / "x.zip", AM_FileKind::PackedFolder));
        return c;
    };
    const auto nothingAccepted = [&] {
        Content c;
        c.addItem(Item::fromText("hi", AM_FileKind::Text));
        return c;
    };
    struct Case {
        const char* what;
        std::function<Content()> content;
        bool control;
        std::uint32_t allowed;
        std::int32_t count;
        std::string text;
        std::string argument;
        std::int32_t effect;
    };
    const std::uint32_t all = 1 | 2 | 4;
    const Case cases[] = {
        {"a preset from elsewhere", fromElsewhere, false, all, 1, "Move To %1", "Bass", 2},
        {"... with the modifier", fromElsewhere, true, all, 1, "Copy To %1", "Bass", 4},
        {"... when the source only copies", fromElsewhere, false, 4, 1, "Copy To %1", "Bass", 4},
        {"... when the source allows nothing", fromElsewhere, false, 0, 0, "Not Allowed", "", 0},
        {"a preset already inside", inFolder, false, all, 0, "Not Allowed", "", 0},
        {"... with the modifier", inFolder, true, all, 1, "Duplicate", "", 4},
        {"only archives", archive, false, all, 0, "Unpack In %1", "Bass", 1},
        {"the folder itself", itself, false, all, 0, "Not Allowed", "", 0},
        {"... with the modifier", itself, true, all, 0, "Copy To %1", "Bass", 4},
        {"an archive and a preset, modifier", archiveAndPreset, true, all, 2, "Copy And Unpack To %1", "Bass", 4},
        {"nothing the list takes", nothingAccepted, false, all, 0, "Not Allowed", "", 0},
    };
    for (const Case& c : cases) {
        FolderDropRig rig(c.content(), c.allowed, c.control);
        const PresetDropInfo info = bass->dropMenu(rig.drag);
        EXPECT_EQ(info.count, c.count) << c.what;
        EXPECT_EQ(info.text, c.text) << c.what;
        EXPECT_EQ(info.argument, c.argument) << c.what;
        EXPECT_EQ(info.effect, c.effect) << c.what;
        EXPECT_EQ(rig.drag.storedEffect(), static_cast<std::uint32_t>(c.effect)) << c.what << ": kept for the drop";
    }

    // Without an owner or without clipboard content nothing is offered.
    PresetFSFolder loose("Loose", t.at("Bass"));
    FolderDropRig rig(fromElsewhere(), all, false);
    EXPECT_EQ(loose.dropMenu(rig.drag).effect, 0);
    rig.drag.content = nullptr;
    EXPECT_EQ(bass->dropMenu(rig.drag).text, "Not Allowed");
}

TEST(PresetFileFolderDrop, TheDropMovesOrCopiesByTheChosenEffect) {
    FolderClipList t;
    // A paste or move rebuilds the file folders, so the folder is looked up for every drop.
    const auto bassFolder = [&] { return t.folder("\\User\\Bass", true); };
    const fs::path warm = t.at("Pads/Warm Pad.vkp");
    const fs::path legacy = t.at("Pads/Deep/Legacy.vkp");

    {
        PresetFolder* bass = bassFolder();
        ASSERT_NE(bass, nullptr);
        FolderDropRig copy(t.presets({legacy}), 2 | 4, true);
        ASSERT_EQ(bass->dropMenu(copy.drag).effect, 4);
        const std::vector<std::string> done = bass->drop(copy.drag);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(fs::path(done[0]), t.at("Bass/Legacy.vkp"));
        EXPECT_TRUE(fs::exists(legacy)) << "a copy keeps the source";
        EXPECT_TRUE(fs::exists(t.at("Bass/Legacy.vkp")));
    }
    {
        PresetFolder* bass = bassFolder();
        ASSERT_NE(bass, nullptr);
        FolderDropRig move(t.presets({warm}), 2 | 4, false);
        ASSERT_EQ(bass->dropMenu(move.drag).effect, 2);
        const std::vector<std::string> done = bass->drop(move.drag);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_FALSE(fs::exists(warm)) << "a move takes the source away";
        EXPECT_TRUE(fs::exists(t.at("Bass/Warm Pad.vkp")));
    }
    {
        PresetFolder* bass = bassFolder();
        ASSERT_NE(bass, nullptr);
        FolderDropRig refused(t.presets({t.at("Bass/Favs.vkp")}), 2 | 4, false);
        ASSERT_EQ(bass->dropMenu(refused.drag).effect, 0);
        EXPECT_TRUE(bass->drop(refused.drag).empty());
        EXPECT_FALSE(fs::exists(t.at("Bass/Favs 2.vkp"))) << "a refused drop writes nothing";
    }
}

TEST(PresetFolderClipboard, ACopiedFolderReadsBackAsADragAndWritesItsPromise) {
    FolderClipList t;
    PresetFolder* bright = t.folder("\\Pads: Bright?");
    ASSERT_NE(bright, nullptr);
    // The promiser of the folder view: the folder writes itself through the item it was asked for.
    std::unique_ptr<ClipboardDragItem> asked;
    const AM_Clipboard::FileProvider promiser = [&](const Item& item, const fs::path& dir) -> std::optional<fs::path> {
        asked = std::make_unique<ClipboardDragItem>(const_cast<Item&>(item));
        const fs::path written = bright->getPromisedPaths(*asked, PresetFileKind::kFolder, dir);
        return written.empty() ? std::nullopt : std::optional<fs::path>(written);
    };
    Content content;
    bright->copyToClipboard(content, promiser, 0);
    t.folder("\\User\\Bass")->copyToClipboard(content, promiser, 0);

    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session{core};
    ClipboardDrag drag(content, &session);
    ASSERT_EQ(drag.drag.items.size(), 2u);
    EXPECT_EQ(drag.drag.content, &content);
    EXPECT_EQ(findDraggedTreeFolder(*drag.drag.items[0], t.list), bright) << "named by its tree path";
    EXPECT_EQ(findDraggedTreeFolder(*drag.drag.items[1], t.list), nullptr) << "a directory names no tree folder";
    EXPECT_EQ(drag.drag.items[1]->entries()[0].path, t.at("Bass"));
    EXPECT_EQ(drag.drag.items[0]->userText("DropName"), std::optional<std::string>("Pads  Bright"));

    const fs::path out = t.lib.dir / "Desktop";
    fs::create_directories(out);
    EXPECT_EQ(drag.drag.items[0]->callProvider(out, PresetFileKind::kFolder), out / "Pads  Bright");
    EXPECT_TRUE(fs::is_directory(out / "Pads  Bright")) << "written under its clean drop name";

    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag.drag, t.list, false);
    EXPECT_NE(std::find(paths.begin(), paths.end(), t.at("Bass/Favs.vkp")), paths.end())
        << "the dragged directory's presets";
}
