// The preset list view's context menu read from the menu model, its actions on a real list, the
// drag items it offers (files, or one zip file) and the drops it takes or refuses.
#include "BrowserViewsRig.h"

#include "browser/AM_ClipboardItem.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetTagFolder.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_ClipboardSessions.h"
#include "sdk/win32/FileManager.h"
#include "sdk/win32/RecycleBin.h"
#include "soundsets/AM_FileArchiveZip.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace presetselectormenutest {

using namespace kbv;

// A drag source that carries nothing but a name. The drop test makes two of them, so whether a
// drag is refused or taken can be shown to depend on that name and not on which object sent it.
struct OtherList final : PresetListDragSource {
    std::string name;
    std::string sourceName() const override { return name; }
};

// Searches the entries the list shows now and returns the first with this record name, or null if
// there is none. The pointer refers to the list's own entry, so look the name up again after a
// step that may rebuild the entries.
const PresetListItem* entryNamed(ModulePresetList& list, const std::string& name) {
    for (const PresetListItem& e : list.entries())
        if (e.record().name == name) return &e;
    return nullptr;
}

// Keeps the order of the targets, so a comparison with the result checks their sequence as well as
// which entries they are.
std::vector<std::string> targetNames(const std::vector<const PresetListItem*>& targets) {
    std::vector<std::string> names;
    for (const PresetListItem* t : targets)
        names.push_back(t->record().name);
    return names;
}

// The members depend on each other in declaration order: the views take the library's list and the
// selector comes from the views. The folder is selected before the paint, so the view is laid out
// with the rows of Pads when a test begins.
struct MenuRig {
    ViewsLibrary lib{6};
    ViewsRig views{&lib.list()};
    AM_View_PresetSelector* s = views.selector({0, 0, 216, 160});
    MenuRig() {
        lib.select("\\Local\\Pads");
        paintOf(*s);
    }
    // Indexes the entries of the folder selected now, from 0 and without a range check. While Pads
    // is shown, pad(3) is "Pad 003"; after another folder is selected the same call gives an entry
    // of that folder. The library's own pad(i) gives a file path instead.
    const PresetListItem* pad(int i) { return &lib.list().entries()[static_cast<std::size_t>(i)]; }
};

TEST(AM_View_PresetSelectorMenu, ItemsInOrderWithEightMarksAndTheirTargets) {
    MenuRig r;
    ModulePresetList& list = r.lib.list();
    // Favourite 3 on Pad 000 is what turns the third title of the expected menu into "Unmark". The
    // refresh comes before any entry pointer is taken, so the pointers refer to entries with the
    // new mark.
    list.setMarkOfPaths({r.lib.pad(0)}, 3);
    list.refreshList(false);
    for (int i = 2; i < 5; ++i)
        list.addToSelection(r.pad(i), false);
    // An unselected entry is the only target; a selected one brings the whole selection.
    EXPECT_EQ(targetNames(r.s->menuTargets(r.pad(0))), std::vector<std::string>{"Pad 000"});
    // Pad 003 is the entry asked for, yet the answer starts with Pad 002: the targets come in
    // selection order, without moving the clicked entry to the front.
    EXPECT_EQ(targetNames(r.s->menuTargets(r.pad(3))),
              (std::vector<std::string>{"Pad 002", "Pad 003", "Pad 004"}));
    // The entry is passed in and not looked up from the point. The view remembers it from here
    // until an item is chosen, which is why getMenuEntry is null again after the first choice
    // below.
    AM_Menu::Menu menu = r.s->buildContextMenu(10, 5, 0, r.pad(0));
    EXPECT_EQ(r.s->getMenuEntry(), r.pad(0));
    // menuTitles writes a separator as "---", puts "[x]" before a checked item and "(off)" after a
    // disabled one. "Deselect" is enabled because Pads 002 to 004 are selected, although the menu
    // belongs to the unselected Pad 000.
    const std::vector<std::string> expected = {"Mark as Favourite 1",
                                               "Mark as Favourite 2",
                                               "Unmark as Favourite 3",
                                               "Mark as Favourite 4",
                                               "Mark as Favourite 5",
                                               "Mark as Favourite 6",
                                               "Mark as Favourite 7",
                                               "Mark as Favourite 8",
                                               "---",
                                               "Mark as Junk",
                                               "---",
                                               "[x]Show Junk",
                                               "---",
                                               "Select All",
                                               "Deselect",
                                               "---",
                                               "Rename...",
                                               "Copy to User Folder",
                                               "Show in Explorer",
                                               "Convert to vkp",
                                               "---",
                                               "Copy",
                                               "Paste(off)",
                                               "---",
                                               "Move to Recycle Bin"};
    EXPECT_EQ(menuTitles(menu), expected);
    // Unmarking acts on the entry alone.
    ASSERT_TRUE(choose(menu, "Unmark as Favourite 3"));
    // A mark of -1 means unmarked, 0 is Junk and 1 to 8 are the favourites.
    EXPECT_EQ(entryNamed(list, "Pad 000")->record().mark, -1);
    EXPECT_EQ(r.s->getMenuEntry(), nullptr);
    // Marking a selected entry marks the selection.
    menu = r.s->buildContextMenu(10, 5, 0, r.pad(3));
    ASSERT_TRUE(choose(menu, "Mark as Junk"));
    // The names are looked up among the shown entries, so this counts on Junk staying listed, as
    // the ticked "Show Junk" item says it does.
    for (const char* name : {"Pad 002", "Pad 003", "Pad 004"})
        EXPECT_EQ(entryNamed(list, name)->record().mark, 0) << name;
    // Pad 001 lies outside the selection and was not clicked, so it shows that the mark did not
    // spread to the rest of the folder.
    EXPECT_EQ(entryNamed(list, "Pad 001")->record().mark, -1);
}

TEST(AM_View_PresetSelectorMenu, EnablingWithoutAnEntryAndForTheSelectionItems) {
    MenuRig r;
    ModulePresetList& list = r.lib.list();
    // False stands for a disabled item and also for one that is not in the menu. A menu that
    // offers "Copy to User Folder" has no "Duplicate", for example, and that title then counts as
    // not enabled.
    auto enabled = [](AM_Menu::Menu& m, const char* title) {
        AM_Menu::Action* a = actionNamed(m, title);
        return a && !(a->flags & AM_Menu::kDisabled);
    };
    // Six rows of 16 end before y = 100, so y = 150 is below the last entry, which fits the null
    // entry passed here.
    AM_Menu::Menu none = r.s->buildContextMenu(10, 150, 0, nullptr);
    for (const char* title :
         {"Mark as Favourite 1", "Mark as Junk", "Rename...", "Duplicate", "Move to Recycle Bin",
          "Convert to vkp", "Show in Explorer", "Deselect", "Copy"})
        EXPECT_FALSE(enabled(none, title)) << title;
    EXPECT_TRUE(enabled(none, "Select All"));
    // With no entry under the menu, a single selected one serves as the target, so "Show in
    // Explorer" becomes available.
    list.addToSelection(r.pad(1), false);
    none = r.s->buildContextMenu(10, 150, 0, nullptr);
    EXPECT_TRUE(enabled(none, "Show in Explorer"));
    EXPECT_TRUE(enabled(none, "Deselect"));
    ASSERT_TRUE(choose(none, "Select All"));
    EXPECT_EQ(list.selection().size(), 6u);
    // The flags are set while a menu is built, so the menu has to be built again after each change
    // of the selection.
    none = r.s->buildContextMenu(10, 150, 0, nullptr);
    EXPECT_FALSE(enabled(none, "Select All"));
    EXPECT_FALSE(enabled(none, "Show in Explorer")); // six selected: no single target
    ASSERT_TRUE(choose(none, "Deselect"));
    EXPECT_TRUE(list.selection().empty());
    // While the last scan is unfinished, marks, rename, duplicate and the recycle bin wait.
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kScan);
    // An entry is given this time, so a missing target cannot be the reason for the disabled
    // items.
    AM_Menu::Menu busy = r.s->buildContextMenu(10, 5, 0, r.pad(0));
    for (const char* title :
         {"Mark as Favourite 1", "Rename...", "Duplicate", "Move to Recycle Bin", "Convert to vkp"})
        EXPECT_FALSE(enabled(busy, title)) << title;
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kReady);
    // Outside "User" with "Always Save Into User Folder" the copy item copies to the User folder.
    list.prefs()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(false);
    // actionNamed needs a menu it can refer to, and buildContextMenu returns a temporary. The
    // unique_ptr keeps that menu alive to the end of the expression, which is long enough for a
    // comparison with null.
    EXPECT_NE(
        actionNamed(*std::make_unique<AM_Menu::Menu>(r.s->buildContextMenu(10, 5, 0, r.pad(0))), "Duplicate"),
        nullptr);
    list.prefs()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(true);
    AM_Menu::Menu local = r.s->buildContextMenu(10, 5, 0, r.pad(0));
    ASSERT_NE(actionNamed(local, "Copy to User Folder"), nullptr);
    // The preference is still on here, so "Duplicate" comes back because of the folder alone:
    // inside User the copy already lands in the right place.
    r.lib.select("\\User\\Mine");
    AM_Menu::Menu user = r.s->buildContextMenu(10, 5, 0, &list.entries()[0]);
    EXPECT_NE(actionNamed(user, "Duplicate"), nullptr);
    // Without the parameter "PForm" there is no convert item.
    ViewsRig bare(&list);
    bare.rig.vi.clearPresetLists();
    // This view is built directly and not through the rig, so its list and list name are set by
    // hand. It is declared after the rig whose view manager it points to and is therefore
    // destroyed before it.
    AM_View_PresetSelector plain(&bare.rig.viewMan, {0, 0, 100, 100});
    plain.setList(&list);
    plain.setListName("Modules");
    AM_Menu::Menu other = plain.buildContextMenu(10, 5, 0, &list.entries()[0]);
    for (const std::string& t : menuTitles(other))
        EXPECT_EQ(t.find("Convert"), std::string::npos) << t;
}

TEST(AM_View_PresetSelectorMenu, RecycleBinStopsAtAMissingFileElseRemovesFilesAndRows) {
    MenuRig r;
    ModulePresetList& list = r.lib.list();
    list.addToSelection(r.pad(1), false);
    list.addToSelection(r.pad(2), false);
    // The file goes but its entry stays listed and selected, so the action meets a target without
    // a file. Pad 001 was selected ahead of it and still has to survive: one missing file holds
    // back the whole selection.
    fs::remove(r.lib.pad(2));
    AM_Menu::Menu menu = r.s->buildContextMenu(10, 21, 0, r.pad(1));
    ASSERT_TRUE(choose(menu, "Move to Recycle Bin"));
    EXPECT_TRUE(fs::exists(r.lib.pad(1)));
    // Selecting the folder again starts a new round. Pad 002 must no longer be selected, or its
    // missing file would stop this run as well.
    r.lib.select("\\Local\\Pads");
    ASSERT_NE(entryNamed(list, "Pad 001"), nullptr);
    list.addToSelection(entryNamed(list, "Pad 001"), false);
    list.addToSelection(entryNamed(list, "Pad 003"), false);
    // Counted after the folder has been selected again, so the difference below comes from the
    // recycle action alone: two files, two rows.
    const std::int64_t rowsBefore =
        ktest::intOf(r.lib.impl().connection(), "SELECT COUNT(*) FROM main.presets;");
    menu = r.s->buildContextMenu(10, 21, 0, entryNamed(list, "Pad 001"));
    ASSERT_TRUE(choose(menu, "Move to Recycle Bin"));
    EXPECT_FALSE(fs::exists(r.lib.pad(1)));
    EXPECT_FALSE(fs::exists(r.lib.pad(3)));
    EXPECT_EQ(ktest::intOf(r.lib.impl().connection(), "SELECT COUNT(*) FROM main.presets;"), rowsBefore - 2);
    // A recycle bin that takes nothing: the file and its row stay.
    const std::optional<fs::path> trash = win32::trashFolder();
    ASSERT_TRUE(trash);
    // The bin's "files" folder is replaced by a plain file of the same name, so nothing can be
    // moved into it. The folder has to be removed first, as a file cannot be written where a
    // folder stands.
    fs::remove_all(*trash / "files");
    ktest::writeFile(*trash / "files", "not a folder");
    list.clearSelection();
    menu = r.s->buildContextMenu(10, 5, 0, entryNamed(list, "Pad 000"));
    ASSERT_TRUE(choose(menu, "Move to Recycle Bin"));
    // The plain file is taken away again so that it does not block the bin for a later test.
    fs::remove(*trash / "files");
    EXPECT_TRUE(fs::exists(r.lib.pad(0)));
    EXPECT_EQ(ktest::intOf(r.lib.impl().connection(), "SELECT COUNT(*) FROM main.presets;"), rowsBefore - 2);
}

TEST(AM_View_PresetSelectorMenu, DragItemsPerEntryAndOnePackedZip) {
    MenuRig r;
    ModulePresetList& list = r.lib.list();
    EXPECT_EQ(r.s->getAllowedActions(), 55u);
    r.s->setColumns(2);
    r.s->setScrollType(AM_View_PresetSelector::kHorizontal);
    paintOf(*r.s);
    // Command selects Pad 004 and drags it.
    ASSERT_TRUE(r.s->mouseDown(10, 4 * 16 + 5, AM_View_PresetSelector::kCommand));
    // Pad 001 is added after Pad 004, and items[0] below is Pad 004: the items follow the order of
    // selection, not the order of the list.
    list.addToSelection(r.pad(1), false);
    AM_Clipboard::Content content;
    r.s->fillDragContent(content);
    ASSERT_EQ(content.items.size(), 2u);
    const AM_Clipboard::Item& first = content.items[0];
    EXPECT_EQ(first.entries.front().kind, PresetFileKind::kTavrPreset);
    EXPECT_EQ(first.entries.front().path(), r.lib.pad(4));
    EXPECT_EQ(first.getUserData<std::int64_t>("DropSource"), 2);
    // Entry 4 sits in the first column (108 wide), row 4.
    const auto at = first.getUserData<std::pair<float, float>>("PathItemPosition");
    // The position belongs to the entry's cell and not to the mouse. The press was at (10, 69),
    // while the item reports (8, 72), which is 8 right of and 8 below the corner of row 4.
    EXPECT_FLOAT_EQ(at.first, 8.0f);
    EXPECT_FLOAT_EQ(at.second, 4 * 16.0f + 8.0f);
    EXPECT_EQ(first.checkProductCompatibility(list.clipboardIdentity()), 0);

    // Shift and command at the press: one packed file, numbered when "Presets.zip" is taken.
    ASSERT_TRUE(
        r.s->mouseDown(10, 4 * 16 + 5, AM_View_PresetSelector::kShift | AM_View_PresetSelector::kCommand));
    // The modifiers were noted at the press, but the entries are read when the content is filled.
    // Replacing the selection in between therefore decides what is packed, while the drag stays a
    // packed one.
    list.clearSelection();
    list.addToSelection(r.pad(0), false);
    list.addToSelection(r.pad(5), false);
    AM_Clipboard::Content packed;
    r.s->fillDragContent(packed);
    ASSERT_EQ(packed.items.size(), 1u);
    EXPECT_EQ(packed.items[0].getUserData<std::string>("DropName"), "Presets.zip");
    ktest::TempDir target;
    ktest::writeFile(target / "Presets.zip", "taken");
    // The provider gets the target folder and returns the path it made there, so the free name is
    // found at that moment and not when the drag starts.
    const std::optional<fs::path> made =
        packed.items[0].callProvider(target.path(), PresetFileKind::kPackedFolder);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->filename(), "Presets 1.zip");
    AM_FileArchive::ZIP::Reader reader;
    ASSERT_TRUE(reader.open(*made, [](const fs::path&) { return false; }));
    // The entries are found by bare file name, without a folder in front.
    EXPECT_NE(reader.findEntry("Pad 000.vkp"), nullptr);
    EXPECT_NE(reader.findEntry("Pad 005.vkp"), nullptr);
    list.clearSelection();
}

TEST(AM_View_PresetSelectorMenu, PackingKeepsBothOfTwoSameNamedFiles) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "a" / "Sub.vkp", "first");
    ktest::writeFile(dir / "b" / "Sub.vkp", "second");
    // Stands before the first packing call, because both the renaming and the failure are checked
    // in the log.
    ktest::LogCapture log;
    // The archive holds no folders, so two files from different folders can clash. The first keeps
    // "Sub.vkp" and the second becomes "Sub 2.vkp".
    ASSERT_TRUE(AM_View_PresetSelector::packSelection(dir / "out.zip",
                                                      {dir / "a" / "Sub.vkp", dir / "b" / "Sub.vkp"}));
    AM_FileArchive::ZIP::Reader reader;
    ASSERT_TRUE(reader.open(dir / "out.zip", [](const fs::path&) { return false; }));
    EXPECT_EQ(reader.getEntries().size(), 2u);
    EXPECT_NE(reader.findEntry("Sub 2.vkp"), nullptr);
    EXPECT_NE(log.joined().find("added as 'Sub 2.vkp'"), std::string::npos);
    // The parent folder does not exist. Packing does not create it: it returns false, logs an
    // error and leaves no file.
    EXPECT_FALSE(
        AM_View_PresetSelector::packSelection(dir / "no" / "such" / "out.zip", {dir / "a" / "Sub.vkp"}));
    EXPECT_FALSE(fs::exists(dir / "no" / "such" / "out.zip"));
    EXPECT_NE(log.joined().find("ERROR: could not create zip archive at"), std::string::npos);
}

TEST(AM_View_PresetSelectorMenu, DropsAreRefusedUnlessAFileFolderTakesThem) {
    MenuRig r;
    ModulePresetList& list = r.lib.list();
    ktest::TempDir outside;
    ktest::writeFile(outside / "Brought.vkp", r.lib.state);
    AM_DragDrop::SessionCore core;
    core.allowedEffects = 1 | 2 | 4;
    AM_DragDrop::Session session(core);
    // Builds a drag with either one preset file or plain text in it. The session and the source
    // are passed as plain pointers, so both must outlive the drag; a null source stands for a drag
    // that comes from no preset list.
    auto dragOf = [&](bool preset, const PresetListDragSource* source) {
        AM_Clipboard::Content content;
        if (preset)
            list.toClipboardItems({outside / "Brought.vkp"}, content);
        else
            content.addItem(AM_Clipboard::Item::fromText("words", 4));
        return std::make_unique<PresetViewDrag>(std::move(content), &session, source);
    };
    // Neither object is the list itself. The second merely bears its type name, and that is enough
    // for the drag to be taken.
    OtherList other, same;
    other.name = "elsewhere";
    same.name = list.typeName();
    // The root folder owns the new tag folder from here on; the raw pointer is kept just to select
    // it below.
    PresetTagFolder* tag = static_cast<PresetTagFolder*>(
        list.rootFolder()->adoptChild(std::make_unique<PresetTagFolder>("Bright", 10001)));
    struct Case {
        const char* what;
        const char* folder; // tree path, or "" for the tag folder
        bool preset;
        const PresetListDragSource* source;
        int scanState;
        bool accepted;
    };
    // Each refused row breaks one condition: the scan state, the kind of folder, the source or the
    // content. The last row meets them all, so a refusal can be traced to a single cause.
    const Case cases[] = {
        {"while the database scans", "\\User\\Mine", true, nullptr, AM_Presets::Database::Impl::kScan, false},
        {"onto a tag folder", "", true, nullptr, 6, false},
        {"from another list", "\\User\\Mine", true, &other, 6, false},
        {"nothing a list takes", "\\User\\Mine", false, nullptr, 6, false},
        {"from this list's views", "\\User\\Mine", true, &same, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.selectFolder(*c.folder ? r.lib.folder(c.folder) : tag, false);
        // Set after the folder is selected and put back to ready before the next round, so each
        // selection happens with the database ready. The checks in between are EXPECTs, which do
        // not leave the loop and skip the reset.
        r.lib.impl().setScanState(c.scanState);
        auto drag = dragOf(c.preset, c.source);
        PresetDropInfo info;
        EXPECT_EQ(r.s->getDropFeedback(info, *drag), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(info.text, "Not Allowed");
        }
        r.lib.impl().setScanState(AM_Presets::Database::Impl::kReady);
    }
    // Accepted: the folder copies the file in and the view shows it.
    r.lib.select("\\User\\Mine");
    auto drag = dragOf(true, nullptr);
    PresetDropInfo info;
    ASSERT_TRUE(r.s->getDropFeedback(info, *drag));
    ASSERT_TRUE(r.s->dropPresets(*drag));
    EXPECT_TRUE(fs::exists(r.lib.userDir / "Mine" / "Brought.vkp"));
    EXPECT_NE(entryNamed(list, "Brought"), nullptr);
}

} // namespace presetselectormenutest

namespace presetselectormenutest {

TEST(AM_View_PresetSelectorMenu, CopyAndPasteKeysGoThroughTheEditorsClipboard) {
    ViewsLibrary lib(3);
    lib.select("\\Local\\Pads");
    AM_View_Interface vi;
    AM_ViewMan manager(&vi, nullptr, nullptr);
    auto s = std::make_unique<AM_View_PresetSelector>(&manager, AM_Rect{0, 0, 200, 100});
    s->setList(&lib.list());
    lib.list().addToSelection(&lib.list().entries()[2], false);
    // The copy lands in the copy session (which the window's manager publishes).
    std::shared_ptr<AM::Copy::Session> held = manager.getCopySession();
    ASSERT_TRUE(s->handleValueKey('c', AM_View_PresetSelector::kControl));
    ASSERT_EQ(held->content.items.size(), 1u);
    const AM_GuiClipboard::Entry* file =
        held->content.items[0]->find(AM_GuiClipboard::kSourcePath, PresetFileKind::kTavrPreset);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs::path(file->value), lib.pad(2));
    // What the clipboard holds is pasted into the selected folder.
    manager.getClipboard().items = held->content.items;
    lib.select("\\User\\Mine");
    ASSERT_TRUE(s->handleValueKey('V', AM_View_PresetSelector::kCommand));
    EXPECT_TRUE(fs::exists(lib.userDir / "Mine" / "Pad 002.vkp"));
    // The view points to the manager, so it is destroyed while the manager still exists.
    s.reset();
}

} // namespace presetselectormenutest

namespace presetselectormenutest {

TEST(AM_View_PresetSelectorMenu, ShowInExplorerRevealsTheEntrysFolder) {
    MenuRig r;
    std::vector<std::string> launched;
    // The launcher is replaced for the whole process and writes into the local vector given as its
    // context.
    win32::setProgramLauncher(&kbv::recordLaunch, &launched);
    AM_Menu::Menu menu = r.s->buildContextMenu(10, 21, 0, r.pad(1));
    EXPECT_TRUE(choose(menu, "Show in Explorer"));
    // Put back before the first ASSERT, since a failed ASSERT returns at once and would leave a
    // launcher that writes into a destroyed vector. The choice above is an EXPECT for the same
    // reason.
    win32::setProgramLauncher(nullptr, nullptr);
    ASSERT_EQ(launched.size(), 1u);
    // The path launched is the folder that holds the preset, not the preset file.
    EXPECT_EQ(fs::path(launched[0]), r.lib.localDir / "Pads");
}

} // namespace presetselectormenutest
