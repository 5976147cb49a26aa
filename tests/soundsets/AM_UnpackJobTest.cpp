/*
 * Checks the unpacking of soundset archives, both as a job with progress and through the plain
 * call unpackSynced. UnpackTask turns archive paths into pairs of source and destination, and
 * unpack works through them with a staging path per destination. A pair that fails leaves no
 * partial folder, keeps the folder it was to replace and does not stop the pairs after it.
 * unpackSynced refuses an existing destination, stops at the first entry it cannot write and keeps
 * what it wrote before. Results are compared with the folder contents, the progress texts and the
 * log, because the returned flag alone does not show which of them went wrong.
 */
#include "soundsets/AM_UnpackJob.h"
#include "ArchiveJobTestSupport.h"
#include "sdk/win32/RecycleBin.h"
#include "soundsets/AM_EntryBounds.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <fmt/format.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// The folder entry counts like a file, so there are four entries and the progress advances in
// steps of 25.
const std::vector<ktest::ZipMember> kSetMembers = {
    {"config.json", "{\"type\": \"tavr-soundset\", \"title\": \"My Set\"}"},
    {"Presets/", ""},
    {"Presets/Lead.vkp", "lead preset"},
    {"Presets/Pad.vkp", "pad preset"},
};

// Runs unpack directly on the given pairs, without the naming and folder creation of UnpackTask.
// With the default mode Ask, a test whose destination already exists has to queue an answer for
// the dialog.
ktest::JobRun unpackPairs(const WorkList& work, int mode = OverwriteMode::Ask) {
    return ktest::runArchiveJob(
        mode, [work](ktest::JobRun& run) { return unpack(work, false, run.progress, run.context); });
}

// Searches by content, since a trash may rename what it takes in, and recursively, since the file
// lies inside a trashed folder. A marker must therefore be a text that no other trashed file
// holds. Without a trash folder, or without 'files' in it, the answer is false.
bool isInTrash(const std::string& marker) {
    const std::optional<fs::path> trash = win32::trashFolder();
    if (!trash || !fs::exists(*trash / "files")) return false;
    for (const auto& item : fs::recursive_directory_iterator(*trash / "files"))
        if (item.is_regular_file() && ktest::readFile(item.path()) == marker) return true;
    return false;
}

} // namespace

TEST(AM_UnpackJob, DestinationsAreNamedAfterTheArchiveStem) {
    struct Case {
        fs::path archive;
        std::optional<fs::path> folder;
        fs::path expected;
    };
    // Without a folder the destination lies beside the archive, otherwise inside that folder. More
    // than the last extension is removed: 'Vol.2.tavr-soundset' becomes 'Vol', so a
    // 'Vol.3.tavr-soundset' next to it would get the same destination.
    const std::vector<Case> cases = {
        {"/d/Sets/My Set.tavr-soundset", std::nullopt, "/d/Sets/My Set"},
        {"/d/Sets/My Set.tavr-soundset", fs::path("/e/Out"), "/e/Out/My Set"},
        {"/d/Vol.2.tavr-soundset", std::nullopt, "/d/Vol"},
        {"/d/Vol.2.tavr-soundset", fs::path("/e/Out"), "/e/Out/Vol"},
        {"/d/pack.zip", std::nullopt, "/d/pack"},
    };
    for (const Case& c : cases) {
        const WorkList work = UnpackTask({c.archive}).workList(c.folder);
        ASSERT_EQ(work.size(), 1u);
        EXPECT_EQ(work[0].first, c.archive);
        EXPECT_EQ(work[0].second, c.expected) << c.archive;
    }
}

TEST(AM_UnpackJob, UnpacksEveryEntryWithItsTextsAndFractions) {
    ktest::TempDir dir;
    const fs::path archive = dir / "Sets/My Set.tavr-soundset";
    fs::create_directories(archive.parent_path());
    ASSERT_TRUE(ktest::writeRawZip(archive, kSetMembers));
    ktest::LogCapture log;
    // Goes through UnpackTask::run, so that naming, unpacking and reporting are checked as one
    // chain.
    const ktest::JobRun run = ktest::runArchiveJob(OverwriteMode::Ask, [&](ktest::JobRun& r) {
        return UnpackTask({archive}).run(std::nullopt, true, r.progress, r.context);
    });
    EXPECT_TRUE(run.result);
    EXPECT_EQ(ktest::archiveContents(dir / "Sets/My Set"), ktest::archiveContents(archive));
    EXPECT_EQ(ktest::readFile(dir / "Sets/My Set/Presets/Pad.vkp"), "pad preset");
    EXPECT_EQ(run.progress->messages(),
              (std::vector<std::string>{"preparing unpacking 'My Set'", "unpacking 'My Set'",
                                        "soundset 'My Set' unpacked"}));
    // The fraction is the share completed before an entry: 0, 1, 2 and 3 of 4 entries give 0, 25,
    // 50 and 75. No 100 follows; the end shows in isFinished and in the Done state.
    EXPECT_EQ(run.progress->fractions(), (std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f}));
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_EQ(run.progress->getTotal(), 1);
    EXPECT_EQ(run.context->state.load(), ThreadContext::Done);
    EXPECT_FALSE(fs::exists(unpackStagingPath(dir / "Sets/My Set")));
    EXPECT_TRUE(log.contains(
        fmt::format("unpacking '{}' into '{}'.", archive.string(), (dir / "Sets/My Set").string())));
    EXPECT_FALSE(log.contains("unpack: copied")); // the task is quiet
}

TEST(AM_UnpackJob, ASingleEntryReportsComplete) {
    ktest::TempDir dir;
    ASSERT_TRUE(ktest::writeRawZip(dir / "one.zip", {{"only.txt", "x"}}));
    const ktest::JobRun run = unpackPairs({{dir / "one.zip", dir / "one"}});
    EXPECT_TRUE(run.result);
    // By the rule for several entries a lone one would report 0 and nothing more, so it reports
    // 100 instead.
    EXPECT_EQ(run.progress->fractions(), std::vector<float>{100.0f});
}

TEST(AM_UnpackJob, AnExistingFolderIsAskedAboutAndSkippedOrReplaced) {
    ktest::TempDir dir;
    const fs::path archive = dir / "My Set.tavr-soundset";
    const fs::path destination = dir / "Out/My Set";
    ASSERT_TRUE(ktest::writeRawZip(archive, kSetMembers));
    {
        ktest::writeFile(destination / "old.txt", "old folder skip");
        ktest::ScriptedDialogs dialogs;
        // The queued label plays the user's answer to the option box that mode Ask opens.
        dialogs.labels.push_back(std::string("Skip"));
        ktest::LogCapture log;
        const ktest::JobRun run = unpackPairs({{archive, destination}});
        // A skipped pair makes the whole run return false, but its last text says 'aborted', which
        // sets it apart from the 'failed' of an unpacking error.
        EXPECT_FALSE(run.result);
        ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
        EXPECT_EQ(dialogs.optionBoxes[0].caption,
                  fmt::format("'{}' already exist in the location.", destination.string()));
        EXPECT_EQ(dialogs.optionBoxes[0].text, "What to do?");
        EXPECT_EQ(dialogs.optionBoxes[0].labels, (std::vector<std::string>{"Replace", "Skip"}));
        EXPECT_EQ(dialogs.optionBoxes[0].type, 2);
        EXPECT_TRUE(log.contains(fmt::format("ERROR: pack failed, destination archive '{}' already exists.\n",
                                             destination.string())));
        EXPECT_EQ(run.progress->messages().back(), "unpacking 'My Set' aborted");
        // The old file is the sole content, so nothing from the archive was mixed into the skipped
        // folder.
        EXPECT_EQ(ktest::archiveContents(destination),
                  (std::map<std::string, std::string>{{"old.txt", "old folder skip"}}));
    }
    {
        // Starts over with a new marker text, so the search in the trash below cannot hit a file
        // from the first half.
        fs::remove_all(destination);
        ktest::writeFile(destination / "old.txt", "old folder replace");
        ktest::ScriptedDialogs dialogs;
        dialogs.labels.push_back(std::string("Replace"));
        const ktest::JobRun run = unpackPairs({{archive, destination}});
        EXPECT_TRUE(run.result);
        // The answer is written back to the shared context and so outlives the pair it was given
        // for.
        EXPECT_EQ(run.context->overwriteMode, OverwriteMode::Replace);
        EXPECT_FALSE(fs::exists(destination / "old.txt"));
        EXPECT_EQ(ktest::readFile(destination / "Presets/Lead.vkp"), "lead preset");
        // The replaced folder has to be recoverable: it is moved to the trash, not deleted.
        EXPECT_TRUE(isInTrash("old folder replace"));
    }
}

TEST(AM_UnpackJob, AFailedPairKeepsTheFolderItWouldReplace) {
    ktest::TempDir dir;
    const fs::path destination = dir / "Set";
    // 'x' is first a file and then, as 'x/', a folder, so the last entry fails when Dir/a.txt has
    // already been unpacked. That late failure is what could damage the existing folder if entries
    // went straight into it.
    ASSERT_TRUE(
        ktest::writeRawZip(dir / "Set.zip", {{"Dir/a.txt", "a"}, {"Dir/", ""}, {"x", "file"}, {"x/", ""}}));
    ktest::writeFile(destination / "keep.txt", "still here");
    const ktest::JobRun run = unpackPairs({{dir / "Set.zip", destination}}, OverwriteMode::Replace);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(ktest::readFile(destination / "keep.txt"), "still here");
    EXPECT_FALSE(fs::exists(destination / "Dir"));
    EXPECT_FALSE(fs::exists(unpackStagingPath(destination)));
}

// Archives without folder entries (as "zip -D" writes them) or with them out of order or twice
// unpack whole: the folders above a file are made as install makes them.
TEST(AM_UnpackJob, EntriesWithoutTheirFolderEntriesUnpackWhole) {
    // In contents the value '/' marks a folder; any other value is the text of a file.
    struct Case {
        const char* name;
        std::vector<ktest::ZipMember> members;
        std::map<std::string, std::string> contents;
    };
    // In the second case Dir already exists when its own entry arrives, because a.txt needed it.
    // In the third, 'Dir//' names the same folder as 'Dir/'. Making a folder that is already there
    // must therefore count as success.
    const std::vector<Case> cases = {
        {"no folder entries",
         {{"Presets/Bank/a.vkp", "a"}, {"Presets/b.vkp", "b"}, {"c.txt", "c"}},
         {{"Presets", "/"},
          {"Presets/Bank", "/"},
          {"Presets/Bank/a.vkp", "a"},
          {"Presets/b.vkp", "b"},
          {"c.txt", "c"}}},
        {"file before its folder",
         {{"Dir/a.txt", "a"}, {"Dir/", ""}, {"b.txt", "b"}},
         {{"Dir", "/"}, {"Dir/a.txt", "a"}, {"b.txt", "b"}}},
        {"folder listed twice",
         {{"Dir/", ""}, {"Dir/a.txt", "a"}, {"Dir//", ""}, {"c.txt", "c"}},
         {{"Dir", "/"}, {"Dir/a.txt", "a"}, {"c.txt", "c"}}},
    };
    for (const Case& c : cases) {
        ktest::TempDir dir;
        const fs::path archive = dir / "set.zip";
        ASSERT_TRUE(ktest::writeRawZip(archive, c.members)) << c.name;
        ktest::LogCapture log;
        const ktest::JobRun run = unpackPairs({{archive, dir / "out"}});
        EXPECT_TRUE(run.result) << c.name << "\n" << log.joined();
        // The log is checked besides the result, so an error that was reported but did not change
        // the result is noticed too.
        EXPECT_EQ(log.count("ERROR"), 0) << c.name << "\n" << log.joined();
        EXPECT_EQ(ktest::archiveContents(dir / "out"), c.contents) << c.name;
        EXPECT_EQ(run.progress->messages().back(), "soundset 'set' unpacked") << c.name;
        // The synced call has to produce the same tree from the same archive as the job.
        EXPECT_TRUE(unpackSynced(archive, dir / "synced")) << c.name;
        EXPECT_EQ(ktest::archiveContents(dir / "synced"), c.contents) << c.name;
    }
}

// An entry that cannot be written (a file where its folder belongs) fails the archive: nothing of
// it is left, the progress says it failed, and the next pair still unpacks.
TEST(AM_UnpackJob, AFailedArchiveLeavesNothingAndIsNeverCalledUnpacked) {
    struct Case {
        const char* name;
        std::vector<ktest::ZipMember> members;
        std::string expectedLog; // {0} archive, {1} destination
    };
    // a.txt comes first in both archives, so there is something to clean up when the failure
    // occurs. 'x' is a file, which blocks x/b.txt in one case and the folder entry 'x/' in the
    // other. The messages name the final destination, not the staging path. The second text ends
    // at ' - ' because the reason that follows is left open.
    const std::vector<Case> cases = {
        {"a file where a file's folder belongs",
         {{"a.txt", "a"}, {"x", "file"}, {"x/b.txt", "b"}},
         "ERROR: could not copy file {0}:x/b.txt to {1}/x/b.txt.\n"},
        {"a file where a folder entry belongs",
         {{"a.txt", "a"}, {"x", "file"}, {"x/", ""}},
         "ERROR: could not create directory {0}:{1}/x - "},
    };
    for (const Case& c : cases) {
        ktest::TempDir dir;
        const fs::path archive = dir / "set.zip";
        ASSERT_TRUE(ktest::writeRawZip(archive, c.members)) << c.name;
        ASSERT_TRUE(ktest::writeRawZip(dir / "good.zip", {{"Dir/a.txt", "a"}})) << c.name;
        ktest::LogCapture log;
        // The good archive comes second, so it can only be unpacked if the job goes on after the
        // failure.
        const ktest::JobRun run = unpackPairs({{archive, dir / "out"}, {dir / "good.zip", dir / "good"}});
        EXPECT_FALSE(run.result) << c.name;
        // The pattern comes from the table at run time, so fmt needs runtime() to accept it where
        // it otherwise expects a literal it can check at compile time.
        EXPECT_TRUE(
            log.contains(fmt::format(fmt::runtime(c.expectedLog), archive.string(), (dir / "out").string())))
            << c.name << "\n"
            << log.joined();
        EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
        EXPECT_FALSE(fs::exists(unpackStagingPath(dir / "out"))) << c.name;
        const std::vector<std::string> messages = run.progress->messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "unpacking 'set' failed"), messages.end())
            << c.name;
        EXPECT_EQ(std::find(messages.begin(), messages.end(), "soundset 'set' unpacked"), messages.end())
            << c.name;
        EXPECT_EQ(messages.back(), "soundset 'good' unpacked") << c.name;
        EXPECT_EQ(ktest::readFile(dir / "good" / "Dir" / "a.txt"), "a") << c.name;
    }
}

TEST(AM_UnpackJob, AStaleStagingFolderIsRemoved) {
    ktest::TempDir dir;
    ASSERT_TRUE(ktest::writeRawZip(dir / "Set.zip", {{"a.txt", "a"}}));
    // half.txt imitates a run that ended midway. If the staging folder were reused as it is, the
    // file would turn up in the destination, which the comparison with the single a.txt rules out.
    ktest::writeFile(unpackStagingPath(dir / "Set") / "half.txt", "left by a crash");
    const ktest::JobRun run = unpackPairs({{dir / "Set.zip", dir / "Set"}});
    EXPECT_TRUE(run.result);
    EXPECT_EQ(ktest::archiveContents(dir / "Set"), (std::map<std::string, std::string>{{"a.txt", "a"}}));
    EXPECT_FALSE(fs::exists(unpackStagingPath(dir / "Set")));
}

TEST(AM_UnpackJob, AnArchiveClaimingMoreThanTheDiskHoldsWritesNothing) {
    // The archive claims 4611686018427387904 bytes, which is 2 to the power of 62 and more than a
    // disk can offer. The refusal has to rest on the claimed size, since nothing may be written
    // first.
    const fs::path fixture = fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "claimed-exabytes.zip";
    ktest::TempDir dir;
    {
        ktest::LogCapture log;
        const ktest::JobRun run = unpackPairs({{fixture, dir / "job"}});
        EXPECT_FALSE(run.result);
        EXPECT_TRUE(log.contains("ERROR: unpack failed, archive '" + fixture.string() +
                                 "' needs 4611686018427387904 bytes"))
            << log.joined();
        EXPECT_FALSE(fs::exists(dir / "job"));
        EXPECT_FALSE(fs::exists(unpackStagingPath(dir / "job")));
    }
    // The job's capture ended with its block, so this one holds just the messages of the synced
    // call, which puts its own name in brackets after ERROR.
    ktest::LogCapture log;
    EXPECT_FALSE(unpackSynced(fixture, dir / "synced"));
    EXPECT_TRUE(log.contains("ERROR[AM_FileArchive::unpackSynced]: unpack failed, archive '"))
        << log.joined();
    EXPECT_FALSE(fs::exists(dir / "synced"));
}

TEST(AM_UnpackJob, AMissingDestinationFolderEndsTheTaskBeforeTheJob) {
    ktest::TempDir dir;
    // A regular file takes the place of the parent folder, so 'file/below' cannot be created.
    ktest::writeFile(dir / "file", "not a folder");
    ktest::LogCapture log;
    const ktest::JobRun run = ktest::runArchiveJob(OverwriteMode::Ask, [&](ktest::JobRun& r) {
        return UnpackTask({dir / "a.zip"}).run(dir / "file/below", true, r.progress, r.context);
    });
    EXPECT_FALSE(run.result);
    // The progress must be finished even though the job never began, or anything waiting for it
    // would wait forever. The empty message list shows that unpacking was not even announced, and
    // a.zip, which does not exist, is not needed to get here.
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_TRUE(run.progress->messages().empty());
    EXPECT_TRUE(log.contains(
        fmt::format("Error: exception for desintation dir {} - ", (dir / "file/below").string())));
}

TEST(AM_UnpackSynced, RefusesAnExistingDestination) {
    ktest::TempDir dir;
    ASSERT_TRUE(ktest::writeRawZip(dir / "a.zip", {{"x/", ""}, {"x/y.txt", "y"}}));
    // An empty folder already counts as an existing destination. The synced call opens no dialog
    // and replaces nothing.
    fs::create_directories(dir / "out");
    ktest::LogCapture log;
    EXPECT_FALSE(unpackSynced(dir / "a.zip", dir / "out"));
    EXPECT_EQ(log.joined(),
              fmt::format("ERROR[AM_FileArchive::unpackSynced]: pack failed, destination '{}' already "
                          "exists.\n",
                          (dir / "out").string()));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(AM_UnpackSynced, SkipsHiddenAndMacEntriesAndKeepsConfig) {
    ktest::TempDir dir;
    // The __MACOSX tree is left out, and so are names that start with a dot, at the top level as
    // well as in Sub. config.json is unpacked like an ordinary file.
    ASSERT_TRUE(ktest::writeRawZip(dir / "a.tavr-soundset", {{"config.json", "{}"},
                                                             {"__MACOSX/", ""},
                                                             {"__MACOSX/._a.txt", "fork"},
                                                             {".DS_Store", "ds"},
                                                             {"Sub/", ""},
                                                             {"Sub/.hidden", "h"},
                                                             {"Sub/a.txt", "a"}}));
    EXPECT_TRUE(unpackSynced(dir / "a.tavr-soundset", dir / "a"));
    EXPECT_EQ(ktest::archiveContents(dir / "a"),
              (std::map<std::string, std::string>{{"config.json", "{}"}, {"Sub", "/"}, {"Sub/a.txt", "a"}}));
}

TEST(AM_UnpackSynced, TheFirstFailureEndsItAndKeepsWhatCameBefore) {
    ktest::TempDir dir;
    const fs::path archive = dir / "a.zip";
    // 'Dir' is a plain file here, so 'Dir/late.txt' cannot be written. That is the third of four
    // entries: the two before it stay, and last.txt is never reached.
    ASSERT_TRUE(ktest::writeRawZip(
        archive, {{"first.txt", "1"}, {"Dir", "f"}, {"Dir/late.txt", "2"}, {"last.txt", "3"}}));
    const std::string kSyncedPrefix = "ERROR[AM_FileArchive::unpackSynced]: ";
    ktest::LogCapture log;
    EXPECT_FALSE(unpackSynced(archive, dir / "out"));
    const std::string joined = log.joined();
    EXPECT_EQ(ktest::archiveContents(dir / "out"),
              (std::map<std::string, std::string>{{"first.txt", "1"}, {"Dir", "f"}}));
    EXPECT_NE(joined.find(fmt::format(
                  "ERROR[AM_FileArchive::unpackSynced]: could not copy file {}:Dir/late.txt to {}.\n",
                  archive.string(), (dir / "out/Dir/late.txt").string())),
              std::string::npos)
        << joined;
    // Visits each 'ERROR' in the log and requires the synced prefix right there, so a line with
    // the job's plain 'ERROR: ' fails. substr stops at the end of the text, so a shortened last
    // line compares unequal and does not throw.
    for (std::size_t at = joined.find("ERROR"); at != std::string::npos; at = joined.find("ERROR", at + 1))
        EXPECT_EQ(joined.substr(at, kSyncedPrefix.size()), kSyncedPrefix) << joined.substr(at);
}

// A small archive holding a preset that unpacks past its kind's bound writes nothing, in the job
// and in the synced unpack, and says which entry.
TEST(AM_UnpackJob, AZipBombWritesNothing) {
    ktest::TempDir dir;
    const fs::path archive = dir / "bomb.zip";
    // The second preset is a single byte over the bound, which tests the limit itself. The first
    // one is well within it and must still not be written.
    ASSERT_TRUE(
        ktest::writeRawZip(archive, {{"Presets/a.vkp", "a"},
                                     {"Presets/blank.vkp", std::string(kMaxPresetEntryBytes + 1, '\n')}}));
    // Repeated newlines compress so well that the archive stays below 1 MiB; its size on disk
    // gives no hint of what it unpacks to.
    ASSERT_LT(fs::file_size(archive), 1u << 20);
    {
        ktest::LogCapture log;
        const ktest::JobRun run = unpackPairs({{archive, dir / "job"}});
        EXPECT_FALSE(run.result);
        // Counted, not just searched for, so a refusal reported twice fails as well.
        EXPECT_EQ(log.count("ERROR: unpack refused: 'Presets/blank.vkp' in '" + archive.string() + "'"), 1)
            << log.joined();
        EXPECT_EQ(run.progress->messages().back(), "unpacking 'bomb' failed");
        EXPECT_FALSE(fs::exists(dir / "job"));
        EXPECT_FALSE(fs::exists(unpackStagingPath(dir / "job")));
    }
    ktest::LogCapture log;
    EXPECT_FALSE(unpackSynced(archive, dir / "synced"));
    EXPECT_EQ(log.count("unpack refused: 'Presets/blank.vkp'"), 1) << log.joined();
    // After a failed copy unpackSynced keeps the earlier entries. Here not even the folder exists,
    // so the bound has to be checked before the first entry is written.
    EXPECT_FALSE(fs::exists(dir / "synced"));
}
