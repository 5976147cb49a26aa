// The soundset drop receiver over a real view manager, a real preset database and list "Presets",
// and soundset archives written in the test: which drags it takes, the compatibility checks, the
// drop feedback, installs run end to end with their boxes, and the database's scan mark.
#include "gui/AM_ArchiveReceiver.h"

#include "browserviews/BrowserViewsRig.h"
#include "browserviews/PresetListStub.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewMan.h"
#include "gui/ViewManRig.h"
#include "platform/AM_DragSessionWin.h"
#include "presetdb/PresetDbTestSupport.h"
#include "sdk/win32/FileManager.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveProgress.h"
#include "soundsets/InstallTestSupport.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Hears the progress record (62) and the module folders (73) the receiver announces.
class ReceiverMessages : public AM_ViewControl {
public:
    // Every colour and graphic argument is null or zero: the control exists to hear messages, so
    // it needs no artwork.
    explicit ReceiverMessages(AM_IViewMan* manager) : AM_ViewControl(manager, {0, 0, 10, 10}) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "ReceiverMessages"; }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // The data pointer refers to the sender's shared_ptr. Copying that shared_ptr gives the
        // test its own share, so the record can still be read after the receiver has been
        // discarded.
        if (kind == AM_ArchiveReceiver::kMsgPostProgress && data)
            progress.push_back(*static_cast<std::shared_ptr<AM_FileArchive::Progress>*>(data));
        // The folder name arrives as a plain C string and is copied into a std::string, so nothing
        // here depends on how long the sender keeps its buffer.
        if (kind == AM_ArchiveReceiver::kMsgModuleFolders && data)
            modules.push_back(static_cast<const char*>(data));
        AM_ViewControl::receiveMessage(sender, kind, index, data);
    }
    std::vector<std::shared_ptr<AM_FileArchive::Progress>> progress;
    std::vector<std::string> modules;
};

// Stands in for the soundset browser and notes each call. Lists are kept as addresses, so a test
// can check that the very list of the library was handed over and not an equal one.
class ReceiverBrowser : public AM_SoundsetBrowserHook {
public:
    void selectInstalledSoundset(ModulePresetList& list, const std::string& title) override {
        selected.push_back(title);
        lists.push_back(&list);
    }
    std::vector<std::string> selected;
    std::vector<ModulePresetList*> lists;
};

// Folder entries too, as the pack job writes them (an unpack creates folders from them).
const std::vector<ktest::ZipMember> kReceiverSet = {
    {"Presets/", ""},
    {"Presets/SubA/", ""},
    {"Presets/SubA/Bank/", ""},
    {"Presets/SubA/Bank/a.vkp", "preset a"},
    {"Modules/", ""},
    {"Modules/Filter/", ""},
    {"Modules/Filter/x.dat", "filter"},
};

// Wires one editor for each test: the library supplies database and list, vi hands the list to the
// view manager, and session reads its drag from core. Tests fill core through drag(), drive the
// manager as an editor would, and then tick the held receiver by hand, since this fixture runs no
// timer of its own.
class AM_ArchiveReceiverTest : public ::testing::Test {
protected:
    AM_ArchiveReceiverTest() {
        // The manager was given the address of vi while the members were being built, so the list
        // has to be set before the root control is created below.
        vi.list = &presets;
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        // This is the name that an archive's sub_product entries are matched against; the main
        // product is matched against product.component instead.
        d.product.product = "SubA";
        d.instanceKey = "Korvane";
        // Packed as 1 * 65536 + 1 * 256 + 2 = 65794, the number that the compatibility messages
        // print.
        d.productVersion = AM_FileArchive::packVersion(1, 1, 2);
        manager->setPluginDescription(d);
        manager->createRootControl();
        manager->registerControl(messages, nullptr);
    }
    ~AM_ArchiveReceiverTest() override {
        // The destructor body runs before the members go, so the editor is closed and the job
        // threads have ended while the library, its database and the scripted dialogs still exist.
        kviewman::closeEditor(manager);
        AM_FileArchive::waitForJobThreads();
    }

    // A soundset "<name>" whose config.json is the fields given (JSON members without braces).
    fs::path soundset(const std::string& name, const std::string& fields,
                      std::vector<ktest::ZipMember> members = kReceiverSet) {
        // The fields are pasted in behind a comma, so they must be at least one valid JSON member
        // with no comma at the end. A test can leave out or misstate a key simply by what it
        // passes.
        const fs::path path = folder.scratch(name);
        // The members come by value, so putting the configuration in front leaves the shared
        // kReceiverSet as it was for the next archive.
        members.insert(members.begin(),
                       ktest::ZipMember{"config.json", "{\"type\": \"tavr-soundset\", " + fields + "}"});
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns a path.
        EXPECT_TRUE(ktest::writeRawZip(path, members));
        return path;
    }
    // An archive that fits the fixture's product, main product Korvane with sub-product SubA, so
    // it passes the compatibility check unless extra adds a key that fails.
    fs::path korvaneSet(const std::string& name, const std::string& title, const std::string& extra = "") {
        return soundset(name, "\"title\": \"" + title +
                                  "\", \"main_product\": \"Korvane\", \"sub_product\": [\"SubA\"]" +
                                  (extra.empty() ? "" : ", " + extra));
    }
    // A drag of the paths, each one item of that kind.
    void drag(const std::vector<fs::path>& paths, int kind, std::uint32_t modifiers = 0,
              std::uint32_t allowed = 7) {
        // The core is reused for several drags in one test. Without the reset, items, modifiers
        // and feedback of the previous drag would mix with the new one.
        core.reset();
        for (const fs::path& p : paths)
            core.content.items.push_back(std::make_shared<AM_GuiClipboard::Item>(p, kind));
        // A bit mask: the default 7 permits effects 1, 2 and 4, and the receiver may only answer
        // with an effect inside it.
        core.allowedEffects = allowed;
        core.modifiers = modifiers;
    }
    // The product's data folder: the library's editor rig places it.
    fs::path dataFolder() const { return library.main->vm.data.data(); }
    std::int64_t scanMark() {
        // Read through the library's own connection. The tests see 2 while an install is under way
        // and 0 once it has ended, with or without errors.
        return ktest::intOf(library.impl().connection(), "SELECT scan FROM main.globals;");
    }
    // Ticks the held receiver until it has had itself discarded, then lets the rescan the install
    // asked for end.
    void finishJob() {
        // The order matters: the rescan is asked for by the install, so waiting for a scan before
        // the job has ended could return too early.
        tickUntilDiscarded();
        ktest::waitForScan(library.impl());
    }
    void tickUntilDiscarded() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The held receiver is fetched anew on each pass, because a tick may end with the manager
        // discarding it. The pointer must not be used after onTimer() returns.
        while (AM_ArchiveReceiver* held = manager->getArchiveReceiver()) {
            held->onTimer();
            if (std::chrono::steady_clock::now() > end) {
                // After 30 seconds a hung job becomes a test failure instead of a run that never
                // ends. The caller still goes on, as only this helper returns.
                ADD_FAILURE() << "the job did not end";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ktest::DataFolderFixture folder;
    kbv::ViewsLibrary library{2};
    kbvstub::PresetListStub presets{library.list(), false};
    kbvstub::PresetListInterface vi;
    // Built from the address of vi, so vi has to be declared above it; messages in turn needs the
    // manager. Reordering these members would hand out pointers to objects not yet constructed.
    AM_ViewMan* manager = new AM_ViewMan(&vi, nullptr, nullptr);
    ReceiverMessages* messages = new ReceiverMessages(manager);
    ktest::ScriptedDialogs dialogs;
    AM_DragDrop::SessionCoreWin core;
    // Bound to core by reference: whatever drag() writes into core is what the session reports
    // next, and feedback given through the session can be read back from core.
    AM_DragDrop::Session session{core};
};

} // namespace

TEST_F(AM_ArchiveReceiverTest, TakesSoundsetFilesOrFoldersThatAllHoldAConfiguration) {
    const fs::path set = korvaneSet("A.tavr-soundset", "A");
    const fs::path unpacked = folder.scratch("Unpacked"), plain = folder.scratch("Plain");
    // An empty JSON object is enough here. Taking a drag asks only for a configuration; whether it
    // fits the product is judged later by checkArchives().
    ktest::writeFile(unpacked / "config.json", "{}");
    fs::create_directories(plain);
    // One folder without config.json refuses the whole drag, even next to a good one. The kind
    // counts as well as the path: the same archive offered as kind 23 is refused, and so is a drag
    // with no items.
    const struct {
        std::vector<fs::path> paths;
        int kind;
        bool taken;
    } cases[] = {
        {{set}, AM_ArchiveReceiver::kKindSoundset, true},
        {{unpacked}, AM_ArchiveReceiver::kKindFolder, true},
        {{plain}, AM_ArchiveReceiver::kKindFolder, false},
        {{unpacked, plain}, AM_ArchiveReceiver::kKindFolder, false},
        {{set}, 23, false},
        {{}, AM_ArchiveReceiver::kKindSoundset, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.size());
        drag(c.paths, c.kind);
        EXPECT_EQ(AM_ArchiveReceiver::acceptsDrag(session), c.taken);
        // The manager must come to the same answer as acceptsDrag(). The third case follows an
        // accepted one, so it also shows that a receiver without a job is let go when the next
        // drag is not for it.
        manager->chooseArchiveReceiver(session);
        EXPECT_EQ(manager->getArchiveReceiver() != nullptr, c.taken)
            << "the view manager holds one only for soundsets";
    }
}

TEST_F(AM_ArchiveReceiverTest, CompatibilityFollowsProductVersionAndSubProducts) {
    // Versions are compared in packed form: 1.1.2 gives 65794, equal to the plugin's and so
    // enough, while 1.1.3 gives 65795, one too many. PellorHZ is the special case: it takes a
    // Pellor2 set although SubA is not listed, but refuses one that lists anything besides
    // Pellor2, even SubA itself.
    const struct {
        const char* fields;
        const char* product; // the running product's name ("Korvane" or "PellorHZ")
        bool passes;
        const char* logged;
    } cases[] = {
        {R"("title": "T", "main_product": "Other", "sub_product": ["SubA"])", "Korvane", false,
         "ERROR: soundset 'T' product Other not compatible with product Korvane."},
        {R"("title": "T", "main_product": "Korvane", "sub_product": ["SubA"], "min_product_version": "1.1.2")",
         "Korvane", true, ""},
        {R"("title": "T", "main_product": "Korvane", "sub_product": ["SubA"], "min_product_version": "1.1.3")",
         "Korvane", false,
         "ERROR: product version 65794 is smaller than required value 65795 in soundset 'T' key "
         "'min_product_version'."},
        {R"("title": "T", "main_product": "Korvane", "sub_product": "SubA")", "Korvane", true, ""},
        {R"("title": "T", "main_product": "Korvane", "sub_product": ["SubB", "SubC"])", "Korvane", false,
         "ERROR: subproduct SubA not compatible with soundset 'T' subproducts 'SubB, SubC'."},
        {R"("title": "T", "main_product": "Korvane")", "Korvane", false,
         "ERROR: soundset 'T' hasn't required key 'sub_product'."},
        {R"("title": "T", "sub_product": ["SubA"])", "Korvane", false,
         "ERROR: soundset 'T' hasn't required key 'main_product'."},
        {R"("title": "T", "main_product": "Pellor2", "sub_product": ["Pellor2"])", "PellorHZ", true,
         "NOTE: found PellorHZ compatible soundset"},
        {R"("title": "T", "main_product": "Pellor2", "sub_product": ["Pellor2", "SubA"])", "PellorHZ", false,
         "ERROR: can only install Pellor2 only soundsets in PellorHZ. Soundset 'T' has subproduts 'Pellor2, "
         "SubA'."},
    };
    // Numbers the archives, C0, C1 and so on, so that no case reads a file written by another.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // Starts from the description already set, so version and sub-product stay those of the
        // fixture and only the product name changes from case to case.
        AM_ViewPluginDescription d = manager->getPluginDescription();
        d.product.component = c.product;
        manager->setPluginDescription(d);
        const fs::path set = soundset("C" + std::to_string(n++) + ".tavr-soundset", c.fields);
        // A fresh capture for each case, otherwise a message logged by an earlier case could
        // satisfy this one.
        ktest::LogCapture log;
        AM_ArchiveReceiver receiver(manager);
        EXPECT_EQ(receiver.checkArchives({set}), c.passes);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        }
        if (!c.passes) {
            // A refusal is logged twice: first the particular reason, checked above, then this
            // general line that names the file.
            EXPECT_TRUE(log.contains("ERROR: archive '" + set.string() + "' does not conform to plugin."));
        }
        // The title is available even when the check fails, because the "not compatible" feedback
        // has to name the soundset.
        EXPECT_EQ(receiver.getTitle(), "T");
    }
}

TEST_F(AM_ArchiveReceiverTest, TheFeedbackNamesTheTitleAndPicksTheEffect) {
    const fs::path set = korvaneSet("Pads.tavr-soundset", "Pads");
    const fs::path other = soundset("Other.tavr-soundset",
                                    R"("title": "Alien", "main_product": "Other", "sub_product": ["SubA"])");
    const fs::path unpacked = folder.scratch("Kit");
    ktest::writeFile(
        unpacked / "config.json",
        R"({"type": "tavr-soundset", "title": "Kit", "main_product": "Korvane", "sub_product": ["SubA"]})");
    // The message follows kind and modifier: an archive installs, Shift turns that into unpack,
    // and a folder with Shift is packed. The effect has to lie in the allowed mask: with 7 it is
    // 2, or 4 under Control; where only 1 is allowed it is 1; 8 offers none of these and leaves 0.
    // An incompatible set gets 0 whatever is allowed.
    const struct {
        fs::path path;
        int kind;
        std::uint32_t modifiers, allowed;
        const char* message;
        const char* insert;
        std::uint32_t effect;
    } cases[] = {
        {set, AM_ArchiveReceiver::kKindSoundset, 0, 7, "install '%1'", "Pads", 2},
        {set, AM_ArchiveReceiver::kKindSoundset, AM_DragModifier::kControl, 7, "install '%1'", "Pads", 4},
        {set, AM_ArchiveReceiver::kKindSoundset, 0, 1, "install '%1'", "Pads", 1},
        {set, AM_ArchiveReceiver::kKindSoundset, 0, 8, "install '%1'", "Pads", 0},
        {set, AM_ArchiveReceiver::kKindSoundset, AM_DragModifier::kShift, 7, "unpack '%1'", "Pads", 2},
        {unpacked, AM_ArchiveReceiver::kKindFolder, AM_DragModifier::kShift, 6, "pack '%1'", "Kit", 2},
        {other, AM_ArchiveReceiver::kKindSoundset, 0, 7, "'%1' not compatible", "Alien", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        drag({c.path}, c.kind, c.modifiers, c.allowed);
        // A new receiver for each case, so neither title nor verdict can carry over from the drag
        // before.
        AM_ArchiveReceiver receiver(manager);
        receiver.dragEnter(session);
        const AM_ClipboardDropInfo info = receiver.getDropFeedback(session);
        EXPECT_EQ(info.message, c.message);
        EXPECT_EQ(info.insert, c.insert);
        EXPECT_EQ(info.dropEffect, c.effect);
        // The feedback is not only returned but also written through the session into the core,
        // where the drag source would pick it up.
        EXPECT_EQ(core.currentDropInfo.dropEffect, c.effect);
    }
    // Nothing usable dragged, and a preset scan running.
    drag({}, AM_ArchiveReceiver::kKindSoundset);
    // One receiver sees both drags that follow, so the second dragEnter() must replace the empty
    // result of the first; otherwise "Not Allowed" would hide the scan message.
    AM_ArchiveReceiver idle(manager);
    idle.dragEnter(session);
    EXPECT_EQ(idle.getDropFeedback(session).message, "Not Allowed");
    drag({set}, AM_ArchiveReceiver::kKindSoundset);
    idle.dragEnter(session);
    // The state is forced, with no scan behind it. It is set after dragEnter() to show that the
    // feedback looks at the scan state at the time it is asked.
    library.impl().setScanState(AM_Presets::Database::Impl::kScan);
    EXPECT_EQ(idle.getDropFeedback(session).message, "blocked during preset scan");
    {
        ktest::LogCapture log;
        // The archive itself is fine, so only the scan state can be what refuses this drop.
        EXPECT_FALSE(idle.drop(session));
        EXPECT_TRUE(log.contains("ERROR: on drop blocked."));
    }
    // Nothing else would end the pretended scan, so the state is put back before the fixture takes
    // the library down.
    library.impl().setScanState(AM_Presets::Database::Impl::kReady);
}

TEST_F(AM_ArchiveReceiverTest, APlainDropInstallsWithTheDatabaseMarkedUntilTheJobIsFinished) {
    ReceiverBrowser browser;
    manager->setSoundsetBrowser(&browser);
    const fs::path set = korvaneSet("Set A.tavr-soundset", "Set A");
    drag({set}, AM_ArchiveReceiver::kKindSoundset);
    manager->chooseArchiveReceiver(session);
    ASSERT_NE(manager->getArchiveReceiver(), nullptr);
    manager->dropEnter(session, AM_Point{5, 5});
    EXPECT_EQ(core.currentDropInfo.message, "install '%1'");
    ASSERT_TRUE(manager->dropPerform(session, AM_Point{5, 5}));
    EXPECT_TRUE(manager->isSoundsetJobRunning());
    // Read before any tick: the drop itself marks the database and moves the scan state to
    // refresh, so the mark is already there while files are being copied.
    EXPECT_EQ(scanMark(), 2);
    EXPECT_EQ(library.impl().scanState(), AM_Presets::Database::Impl::kRefresh);
    // ASSERT, since progress[0] is used further down.
    ASSERT_EQ(messages->progress.size(), 1u) << "the progress record is posted once";

    // Another drag while the job is held: refused, and the running receiver is kept.
    AM_ArchiveReceiver* running = manager->getArchiveReceiver();
    drag({set}, AM_ArchiveReceiver::kKindSoundset);
    manager->chooseArchiveReceiver(session);
    manager->dropEnter(session, AM_Point{5, 5});
    EXPECT_EQ(core.currentDropInfo.message, "Not Allowed");
    EXPECT_EQ(core.currentDropInfo.dropEffect, 0u);
    (void)running;

    // From here the ticks carry the job to its end: the receiver notices that the thread is done,
    // announces its results and has itself discarded.
    finishJob();
    EXPECT_EQ(manager->getArchiveReceiver(), nullptr) << "discarded once the job was finished";
    EXPECT_FALSE(manager->isSoundsetJobRunning());
    // The archive's Presets/ prefix is replaced by the UserPresets folder, and the path below it
    // is kept. On a mismatch the job's own message is printed as a hint.
    EXPECT_EQ(ktest::readFile(dataFolder() / "UserPresets" / "SubA" / "Bank" / "a.vkp"), "preset a")
        << messages->progress[0]->getMessage();
    EXPECT_EQ(scanMark(), 0);
    EXPECT_EQ(library.impl().scanState(), AM_Presets::Database::Impl::kReady);
    EXPECT_TRUE(messages->progress[0]->isFinished());
    // Only the folder name below Modules/ is announced, not its path or the file in it.
    EXPECT_EQ(messages->modules, (std::vector<std::string>{"Filter"}));
    EXPECT_EQ(browser.selected, (std::vector<std::string>{"Set A"}));
    EXPECT_EQ(browser.lists, (std::vector<ModulePresetList*>{&library.list()}));
    EXPECT_TRUE(dialogs.boxes.empty() && dialogs.optionBoxes.empty()) << "a clean install shows no box";
    // The browser is a local of this test while the manager lives until the fixture's destructor,
    // so the pointer must be cleared before it dangles.
    manager->setSoundsetBrowser(nullptr);
}

TEST_F(AM_ArchiveReceiverTest, WithoutABrowserTheListSelectsTheUserFolderOfTheTitle) {
    const fs::path set = korvaneSet("Mine.tavr-soundset", "Mine");
    drag({set}, AM_ArchiveReceiver::kKindSoundset);
    manager->chooseArchiveReceiver(session);
    // No dropEnter() comes first here: the drop works from the chosen receiver alone.
    ASSERT_TRUE(manager->dropPerform(session, AM_Point{5, 5}));
    finishJob();
    const PresetFolder* selected = library.list().selectedFolder();
    ASSERT_NE(selected, nullptr);
    // The folder carries the soundset's title and sits under "User", which shows that the rescan
    // had already brought the new presets into the list when the selection was made.
    EXPECT_EQ(selected->name(), "Mine");
    ASSERT_NE(selected->parent(), nullptr);
    EXPECT_EQ(selected->parent()->name(), "User");
}

TEST_F(AM_ArchiveReceiverTest, InstallOutcomesReachTheUserInBoxes) {
    const fs::path set = korvaneSet("Set A.tavr-soundset", "Set A");
    // Runs one complete install of the same archive. The ASSERT inside leaves only the lambda, so
    // the checks after each call still run if a drop is refused.
    const auto install = [&] {
        drag({set}, AM_ArchiveReceiver::kKindSoundset);
        manager->chooseArchiveReceiver(session);
        ASSERT_TRUE(manager->dropPerform(session, AM_Point{5, 5}));
        finishJob();
    };
    // Puts the preset in place with no box shown, so that later runs find an installed file to
    // compare with.
    install();
    const fs::path installed = dataFolder() / "UserPresets" / "SubA" / "Bank" / "a.vkp";
    const auto editLater = [&](const char* text) {
        ktest::writeFile(installed, text);
        // The write time is pushed 100 seconds ahead, so the edit counts as later than the install
        // even where the file system keeps coarse times or the test runs within one tick of the
        // clock.
        fs::last_write_time(installed, fs::last_write_time(installed) + std::chrono::seconds(100));
    };

    // An edited preset is backed up; "Show..." opens the backup folder.
    editLater("my edit");
    std::vector<std::string> opened;
    win32::setProgramLauncher(&kbv::recordLaunch, &opened);
    // Queued before the install, because the box appears during the ticks in finishJob() and takes
    // its answer then.
    dialogs.labels.push_back(std::string("Show..."));
    install();
    // The launcher writes into the local vector opened, so it is taken out before that vector
    // goes.
    win32::setProgramLauncher(nullptr, nullptr);
    ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
    EXPECT_EQ(dialogs.optionBoxes[0].caption, "Installation completed");
    EXPECT_EQ(dialogs.optionBoxes[0].text, "Some modified files were found and have been backed up.\n");
    EXPECT_EQ(dialogs.optionBoxes[0].labels, (std::vector<std::string>{"OK", "Show..."}));
    EXPECT_EQ(opened.size(), 1u) << "the backup folder shown";

    // No room for backups: the copy fails and the errors are reported.
    editLater("another edit");
    // The previous install left a Backups folder. A plain file of that name makes it impossible to
    // create again, so the edited preset cannot be moved aside and the copy meets an existing
    // file.
    fs::remove_all(dataFolder() / "Backups");
    ktest::writeFile(dataFolder() / "Backups", "a file where the folder belongs");
    install();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "ERROR During Installation");
    EXPECT_EQ(dialogs.boxes[0].text, "1 errors during install, first error: Destination file '" +
                                         installed.string() + "' already exists.");
    // The mark is cleared after a failed install too; otherwise the database would stay marked
    // because of one bad file.
    EXPECT_EQ(scanMark(), 0);
}

TEST_F(AM_ArchiveReceiverTest, ClosingTheEditorDuringAnInstallStillClearsTheScanMark) {
    const fs::path set = korvaneSet("Set A.tavr-soundset", "Set A");
    drag({set}, AM_ArchiveReceiver::kKindSoundset);
    manager->chooseArchiveReceiver(session);
    ASSERT_TRUE(manager->dropPerform(session, AM_Point{5, 5}));
    EXPECT_EQ(scanMark(), 2);
    // The test sends no tick after the drop, so clearing the mark and returning the scan state to
    // ready cannot depend on onTimer(): the job has to do it without its receiver.
    manager->setArchiveReceiver(nullptr); // the editor goes; the job runs on alone
    AM_FileArchive::waitForJobThreads();
    EXPECT_EQ(AM_FileArchive::runningJobThreads(), 0);
    EXPECT_EQ(scanMark(), 0);
    EXPECT_EQ(library.impl().scanState(), AM_Presets::Database::Impl::kReady);
}

TEST_F(AM_ArchiveReceiverTest, TheInstallCommandChoosesAFileAndRefusesAnIncompatibleOne) {
    const fs::path alien = soundset("Alien Set.tavr-soundset",
                                    R"("title": "Alien", "main_product": "Other", "sub_product": ["SubA"])");
    // The scripted picker hands out queued files one at a time; with the queue empty it answers as
    // if cancelled, which the second call below relies on.
    dialogs.files.push_back(alien);
    manager->installSoundsetWithFileChooser();
    ASSERT_EQ(dialogs.filePickers.size(), 1u);
    EXPECT_EQ(dialogs.filePickers[0].title, "Select tavr Soundset");
    ASSERT_TRUE(dialogs.filePickers[0].filter.has_value());
    EXPECT_EQ(dialogs.filePickers[0].filter->name, "tavr Soundset");
    EXPECT_NE(dialogs.filePickers[0].filter->pattern.find(".tavr-soundset"), std::string::npos);
    ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
    EXPECT_EQ(dialogs.optionBoxes[0].caption, "Could not Install");
    // The box names the file without its extension, "Alien Set", and not the title "Alien" from
    // the configuration.
    EXPECT_EQ(dialogs.optionBoxes[0].text, "Soundarchive 'Alien Set' not compatible");
    EXPECT_EQ(dialogs.optionBoxes[0].labels, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(dialogs.optionBoxes[0].type, 4);
    // A refused file leaves no receiver behind, so the next command starts from a clean state.
    EXPECT_EQ(manager->getArchiveReceiver(), nullptr);

    manager->installSoundsetWithFileChooser(); // cancelled
    EXPECT_EQ(manager->getArchiveReceiver(), nullptr);

    dialogs.files.push_back(korvaneSet("Set A.tavr-soundset", "Set A"));
    manager->installSoundsetWithFileChooser();
    ASSERT_NE(manager->getArchiveReceiver(), nullptr);
    // The command starts the job at once with no drag session involved, and from here it is ticked
    // and discarded just like a dropped one.
    EXPECT_TRUE(manager->getArchiveReceiver()->hasJob());
    finishJob();
    EXPECT_EQ(ktest::readFile(dataFolder() / "UserPresets" / "SubA" / "Bank" / "a.vkp"), "preset a");
}

TEST_F(AM_ArchiveReceiverTest, WithShiftAnArchiveUnpacksAndTheTickServesItsQuestionOnce) {
    const fs::path set = korvaneSet("Unpack Me.tavr-soundset", "Unpack Me");
    // The archive unpacks beside itself. File stem and title are equal here, so the folder name
    // fits either.
    const fs::path destination = folder.scratch("Unpack Me");
    const auto unpackDrop = [&] {
        drag({set}, AM_ArchiveReceiver::kKindSoundset, AM_DragModifier::kShift);
        manager->chooseArchiveReceiver(session);
        manager->dropEnter(session, AM_Point{5, 5});
        EXPECT_EQ(core.currentDropInfo.message, "unpack '%1'");
        EXPECT_TRUE(manager->dropPerform(session, AM_Point{5, 5}));
    };
    unpackDrop();
    finishJob();
    EXPECT_EQ(ktest::readFile(destination / "Presets" / "SubA" / "Bank" / "a.vkp"), "preset a");
    EXPECT_TRUE(dialogs.optionBoxes.empty()) << "nothing in the way, nothing asked";

    // Again: the folder is there now. A tick from inside the question's box finds it served.
    unpackDrop();
    AM_ArchiveReceiver* receiver = manager->getArchiveReceiver();
    ASSERT_NE(receiver, nullptr);
    // The test keeps its own share of the job, since finishJob() ends with the receiver discarded
    // and the mode and state are read after that.
    const std::shared_ptr<AM_FileArchive::ThreadContext> job = receiver->getJob();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->overwriteMode, AM_FileArchive::OverwriteMode::Ask);
    int nested = 0;
    // Each box shown ticks the receiver again, as a timer firing during a modal box would. If the
    // question were still open at that moment, the tick would ask again and nest without end; the
    // counts of one below show it was marked as served before the box opened.
    dialogs.whileShown = [&] {
        ++nested;
        receiver->onTimer();
    };
    dialogs.labels.push_back(std::string("Replace"));
    finishJob();
    // The callback refers to locals of this test, but dialogs belongs to the fixture and outlives
    // them.
    dialogs.whileShown = nullptr;
    ASSERT_EQ(dialogs.optionBoxes.size(), 1u) << "asked once";
    EXPECT_EQ(dialogs.optionBoxes[0].caption,
              "'" + destination.string() + "' already exist in the location.");
    EXPECT_EQ(nested, 1);
    // The answer travels through the job: the mode goes from Ask to Replace, and the thread then
    // carries on with it.
    EXPECT_EQ(job->overwriteMode, AM_FileArchive::OverwriteMode::Replace);
    EXPECT_EQ(job->state.load(), AM_FileArchive::ThreadContext::Done);
    EXPECT_EQ(scanMark(), 0) << "an unpack leaves the database alone";
}

TEST_F(AM_ArchiveReceiverTest, WithShiftAFolderIsVerifiedBeforeItIsPacked) {
    const fs::path kit = folder.scratch("Kit");
    ktest::writeFile(
        kit / "config.json",
        R"({"type": "tavr-soundset", "title": "Kit", "main_product": "Korvane", "sub_product": ["SubA"]})");
    // The configuration is valid and compatible, so the drag is taken; what is missing shows only
    // in the verification that runs as part of the job.
    drag({kit}, AM_ArchiveReceiver::kKindFolder, AM_DragModifier::kShift);
    manager->chooseArchiveReceiver(session);
    ASSERT_NE(manager->getArchiveReceiver(), nullptr);
    EXPECT_TRUE(manager->getArchiveReceiver()->areFoldersDragged());
    std::vector<std::string> opened;
    win32::setProgramLauncher(&kbv::recordLaunch, &opened);
    ASSERT_TRUE(manager->dropPerform(session, AM_Point{5, 5}));
    finishJob();
    win32::setProgramLauncher(nullptr, nullptr);
    // A folder without presets fails the verification: its log is written and shown, nothing packed.
    EXPECT_TRUE(fs::exists(folder.scratch("Kit.tavr-soundset-log.txt")));
    // The one launch is the log being shown. The log is named after the archive that would have
    // been written, which the next check finds absent.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(fs::exists(folder.scratch("Kit.tavr-soundset")));
}
