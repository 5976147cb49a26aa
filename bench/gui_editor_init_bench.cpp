// Opening an editor: the whole start-up of the window-level manager from a skin folder whose GUI
// script holds 1,000 controls (100 panes of 9), until the first frame is drawn offscreen.
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Generates a GUI script, stores it in a temporary skin folder and starts a fresh window manager
// from it in every iteration. The timed part runs from construction to the end of the first draw;
// teardown happens with the timer paused. The plugin description and both paths are set before
// initialize, which depends on them. The skin folder and the interface object outlive each
// manager.
constexpr int kGroups = 100, kPerGroup = 9;

std::string skinScript() {
    // The colours and MainPane come first because later lines refer to them by name.
    std::string text = "COLOUR name='Back' rgba='203040ff'\nCOLOUR name='Panel' rgba='c08030ff'\n"
                       "CONTROL type='Pane' name='MainPane' bounds='0 0 1000 800' parent='root'\n"
                       "PROPERTY control='MainPane' name='colours' id='0' value='Back'\n";
    char line[256];
    for (int g = 0; g < kGroups; ++g) {
        // Ten groups per row: g = 37 sits at x = 700, y = 240. The last one ends at 990 x 790,
        // inside the main pane.
        std::snprintf(line, sizeof line,
                      "CONTROL type='Pane' name='g%d' bounds='%d %d 90 70' parent='MainPane'\n", g,
                      (g % 10) * 100, (g / 10) * 80);
        text += line;
        for (int c = 0; c < kPerGroup; ++c) {
            // Three children per row: c = 5 sits at 56, 22. The ninth ends at 76 x 59, inside its
            // 90 x 70 group.
            std::snprintf(line, sizeof line,
                          "CONTROL type='%s' name='g%d_%d' bounds='%d %d 20 15' parent='g%d'\n"
                          "PROPERTY control='g%d_%d' name='colours' id='0' value='Panel'\n",
                          c % 2 ? "RoundedPane" : "Pane", g, c, (c % 3) * 28, (c / 3) * 22, g, g, c);
            text += line;
        }
    }
    return text;
}

class SkinDir {
public:
    SkinDir() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/korvane-init-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = made ? made : "/tmp";
        std::filesystem::create_directories(root / "Scripts");
        std::filesystem::create_directories(root / "Images");
        std::ofstream(root / "Scripts" / "Korvane.txt") << skinScript();
    }
    ~SkinDir() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

void BM_InitializeEditorFromFiles(benchmark::State& state) {
    SkinDir skin;
    AM_View_Interface vi;
    for (auto _ : state) {
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
        AM_ViewPluginDescription description;
        // The same word as the base name of the script file that SkinDir writes.
        description.instanceKey = "Korvane";
        manager->setPluginDescription(description);
        manager->setPath(AM_ViewMan::kPathScripts, (skin.root / "Scripts").string().c_str());
        manager->setPath(AM_ViewMan::kPathImages, (skin.root / "Images").string().c_str());
        AM_Rect window{0, 0, 1000, 800};
        manager->initialize(window);
        manager->draw(nullptr);
        benchmark::DoNotOptimize(manager->getWindowContext().getPixels());
        state.PauseTiming();
        // Called while the manager is still whole, before reset destroys it.
        manager->beforeDelete();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitializeEditorFromFiles)->Unit(benchmark::kMillisecond);

} // namespace
