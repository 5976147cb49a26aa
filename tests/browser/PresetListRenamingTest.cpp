// Renaming presets and file folders and creating folders on real files, with the database and
// the remembered paths following and the user's messages byte for byte.
#include "PresetListRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Box = std::pair<std::string, std::string>;

namespace {

// Keeps the meta kinds the list reports to its folders.
struct MetaKinds final : PresetFolder {
    using PresetFolder::PresetFolder;
    std::string typeName() const override { return "Meta"; }
    // Keeps the kinds in the order they arrive, so a repeated report would show as well.
    void onMetaChanged(int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(PresetListRenaming, PresetNamesAreCheckedAndTheMessagesAreExact) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    const fs::path pads = rig.localDir / "Pads";
    rig.writePreset(pads / "Taken.vkp", 30.0f);
    // "pad.vkp" and "Pad.vkp" have to exist side by side, so this test needs a file system that
    // tells capitals apart.
    rig.writePreset(pads / "pad.vkp", 31.0f);
    rig.writePreset(pads / "Pad.vkp", 32.0f);
    rig.rescan();
    m.list.selectFolder(m.folder("\\Local\\Pads"), false);

    const std::string long64 = repeated("a", 64);
    // 32 characters of two bytes each make 64 bytes, one over the limit of 63: the limit counts
    // bytes, although the message speaks of characters.
    const std::string wide32 = repeated("\xC3\xA9", 32);
    const struct {
        const char* preset;
        std::string newName;
        // The expected answer of renamePreset. It is false when the name is refused or, with
        // blanks at the ends ignored, is the old one; it is true once the rename was attempted,
        // even if that ended in an "already exists" box.
        bool tried;
        std::vector<Box> boxes;
    } cases[] = {
        {"Warm", "Bad:Name", false, {{"Renaming preset failed", "The name 'Bad:Name' can't be used."}}},
        {"Warm",
         long64,
         false,
         {{"Renaming preset failed",
           "The name '" + long64 + "' is too long. A maximum of 63 characters are allowed."}}},
        {"Warm",
         wide32,
         false,
         {{"Renaming preset failed",
           "The name '" + wide32 + "' is too long. A maximum of 63 characters are allowed."}}},
        {"Warm", "Warm", false, {}},
        {"Warm", " \tWarm \r\n", false, {}},
        {"Warm",
         "Taken",
         true,
         {{"Rename Preset Error",
           "Can not rename preset from 'Warm.vkp' to 'Taken'. Preset already exists."}}},
        // Another file that differs in capitals only must not be replaced.
        {"pad",
         "Pad",
         true,
         {{"Rename Preset Error", "Can not rename preset from 'pad.vkp' to 'Pad'. Preset already exists."}}},
    };
    for (const auto& c : cases) {
        m.vm.boxes.clear();
        const PresetListItem* entry = m.entry(c.preset);
        ASSERT_NE(entry, nullptr) << c.preset;
        EXPECT_EQ(m.list.renamePreset(*entry, c.newName), c.tried) << c.newName;
        EXPECT_EQ(m.vm.boxes, c.boxes) << c.newName;
    }
    // The content tells the files apart: 32 is what "Pad.vkp" was written with, so "pad.vkp" with
    // its 31 has not replaced it.
    EXPECT_TRUE(ktest::readFile(pads / "Pad.vkp") == m.vm.presetWith("VCC", "Porta", 32.0f));
    EXPECT_TRUE(fs::exists(pads / "pad.vkp"));
    EXPECT_TRUE(ktest::readFile(pads / "Taken.vkp") == m.vm.presetWith("VCC", "Porta", 30.0f));
    EXPECT_TRUE(fs::exists(pads / "Warm.vkp"));

    // The longest name that is still accepted, one byte less than the refused one above.
    const std::string long63 = repeated("a", 63);
    m.vm.boxes.clear();
    ASSERT_TRUE(m.list.renamePreset(*m.entry("Warm"), long63));
    EXPECT_TRUE(m.vm.boxes.empty());
    EXPECT_TRUE(fs::exists(pads / (long63 + ".vkp")));
    EXPECT_FALSE(fs::exists(pads / "Warm.vkp"));

    // A change of capitals alone goes ahead.
    fs::remove(pads / "Pad.vkp");
    // The rival file was removed directly on disk, so the database and then the list have to catch
    // up before "pad" is looked up again.
    rig.rescan();
    m.list.refreshList(false);
    ASSERT_TRUE(m.list.renamePreset(*m.entry("pad"), "Pad"));
    EXPECT_TRUE(m.vm.boxes.empty());
    EXPECT_TRUE(ktest::readFile(pads / "Pad.vkp") == m.vm.presetWith("VCC", "Porta", 31.0f));
    EXPECT_FALSE(fs::exists(pads / "pad.vkp"));
    EXPECT_NE(m.entry("Pad"), nullptr);
}

TEST(PresetListRenaming, TheCurrentSelectedPresetKeepsSelectionWritesPFileAndReachesASecondList) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    // A second list over the same folders, attached to the same database below, so a rename made
    // through the first has to reach it.
    ktest::RigList second(rig.localDir, rig.userDir);
    // The root owns the recorder; kinds is a borrowed pointer, valid while second lives.
    auto* kinds = static_cast<MetaKinds*>(second.root->adoptChild(std::make_unique<MetaKinds>("Kinds")));
    second.attach(rig.db);

    m.list.selectFolder(m.folder("\\Local\\Pads"), true);
    ASSERT_TRUE(m.list.loadPreset(*m.entry("Warm")));
    // Taken before the rename: the row has to keep its id and change its name, and a deleted and
    // newly added row would fail the query below.
    const std::int64_t id = rig.presetIdOf("Warm");
    ASSERT_EQ(m.vm.text("PCore", "PFile"), "Warm.vkp");
    // Clears what attaching has sent, so kListChanged below belongs to the rename.
    second.clearMessages();

    ASSERT_TRUE(m.list.renamePreset(*m.entry("Warm"), "Glow"));
    const fs::path glow = rig.localDir / "Pads" / "Glow.vkp";
    EXPECT_TRUE(fs::exists(glow));
    EXPECT_EQ(ktest::textOf(rig.impl().connection(),
                            "SELECT name FROM main.presets WHERE presetID=" + std::to_string(id) + ";"),
              "Glow");
    EXPECT_EQ(m.list.currentName(), "Glow");
    EXPECT_EQ(m.vm.text("PCore", "PFile"), "Glow.vkp");
    EXPECT_EQ(m.list.selection(), std::vector<fs::path>{glow});
    EXPECT_EQ(ktest::entryKeys(m.list.entries()), std::vector<std::string>{"Glow"});
    EXPECT_EQ(kinds->kinds, std::vector<int>{4}) << "the other list heard of the name change";
    EXPECT_FALSE(second.messages({PresetListMessage::kListChanged}).empty());

    // Not the current preset: the engine keeps its name.
    m.list.selectFolder(m.folder("\\Local\\Bass"), true);
    ASSERT_TRUE(m.list.renamePreset(*m.entry("Sub"), "Low"));
    EXPECT_EQ(m.vm.text("PCore", "PFile"), "Glow.vkp");
    EXPECT_EQ(m.list.currentName(), "Glow");
    EXPECT_TRUE(fs::exists(rig.localDir / "Bass" / "Low.vkp"));
}

TEST(PresetListRenaming, FoldersMoveTheirRowsAndTheSelectionOnlyAtASeparator) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    // "\Local\Pads2" begins with the text "\Local\Pads". Replacing that beginning without looking
    // for a separator would turn it into "\Local\Strings2" when "Pads" is renamed.
    rig.writePreset(rig.localDir / "Pads2" / "Other.vkp", 40.0f);
    fs::create_directories(rig.localDir / "keys");
    fs::create_directories(rig.localDir / "Keys");
    rig.rescan();

    m.list.selectFolder(m.folder("\\Local\\Pads2"), true);
    ASSERT_TRUE(m.list.renameFolder(m.fileFolder("\\Local\\Pads"), "Strings"));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Pads2") << "a sibling sharing the beginning stays";
    ASSERT_NE(m.folder("\\Local\\Strings\\Soft"), nullptr);
    EXPECT_EQ(m.folder("\\Local\\Pads"), nullptr);

    m.list.selectFolder(m.folder("\\Local\\Strings\\Soft"), true);
    // The selection holds file paths, which have to be rewritten along with the folder's tree path
    // when a folder above them is renamed.
    m.list.addToSelection(m.entry("Air"), false);
    ASSERT_TRUE(m.list.renameFolder(m.fileFolder("\\Local\\Strings"), "Choir"));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Choir\\Soft");
    const fs::path air = rig.localDir / "Choir" / "Soft" / "Air.vkp";
    EXPECT_EQ(m.list.selection(), std::vector<fs::path>{air});
    EXPECT_EQ(ktest::entryKeys(m.list.entries()), std::vector<std::string>{"Air"});
    // The path column holds the folder's tree path without the file name, so rows in subfolders
    // must change too.
    EXPECT_EQ(ktest::textOf(rig.impl().connection(), "SELECT path FROM main.presets WHERE name='Air';"),
              "\\Local\\Choir\\Soft");
    EXPECT_TRUE(fs::exists(air));

    const struct {
        const char* folder;
        const char* newName;
        // As with presets, false stands for a refused or unchanged name and true for an attempt,
        // whatever its outcome. A name of blanks passes the name check and ends in the "already
        // exists" box, quoted with its blanks.
        bool tried;
        std::vector<Box> boxes;
    } cases[] = {
        {"\\Local\\Choir", "a|b", false, {{"Renaming folder failed", "The name 'a|b' can't be used."}}},
        {"\\Local\\Choir", "Choir", false, {}},
        {"\\Local\\Choir",
         "   ",
         true,
         {{"Rename Preset Folder Error",
           "Can not rename folder from 'Choir' to '   '. Folder already exists."}}},
        {"\\Local\\Choir",
         "Bass",
         true,
         {{"Rename Preset Folder Error",
           "Can not rename folder from 'Choir' to 'Bass'. Folder already exists."}}},
        {"\\Local\\keys",
         "Keys",
         true,
         {{"Rename Preset Folder Error",
           "Can not rename folder from 'keys' to 'Keys'. Folder already exists."}}},
    };
    for (const auto& c : cases) {
        m.vm.boxes.clear();
        // Looked up for each case, as a node pointer should not be kept across renames.
        PresetFileFolder* folder = m.fileFolder(c.folder);
        ASSERT_NE(folder, nullptr) << c.folder;
        EXPECT_EQ(m.list.renameFolder(folder, c.newName), c.tried) << c.newName;
        EXPECT_EQ(m.vm.boxes, c.boxes) << c.newName;
    }
    EXPECT_TRUE(fs::exists(air));
    EXPECT_TRUE(fs::exists(rig.localDir / "Bass" / "Sub.vkp"));
    EXPECT_TRUE(fs::is_directory(rig.localDir / "keys"));
    EXPECT_TRUE(fs::is_directory(rig.localDir / "Keys"));
}

TEST(PresetListRenaming, CreatingAFolderSelectsItOrSaysWhy) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    PresetFolder* made = m.list.createFolder(m.fileFolder("\\Local"), "New");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->treePath(), "\\Local\\New");
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\New");
    EXPECT_TRUE(fs::is_directory(rig.localDir / "New"));
    // The new folder is entered in the database's folder cache at once, without a scan.
    EXPECT_TRUE(rig.impl().folderCacheContains(rig.localDir / "New"));
    EXPECT_TRUE(m.vm.boxes.empty());

    const fs::path bass = rig.localDir / "Bass";
    const struct {
        const char* parent;
        const char* name;
        std::function<void()> before;
        // An empty name expects no box at all: the call gives null without a word.
        std::vector<Box> boxes;
    } cases[] = {
        {"\\Local", "New", [] {}, {{"Create Folder Error", "Folder 'New' already exists."}}},
        {"\\Local", "a:b", [] {}, {{"Creating folder failed", "The name 'a:b' can't be used."}}},
        {"\\Local", "", [] {}, {}},
        {"\\Local\\Bass",
         "Deeper",
         [&] { fs::remove_all(bass); },
         {{"Create Folder Error", "Could not access directory " + bass.string() + "."}}},
    };
    for (const auto& c : cases) {
        m.vm.boxes.clear();
        PresetFileFolder* parent = m.fileFolder(c.parent);
        ASSERT_NE(parent, nullptr) << c.parent;
        // Runs after the parent was looked up, so the tree still has the node while its directory
        // is already gone. That is the state in which "Could not access directory" is reported.
        c.before();
        EXPECT_EQ(m.list.createFolder(parent, c.name), nullptr) << c.name;
        EXPECT_EQ(m.vm.boxes, c.boxes) << c.name;
    }
    // None of the failed attempts may move the selection away from the folder made first.
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\New");
}

TEST(PresetListRenaming, AFileFolderRenamesAndDeletesThroughItsList) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    m.fileFolder("\\Local\\Bass")->rename("Low End");
    EXPECT_TRUE(fs::exists(rig.localDir / "Low End" / "Sub.vkp"));
    ASSERT_NE(m.folder("\\Local\\Low End"), nullptr);
    // Without arguments the command has no new name to apply, and the folder stays as it is.
    m.fileFolder("\\Local\\Low End")->runCommand("Rename", {});
    EXPECT_TRUE(fs::exists(rig.localDir / "Low End"));
    // Runs the deletion by its menu title, with the same result as through the list: directory,
    // node and rows are gone.
    m.fileFolder("\\Local\\Low End")->runCommand("Move to Recycle Bin", {});
    EXPECT_FALSE(fs::exists(rig.localDir / "Low End"));
    EXPECT_EQ(m.folder("\\Local\\Low End"), nullptr);
    EXPECT_EQ(rig.rowsNamed("Sub"), 0);
}
