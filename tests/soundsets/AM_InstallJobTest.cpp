/*
 * Runs the install job from start to finish against a temporary data folder and checks what it
 * leaves behind: files, receipts, backups, progress messages and the result fields of the context.
 * A job opens its archives, plans where the entries go, settles what to do with files edited since
 * the last install, then copies and writes a receipt for each title. Many tests therefore install
 * once, edit a file with a later write time and install again, because the receipt of the first
 * run is what makes the edit visible. The copying runs on its own thread, while questions and
 * completion are handled by polling on the GUI thread.
 */
#include "soundsets/AM_InstallJob.h"
#include "soundsets/AM_EntryBounds.h"

#include "InstallTestSupport.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// Five items but four files: the first member is a folder entry. Progress counts all five, whereas
// the overwrite question counts files only.
const std::vector<ktest::ZipMember> kSetA = {
    {"Presets/SubA/", ""},
    {"Presets/SubA/Bank/a.vkp", "preset a"},
    {"Presets/SubA/Bank/b.vkp", "preset b"},
    {"Documentation/ReadMe.txt", "read me"},
    {"Modules/Filter/x.dat", "filter"},
};

// Tells a file left alone from one replaced by a new copy with the same bytes. It gives 0 when
// stat fails, so a test must rule out 0 before comparing.
std::uint64_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The user edits an installed file after the install: other bytes, a later write time.
void editLater(const fs::path& file, const std::string& content) {
    ktest::writeFile(file, content);
    // An install and an edit can fall within the same second here. Moving the write time 100
    // seconds ahead puts it clearly after the install dates in the receipt, so the file counts as
    // edited.
    const time_t later = ::time(nullptr) + 100;
    const timespec times[2] = {{later, 0}, {later, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::vector<fs::path> backupFolders(const fs::path& data) {
    std::vector<fs::path> found;
    // With the error code a missing Backups folder yields an empty list instead of an exception,
    // so tests can use this to show that nothing was backed up.
    std::error_code ec;
    for (fs::directory_iterator it(data / "Backups", ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path());
    return found;
}

// The framework builds a new fixture object for each test, so no test sees files or receipts of
// another. Loops within one test share the folder and have to clean up between rounds themselves.
class AM_InstallJob : public ::testing::Test {
protected:
    ktest::DataFolderFixture folder;
    fs::path presets() const { return folder.data() / "UserPresets" / "SubA"; }
    fs::path receipt(const std::string& title) const {
        return folder.data() / "Receipts" / (title + ".json");
    }
    // The last two arguments are JSON text, which is why the sub-products come with their brackets
    // and quotes. Writing the same name again within a test replaces the earlier archive.
    fs::path archive(const std::string& name, const std::string& title,
                     const std::vector<ktest::ZipMember>& members = kSetA,
                     const std::string& subs = "[\"SubA\"]",
                     const std::string& extra = "\"revision\": 3, \"min_product_version\": \"1.2.3\"") {
        const fs::path path = folder.scratch(name);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ktest::writeSoundset(path, title, members, subs, extra));
        return path;
    }
};

} // namespace

TEST_F(AM_InstallJob, InstallsFilesAndWritesTheReceipt) {
    const fs::path set = archive("Set A.tavr-soundset", "Set A");
    const ktest::InstallRun run = ktest::runInstall({set});

    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "preset a");
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "b.vkp"), "preset b");
    EXPECT_EQ(ktest::readFile(folder.data() / "Documentation" / "ReadMe.txt"), "read me");
    EXPECT_EQ(ktest::readFile(folder.data() / "Modules" / "Filter" / "x.dat"), "filter");
    // Exactly the two presets may be in the folder; a temporary file left from copying would raise
    // the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(presets() / "Bank"), fs::directory_iterator()),
              2); // no temporaries

    const nlohmann::json written = nlohmann::json::parse(ktest::readFile(receipt("Set A")));
    EXPECT_EQ(written["title"], "Set A");
    EXPECT_EQ(written["revision"], 3);
    // The version text "1.2.3" is stored as one number, major * 65536 + minor * 256 + patch, here
    // 66051.
    EXPECT_EQ(written["min_product_version"], 65536 + 2 * 256 + 3);
    EXPECT_EQ(written["sub_product"], "SubA");
    // Equality is allowed because a job this small can start and finish within one second.
    EXPECT_LE(written["LastInstallDateStarted"].get<std::int64_t>(),
              written["LastInstallDateFinished"].get<std::int64_t>());

    const InstallThreadContext& ctx = *run.context;
    // Only the two presets are listed, in the order of the archive. The document and the module
    // file are installed without appearing here.
    EXPECT_EQ(ctx.newPresets,
              (std::vector<fs::path>{presets() / "Bank" / "a.vkp", presets() / "Bank" / "b.vkp"}));
    EXPECT_TRUE(ctx.replacedPresets.empty());
    // The name is the first folder below Modules, not the file in it.
    EXPECT_EQ(ctx.moduleNames, (std::unordered_set<std::string>{"Filter"}));
    EXPECT_EQ(ctx.installedTitles, (std::vector<std::string>{"Set A"}));
    EXPECT_EQ(ctx.errorCount, 0);
    EXPECT_FALSE(ctx.modifiedFilesFound);
    EXPECT_EQ(ctx.state.load(), ThreadContext::Done);
    EXPECT_EQ(run.finishes, 1);
    EXPECT_EQ(run.hookThread, "com.tavr.install-soundarchive");
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_EQ(run.progress->messages(),
              (std::vector<std::string>{"preparing installation", "installing 'Set A'", "'Set A' installed",
                                        "soundsets installed"}));
    // Total and current are back at 0 once the job is done, so the course of the copying is
    // visible only in the recorded fractions.
    EXPECT_EQ(run.progress->getTotal(), 0);
    EXPECT_EQ(run.progress->getCurrent(), 0);
    // Five items (the folder and four files): 100 * i / (n - 1).
    EXPECT_EQ(run.progress->fractions(), (std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f, 100.0f}));
}

TEST_F(AM_InstallJob, AReinstallOfAnUntouchedSoundsetCopiesNothing) {
    const fs::path set = archive("Set A.zip", "Set A");
    ktest::runInstall({set});
    const std::uint64_t inode = inodeOf(presets() / "Bank" / "a.vkp");
    const std::string firstReceipt = ktest::readFile(receipt("Set A"));
    // Without this, a missing file would give 0 both times and the comparison below would pass.
    ASSERT_NE(inode, 0u);

    const ktest::InstallRun again = ktest::runInstall({set});
    EXPECT_EQ(inodeOf(presets() / "Bank" / "a.vkp"), inode); // the same file, not a new copy
    // A run that had nothing to copy has its own closing message, which sets it apart from a real
    // install.
    EXPECT_EQ(again.lastMessage(), "soundset already installed");
    EXPECT_FALSE(again.context->modifiedFilesFound);
    EXPECT_TRUE(again.context->newPresets.empty());
    EXPECT_TRUE(backupFolders(folder.data()).empty());
    EXPECT_TRUE(fs::exists(receipt("Set A"))); // rewritten
}

TEST_F(AM_InstallJob, ReplaceBacksUpAnEditedPresetUnderItsArchivePath) {
    const fs::path set = archive("Set A.zip", "Set A");
    ktest::runInstall({set});
    editLater(presets() / "Bank" / "a.vkp", "my own edit");

    const ktest::InstallRun run = ktest::runInstall({set}, OverwriteMode::Replace);
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "preset a");
    const std::vector<fs::path> backups = backupFolders(folder.data());
    ASSERT_EQ(backups.size(), 1u);
    const std::string name = backups[0].filename().string();
    // rfind with position 0 tests the first character only; the rest of the name depends on the
    // time of the run and is not compared.
    EXPECT_EQ(name.rfind('Y', 0), 0u);
    EXPECT_NE(name.find("-install-Set A"), std::string::npos);
    // The backup follows the path in the archive, Presets/SubA/Bank, and not the installed one,
    // UserPresets/SubA/Bank.
    EXPECT_EQ(ktest::readFile(backups[0] / "Presets" / "SubA" / "Bank" / "a.vkp"), "my own edit");
    // Only the edited preset counts as replaced; b.vkp was untouched and is not in the list.
    EXPECT_EQ(run.context->replacedPresets, (std::vector<fs::path>{presets() / "Bank" / "a.vkp"}));
    EXPECT_TRUE(run.context->modifiedFilesFound);
    EXPECT_EQ(run.context->errorCount, 0);
    EXPECT_EQ(run.lastMessage(), "soundsets installed");
}

TEST_F(AM_InstallJob, SkipKeepsTheEditAndCopiesTheRest) {
    ktest::runInstall({archive("Set A.zip", "Set A")});
    editLater(presets() / "Bank" / "a.vkp", "my own edit");
    std::vector<ktest::ZipMember> v2 = kSetA;
    v2.push_back({"Presets/SubA/Bank/c.vkp", "preset c"});
    // A different file name but the same title, so it is checked against the receipt of the first
    // install and counts as an update of that soundset.
    const fs::path set = archive("Set A v2.zip", "Set A", v2);

    const ktest::InstallRun run = ktest::runInstall({set}, OverwriteMode::Skip);
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "my own edit");
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "c.vkp"), "preset c");
    // Neither the skipped a.vkp nor the unchanged b.vkp is new, so c.vkp stands alone.
    EXPECT_EQ(run.context->newPresets, (std::vector<fs::path>{presets() / "Bank" / "c.vkp"}));
    EXPECT_TRUE(run.context->replacedPresets.empty());
    EXPECT_TRUE(backupFolders(folder.data()).empty());
    EXPECT_EQ(run.lastMessage(), "soundsets installed");
}

TEST_F(AM_InstallJob, AskPutsOneQuestionForAllArchives) {
    const fs::path a = archive("A.zip", "Set A");
    std::vector<ktest::ZipMember> other = {{"Presets/SubA/Other/o.vkp", "preset o"}};
    const fs::path b = archive("B.zip", "Set B", other);
    ktest::runInstall({a, b});
    editLater(presets() / "Bank" / "a.vkp", "edit a");
    editLater(presets() / "Other" / "o.vkp", "edit o");
    const std::string receiptA = ktest::readFile(receipt("Set A"));
    const std::string receiptB = ktest::readFile(receipt("Set B"));

    struct Case {
        // No value stands for a box closed without choosing a button, which has to act like
        // "Stop".
        std::optional<std::string> answer;
        const char* expectedA;
        const char* logged;
    };
    // The order matters: the first two rounds leave both edits on disk, so the third still finds
    // them to replace. Set A has four files and Set B one, and one of each was edited, which gives
    // 2 of 5; the folder entry in Set A is not counted.
    for (const Case& c :
         {Case{std::string("Stop"), "edit a",
               "installing soundset aborted by user. 2 of 5 files already exist."},
          Case{std::nullopt, "edit a", "installing soundset aborted by user. 2 of 5 files already exist."},
          Case{std::string("Replace"), "preset a", "installing soundset overwriting 2 of 5 files."}}) {
        ktest::ScriptedDialogs dialogs;
        dialogs.labels = {c.answer};
        ktest::LogCapture log;
        const ktest::InstallRun run = ktest::runInstall({a, b}, OverwriteMode::Ask);
        // Both archives hold an edited file, yet there is one box: the conflicts are gathered over
        // all archives before anyone is asked.
        ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
        EXPECT_EQ(dialogs.optionBoxes[0].caption,
                  "Items already exist in the location. Do you want to replace them?");
        EXPECT_EQ(dialogs.optionBoxes[0].text, "Replaced files will loose all user defined edits and tags.");
        EXPECT_EQ(dialogs.optionBoxes[0].labels, (std::vector<std::string>{"Replace", "Skip", "Stop"}));
        EXPECT_EQ(dialogs.optionBoxes[0].type, 2);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), c.expectedA);
        if (std::string(c.expectedA) == "edit a") {
            EXPECT_EQ(ktest::readFile(presets() / "Other" / "o.vkp"), "edit o");
            // An aborted job must leave the receipts as they were. New dates in them could make
            // the user's edits look older than the install.
            EXPECT_EQ(ktest::readFile(receipt("Set A")), receiptA); // no receipt written
            EXPECT_EQ(ktest::readFile(receipt("Set B")), receiptB);
            EXPECT_TRUE(backupFolders(folder.data()).empty());
            EXPECT_EQ(run.lastMessage(), "soundset installation aborted");
            // The job stops between planning and copying, so no "installing" line appears for
            // either title.
            EXPECT_EQ(run.progress->messages(),
                      (std::vector<std::string>{"preparing installation", "soundset installation aborted"}));
            EXPECT_EQ(run.finishes, 1);
        } else {
            EXPECT_EQ(ktest::readFile(presets() / "Other" / "o.vkp"), "preset o");
            EXPECT_EQ(backupFolders(folder.data()).size(), 2u); // one per archive
        }
    }
}

TEST_F(AM_InstallJob, ATickFromInsideTheQuestionsBoxDoesNothing) {
    const fs::path set = archive("A.zip", "Set A");
    ktest::runInstall({set});
    editLater(presets() / "Bank" / "a.vkp", "edit a");
    ktest::ScriptedDialogs dialogs;
    dialogs.labels = {std::string("Skip")};
    // The box's message loop ticks the timer: the poll of the running context must do nothing.
    std::shared_ptr<InstallThreadContext> running;
    int nestedCompletions = 0;
    // Called while the box is up, on the thread that polls. A nested poll that returned true would
    // mean the job had been completed from within its own question. Three polls show that
    // repeating it changes nothing.
    dialogs.whileShown = [&] {
        for (int i = 0; i < 3; ++i)
            if (running && running->pollOnGuiThread()) ++nestedCompletions;
    };
    // Set up by hand instead of through runInstall, since the callback needs the context while the
    // job is still running.
    auto context = std::make_shared<InstallThreadContext>();
    running = context;
    auto progress = std::make_shared<ktest::RecordingProgress>();
    // The fields are filled in before the thread starts, because the job reads them from there.
    context->maker = "tavr";
    context->product = "Korvane";
    context->subProduct = "SubA";
    context->overwriteMode = OverwriteMode::Ask;
    int finishes = 0;
    context->onFinished = [&] { ++finishes; };
    context->thread = std::make_unique<std::thread>(startInstallThread({set}, progress, context, nullptr));
    // A deadline, so that a job that does not complete ends the polling loop instead of spinning
    // forever.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!context->pollOnGuiThread() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(dialogs.optionBoxes.size(), 1u);
    EXPECT_EQ(nestedCompletions, 0);
    EXPECT_EQ(finishes, 1);
    // The answer is written back to the context, replacing Ask, and the job goes on as if Skip had
    // been set from the start.
    EXPECT_EQ(context->overwriteMode, OverwriteMode::Skip);
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "edit a");
}

TEST_F(AM_InstallJob, NksContentFollowsTheConfigurationOrAnExistingNksFolder) {
    const std::vector<ktest::ZipMember> members = {{"NKS Presets/SubA/Bank/a.nksf", "nks"},
                                                   {"NKS Previews/SubA/Bank/a.nksf.ogg", "ogg"},
                                                   {"Presets/SubA/a.vkp", "preset"}};
    const fs::path nks = folder.data() / "NKS" / "SubA";
    struct Case {
        const char* extra;
        bool folderExists;
        bool installed;
    };
    int n = 0;
    // NKS content needs either the configuration key or an NKS folder that is already there. In
    // the second round the value is the string "false" and the content is still installed: the
    // expectation rests on the key being present, not on its text.
    for (const Case& c :
         {Case{"\"revision\": 1", false, false}, Case{"\"install_nks_content\": \"false\"", false, true},
          Case{"\"revision\": 1", true, true}}) {
        // A folder left by an earlier round would by itself switch NKS content on, so it must go
        // before the next one.
        fs::remove_all(folder.data() / "NKS");
        fs::remove_all(folder.data() / "Receipts");
        if (c.folderExists) fs::create_directories(nks);
        const std::string title = "Nks " + std::to_string(n++);
        ktest::runInstall({archive(title + ".zip", title, members, "[\"SubA\"]", c.extra)});
        EXPECT_EQ(fs::exists(nks / "Bank" / "a.nksf"), c.installed) << c.extra;
        EXPECT_EQ(fs::exists(nks / "Bank" / ".previews" / "a.nksf.ogg"), c.installed) << c.extra;
        EXPECT_TRUE(fs::exists(presets() / "a.vkp"));
    }
}

// A damaged receipt (cut short, not JSON, dates that are not numbers) is kept aside with one line
// and taken as none: the soundset installs and gets a new receipt.
TEST_F(AM_InstallJob, ADamagedReceiptIsKeptAsideAndTheSoundsetInstalls) {
    for (const char* bad : {"{\"LastInstallDateStarted\": 1700000000, \"LastInstallDateFin", "not json",
                            "{\"LastInstallDateStarted\": \"yesterday\"}",
                            "{\"LastInstallDateStarted\": 5, \"LastInstallDateFinished\": [1]}"}) {
        // Starting without installed presets or receipts keeps each damaged text to its own round,
        // including the copy set aside by the one before.
        fs::remove_all(folder.data() / "UserPresets");
        fs::remove_all(folder.data() / "Receipts");
        ktest::writeFile(receipt("Set A"), bad);
        ktest::LogCapture log;
        const ktest::InstallRun run = ktest::runInstall({archive("A.zip", "Set A")});
        EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "preset a") << bad;
        EXPECT_EQ(run.lastMessage(), "soundsets installed") << bad;
        EXPECT_EQ(run.context->errorCount, 0) << bad;
        EXPECT_EQ(log.count("WARNING: install receipt '"), 1) << bad;
        // The unreadable text is preserved byte for byte under a new name, so the new receipt does
        // not destroy it.
        EXPECT_EQ(ktest::readFile(receipt("Set A").string() + ".unreadable"), bad);
        const auto written = nlohmann::json::parse(ktest::readFile(receipt("Set A")));
        EXPECT_TRUE(written.at("LastInstallDateStarted").is_number()) << bad;
    }
}

// A job that ends false says why to the receiver, which shows the error box for any error count.
TEST_F(AM_InstallJob, AJobThatFailsCountsItsReason) {
    // The configuration is written without sub-products or extra keys, and the job fails before a
    // single preset is copied.
    const ktest::InstallRun run = ktest::runInstall({archive("A.zip", "Set A", kSetA, "", "")});
    EXPECT_FALSE(fs::exists(presets()));
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_EQ(run.context->errorCount, 1);
    EXPECT_FALSE(run.context->firstError.empty());
}

TEST_F(AM_InstallJob, WithoutABackupsFolderReplacedFilesFailToCopy) {
    const fs::path set = archive("A.zip", "Set A");
    ktest::runInstall({set});
    editLater(presets() / "Bank" / "a.vkp", "edit a");
    fs::remove_all(folder.data() / "Backups"); // the first install made it
    // A regular file with this name keeps the folder from being created. Unlike removed
    // permissions, this also works when the tests run as root.
    ktest::writeFile(folder.data() / "Backups", "a file where the folder belongs");

    const ktest::InstallRun run = ktest::runInstall({set}, OverwriteMode::Replace);
    // With nowhere to put the backup, the edit stays in place and the copy is refused because the
    // destination exists. Losing the update is accepted; losing the user's file is not.
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "edit a");
    EXPECT_EQ(run.context->errorCount, 1);
    EXPECT_EQ(run.context->firstError,
              "Destination file '" + (presets() / "Bank" / "a.vkp").string() + "' already exists.");
    // A preset is listed as replaced only after its copy succeeded.
    EXPECT_TRUE(run.context->replacedPresets.empty());
}

TEST_F(AM_InstallJob, NothingToInstallEndsWithCouldNotInstall) {
    // An empty sub-product list gives the folder map no rows, so none of the entries has a
    // destination. An empty list of archives, below, ends with the same message.
    const ktest::InstallRun empty = ktest::runInstall({archive("A.zip", "Set A", kSetA, "[]")});
    EXPECT_EQ(empty.lastMessage(), "could not install soundset");
    EXPECT_FALSE(fs::exists(presets()));

    const ktest::InstallRun none = ktest::runInstall({});
    EXPECT_EQ(none.lastMessage(), "could not install soundset");
    EXPECT_TRUE(fs::is_directory(folder.data() / "Backups")); // found, and created
}

TEST_F(AM_InstallJob, UnsafeSubProductsInstallNothingOutsideTheirFolders) {
    // If `..' were accepted as a sub-product, the first entry would match it and its base would be
    // UserPresets/.., the data folder itself. Both places where the file could then land are
    // checked below.
    const std::vector<ktest::ZipMember> members = {{"Presets/../escape.vkp", "escape"},
                                                   {"Presets/SubA/a.vkp", "preset a"}};
    ktest::LogCapture log;
    const ktest::InstallRun run =
        ktest::runInstall({archive("A.zip", "Set A", members, "[\"..\", \"SubA\"]")});
    EXPECT_TRUE(log.contains("ERROR: sub-product '..' is not a folder name"));
    EXPECT_EQ(ktest::readFile(presets() / "a.vkp"), "preset a");
    EXPECT_FALSE(fs::exists(folder.data() / "UserPresets" / "escape.vkp"));
    EXPECT_FALSE(fs::exists(folder.data() / "escape.vkp"));
    // Dropping the bad sub-product does not abort the job; the content of SubA is installed as
    // usual.
    EXPECT_EQ(run.lastMessage(), "soundsets installed");
}

TEST_F(AM_InstallJob, ArchivesThatCannotBeOpenedEndTheJobBeforePlanning) {
    // Placed first in the list to show that one archive that cannot be opened stops the good one
    // too.
    const fs::path good = archive("A.zip", "Set A");
    ktest::writeFile(folder.scratch("broken.zip"), "this is no zip archive");
    struct Case {
        fs::path path;
        std::string logged;
    };
    // The two failures come from different steps: the .txt path gets no reader at all, while
    // broken.zip gets one by its extension and then fails to open.
    for (const Case& c :
         {Case{folder.scratch("notes.txt"), "ERROR: install failed, archive path '" +
                                                folder.scratch("notes.txt").string() + "' has no reader."},
          Case{folder.scratch("broken.zip"), "ERROR: install failed to load archive at path '" +
                                                 folder.scratch("broken.zip").string() + "'."}}) {
        ktest::LogCapture log;
        const ktest::InstallRun run = ktest::runInstall({good, c.path});
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(run.context->state.load(), ThreadContext::Done);
        EXPECT_TRUE(run.progress->isFinished());
        // Not even "preparing installation" is reported, as that follows only after all archives
        // are open. The finish callback still runs once, so a waiting receiver is released.
        EXPECT_TRUE(run.progress->messages().empty());
        EXPECT_EQ(run.finishes, 1);
        EXPECT_FALSE(fs::exists(presets()));
        EXPECT_EQ(run.context->errorCount, 1) << "the user is told";
    }
}

TEST_F(AM_InstallJob, APlanOfOneItemReportsOneHundred) {
    // With a single item, 100 * i / (n - 1) would divide by zero; the job reports 100 instead.
    const ktest::InstallRun run =
        ktest::runInstall({archive("A.zip", "Set A", {{"Presets/SubA/a.vkp", "a"}})});
    EXPECT_EQ(run.progress->fractions(), (std::vector<float>{100.0f}));
}

TEST_F(AM_InstallJob, TheBackupFolderTitleIsOneSafeName) {
    // The title comes from the archive and is not to be trusted as a path. Its two slashes become
    // `_', so the backup is one folder directly in Backups and not somewhere above it.
    const fs::path set = archive("A.zip", "../../Evil");
    ktest::runInstall({set});
    editLater(presets() / "Bank" / "a.vkp", "edit a");
    ktest::runInstall({set});
    const std::vector<fs::path> backups = backupFolders(folder.data());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(backups[0].filename().string().find("-install-.._.._Evil"), std::string::npos);
    EXPECT_EQ(ktest::readFile(backups[0] / "Presets" / "SubA" / "Bank" / "a.vkp"), "edit a");
}

// A small archive whose entries unpack far beyond what their kind holds, or expand far beyond what
// real files do, installs nothing and says which entry; an incompressible document of the same
// size installs.
TEST_F(AM_InstallJob, AZipBombInstallsNothingAndSaysWhy) {
    // The fill byte does not matter, as the loop overwrites each one.
    std::string noise(2u << 20, '\0');
    std::uint32_t x = 99;
    // A linear congruential generator, wrapping in 32 bits. The top byte is taken because the low
    // bits of such a sequence repeat after short periods and could be compressed. The fixed start
    // value gives the same bytes on each run.
    for (char& c : noise)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    const struct {
        const char* what;
        ktest::ZipMember member;
        bool installs;
    } cases[] = {
        {"a preset of blank lines past the bound",
         {"Presets/SubA/Bank/blank.vkp", std::string(kMaxPresetEntryBytes + 1, '\n')},
         false},
        {"an image of zeros", {"Presets/SubA/Bank/zero.png", std::string(2u << 20, '\0')}, false},
        {"an incompressible document", {"Documentation/Noise.txt", noise}, true},
    };
    for (const auto& c : cases) {
        // Presets and documents of the previous round are removed, so that what exists afterwards
        // was installed by this one.
        fs::remove_all(folder.data() / "UserPresets");
        fs::remove_all(folder.data() / "Documentation");
        std::vector<ktest::ZipMember> members = kSetA;
        members.push_back(c.member);
        const fs::path set = archive("A.zip", "Set A", members);
        // Confirms the premise: the refused archives are small on disk, under 1 MB, and only grow
        // when unpacked. The noise cannot shrink, so its archive is about 2 MB and gets the wider
        // limit of 3 MB.
        ASSERT_LT(fs::file_size(set), c.installs ? (3u << 20) : (1u << 20)) << c.what;
        ktest::LogCapture log;
        const ktest::InstallRun run = ktest::runInstall({set});
        // a.vkp is a harmless member of the same archive. It is missing after a refusal, because
        // one bad entry stops the whole soundset before anything is copied.
        EXPECT_EQ(fs::exists(presets() / "Bank" / "a.vkp"), c.installs) << c.what;
        if (c.installs) {
            EXPECT_EQ(run.lastMessage(), "soundsets installed") << c.what;
            continue;
        }
        EXPECT_FALSE(fs::exists(presets())) << c.what;
        EXPECT_EQ(run.lastMessage(), "soundset installation aborted") << c.what;
        EXPECT_EQ(run.context->errorCount, 1) << c.what;
        // The message shown to the user has to name the entry, not just say that the install
        // failed.
        EXPECT_NE(run.context->firstError.find(c.member.name), std::string::npos) << run.context->firstError;
        EXPECT_EQ(log.count("ERROR: soundset installation refused: '" + c.member.name + "'"), 1)
            << log.joined();
    }
}

// A folder soundset holding a link to a file outside it installs its own files and not the link's.
TEST_F(AM_InstallJob, AFolderSoundsetsLinksAreNotInstalled) {
    const fs::path set = folder.scratch("Set A");
    // archive() writes a packed file, so a folder soundset needs its configuration written out
    // here.
    ktest::writeFile(set / "config.json",
                     "{\"type\": \"tavr-soundset\", \"manufacturer\": \"tavr\", \"main_product\": "
                     "\"Korvane\", \"title\": \"Set A\", \"sub_product\": [\"SubA\"]}");
    ktest::writeFile(set / "Presets" / "SubA" / "Bank" / "a.vkp", "preset a");
    ktest::writeFile(folder.scratch("private.txt"), "not for the install");
    // The link has an ordinary preset name in an ordinary place, so nothing but its being a link
    // can keep it out.
    fs::create_symlink(folder.scratch("private.txt"), set / "Presets" / "SubA" / "Bank" / "b.vkp");
    ktest::LogCapture log;
    const ktest::InstallRun run = ktest::runInstall({set});
    EXPECT_EQ(ktest::readFile(presets() / "Bank" / "a.vkp"), "preset a");
    // symlink_status looks at the link itself. Plain exists() would follow it, and a copied link
    // with a missing target would go unnoticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(presets() / "Bank" / "b.vkp")));
    EXPECT_TRUE(log.contains("ERROR: Refusing entry Presets/SubA/Bank/b.vkp of folder `")) << log.joined();
    // A refused link costs only that entry; the job goes on, unlike after an entry that breaks the
    // size bounds.
    EXPECT_EQ(run.lastMessage(), "soundsets installed");
}
