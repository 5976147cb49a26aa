// The clipboard format table, the writer and readers between clipboard content and offered
// targets, the file-list blocks and the private promise folder.
#include <gtest/gtest.h>

#include "platform/AM_ClipboardFormats.h"
#include "presetfile/AM_FileKind.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using AM_GuiClipboard::Clipboard;
using AM_GuiClipboard::Item;
using AM_Win::DataObject;

// Checks the clipboard conversions without an X server: items are written into a data object, a
// plain map from target names to bytes, and data objects are read back into items. The tests start
// from the format table, which decides the target a kind is offered under and the targets that are
// understood on reading. File lists and URI lists are built and parsed again, with damaged input
// in between. The last group covers the folder that holds files made on demand: it points
// XDG_RUNTIME_DIR at a temporary folder and checks its permissions, its emptying and its refusal
// of links.
std::vector<std::string> targetsOf(const DataObject& d) {
    std::vector<std::string> t;
    for (const auto& f : d.all())
        t.push_back(f.first);
    return t;
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// is complete when the function returns.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(AM_ClipboardFormats, TableLooksUpFrontToBack) {
    ASSERT_EQ(AM_Win::formatTable().size(), 18u);
    // Several rows share kind 23, and the lookup by kind returns the first of them. That is why
    // text is written as UTF8_STRING, while STRING and text/plain are still understood on reading.
    EXPECT_STREQ(AM_Win::rowForKind(23)->name, "CF_UNICODETEXT");
    EXPECT_STREQ(AM_Win::rowForKind(23)->target, "UTF8_STRING");
    EXPECT_STREQ(AM_Win::rowForKind(9)->target, "text/com.tavr.preset");
    EXPECT_STREQ(AM_Win::rowForKind(19)->target, "application/com.tavr.soundset");
    // Kinds and targets without a row give null. Later tests lean on both of these: kind 26 cannot
    // be written, and TEXT is skipped on reading.
    EXPECT_EQ(AM_Win::rowForKind(26), nullptr);
    EXPECT_EQ(AM_Win::rowForTarget("STRING")->kind, 23);
    EXPECT_STREQ(AM_Win::rowForTarget("text/plain")->name, "CF_TEXT");
    EXPECT_EQ(AM_Win::rowForTarget("TEXT"), nullptr);
}

TEST(AM_ClipboardFormats, TextIsOfferedUnderTheFirstRowOnly) {
    Clipboard content;
    auto item = std::make_shared<Item>();
    item->addText(23, "Lead \xF0\x9D\x84\x9E"); // with a character beyond the BMP
    content.items.push_back(item);
    DataObject data;
    fs::path folder;
    std::vector<fs::path> paths;
    // The folder and the paths are outputs. They are filled only when an item has a provider, so
    // for plain text both stay empty.
    ASSERT_TRUE(AM_Win::addItemsToDataObject(data, content, folder, paths));
    EXPECT_EQ(targetsOf(data), std::vector<std::string>{"UTF8_STRING"});
    EXPECT_EQ(*data.get("UTF8_STRING"), "Lead \xF0\x9D\x84\x9E");
    EXPECT_TRUE(folder.empty()) << "no promise, no folder";
}

TEST(AM_ClipboardFormats, BadUtf8IsRefusedWholeAndEmptyContentAddsNothing) {
    ktest::LogCapture log;
    Clipboard content;
    DataObject data;
    fs::path folder;
    std::vector<fs::path> paths;
    // Content without items makes the call return false, and the data object stays as it was.
    EXPECT_FALSE(AM_Win::addItemsToDataObject(data, content, folder, paths));
    auto item = std::make_shared<Item>();
    // 0xC3 opens a two-byte sequence and needs a byte from 0x80 to 0xBF after it, but 0x28
    // follows. The entry is dropped as a whole; the valid "ok " before it is not offered either.
    item->addText(23, "ok \xC3\x28 cut");
    item->addData(22, "");
    item->addText(26, "no row");
    // The one good entry of the four. It is enough for the call to return true, and each of the
    // other three leaves its own line in the log.
    item->addText(9, "#pgm=Lead\n");
    content.items.push_back(item);
    ASSERT_TRUE(AM_Win::addItemsToDataObject(data, content, folder, paths));
    EXPECT_EQ(targetsOf(data), std::vector<std::string>{"text/com.tavr.preset"});
    EXPECT_TRUE(log.contains("ERROR[addItemsToDataObject]: Failed to add string of type 23"));
    EXPECT_TRUE(log.contains("ERROR[addItemsToDataObject]: Failed to add data of type 22"));
    EXPECT_TRUE(log.contains("ERROR[addItemsToDataObject]: Failed to add string of type 26"));
}

TEST(AM_ClipboardFormats, TwoItemsWithoutPathsOfferTheFirst) {
    ktest::LogCapture log;
    Clipboard content;
    // Both items use the same kind, so the value found under the target tells which of them was
    // taken.
    for (const char* text : {"first", "second"}) {
        auto item = std::make_shared<Item>();
        item->addText(20, text);
        content.items.push_back(item);
    }
    DataObject data;
    fs::path folder;
    std::vector<fs::path> paths;
    ASSERT_TRUE(AM_Win::addItemsToDataObject(data, content, folder, paths));
    EXPECT_EQ(*data.get("text/com.tavr.tqm"), "first");
    EXPECT_TRUE(log.contains(
        "WARNING: #2 items in clipboard, Windows only supports one item in clipboard. First item "
        "will be used."));
}

TEST(AM_ClipboardFormats, FileListBlocksAreWideAndChecked) {
    const std::vector<fs::path> paths{"/a/b c.vkp", "/x/\xF0\x9D\x84\x9E.txt"};
    const auto block = AM_Win::buildFileList(paths);
    ASSERT_TRUE(block);
    ASSERT_GE(block->size(), 20u);
    // The block has the layout of the Win32 DROPFILES structure: a 20-byte header whose first
    // field is the offset of the names, here 20, and whose flag at byte 16 says that the names are
    // UTF-16.
    EXPECT_EQ(static_cast<unsigned char>((*block)[0]), 20u);
    EXPECT_EQ(static_cast<unsigned char>((*block)[16]), 1u);
    // "/a/b c.vkp" (10) + zero, "/x/" + a surrogate pair + ".txt" (9) + zero, and the last zero.
    EXPECT_EQ(block->size(), 20u + 2u * (11 + 10 + 1));
    // The character outside the BMP is unit 14 of the names: 11 units for the first path with its
    // zero, then 3 for "/x/". That is byte 20 + 28 = 48, where D834 is stored low byte first.
    EXPECT_EQ(static_cast<unsigned char>((*block)[20 + 2 * 14]), 0x34u); // D834, low byte
    EXPECT_EQ(static_cast<unsigned char>((*block)[20 + 2 * 14 + 1]), 0xD8u);
    EXPECT_EQ(AM_Win::parseFileList(*block), paths);
    // 0xFF cannot occur in UTF-8, so the path has no UTF-16 form and no block is built at all.
    EXPECT_FALSE(AM_Win::buildFileList({fs::path("/bad\xFF")}));
    // The whole block has 84 bytes. The cases are a cut header (19), a list without its closing
    // zero unit (82), a header of zeros with no names (20) and half a unit at the end (83).
    const std::string cases[] = {block->substr(0, 19), block->substr(0, block->size() - 2),
                                 std::string(20, '\0'), block->substr(0, block->size() - 1)};
    for (const auto& bad : cases)
        EXPECT_FALSE(AM_Win::parseFileList(bad)) << bad.size();
}

TEST(AM_ClipboardFormats, UriListsRoundTripAndSkipOtherSchemes) {
    const std::vector<fs::path> paths{"/home/u/My Presets/Lead #1.vkp", "/tmp/\xC3\xA9t\xC3\xA9.tun"};
    const std::string list = AM_Win::buildUriList(paths);
    // A space becomes %20 and # becomes %23; left as it is, # would start a fragment and cut the
    // path short. Each entry ends in CR LF.
    EXPECT_NE(list.find("file:///home/u/My%20Presets/Lead%20%231.vkp\r\n"), std::string::npos);
    EXPECT_EQ(AM_Win::parseUriList(list), paths);
    EXPECT_EQ(AM_Win::parseUriList(
                  "# comment\nhttp://x/y\nfile://otherhost/etc/passwd\nfile:///ok\nfile:///bad%zz\n"
                  "file:///nul%00x\n"),
              std::vector<fs::path>{"/ok"});
    // localhost counts as this machine, and the last line needs no line end.
    EXPECT_EQ(AM_Win::parseUriList("file://localhost/l"), std::vector<fs::path>{"/l"});
}

TEST(AM_ClipboardFormats, PlainTextGivesOneTextEntryPerTextTarget) {
    DataObject data;
    data.set("TARGETS", "");
    data.set("UTF8_STRING", "h\xC3\xA9llo");
    data.set("text/plain", "hello");
    data.set("TEXT", "ignored");
    data.set("STRING", "");
    data.set("audio/x-wav", "");
    Clipboard content;
    // The reader is handed content that already has an empty item. Plain text goes into that item,
    // which is why one item is expected afterwards and not two.
    content.items.push_back(std::make_shared<Item>());
    // The result is false although three entries were added; the tests below, whose data holds
    // file paths, expect true.
    EXPECT_FALSE(AM_Win::readItemFromDataObject(data, content));
    ASSERT_EQ(content.items.size(), 1u);
    const auto& entries = content.items[0]->getEntries();
    ASSERT_EQ(entries.size(), 3u) << "an empty text is kept, an empty wave is not";
    for (const auto& e : entries)
        EXPECT_EQ(e.kind, 23);
    EXPECT_EQ(entries[0].value, "h\xC3\xA9llo");
    EXPECT_EQ(entries[1].value, "hello");
    EXPECT_EQ(entries[2].value, "");
    EXPECT_EQ(content.changeCount, 2u);
}

TEST(AM_ClipboardFormats, PathsOfThisProductAndUnknownFiles) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    const fs::path preset = dir.path() / "Init.vkp", tuning = dir.path() / "scale.tun",
                   junk = dir.path() / "notes.xyz";
    writeFile(preset, "#pgm=Init\n");
    writeFile(tuning, "[Tuning]\n");
    writeFile(junk, "\x01\x02");
    {
        DataObject data;
        // The two paths become two items in the same order. The texts set below describe the
        // preset and are found on the first item, the sub-product under kind 28 and the module
        // type under kind 29.
        AM_Win::setFileList(data, {preset, dir.path()});
        data.set("text/com.tavr.sub-product", "Korvane");
        data.set("text/com.tavr.short-module-type", "main");
        Clipboard content;
        ASSERT_TRUE(AM_Win::readItemFromDataObject(data, content));
        ASSERT_EQ(content.items.size(), 2u);
        const auto* path = content.items[0]->find(AM_GuiClipboard::kSourcePath, AM_FileKind::TavrPreset);
        ASSERT_NE(path, nullptr) << "a module preset of type main is a whole preset";
        EXPECT_FALSE(path->provided);
        EXPECT_EQ(content.items[0]->getText(28), "Korvane");
        EXPECT_EQ(content.items[0]->getText(29), "main");
        EXPECT_NE(content.items[1]->find(AM_GuiClipboard::kSourcePath, AM_FileKind::Folder), nullptr);
        EXPECT_FALSE(log.contains("Other items are ignored."));
    }
    {
        DataObject data;
        // One path is of a known kind and the other is not. The known one becomes the only item,
        // and the other is dropped with a warning instead of failing the paste.
        AM_Win::setFileList(data, {tuning, junk});
        Clipboard content;
        ASSERT_TRUE(AM_Win::readItemFromDataObject(data, content));
        ASSERT_EQ(content.items.size(), 1u);
        EXPECT_NE(content.items[0]->find(AM_GuiClipboard::kSourcePath, AM_FileKind::Tuning), nullptr);
        EXPECT_TRUE(
            log.contains("WARNING: clipboard contains paths and other items. Other items are ignored."));
    }
    {
        // With a folder database path the file is promised: copied on demand under a free name.
        DataObject data;
        AM_Win::setFileList(data, {preset});
        data.set("text/com.tavr.sub-product", "Korvane");
        data.set("text/com.tavr.folder-db-path", "/db");
        Clipboard content;
        ASSERT_TRUE(AM_Win::readItemFromDataObject(data, content));
        ASSERT_EQ(content.items.size(), 1u);
        const fs::path target = dir.path() / "target";
        fs::create_directory(target);
        // Takes the name the copy would get, so the provider has to find a free one: "Init 1.vkp"
        // beside the existing "Init.vkp".
        writeFile(target / "Init.vkp", "taken");
        // The copy is made by this call, into the folder passed in. No module type was set this
        // time, so the file is asked for as a module preset and not as a whole preset.
        const auto made = content.items[0]->callProvider(target, AM_FileKind::ModulePreset);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->filename(), "Init 1.vkp");
        EXPECT_EQ(content.items[0]->getText(30), "/db");
    }
}

// Gives each test a runtime folder of its own with mode 0700, which the promise folder needs
// before it will be placed there. The variable is unset afterwards so that later tests are not
// sent to a deleted folder.
class PromiseFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = dir.path() / "run";
        fs::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
    ktest::TempDir dir;
    fs::path runtime;
};

TEST_F(PromiseFolderTest, IsPrivateAndEmptiedWithoutFollowingLinks) {
    const fs::path folder = AM_Win::promisesFolder();
    ASSERT_EQ(folder, runtime / "com.tavr.Korvane" / "com.tavr.clipboard-promises");
    struct stat st {};
    // lstat does not follow links, so a link in place of the folder would show up as itself and
    // not as its target.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const fs::path outside = dir.path() / "outside";
    fs::create_directory(outside);
    writeFile(outside / "keep.txt", "x");
    writeFile(folder / "old.vkp", "x");
    fs::create_directory_symlink(outside, folder / "link");
    // Asking for the folder again also empties it. The old file and the link must both go, while
    // the file behind the link has to survive.
    EXPECT_EQ(AM_Win::promisesFolder(), folder);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // The promise folder itself swapped for a link: the link goes, not what it points to.
    fs::remove_all(folder);
    // A link can only be created where nothing has the name yet, hence the removal just before.
    fs::create_directory_symlink(outside, folder);
    EXPECT_EQ(AM_Win::promisesFolder(), folder);
    EXPECT_FALSE(fs::is_symlink(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(PromiseFolderTest, ASecondCopyEmptiesTheFirstsPromises) {
    // The counter is static, so the two rounds make made1.vkp and made2.vkp. With equal names the
    // second file would replace the first, and the check for the missing file would prove nothing.
    auto provider = [](const Item&, const fs::path& folder) -> std::optional<fs::path> {
        static int n = 0;
        const fs::path p = folder / ("made" + std::to_string(++n) + ".vkp");
        std::ofstream(p) << "#pgm=x\n";
        return p;
    };
    std::vector<fs::path> made;
    for (int copy = 0; copy < 2; ++copy) {
        Clipboard content;
        auto item = std::make_shared<Item>();
        item->addProvider(provider, 9);
        content.items.push_back(item);
        DataObject data;
        fs::path folder;
        std::vector<fs::path> paths;
        // The provider runs within this call, so the file exists and its path is in the list
        // before anyone pastes.
        ASSERT_TRUE(AM_Win::addItemsToDataObject(data, content, folder, paths));
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(AM_Win::readFileList(data), paths);
        EXPECT_EQ(AM_Win::parseFileList(*data.get(AM_Win::kFileListTarget)), paths);
        made.push_back(paths[0]);
    }
    // Checked after both rounds: the first file is removed by the second copy, not by the end of
    // the first round's objects.
    EXPECT_FALSE(fs::exists(made[0]));
    EXPECT_TRUE(fs::exists(made[1]));
}

TEST_F(PromiseFolderTest, AForeignBaseFolderIsRefused) {
    ::chmod(runtime.c_str(), 0755); // not private: the cache folder is used instead
    const fs::path folder = AM_Win::promisesFolder();
    // The promise folder sits two levels below its base, so two steps up lead to the cache folder.
    // XDG_CACHE_HOME has to be set when this test runs.
    EXPECT_EQ(folder.parent_path().parent_path(), fs::path(std::getenv("XDG_CACHE_HOME")));
    const fs::path base = folder.parent_path();
    fs::remove_all(base);
    // Puts a link where the product's own folder should be. It leads to an existing folder, so
    // only a check for links can refuse it; the answer is then an empty path and a log line.
    fs::create_directory_symlink(dir.path(), base);
    ktest::LogCapture log;
    EXPECT_TRUE(AM_Win::promisesFolder().empty()) << "a link in place of our folder";
    EXPECT_TRUE(log.contains("is not a private folder"));
    // Removes only the link, not its target. The cache folder is outside this test's temporary
    // folder, and a link left there would make later calls fail too.
    fs::remove(base);
}

} // namespace
