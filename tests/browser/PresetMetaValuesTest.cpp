// Author and bank values of many presets at once, and their meta blocks on disk.
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary so that line ends reach the comparisons unchanged. A file that cannot be opened
// gives an empty string, so fileHas answers false for a missing file too.
std::string metaFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A bank value folder as the tree shows it: named by its value, renamed when the value changes.
struct BankValueFolder final : PresetFolder {
    using PresetFolder::PresetFolder;
    // Empty means that the folder ignores notifications. A test sets it just before the rename
    // that the folder should follow.
    std::string renamedTo;
    std::string typeName() const override { return "Bank"; }
    // Kind 7 is the bank field, the same number the tests pass to renameMetaValue; other kinds
    // leave the name alone.
    void onMetaChanged(int kind) override {
        if (kind != 7 || renamedTo.empty()) return;
        name_ = renamedTo;
        // The parent stays the same. The call comes after name_ is assigned, so anything worked
        // out while attaching sees the new name.
        setParent(parent_);
    }
};

// The main list over the library; the display root is \User\Bass, so Pads lies outside it.
struct MetaList {
    // The list gets a pointer to vm and the database from lib, so both are declared before it and
    // destroyed after it.
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    // The tree owns the adopted folders; root, user and banks are borrowed pointers into it.
    PresetFolder* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* user = root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
    PresetFolder* banks = root->adoptChild(std::make_unique<PresetVirtualFolder>("Banks", std::nullopt));
    MetaList() {
        list.setDatabase(lib.shared);
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
        // Four presets share Alpha and Legacy alone has Beta, which gives the tests one bank to
        // rename and one name that is already taken.
        for (auto [name, bank] : {std::pair{"Favs", "Alpha"},
                                  {"No Author", "Alpha"},
                                  {"Warm Pad", "Alpha"},
                                  {"Legacy", "Beta"},
                                  {"Strings", "Alpha"}})
            lib.impl().updatePresetField(lib.presetIdOf(name), 7, bank);
    }
    // bank and author read the database row while fileHas reads the disk, so a test can check that
    // both hold the same value.
    std::string bank(const char* name) { return lib.impl().readPresetInfo(lib.presetIdOf(name)).bank; }
    std::string author(const char* name) { return lib.impl().readPresetInfo(lib.presetIdOf(name)).author; }
    fs::path file(const char* relative) { return lib.library / relative; }
    bool fileHas(const char* relative, const std::string& text) {
        return metaFileText(file(relative)).find(text) != std::string::npos;
    }
};

} // namespace

TEST(PresetMetaValues, RenamingABankAsksOnlyWhenTheNewNameIsTakenAndRewritesEveryFile) {
    MetaList t;
    // renamedTo is still empty here, so this folder keeps its name through the first rename.
    auto* gamma =
        static_cast<BankValueFolder*>(t.banks->adoptChild(std::make_unique<BankValueFolder>("Gamma")));
    t.list.setDisplayRootFolder(t.root->findByPath("\\User\\Bass", true));

    // An unused name: every row changes without a question.
    EXPECT_TRUE(t.list.renameMetaValue(7, "Alpha", "Gamma"));
    // A tree folder is already called Gamma, yet nothing is asked: only a bank value held by
    // presets makes the name taken.
    EXPECT_TRUE(t.vm.questions.empty());
    for (const char* name : {"Favs", "No Author", "Warm Pad", "Strings"})
        EXPECT_EQ(t.bank(name), "Gamma") << name;
    EXPECT_EQ(t.bank("Legacy"), "Beta");
    EXPECT_TRUE(t.fileHas("Bass/Favs.vkp", "Bank:\n'Gamma'"));
    EXPECT_TRUE(t.fileHas("Pads/Warm Pad.vkp", "Bank:\n'Gamma'"))
        << "outside the display root too, or a scan undoes it";
    // Strings is an .fxp file: its row takes the new bank, but no .bkp file may be left beside it.
    EXPECT_FALSE(fs::exists(t.file("Other/Strings.fxp.bkp")));

    // A taken name asks; Cancel changes nothing, Merge joins both banks.
    t.list.setDisplayRootFolder(t.root);
    // The Banks branch lies outside \User\Bass, so the display root goes back to the whole tree
    // before gamma is selected.
    t.list.selectFolder(gamma, false);
    t.vm.answers = {"Cancel"};
    EXPECT_FALSE(t.list.renameMetaValue(7, "Gamma", "Beta"));
    ASSERT_EQ(t.vm.questions.size(), 1u);
    EXPECT_EQ(t.vm.questions[0].title, "Same Bank");
    EXPECT_EQ(t.vm.questions[0].text, "There is already a Bank named 'Beta'.\nWhat to do?");
    EXPECT_EQ(t.vm.questions[0].labels, (std::vector<std::string>{"Cancel", "Merge"}));
    EXPECT_EQ(t.bank("Favs"), "Gamma");

    t.vm.answers = {"Merge"};
    // Forgets earlier messages, so the count below covers the merge alone: four rows change, but
    // kFoldersChanged may be sent once only.
    t.vm.recorder.seen.clear();
    gamma->renamedTo = "Beta";
    EXPECT_TRUE(t.list.renameMetaValue(7, "Gamma", "Beta"));
    for (const char* name : {"Favs", "Warm Pad", "Legacy"})
        EXPECT_EQ(t.bank(name), "Beta") << name;
    EXPECT_EQ(t.list.selectedFolderPath(), "\\Banks\\Beta") << "a selected value folder follows its value";
    EXPECT_EQ(t.vm.recorder.numbers({PresetListMessage::kFoldersChanged}).size(), 1u)
        << "metaChanged went round";

    EXPECT_FALSE(t.list.renameMetaValue(2, "x", "y")) << "only authors and banks";
    // Beta has presets and Delta is free, so the scan state alone makes this rename fail. State 6
    // is restored before the last read.
    t.lib.impl().setScanState(3);
    EXPECT_FALSE(t.list.renameMetaValue(7, "Beta", "Delta"));
    t.lib.impl().setScanState(6);
    EXPECT_EQ(t.bank("Favs"), "Beta");
}

// Kind 1 is the author field. Directories are searched to any depth, and the last argument of
// assignMetaToPaths suppresses the question.
TEST(PresetMetaValues, AssigningAnAuthorReachesEveryNativePresetBelowADirectory) {
    MetaList t;
    // "Bo" exists (Favs): the question, then Add.
    t.vm.answers = {"Cancel"};
    EXPECT_FALSE(t.list.assignMetaToPaths(1, {t.file("Pads")}, "Bo", false));
    ASSERT_EQ(t.vm.questions.size(), 1u);
    EXPECT_EQ(t.vm.questions[0].title, "Author Already Exists");
    EXPECT_EQ(t.vm.questions[0].text, "A Author named 'Bo' already exists.\nWhat to do?");
    EXPECT_EQ(t.vm.questions[0].labels, (std::vector<std::string>{"Cancel", "Add"}));
    EXPECT_NE(t.author("Warm Pad"), "Bo");

    t.vm.answers = {"Add"};
    // Taken before the assignment, so the skipped .fxp file can be compared byte for byte
    // afterwards.
    const std::string strings = metaFileText(t.file("Other/Strings.fxp"));
    EXPECT_TRUE(t.list.assignMetaToPaths(1, {t.file("Pads"), t.file("Other")}, "Bo", false));
    EXPECT_EQ(t.author("Warm Pad"), "Bo");
    EXPECT_EQ(t.author("Legacy"), "Bo") << "any depth";
    EXPECT_TRUE(t.fileHas("Pads/Deep/Legacy.vkp", "Author:\n'Bo'"));
    EXPECT_NE(t.author("Strings"), "Bo") << ".fxp files are skipped";
    EXPECT_EQ(metaFileText(t.file("Other/Strings.fxp")), strings);

    // A new value, or a drop (noQuestion), asks nothing.
    t.vm.questions.clear();
    EXPECT_TRUE(t.list.assignMetaToPaths(1, {t.file("Bass/No Author.vkp")}, "Newcomer", false));
    // The line before has just made Newcomer an existing author, so here only the true flag
    // prevents the question.
    EXPECT_TRUE(t.list.assignMetaToPaths(1, {t.file("Bass/Favs.vkp")}, "Newcomer", true));
    EXPECT_TRUE(t.vm.questions.empty());
    EXPECT_EQ(t.author("Favs"), "Newcomer");
}

TEST(PresetMetaValues, SettingAFieldCountsOnlyNativePresetsTheDatabaseKnows) {
    MetaList t;
    // A byte copy of a native preset that never gets a row: it can fail to count only because the
    // database does not know it.
    ktest::writeFile(t.file("Bass/Unscanned.vkp"), metaFileText(t.file("Bass/Favs.vkp")));
    const unsigned changed = t.list.setMetaOfPaths(
        {t.file("Bass/Favs.vkp"), t.file("Bass/Unscanned.vkp"), t.file("Other/Strings.fxp")}, 1, "");
    // Of three paths only Favs counts: Unscanned has no row and Strings is an .fxp file.
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(t.author("Favs"), "");
    // An empty value removes the Author entry from the block instead of writing empty quotes.
    EXPECT_FALSE(t.fileHas("Bass/Favs.vkp", "Author:"));
}
