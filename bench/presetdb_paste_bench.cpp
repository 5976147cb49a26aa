// Pasting 20 folders of 50 presets (3 KB each) into a preset folder of a list whose database is
// ready: the copies and a database row per file. Goal: under 1 s.
#include "browser/AM_ClipboardItem.h"
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "presetfile/AM_FileKind.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not. The stream is a temporary, so
// the file is flushed and closed by the time the function returns.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// No editor: nothing is shown, stored or asked.
struct QuietViewMan final : AM_PresetListViewMan {
    AM_Object* rootControl() override { return nullptr; }
    std::optional<std::string> readPreference(const std::string&, const std::string&, std::int32_t) override {
        return {};
    }
    void storePreference(const std::string&, const std::string&, const std::string&, std::int32_t,
                         std::int32_t, bool) override {}
    AM_PreferencesView* preferences() override { return nullptr; }
    AM_IdleTaskList* idleTasks() override { return nullptr; }
    void queueMessageBox(const std::string&, const std::string&) override {}
    // Every question gets the same answer, whatever its text or choices, so a paste that asks
    // something never waits for a user.
    std::string askQuestion(const std::string&, const std::string&,
                            const std::vector<std::string>&) override {
        return "Keep Both";
    }
    void beginUndoStep() override {}
    void requestControlsRefresh() override {}
    void presetNameChanged() override {}
    void setPresetDatabaseReadyOnce() override {}
    void sendInstallFinished() override {}
    AM_ProductNames productNames() override { return {"tavr", "Korvane", "Solo"}; }
    std::optional<std::int32_t> findParameterByName(const std::string&, const std::string&) override {
        return {};
    }
    float getParameterValue(std::int32_t) override { return 0.0f; }
    std::string getStringParameter(std::int32_t) override { return {}; }
    void setStringParameter(std::int32_t, const std::string&) override {}
    void setParameterData(std::int32_t, const void*, std::int32_t) override {}
    std::vector<char> getStateInfo(const std::string&) override { return {}; }
    void setStateInfo(const char*, std::uint32_t, const std::string&) override {}
    void sendInterComMessage(const std::string&, const std::string&, const std::string&) override {}
    std::optional<std::int32_t> findModuleRecord(const std::string&) override { return {}; }
    void refreshModuleControls(std::int32_t) override {}
};

// The files on disk for the benchmark: the tag and map files, an empty User folder to paste into,
// and a Source tree to copy from. Only User is added as a scan root, so the Source presets are not
// in the database before the paste.
struct PasteLibrary {
    fs::path root;
    PasteLibrary() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/korvane-paste-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        writeText(root / "Korvane_Presets.tags", "Favourites: 4\nCategories:\n'Bass: Sub'\n");
        writeText(root / "Korvane.nksmap", "Synth\nNKSVersion=1.5\n");
        fs::create_directories(root / "User");
        // i % 20 deals the presets out in turn: Folder 0 gets presets 0, 20, 40 and so on up to
        // 980, which is 50 files for each folder.
        for (int i = 0; i < 1000; ++i) {
            std::string body = "/*@Meta\n\nAuthor:\n'Bench'\n\n*/\n#AM=Korvane\n#cm=main\n";
            while (body.size() < 3072)
                body += "Level=0.75\n";
            writeText(root / "Source" / ("Folder " + std::to_string(i % 20)) /
                          ("Preset " + std::to_string(i) + ".vkp"),
                      body);
        }
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~PasteLibrary() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_PasteThousandPresetsInTwentyFolders(benchmark::State& state) {
    // Static, so the files are written once, on the first call, and outlive the database and list
    // below, which are locals.
    static PasteLibrary library;
    auto db = std::make_shared<AM_Presets::Database>(library.root / "Korvane_Presets.presetsdb",
                                                     std::make_shared<AM_Presets::PresetScanSteps>());
    // The order of the set-up matters: the root is added before the database opens, the scan is
    // waited for, and only then does the list get the database. A scan still running would mix its
    // work into the timed paste.
    db->addScanRoot("\\User", library.root / "User");
    db->open(library.root / "Korvane_Presets.tags", library.root / "Korvane.nksmap", false, false, false);
    while (db->impl().scanning())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Nothing here runs a timer, so the database's timer step is called by hand once the scan is
    // over.
    db->impl().onTimer();
    QuietViewMan viewMan;
    ModulePresetList list(&viewMan, "Solo", "Presets", "main", 0);
    auto* top = static_cast<PresetFolder*>(list.createRootFolder());
    // The tree takes ownership of the folder through the unique_ptr. Its name, User, is what the
    // path lookup in the loop finds, and it matches the scan root added above.
    top->adoptChild(std::make_unique<PresetDBFolder>("User", library.root / "User"));
    list.setDatabase(db);
    for (auto _ : state) {
        // Building the clipboard content is left out of the time. It is made anew for each paste,
        // one item per source folder, so the presets inside are found by the paste itself.
        state.PauseTiming();
        AM_Clipboard::Content content;
        for (int f = 0; f < 20; ++f)
            content.addItem(AM_Clipboard::Item(library.root / "Source" / ("Folder " + std::to_string(f)),
                                               AM_FileKind::Folder));
        state.ResumeTiming();
        // The lookup of the target folder is an argument of the call, so its cost is part of the
        // timed stretch.
        const auto made = list.pasteFromClipboard(top->findByPath("\\User", true), content);
        state.PauseTiming();
        // Checks both halves of the work: 20 folders made, and 1000 rows in the table. The User
        // folder starts each round empty, so the count is that of this paste alone. SkipWithError
        // does not leave the loop body, so the clean-up below still runs.
        if (made.size() != 20 ||
            AM_Sqlite::queryInt(db->impl().connection(), "SELECT count(*) FROM main.presets;") != 1000)
            state.SkipWithError("not every preset was pasted");
        // Undoes the paste, rows first and then files, so that the next round starts from the same
        // state. Without it the second round would count 2000 rows and meet folders of the same
        // names.
        for (const fs::path& folder : made) {
            db->impl().removeFolder(db->impl().toDatabasePath(folder));
            fs::remove_all(folder);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteThousandPresetsInTwentyFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
