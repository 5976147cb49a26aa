// Presets in the product, through the real CLAP entry under the tests' Xvfb: an installed data
// folder with factory presets in "Local" and the user's in "User", an editor whose skin lists the
// main preset list, the database scanned in the background, a click that loads a preset into the
// engine and names it in the editor and in the host's state, a save into the user's folder, a
// preset the host loads shown in the open editor, and a second instance sharing the database.
#include "ClapTestHost.h"
#include "EditorTestRig.h"

#include "browser/ModulePresetList.h"
#include "controls/AM_View_InfoDisplay.h"
#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_GuiObject.h"
#include "layout/AM_View_EditMenus.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace clappresets {

namespace fs = std::filesystem;
using keditor::HostWindow;
using keditor::pollLong;
using keditor::XWindowId;

constexpr int kWidth = 400, kHeight = 300;
constexpr int kListX = 10, kListY = 44, kRowHeight = 16;

AM_CLAP_Plugin& pluginOf(const ctest::TestHost& host) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin));
}

// The installed layout: the test skin in the data folder, the product's preset folders empty.
struct PresetScene {
    keditor::DataFolder data{false};
    fs::path dataFolder = data.dir / "plug" / "Korvane.data";
    fs::path local = dataFolder / "Presets" / "Korvane";
    fs::path user = dataFolder / "UserPresets" / "Korvane";
    PresetScene() {
        fs::copy_file(fs::path(KORVANE_FIXTURES_DIR) / "skin-presets" / "Scripts" / "Korvane.txt",
                      dataFolder / "Data" / "Scripts" / "Korvane.txt", fs::copy_options::overwrite_existing);
        fs::create_directories(local);
        fs::create_directories(user);
    }
};

// One instance with its editor open in a host window of its own.
struct Instance {
    HostWindow parent{kWidth, kHeight};
    ctest::TestHost host;
    const clap_plugin_gui_t* gui = nullptr;

    Instance() {
        host.offerGui = host.offerFd = true;
        host.create();
        host.activate();
    }
    ~Instance() {
        if (gui) gui->destroy(host.plugin);
    }
    bool openEditor() {
        gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
        if (!gui || !gui->create(host.plugin, CLAP_WINDOW_API_X11, false)) return false;
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.id();
        return gui->set_parent(host.plugin, &window) && gui->show(host.plugin);
    }
    Korvane_AudioMan& engine() const { return *pluginOf(host).getEngine(); }
    AM_AGG_ViewMan* manager() const { return pluginOf(host).getEditor()->getViewMan(); }
    ModulePresetList* presets() const {
        AM_IModulePresetList* list = manager()->getViewInterface()->findPresetList("Presets");
        return list ? list->getPresetModel() : nullptr;
    }
    XWindowId editorWindow() const {
        return static_cast<XWindowId>(
            reinterpret_cast<std::uintptr_t>(pluginOf(host).getEditor()->getHandle()));
    }
    void tick() {
        host.runFds();
        host.runTimers();
    }
    // The database scanned and the selected folder listed.
    bool ready(std::size_t entries) const {
        ModulePresetList* list = presets();
        return list && list->sharedDatabase() && list->sharedDatabase()->impl().scanState() == 6 &&
               list->entries().size() == entries;
    }
    float value(const char* module, const char* parameter) const {
        return engine().getParameterValue(engine().getParameter(module, parameter), false);
    }
    std::string fileParameter() const {
        const auto* text = static_cast<const char*>(
            engine().getParameterValueComplex(engine().getParameter("PCore", "PFile"), false));
        return text ? text : "";
    }
    std::string shownName() const {
        auto* display = dynamic_cast<AM_View_InfoDisplay*>(
            AM_GuiObject::findDescendantByName(manager()->getTopView(), "PresetName"));
        return display ? display->getPresetName() : "<no display>";
    }
    std::string savedState() const {
        std::string bytes;
        clap_ostream_t out{&bytes,
                           [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t {
                               static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(b), n);
                               return static_cast<std::int64_t>(n);
                           }};
        EXPECT_TRUE(host.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(host.plugin, &out));
        return bytes;
    }
};

// The engine's state text with one value changed, as a native preset file holds it.
std::string presetText(Korvane_AudioMan& engine, const char* module, const char* parameter, float value) {
    const std::int32_t id = engine.getParameter(module, parameter);
    const float old = engine.getParameterValue(id, false);
    engine.setParameterValue(id, value, false);
    std::int32_t length = 0;
    const char* state = engine.getStateInfo(&length, 0, nullptr);
    std::string text(state, static_cast<std::size_t>(length));
    engine.setParameterValue(id, old, false);
    return text;
}

// Two values inside the parameter's range, apart from its default.
std::pair<float, float> twoValues(Korvane_AudioMan& engine, const char* module, const char* parameter) {
    const ParameterInfo* info = engine.getParameterInfo(engine.getParameter(module, parameter), false);
    const float span = info->maxValue - info->minValue;
    return {info->minValue + 0.2f * span, info->minValue + 0.7f * span};
}

TEST(ClapPresets, TheEditorBrowsesLoadsAndSavesPresetsAndASecondInstanceSharesTheDatabase) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    PresetScene scene;
    Instance first;
    const auto [low, high] = twoValues(first.engine(), "ENV1", "Atk");
    ktest::writeFile(scene.local / "Slow Bass.vkp", presetText(first.engine(), "ENV1", "Atk", high));
    ktest::writeFile(scene.local / "Quick Pluck.vkp", presetText(first.engine(), "ENV1", "Atk", low));
    ktest::writeFile(scene.user / "Mine.vkp", presetText(first.engine(), "ENV1", "Atk", low));

    ASSERT_TRUE(first.openEditor());
    ASSERT_TRUE(pollLong([&] { first.tick(); }, [&] { return first.ready(2); })) << first.host.joinedLog();
    ModulePresetList& list = *first.presets();
    EXPECT_TRUE(fs::exists(scene.dataFolder / "PresetDatabase" / "Korvane_Presets.presetsdb"));
    std::vector<std::string> names;
    for (const PresetListItem& e : list.entries())
        names.push_back(e.record().name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Quick Pluck", "Slow Bass"}));
    // The tag filter and tagger read the tags of the main list's database.
    EXPECT_EQ(first.manager()->getPresetTagModel(), &list.sharedDatabase()->impl().tagModel());
    // With the database ready, the product's editor runs its image loader (not only tests do).
    EXPECT_TRUE(pollLong([&] { first.tick(); }, [&] { return first.manager()->getImageLoaderStarts() > 0; }));

    // A click on the second row loads it: the engine takes its values, the editor shows its name,
    // and the host's state carries it.
    const std::string clicked = list.entries()[1].record().name;
    const float expected = clicked == "Slow Bass" ? high : low;
    const int dirtyBefore = first.host.dirty;
    first.parent.click(first.editorWindow(), kListX + 40, kListY + kRowHeight + kRowHeight / 2);
    ASSERT_TRUE(pollLong([&] { first.tick(); },
                         [&] { return list.currentName() == clicked && first.shownName() == clicked; }))
        << list.currentName() << " / " << first.shownName();
    EXPECT_NEAR(first.value("ENV1", "Atk"), expected, 1e-4f);
    EXPECT_EQ(first.fileParameter(), clicked + ".vkp");
    EXPECT_EQ(first.savedState().rfind("#pgm=" + clicked + ".vkp\n", 0), 0u);
    EXPECT_GT(first.host.dirty, dirtyBefore);

    // Saved through the editor's save path: into the user's folder, into the database, listed.
    AM_IModulePresetList* main = first.manager()->getViewInterface()->findPresetList("Presets");
    ASSERT_TRUE(main->savePreset("Night Drive"));
    const fs::path saved = scene.user / "Night Drive.vkp";
    EXPECT_TRUE(fs::exists(saved));
    ASSERT_TRUE(
        pollLong([&] { first.tick(); },
                 [&] { return list.sharedDatabase()->impl().findPresetIDForFile(saved).has_value(); }));
    list.selectFolder(list.fileFolderNamed("User"), true);
    ASSERT_TRUE(pollLong([&] { first.tick(); }, [&] { return first.ready(2); }));
    names.clear();
    for (const PresetListItem& e : list.entries())
        names.push_back(e.record().name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mine", "Night Drive"}));

    // A preset the host loads shows in the open editor.
    const auto* load = first.host.ext<clap_plugin_preset_load_final_t>(CLAP_EXT_PRESET_LOAD_FINAL);
    ASSERT_NE(load, nullptr);
    const std::string factory = (scene.local / "Slow Bass.vkp").string();
    ASSERT_TRUE(load->from_location(first.host.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, factory.c_str(),
                                    nullptr));
    ASSERT_TRUE(pollLong([&] { first.tick(); }, [&] { return first.shownName() == "Slow Bass"; }))
        << first.shownName();
    EXPECT_NEAR(first.value("ENV1", "Atk"), high, 1e-4f);

    // A second instance of the process opens the same database file once.
    Instance second;
    ASSERT_TRUE(second.openEditor());
    ASSERT_TRUE(pollLong(
        [&] {
            first.tick();
            second.tick();
        },
        [&] { return second.presets() && second.presets()->sharedDatabase(); }));
    EXPECT_EQ(second.presets()->sharedDatabase().get(), list.sharedDatabase().get());
    std::size_t sameFile = 0;
    for (const auto& db : AM_PresetManager::instance().openDatabases())
        sameFile += db.get() == list.sharedDatabase().get() ? 1 : 0;
    EXPECT_EQ(sameFile, 1u);
    EXPECT_EQ(second.manager()->getPresetTagModel(), first.manager()->getPresetTagModel());
    EXPECT_FALSE(first.parent.screenshot("clap-presets").empty());
}

// The skin-editing switch: off by default, on with KORVANE_SKIN_EDIT=1; a control moved while
// editing is written into the skin's script and comes back at its new place.
struct SkinEditEnvironment {
    explicit SkinEditEnvironment(const char* value) {
        if (value)
            setenv("KORVANE_SKIN_EDIT", value, 1);
        else
            unsetenv("KORVANE_SKIN_EDIT");
    }
    ~SkinEditEnvironment() { unsetenv("KORVANE_SKIN_EDIT"); }
};

AM_ViewControl* panelOf(const Instance& instance) {
    return dynamic_cast<AM_ViewControl*>(
        AM_GuiObject::findDescendantByName(instance.manager()->getTopView(), "Panel"));
}

TEST(ClapSkinEditing, IsOffByDefaultAndOnWithTheSwitchAndAMovedControlIsSavedIntoTheSkin) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::DataFolder data;
    const fs::path script = data.dir / "plug" / "Korvane.data" / "Data" / "Scripts" / "Korvane.txt";
    const std::string original = ktest::readFile(script);
    for (const char* value : {static_cast<const char*>(nullptr), "0"}) {
        SkinEditEnvironment off(value);
        Instance plain;
        ASSERT_TRUE(plain.openEditor());
        EXPECT_FALSE(plain.manager()->isSkinEditing());
        EXPECT_FALSE(plain.manager()->getPluginDescription().skinTools);
        EXPECT_FALSE(plain.manager()->isEditMode());
        // Without the skin tools Escape reaches no edit mode.
        plain.manager()->handleKeyEvent(27, 0);
        EXPECT_FALSE(plain.manager()->isEditMode());
    }
    float movedTo = 0.0f;
    {
        SkinEditEnvironment on("1");
        Instance editing;
        ASSERT_TRUE(editing.openEditor());
        EXPECT_TRUE(editing.manager()->isSkinEditing());
        EXPECT_TRUE(editing.manager()->getPluginDescription().skinTools);
        EXPECT_TRUE(editing.manager()->isEditMode());
        // Escape leaves edit mode and enters it again.
        EXPECT_TRUE(editing.manager()->handleKeyEvent(27, 0));
        EXPECT_FALSE(editing.manager()->isEditMode());
        EXPECT_TRUE(editing.manager()->handleKeyEvent(27, 0));
        EXPECT_TRUE(editing.manager()->isEditMode());
        AM_ViewControl* panel = panelOf(editing);
        ASSERT_NE(panel, nullptr);
        panel->moveBy(15.0f, 0.0f, false, false);
        movedTo = panel->getBounds().x;
        editing.manager()->saveScript();
    }
    EXPECT_NE(ktest::readFile(script), original);
    SkinEditEnvironment off(nullptr);
    Instance reopened;
    ASSERT_TRUE(reopened.openEditor());
    AM_ViewControl* panel = panelOf(reopened);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->getBounds().x, movedTo);
}

// The shipped skin-editing tools: each opens and closes with its key in edit mode, and selecting a
// control fills the inspector with that control.
TEST(ClapSkinEditing, TheShippedToolsOpenWithTheirKeysAndTheInspectorShowsTheSelection) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::DataFolder data;
    fs::copy_file(fs::path(KORVANE_DATA_FOLDER) / "Data" / "Scripts" / "EditorSetup.txt",
                  data.dir / "plug" / "Korvane.data" / "Data" / "Scripts" / "EditorSetup.txt");
    SkinEditEnvironment on("1");
    Instance editing;
    ASSERT_TRUE(editing.openEditor());
    AM_AGG_ViewMan& manager = *editing.manager();
    ASSERT_TRUE(manager.isEditMode());
    auto tool = [&](const char* name) {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(manager.getTopView(), name));
    };
    const struct {
        std::int32_t key;
        const char* pane;
    } tools[] = {
        {'i', "*i*Inspector"}, {'C', "*i*Colours"}, {'k', "editCursorViewPane"}, {'s', "editShapeLabPane"}};
    for (const auto& t : tools) {
        AM_ViewControl* pane = tool(t.pane);
        ASSERT_NE(pane, nullptr) << t.pane;
        EXPECT_FALSE(pane->isVisible(false)) << t.pane << " shows before its key";
        EXPECT_TRUE(manager.handleKeyEvent(t.key, 0)) << t.pane;
        EXPECT_TRUE(pane->isVisible(false)) << t.pane;
        editing.tick();
        EXPECT_TRUE(manager.handleKeyEvent(t.key, 0)) << t.pane;
        EXPECT_FALSE(pane->isVisible(false)) << t.pane;
    }
    // Selecting a control binds the inspector's fields to it.
    AM_ViewControl* panel = panelOf(editing);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(manager.handleKeyEvent('i', 0));
    panel->showColourAndGraphicRiders();
    auto* name = dynamic_cast<AM_View_EditMenus*>(tool("*i*CtrlName"));
    auto* colour = dynamic_cast<AM_View_EditMenus*>(tool("*i*CtrlColour0"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(name->getMode(), AM_View_EditMenus::k_EditmenuMode_Text);
    EXPECT_EQ(name->getOwner(), panel);
    EXPECT_EQ(colour->getMode(), AM_View_EditMenus::k_EditmenuMode_ColourSlot);
    EXPECT_EQ(colour->getOwner(), panel);
    editing.tick();
    // The tools are no part of the skin: saving it writes none of them.
    manager.saveScript();
    const std::string saved =
        ktest::readFile(data.dir / "plug" / "Korvane.data" / "Data" / "Scripts" / "Korvane.txt");
    EXPECT_NE(saved.find("name='Panel'"), std::string::npos);
    EXPECT_EQ(saved.find("*i*"), std::string::npos);
    EXPECT_EQ(saved.find("editCursorViewPane"), std::string::npos);
}

} // namespace clappresets
