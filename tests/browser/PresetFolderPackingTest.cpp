// Writing folders of the preset tree to disk: drop names, promised folders with their questions,
// folder trees, zip archives read back with libzip, a file folder's packed directory and the
// check of dropped files.
#include "browser/PresetFolderPacking.h"
#include "FolderDropSupport.h"
#include "browser/PresetFavouriteFolder.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetMetaDataFolder.h"
#include "support/LogCapture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

// Names are read raw, as stored in the archive, and sorted so that the order of writing does not
// matter. Directory entries keep their trailing slash. An archive that cannot be opened gives an
// empty list, which fails the callers' checks for expected names.
std::vector<std::string> zipNames(const fs::path& file) {
    int err = 0;
    std::vector<std::string> names;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!za) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    zip_close(za);
    std::sort(names.begin(), names.end());
    return names;
}

// Makes a directory's entries unmovable (immutable for root, read-only otherwise); false when the
// platform refuses.
bool lockDirectory(const fs::path& dir, bool lock) {
    // Permission bits do not hold root back, so the plain chmod works only for other users.
    // Without the write bit no entry can be renamed or removed, while listing and entering the
    // directory still work.
    if (::geteuid() != 0) {
        fs::permissions(dir, lock ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        return true;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that setting or clearing the immutable bit keeps the
    // others. On a file system without such flags the call fails, and the caller can skip its
    // test.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST(PresetDropNames, NamesBecomeOneSafePathComponent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Pads: Bright?", "Pads  Bright"},
        {".x", "_x"},
        {"???", "folder"},
        {"", "folder"},
        {"  Lead \t", "Lead"},
        {"a/b\\c", "a b c"},
        {"..", "_."},
        {"author:Bob", "author Bob"},
        {"x=\"y\"|<z>*%", "x  y   z"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(sanitizeDropName(name), expected) << name;
}

// Two presets named Lead.vkp lie in different directories and both get tag 2, so the folder from
// markTwo() holds a name clash that writing has to solve. The author "Bob Own" has one preset,
// stored in a directory named "Bob"; the test on replacing a folder with its own presets builds on
// that difference.
struct FolderPacking : ktest::BuiltBrowser {
    fs::path padLead, bassLead, air, out;

    void SetUp() override {
        BuiltBrowser::SetUp();
        padLead = preset("Pads/Lead.vkp", ktest::metaLines("Bob"));
        air = preset("Pads/Soft/Air.vkp", ktest::metaLines("Bob"));
        bassLead = preset("Bass/Lead.vkp");
        preset("Bob/Own.vkp", ktest::metaLines("Bob Own"));
        build();
        db().setTagInRange(idOf(padLead), 2);
        db().setTagInRange(idOf(bassLead), 2);
        out = engineVm.data.dir / "Desktop";
        fs::create_directories(out);
    }
    PresetFolder* markTwo() { return folder("\\Favourites\\Favourite 2"); }
};

TEST_F(FolderPacking, AFolderTreeCopiesClashingNamesNumberedAndRecordsItsSources) {
    ktest::FakeDragItem item;
    writeTree(item, out / "Favourite 2", *markTwo());
    EXPECT_TRUE(fs::exists(out / "Favourite 2" / "Lead.vkp"));
    EXPECT_TRUE(fs::exists(out / "Favourite 2" / "Lead 2.vkp"));
    std::vector<std::string> sources;
    // The item's user map goes from written path to source path. Which of the two sources gets the
    // plain name and which gets "Lead 2.vkp" is left open, so only the sorted sources are
    // compared.
    for (const auto& [dest, source] : item.user)
        sources.push_back(source);
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> expected{padLead.string(), bassLead.string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sources, expected) << "every written file maps to its source";

    ktest::FakeDragItem tree;
    writeTree(tree, out / "Pads", *folder("\\Local\\Pads"));
    EXPECT_TRUE(fs::exists(out / "Pads" / "Lead.vkp"));
    EXPECT_TRUE(fs::exists(out / "Pads" / "Soft" / "Air.vkp")) << "sub-folders below";
    EXPECT_EQ(tree.user.at((out / "Pads" / "Soft" / "Air.vkp").string()), air.string());
}

TEST_F(FolderPacking, APromisedFolderAsksAboutAnExistingTarget) {
    PresetFolder* two = markTwo();
    // The first call finds no target and so asks nothing. It also creates the "Favourite 2"
    // directory that each round of the loop below runs into.
    ktest::FakeDragItem first;
    EXPECT_EQ(two->getPromisedPaths(first, PresetFileKind::kFolder, out), out / "Favourite 2");
    EXPECT_TRUE(fs::exists(out / "Favourite 2" / "Lead 2.vkp"));
    EXPECT_TRUE(vm.questions.empty());

    struct Case {
        const char* answer;
        bool written;
        bool replaced;
    };
    for (const Case& c :
         {Case{"Stop", false, false}, Case{"Keep Both", true, false}, Case{"Replace", true, true}}) {
        // Old questions are dropped so that questions[0] belongs to this round. Mine.txt is
        // written anew each time as the mark of the old directory: it survives "Stop" and "Keep
        // Both" and must be gone after "Replace".
        vm.questions.clear();
        vm.answers = {c.answer};
        ktest::writeFile(out / "Favourite 2" / "Mine.txt", "keep?");
        const std::size_t before = std::distance(fs::directory_iterator(out), fs::directory_iterator());
        ktest::FakeDragItem item;
        const fs::path written = two->getPromisedPaths(item, PresetFileKind::kFolder, out);
        ASSERT_EQ(vm.questions.size(), 1u) << c.answer;
        EXPECT_EQ(vm.questions[0].caption, "At '" + out.string() + "' Folder 'Favourite 2' already exists.");
        EXPECT_EQ(vm.questions[0].text, "What to do?");
        EXPECT_EQ(vm.questions[0].labels, (std::vector<std::string>{"Replace", "Keep Both", "Stop"}));
        const std::size_t after = std::distance(fs::directory_iterator(out), fs::directory_iterator());
        EXPECT_EQ(written.empty(), !c.written) << c.answer;
        // Only "Keep Both" adds an entry to the target directory. With "Replace" the old folder
        // goes and the new one takes its place, so the count stays equal; an entry moved aside and
        // left behind would make it one too high.
        EXPECT_EQ(after, before + (c.written && !c.replaced ? 1 : 0)) << c.answer;
        if (!written.empty()) {
            EXPECT_TRUE(fs::exists(written / "Lead.vkp")) << c.answer;
        }
        EXPECT_EQ(fs::exists(out / "Favourite 2" / "Mine.txt"), !c.replaced) << c.answer;
    }
    // Nothing is left of the entry moved aside.
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().rfind(".delete.", 0), std::string::npos);
}

// The drop name "Bob" makes the target local()/Bob, the very directory that holds the folder's
// only preset. Replacing it would remove the source before it could be copied, so the question
// comes without "Replace" and Own.vkp must still be there afterwards.
TEST_F(FolderPacking, TheFolderHoldingItsOwnPresetsIsNeverReplaced) {
    auto* own = dynamic_cast<PresetMetaDataFolder*>(folder("\\Author\\Bob Own"));
    ASSERT_NE(own, nullptr);
    ktest::FakeDragItem item;
    item.user["DropName"] = "Bob";
    vm.answers = {"Stop"};
    EXPECT_TRUE(own->getPromisedPaths(item, PresetFileKind::kFolder, local()).empty());
    ASSERT_EQ(vm.questions.size(), 1u);
    EXPECT_EQ(vm.questions[0].labels, (std::vector<std::string>{"Keep Both", "Stop"}));
    EXPECT_TRUE(fs::exists(local() / "Bob" / "Own.vkp"));
}

TEST_F(FolderPacking, AFailedReplaceWritesNothingAndAnswersNoPath) {
    ktest::FakeDragItem item;
    fs::create_directories(out / "Favourite 2");
    ktest::writeFile(out / "Favourite 2" / "Old.vkp", "old");
    // The parent is locked, not "Favourite 2" itself. Moving or deleting an entry needs write
    // access to the directory that holds it, so replacing fails while files could still be written
    // into the old folder. That is what gives the last check of this test its meaning.
    if (!lockDirectory(out, true)) GTEST_SKIP() << "cannot lock a directory here";
    vm.answers = {"Replace"};
    ktest::LogCapture log;
    const fs::path written = markTwo()->getPromisedPaths(item, PresetFileKind::kFolder, out);
    // Unlocked before the checks, since a failing ASSERT returns at once and would leave a
    // directory that later cleanup cannot empty.
    lockDirectory(out, false);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(log.contains("ERROR: Could not delete Folder '" + (out / "Favourite 2").string() + "' - "))
        << log.joined();
    ASSERT_FALSE(engineVm.boxes.empty());
    EXPECT_EQ(engineVm.boxes.back(),
              (std::pair<std::string, std::string>{"Error replacing Folder Favourite 2",
                                                   "Make sure target folder can be accessed."}));
    EXPECT_FALSE(fs::exists(out / "Favourite 2" / "Lead.vkp")) << "nothing written into the old folder";
}

TEST_F(FolderPacking, NamesFromTheItemStayInsideTheTarget) {
    ktest::FakeDragItem item;
    // The leading dot becomes '_' and the slash a space, giving "_. Escape": a single component
    // with no way up. Used as it stands, the name would lead to Escape beside the target
    // directory.
    item.user["DropName"] = "../Escape";
    const fs::path written = markTwo()->getPromisedPaths(item, PresetFileKind::kFolder, out);
    EXPECT_EQ(written.parent_path(), out);
    EXPECT_EQ(written.filename().string(), "_. Escape");
    EXPECT_FALSE(fs::exists(out.parent_path() / "Escape"));
}

TEST_F(FolderPacking, AZipOfATreeLiesBelowADirectoryNamedAfterTheFolder) {
    ktest::FakeDragItem item;
    // The drop name carries the extension, but the directory inside the archive does not: its
    // entries begin with "Favourite 2/". In the sorted names "Lead 2.vkp" precedes "Lead.vkp"
    // because a space sorts before a dot.
    item.user["DropName"] = "Favourite 2.zip";
    const fs::path zip = markTwo()->getPromisedPaths(item, PresetFileKind::kPackedFolder, out);
    EXPECT_EQ(zip, out / "Favourite 2.zip");
    EXPECT_EQ(zipNames(zip),
              (std::vector<std::string>{"Favourite 2/", "Favourite 2/Lead 2.vkp", "Favourite 2/Lead.vkp"}));
    // A second one is numbered without asking.
    const fs::path again = markTwo()->getPromisedPaths(item, PresetFileKind::kPackedFolder, out);
    EXPECT_EQ(again, out / "Favourite 3.zip") << "the name's own number counts on";
    EXPECT_TRUE(vm.questions.empty());

    // zipTree() writes exactly to the path it is given and gives sub-folders their own entries,
    // such as "Pads/Soft/". It picks no free name, so a second call on the same path returns false
    // and logs an error, unlike getPromisedPaths(), which numbers the archive.
    ASSERT_TRUE(zipTree(out / "Pads.zip", *folder("\\Local\\Pads")));
    EXPECT_EQ(zipNames(out / "Pads.zip"),
              (std::vector<std::string>{"Pads/", "Pads/Lead.vkp", "Pads/Soft/", "Pads/Soft/Air.vkp"}));
    ktest::LogCapture log;
    EXPECT_FALSE(zipTree(out / "Pads.zip", *folder("\\Local\\Pads")))
        << "an existing archive is not overwritten";
    EXPECT_TRUE(
        log.contains("ERROR: could not create zip archive at '" + (out / "Pads.zip").string() + "'."));
}

// Unlike zipTree(), pack() stores names relative to the packed directory: "Lead.vkp", not
// "Pads/Lead.vkp". Code that unpacks must know which of the two made the archive.
TEST_F(FolderPacking, AFileFolderPacksItsDirectoryWithoutConfigurationFiles) {
    ktest::writeFile(local() / "Pads" / "config.json", "{}");
    ktest::writeFile(local() / "Pads" / "__MACOSX" / "junk", "x");
    auto* pads = dynamic_cast<PresetFileFolder*>(folder("\\Local\\Pads"));
    ASSERT_NE(pads, nullptr);
    ktest::FakeDragItem item;
    ktest::LogCapture log;
    pads->pack(item, PresetFileKind::kPackedFolder, out / "Pads.zip");
    EXPECT_TRUE(
        log.contains("packing '" + pads->fsPath().string() + "' into '" + (out / "Pads.zip").string() + "'"))
        << log.joined();
    const std::vector<std::string> names = zipNames(out / "Pads.zip");
    // These two checks also guard the loop below, which would pass without testing anything if the
    // archive could not be opened and the list were empty.
    EXPECT_NE(std::find(names.begin(), names.end(), "Lead.vkp"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Soft/Air.vkp"), names.end());
    for (const std::string& n : names) {
        EXPECT_EQ(n.find(".json"), std::string::npos) << n;
        EXPECT_EQ(n.find("__MACOSX"), std::string::npos) << n;
    }
    // The archive from the first call is still there. pack() reports the clash through the log;
    // the call has no result to look at.
    pads->pack(item, PresetFileKind::kPackedFolder, out / "Pads.zip");
    EXPECT_TRUE(log.contains("ERROR: pack failed, writer could not create archive at '" +
                             (out / "Pads.zip").string() + "'."));
}

TEST_F(FolderPacking, DroppedFilesAreCheckedBeforeTheyLoad) {
    ktest::writeFile(out / "notes.txt", "hello");
    // The two presets differ only in their #AM line, so that line alone decides between the
    // accepted file and the one for a different product.
    ktest::writeFile(out / "Valid.vkp", "#AM=Solo\n#Vers=1A2B\n#cm=main\n#cm=PCore\nSBase=7\n");
    ktest::writeFile(out / "Foreign.vkp", "#AM=Elsewhere\n#Vers=1A2B\n#cm=main\n#cm=PCore\nSBase=7\n");
    struct Case {
        std::vector<fs::path> paths;
        bool accepted;
        std::string text;
    };
    // An empty drop is accepted. One unknown file refuses the whole drop, even next to a valid
    // preset. Missing.vkp has a known extension but is not written here, so it gets the access
    // message and not the format one.
    const std::vector<Case> cases = {
        {{}, true, ""},
        {{out / "Valid.vkp"}, true, ""},
        {{out / "Valid.vkp", out / "notes.txt"}, false, "Files of unknown format."},
        {{out / "Missing.vkp"}, false, "Files can't be accessed."},
        {{out / "Foreign.vkp"}, false, "Presets in drag are designed for a different product."},
    };
    for (const Case& c : cases) {
        // Boxes are cleared for each case, since an accepted drop must show none and a refused one
        // exactly one.
        engineVm.boxes.clear();
        EXPECT_EQ(validateDroppedPresets(*list, c.paths), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(engineVm.boxes.empty());
        } else {
            ASSERT_EQ(engineVm.boxes.size(), 1u);
            EXPECT_EQ(engineVm.boxes[0], (std::pair<std::string, std::string>{"Drag & Drop Error", c.text}));
        }
    }
}

} // namespace
