// Preset names between the VST2 editor and the host, through the effect record under the tests'
// Xvfb: the installed presets are the host's programs; a preset loaded in the editor's browser
// becomes the program name the host reads, and a program the host chooses shows in the open editor.
#include "EditorTestRig.h"
#include "Vst2Host.h"

#include "browser/ModulePresetList.h"
#include "controls/AM_View_InfoDisplay.h"
#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_GuiObject.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/vst2/AM_VST2_Main.h"
#include "plugin/vst2/AM_VST_Edit.h"
#include "plugin/vst2/AM_VST_Editor.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace vst2presetnames {

namespace fs = std::filesystem;
using keditor::HostWindow;

constexpr int kListX = 10, kListY = 44, kRowHeight = 16;

struct Plugin {
    khost::Vst2Host host{"korvane tests"};
    AM_VST_Edit* edit = nullptr;
    Plugin() {
        host.setEntry(&VSTPluginMain);
        std::string error;
        EXPECT_TRUE(host.create(error)) << error;
        edit = dynamic_cast<AM_VST_Edit*>(AudioEffect::of(host.effect()));
    }
    Korvane_AudioMan& engine() const { return *edit->getEngine(); }
    float attack() const { return engine().getParameterValue(engine().getParameter("ENV1", "Atk"), false); }
    std::string programName() {
        char name[64] = {};
        host.dispatch(effGetProgramName, 0, 0, name);
        return name;
    }
    AM_AGG_ViewMan* manager() const { return edit->getEditor()->getCore().getViewMan(); }
    ModulePresetList* presets() const {
        AM_IModulePresetList* list = manager()->getViewInterface()->findPresetList("Presets");
        return list ? list->getPresetModel() : nullptr;
    }
    std::string shownName() const {
        auto* display = dynamic_cast<AM_View_InfoDisplay*>(
            AM_GuiObject::findDescendantByName(manager()->getTopView(), "PresetName"));
        return display ? display->getPresetName() : "<no display>";
    }
    keditor::XWindowId editorWindow() const {
        return static_cast<keditor::XWindowId>(
            reinterpret_cast<std::uintptr_t>(edit->getEditor()->getCore().getHandle()));
    }
    // Idles the editor until done, with room for a scan under the sanitizers on a busy machine.
    template <typename Done> bool idleUntil(Done&& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            host.dispatch(effEditIdle);
            if (done()) return true;
        }
        return false;
    }
};

// The engine's state with the first envelope's attack at value, as a preset file holds it.
std::string presetWithAttack(Korvane_AudioMan& engine, float value) {
    const std::int32_t id = engine.getParameter("ENV1", "Atk");
    engine.setParameterValue(id, value, false);
    std::int32_t length = 0;
    const char* state = engine.getStateInfo(&length, 0, nullptr);
    return std::string(state, static_cast<std::size_t>(length));
}

TEST(Vst2PresetNames, TheEditorNamesTheHostsProgramAndTheHostsProgramShowsInTheEditor) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::DataFolder data{false};
    const fs::path folder = data.dir / "plug" / "Korvane.data";
    fs::copy_file(fs::path(KORVANE_FIXTURES_DIR) / "skin-presets" / "Scripts" / "Korvane.txt",
                  folder / "Data" / "Scripts" / "Korvane.txt");
    const fs::path local = folder / "Presets" / "Korvane";
    float low = 0.0f, high = 0.0f;
    {
        Plugin maker;
        const ParameterInfo* info =
            maker.engine().getParameterInfo(maker.engine().getParameter("ENV1", "Atk"), false);
        low = info->minValue + 0.2f * (info->maxValue - info->minValue);
        high = info->minValue + 0.7f * (info->maxValue - info->minValue);
        ktest::writeFile(local / "Quick Pluck.vkp", presetWithAttack(maker.engine(), low));
        ktest::writeFile(local / "Slow Bass.vkp", presetWithAttack(maker.engine(), high));
    }
    HostWindow parent{400, 300};
    Plugin vst;
    ASSERT_NE(vst.edit, nullptr);
    ASSERT_EQ(vst.host.effect()->numPrograms, 2);
    ASSERT_EQ(vst.host.dispatch(effEditOpen, 0, 0,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent.id()))),
              1);
    ASSERT_TRUE(vst.idleUntil([&] {
        ModulePresetList* list = vst.presets();
        return list && list->sharedDatabase() && list->sharedDatabase()->impl().scanState() == 6 &&
               list->entries().size() == 2;
    }));
    ModulePresetList& list = *vst.presets();

    // A click on a row of the browser: the host reads its name as the program's and is told.
    const std::string clicked = list.entries()[1].record().name;
    const int displaysBefore = vst.host.updateDisplays();
    parent.click(vst.editorWindow(), kListX + 40, kListY + kRowHeight + kRowHeight / 2);
    ASSERT_TRUE(vst.idleUntil([&] { return vst.programName() == clicked; })) << vst.programName();
    EXPECT_NEAR(vst.attack(), clicked == "Slow Bass" ? high : low, 1e-4f);
    EXPECT_GT(vst.host.updateDisplays(), displaysBefore);

    // The host chooses programs: the open editor names each, and the engine plays it.
    const struct {
        VstIntPtr program;
        const char* name;
        float attack;
    } programs[] = {{1, "Slow Bass", high}, {0, "Quick Pluck", low}};
    for (const auto& p : programs) {
        vst.host.dispatch(effSetProgram, 0, p.program);
        EXPECT_EQ(vst.programName(), p.name);
        EXPECT_NEAR(vst.attack(), p.attack, 1e-4f) << p.name;
        EXPECT_TRUE(vst.idleUntil([&] { return vst.shownName() == p.name && list.currentName() == p.name; }))
            << p.name << ": " << vst.shownName() << " / " << list.currentName();
    }
    vst.host.dispatch(effEditClose);
}

} // namespace vst2presetnames
