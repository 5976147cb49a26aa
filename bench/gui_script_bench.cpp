// Layout scripts: interpreting a generated skin of 5,000 lines (1,000 panes, each with four
// property lines) into a fresh root control, and saving that skin back to a file.
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Generates a skin as script text and times two directions: interpreting it into controls, and
// saving the resulting controls to a file. Both benchmarks use an editor that owns a manager with
// an edit pane and a root control, and the text names that root as the parent of its groups. The
// two constants set the size of the skin and also the item counts reported, so they must change
// together with the generator.
constexpr int kGroups = 100, kPerGroup = 9; // 100 group panes of 9 children: 1,000 controls

std::string generatedSkin() {
    std::string text;
    char line[256];
    // Appends one control line and its four property lines, which makes 5 lines per control and
    // 5,000 for the 1,000 controls. The shared buffer is reused for each line, and snprintf would
    // cut off a line longer than 255 characters.
    auto control = [&](const char* type, const std::string& name, const std::string& parent, float x,
                       float y) {
        std::snprintf(line, sizeof line, "CONTROL type='%s' name='%s' bounds='%.0f %.0f 40 30' parent='%s'\n",
                      type, name.c_str(), static_cast<double>(x), static_cast<double>(y), parent.c_str());
        text += line;
        const char* props[] = {"name='colours' id='0' value='black'", "name='Radius' id='0' value='4'",
                               "name='BlendMode' id='0' value='normal'", "name='Inset' id='0' value='1'"};
        for (const char* p : props) {
            std::snprintf(line, sizeof line, "PROPERTY control='%s' %s\n", name.c_str(), p);
            text += line;
        }
    };
    for (int g = 0; g < kGroups; ++g) {
        const std::string group = "group" + std::to_string(g);
        // Each group is written before its children, so the parent name they refer to has already
        // appeared. Groups form a 10 x 10 grid: g = 37 is placed at x = 350, y = 120.
        control("Pane", group, "root", static_cast<float>(g % 10) * 50, static_cast<float>(g / 10) * 40);
        for (int c = 0; c < kPerGroup; ++c)
            control(c % 2 ? "RoundedPane" : "Pane", group + "_" + std::to_string(c), group,
                    static_cast<float>(c), static_cast<float>(c));
    }
    return text;
}

struct ScriptBenchEditor {
    ScriptBenchEditor() {
        manager = std::make_unique<AM_ViewMan>(&vi, nullptr, nullptr);
        manager->initialize();
        const AM_Rect all{0, 0, 1000, 800};
        pane = manager->createControl("Pane", &all);
        pane->setName("editRootControl");
        manager->registerControl(pane, nullptr);
        pane->setScriptPersistent(false);
        manager->setEditRootPane(pane);
        manager->createRootControl();
    }
    // The call is made while the manager is intact. The manager member is destroyed afterwards,
    // and still before the interface, which is declared ahead of it.
    ~ScriptBenchEditor() { manager->beforeDelete(); }
    void interpret(const std::string& text) {
        manager->interpretScriptLine(text.c_str(), static_cast<int32_t>(text.size()), true);
    }
    AM_View_Interface vi;
    std::unique_ptr<AM_ViewMan> manager;
    AM_ViewControl* pane = nullptr;
};

void BM_InterpretSkinScript(benchmark::State& state) {
    const std::string text = generatedSkin();
    ScriptBenchEditor editor;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a new root, made off the clock. Otherwise the same names
        // would be interpreted again on top of the controls from the previous round.
        editor.manager->createRootControl();
        state.ResumeTiming();
        editor.interpret(text);
    }
    state.SetItemsProcessed(state.iterations() * (kGroups * (kPerGroup + 1)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_InterpretSkinScript)->Unit(benchmark::kMillisecond);

void BM_SaveSkinScript(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from writing to, or deleting,
    // each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvane-script-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // In C++20 u8string() yields char8_t text, which does not convert to std::string by itself,
    // hence the copy through iterators below.
    const std::u8string path = (folder / "Skin.txt").u8string();
    ScriptBenchEditor editor;
    editor.interpret(generatedSkin());
    editor.manager->setScriptPath(std::string(path.begin(), path.end()));
    for (auto _ : state)
        editor.manager->saveScript();
    state.SetItemsProcessed(state.iterations() * (kGroups * (kPerGroup + 1)));
    std::error_code ec;
    // With an error code file_size does not throw. If the file cannot be read it returns the
    // largest value of its type, so a huge counter means that nothing was saved.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder / "Skin.txt", ec));
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SaveSkinScript)->Unit(benchmark::kMillisecond);

} // namespace
