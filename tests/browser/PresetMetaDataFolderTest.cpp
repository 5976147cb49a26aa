// The author and bank folders of a built browser over a real database: children per value,
// counting and listing by bound values, the display root as a path condition, drop feedback,
// drops, merges, renames, clearing and the "MetaA" refresh.
#include "browser/PresetMetaDataFolder.h"
#include "FolderDropSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Fixture for the author and bank folders. Each test calls writeLibrary() before build(), so that
// the presets exist when the browser is built, and then looks folders up by their path.
struct MetaFolders : ktest::BuiltBrowser {
    fs::path bobPad, alicePad, nobodyPad, irishBass, bobBass2;

    // The values are chosen for their edge cases: a lower-case name for the sort order,
    // apostrophes for the SQL, one preset with neither author nor bank for the placeholders, Bass2
    // as a longer name starting with Bass, and a folder in square brackets, which a glob-style
    // pattern would read as a character class.
    void writeLibrary() {
        bobPad = preset("Pads/Glow.vkp", ktest::metaLines("bob", "Warm Things"));
        alicePad = preset("Pads/Air.vkp", ktest::metaLines("Alice", "O'Neil's"));
        nobodyPad = preset("Pads/Plain.vkp");
        irishBass = preset("Bass/Irish.vkp", ktest::metaLines("O'Brien"));
        bobBass2 = preset("Bass2/Deep.vkp", ktest::metaLines("Carla"));
        preset("[Pads]/Odd.vkp", ktest::metaLines("Bracket"));
    }
    PresetMetaParentFolder* authors() { return dynamic_cast<PresetMetaParentFolder*>(folder("\\Author")); }
    PresetMetaParentFolder* banks() { return dynamic_cast<PresetMetaParentFolder*>(folder("\\Bank")); }
    // Gives null when there is no folder for the value or it has another type. Tests use that to
    // check that a value has gone, and look folders up again after a rebuild instead of keeping
    // old pointers.
    PresetMetaDataFolder* author(const std::string& name) {
        return dynamic_cast<PresetMetaDataFolder*>(folder("\\Author\\" + name));
    }
    std::vector<std::string> keysOf(PresetFolder* f) { return ktest::entryKeys(f->presetList()); }
};

TEST_F(MetaFolders, OneChildPerValueInCaseInsensitiveOrderThenThePlaceholder) {
    writeLibrary();
    build();
    ASSERT_NE(authors(), nullptr);
    // A plain byte comparison would put bob after O'Brien, because lower-case letters sort after
    // capitals. Ignoring case puts it between Alice and Bracket.
    EXPECT_EQ(childNames(*authors()),
              (std::vector<std::string>{"Alice", "bob", "Bracket", "Carla", "O'Brien", "[no Author]"}));
    EXPECT_EQ(childNames(*banks()), (std::vector<std::string>{"O'Neil's", "Warm Things", "[no Bank]"}));
    EXPECT_EQ(authors()->typeName(), "Author");
    EXPECT_EQ(authors()->iconName(true), "BrowserIcon-AuthorFolder");
    EXPECT_EQ(banks()->iconName(true), "BrowserIcon-BankFolder");
    EXPECT_TRUE(authors()->hasPresetsBelow());

    // Values with an apostrophe are bound, not quoted into the statement.
    PresetMetaDataFolder* irish = author("O'Brien");
    ASSERT_NE(irish, nullptr);
    // The condition holds only a question mark. The value is passed separately, so the apostrophe
    // in O'Brien can't end an SQL string.
    EXPECT_EQ(irish->condition(), "p.author=?");
    EXPECT_EQ(irish->presetCount(), 1u);
    EXPECT_EQ(keysOf(irish), std::vector<std::string>{"Irish"});
    auto* neil = dynamic_cast<PresetMetaDataFolder*>(folder("\\Bank\\O'Neil's"));
    ASSERT_NE(neil, nullptr);
    EXPECT_EQ(keysOf(neil), std::vector<std::string>{"Air"});
    EXPECT_EQ(neil->typeName(), "Bank");
    EXPECT_EQ(neil->iconName(true), "BrowserIcon-BankFolder") << "a value folder shows its parent's icon";

    PresetMetaDataFolder* nobody = author("[no Author]");
    ASSERT_NE(nobody, nullptr);
    EXPECT_TRUE(nobody->isPlaceholder());
    EXPECT_EQ(keysOf(nobody), std::vector<std::string>{"Plain"});
    // The placeholder has its own icon instead of its parent's, and since it stands for a missing
    // value there is nothing to rename or delete.
    EXPECT_EQ(nobody->iconName(true), "BrowserIcon-UntaggedFolder");
    EXPECT_FALSE(nobody->canRename());
    EXPECT_FALSE(nobody->canDelete());
    EXPECT_TRUE(irish->canRename());
    EXPECT_TRUE(irish->canDelete());
    EXPECT_EQ(nobody->iconName(false), std::nullopt);

    // updateCount() puts the exact number into the label. A tag change replaces that number with
    // an asterisk.
    irish->updateCount();
    EXPECT_EQ(irish->displayName(), "O'Brien (1)");
    irish->onTagsChanged(true);
    EXPECT_EQ(irish->displayName(), "O'Brien (*)");
}

TEST_F(MetaFolders, ARebuildKeepsTheChildrenOfValuesThatRemain) {
    writeLibrary();
    build();
    PresetMetaDataFolder* alice = author("Alice");
    ASSERT_NE(alice, nullptr);
    alice->setExpanded(true);
    alice->updateCount();
    // Written after build(), so the browser doesn't have it yet. Parsing puts it into the
    // database, and onMetaChanged(1), where 1 is the author kind, makes the parent pick it up.
    const fs::path newcomer = preset("Pads/New.vkp", ktest::metaLines("Bea"));
    ASSERT_TRUE(db().parsePresetFile(newcomer).has_value());
    authors()->onMetaChanged(1);

    EXPECT_EQ(childNames(*authors()), (std::vector<std::string>{"Alice", "Bea", "bob", "Bracket", "Carla",
                                                                "O'Brien", "[no Author]"}));
    // The expanded state and the count belong to the folder object. If the rebuild created all
    // children anew, Alice would come back collapsed and without a count.
    EXPECT_EQ(author("Alice"), alice) << "the same folder object";
    EXPECT_TRUE(alice->isExpanded());
    EXPECT_EQ(alice->displayName(), "Alice (1)") << "its count stays";
    EXPECT_EQ(author("Bea")->parent(), authors());
}

TEST_F(MetaFolders, TheDisplayRootLimitsTheValuesAsAPathNotAPattern) {
    writeLibrary();
    build();
    struct Case {
        const char* root;
        std::vector<std::string> authors;
    };
    // Read as a pattern, [Pads] would match one letter and not the folder of that name. Under
    // Bass, Carla must not appear: her preset is in Bass2, which a bare prefix comparison would
    // let through.
    const std::vector<Case> cases = {
        {"\\Local\\[Pads]", {"Bracket", "[no Author]"}},
        {"\\Local\\Bass", {"O'Brien", "[no Author]"}},
        {"\\Local\\Pads", {"Alice", "bob", "[no Author]"}},
    };
    // The placeholder is listed for every root, even for Bass, where each preset has an author.
    for (const Case& c : cases) {
        PresetFolder* root = folder(c.root);
        ASSERT_NE(root, nullptr) << c.root;
        list->setDisplayRootFolder(root);
        EXPECT_EQ(childNames(*authors()), c.authors) << c.root;
    }
    // Counts follow the display root too.
    EXPECT_EQ(author("[no Author]")->presetCount(), 1u);
    list->setDisplayRootFolder(folder("\\Local\\Bass"));
    EXPECT_EQ(author("[no Author]")->presetCount(), 0u);
}

TEST_F(MetaFolders, DropFeedbackOnTheParents) {
    writeLibrary();
    build();
    struct Case {
        const char* what;
        bool bank;
        std::vector<fs::path> presets;
        std::vector<fs::path> folders;
        std::uint32_t allowed;
        std::string text;
        int count;
        int effect;
    };
    // The count is the number of usable dragged items, so a folder counts as 1 however many
    // presets it holds, and a preset plus a folder give 2. The effect is 16 only if the drag
    // offers it and something counts: offering just 4 keeps the text and the count but gives
    // effect 0.
    const std::vector<Case> cases = {
        {"presets on Author", false, {bobPad, alicePad}, {}, 16, "Assign New Author to Presets", 2, 16},
        {"a folder on Author",
         false,
         {},
         {local() / "Pads"},
         16,
         "Assign New Author to Folder Content",
         1,
         16},
        {"effect 16 not offered", false, {bobPad}, {}, 4, "Assign New Author to Presets", 1, 0},
        {"a file outside the tree", false, {fs::path("/nowhere/X.vkp")}, {}, 16, "Not Allowed", 0, 0},
        {"presets on Bank", true, {bobPad}, {}, 16, "Create New Bank with Presets", 1, 16},
        {"both on Bank",
         true,
         {bobPad},
         {local() / "Bass"},
         16,
         "Create New Bank with Presets & Folder Contents",
         2,
         16},
        {"a folder on Bank", true, {}, {local() / "Bass"}, 16, "Create New Bank with Folder Content", 1, 16},
    };
    for (const Case& c : cases) {
        ktest::DragRig rig(c.allowed);
        for (const fs::path& p : c.presets)
            rig.add(ktest::pathItem(p));
        for (const fs::path& p : c.folders)
            rig.add(ktest::pathItem(p, PresetFileKind::kFolder));
        // The cast gives both branches of the conditional the same base type, which lets one loop
        // serve both parents.
        PresetFolder* target = c.bank ? static_cast<PresetFolder*>(banks()) : authors();
        const PresetDropInfo info = target->dropMenu(rig.drag);
        EXPECT_EQ(info.text, c.text) << c.what;
        EXPECT_EQ(info.count, c.count) << c.what;
        EXPECT_EQ(info.effect, c.effect) << c.what;
        // The chosen effect is also stored in the drag itself and has to match the returned one.
        EXPECT_EQ(static_cast<int>(rig.drag.storedEffect()), c.effect) << c.what;
    }
    // A tree folder counts as folder content unless it is the parent itself.
    ktest::DragRig self;
    self.add(ktest::treeFolderItem(*authors()));
    // Dropping the parent on itself would give nothing to assign, so it doesn't count.
    EXPECT_EQ(authors()->dropMenu(self.drag).count, 0);
    ktest::DragRig pads;
    pads.add(ktest::treeFolderItem(*folder("\\Local\\Pads")));
    EXPECT_EQ(authors()->dropMenu(pads.drag).text, "Assign New Author to Folder Content");
}

TEST_F(MetaFolders, APresetDropOnTheParentWaitsForATypedName) {
    writeLibrary();
    build();
    ktest::DragRig rig;
    rig.add(ktest::pathItem(bobPad));
    rig.add(ktest::pathItem(alicePad));
    // Nothing is assigned yet. The drop only returns the paths and keeps them pending until a name
    // arrives through runCommand().
    EXPECT_EQ(authors()->drop(rig.drag), (std::vector<std::string>{bobPad.string(), alicePad.string()}));
    EXPECT_EQ(authors()->pendingPaths().size(), 2u);
    EXPECT_EQ(authors()->nameRequest(), "New Author...");
    EXPECT_EQ(banks()->nameRequest(), "New Bank...");

    // A value also serves as a step in a folder path, as in \Author\bob, so the separators are
    // refused with a message.
    authors()->runCommand("New Author...", {"A/B"});
    EXPECT_EQ(engineVm.boxes.back(), (std::pair<std::string, std::string>{
                                         "Invalid Characters", "Name can't include / or \\ characters."}));
    authors()->runCommand("New Author...", {"Zed", "Two"});
    authors()->runCommand("New Bank...", {"Zed"});
    EXPECT_TRUE(model.calls.empty()) << "a bad name, two names or another label change nothing";

    // The refused attempts above left the pending paths in place, so the first valid name still
    // applies to both presets.
    authors()->runCommand("New Author...", {"Zed"});
    const auto* call = model.last("assignMetaToPaths");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->first, 1);
    EXPECT_EQ(call->text, "Zed");
    EXPECT_FALSE(call->flag) << "the model asks when the value exists";
    EXPECT_EQ(call->paths, (std::vector<fs::path>{bobPad, alicePad}));

    // A dragged tree folder brings its presets and those of its direct children; a folder on disk
    // itself.
    ktest::DragRig folderDrag;
    folderDrag.add(ktest::treeFolderItem(*folder("\\Local\\Pads")));
    // The paths come in order of file name, Air, Glow, Plain, and not in order of author.
    EXPECT_EQ(authors()->drop(folderDrag.drag),
              (std::vector<std::string>{alicePad.string(), bobPad.string(), nobodyPad.string()}));
    ktest::DragRig disk;
    disk.add(ktest::pathItem(local() / "Bass", PresetFileKind::kFolder));
    // The author parent passes a folder on disk on as one path and doesn't list the presets in it.
    EXPECT_EQ(authors()->drop(disk.drag), std::vector<std::string>{(local() / "Bass").string()});
    // The bank parent takes the native presets below a folder.
    EXPECT_EQ(banks()->drop(disk.drag), std::vector<std::string>{irishBass.string()});
}

TEST_F(MetaFolders, AValueFolderDroppedAloneOnAnotherMergesAndSelectsIt) {
    writeLibrary();
    build();
    PresetMetaDataFolder* bob = author("bob");
    ktest::DragRig rig;
    // One value folder dragged alone means a merge. The text names both values, first the dragged
    // one that will vanish, then the target.
    rig.add(ktest::treeFolderItem(*author("Alice")));
    const PresetDropInfo info = bob->dropMenu(rig.drag);
    EXPECT_EQ(info.text, "Merge Author 'Alice' with 'bob'");
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.effect, 16);

    EXPECT_EQ(bob->drop(rig.drag), std::vector<std::string>{alicePad.string()});
    const auto* call = model.last("assignMetaToPaths");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->text, "bob");
    EXPECT_TRUE(call->flag) << "drops assign without asking";
    // The selection moves to the target because the dragged folder is about to disappear.
    EXPECT_EQ(list->selectedFolderPath(), "\\Author\\bob");
    // The test sends the change notification itself. The rebuild it causes finds no preset by
    // Alice any more and drops her folder, so both folders are looked up anew afterwards.
    list->metaChanged(list->sharedDatabase().get(), 1);
    EXPECT_EQ(author("Alice"), nullptr) << "her presets went to bob";
    EXPECT_EQ(ktest::entryKeys(author("bob")->presetList()), (std::vector<std::string>{"Air", "Glow"}));
}

TEST_F(MetaFolders, PresetsDroppedOnAValueChangeItAndOnThePlaceholderClearIt) {
    writeLibrary();
    build();
    ktest::DragRig rig;
    rig.add(ktest::pathItem(irishBass));
    const PresetDropInfo info = author("bob")->dropMenu(rig.drag);
    EXPECT_EQ(info.text, "Change Author to 'bob'");
    EXPECT_EQ(info.count, 1);
    const std::string selected = list->selectedFolderPath();
    author("bob")->drop(rig.drag);
    EXPECT_EQ(model.last("assignMetaToPaths")->text, "bob");
    EXPECT_EQ(list->selectedFolderPath(), selected) << "no merge: the selection stays";

    // Dropping on the placeholder assigns an empty text, which removes the author. The database
    // read below confirms that the stored value really changed.
    author("[no Author]")->drop(rig.drag);
    EXPECT_EQ(model.last("assignMetaToPaths")->text, "") << "the placeholder stands for the empty value";
    EXPECT_EQ(db().readPresetInfo(idOf(irishBass)).author, "");

    // Presets of another product and promised files do not count.
    ktest::DragRig foreign;
    // A compatibility of 1 is enough to exclude a file that would count otherwise. The promised
    // flag below does the same.
    foreign.add(ktest::pathItem(bobPad)).compatibility = 1;
    EXPECT_EQ(author("Alice")->dropMenu(foreign.drag).count, 0);
    ktest::DragRig promised;
    promised.add(ktest::pathItem(bobPad)).list.front().promised = true;
    EXPECT_EQ(author("Alice")->dropMenu(promised.drag).count, 0);
}

TEST_F(MetaFolders, RenamingAndClearingAValue) {
    writeLibrary();
    build();
    PresetMetaDataFolder* bob = author("bob");
    // Renaming applies the same character check as a typed new name, and a refused name never
    // reaches the model.
    bob->rename("A\\B");
    EXPECT_EQ(engineVm.boxes.back().first, "Invalid Characters");
    EXPECT_TRUE(model.calls.empty());
    bob->rename("Bobby");
    // The recorded text joins the old and the new value with a > sign.
    EXPECT_EQ(model.last("renameMetaValue")->text, "bob>Bobby");

    EXPECT_EQ(bob->deleteLabel(), "Remove Author from Presets");
    EXPECT_EQ(dynamic_cast<PresetMetaDataFolder*>(folder("\\Bank\\Warm Things"))->deleteLabel(),
              "Remove Presets from Bank");
    // The command has to match the folder's own delete label exactly. Any other text is ignored.
    bob->runCommand("Something else", {});
    EXPECT_EQ(model.last("setMetaOfPaths"), nullptr);
    // Clearing collects the presets that have this value, here just Glow, and sets their author to
    // an empty text.
    bob->runCommand("Remove Author from Presets", {});
    const auto* cleared = model.last("setMetaOfPaths");
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared->paths, std::vector<fs::path>{bobPad});
    EXPECT_EQ(cleared->text, "");

    // The earlier calls are dropped so that the check below sees only what the placeholder does.
    model.calls.clear();
    author("[no Author]")->runCommand("Remove Author from Presets", {});
    author("[no Author]")->rename("Somebody");
    EXPECT_TRUE(model.calls.empty()) << "the placeholder is neither cleared nor renamed";
}

TEST_F(MetaFolders, MetaAFollowsAnAuthorChangeOfTheCurrentPreset) {
    writeLibrary();
    build();
    const std::int64_t id = idOf(bobPad);
    list->setCurrentPreset("Glow", ".vkp", id);
    // Field 1 is the author. This writes to the database only; the metaChanged() call after it is
    // what carries the new name to MetaA and rebuilds the author folders.
    db().updatePresetField(id, 1, "Robert");
    list->metaChanged(list->sharedDatabase().get(), 1);
    EXPECT_EQ(engineVm.text("PCore", "MetaA"), "Robert");
    EXPECT_NE(author("Robert"), nullptr);
    // Glow was bob's only preset, so no folder is left for the old name.
    EXPECT_EQ(author("bob"), nullptr);
    // The bank parent rebuilds on its own kind only.
    db().updatePresetField(id, 7, "Cold Things");
    // The bank is already changed in the database, but a notice of kind 1 concerns authors and
    // leaves the bank folders as they were. Kind 7 triggers the rebuild.
    banks()->onMetaChanged(1);
    EXPECT_EQ(folder("\\Bank\\Cold Things"), nullptr);
    banks()->onMetaChanged(7);
    EXPECT_NE(folder("\\Bank\\Cold Things"), nullptr);
}

} // namespace
