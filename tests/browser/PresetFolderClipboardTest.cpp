// Folders put on the clipboard, and drops of clipboard content onto a file folder of a list over a
// real database.
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/AM_ClipboardItem.h"
#include "browser/ClipboardDragItem.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFavouriteFolder.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolder.h"
#include "browser/PresetFolderDrops.h"
#include "presetdb/AM_FavouritesFile.h"
#include "presetfile/AM_FileKind.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using AM_Clipboard::Content;
using AM_Clipboard::Item;

namespace {

// The list holds pointers to vm and to the database in lib, so it is declared last and destroyed
// first. The tree gets one of each folder class the tests copy or drop on: a directory, virtual
// folders, the parent of the marks and single marks.
struct FolderClipList {
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    FolderClipList() {
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
        // Names that cannot be used as file names unchanged: reserved characters, a leading dot,
        // and one in which no usable character remains.
        for (const char* name : {"Pads: Bright?", ".x", "???"})
            root->adoptChild(std::make_unique<PresetVirtualFolder>(name, std::nullopt));
        // The marks as the tree builder places them: "Favourites" with the numbered marks, "Junk".
        PresetFolder* favourites =
            root->adoptChild(std::make_unique<PresetFavouriteParentFolder>("Favourites"));
        for (std::int32_t m = 1; m <= 3; ++m)
            favourites->adoptChild(
                std::make_unique<PresetFavouriteFolder>(PresetFavouriteFolder::markName(m), m));
        root->adoptChild(std::make_unique<PresetFavouriteFolder>("Junk", 0));
        list.setDatabase(lib.shared);
        // Registers the list for database updates, handing over its own idle tasks.
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
    }
    fs::path at(const char* relative) const { return lib.library / relative; }
    PresetFolder* folder(const char* treePath, bool fileOnly = false) const {
        return list.rootFolder()->findByPath(treePath, fileOnly);
    }
    // Lets the list itself make the items, so a drop sees the same entries as for presets copied
    // from that list.
    Content presets(const std::vector<fs::path>& paths) const {
        Content content;
        list.toClipboardItems(paths, content);
        return content;
    }
};

// An entry of the right kind whose content is not text is passed over and the search goes on. The
// empty optional keeps "no such entry" apart from an entry with empty text.
std::optional<std::string> clipText(const Item& item, int kind) {
    for (const auto& e : item.entries)
        if (e.kind == kind)
            if (const auto* text = std::get_if<std::string>(&e.content)) return *text;
    return std::nullopt;
}

// any_cast throws when the stored value is not a std::string, so user data of another type fails
// the test instead of passing as missing.
std::optional<std::string> dropNameOf(const Item& item) {
    if (const boost::any* name = item.findUserData("DropName")) return boost::any_cast<std::string>(*name);
    return std::nullopt;
}

} // namespace

// Mode 0 copies a folder as a folder and mode 2 as a packed one. Mode 1 differs only for the mark
// folders, which then give a favourites file.
TEST(PresetFolderClipboard, EveryFolderClassAndModeGivesItsItem) {
    FolderClipList t;
    int promised = 0;
    // Makes no file, it only counts and returns a path, which is enough to see whether
    // callProvider asks it and passes on its answer.
    const AM_Clipboard::FileProvider promiser = [&](const Item&,
                                                    const fs::path& dir) -> std::optional<fs::path> {
        ++promised;
        return dir / "made";
    };
    // An empty dropName or dbPath means that the entry must be absent, while an empty realPath
    // means that the path is not checked.
    struct Case {
        const char* folder;
        int mode;
        int kind; // 0: no item at all
        bool promise;
        std::optional<std::string> dropName;
        std::optional<std::string> dbPath;
        std::optional<fs::path> realPath;
    };
    const fs::path bass = t.at("Bass");
    const char* const two = "\\Favourites\\Favourite 2";
    const Case cases[] = {
        {"\\Pads: Bright?", 0, AM_FileKind::Folder, true, "Pads  Bright", "\\Pads: Bright?", {}},
        {"\\Pads: Bright?", 1, AM_FileKind::Folder, true, "Pads  Bright", "\\Pads: Bright?", {}},
        {"\\Pads: Bright?", 2, AM_FileKind::PackedFolder, true, "Pads: Bright?.zip", {}, {}},
        {"\\.x", 0, AM_FileKind::Folder, true, "_x", "\\.x", {}},
        {"\\???", 0, AM_FileKind::Folder, true, "folder", "\\???", {}},
        {"\\User\\Bass", 0, AM_FileKind::Folder, false, {}, {}, bass},
        {"\\User\\Bass", 1, AM_FileKind::Folder, false, {}, {}, bass},
        {"\\User\\Bass", 2, AM_FileKind::PackedFolder, true, "Bass.zip", {}, {}},
        {two, 0, AM_FileKind::Folder, true, "Favourite 2", two, {}},
        {two, 1, AM_FileKind::Favourites, true, "Favourite 2.tavr-fav", {}, {}},
        {two, 2, AM_FileKind::PackedFolder, true, "Favourite 2.zip", {}, {}},
        {"\\Junk", 1, AM_FileKind::Favourites, true, "Junk.tavr-fav", {}, {}},
        {"\\Favourites", 0, 0, false, {}, {}, {}},
        {"\\Favourites", 1, AM_FileKind::Favourites, true, "Favourites.tavr-fav", {}, {}},
        {"\\Favourites", 2, AM_FileKind::PackedFolder, true, "Favourites.zip", {}, {}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.folder) + " mode " + std::to_string(c.mode);
        PresetFolder* folder = t.folder(c.folder);
        ASSERT_NE(folder, nullptr) << what;
        Content content;
        folder->copyToClipboard(content, promiser, c.mode);
        if (c.kind == 0) {
            EXPECT_TRUE(content.items.empty()) << what;
            continue;
        }
        ASSERT_EQ(content.items.size(), 1u) << what;
        const Item& item = content.items[0];
        ASSERT_FALSE(item.entries.empty()) << what;
        if (c.promise) {
            const auto promisedEntry = [](const AM_Clipboard::Entry& e) { return e.promised; };
            // Exactly one promised entry, which is also the first, so a receiver cannot make the
            // same folder be written twice under two kinds.
            EXPECT_EQ(std::count_if(item.entries.begin(), item.entries.end(), promisedEntry), 1)
                << what << ": one promised file";
        }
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
            // The counter runs on through all cases, so only its growth by one is compared.
            const int before = promised;
            EXPECT_EQ(item.callProvider(t.lib.dir.path(), c.kind), t.lib.dir / "made") << what;
            EXPECT_EQ(promised, before + 1) << what << ": the promiser makes the file";
        }
    }
    // A copied file folder pastes back like any folder of the disk.
    Content copied;
    // Mode 0 of a directory carries its real path, so the promiser plays no part in the paste.
    t.folder("\\User\\Pads")->copyToClipboard(copied, promiser, 0);
    EXPECT_EQ(t.list.pasteInfo(t.folder("\\User\\Bass"), copied).count, 1);
}

namespace {

// The session refers to core, and drag points at the session and the content of this same object.
// A copy or a move would leave those pointers on the old one, so a rig is built in place and stays
// there.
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

// A table of dragged content, modifier and allowed effects against the feedback of one target
// folder. The content is kept as functions, so each case gets items of its own.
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
    // Mixes content handled in two ways, a preset to copy and an archive to unpack, in one drag.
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
    // The effect bits as the cases below use them: 1 for unpacking, 2 for a move, 4 for a copy.
    const std::uint32_t all = 1 | 2 | 4;
    // A move is the default, the modifier asks for a copy, and a source that allows only 4 gets a
    // copy without the modifier. A preset already in Bass has nowhere to move, so it is refused
    // unless the modifier makes it a duplicate. Count and effect are separate answers: archives
    // alone give count 0 with effect 1, and the folder copied onto itself gives count 0 with
    // effect 4, while an archive with a preset counts 2.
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
        {"an archive and a preset, modifier", archiveAndPreset, true, all, 2, "Copy And Unpack To %1", "Bass",
         4},
        {"nothing the list takes", nothingAccepted, false, all, 0, "Not Allowed", "", 0},
    };
    for (const Case& c : cases) {
        FolderDropRig rig(c.content(), c.allowed, c.control);
        const PresetDropInfo info = bass->dropMenu(rig.drag);
        EXPECT_EQ(info.count, c.count) << c.what;
        // The text keeps its "%1" and the folder name comes separately as the argument, so both
        // have to be compared.
        EXPECT_EQ(info.text, c.text) << c.what;
        EXPECT_EQ(info.argument, c.argument) << c.what;
        EXPECT_EQ(info.effect, c.effect) << c.what;
        // The effect is also stored in the drag, where a later drop finds it.
        EXPECT_EQ(rig.drag.storedEffect(), static_cast<std::uint32_t>(c.effect))
            << c.what << ": kept for the drop";
    }

    // Without an owner or without clipboard content nothing is offered.
    PresetFSFolder loose("Loose", t.at("Bass"));
    FolderDropRig rig(fromElsewhere(), all, false);
    EXPECT_EQ(loose.dropMenu(rig.drag).effect, 0);
    rig.drag.content = nullptr;
    // The same drag would be a move for Bass, so the refusal comes from the missing content alone.
    EXPECT_EQ(bass->dropMenu(rig.drag).text, "Not Allowed");
}

// Every block calls dropMenu before drop, because the effect chosen there and stored in the drag
// decides what the drop does. Each drag allows both move and copy, so the modifier alone makes the
// difference.
TEST(PresetFileFolderDrop, TheDropMovesOrCopiesByTheChosenEffect) {
    FolderClipList t;
    // A paste or move rebuilds the file folders, so the folder is looked up for every drop.
    const auto bassFolder = [&] { return t.folder("\\User\\Bass", true); };
    const fs::path warm = t.at("Pads/Warm Pad.vkp");
    const fs::path legacy = t.at("Pads/Deep/Legacy.vkp");

    {
        PresetFolder* bass = bassFolder();
        ASSERT_NE(bass, nullptr);
        // The modifier is set, so of the allowed 2 and 4 the copy is chosen.
        FolderDropRig copy(t.presets({legacy}), 2 | 4, true);
        ASSERT_EQ(bass->dropMenu(copy.drag).effect, 4);
        const std::vector<std::string> done = bass->drop(copy.drag);
        // The drop returns the paths of what it wrote, here the one new file in Bass.
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(fs::path(done[0]), t.at("Bass/Legacy.vkp"));
        EXPECT_TRUE(fs::exists(legacy)) << "a copy keeps the source";
        EXPECT_TRUE(fs::exists(t.at("Bass/Legacy.vkp")));
    }
    {
        PresetFolder* bass = bassFolder();
        ASSERT_NE(bass, nullptr);
        // Without the modifier the same allowed effects lead to a move.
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
        // The preset already lies in Bass and no modifier is set, so the stored effect is 0 and
        // the drop must return no paths and leave the directory as it was.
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
    const AM_Clipboard::FileProvider promiser = [&](const Item& item,
                                                    const fs::path& dir) -> std::optional<fs::path> {
        // The promiser receives a const item, but the drag item takes a mutable one, since the
        // folder records in it what it wrote.
        asked = std::make_unique<ClipboardDragItem>(const_cast<Item&>(item));
        const fs::path written = bright->getPromisedPaths(*asked, PresetFileKind::kFolder, dir);
        // An empty path means that nothing was written, which a provider reports as no value.
        return written.empty() ? std::nullopt : std::optional<fs::path>(written);
    };
    Content content;
    // Both copies go into the same content, one after the other: item 0 is the promised virtual
    // folder, item 1 the real directory. The checks below rely on that order.
    bright->copyToClipboard(content, promiser, 0);
    t.folder("\\User\\Bass")->copyToClipboard(content, promiser, 0);

    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session{core};
    ClipboardDrag drag(content, &session);
    ASSERT_EQ(drag.drag.items.size(), 2u);
    EXPECT_EQ(drag.drag.content, &content);
    // The virtual folder carries its tree path as a text entry and is found again by it. The
    // copied directory has only its disk path, so it leads to no folder of the tree.
    EXPECT_EQ(findDraggedTreeFolder(*drag.drag.items[0], t.list), bright) << "named by its tree path";
    EXPECT_EQ(findDraggedTreeFolder(*drag.drag.items[1], t.list), nullptr)
        << "a directory names no tree folder";
    EXPECT_EQ(drag.drag.items[1]->entries()[0].path, t.at("Bass"));
    EXPECT_EQ(drag.drag.items[0]->userText("DropName"), std::optional<std::string>("Pads  Bright"));

    const fs::path out = t.lib.dir / "Desktop";
    fs::create_directories(out);
    // The folder writes itself below the directory it is given, and the provider returns that full
    // path.
    EXPECT_EQ(drag.drag.items[0]->callProvider(out, PresetFileKind::kFolder), out / "Pads  Bright");
    EXPECT_TRUE(fs::is_directory(out / "Pads  Bright")) << "written under its clean drop name";

    // The dragged directory is searched for presets. Only the presence of one of them is checked,
    // so others in the result do no harm.
    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag.drag, t.list, false);
    EXPECT_NE(std::find(paths.begin(), paths.end(), t.at("Bass/Favs.vkp")), paths.end())
        << "the dragged directory's presets";
}

namespace {

// The folder view's promiser: when a receiver asks, the folder writes itself through the item, as
// the kind of the item's promise says.
AM_Clipboard::FileProvider folderViewPromiser(PresetFolder& folder, int& calls) {
    // Captures the folder and the counter by reference, and the copied item keeps the provider.
    // Both must therefore outlive the content, and the folder must not be replaced by a rebuild in
    // between.
    return [&folder, &calls](const Item& item, const fs::path& dir) -> std::optional<fs::path> {
        ++calls;
        // Takes the kind of the first promised entry, so one promiser serves all copy modes; 0 is
        // passed on when nothing is promised.
        int kind = 0;
        for (const auto& e : item.entries)
            if (e.promised) {
                kind = e.kind;
                break;
            }
        // The content owns the item; the folder records what it wrote in the item's user data.
        ClipboardDragItem asked(const_cast<Item&>(item));
        const fs::path written = folder.getPromisedPaths(asked, kind, dir);
        return written.empty() ? std::nullopt : std::optional<fs::path>(written);
    };
}

// The marks of the fixture presets, none where a preset carries no mark.
using FixtureMarks = std::map<std::string, std::optional<std::int32_t>>;

// Adds the marks to the clipboard fixture, so a test can set them, copy a mark folder, drop or
// import it, and compare all four presets at once.
struct MarkedClipList : FolderClipList {
    // The presets whose marks are set and compared; marks on other presets of the library are
    // neither reset nor seen.
    const std::vector<std::string> names{"Warm Pad", "Favs", "Legacy", "No Author"};
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session{core};

    // Besides copying, the session allows 1, the effect of an import, and 16, the effect of
    // merging two marks. A move is not offered.
    MarkedClipList() { core.allowedEffects = 1 | 4 | 16; }
    AM_Presets::Database::Impl& db() { return lib.impl(); }
    // Writes -1, which clears the mark, both for a name missing from the map and for one mapped to
    // no value, so an empty map clears all four. 0 is a real mark, that of "Junk", and must not be
    // taken for "none".
    void setMarks(const FixtureMarks& marks) {
        for (const std::string& name : names) {
            const auto found = marks.find(name);
            db().setTagInRange(lib.presetIdOf(name), found == marks.end() ? -1 : found->second.value_or(-1));
        }
    }
    // Holds an entry for each of the four names, with no value where there is no mark, so an
    // expected map has to name all four to be equal.
    FixtureMarks marks() {
        FixtureMarks out;
        for (const std::string& name : names)
            out[name] = db().tagInRange(lib.presetIdOf(name));
        return out;
    }
    // The folder copied as the folder view copies it.
    Content copied(const char* treePath, int mode, int& promiserCalls) {
        Content content;
        PresetFolder* f = folder(treePath);
        // A function that returns a value cannot use the fatal ASSERT form, so a missing folder is
        // reported here and the caller gets empty content.
        EXPECT_NE(f, nullptr) << treePath;
        if (f) f->copyToClipboard(content, folderViewPromiser(*f, promiserCalls), mode);
        return content;
    }
};

// Covers the cases that matter: two presets share mark 2, one has mark 1, one is junk, and mark 3
// is left empty.
const FixtureMarks kFixtureMarks = {{"Warm Pad", 2}, {"Favs", 2}, {"Legacy", 1}, {"No Author", 0}};

// Promise folders are numbered in the shared temporary folder, so a test program running beside
// this one may take a number this one just freed: the test gets a temporary folder of its own.
class PrivateTempFolder {
public:
    // dir_ is already built when this body runs, so it was made while the old TMPDIR was in force.
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    PrivateTempFolder() {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty. The directory
    // itself goes away after this body, when the environment no longer points to it.
    ~PrivateTempFolder() {
        if (saved_)
            ::setenv("TMPDIR", saved_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    ktest::TempDir dir_;
    std::optional<std::string> saved_;
};

} // namespace

// A round trip: copy a mark folder, have the promised file made, clear the marks, import the file
// and compare. What comes back can then only stem from the file.
TEST(PresetFavouriteFolderClipboard, ACopiedMarkFolderPromisesAFavouritesFileThatImportsBackItsMarks) {
    MarkedClipList t;
    PrivateTempFolder temp;
    struct Case {
        const char* folder;
        const char* fileName;
        std::vector<std::int32_t> marks;
        FixtureMarks imported; // after every mark was cleared and the file imported
    };
    // "Favourites" writes marks 1 to 3, with 3 listed although no preset has it, and leaves out
    // junk, so "No Author" comes back without a mark. The junk file carries only mark 0, and the
    // file of a single mark only that mark.
    const Case cases[] = {
        {"\\Favourites\\Favourite 2",
         "Favourite 2.tavr-fav",
         {2},
         {{"Warm Pad", 2}, {"Favs", 2}, {"Legacy", std::nullopt}, {"No Author", std::nullopt}}},
        {"\\Favourites",
         "Favourites.tavr-fav",
         {1, 2, 3},
         {{"Warm Pad", 2}, {"Favs", 2}, {"Legacy", 1}, {"No Author", std::nullopt}}},
        {"\\Junk",
         "Junk.tavr-fav",
         {0},
         {{"Warm Pad", std::nullopt}, {"Favs", std::nullopt}, {"Legacy", std::nullopt}, {"No Author", 0}}},
    };
    fs::path earlierFolder;
    for (const Case& c : cases) {
        // The import at the end of the previous round changed the marks, so each round starts by
        // restoring them.
        t.setMarks(kFixtureMarks);
        int calls = 0;
        Content content = t.copied(c.folder, 1, calls);
        ASSERT_EQ(content.items.size(), 1u) << c.folder;
        ClipboardDrag drag(content, &t.session);
        const fs::path file = PresetFavouriteFolder::favouritesFileOfItem(*drag.drag.items[0]);
        ASSERT_FALSE(file.empty()) << c.folder;
        EXPECT_EQ(file.filename().string(), c.fileName) << c.folder;
        // rfind with position 0 only tests the start of the name, so the number after the prefix
        // may be anything.
        EXPECT_EQ(file.parent_path().filename().string().rfind("com.tavr.clipboard-promises.", 0), 0u)
            << c.folder << ": a numbered promise folder of its own";
        EXPECT_NE(file.parent_path(), earlierFolder) << c.folder;
        // The first round has no earlier folder. From the second on, the content of the round
        // before has been destroyed and a new file has been promised, and the old folder must be
        // gone by then.
        if (!earlierFolder.empty()) {
            EXPECT_FALSE(fs::exists(earlierFolder)) << c.folder << ": the earlier item's folder is gone";
        }
        earlierFolder = file.parent_path();
        // A second request must return the same path without asking the promiser again, which the
        // counter confirms in the next line.
        EXPECT_EQ(PresetFavouriteFolder::favouritesFileOfItem(*drag.drag.items[0]), file) << c.folder;
        EXPECT_EQ(calls, 1) << c.folder << ": made once per item";
        EXPECT_EQ(drag.drag.items[0]->userText("PromisedPath"), file.string()) << c.folder;

        const AM_Presets::FavouritesFileInfo read = AM_Presets::readFavouritesFile(file);
        ASSERT_FALSE(read.error) << c.folder << ": " << *read.error;
        EXPECT_EQ(read.marks, c.marks) << c.folder;
        EXPECT_EQ(read.manufacturer, t.vm.product.maker) << c.folder << ": the engine's names";
        EXPECT_EQ(read.subProduct, t.vm.product.product) << c.folder;

        // Clears all four marks, so each value found after the import was read from the file.
        t.setMarks({});
        t.list.importFavourites(file, false, std::nullopt, std::nullopt);
        EXPECT_TRUE(t.vm.questions.empty()) << c.folder << ": the import reports no error";
        EXPECT_EQ(t.marks(), c.imported) << c.folder;
    }
    // No further round follows to see the last promise folder gone, so it is removed here.
    fs::remove_all(earlierFolder);
}

TEST(PresetFavouriteFolderClipboard, ACopiedFavouritesFileGetsTheImportTextsOfTheMarkFolders) {
    MarkedClipList t;
    PrivateTempFolder temp;
    t.setMarks(kFixtureMarks);
    struct Case {
        const char* copiedFrom;
        const char* target;
        std::string text;
        std::string argument;
        std::int32_t count;
    };
    // A file with one mark fits its own mark folder, where only the target is named, another mark,
    // where both are named, and the parent. The file with all marks fits the parent alone, and the
    // junk file is accepted by "Junk" but not by "Favourites".
    const Case cases[] = {
        {"\\Favourites\\Favourite 2", "\\Favourites\\Favourite 2", "Import %1", "Favourite 2", 1},
        {"\\Favourites\\Favourite 2", "\\Favourites\\Favourite 3", "Import Favourite 2 to %1", "Favourite 3",
         1},
        {"\\Favourites\\Favourite 2", "\\Favourites", "Import Favourites", "", 1},
        {"\\Favourites", "\\Favourites\\Favourite 2", "Not Allowed", "", 0},
        {"\\Favourites", "\\Favourites", "Import Favourites", "", 1},
        {"\\Junk", "\\Favourites", "Not Allowed", "", 0},
        {"\\Junk", "\\Junk", "Import %1", "Junk", 1},
    };
    fs::path lastFolder;
    for (const Case& c : cases) {
        const std::string what = std::string(c.copiedFrom) + " on " + c.target;
        int calls = 0;
        Content content = t.copied(c.copiedFrom, 1, calls);
        ClipboardDrag drag(content, &t.session);
        // The target cannot know the marks from the item alone, so even a case that ends in "Not
        // Allowed" has the file made and read once.
        const PresetDropInfo info = t.folder(c.target)->dropMenu(drag.drag);
        EXPECT_EQ(info.text, c.text) << what;
        EXPECT_EQ(info.argument, c.argument) << what;
        EXPECT_EQ(info.count, c.count) << what;
        // An accepted import has effect 1 and a refused one 0, in step with the count.
        EXPECT_EQ(info.effect, c.count ? 1 : 0) << what;
        EXPECT_EQ(calls, 1) << what << ": the feedback reads the promised file";
        if (const auto made = drag.drag.items[0]->userText("PromisedPath"))
            lastFolder = fs::path(*made).parent_path();
    }
    fs::remove_all(lastFolder);
}

TEST(PresetFavouriteFolderClipboard, DroppedCopiesImportOrMoveTheMarks) {
    MarkedClipList t;
    PrivateTempFolder temp;
    // setMarks writes straight to the database, so the counts of the mark folders are brought up
    // to date by hand before a drop.
    const auto countAll = [&] {
        for (const char* f :
             {"\\Favourites\\Favourite 1", "\\Favourites\\Favourite 2", "\\Favourites\\Favourite 3"})
            t.folder(f)->updateCount();
    };
    fs::path lastFolder;
    // Keeps the folder of the newest promised file for the cleanup at the end; an item that was
    // never written out leaves it unchanged.
    const auto remember = [&](ClipboardDrag& drag) {
        if (const auto made = drag.drag.items[0]->userText("PromisedPath"))
            lastFolder = fs::path(*made).parent_path();
    };

    // The whole favourites file dropped on "Favourites": the file is made while the drag hovers;
    // afterwards Warm Pad lost its mark and No Author got mark 3.
    struct Case {
        const char* answer;
        FixtureMarks after;
    };
    // The file holds Warm Pad 2, Favs 2 and Legacy 1, as the marks were during the hover.
    // "Replace" restores exactly that, so No Author loses its 3. "Merge" gives Warm Pad its 2 back
    // and keeps the 3. "Stop" leaves the marks as they were just before the drop.
    const Case cases[] = {
        {"Replace", {{"Warm Pad", 2}, {"Favs", 2}, {"Legacy", 1}, {"No Author", std::nullopt}}},
        {"Merge", {{"Warm Pad", 2}, {"Favs", 2}, {"Legacy", 1}, {"No Author", 3}}},
        {"Stop", {{"Warm Pad", std::nullopt}, {"Favs", 2}, {"Legacy", 1}, {"No Author", 3}}},
    };
    for (const Case& c : cases) {
        t.setMarks(kFixtureMarks);
        countAll();
        int calls = 0;
        Content content = t.copied("\\Favourites", 1, calls);
        ClipboardDrag drag(content, &t.session);
        PresetFolder* favourites = t.folder("\\Favourites");
        // This call makes the file, so it has to come before the two changes below; made later,
        // the file would contain them and the three answers could not be told apart.
        ASSERT_EQ(favourites->dropMenu(drag.drag).text, "Import Favourites") << c.answer;
        t.db().setTagInRange(t.lib.presetIdOf("Warm Pad"), -1);
        t.db().setTagInRange(t.lib.presetIdOf("No Author"), 3);
        t.vm.questions.clear();
        // The answer must be in place before the drop, which asks its question and acts on the
        // reply within the call.
        t.vm.answers = {c.answer};
        EXPECT_TRUE(favourites->drop(drag.drag).empty()) << c.answer;
        ASSERT_EQ(t.vm.questions.size(), 1u) << c.answer;
        EXPECT_EQ(t.vm.questions[0].title, "Import all Favourites") << c.answer;
        EXPECT_EQ(t.vm.questions[0].text, "What to do with old Favourites?") << c.answer;
        EXPECT_EQ(t.vm.questions[0].labels, (std::vector<std::string>{"Replace", "Merge", "Stop"}))
            << c.answer;
        EXPECT_EQ(t.marks(), c.after) << c.answer;
        EXPECT_EQ(calls, 1) << c.answer << ": the drop reuses the file of the feedback";
        remember(drag);
    }

    // Mark 2's file dropped on the empty mark 3 imports unasked into mark 3.
    t.setMarks(kFixtureMarks);
    countAll();
    {
        int calls = 0;
        Content content = t.copied("\\Favourites\\Favourite 2", 1, calls);
        ClipboardDrag drag(content, &t.session);
        PresetFolder* three = t.folder("\\Favourites\\Favourite 3");
        ASSERT_EQ(three->dropMenu(drag.drag).text, "Import Favourite 2 to %1");
        t.vm.questions.clear();
        three->drop(drag.drag);
        EXPECT_EQ(calls, 1) << "the file of the feedback";
        EXPECT_TRUE(t.vm.questions.empty());
        // A preset has one mark at a time, so the import into 3 takes Warm Pad and Favs out of
        // mark 2. Legacy and No Author are not in the file and keep theirs.
        EXPECT_EQ(t.marks(), (FixtureMarks{{"Warm Pad", 3}, {"Favs", 3}, {"Legacy", 1}, {"No Author", 0}}));
        remember(drag);
    }

    // Mark 1 copied as a folder and dropped on mark 2 merges: its presets move to mark 2.
    {
        int calls = 0;
        // Mode 0 puts the folder itself on the clipboard, not a favourites file. The marks are not
        // reset, so this step builds on the one before: Legacy still has mark 1 and mark 2 is now
        // empty.
        Content content = t.copied("\\Favourites\\Favourite 1", 0, calls);
        ClipboardDrag drag(content, &t.session);
        PresetFolder* two = t.folder("\\Favourites\\Favourite 2");
        const PresetDropInfo info = two->dropMenu(drag.drag);
        EXPECT_EQ(info.text, "Merge Favourite 1 With Favourite 2");
        // Merging has an effect of its own, which is offered only because the session allows 16.
        EXPECT_EQ(info.effect, 16);
        two->drop(drag.drag);
        EXPECT_EQ(t.marks()["Legacy"], 2);
        EXPECT_EQ(calls, 0) << "a tree folder is read from the tree, not written out";
    }
    fs::remove_all(lastFolder);
}

// The target already holds a file of the promised name, so the promise has to ask. The cases cover
// each answer, and a replacement that fails because the database cannot export.
TEST(PresetFavouriteFolderClipboard,
     APromisedFavouritesFileAsksBeforeReplacingAndKeepsTheOldWhenNothingIsMade) {
    MarkedClipList t;
    PrivateTempFolder temp;
    t.setMarks(kFixtureMarks);
    const fs::path out = t.lib.dir / "Desktop";
    const fs::path existing = out / "Favourite 2.tavr-fav";
    // written tells whether the provider returns a path, atTheOldPath whether that path is the one
    // of the existing file.
    struct Case {
        const char* answer;
        int scanState;
        bool written;
        bool atTheOldPath;
    };
    // "Keep Both" writes the marks under another name and "Replace" under the old one, while
    // "Stop" returns no path.
    const Case cases[] = {
        {"Stop", 6, false, false},
        {"Keep Both", 6, true, false},
        {"Replace", 6, true, true},
        {"Replace", 3, false, false}, // the database cannot export: the old file stays
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.answer) + " in state " + std::to_string(c.scanState);
        // Emptied for each round, so the folder holds only the old file and nothing an earlier
        // answer wrote.
        fs::remove_all(out);
        ktest::writeFile(existing, "old");
        int calls = 0;
        Content content = t.copied("\\Favourites\\Favourite 2", 1, calls);
        t.vm.questions.clear();
        t.vm.answers = {c.answer};
        // Set only after the folder was copied, so the state affects the writing of the promise
        // and not the copying. It is put back right after the call, because the next round needs a
        // working database again.
        t.db().setScanState(c.scanState);
        ktest::LogCapture log;
        const std::optional<fs::path> made = content.items[0].callProvider(out, AM_FileKind::Favourites);
        t.db().setScanState(6);
        ASSERT_EQ(t.vm.questions.size(), 1u) << what;
        EXPECT_EQ(t.vm.questions[0].title,
                  "At '" + out.string() + "' File 'Favourite 2.tavr-fav' already exists.");
        EXPECT_EQ(t.vm.questions[0].labels, (std::vector<std::string>{"Replace", "Keep Both", "Stop"}))
            << what;
        // Fatal on purpose: the checks below depend on whether a file was really made.
        ASSERT_EQ(made.has_value(), c.written) << what;
        if (made) {
            EXPECT_EQ(*made == existing, c.atTheOldPath) << what;
            EXPECT_EQ(AM_Presets::readFavouritesFile(*made).marks, std::vector<std::int32_t>{2}) << what;
        }
        // Holds for "Stop", for "Keep Both" and for the failed replacement alike: unless the new
        // file took its path, the old one keeps its content.
        if (!c.atTheOldPath) {
            EXPECT_EQ(ktest::readFile(existing), "old") << what << ": the old file is kept";
        }
        // After each outcome, the failed one included, no file whose name begins with ".delete."
        // may remain in the folder.
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_EQ(e.path().filename().string().rfind(".delete.", 0), std::string::npos) << what;
        // The failed export is not silent: it has to leave a message in the log besides returning
        // no path.
        if (c.scanState != 6) {
            EXPECT_TRUE(log.contains("nothing was written")) << log.joined();
        }
    }
}
