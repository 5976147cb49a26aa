// The browser views' hot paths: a full paint of a 2,000-entry preset list in four columns, a full
// paint of a 500-row folder tree, and the list's hit tests. A paint must fit well inside a 60 Hz
// frame (16.7 ms). The list is a folder of 2,000 files on disk, without a database. Release build,
// this machine: about 2.2 ms for the list (800 x 600), 6.5 ms for the tree (all 501 rows on a
// 300 x 8000 context, mostly the background fill), 0.5 us for 86 hit tests.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A model's editor that offers nothing: no root, no preferences, no engine.
class QuietViewMan final : public AM_PresetListViewMan {
public:
    AM_Object* rootControl() override { return nullptr; }
    // An empty optional tells the caller that nothing is stored, which is different from a stored
    // empty string.
    std::optional<std::string> readPreference(const std::string&, const std::string&, std::int32_t) override {
        return std::nullopt;
    }
    void storePreference(const std::string&, const std::string&, const std::string&, std::int32_t,
                         std::int32_t, bool) override {}
    AM_PreferencesView* preferences() override { return nullptr; }
    AM_IdleTaskList* idleTasks() override { return nullptr; }
    void queueMessageBox(const std::string&, const std::string&) override {}
    std::string askQuestion(const std::string&, const std::string&,
                            const std::vector<std::string>& labels) override {
        // Answers with the last label at once instead of waiting for a user. The test for an empty
        // list is needed because back() on an empty vector is undefined.
        return labels.empty() ? std::string() : labels.back();
    }
    void beginUndoStep() override {}
    void requestControlsRefresh() override {}
    void presetNameChanged() override {}
    void setPresetDatabaseReadyOnce() override {}
    void sendInstallFinished() override {}
    std::optional<std::int32_t> findParameterByName(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    float getParameterValue(std::int32_t) override { return 0.0f; }
    std::string getStringParameter(std::int32_t) override { return {}; }
    void setStringParameter(std::int32_t, const std::string&) override {}
    void setParameterData(std::int32_t, const void*, std::int32_t) override {}
    std::vector<char> getStateInfo(const std::string&) override { return {}; }
    void setStateInfo(const char*, std::uint32_t, const std::string&) override {}
    void sendInterComMessage(const std::string&, const std::string&, const std::string&) override {}
    std::optional<std::int32_t> findModuleRecord(const std::string&) override { return std::nullopt; }
    void refreshModuleControls(std::int32_t) override {}
};

struct BenchLibrary {
    // Declaration order matters from here on: the list takes the address of vm, and root comes
    // from the list, so both must be built after what they use. Destruction runs the other way
    // round.
    fs::path dir = fs::temp_directory_path() / ("korvane-views-bench-" + std::to_string(::getpid()));
    QuietViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    // The cast is unchecked and relies on createRootFolder returning a PresetFolder. This struct
    // does not delete the pointer.
    PresetFolder* root = static_cast<PresetFolder*>(list.createRootFolder());

    BenchLibrary() {
        // Creates dir as well as Many, so the font copy below has a place to go.
        fs::create_directories(dir / "Many");
        // Real glyphs: the paint without text would say little.
        const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::error_code ec;
        // The font folder changes only if the font exists and the copy succeeds; otherwise the
        // benchmarks run with the setting as it was. The error_code overload turns a failed copy
        // into false instead of an exception.
        if (fs::exists(font) && fs::copy_file(font, dir / "Vera.ttf", ec)) AM_AGG_Context::setFontFolder(dir);
        char name[48];
        for (int i = 0; i < 2000; ++i) {
            // Four padded digits give names 0000 to 1999 of equal length, so alphabetical order is
            // also numerical order.
            std::snprintf(name, sizeof name, "Preset number %04d.vkp", i);
            // The temporary stream closes at the end of the statement, so each file is on disk
            // before the folder is selected.
            std::ofstream(dir / "Many" / name) << "#AM=Solo\n";
        }
        // The parent takes ownership through the unique_ptr; the returned raw pointer is kept just
        // to select the folder below.
        PresetFolder* many = root->adoptChild(std::make_unique<PresetFSFolder>("Many", dir / "Many"));
        // 500 rows: 50 groups of 9 sub-folders, all open.
        for (int g = 0; g < 50; ++g) {
            PresetFolder* group = root->adoptChild(
                std::make_unique<PresetVirtualFolder>("Group " + std::to_string(g), std::nullopt));
            group->setExpanded(true);
            for (int s = 0; s < 9; ++s)
                group->adoptChild(
                    std::make_unique<PresetVirtualFolder>("Folder " + std::to_string(s), std::nullopt));
        }
        // Done after the files exist and the tree is complete. The list's entries are then the
        // 2,000 files, which the paint benchmark checks.
        list.selectFolder(many, false);
    }
    ~BenchLibrary() {
        // The font folder is static state that outlives this object, so it is reset before the
        // directory it may point to is removed.
        AM_AGG_Context::setFontFolder({});
        std::error_code ec;
        // With the error_code overload a failed removal does not throw out of the destructor.
        fs::remove_all(dir, ec);
    }
};

void BM_PresetSelectorPaint2000In4Columns(benchmark::State& state) {
    // Declared before the selector, so the list outlives the view that is given a pointer to it.
    BenchLibrary lib;
    kvc::ControlRig rig{[](ktest::TestEngine&) {}};
    AM_View_PresetSelector selector(&rig.viewMan, {0, 0, 800, 600});
    selector.setList(&lib.list);
    selector.setColumns(4);
    AM_AGG_Context context(800, 600);
    // After SkipWithError the loop below runs zero times, so a list of the wrong length yields an
    // error and not a misleading time.
    if (lib.list.entries().size() != 2000) state.SkipWithError("the folder does not list 2,000 presets");
    for (auto _ : state) {
        selector.paint(context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresetSelectorPaint2000In4Columns)->Unit(benchmark::kMicrosecond);

void BM_PresetSelectorHitTests(benchmark::State& state) {
    BenchLibrary lib;
    kvc::ControlRig rig{[](ktest::TestEngine&) {}};
    AM_View_PresetSelector selector(&rig.viewMan, {0, 0, 800, 600});
    selector.setList(&lib.list);
    selector.setColumns(4);
    AM_AGG_Context context(800, 600);
    // One paint before the loop, so whatever a first paint sets up is not counted in the hit
    // tests.
    selector.paint(context);
    long long sum = 0;
    for (auto _ : state) {
        // Walks down a diagonal from (0, 0) to (595, 595) in steps of 7, which is 595 / 7 + 1 = 86
        // points. The count given to SetItemsProcessed must change with this loop.
        for (int y = 0; y < 600; y += 7)
            sum += selector.hitTest(static_cast<float>(y % 780), static_cast<float>(y));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 86);
}
BENCHMARK(BM_PresetSelectorHitTests);

void BM_PresetManagerPaint500Rows(benchmark::State& state) {
    BenchLibrary lib;
    kvc::ControlRig rig{[](ktest::TestEngine&) {}};
    AM_View_PresetManager tree(&rig.viewMan, {0, 0, 300, 8000});
    tree.setList(&lib.list);
    AM_AGG_Context context(300, 8000);
    // One row for Many, 50 groups and 50 x 9 = 450 sub-folders make 501. A group left closed would
    // make the count fall short and skip the run.
    if (lib.list.folderRows(false).size() != 501) state.SkipWithError("the tree does not show 501 rows");
    for (auto _ : state) {
        tree.paint(context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresetManagerPaint500Rows)->Unit(benchmark::kMicrosecond);

} // namespace
