/*
 * Checks the preset side of the view interface: when a stored preset file is handed to a list, how
 * lists and modules are looked up, and how the engine's state is written for one module or as a
 * patch export. The tests set parameters in a small engine, call the interface, and look at the
 * list, the returned text, the log or standard output. The selector SelMod is shared state: it
 * decides how much the state writer emits, so it has to go back to 0 after use.
 */
#include "gui/AM_View_Interface.h"

#include "ViewInterfaceRig.h"
#include "support/LogCapture.h"
#include "voices/AM_ModMatrixAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kgui::TestPresetList;
using kgui::ViewRig;

namespace {

// Mode starts at 1, not 0, and Gain runs below zero, so an export that forgot to subtract the
// minimum would give other numbers.
void buildPresetModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(&e, "Flt: Filter",
                                      {ktest::floatParam("Cutoff", "Filter Cutoff", 0, 200, 50),
                                       ktest::intParam("Mode", "Filter Mode", 1, 5, 3)}));
    e.addModule(new ktest::TestModule(&e, "Amp: Amplifier", {ktest::floatParam("Gain", "Gain", -10, 10, 0)}));
}

class ViewInterfacePresets : public testing::Test {
protected:
    void setPresetFile(const char* text) {
        const std::int32_t id = rig.vi.idOf("PCore", "PFile");
        // The length counts the closing zero, so an empty name is still sent as one byte.
        rig.engine.setParameterValueComplex(id, text, static_cast<std::int32_t>(std::strlen(text) + 1));
    }
    void set(const char* module, const char* parameter, float v) {
        rig.engine.setParameterValue(rig.vi.idOf(module, parameter), v, false);
    }
    float get(const char* module, const char* parameter) {
        return rig.engine.getParameterValue(rig.vi.idOf(module, parameter), false);
    }
    ViewRig rig{buildPresetModules};
};

} // namespace

TEST_F(ViewInterfacePresets, TheStoredPresetFileIsHandedToTheListOnlyWhileItShowsThePlaceholder) {
    TestPresetList* list = rig.vi.addList("Presets", 0);
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* shown;
        const char* file;
        std::vector<std::string> pending;
        const char* logged;
    };
    // Both kinds of slash end the folder part, and the list gets the file name with its ending
    // while the log shows it without. Any other shown text, or an empty file name, leaves pending
    // empty.
    const Case cases[] = {
        {"...", "Bank/Basses/Deep One.vkp", {"Deep One.vkp"}, "settingpreset to 'Deep One'"},
        {"...", "Leads\\Bright.vkp", {"Bright.vkp"}, "stored preset: 'Leads\\Bright'"},
        {"initialize", "Bank/Pad.vkp", {}, "would normally return here... wrong?"},
        {"My Preset", "Bank/Pad.vkp", {}, "presentPresetChanged - 'My Preset'"},
        {"...", "", {}, "getPresetnameFromState "},
        {"", "Bank/Pad.vkp", {}, "AM_View_Interface::presentPresetChanged - NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " / " + c.file);
        list->current = c.shown;
        list->pending.clear();
        setPresetFile(c.file);
        ktest::LogCapture log;
        rig.vi.presentPresetChanged();
        EXPECT_EQ(list->pending, c.pending);
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
    }
}

TEST_F(ViewInterfacePresets, ListsAreFoundByExactNonEmptyNames) {
    // A list with an empty name does exist here, yet the empty name must not find it.
    rig.vi.addList("", 0);
    TestPresetList* presets = rig.vi.addList("Presets", 0);
    EXPECT_EQ(rig.vi.findPresetList(""), nullptr);
    EXPECT_EQ(rig.vi.findPresetList(nullptr), nullptr);
    EXPECT_EQ(rig.vi.findPresetList("Presets"), presets);
    EXPECT_EQ(rig.vi.findPresetList("presets"), nullptr);
    rig.vi.clearPresetLists();
    EXPECT_EQ(rig.vi.findPresetList("Presets"), nullptr);
}

TEST_F(ViewInterfacePresets, TheTuningListIsMadeOnceAndBoundToItsParameter) {
    ParameterInfo tuning = ktest::intParam("Tun", "Tuning", 0, 12, 0);
    // The list is bound to the id plus one, so 41 shows up as 42 below.
    tuning.ParamID = 41;
    char text[32];
    // A list that could not be made is not remembered as failed: the next call tries again.
    rig.vi.listsCanBeMade = false;
    rig.vi.addTuningMenuItem(text, sizeof text, &tuning);
    EXPECT_STREQ(text, "not applicable");
    rig.vi.listsCanBeMade = true;
    rig.vi.addTuningMenuItem(text, sizeof text, &tuning);
    EXPECT_STREQ(text, "Tuning");
    auto* list = static_cast<TestPresetList*>(rig.vi.findPresetList("Tuning"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, AM_IModulePresetList::kKindTuning);
    EXPECT_EQ(list->bound, 42);
    EXPECT_EQ(rig.vi.lastCount, 12u);
    // Making lists is off again, so this text has to come from the list that already exists.
    rig.vi.listsCanBeMade = false;
    rig.vi.addTuningMenuItem(text, sizeof text, &tuning);
    EXPECT_STREQ(text, "Tuning");
}

TEST_F(ViewInterfacePresets, SelectingAModuleKeepsThePartBeforeTheSlash) {
    ktest::LogCapture log;
    rig.vi.selectModule("Filter/Cutoff", 7);
    EXPECT_TRUE(log.contains("module selected: Filter/Cutoff as Filter"));
    EXPECT_EQ(rig.vi.getSelectedModuleName(), "Filter");
    EXPECT_EQ(rig.vi.getSelectedModule(), rig.engine.findModuleId("Flt"));
    // An unknown name clears the earlier selection, id and name alike, instead of keeping it.
    rig.vi.selectModule("Nowhere", 8);
    EXPECT_EQ(rig.vi.getSelectedModule(), -1);
    EXPECT_EQ(rig.vi.getSelectedModuleName(), "");
    rig.vi.selectModule("Amplifier", 9);
    EXPECT_EQ(rig.vi.getSelectedModule(), rig.engine.findModuleId("Amp"));
    rig.vi.selectModule(nullptr, 0);
    EXPECT_EQ(rig.vi.getSelectedModule(), -1);
}

TEST_F(ViewInterfacePresets, TheStateOfOneModuleIsTheWritersTextOfThatModuleAndReadsBackEqual) {
    // The kind is what limits the export: a module list named after a module yields that module's
    // state.
    rig.vi.addList("Filter", AM_IModulePresetList::kKindModule);
    set("Flt", "Cutoff", 120.0f);
    set("Flt", "Mode", 4.0f);
    set("Amp", "Gain", 3.0f);
    // The message goes to standard output and not to the log, so it is captured here; the capture
    // must be ended before the next one starts.
    testing::internal::CaptureStdout();
    const std::vector<char> state = rig.vi.getStateInfo("Filter");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(state.empty());
    const std::string text(state.begin(), state.end());
    EXPECT_NE(out.find("setting ModuleSelect"), std::string::npos);
    // The selector must be back at 0, or the next state written would again hold a single module.
    EXPECT_FLOAT_EQ(rig.engine.getParameterValue(rig.vi.idOf("PCore", "SelMod"), false), 0.0f);

    // The same text the writer gives with the module selected by hand.
    const std::int32_t select = rig.vi.idOf("PCore", "SelMod");
    rig.engine.setParameterValue(select, static_cast<float>(rig.engine.findModuleId("Flt")), false);
    std::int32_t length = 0;
    const char* written = rig.engine.getStateInfo(&length, 0, nullptr);
    const std::string direct(written, static_cast<std::size_t>(length));
    rig.engine.setParameterValue(select, 0.0f, false);
    EXPECT_EQ(text, direct);
    EXPECT_NE(text.find("Cutoff"), std::string::npos);
    EXPECT_EQ(text.find("Gain"), std::string::npos);

    set("Flt", "Cutoff", 10.0f);
    set("Flt", "Mode", 1.0f);
    set("Amp", "Gain", -5.0f);
    // All three values were moved away first, so Cutoff and Mode can come back only from the
    // state, and Gain keeps -5 because the text does not mention it.
    ASSERT_TRUE(rig.engine.setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), 2));
    EXPECT_FLOAT_EQ(get("Flt", "Cutoff"), 120.0f);
    EXPECT_FLOAT_EQ(get("Flt", "Mode"), 4.0f);
    EXPECT_FLOAT_EQ(get("Amp", "Gain"), -5.0f);

    // The whole state for any other list.
    const std::vector<char> all = rig.vi.getStateInfo("Presets");
    EXPECT_NE(std::string(all.begin(), all.end()).find("Gain"), std::string::npos);
}

TEST_F(ViewInterfacePresets, AModuleStateWithoutItsModuleOrSelectorIsTheWholeState) {
    rig.vi.addList("Nowhere", AM_IModulePresetList::kKindModule);
    rig.vi.addList("Amplifier", AM_IModulePresetList::kKindModule);
    struct Case {
        const char* list;
        const char* hidden;
        const char* printed;
    };
    // The first list names no module of the engine; for the second the module exists but the
    // selector cannot be found. Both fall back to the complete state rather than to an empty one.
    const Case cases[] = {{"Nowhere", "", "getStateInfo Module not found: Nowhere/n"},
                          {"Amplifier", "SelMod", "findParameter ( PCore, SelMod ) FAILED\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        rig.vi.hidden = c.hidden;
        testing::internal::CaptureStdout();
        const std::vector<char> state = rig.vi.getStateInfo(c.list);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.printed), std::string::npos);
        const std::string text(state.begin(), state.end());
        EXPECT_NE(text.find("Cutoff"), std::string::npos);
        EXPECT_NE(text.find("Gain"), std::string::npos);
    }
}

TEST_F(ViewInterfacePresets, ThePatchExportWritesOneValuePerRowAndClosesTheDocument) {
    set("Flt", "Cutoff", 150.0f);
    set("Flt", "Mode", 4.0f);
    set("Amp", "Gain", 30.0f); // beyond the range: the engine limits, the export too
    // A row names module, parameter and the property to write. Cutoff gives 150 / 200 = 0.75, the
    // integer Mode its distance from the minimum, 4 - 1 = 3, and Gain, held at 10, gives (10 + 10)
    // / 20 = 1.
    rig.vi.rows = {{"Flt", "Cutoff", "cutoff"}, {"Flt", "Mode", "mode"}, {"Amp", "Gain", "gain"}};
    std::string xml;
    ASSERT_TRUE(rig.vi.exportPatchXml(xml));
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<JukeboxPatch version=\"1.0\">", 0), 0u);
    EXPECT_NE(xml.find("<Object name=\"custom_properties\">"), std::string::npos);
    EXPECT_NE(xml.find("<Value property=\"cutoff\"  type=\"number\" >\n\t\t\t\t0.750000\n\t\t\t</Value>\n"),
              std::string::npos);
    EXPECT_NE(xml.find("<Value property=\"mode\"  type=\"number\" >\n\t\t\t\t3\n\t\t\t</Value>\n"),
              std::string::npos);
    EXPECT_NE(xml.find("<Value property=\"gain\"  type=\"number\" >\n\t\t\t\t1.000000\n\t\t\t</Value>\n"),
              std::string::npos);
    const std::string closing = "\t\t</Object>\n\t</Properties>\n</JukeboxPatch>";
    EXPECT_EQ(xml.substr(xml.size() - closing.size()), closing);

    // A row the engine lacks is left out; the document still closes and the export says it failed.
    rig.vi.rows = {{"Flt", "Missing", "missing"}, {"Flt", "Mode", "mode"}};
    ktest::LogCapture log;
    // The missing row stands first, so finding the mode row afterwards shows that the export goes
    // on past a failure.
    EXPECT_FALSE(rig.vi.exportPatchXml(xml));
    EXPECT_TRUE(log.contains("can't find Flt:Missing"));
    EXPECT_EQ(xml.find("missing"), std::string::npos);
    EXPECT_NE(xml.find("property=\"mode\""), std::string::npos);
    EXPECT_EQ(xml.substr(xml.size() - closing.size()), closing);
}

TEST(ViewInterfaceMatrices, MatrixModulesAreFoundOnceAndKept) {
    ViewRig rig([](ktest::TestEngine& e) {
        e.addModule(new ktest::TestModule(&e, "MM1: Matrix",
                                          {ktest::intParam("Source", "Source", 0, 8, 0),
                                           ktest::intParam("Via", "Via", 0, 8, 0),
                                           ktest::intParam("Dest1", "Dest 1", -1, 500, -1),
                                           ktest::intParam("Dest2", "Dest 2", -1, 500, -1)}));
        // Source, Via and Dest1 alone do not make a matrix: this module stays out of the targets.
        e.addModule(new ktest::TestModule(&e, "MMx: Not A Matrix",
                                          {ktest::intParam("Source", "Source", 0, 8, 0),
                                           ktest::intParam("Via", "Via", 0, 8, 0),
                                           ktest::intParam("Dest1", "Dest 1", -1, 500, -1)}));
    });
    const auto& first = rig.vi.getModulationTargets();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].getModuleName(), "MM1");
    EXPECT_EQ(first[0].getSlotCount(), 2);
    // Equal addresses show that the second call returns the kept list and does not build another.
    EXPECT_EQ(&rig.vi.getModulationTargets(), &first);
}
