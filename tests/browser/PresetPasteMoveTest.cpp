// Pasting and moving clipboard content into the preset folders of a list over a real database.
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/AM_ClipboardItem.h"
#include "browser/ModulePresetList.h"
#include "browser/ModulePresetListTransferPlan.h"
#include "browser/PresetFileFolder.h"
#include "presetfile/AM_FileKind.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using AM_Clipboard::Content;
using AM_Clipboard::Item;

namespace {

// The main list over the library, with its database ready.
struct PasteList {
    // The list points to vm and uses the database of lib, so both must be declared before it and
    // outlive it.
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    // The files are completed before the list gets its database, and the tree has its User folder
    // before updates can arrive.
    PasteList() {
        // Whole presets as the engine writes them name the module "main" first.
        for (const char* file : {"Bass/No Author.vkp", "Pads/Warm Pad.vkp", "Pads/Deep/Legacy.vkp"}) {
            std::string text = ktest::readFile(at(file));
            const std::size_t product = text.find("#AM=Korvane\n");
            // The product line is 12 characters long with its line end, so the module line lands
            // directly below it. A file without that line is written back unchanged.
            if (product != std::string::npos) text.insert(product + 12, "#cm=main\n");
            ktest::writeFile(at(file), text);
        }
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
        list.setDatabase(lib.shared);
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
    }
    fs::path at(const char* relative) const { return lib.library / relative; }
    // Gives a borrowed pointer into the tree. The tests look the folder up again for each paste or
    // move, since these can change the tree.
    PresetFolder* folder(const char* treePath) const { return list.rootFolder()->findByPath(treePath, true); }
    // Lets the list build the items itself, so they carry the kind, product and module that it
    // expects when they are pasted back.
    Content presets(const std::vector<fs::path>& paths) const {
        Content content;
        list.toClipboardItems(paths, content);
        return content;
    }
    // A bare folder entry without product or module texts, as opposed to the items made by
    // presets().
    static Item folderItem(const fs::path& path) { return Item(path, AM_FileKind::Folder); }
    // Gives the tree path of the folder that holds the preset, such as \User\Bass, without the
    // file name.
    std::string rowPath(std::int64_t id) { return lib.impl().presetPath(id); }
    // Empty when the database has no row for the file. Tests that dereference the result directly
    // rely on the row being there.
    std::optional<std::int64_t> idOf(const fs::path& file) { return lib.impl().findPresetIDForFile(file); }
};

// The smallest preset used here that names both the product and the module main, so a main list
// accepts it.
const char* const kMainPreset = "#AM=Korvane\n#cm=main\nX=1\n";
const std::vector<std::string> kClashButtons = {"Replace", "Keep Both", "Cancel"};

} // namespace

TEST(PresetClipboardItems, KindsFollowTheListKind) {
    PasteList t;
    Content content = t.presets({t.at("Bass/Favs.vkp"), t.at("Other/Strings.fxp"), t.at("Bass/notes.xyz")});
    // Stops the test here on a wrong count, since the checks below index the items.
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_EQ(content.items[0].entries[0].kind, AM_FileKind::TavrPreset) << "a preset this list takes back";
    EXPECT_EQ(content.items[1].entries[0].kind, AM_FileKind::Vst2Preset);
    EXPECT_EQ(content.items[2].entries[0].kind, AM_FileKind::Patch) << "an unknown extension";
    EXPECT_EQ(content.items[0].getData(AM_FileKind::Product), "Korvane");
    EXPECT_EQ(content.items[0].getData(AM_FileKind::ShortModuleType), "main");

    // This list has no database and still makes items. With 2 as its last argument the kind is
    // ModulePreset for .vkp and .fxp alike, so the list decides and not the extension.
    ModulePresetList module(&t.vm, "Solo", "ENV1", "ENV1", 2);
    Content moduleContent;
    module.toClipboardItems({"/x/a.vkp", "/x/b.fxp"}, moduleContent);
    for (const Item& item : moduleContent.items)
        EXPECT_EQ(item.entries[0].kind, AM_FileKind::ModulePreset);

    // Unlike the module list above, this list has a database, and while that is in scan state 3 no
    // items come out.
    t.lib.impl().setScanState(3);
    Content none = t.presets({t.at("Bass/Favs.vkp")});
    EXPECT_TRUE(none.items.empty()) << "a database that is not ready makes no items";
}

TEST(PresetClipboardItems, PasteInfoSummarisesWhatAPasteWouldMeet) {
    PasteList t;
    PresetFolder* bass = t.folder("\\User\\Bass");
    struct Case {
        const char* what;
        // A function, so the content is built when its case runs and not while the table is being
        // filled.
        std::function<Content()> content;
        // The numbers stand in the order of the checks below: flags, count, inFolder, sameVolume,
        // packed, self. So {6, 1, 0, 1, 0, 0} means flags 6 and one item, which comes from
        // elsewhere on the same volume.
        ModulePresetList::PasteInfo expected;
    };
    // A real file of the library whose item claims the module ENV, while the list takes main.
    const auto foreignModule = [&] {
        Item item(t.at("Pads/Warm Pad.vkp"), AM_FileKind::TavrPreset);
        item.addText("ENV", AM_FileKind::ShortModuleType);
        return item;
    };
    const Case cases[] = {
        {"a file of the destination itself",
         [&] { return t.presets({t.at("Bass/Favs.vkp")}); },
         {4, 1, 1, 0, 0, 0}},
        {"a file from elsewhere", [&] { return t.presets({t.at("Pads/Warm Pad.vkp")}); }, {6, 1, 0, 1, 0, 0}},
        {"the destination folder",
         [&] {
             Content c;
             // The folder would be pasted into itself, so it counts under self and not under
             // inFolder.
             c.addItem(PasteList::folderItem(t.at("Bass")));
             return c;
         },
         {4, 1, 0, 0, 0, 1}},
        {"a packed folder",
         [&] {
             Content c;
             // The test writes no such archive: the packed count follows from the kind of the
             // entry.
             c.addItem(Item(t.lib.dir / "x.zip", AM_FileKind::PackedFolder));
             return c;
         },
         {1, 1, 0, 0, 1, 0}},
        {"another module type ends the count",
         [&] {
             // Warm Pad is counted, the ENV item ends the loop, and Legacy behind it is never
             // reached. The count is therefore 1 although two of the three items would fit.
             Content c = t.presets({t.at("Pads/Warm Pad.vkp")});
             c.addItem(foreignModule());
             Content more = t.presets({t.at("Pads/Deep/Legacy.vkp")});
             c.addItem(more.items[0]);
             return c;
         },
         {6, 1, 0, 1, 0, 0}},
        {"nothing accepted",
         [&] {
             Content c;
             // Plain text is no preset and no folder, so even the flags stay 0.
             c.addItem(Item::fromText("hi", AM_FileKind::Text));
             return c;
         },
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ModulePresetList::PasteInfo info = t.list.pasteInfo(bass, c.content());
        EXPECT_EQ(info.flags, c.expected.flags) << c.what;
        EXPECT_EQ(info.count, c.expected.count) << c.what;
        EXPECT_EQ(info.inFolder, c.expected.inFolder) << c.what;
        EXPECT_EQ(info.sameVolume, c.expected.sameVolume) << c.what;
        EXPECT_EQ(info.packed, c.expected.packed) << c.what;
        EXPECT_EQ(info.self, c.expected.self) << c.what;
    }
    EXPECT_EQ(t.list.pasteInfo(t.list.rootFolder(), t.presets({t.at("Bass/Favs.vkp")})).count, 0)
        << "only file folders take a paste";
}

TEST(PresetPaste, AFileIntoItsOwnFolderIsNumberedWithoutAQuestionAndKeepsItsMark) {
    PasteList t;
    // Despite the variable's name this is the row of No Author, the file being copied.
    const std::int64_t favs = *t.idOf(t.at("Bass/No Author.vkp"));
    t.lib.impl().setTagInRange(favs, 2);
    // Drops earlier messages, so the kContentChanged checked at the end must come from the paste.
    t.vm.recorder.seen.clear();
    Content content = t.presets({t.at("Bass/No Author.vkp")});
    const std::vector<fs::path> made = t.list.pasteFromClipboard(t.folder("\\User\\Bass"), content);
    // The name has no number yet, so the first copy gets 2.
    EXPECT_EQ(made, std::vector<fs::path>{t.at("Bass/No Author 2.vkp")});
    EXPECT_TRUE(t.vm.questions.empty());
    const std::optional<std::int64_t> copy = t.idOf(t.at("Bass/No Author 2.vkp"));
    ASSERT_TRUE(copy) << "the copy has a row";
    // A different id shows that the copy got a row of its own and did not take over the row of the
    // source.
    EXPECT_NE(*copy, favs);
    EXPECT_EQ(t.lib.impl().tagInRange(*copy), 2) << "the favourite mark is carried over";
    EXPECT_FALSE(t.vm.recorder.numbers({PresetListMessage::kContentChanged}).empty());
}

TEST(PresetPaste, ClashesAskOnceAndCancelDoesNothing) {
    PasteList t;
    // Prepares a clash for each source used below: the folders Pads and Deep, and the files Favs
    // and No Author. They are only put on disk and get no rows, so clashes are found by looking at
    // the files.
    fs::create_directories(t.at("Other/Pads"));
    fs::create_directories(t.at("Other/Deep"));
    ktest::writeFile(t.at("Other/Favs.vkp"), "#AM=Korvane\n");
    ktest::writeFile(t.at("Other/No Author.vkp"), "#AM=Korvane\n");
    Content content = t.presets({t.at("Bass/Favs.vkp")});
    // One preset and one folder clash. Mixed kinds are worded as "items", while the table below
    // covers the wordings for a single kind.
    content.addItem(PasteList::folderItem(t.at("Pads")));
    t.vm.answers = {"Cancel"};
    t.vm.recorder.seen.clear();
    EXPECT_TRUE(t.list.pasteFromClipboard(t.folder("\\User\\Other"), content).empty());
    ASSERT_EQ(t.vm.questions.size(), 1u) << "no refusal report after Cancel";
    EXPECT_EQ(t.vm.questions[0].title, "2 items already exists.");
    EXPECT_EQ(t.vm.questions[0].text, "2 items already exists at '\\User\\Other'.\nWhat to do?");
    EXPECT_EQ(t.vm.questions[0].labels, kClashButtons);
    EXPECT_FALSE(fs::exists(t.at("Other/Pads/Warm Pad.vkp")));
    EXPECT_TRUE(t.vm.recorder.seen.empty()) << "no notification";

    struct Case {
        std::function<Content()> content;
        const char* title;
        const char* text;
    };
    // The move names its destination by this path on disk, where a paste shows the tree path
    // \User\Other.
    const std::string other = t.at("Other").string();
    const Case cases[] = {
        {[&] { return t.presets({t.at("Bass/Favs.vkp")}); }, "Preset 'Favs.vkp' already exists.",
         "Preset 'Favs.vkp' already exists at '\\User\\Other'.\nWhat to do?"},
        {[&] {
             Content c;
             c.addItem(PasteList::folderItem(t.at("Pads")));
             return c;
         },
         "Folder 'Pads' already exists.", "Folder 'Pads' already exists at '\\User\\Other'.\nWhat to do?"},
        {[&] {
             return t.presets({t.at("Bass/Favs.vkp"), t.at("Bass/No Author.vkp")});
         },
         "2 presets already exists.", "2 presets already exists at '\\User\\Other'.\nWhat to do?"},
        {[&] {
             Content c;
             c.addItem(PasteList::folderItem(t.at("Pads")));
             // Only the last part of the source path names the target, so Pads/Deep clashes with
             // Other/Deep and not with something below Other/Pads.
             c.addItem(PasteList::folderItem(t.at("Pads/Deep")));
             return c;
         },
         "2 folders already exists.", "2 folders already exists at '\\User\\Other'.\nWhat to do?"},
    };
    for (const Case& c : cases) {
        // The questions pile up in vm, so they are cleared for each case to keep index 0 the
        // current one.
        t.vm.questions.clear();
        t.vm.answers = {"Cancel"};
        Content content = c.content();
        EXPECT_TRUE(t.list.pasteFromClipboard(t.folder("\\User\\Other"), content).empty());
        ASSERT_EQ(t.vm.questions.size(), 1u);
        EXPECT_EQ(t.vm.questions[0].title, c.title);
        EXPECT_EQ(t.vm.questions[0].text, c.text);
    }

    // A move words it without quotes and names the folder on disk.
    t.vm.questions.clear();
    t.vm.answers = {"Cancel"};
    Content move;
    move.addItem(PasteList::folderItem(t.at("Pads")));
    EXPECT_TRUE(t.list.moveFromClipboard(t.folder("\\User\\Other"), move).empty());
    ASSERT_EQ(t.vm.questions.size(), 1u);
    EXPECT_EQ(t.vm.questions[0].title, "Folder Pads already exists.");
    EXPECT_EQ(t.vm.questions[0].text, "Folder Pads already exists at " + other + ".\nWhat to do?");
    // Cancelling a move must leave the source where it was.
    EXPECT_TRUE(fs::exists(t.at("Pads/Warm Pad.vkp")));
}

TEST(PresetPaste, KeepBothNumbersFilesFoldersAndBrowserFolders) {
    PasteList t;
    // The same name in source and destination, already ending in a number, makes the clash
    // continue that number: Pad 6 becomes Pad 7. Pads has no number and becomes Pads 2.
    ktest::writeFile(t.at("Bass/Pad 6.vkp"), "#AM=Korvane\n");
    ktest::writeFile(t.at("Other/Pad 6.vkp"), "#AM=Korvane\n");
    fs::create_directories(t.at("Other/Pads"));
    Content content = t.presets({t.at("Bass/Pad 6.vkp")});
    content.addItem(PasteList::folderItem(t.at("Pads")));
    // One answer settles both clashes, the file and the folder.
    t.vm.answers = {"Keep Both"};
    const std::vector<fs::path> made = t.list.pasteFromClipboard(t.folder("\\User\\Other"), content);
    EXPECT_EQ(made, (std::vector<fs::path>{t.at("Other/Pad 7.vkp"), t.at("Other/Pads 2")}));
    EXPECT_TRUE(fs::exists(t.at("Other/Pads 2/Deep/Legacy.vkp")));

    // A folder of the browser tree: its presets go into a new folder named after it.
    Item browser;
    // The provider hands out no path, so the presets can be found only through the tree path added
    // below.
    browser.addProvider([](const Item&, const fs::path&) { return std::optional<fs::path>(); },
                        AM_FileKind::Folder);
    browser.addText("\\User\\Bass", AM_FileKind::FolderDbPath);
    // Gives the item the product identity of this list, so it is not taken for content of another
    // product.
    browser.addProductEntries(t.list.clipboardIdentity());
    Content fromTree;
    fromTree.addItem(browser);
    t.vm.answers = {"Keep Both"};
    t.vm.questions.clear();
    const std::vector<fs::path> copied = t.list.pasteFromClipboard(t.folder("\\User"), fromTree);
    ASSERT_EQ(t.vm.questions.size(), 1u);
    EXPECT_EQ(t.vm.questions[0].title, "Folder 'Bass' already exists.");
    // Numbering starts at 1 for a folder made from a tree path, while the directory copied above
    // got 2.
    EXPECT_EQ(copied, std::vector<fs::path>{t.at("Bass 1")});
    EXPECT_TRUE(fs::exists(t.at("Bass 1/Favs.vkp")));
    EXPECT_TRUE(t.idOf(t.at("Bass 1/No Author.vkp")));

    // A long name stays below the list's name limit.
    ktest::writeFile(t.at("Other/Quite Long 6.vkp"), "#AM=Korvane\n");
    ktest::writeFile(t.at("Bass/Quite Long 6.vkp"), "#AM=Korvane\n");
    // The next free name, Quite Long 7.vkp, has 16 characters and would break the limit of 14, so
    // the stem has to be shortened.
    t.list.setNameLimit(14);
    Content longName = t.presets({t.at("Bass/Quite Long 6.vkp")});
    t.vm.answers = {"Keep Both"};
    const std::vector<fs::path> cut = t.list.pasteFromClipboard(t.folder("\\User\\Other"), longName);
    ASSERT_EQ(cut.size(), 1u);
    // The limit includes the extension and is exclusive: with .vkp taking 4 characters, at most 9
    // remain for the stem and its number.
    EXPECT_LT(cut[0].filename().string().size(), 14u);
    EXPECT_TRUE(fs::exists(cut[0]));
}

TEST(PresetPaste, ACopiedTreeGetsItsLevelsRowsAndMarks) {
    PasteList t;
    // Legacy lies two levels below the folder being pasted, so its mark is carried over only if
    // the copy follows the whole tree.
    const std::int64_t legacy = *t.idOf(t.at("Pads/Deep/Legacy.vkp"));
    t.lib.impl().setTagInRange(legacy, 1);
    Content content;
    content.addItem(PasteList::folderItem(t.at("Pads")));
    // Bass has no Pads folder yet, so the name is kept and no answer has to be prepared.
    const std::vector<fs::path> made = t.list.pasteFromClipboard(t.folder("\\User\\Bass"), content);
    EXPECT_EQ(made, std::vector<fs::path>{t.at("Bass/Pads")});
    const std::optional<std::int64_t> copy = t.idOf(t.at("Bass/Pads/Deep/Legacy.vkp"));
    ASSERT_TRUE(copy);
    // The row must sit under the full new path including Deep, not directly under the pasted
    // folder.
    EXPECT_EQ(t.rowPath(*copy), "\\User\\Bass\\Pads\\Deep");
    EXPECT_EQ(t.lib.impl().tagInRange(*copy), 1);
    EXPECT_TRUE(t.idOf(t.at("Bass/Pads/Warm Pad.vkp")));
    EXPECT_NE(t.folder("\\User\\Bass\\Pads\\Deep"), nullptr) << "the tree shows the new folders";
}

TEST(PresetPaste, ASourceReachedByAnotherSpellingIsDuplicatedNeverReplaced) {
    PasteList t;
    // Makes Bass reachable under a second path outside the library. Comparing path texts would see
    // two different files and report a clash of the preset with itself.
    fs::create_directory_symlink(t.at("Bass"), t.lib.dir / "BassLink");
    Content content;
    content.addItem(Item(t.lib.dir / "BassLink" / "No Author.vkp", AM_FileKind::TavrPreset));
    const std::vector<fs::path> made = t.list.pasteFromClipboard(t.folder("\\User\\Bass"), content);
    EXPECT_TRUE(t.vm.questions.empty()) << "the same file is no clash";
    // Handled like a paste into its own folder: the source stays and the copy is numbered.
    EXPECT_EQ(made, std::vector<fs::path>{t.at("Bass/No Author 2.vkp")});
    EXPECT_TRUE(fs::exists(t.at("Bass/Favs.vkp")));

    // Replacing User/Bass with User/Bass/Bass would bin the source: both are kept instead.
    ktest::writeFile(t.at("Bass/Bass/Inner.vkp"), kMainPreset);
    Content inner;
    inner.addItem(PasteList::folderItem(t.at("Bass/Bass")));
    // Replace is the given answer, but the folder to be replaced contains the source, so the paste
    // has to number the target and make Bass 2.
    t.vm.answers = {"Replace"};
    const std::vector<fs::path> kept = t.list.pasteFromClipboard(t.folder("\\User"), inner);
    EXPECT_EQ(kept, std::vector<fs::path>{t.at("Bass 2")});
    EXPECT_TRUE(fs::exists(t.at("Bass/Bass/Inner.vkp")));
    EXPECT_TRUE(fs::exists(t.at("Bass/Favs.vkp")));
    EXPECT_TRUE(fs::exists(t.at("Bass 2/Inner.vkp")));

    // A plain clash is replaced: the old file goes to the recycle bin with its row.
    ktest::writeFile(t.at("Other/Warm Pad.vkp"), "#AM=Korvane\nold\n");
    // Gives the old file a row as well, so the replacement has to deal with both the file and its
    // database entry.
    t.lib.impl().addPresetFile(-1, t.at("Other/Warm Pad.vkp"));
    Content pad = t.presets({t.at("Pads/Warm Pad.vkp")});
    t.vm.answers = {"Replace"};
    EXPECT_EQ(t.list.pasteFromClipboard(t.folder("\\User\\Other"), pad),
              std::vector<fs::path>{t.at("Other/Warm Pad.vkp")});
    EXPECT_EQ(ktest::readFile(t.at("Other/Warm Pad.vkp")), ktest::readFile(t.at("Pads/Warm Pad.vkp")));
}

TEST(PresetPaste, RefusedItemsAreReportedOnceByTheirWorstCode) {
    PasteList t;
    ktest::writeFile(t.at("Bass/notes.txt"), "no preset at all");
    // Sets product, sub-product and module on the item by hand, so each case can create a chosen
    // mismatch with files that really exist. The list itself stands for Solo and main.
    const auto withModule = [&](const char* relative, const char* subProduct, const char* module) {
        Item item(t.at(relative), AM_FileKind::TavrPreset);
        item.addText("Korvane", AM_FileKind::Product);
        item.addText(subProduct, AM_FileKind::SubProduct);
        item.addText(module, AM_FileKind::ShortModuleType);
        return item;
    };
    struct Case {
        std::vector<Item> items;
        const char* title;
        const char* text;
    };
    // The title says "all Files" only when part of the content was pasted, as in the first case,
    // where Legacy fits. The text covers the refusals together: Duo alone is a product problem,
    // Duo with an ENV item names product or modules, and an unknown file leads to the general
    // wording.
    const Case cases[] = {
        {{withModule("Pads/Warm Pad.vkp", "Duo", "main"), withModule("Pads/Deep/Legacy.vkp", "Solo", "main")},
         "Can not Copy all Files!",
         "Contains incompatible product Files."},
        {{withModule("Pads/Warm Pad.vkp", "Duo", "main")},
         "Can not Copy!",
         "Contains incompatible product Files."},
        {{withModule("Pads/Warm Pad.vkp", "Duo", "main"), withModule("Pads/Deep/Legacy.vkp", "Solo", "ENV")},
         "Can not Copy!",
         "Contains incompatible product or modules Files."},
        {{withModule("Pads/Deep/Legacy.vkp", "Solo", "ENV"),
          Item(t.at("Bass/notes.txt"), AM_FileKind::Patch)},
         "Can not Copy!",
         "Contains imcompatible Files."},
    };
    for (const Case& c : cases) {
        Content content;
        for (const Item& item : c.items)
            content.addItem(item);
        // Cleared for each case, so a second report for the same paste would show up as a wrong
        // count.
        t.vm.questions.clear();
        t.list.pasteFromClipboard(t.folder("\\User\\Other"), content);
        ASSERT_EQ(t.vm.questions.size(), 1u) << c.text;
        EXPECT_EQ(t.vm.questions[0].title, c.title);
        EXPECT_EQ(t.vm.questions[0].text, c.text);
        EXPECT_EQ(t.vm.questions[0].labels, std::vector<std::string>{"OK"});
    }
    // Only the first case offers Legacy as Solo and main; the later cases refuse it, so the file
    // must come from there.
    EXPECT_TRUE(fs::exists(t.at("Other/Legacy.vkp"))) << "the fitting item of the first case was pasted";
}

TEST(PresetMove, AMoveKeepsRowsMovesCachedFoldersAndSelectsTheMovedFolder) {
    PasteList t;
    const std::int64_t noAuthor = *t.idOf(t.at("Bass/No Author.vkp"));
    t.lib.impl().setTagInRange(noAuthor, 2);
    // Remembers the tag rows before the move. Together with the unchanged id below, this tells a
    // moved row from one deleted and added again.
    const std::vector<std::int64_t> tags = ktest::tagRows(t.lib.c(), noAuthor);
    Content file = t.presets({t.at("Bass/No Author.vkp")});
    EXPECT_EQ(t.list.moveFromClipboard(t.folder("\\User\\Pads"), file),
              std::vector<fs::path>{t.at("Pads/No Author.vkp")});
    EXPECT_EQ(t.idOf(t.at("Pads/No Author.vkp")), noAuthor) << "the same row";
    EXPECT_EQ(t.rowPath(noAuthor), "\\User\\Pads");
    EXPECT_EQ(ktest::tagRows(t.lib.c(), noAuthor), tags) << "tags and marks stay";

    // A folder of the cache: its rows move along; the moved folder is selected.
    const std::int64_t legacy = *t.idOf(t.at("Pads/Deep/Legacy.vkp"));
    Content deep;
    deep.addItem(PasteList::folderItem(t.at("Pads/Deep")));
    EXPECT_EQ(t.list.moveFromClipboard(t.folder("\\User\\Bass"), deep),
              std::vector<fs::path>{t.at("Bass/Deep")});
    // Legacy was not named in the content; its row follows because its folder moved.
    EXPECT_EQ(t.rowPath(legacy), "\\User\\Bass\\Deep");
    EXPECT_EQ(t.list.selectedFolderPath(), "\\User\\Bass\\Deep");

    // A folder the database never saw is scanned in at its new place.
    ktest::writeFile(t.lib.dir / "Fresh" / "New One.vkp", kMainPreset);
    Content fresh;
    fresh.addItem(PasteList::folderItem(t.lib.dir / "Fresh"));
    t.list.moveFromClipboard(t.folder("\\User\\Bass"), fresh);
    EXPECT_TRUE(t.idOf(t.at("Bass/Fresh/New One.vkp")));
}

TEST(PresetMove, LateTargetsAreNumberedAndFailuresKeepTheirRows) {
    PasteList t;
    const std::int64_t warm = *t.idOf(t.at("Pads/Warm Pad.vkp"));
    const std::int64_t legacy = *t.idOf(t.at("Pads/Deep/Legacy.vkp"));
    // Uses the plan directly, without the clipboard, so the disk can be changed between planning
    // and moving.
    ModulePresetList::TransferPlan plan(t.list);
    plan.addPaths({t.at("Pads/Warm Pad.vkp"), t.at("Pads/Deep/Legacy.vkp")}, t.at("Bass"));
    // At this point Bass has neither name, so None is a valid answer for moveAll below.
    ASSERT_TRUE(plan.conflicts().empty());
    ktest::writeFile(t.at("Bass/Warm Pad.vkp"), "#AM=Korvane\n"); // appears after planning
    fs::remove(t.at("Pads/Deep/Legacy.vkp"));                     // cannot be moved any more
    // Starts capturing before the move, and also serves the promised entry at the end of the test.
    ktest::LogCapture log;
    plan.moveAll(ModulePresetList::ConflictAnswer::None);
    // The results list the planned targets, the failed Legacy among them, so an entry here does
    // not prove that a file exists.
    EXPECT_EQ(plan.results(), (std::vector<fs::path>{t.at("Bass/Warm Pad 2.vkp"), t.at("Bass/Legacy.vkp")}));
    EXPECT_TRUE(fs::exists(t.at("Bass/Warm Pad 2.vkp")));
    // Warm Pad keeps its id although it changed both folder and name on the way: the late file
    // forced the number 2.
    EXPECT_EQ(t.rowPath(warm), "\\User\\Bass");
    EXPECT_EQ(t.idOf(t.at("Bass/Warm Pad 2.vkp")), warm) << "renamed with its row";
    EXPECT_EQ(t.rowPath(legacy), "\\User\\Pads\\Deep") << "a failed move keeps its row";
    EXPECT_TRUE(log.contains("ERROR: Can not move path '" + t.at("Pads/Deep/Legacy.vkp").string() + "' to '" +
                             t.at("Bass/Legacy.vkp").string() + "' - "));

    // Promised entries are never moved.
    Item promised;
    // A promised entry has no path of its own, only a provider that would deliver files on
    // request, so there is nothing on disk to move.
    promised.addProvider([](const Item&, const fs::path&) { return std::optional<fs::path>(); },
                         AM_FileKind::Folder);
    Content content;
    content.addItem(promised);
    t.vm.questions.clear();
    EXPECT_TRUE(t.list.moveFromClipboard(t.folder("\\User\\Bass"), content).empty());
    // The log is the only place where this refusal is reported, since no question box may open.
    EXPECT_TRUE(log.contains("ERROR[ModulePresetList::moveFromClipboard]: Can not move promised files."));
    EXPECT_TRUE(t.vm.questions.empty()) << "no box for a promised entry";
}

TEST(PresetPaste, WithoutADatabaseAFolderIsCopiedAsAWholeTree) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    // Names the module ENV1, which must match the list created below or the presets would not
    // belong to it.
    const char* const envPreset = "#AM=Korvane\n#cm=ENV1\nAtt=1.0\n";
    ktest::writeFile(dir / "Source" / "Soft.vkp", envPreset);
    ktest::writeFile(dir / "Source" / "Deep" / "Slow.vkp", envPreset);
    fs::create_directories(dir / "Local");
    // setDatabase is never called on this list, so copying works on the file system alone and
    // there are no rows to check.
    ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    // A plain file system folder, where the other tests adopt a PresetDBFolder.
    PresetFolder* local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir / "Local"));
    Content content;
    content.addItem(Item(dir / "Source", AM_FileKind::Folder));
    EXPECT_EQ(list.pasteFromClipboard(local, content), std::vector<fs::path>{dir / "Local" / "Source"});
    EXPECT_TRUE(fs::exists(dir / "Local" / "Source" / "Deep" / "Slow.vkp"));

    // Again: the clash is answered, and Keep Both numbers the folder.
    vm.answers = {"Keep Both"};
    // The same content is pasted a second time, so the first paste must have left it usable. The
    // folder is looked up again instead of reusing local, as the first paste may have changed the
    // tree.
    EXPECT_EQ(list.pasteFromClipboard(list.rootFolder()->findByPath("\\Local", true), content),
              std::vector<fs::path>{dir / "Local" / "Source 2"});
    EXPECT_TRUE(fs::exists(dir / "Local" / "Source 2" / "Soft.vkp"));

    // A move without a database only moves.
    Content move;
    move.addItem(Item(dir / "Local" / "Source 2", AM_FileKind::Folder));
    fs::create_directories(dir / "Local" / "Target");
    // Target was created directly on disk, so the tree has to be rebuilt before findByPath can
    // return it.
    list.rebuildFileFolders();
    EXPECT_EQ(list.moveFromClipboard(list.rootFolder()->findByPath("\\Local\\Target", true), move),
              std::vector<fs::path>{dir / "Local" / "Target" / "Source 2"});
    // The source must be gone, otherwise the move would have been a copy.
    EXPECT_FALSE(fs::exists(dir / "Local" / "Source 2"));
}
