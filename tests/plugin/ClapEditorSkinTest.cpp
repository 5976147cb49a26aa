// The skin the repository ships (data/Korvane.data) in the CLAP editor under the tests' Xvfb: it
// loads instead of the fallback pane, every control its script names is made, every parameter it
// binds reaches the engine's parameter, and a picture of it is written for a person to look at.
#include "ClapTestHost.h"
#include "EditorTestRig.h"

#include "engineroot/Korvane_AudioMan.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_GuiObject.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/LogCapture.h"

#include <fstream>
#include <regex>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace shippedskin {

namespace fs = std::filesystem;
using keditor::HostWindow;

// The skin is a folder, not a single file: the test reads Data/Scripts/Korvane.txt below it and
// copies the whole tree. The path climbs two levels from the fixtures folder to reach it.
const fs::path kShippedData = fs::path(KORVANE_FIXTURES_DIR) / ".." / ".." / "data" / "Korvane.data";
constexpr int kWidth = 1064, kHeight = 692;
constexpr std::uint32_t kTitleBarColour = 0xFF23303Cu; // KvBar

// What the script promises, in file order: the names of its controls and the control, port, module
// and parameter of each binding. The test compares both lists with the live editor.
struct ScriptLines {
    std::vector<std::string> controls;
    struct Binding {
        std::string control, port, module, parameter;
    };
    std::vector<Binding> bindings;
};

// Reads the script line by line with two patterns anchored at the line start, so an indented line
// is passed over, as is one whose attributes stand in another order. A file that cannot be opened
// gives two empty lists and no error.
ScriptLines readScript(const fs::path& file) {
    ScriptLines out;
    std::ifstream in(file);
    const std::regex control(R"(^CONTROL type='[^']*' name='([^']*)')");
    const std::regex binding(
        R"(^PARAMETER control='([^']*)' port='([^']*)' module='([^']*)' parameter='([^']*)')");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        // The matches in m point into line, so they are copied into strings here, before the next
        // getline overwrites it.
        if (std::regex_search(line, m, control))
            out.controls.push_back(m[1]);
        else if (std::regex_search(line, m, binding))
            out.bindings.push_back({m[1], m[2], m[3], m[4]});
    }
    return out;
}

// The downcast is not checked at run time, so p must belong to an AM_CLAP_Plugin.
AM_CLAP_Plugin& clapPluginOf(const clap_plugin_t* p) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p));
}

TEST(ClapEditorSkin, TheShippedSkinLoadsEveryControlAndBindingAndIsPhotographed) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    const fs::path script = kShippedData / "Data" / "Scripts" / "Korvane.txt";
    ASSERT_TRUE(fs::exists(script));
    const ScriptLines lines = readScript(script);
    // The loops below would pass without checking anything if the patterns matched nothing, so a
    // minimum of each kind is asked for first.
    ASSERT_GT(lines.controls.size(), 20u);
    ASSERT_GT(lines.bindings.size(), 20u);

    // The installed layout: the data folder beside the plug-in file, DejaVu Sans as the editor's font.
    keditor::DataFolder data(false);
    const fs::path installed = data.dir / "plug" / "Korvane.data";
    fs::copy(kShippedData, installed, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // copy_file without options throws if the target exists, so the skin must not bring a font
    // under the fallback name itself.
    if (fs::exists(dejavu))
        fs::copy_file(dejavu, installed / "Data" / "Fonts" / AM_AGG_Context::kFallbackFontName);

    HostWindow parent(kWidth, kHeight);
    ctest::TestHost host;
    host.offerGui = host.offerFd = true;
    host.create();
    host.activate();
    const auto* gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);

    // Capturing starts before the editor is created, so the messages of loading the skin are in
    // the log searched below.
    ktest::LogCapture log;
    ASSERT_TRUE(gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    // create was asked for an embedded window (false means not floating), so it needs a parent
    // before it is shown.
    clap_window_t window{CLAP_WINDOW_API_X11, {}};
    window.x11 = parent.id();
    ASSERT_TRUE(gui->set_parent(host.plugin, &window));
    ASSERT_TRUE(gui->show(host.plugin));

    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(host.plugin, &w, &h));
    EXPECT_EQ(w, static_cast<std::uint32_t>(kWidth)); // fitted to the skin
    EXPECT_EQ(h, static_cast<std::uint32_t>(kHeight));

    AM_AGG_ViewMan* manager = clapPluginOf(host.plugin).getEditor()->getViewMan();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->isFallbackMessageShown());
    EXPECT_EQ(fs::weakly_canonical(AM_AGG_Context::getFontFolder()),
              fs::weakly_canonical(installed / "Data" / "Fonts"));
    for (const char* fault : {"No GUI resources", "wrong port", "no target", "wrong parameter type",
                              "CONSISTENCY ERROR", "failed to connect", "Crazy Bounds", "cannot load font"})
        EXPECT_FALSE(log.contains(fault)) << fault << "\n" << log.joined();

    Korvane_AudioMan& engine = *clapPluginOf(host.plugin).getEngine();
    for (const std::string& name : lines.controls)
        EXPECT_NE(AM_GuiObject::findDescendantByName(manager->getTopView(), name.c_str()), nullptr) << name;
    for (const auto& b : lines.bindings) {
        SCOPED_TRACE(b.control + " " + b.module + ":" + b.parameter);
        // A missing control and one that is no AM_ViewControl both end as null here. From the
        // control the check goes on to its port, the parameter on that port, and the ID the engine
        // gives for the same module and parameter name.
        auto* control = dynamic_cast<AM_ViewControl*>(
            AM_GuiObject::findDescendantByName(manager->getTopView(), b.control.c_str()));
        ASSERT_NE(control, nullptr);
        AM_ViewPort* port = control->findPortByName(b.port.c_str());
        ASSERT_NE(port, nullptr);
        ASSERT_NE(port->parameter, nullptr);
        EXPECT_EQ(static_cast<std::int32_t>(port->parameter->ParamID),
                  engine.getParameter(b.module.c_str(), b.parameter.c_str()));
    }

    const auto editor = static_cast<keditor::XWindowId>(
        reinterpret_cast<std::uintptr_t>(clapPluginOf(host.plugin).getEditor()->getHandle()));
    // The editor paints from the host's descriptors and timers, so both are run while waiting. The
    // title bar's colour near the corner shows that the skin has been drawn, and the picture is
    // taken after that.
    ASSERT_TRUE(keditor::pollUntil(
        [&] {
            host.runFds();
            host.runTimers();
        },
        [&] { return parent.viewable(editor) && parent.pixel(parent.id(), 4, 4) == kTitleBarColour; }));
    EXPECT_FALSE(parent.screenshot("editor-skin").empty());

    gui->destroy(host.plugin);
    // The font folder is static state shared by the whole process and still names this test's
    // folder, so it is cleared for the tests that follow.
    AM_AGG_Context::setFontFolder({});
}

} // namespace shippedskin
