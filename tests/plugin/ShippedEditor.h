// The shipped editor opened through clap_entry and the gui extension in a host window of the tests'
// Xvfb, with the shipped data folder and the fallback font beside a stand-in plug-in file: what the
// editor tests of the shipped skin share (pages, clicks in window pixels, the host's values).
#pragma once

#include "ClapTestHost.h"
#include "EditorTestRig.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Tree.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_GuiObject.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace keditor {

// Reached from the fixtures folder, two levels up, so it does not depend on the directory the
// tests are started in.
inline const std::filesystem::path kShippedData =
    std::filesystem::path(KORVANE_FIXTURES_DIR) / ".." / ".." / "data" / "Korvane.data";
constexpr int kShippedWidth = 1064, kShippedHeight = 692;
constexpr float kShippedBigScale = 1.5f;
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline AM_CLAP_Plugin& shippedPluginOf(const clap_plugin_t* p) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p));
}

// Everything is set up in the constructor, which reports failure through open; a test checks that
// before it uses the methods that reach into the editor. Members are destroyed in reverse order,
// so the plug-in's host goes before its parent window and its data folder.
struct ShippedEditor {
    DataFolder data{false};
    // Large enough for the editor at its big scale with 2 pixels to spare: 1064 x 1.5 + 2 = 1598
    // by 692 x 1.5 + 2 = 1040.
    HostWindow parent{static_cast<int>(kShippedWidth * kShippedBigScale) + 2,
                      static_cast<int>(kShippedHeight* kShippedBigScale) + 2};
    ctest::TestHost host;
    // Already capturing when the constructor's body creates the plug-in, so messages from loading
    // are included.
    ktest::LogCapture log;
    std::string loadLog;
    bool open = false;
    const clap_plugin_gui_t* gui = nullptr;

    // startPage >= 0: the page the editor opens on, as a session saved there sets it.
    explicit ShippedEditor(bool hostThreadPool = false, int startPage = -1) {
        // Decided before create(), like the gui and fd offers below, so the plug-in meets a host
        // whose extensions do not change.
        host.offerPool = hostThreadPool;
        namespace fs = std::filesystem;
        const fs::path installed = data.dir / "plug" / "Korvane.data";
        // The tests work on a copy, so what an editor writes there leaves the shipped folder as it
        // was.
        fs::copy(kShippedData, installed, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Skipped on a machine without this font. copy_file() throws if the target exists, so the
        // shipped folder must not contain a file of the fallback's name.
        if (fs::exists(kDejaVuSans))
            fs::copy_file(kDejaVuSans, installed / "Data" / "Fonts" / AM_AGG_Context::kFallbackFontName);
        host.offerGui = host.offerFd = true;
        host.create();
        host.activate(48000.0, 512);
        host.startProcessing();
        // Set on the engine before the gui is created, so the editor is built on this page instead
        // of switching to it.
        if (startPage >= 0)
            engine().setParameterValue(engine().getParameter("PCore", "PAGE"), static_cast<float>(startPage),
                                       false);
        gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
        if (!gui || !gui->create(host.plugin, CLAP_WINDOW_API_X11, false)) return;
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.id();
        open = gui->set_parent(host.plugin, &window) && gui->show(host.plugin);
        // A snapshot of the log up to the first show; it stays empty when the gui could not be
        // created.
        loadLog = log.joined();
    }
    ~ShippedEditor() {
        // The gui goes first, while the plug-in is still alive and processing, then processing
        // stops before the host member is destroyed.
        if (gui) gui->destroy(host.plugin);
        host.stopProcessing();
        // This setting is static and would otherwise carry over into the tests that follow in the
        // same process.
        AM_AGG_Context::setFontFolder({});
    }
    AM_AGG_ViewMan& manager() { return *shippedPluginOf(host.plugin).getEditor()->getViewMan(); }
    Korvane_AudioMan& engine() { return *shippedPluginOf(host.plugin).getEngine(); }
    XWindowId window() {
        return static_cast<XWindowId>(
            reinterpret_cast<std::uintptr_t>(shippedPluginOf(host.plugin).getEditor()->getHandle()));
    }
    // Null when no control has the name and also when it is not a T, so callers that dereference
    // the result rely on the shipped skin having it.
    template <typename T = AM_ViewControl> T* find(const char* name) {
        return dynamic_cast<T*>(AM_GuiObject::findDescendantByName(manager().getTopView(), name));
    }
    AM_View_Pane& pages() { return *find<AM_View_Pane>("MainPane"); }
    void pump() {
        host.runFds();
        host.runTimers();
    }
    // The GUI's parameter changes reach the engine with the next block.
    void pumpAndRender() {
        // This order matters: the pump lets the GUI make its changes and the block after it
        // delivers them.
        pump();
        render();
    }
    // Renders one block; the peak of both channels.
    float render(const ctest::InputEvents* in = nullptr) {
        // 512 frames, the block size given to activate(). A null in renders without events.
        host.process(512, in);
        float peak = 0.0f;
        for (std::uint32_t i = 0; i < 512; ++i)
            peak = std::max({peak, std::fabs(host.left[i]), std::fabs(host.right[i])});
        return peak;
    }
    // The new scale reaches the X window through the host's loop, so this pumps until the window
    // has the rounded size, 1596 x 1038 at 1.5.
    void scale(float s) {
        manager().setGuiScale(s);
        pollUntil([&] { pump(); },
                  [&] {
                      return parent.size(window()) ==
                             std::make_pair(static_cast<int>(std::lround(kShippedWidth * s)),
                                            static_cast<int>(std::lround(kShippedHeight * s)));
                  });
    }
    // The centre of a control in window pixels at the current scale.
    std::pair<int, int> centre(const AM_ViewControl& c) {
        // Bounds are in unscaled units. A control at x 100 with width 50 has its centre at 125,
        // which at scale 1.5 is 187.5 and is cut to pixel 187.
        const float s = manager().getGuiScale();
        const AM_Rect& b = c.getBounds();
        return {static_cast<int>((b.x + b.width / 2) * s), static_cast<int>((b.y + b.height / 2) * s)};
    }
    void showPage(int page) {
        // A click needs a mapped window, so wait until it is viewable.
        pollUntil([&] { pump(); }, [&] { return parent.viewable(window()); });
        const float s = manager().getGuiScale();
        const int count = pages().getLayerCount();
        const AM_ViewControl& tabs = *find("KvTabs");
        const AM_Rect& b = tabs.getBounds();
        // The tabs share the strip equally inside a border of 1 on each side, and + 0.5 aims at
        // the middle of one. With a width of 802 and 8 pages, page 2 lies at b.x + 1 + 800 x 2.5 /
        // 8 = b.x + 251, before scaling.
        const int x = static_cast<int>((b.x + 1 + (b.width - 2) * (page + 0.5f) / count) * s);
        parent.click(window(), x, static_cast<int>((b.y + b.height / 2) * s));
        pollUntil([&] { pump(); }, [&] { return pages().getCurrentLayer() == page; });
        // A few more turns after the switch let work the new page has queued run before the caller
        // looks at it.
        for (int i = 0; i < 4; ++i)
            pump();
    }
    // Asks through the params extension, so this is the value the host sees, not the engine's own.
    double hostValue(clap_id id) {
        double v = 0.0;
        host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(host.plugin, id, &v);
        return v;
    }
    // Keyed by parameter id, so two snapshots can be compared directly whatever order the plug-in
    // lists them in. A parameter whose info cannot be read is left out.
    std::map<clap_id, double> hostValues() {
        std::map<clap_id, double> out;
        const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        for (std::uint32_t i = 0; i < params->count(host.plugin); ++i) {
            clap_param_info_t info{};
            if (params->get_info(host.plugin, i, &info)) out[info.id] = hostValue(info.id);
        }
        return out;
    }
};

} // namespace keditor
