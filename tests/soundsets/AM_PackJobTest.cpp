/*
 * Runs pack jobs on real folders and archives and checks what they leave behind: archive contents,
 * temporary files, progress messages, log and result. Most tests go through packPairs, which hands
 * a work list to pack inside runArchiveJob. Tests that count or need a failure pass a factory, so
 * that the job writes through CountingWriter into a real ZIP. One rule runs through the
 * expectations: a new archive stands under its final name only once it has been written and closed
 * completely.
 */
#include "soundsets/AM_PackJob.h"
#include "ArchiveJobTestSupport.h"
#include "soundsets/AM_FileArchiveZip.h"
#include "soundsets/AM_SoundsetKeys.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <fmt/format.h>
#include <fstream>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// A real ZIP writer that counts what the job does with it and can fail its commit or close.
class CountingWriter final : public Writer {
public:
    // Lives in the test and not in the writer, because the job owns the writer and the numbers are
    // read after the job has ended. It must outlive the writer, which keeps a reference to it.
    struct Counts {
        int commits = 0, closes = 0;
        // sinceCommit counts the views added since the last successful commit, and mostHeld keeps
        // its highest value, the most views pending at once.
        std::size_t added = 0, mostHeld = 0, sinceCommit = 0;
        int failCommitAt = 0; // the commit number that fails; 0 for none
        bool failClose = false;
    };
    explicit CountingWriter(Counts& counts) : counts_(counts), inner_(kSoundsetExtension) {}

    bool create(const fs::path& path) override { return inner_.create(path); }
    bool close() override {
        ++counts_.closes;
        // The real writer is not closed in this case, so its archive is still unfinished when the
        // job reacts.
        if (counts_.failClose) return false;
        return inner_.close();
    }
    bool commit() override {
        ++counts_.commits;
        // The counter is raised first, so commits are numbered from 1 and a failCommitAt of 0
        // never matches.
        if (counts_.commits == counts_.failCommitAt) return false;
        counts_.sinceCommit = 0;
        return inner_.commit();
    }
    bool addFileFromReader(const fs::path& n, const fs::path& s, bool o) override {
        return inner_.addFileFromReader(n, s, o);
    }
    bool addFileView(const fs::path& name, const AM_FileView::Buffer::Impl& view, bool overwrite) override {
        // The other add methods forward without counting, so added tells how many files came in as
        // views.
        ++counts_.added;
        counts_.mostHeld = std::max(counts_.mostHeld, ++counts_.sinceCommit);
        return inner_.addFileView(name, view, overwrite);
    }
    bool addBytes(const fs::path& n, const std::vector<std::uint8_t>& b, bool o) override {
        return inner_.addBytes(n, b, o);
    }
    bool addBuffer(const fs::path& n, const void* d, std::uint64_t s, bool o) override {
        return inner_.addBuffer(n, d, s, o);
    }
    bool addDirectory(const fs::path& name) override { return inner_.addDirectory(name); }
    std::string getExtension() const override { return inner_.getExtension(); }

private:
    Counts& counts_;
    ZIP::Writer inner_;
};

// Two files to be packed and three with a dot element: in a file name at the top, in a file name
// inside a folder, and in a folder name.
void writeSetFolder(const fs::path& folder) {
    ktest::writeFile(folder / "config.json", "{\"type\": \"tavr-soundset\"}");
    ktest::writeFile(folder / "Presets/Lead.vkp", "lead");
    ktest::writeFile(folder / "__MACOSX/._Lead.vkp", "fork");
    ktest::writeFile(folder / ".DS_Store", "ds");
    ktest::writeFile(folder / "Presets/.hidden/x.vkp", "hidden");
}

// Takes ready pairs of source and destination folder, without going through PackTask. The lambda
// holds copies of work and factory, so it does not depend on the caller's objects. With the empty
// default factory, the choice of writer is left to pack.
ktest::JobRun packPairs(const WorkList& work, int mode = OverwriteMode::Ask, WriterFactory factory = {}) {
    return ktest::runArchiveJob(mode, [work, factory](ktest::JobRun& run) {
        return pack(KindSoundset, work, false, run.progress, run.context, factory);
    });
}

} // namespace

TEST(AM_PackJob, WorkListTrimsOneSeparatorAndDefaultsToTheParent) {
    // std::filesystem takes "/d/Sets/My Set" as the parent of "/d/Sets/My Set/". Without the
    // trimming, the default destination would be the very folder being packed.
    EXPECT_EQ(PackTask::workList({"/d/Sets/My Set/"}, std::nullopt),
              (WorkList{{"/d/Sets/My Set", "/d/Sets"}}));
    // A given destination is trimmed too. Paths compare element by element, so "/e/Out/" and
    // "/e/Out" would not be equal.
    EXPECT_EQ(PackTask::workList({"/d/Sets/My Set"}, fs::path("/e/Out/")),
              (WorkList{{"/d/Sets/My Set", "/e/Out"}}));
}

TEST(AM_PackJob, PacksEveryEntryWithoutADotElement) {
    ktest::TempDir dir;
    const fs::path folder = dir / "Sets/My Set";
    writeSetFolder(folder);
    ktest::LogCapture log;
    // The source ends in a slash and no destination is given, so the archive has to land beside
    // the folder, not in it.
    const ktest::JobRun run = ktest::runArchiveJob(OverwriteMode::Ask, [&](ktest::JobRun& r) {
        return PackTask::run(KindSoundset, {folder.string() + "/"}, std::nullopt, true, r.progress,
                             r.context);
    });
    EXPECT_TRUE(run.result);
    const fs::path archive = dir / "Sets/My Set.tavr-soundset";
    // A folder shows up with the value "/". Presets/.hidden is dropped with its content, while
    // __MACOSX stays as an empty folder: packing looks for dot elements, unlike the name filter
    // used when installing.
    EXPECT_EQ(ktest::archiveContents(archive), (std::map<std::string, std::string>{
                                                   {"config.json", "{\"type\": \"tavr-soundset\"}"},
                                                   {"Presets", "/"},
                                                   {"Presets/Lead.vkp", "lead"},
                                                   {"__MACOSX", "/"}, // its "._" file has a dot element
                                               }));
    // The whole list is compared, so an extra or reordered message fails as well.
    EXPECT_EQ(run.progress->messages(),
              (std::vector<std::string>{"preparing packing 'My Set'", "packing 'My Set'",
                                        "soundset 'My Set' packed"}));
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_EQ(run.context->state.load(), ThreadContext::Done);
    EXPECT_FALSE(fs::exists(packTemporaryPath(archive)));
    // Quiet mode still logs the start of the packing; only the closing line is left out.
    EXPECT_TRUE(log.contains(fmt::format("packing '{}' into '{}'", folder.string(), archive.string())));
    EXPECT_FALSE(log.contains("soundset '" + archive.string() + "' packed.")); // quiet

    // What unpacks from it is what was packed.
    ktest::TempDir out;
    const ktest::JobRun back = ktest::runArchiveJob(OverwriteMode::Ask, [&](ktest::JobRun& r) {
        return unpack({{archive, out / "My Set"}}, true, r.progress, r.context);
    });
    EXPECT_TRUE(back.result);
    // archiveContents reads folders as well as archives, so both sides can be compared directly.
    EXPECT_EQ(ktest::archiveContents(out / "My Set"), ktest::archiveContents(archive));
}

TEST(AM_PackJob, ManyFilesAreCommittedEveryHundred) {
    ktest::TempDir dir;
    const fs::path folder = dir / "Big";
    for (int i = 0; i < 250; ++i)
        ktest::writeFile(folder / fmt::format("f{:03}.bin", i), fmt::format("file {}", i));
    CountingWriter::Counts counts;
    const ktest::JobRun run = packPairs({{folder, dir.path()}}, OverwriteMode::Ask,
                                        [&counts](int) { return std::make_unique<CountingWriter>(counts); });
    EXPECT_TRUE(run.result);
    // Commits fall after files 100 and 200; the last 50 are left to close.
    EXPECT_EQ(counts.commits, 2);
    EXPECT_EQ(counts.closes, 1);
    EXPECT_EQ(counts.added, 250u);
    // Never more than one batch of views is pending, which bounds what a large set keeps open.
    EXPECT_EQ(counts.mostHeld, kPackCommitEvery);
    const auto contents = ktest::archiveContents(dir / "Big.tavr-soundset");
    EXPECT_EQ(contents, ktest::archiveContents(folder));
    EXPECT_EQ(contents.size(), 250u);
}

TEST(AM_PackJob, AFailedCommitOrCloseFailsTheArchiveAndDeletesIt) {
    struct Case {
        const char* name;
        int failCommitAt;
        bool failClose;
    };
    // With 120 files there is one commit, after 100, and 20 files are left for close. Both
    // failures therefore strike while views are pending.
    for (const Case c : {Case{"commit", 1, false}, Case{"close", 0, true}}) {
        ktest::TempDir dir;
        const fs::path folder = dir / "Set";
        for (int i = 0; i < 120; ++i)
            ktest::writeFile(folder / fmt::format("f{:03}.bin", i), std::string(500, 'a' + i % 26));
        CountingWriter::Counts counts;
        counts.failCommitAt = c.failCommitAt;
        counts.failClose = c.failClose;
        ktest::LogCapture log;
        // Views outliving the writer is what the address sanitizer checks here.
        const ktest::JobRun run = packPairs({{folder, dir.path()}}, OverwriteMode::Ask, [&counts](int) {
            return std::make_unique<CountingWriter>(counts);
        });
        const fs::path archive = dir / "Set.tavr-soundset";
        EXPECT_FALSE(run.result) << c.name;
        // Both failures give the same message, which names the final path and not the temporary
        // one.
        EXPECT_TRUE(log.contains(
            fmt::format("ERROR: pack failed, could not write archive '{}'.\n", archive.string())))
            << c.name << "\n"
            << log.joined();
        EXPECT_FALSE(fs::exists(archive)) << c.name;
        EXPECT_FALSE(fs::exists(packTemporaryPath(archive))) << c.name;
        EXPECT_NE(run.progress->messages().back(), "soundset 'Set' packed") << c.name;
        // The failing commit is not tried again; in the close case this is the commit after 100
        // files, which succeeds.
        EXPECT_EQ(counts.commits, 1) << c.name;
        EXPECT_EQ(counts.closes, c.failClose ? 1 : 0) << c.name; // a failed commit ends the archive at once
    }
}

TEST(AM_PackJob, AnExistingArchiveIsSkippedOrReplacedOnlyWhenTheNewOneIsComplete) {
    ktest::TempDir dir;
    const fs::path folder = dir / "My Set";
    writeSetFolder(folder);
    const fs::path archive = dir / "My Set.tavr-soundset";
    // Plain text instead of a ZIP, so an untouched file is recognized by its bytes. The blocks
    // below share it and their order matters: the first two must leave it alone, the last replaces
    // it.
    ktest::writeFile(archive, "old archive");
    {
        ktest::ScriptedDialogs dialogs;
        // The answer for the one question that Ask mode raises about the existing archive.
        dialogs.labels.push_back(std::string("Skip"));
        ktest::LogCapture log;
        const ktest::JobRun run = packPairs({{folder, dir.path()}});
        // A skipped archive makes the job fail; it does not count as success with nothing to do.
        EXPECT_FALSE(run.result);
        ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
        EXPECT_EQ(dialogs.optionBoxes[0].caption,
                  fmt::format("'{}' already exist in the location.", archive.string()));
        EXPECT_EQ(ktest::readFile(archive), "old archive");
        EXPECT_EQ(run.progress->messages().back(), "packing 'My Set' aborted");
        EXPECT_TRUE(log.contains(
            fmt::format("ERROR: pack failed, destination archive '{}' already exists.", archive.string())));
    }
    {
        CountingWriter::Counts counts;
        counts.failClose = true;
        const ktest::JobRun run = packPairs({{folder, dir.path()}}, OverwriteMode::Replace, [&counts](int) {
            return std::make_unique<CountingWriter>(counts);
        });
        EXPECT_FALSE(run.result);
        // Replace was allowed, yet the old file is still there after the failed close, so it is
        // given up only once the new archive is complete.
        EXPECT_EQ(ktest::readFile(archive), "old archive");
    }
    {
        ktest::ScriptedDialogs dialogs;
        dialogs.labels.push_back(std::string("Replace"));
        const ktest::JobRun run = packPairs({{folder, dir.path()}});
        EXPECT_TRUE(run.result);
        // Finding the entry shows that the plain text has given way to a real archive.
        EXPECT_EQ(ktest::archiveContents(archive).at("Presets/Lead.vkp"), "lead");
    }
}

TEST(AM_PackJob, AnUnreadableFileFailsTheArchive) {
    ktest::TempDir dir;
    const fs::path source = dir / "src.zip";
    // A pack source may be an archive as well as a folder. good.txt stays readable, so the test
    // also shows that one bad file spoils the whole result.
    ASSERT_TRUE(ktest::writeRawZip(source, {{"good.txt", "good"}, {"bad.txt", std::string(4000, 'b')}}));
    {
        std::fstream f(source, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The signature of a local file header. The first header stands at offset 0, so a search
        // from 1 finds the one of bad.txt.
        const std::size_t local = bytes.find(std::string("PK\x03\x04", 4), 1);
        ASSERT_NE(local, std::string::npos);
        // The second member's deflate data starts with a reserved block type: it cannot be inflated.
        const auto le16 = [&bytes](std::size_t at) {
            // ZIP stores the low byte first. The cast to unsigned char keeps bytes from 0x80 up
            // from being sign-extended where char is signed.
            return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        };
        // A local header has 30 fixed bytes, with the name length at 26 and the extra field length
        // at 28. For bad.txt the data starts at local + 37 plus the extra field.
        const std::size_t data = local + 30 + le16(local + 26) + le16(local + 28);
        f.clear();
        // A file stream needs a seek between reading and writing; this one also goes to the first
        // data byte.
        f.seekp(static_cast<std::streamoff>(data));
        // The low three bits of 0xff mark a last block of type 3, the type that deflate reserves.
        for (int i = 0; i < 8; ++i)
            f.put('\xff');
    }
    ktest::LogCapture log;
    const ktest::JobRun run = packPairs({{source, dir.path()}});
    const fs::path archive = dir / "src.tavr-soundset";
    EXPECT_FALSE(run.result);
    // archive is the destination, so the message names the archive being written and not src.zip,
    // which holds the damaged member.
    EXPECT_TRUE(
        log.contains(fmt::format("Error: could not get file 'bad.txt' in archive '{}'.\n", archive.string())))
        << log.joined();
    // This message embeds the previous one with its period and adds its own, so both periods
    // belong to the expected text.
    EXPECT_TRUE(log.contains(fmt::format(
        "ERROR: pack failed, could not get file 'bad.txt' in archive '{}'..\n", archive.string())));
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(packTemporaryPath(archive)));
    // "packing" does not contain "packed", so start and abort messages pass and only a report of
    // success trips this.
    for (const std::string& m : run.progress->messages())
        EXPECT_EQ(m.find("packed"), std::string::npos) << m;
}

TEST(AM_PackJob, AStaleTemporaryArchiveIsReplaced) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "S/a.txt", "a");
    // The leftover occupies the path that this run needs for its own temporary archive.
    ktest::writeFile(packTemporaryPath(dir / "S.tavr-soundset"), "half an archive");
    const ktest::JobRun run = packPairs({{dir / "S", dir.path()}});
    EXPECT_TRUE(run.result);
    // a.txt is the only entry, so the leftover was discarded and not continued.
    EXPECT_EQ(ktest::archiveContents(dir / "S.tavr-soundset"),
              (std::map<std::string, std::string>{{"a.txt", "a"}}));
}
