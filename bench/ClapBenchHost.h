// A CLAP host for the editor benchmarks: timer support only, its timers run when the benchmark
// says; it opens the plug-in's editor in a given X11 parent window.
#pragma once

#include "graphics/AM_AGG_Context.h"
#include "platform/XvfbDisplay.h" // the tests' private X server
#include "plugin/clap/AM_CLAP_Entry.h"
#include "sdk/clap/clap.h"
#include "sdk/win32/ModulePath.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace kbench {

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
                [](const clap_host_t* h, clap_id id) {
                    return static_cast<BenchHost*>(h->host_data)->periods.erase(id) == 1;
                }};
            // As a host does while it is not processing: the flush the plug-in asks for is made on
            // the main thread (at the next tick here).
            static const clap_host_params_t params = {
                [](const clap_host_t*, std::uint32_t) {}, [](const clap_host_t*, clap_id, std::uint32_t) {},
                [](const clap_host_t* h) { static_cast<BenchHost*>(h->host_data)->flushWanted = true; }};
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
            return std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 ? &timers : nullptr;
        };
        record.request_restart = record.request_process = record.request_callback = [](const clap_host_t*) {};
        clap_entry.init("/bench/Korvane.clap");
        const auto* f =
            static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = f->create_plugin(f, &record, "com.tavr.Korvane");
        plugin->init(plugin);
        gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        timer = static_cast<const clap_plugin_timer_support_t*>(
            plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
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
    // The ids are copied first (a timer may register or drop one), onto the stack: a host's own
    // allocation would count as the editor's.
    void tick() {
        clap_id ids[8];
        std::size_t n = 0;
        for (auto it = periods.begin(); it != periods.end() && n < std::size(ids); ++it)
            ids[n++] = it->first;
        for (std::size_t i = 0; i < n; ++i)
            timer->on_timer(plugin, ids[i]);
        if (flushWanted && params) {
            flushWanted = false;
            static const clap_input_events_t none = {
                nullptr, [](const clap_input_events_t*) -> std::uint32_t { return 0; },
                [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* {
                    return nullptr;
                }};
            static const clap_output_events_t dropped = {
                nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
            params->flush(plugin, &none, &dropped);
        }
    }
    clap_host_t record{};
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_params_t* params = nullptr;
    bool flushWanted = false;
    std::map<clap_id, std::uint32_t> periods;
    clap_id next = 1;
};

// A scratch folder with a stand-in plug-in file (its data folder is the caller's to fill: plugData())
// and a host window of the given size on the tests' Xvfb.
struct BenchScene {
    BenchScene(const char* tag, unsigned width, unsigned height) {
        ktest::ensureXvfb();
        root = std::filesystem::temp_directory_path() / (std::string(tag) + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "plug");
        if (std::FILE* f = std::fopen((root / "plug" / "Korvane.so").c_str(), "w")) std::fclose(f);
        win32::setModulePathOverride(root / "plug" / "Korvane.so");
        dpy = XOpenDisplay(nullptr);
        parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, 0, 0x808080);
        XMapWindow(dpy, parent);
        XSync(dpy, False);
    }
    ~BenchScene() {
        XDestroyWindow(dpy, parent);
        XCloseDisplay(dpy);
        win32::setModulePathOverride(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    BenchScene(const BenchScene&) = delete;
    BenchScene& operator=(const BenchScene&) = delete;
    std::filesystem::path plugData() const { return root / "plug" / "Korvane.data"; }
    // The source tree, found from this file's place (a relative name is the build folder's, which
    // holds bench/ with the program).
    static std::filesystem::path sourceRoot() {
        std::filesystem::path source = std::filesystem::path(__FILE__);
        if (source.is_relative())
            source = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
        return source.parent_path().parent_path();
    }
    std::filesystem::path root;
    Display* dpy = nullptr;
    Window parent = 0;
};

// The shipped data folder (and DejaVu Sans as its font, as the install puts it) beside a stand-in
// plug-in file, and a host window large enough for 150 %.
struct ShippedSkinScene : BenchScene {
    explicit ShippedSkinScene(const char* tag = "korvane-skin-bench") : BenchScene(tag, 1600, 1040) {
        namespace fs = std::filesystem;
        fs::copy(sourceRoot() / "data" / "Korvane.data", plugData(), fs::copy_options::recursive);
        const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (fs::exists(dejavu))
            fs::copy_file(dejavu, plugData() / "Data" / "Fonts" / AM_AGG_Context::kFallbackFontName);
    }
};

// The CPU time of the whole process so far (every thread), in seconds.
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU time of the calling thread so far, in seconds.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Opening the editor to its first frame (create, set_parent, one tick), closed between rounds.
template <typename Scene> void openToFirstFrame(benchmark::State& state) {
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

} // namespace kbench
