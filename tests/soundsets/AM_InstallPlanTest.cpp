/*
 * Checks how a soundset archive is planned and installed. planInstall turns a reader's entries
 * into items with a target, a size and conflict flags, planFitsFreeSpace weighs such items against
 * the disk, and extractIntoPlace writes a single entry. The planning tests write a real archive,
 * open it and compare the plan and the captured log with exact expectations. The free space test
 * builds its plan by hand, and the copy test swaps the archive for a reader that looks at the disk
 * while it is being read.
 */
#include "soundsets/AM_InstallPlan.h"

#include "InstallTestSupport.h"
#include "soundsets/AM_FileArchive.h"
#include "support/LogCapture.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// Returns null both when no reader can be created and when opening fails, so a test needs one
// ASSERT_TRUE for either.
std::unique_ptr<Reader> openArchive(const fs::path& path) {
    std::unique_ptr<Reader> reader = createReader(path);
    if (!reader || !reader->open(path, ktest::keepAll)) return nullptr;
    return reader;
}

// Sets access and modification time to a whole second, so comparisons at the edge of a window are
// exact. A failing ASSERT returns only from this helper: the test is marked failed, but its caller
// runs on.
void setWriteTime(const fs::path& file, std::int64_t secondsSince1970) {
    const timespec times[2] = {{static_cast<time_t>(secondsSince1970), 0},
                               {static_cast<time_t>(secondsSince1970), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Looks an item up by its path inside the archive, not by its target. The pointer refers into
// plan.items and holds only while the plan lives unchanged.
const InstallItem* itemOf(const InstallPlan& plan, const fs::path& source) {
    for (const InstallItem& item : plan.items)
        if (item.source == source) return &item;
    return nullptr;
}

} // namespace

TEST(AM_InstallPlan, LeavesOutFilteredEntriesAndCollectsModuleNames) {
    ktest::DataFolderFixture folder;
    const fs::path zip = folder.scratch("Set.tavr-soundset");
    // Mixes entries to install with ones dropped for different reasons: a dot element in the path,
    // __MACOSX, metadata files, and a top folder with no place to go. config.json is not listed
    // but is expected in the log below, so writeSoundset adds it.
    ASSERT_TRUE(ktest::writeSoundset(zip, "Set",
                                     {{"Presets/SubA/", ""},
                                      {"Presets/SubA/Bank/a.vkp", "preset a"},
                                      {"Presets/SubA/.DS_Store", "junk"},
                                      {"Presets/SubA/.hidden/b.vkp", "hidden"},
                                      {"__MACOSX/Presets/SubA/a.vkp", "fork"},
                                      {"Presets/SubA/info.plist", "<plist/>"},
                                      {"Presets/SubA/notes.xml", "<xml/>"},
                                      {"Presets/SubA/Bank/meta.json", "{}"},
                                      {"Presets/SubA/Empty", ""},
                                      {"Modules/Filter/x.dat", "filter data"},
                                      {"Modules/readme.txt", "read me"},
                                      {"Unknown/thing.txt", "nowhere"}}));
    auto reader = openArchive(zip);
    ASSERT_TRUE(reader);
    const FolderMap map = makeFolderMap("tavr", "Korvane", {"SubA"});
    std::unordered_set<std::string> modules;
    // Started after the archive is open, so the notes counted below come from planInstall.
    ktest::LogCapture log;
    const InstallPlan plan = planInstall(*reader, false, map, {0, 0}, modules, false);

    // The exact count together with the five names rules out a note for any other entry.
    EXPECT_EQ(log.count("by name filter."), 5);
    for (const char* skipped : {"config.json", "Presets/SubA/.DS_Store", "Presets/SubA/.hidden/b.vkp",
                                "__MACOSX/Presets/SubA/a.vkp", "Presets/SubA/Bank/meta.json"})
        EXPECT_TRUE(log.contains(std::string("note: skipping ") + skipped + " by name filter.\n")) << skipped;
    // These two are dropped as well, as the sources below show, but without a note.
    EXPECT_FALSE(log.contains("info.plist"));
    EXPECT_FALSE(log.contains("notes.xml"));

    const fs::path presets = folder.data() / "UserPresets" / "SubA";
    std::vector<fs::path> sources;
    for (const InstallItem& item : plan.items)
        sources.push_back(item.source);
    // Comparing vectors fixes the order too: items follow the entries of the archive, so a folder
    // comes before the files in it. The trailing slash of Presets/SubA/ is gone from the source.
    EXPECT_EQ(sources, (std::vector<fs::path>{"Presets/SubA", "Presets/SubA/Bank/a.vkp", "Presets/SubA/Empty",
                                              "Modules/Filter/x.dat", "Modules/readme.txt"}));
    const InstallItem* empty = itemOf(plan, "Presets/SubA/Empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isFolder); // an empty file is a folder
    const InstallItem* a = itemOf(plan, "Presets/SubA/Bank/a.vkp");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isFolder);
    // Only the joined path matters here: Presets/SubA/Bank/a.vkp lands in
    // UserPresets/SubA/Bank/a.vkp below the data folder.
    EXPECT_EQ(a->base / a->rest, presets / "Bank" / "a.vkp");
    EXPECT_EQ(a->size, 8u);
    // Of the five items, the two folders do not count; a.vkp, x.dat and readme.txt remain.
    EXPECT_EQ(plan.toCopy, 3);
    EXPECT_EQ(plan.conflicts, 0);
    // The set takes the first path element below Modules, so a file lying directly there appears
    // under its own name.
    EXPECT_EQ(modules, (std::unordered_set<std::string>{"Filter", "readme.txt"}));
    EXPECT_TRUE(log.contains("marking directory " + presets.string() + " for creation.\n"));
    EXPECT_TRUE(log.contains("marking file " + (presets / "Bank" / "a.vkp").string() + " to install.\n"));
    EXPECT_FALSE(fs::exists(presets)); // planning writes nothing

    // Quiet planning logs none of it; an existing folder gets no item.
    fs::create_directories(presets);
    // The notes of the first plan would otherwise still be in the capture and break the check for
    // silence.
    log.clear();
    const InstallPlan again = planInstall(*reader, true, map, {0, 0}, modules, false);
    EXPECT_EQ(log.joined(), "");
    EXPECT_FALSE(itemOf(again, "Presets/SubA"));
}

// The write time of the installed file is held against the window first. Inside it the file counts
// as identical whatever it contains; only outside does the content decide.
TEST(AM_InstallPlan, TheWindowOfThePreviousInstallDecidesBeforeAnyChecksum) {
    ktest::DataFolderFixture folder;
    const fs::path zip = folder.scratch("Set.zip");
    ASSERT_TRUE(ktest::writeSoundset(zip, "Set", {{"Presets/SubA/a.vkp", "archive text"}}));
    auto reader = openArchive(zip);
    ASSERT_TRUE(reader);
    const FolderMap map = makeFolderMap("tavr", "Korvane", {"SubA"});
    const fs::path installed = folder.data() / "UserPresets" / "SubA" / "a.vkp";
    std::unordered_set<std::string> modules;
    constexpr std::int64_t kWritten = 1700000000;

    struct Case {
        const char* content;
        InstallWindow window;
        bool identical;
    };
    // The window of the third case starts at 1700000001 and misses the file by one second. {0, 0}
    // covers nothing but the epoch itself, so it leaves these files to the checksum.
    const std::vector<Case> cases = {
        {"user edit", {kWritten, kWritten + 5}, true},      // lower bound included, never read
        {"user edit", {kWritten - 5, kWritten}, true},      // upper bound included
        {"user edit", {kWritten + 1, kWritten + 5}, false}, // outside: the checksum decides
        {"user edit", {0, 0}, false},
        {"archive text", {0, 0}, true}, // same bytes: identical by checksum
        {"", {0, 0}, false},            // an empty file differs
    };
    for (const Case& c : cases) {
        // Writing moves the modification time to now, so the time has to be set after the content,
        // and again for each case.
        ktest::writeFile(installed, c.content);
        setWriteTime(installed, kWritten);
        ktest::LogCapture log;
        const InstallPlan plan = planInstall(*reader, false, map, c.window, modules, false);
        ASSERT_EQ(plan.items.size(), 1u);
        EXPECT_TRUE(plan.items[0].exists);
        EXPECT_EQ(plan.items[0].identical, c.identical) << c.content << " " << c.window.first;
        // A differing file counts both as a conflict and as a copy, because planInstall is not
        // told the overwrite mode; an identical one counts as neither.
        EXPECT_EQ(plan.conflicts, c.identical ? 0 : 1);
        EXPECT_EQ(plan.toCopy, c.identical ? 0 : 1);
        EXPECT_TRUE(log.contains(c.identical ? ", file already exists, but is identical.\n"
                                             : ", file already exists.\n"));
    }
}

TEST(AM_InstallPlan, ASoundsetWithoutSubProductsCannotBePlanned) {
    ktest::DataFolderFixture folder;
    const fs::path zip = folder.scratch("Set.zip");
    ASSERT_TRUE(ktest::writeSoundset(zip, "Set", {{"Presets/SubA/a.vkp", "x"}}, ""));
    auto reader = openArchive(zip);
    ASSERT_TRUE(reader);
    std::unordered_set<std::string> modules;
    // The exception leaves planInstall instead of becoming an empty plan, so a caller has to be
    // ready for it.
    EXPECT_THROW(
        planInstall(*reader, true, makeFolderMap("tavr", "Korvane", {"SubA"}), {0, 0}, modules, false),
        boost::bad_any_cast);
}

TEST(AM_InstallPlan, DeclaredBytesMustFitTheFreeSpaceOfTheVolume) {
    ktest::DataFolderFixture folder;
    // Nothing has created this folder, as before a first install, so the free space must be found
    // although the target is missing.
    const fs::path base = folder.data() / "UserPresets" / "SubA";
    const std::uint64_t free = fs::space(folder.data()).available;
    InstallPlan plan;
    plan.items.push_back({"Presets/SubA/a.vkp", base, "a.vkp", false, false, false, 1000});
    EXPECT_TRUE(planFitsFreeSpace({plan}, OverwriteMode::Replace));

    // Two entries that together claim more than the disk holds, by a margin that other processes
    // freeing space meanwhile cannot close.
    plan.items[0].size = free / 2 + (512u << 20);
    // Each item claims half the free bytes plus 512 MiB. One alone fits if more than 1 GiB is
    // free, which this test needs; the pair exceeds the free space by about 1 GiB.
    plan.items.push_back({"Presets/SubA/b.vkp", base, "b.vkp", false, false, false, free / 2 + (512u << 20)});
    ktest::LogCapture log;
    EXPECT_FALSE(planFitsFreeSpace({plan}, OverwriteMode::Replace));
    EXPECT_TRUE(log.contains("ERROR: soundset installation needs "));
    EXPECT_TRUE(log.contains("bytes are free."));

    // Files kept as they are take no space: skipped existing ones, identical ones, folders.
    plan.items[1].exists = true;
    // Skip leaves the existing b.vkp alone, so only the claim of a.vkp counts.
    EXPECT_TRUE(planFitsFreeSpace({plan}, OverwriteMode::Skip));
    plan.items[1].identical = true;
    // An identical file is not written again, even under Replace.
    EXPECT_TRUE(planFitsFreeSpace({plan}, OverwriteMode::Replace));
    // Summed modulo 2^64 the two maxima amount to minus 2, so together with a.vkp the total would
    // be free / 2 + 512 MiB - 2 and seem to fit.
    plan.items.push_back({"Presets/SubA/huge", base, "huge", false, false, false, UINT64_MAX});
    plan.items.push_back({"Presets/SubA/more", base, "more", false, false, false, UINT64_MAX});
    EXPECT_FALSE(planFitsFreeSpace({plan}, OverwriteMode::Replace)); // no wrap-around
}

TEST(AM_InstallPlan, TimestampFoldersAreNewAndNamedSafely) {
    ktest::TempDir dir;
    // The slash in the set name becomes an underscore, so "../My Set" turns into ".._My Set" and
    // the folder stays directly below dir.
    const std::optional<fs::path> first = makeTimestampName(dir.path(), "install", "../My Set");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent_path(), dir.path());
    EXPECT_TRUE(fs::is_directory(*first));
    const std::string name = first->filename().string();
    // rfind from position 0 can match only at the start, so this tests the first character.
    EXPECT_EQ(name.rfind('Y', 0), 0u);
    EXPECT_NE(name.find("-install-.._My Set"), std::string::npos);
    const std::optional<fs::path> second = makeTimestampName(dir.path(), "install", "../My Set");
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second); // within the same second: a numbered name
    EXPECT_TRUE(fs::is_directory(*second));

    // A regular file stands where the parent folder should be, so no folder can be made and the
    // result is an empty optional.
    ktest::writeFile(dir / "blocked", "x");
    EXPECT_FALSE(makeTimestampName(dir / "blocked", "install", "Set"));
}

namespace {

// A reader whose single entry is read in small pieces, checking on every piece where the copy stands.
class WatchedReader final : public Reader {
public:
    explicit WatchedReader(fs::path destination, bool failHalfWay)
        : destination_(std::move(destination)), failHalfWay_(failHalfWay) {
        // The entry is in place without a call to open(). Its 64 bytes are delivered as four
        // pieces of 16.
        entries_.push_back({"Presets/SubA/a.vkp", 64, 64, std::nullopt, 0});
    }
    bool open(const fs::path&, Filter) override { return true; }
    bool close() override { return true; }
    AM_FileView::View loadFile(const fs::path&, std::uint64_t) override { return nullptr; }
    // Reads made while the destination already existed; anything but 0 means the copy was visible
    // before it was complete.
    int piecesSeenUnderRealName = 0;
    // Shared by the streams of this reader and not reset, so each reader is good for one copy.
    int pieces = 0;

protected:
    std::unique_ptr<EntryStream> openStream(const Entry&) override {
        struct Stream final : EntryStream {
            WatchedReader& owner;
            explicit Stream(WatchedReader& o) : owner(o) {}
            std::int64_t read(void* buffer, std::size_t size) override {
                // Checked before any return, so the last read, which signals the end after all 64
                // bytes, is covered too.
                if (fs::exists(owner.destination_)) ++owner.piecesSeenUnderRealName;
                if (owner.pieces == 4) return 0;
                // Fails on the third read, after 32 of the 64 bytes, so that there is a partial
                // copy to clean up.
                if (owner.failHalfWay_ && owner.pieces == 2) return -1;
                ++owner.pieces;
                const std::size_t n = std::min<std::size_t>(size, 16);
                std::memset(buffer, 'x', n);
                return static_cast<std::int64_t>(n);
            }
        };
        return std::make_unique<Stream>(*this);
    }

private:
    fs::path destination_;
    bool failHalfWay_;
};

} // namespace

TEST(AM_InstallPlan, ACopyNeverStandsHalfWrittenUnderItsRealName) {
    ktest::TempDir dir;
    const fs::path destination = dir / "a.vkp";
    WatchedReader reader(destination, false);
    ASSERT_TRUE(extractIntoPlace(reader, "Presets/SubA/a.vkp", destination));
    EXPECT_EQ(reader.piecesSeenUnderRealName, 0);
    EXPECT_EQ(ktest::readFile(destination), std::string(64, 'x'));
    // The single entry is the copy itself, with no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A failed copy leaves nothing, under either name; an existing file is never replaced.
    WatchedReader failing(dir / "b.vkp", true);
    EXPECT_FALSE(extractIntoPlace(failing, "Presets/SubA/a.vkp", dir / "b.vkp"));
    EXPECT_EQ(failing.lastError, "Could not read file 'Presets/SubA/a.vkp' from archive.");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    ktest::writeFile(destination, "user edit");
    // A fresh reader still has its 64 bytes to give, so a copy that went ahead would overwrite the
    // edit.
    WatchedReader again(destination, false);
    EXPECT_FALSE(extractIntoPlace(again, "Presets/SubA/a.vkp", destination));
    EXPECT_EQ(again.lastError, "Destination file '" + destination.string() + "' already exists.");
    EXPECT_EQ(ktest::readFile(destination), "user edit");
}
