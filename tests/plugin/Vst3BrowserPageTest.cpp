// The shipped editor's Browser page through the VST3 entry, as a host shows it: the view attached
// in the host's window and driven from the plug frame's run loop. A sound loaded from the list, by
// previous and next or by the host's setState keeps the page the user is on; a project reopened
// opens on the page it was saved on; a fresh install gets its tuning folder.
#include "BrowserPageRig.h"
#include "EditorGestures.h"
#include "Vst3TestFrame.h"
#include "Vst3TestHost.h"

#include "browserviews/AM_View_PresetSaver.h"
#include "engineroot/Korvane_AudioMan.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using keditor::pollLong;

// One instance with its editor attached in the rig's host window.
class Vst3Editor : public browserrig::BrowserEditor {
public:
    explicit Vst3Editor(bool tuning = true) : BrowserEditor(tuning) {
        made = std::chrono::steady_clock::now();
        vst = std::make_unique<vtest::Instance>();
        vst->controller->setComponentHandler(&handler);
        view = vst->controller->createView("editor");
        if (!view) return;
        view->setFrame(&frame);
        open =
            view->attached(parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID) == Steinberg::kResultOk;
    }
    ~Vst3Editor() override {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        vst.reset();
    }
    AM_VST3_ViewInterface& interface() { return *static_cast<AM_VST3_ViewInterface*>(view); }
    void pump() override { frame.run(); }
    AM_AGG_ViewMan& manager() override { return *interface().getEditor().getViewMan(); }
    keditor::XWindowId window() override {
        return static_cast<keditor::XWindowId>(
            reinterpret_cast<std::uintptr_t>(interface().getEditor().getHandle()));
    }
    Korvane_AudioMan& engine() { return *vst->object().getEngine(); }
    float page() { return engine().getParameterValue(engine().getParameter("PCore", "PAGE"), false); }
    // The host's copy of the instance's state, and that copy given back.
    std::string state() {
        vtest::MemoryStream out;
        EXPECT_EQ(vst->component->getState(&out), Steinberg::kResultOk);
        return out.bytes;
    }
    bool restore(const std::string& bytes) {
        vtest::MemoryStream in;
        in.bytes = bytes;
        return vst->component->setState(&in) == Steinberg::kResultOk;
    }
    // A state given later than a second after the instance was made is the host's preset, not a
    // project being reopened.
    void waitPastRecall() { std::this_thread::sleep_until(made + std::chrono::milliseconds(2100)); }

    std::chrono::steady_clock::time_point made;
    std::unique_ptr<vtest::Instance> vst;
    vtest::Handler handler;
    vtest::TestFrame frame;
    Steinberg::IPlugView* view = nullptr;
    bool open = false;
};

class Vst3BrowserPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { editor = std::make_unique<Vst3Editor>(); }
    static void TearDownTestSuite() { editor.reset(); }
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(keditor::HostWindow::serverRunning(&why)) << why;
        ASSERT_TRUE(editor && editor->open);
        ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return editor->scanned(); }));
        ASSERT_TRUE(editor->showPage("Browser"));
        editor->click(editor->centre(*editor->find("_DirectoryButton")));
        ASSERT_TRUE(editor->find("_PresetManagerView")->isVisible(false));
    }
    static std::unique_ptr<Vst3Editor> editor;
};
std::unique_ptr<Vst3Editor> Vst3BrowserPage::editor;

TEST_F(Vst3BrowserPage, LoadingAPresetKeepsThePageTheUserIsOn) {
    ASSERT_TRUE(editor->openFolder("\\Local\\Pad"));
    ModulePresetList& list = *editor->presets();
    ASSERT_GE(list.entries().size(), 4u);
    // The host's presets: states the host took while two of the pads were loaded.
    std::vector<std::string> hostPresets;
    for (std::size_t i : {2u, 3u}) {
        ASSERT_TRUE(list.loadPreset(list.entries()[i]));
        editor->settle();
        hostPresets.push_back(editor->state());
    }
    ASSERT_TRUE(list.loadPreset(list.entries()[1])); // so that the first row is another preset
    editor->settle();
    editor->waitPastRecall();
    // The engine keeps the page too: the host saves it with the project.
    std::map<std::string, float> pageValues;
    for (const char* page : {"Filters", "Browser"}) {
        ASSERT_TRUE(editor->showPage(page));
        pageValues[page] = editor->page();
    }
    std::size_t round = 0;
    browserrig::expectLoadsKeepThePage(
        *editor, [&](const char*) { EXPECT_TRUE(editor->restore(hostPresets[round++ % 2])); },
        [&] { EXPECT_EQ(editor->page(), pageValues[editor->pageShown()]); });
}

// Session state is not a preset: a project reopened (its state given at once to a new instance)
// opens the editor on the page it was saved on.
TEST_F(Vst3BrowserPage, AReopenedProjectOpensOnThePageItWasSavedOn) {
    ASSERT_TRUE(editor->showPage("Filters"));
    const float saved = editor->page();
    const std::string project = editor->state();
    ASSERT_TRUE(editor->showPage("Browser"));
    ASSERT_NE(editor->page(), saved);

    vtest::Instance reopened;
    vtest::MemoryStream in;
    in.bytes = project;
    ASSERT_EQ(reopened.component->setState(&in), Steinberg::kResultOk);
    Korvane_AudioMan& engine = *reopened.object().getEngine();
    EXPECT_EQ(engine.getParameterValue(engine.getParameter("PCore", "PAGE"), false), saved);

    keditor::HostWindow window(browserrig::kWidth + 2, browserrig::kHeight + 2);
    vtest::TestFrame frame;
    Steinberg::IPlugView* view = reopened.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(window.handle(), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    AM_AGG_ViewMan& manager = *static_cast<AM_VST3_ViewInterface*>(view)->getEditor().getViewMan();
    auto* pages =
        dynamic_cast<AM_View_Pane*>(AM_GuiObject::findDescendantByName(manager.getTopView(), "MainPane"));
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(keditor::pollUntil(
        [&] { frame.run(); },
        [&] { return std::string(pages->getLayerName(pages->getCurrentLayer())) == "Filters"; }))
        << pages->getLayerName(pages->getCurrentLayer());
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

// An install from before the tuning folder shipped: the editor makes "Tunefiles", and a tuning
// file put there is offered by the saver beside the tuning setting.
TEST(Vst3FreshInstall, GetsItsTuningFolderAndTheSaverOffersItsFiles) {
    std::string why;
    ASSERT_TRUE(keditor::HostWindow::serverRunning(&why)) << why;
    Vst3Editor editor(false);
    ASSERT_TRUE(editor.open);
    const fs::path tunefiles = editor.installed.folder / "Tunefiles";
    const auto pump = [&] { editor.pump(); };
    ASSERT_TRUE(pollLong(pump, [&] { return fs::is_directory(tunefiles); })) << "no folder for tuning files";
    fs::copy_file(fs::path(KORVANE_FIXTURES_DIR) / "tuning" / "exact_wins_crlf.tun",
                  tunefiles / "Just Seven.tun");
    ASSERT_TRUE(editor.showPage("Voice"));
    auto* saver = editor.find<AM_View_PresetSaver>("KvVCC_MTunN");
    ASSERT_NE(saver, nullptr);
    const auto [x, y] = editor.centre(*saver);
    const std::vector<std::string> items =
        keditor::chooseFromMenuAt(editor.parent, editor.window(), pump, x, y, "Just Seven");
    EXPECT_EQ(std::count(items.begin(), items.end(), "Just Seven"), 1) << items.size() << " items";
    EXPECT_TRUE(pollLong(pump, [&] { return saver->getPresetNameText() == "Just Seven"; }))
        << saver->getPresetNameText();
}

} // namespace
