// The CLAP editor with the tests' skin under a private Xvfb: opening it to its first frame
// (create, set_parent, one tick through the host's timer), and one tick of an open editor with
// nothing to redraw (the cost an idle editor adds per tick at the window's rate).
#include "platform/XvfbDisplay.h" // the tests' private X server
#include "plugin/clap/AM_CLAP_Entry.h"
#include "sdk/clap/clap.h"
#include "sdk/win32/ModulePath.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A host with timer support only; its timers run when the benchmark says.
struct BenchHost {
    BenchHost() {
        record.clap_version = {1, 1, 1};
        record.host_data = this;
        record.name = "korvane-bench";
        record.vendor = record.url = record.version = "";
        record.get_extension = [](const clap_host_t*, const char* id) -> const void* {
            static const clap_host_timer_support_t timers = {
                [](const clap_host_t* h, std::uint32_t period, clap_id* id) {
                    auto* self = static_cast<BenchHost*>(h->host_data);
                    *id = self->next++;
                    self->periods[*id] = period;
                    return true;
                },
                [](const clap_host_t* h, clap_id id) { return static_cast<BenchHost*>(h->host_data)->periods.erase(id) == 1; }};
            return std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 ? &timers : nullptr;
        };
        record.request_restart = record.request_process = record.request_callback = [](const clap_host_t*) {};
        clap_entry.init("/bench/Korvane.clap");
        const auto* f = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = f->create_plugin(f, &record, "com.tavr.Korvane");
        plugin->init(plugin);
        gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    }
    ~BenchHost() {
        plugin->destroy(plugin);
        clap_entry.deinit();
    }
    bool open(unsigned long parent) {
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent;
        return gui->create(plugin, CLAP_WINDOW_API_X11, false) && gui->set_parent(plugin, &window);
    }
    void tick() {
        for (const auto& [id, period] : std::map<clap_id, std::uint32_t>(periods)) timer->on_timer(plugin, id);
    }
    clap_host_t record{};
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    std::map<clap_id, std::uint32_t> periods;
    clap_id next = 1;
};

// The skin beside a stand-in plug-in file in a scratch folder, and a host window on the server.
struct Scene {
    Scene() {
        ktest::ensureXvfb();
        root = fs::temp_directory_path() / ("korvane-editor-bench-" + std::to_string(getpid()));
        const fs::path data = root / "plug" / "Korvane.data" / "Data";
        fs::create_directories(data / "Scripts");
        fs::create_directories(data / "Images");
        fs::create_directories(data / "Fonts");
        // The tests' skin, found from this file's own place in the source tree (a relative name is
        // the build folder's, which holds bench/ with this program).
        fs::path source = fs::path(__FILE__);
        if (source.is_relative()) source = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
        const fs::path skin = source.parent_path().parent_path() / "tests" / "fixtures" / "skin" / "Scripts" / "Korvane.txt";
        fs::copy_file(skin, data / "Scripts" / "Korvane.txt", fs::copy_options::overwrite_existing);
        { std::FILE* f = std::fopen((root / "plug" / "Korvane.so").c_str(), "w"); if (f) std::fclose(f); }
        win32::setModulePathOverride(root / "plug" / "Korvane.so");
        dpy = XOpenDisplay(nullptr);
        parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 500, 0, 0, 0x808080);
        XMapWindow(dpy, parent);
        XSync(dpy, False);
    }
    ~Scene() {
        XDestroyWindow(dpy, parent);
        XCloseDisplay(dpy);
        win32::setModulePathOverride(std::nullopt);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    Display* dpy = nullptr;
    Window parent = 0;
};

void BM_ClapEditorOpenToFirstFrame(benchmark::State& state) {
    Scene scene;
    BenchHost host;
    for (auto _ : state) {
        if (!host.open(scene.parent)) {
            state.SkipWithError("the editor did not open");
            break;
        }
        host.tick();
        state.PauseTiming();
        host.gui->destroy(host.plugin);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClapEditorOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ClapEditorIdleTick(benchmark::State& state) {
    Scene scene;
    BenchHost host;
    if (!host.open(scene.parent)) {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (int i = 0; i < 20; ++i) host.tick(); // the first frames, then nothing is dirty
    for (auto _ : state) host.tick();
    host.gui->destroy(host.plugin);
}
BENCHMARK(BM_ClapEditorIdleTick)->Unit(benchmark::kMicrosecond);

} // namespace
