// The whole-sound saver over the list "Presets" on a real database: the format menu, the tag pane
// switch, Alt-click saving and stepping, the "Save Preset" dialog, and the settings text through
// the system clipboard in the product that offers it.
#include "PresetSaverRig.h"

#include "presetdb/AM_PresetDatabaseImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using ksaver::SaverEditor;
using ksaver::SaverWindow;
using Saver = AM_View_PresetSaver;

// Reads in binary mode so the bytes are compared exactly as stored. A file that cannot be opened
// yields an empty string.
std::string saverFileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The menu leaves out some formats, so an item's place and its value differ. Command ids count
// places from 20, and the list of shown values turns a place back into a format: "vstpreset" has
// id 22, place 2, and the value at place 2 of {0, 2, 4} is 4.
TEST(AM_View_PresetSaverWholeSound, FormatMenuCarriesEachShownValueAndTheTagPaneSwitch) {
    ktest::LogCapture log;
    kbv::ViewsLibrary lib{2};
    SaverEditor e;
    e.rig.vi.addList("Presets", 0)->model = &lib.list();
    kvc::TestControl* tags = e.rig.add(e.root, {0, 40, 100, 100}, "TagPane");
    tags->setVisible(false, AM_ViewControl::kAllLayers, false);
    Saver* s = e.saver();
    // Connecting the port is enough to pass the parameter's value on: both the saver and the view
    // interface report format 2 before any menu is opened.
    s->connectParameterPort(Saver::kPortFormat, e.rig.param("Fmt", "Form"));
    EXPECT_EQ(s->getCurrentFormat(), 2);
    EXPECT_EQ(e.rig.vi.getPresetSaveFormat(), 2);

    EXPECT_FALSE(s->mouseDown(2, 2, Saver::kSecondary));
    EXPECT_EQ(e.menu(),
              (std::vector<std::string>{"native(off)", "[x]fxp", "vstpreset", "---", "Tag this Patch"}))
        << "nksf and nksfx are left out; native is off while the extension is vkp";
    EXPECT_EQ(s->getFormatMenuValues(), (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(e.item("vstpreset")->id, Saver::commandOf(22));
    EXPECT_EQ(e.item("native")->id, Saver::commandOf(20));

    ASSERT_TRUE(e.choose(s, "vstpreset"));
    EXPECT_FLOAT_EQ(e.value("Fmt", "Form"), 4.0f) << "the item's own value, not 22 - 20 + 0";
    EXPECT_EQ(e.rig.vi.getPresetSaveFormat(), 4);
    EXPECT_EQ(s->getCurrentFormat(), 4);
    EXPECT_TRUE(log.contains("menuCommand_FirstFormat -> 4"));
    // The check mark is worked out when the menu is built, so it takes a new click to see it move
    // to the chosen format.
    s->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(e.menu()[2], "[x]vstpreset");

    // One item serves as a switch, and its title follows the pane's visibility: it opens the
    // hidden pane, then reads "Close Tags" and hides it again.
    ASSERT_TRUE(e.choose(s, "Tag this Patch"));
    EXPECT_TRUE(tags->isVisible(false));
    s->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(e.menu().back(), "Close Tags");
    ASSERT_TRUE(e.choose(s, "Close Tags"));
    EXPECT_FALSE(tags->isVisible(false));

    // State 3 stands for a running scan and 6 for a ready database. The state is put back because
    // the library is still in use until the test ends.
    lib.impl().setScanState(3);
    s->mouseDown(2, 2, Saver::kSecondary);
    EXPECT_EQ(e.menu().back(), "Tag this Patch(off)") << "tags wait for a ready database";
    lib.impl().setScanState(6);
}

// With nothing connected to the format port, the click itself looks up "PForm" and connects it
// before the menu is shown. The previous test connects its own parameter first, and that one stays
// in place.
TEST(AM_View_PresetSaverWholeSound, ASecondaryClickBindsTheCoreFormatParameter) {
    SaverEditor e;
    Saver* s = e.saver();
    EXPECT_EQ(s->getParamInfo(Saver::kPortFormat), nullptr);
    s->mouseDown(2, 2, Saver::kSecondary);
    ASSERT_NE(s->getParamInfo(Saver::kPortFormat), nullptr);
    EXPECT_EQ(std::string(s->getParamInfo(Saver::kPortFormat)->shortName), "PForm");
    EXPECT_EQ(e.rig.viewMan.menusShown, 1);
}

// Alt alone saves, Alt with Shift goes to the next preset and Alt with Control to the previous
// one. Starting on the middle one of three pads leaves room for a step in both directions.
TEST(AM_View_PresetSaverWholeSound, AltClickSavesOverTheCurrentPresetThenShiftAndControlStep) {
    kbv::ViewsLibrary lib{3};
    SaverEditor e;
    e.rig.vi.addList("Presets", 0)->model = &lib.list();
    // With this preference on, a save would be sent to the user folder. Turning it off lets the
    // save land on the loaded file, which is the one checked.
    lib.list().prefs()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].set(false);
    lib.select("\\Local\\Pads");
    ASSERT_NE(lib.main->entry("Pad 001"), nullptr);
    ASSERT_TRUE(lib.list().loadPreset(*lib.main->entry("Pad 001")));
    Saver* s = e.saver();
    // The file is overwritten with a marker after the preset was loaded, so a change in its
    // content can only come from the click.
    ktest::writeFile(lib.pad(1), "stale");
    EXPECT_FALSE(s->mouseDown(2, 2, Saver::kAlt));
    EXPECT_NE(saverFileText(lib.pad(1)), "stale") << "the current sound was saved over the current preset";
    EXPECT_EQ(lib.list().currentName(), "Pad 001");

    s->mouseDown(2, 2, Saver::kAlt | Saver::kShift);
    EXPECT_EQ(lib.list().currentName(), "Pad 002");
    s->mouseDown(2, 2, Saver::kAlt | Saver::kControl);
    EXPECT_EQ(lib.list().currentName(), "Pad 001");

    // The same marker and the same click as before, now during a scan: this time the marker has to
    // survive.
    ktest::writeFile(lib.pad(1), "stale");
    lib.impl().setScanState(3);
    s->mouseDown(2, 2, Saver::kAlt);
    EXPECT_EQ(saverFileText(lib.pad(1)), "stale") << "nothing is saved while the database scans";
    lib.impl().setScanState(6);
}

// In a window with dialogs a plain click opens "Save Preset". The first click, made during a scan,
// must open nothing, and the same click opens the dialog once the database is ready, so only the
// scan state makes the difference.
TEST(AM_View_PresetSaverWholeSound, APlainClickOpensSavePresetWithTheSavePath) {
    kbv::ViewsLibrary lib{2};
    SaverWindow w("Korvane");
    w.vi.addList("Presets", 0)->model = &lib.list();
    lib.select("\\Local\\Pads");
    ASSERT_TRUE(lib.list().loadPreset(*lib.main->entry("Pad 000")));
    Saver* s = w.saver();
    lib.impl().setScanState(3);
    s->mouseDown(2, 2, 0);
    EXPECT_EQ(w.dialogs.open, nullptr) << "not while the database scans";
    lib.impl().setScanState(6);
    EXPECT_FALSE(s->mouseDown(2, 2, 0));
    ASSERT_NE(w.dialogs.open, nullptr);
    // Item 1003 holds the path. It is built from the name of the loaded preset by the list's own
    // makeSavePath, so the dialog and the list agree on the target.
    EXPECT_EQ(w.dialogs.open->items[1003], lib.list().makeSavePath("Pad 000"));
    w.dialogs.open->press(2);
}

// Copies the settings as text, changes the sound, and loads the text back. The text is a "#pgm="
// line with the program name followed by the module's state.
TEST(AM_View_PresetSaverWholeSound, SettingsTextRoundTripsThroughTheClipboardOnlyInDromvale) {
    ktest::LogCapture log;
    SaverWindow w("Dromvale");
    Saver* s = w.saver();
    s->connectParameterPort(Saver::kPortFormat, w.vi.findParameterByName("Fmt", "Form"));
    // An empty title chooses nothing and only records the menu. Loading is greyed at this point,
    // since no settings have been copied yet.
    w.chooseFormatItem(s, "");
    EXPECT_EQ(std::vector<std::string>(w.manager->shown.end() - 2, w.manager->shown.end()),
              (std::vector<std::string>{"Copy current settings to clipboard",
                                        "Load settings from clipboard(off)"}));

    w.setText("PCore", "PFile", "Glass.vkp");
    w.setValue("Osc1", "Lvl", 0.25f);
    w.chooseFormatItem(s, "Copy current settings to clipboard");
    const AM_GuiClipboard::Clipboard& board = w.manager->getClipboard();
    ASSERT_EQ(board.items.size(), 1u);
    const AM_GuiClipboard::Entry* entry =
        board.items[0]->find(AM_GuiClipboard::kSourceText, Saver::kSettingsTextKind);
    ASSERT_NE(entry, nullptr);
    const std::string text(entry->value.begin(), entry->value.end());
    // The name is written without its file extension. This line is 5 + 5 + 1 = 11 characters long,
    // so the state starts at offset 11; it is compared only up to its first zero byte.
    EXPECT_EQ(text.rfind("#pgm=Glass\n", 0), 0u) << text;
    const std::vector<char> state = w.vi.getStateInfo(Saver::kSettingsModule);
    EXPECT_EQ(text.substr(11), std::string(state.data(), strnlen(state.data(), state.size())));

    // Both the level and the file name are moved away from the copied state, so the checks below
    // can pass only if loading restores them.
    w.setValue("Osc1", "Lvl", 0.75f);
    w.setText("PCore", "PFile", "Other.vkp");
    w.chooseFormatItem(s, "Load settings from clipboard");
    EXPECT_FLOAT_EQ(w.value("Osc1", "Lvl"), 0.25f);
    EXPECT_EQ(w.text("PCore", "PFile"), "Glass.vkp");
    EXPECT_EQ(w.vi.names, (std::vector<std::string>{"Glass"}));
}

// Loading needs a text that starts with the program line. An empty clipboard and a text without
// that line fail with different log messages, and neither changes the sound or the program name.
TEST(AM_View_PresetSaverWholeSound, AClipboardTextWithoutTheProgramLineIsRefused) {
    ktest::LogCapture log;
    SaverWindow w("Dromvale");
    Saver* s = w.saver();
    w.manager->getClipboard().items.clear();
    EXPECT_FALSE(s->loadSettingsText());
    EXPECT_TRUE(log.contains("menuCommand_LoadPresetFromClipBoard -> clipboard is empty?"));

    w.setValue("Osc1", "Lvl", 0.75f);
    // The last text looks like a valid state line, but without "#pgm=" before it the value 0.1
    // must not reach the level.
    for (const char* text : {"abc", "", "Lvl=0.1\n"}) {
        SCOPED_TRACE(text);
        auto item = std::make_shared<AM_GuiClipboard::Item>();
        item->addText(Saver::kSettingsTextKind, text);
        w.manager->getClipboard().items = {item};
        EXPECT_FALSE(s->loadSettingsText());
        EXPECT_FLOAT_EQ(w.value("Osc1", "Lvl"), 0.75f);
        EXPECT_TRUE(w.vi.names.empty());
    }
    EXPECT_TRUE(log.contains("clipboard text is no '#pgm=' settings text"));

    auto named = std::make_shared<AM_GuiClipboard::Item>();
    // There is no line break, so the whole rest counts as the name and no state follows. The load
    // still succeeds, the 300 characters are cut to 255, and the level stays as it was.
    named->addText(Saver::kSettingsTextKind, "#pgm=" + std::string(300, 'n'));
    w.manager->getClipboard().items = {named};
    EXPECT_TRUE(s->loadSettingsText()) << "a name without state";
    ASSERT_EQ(w.vi.names.size(), 1u);
    EXPECT_EQ(w.vi.names[0], std::string(255, 'n'));
    EXPECT_FLOAT_EQ(w.value("Osc1", "Lvl"), 0.75f);
}

// "native" is greyed in the earlier test, where the extension is vkp. With fxp it is enabled, and
// comparing the complete menu also proves that the two clipboard items are absent.
TEST(AM_View_PresetSaverWholeSound, OtherProductsOfferNoClipboardAndNativeWhenTheExtensionDiffers) {
    SaverWindow w("Korvane");
    w.vi.setPresetExtension("fxp");
    Saver* s = w.saver();
    s->connectParameterPort(Saver::kPortFormat, w.vi.findParameterByName("Fmt", "Form"));
    w.chooseFormatItem(s, "");
    EXPECT_EQ(w.manager->shown, (std::vector<std::string>{"native", "fxp", "vstpreset"}));
}

} // namespace

namespace {

TEST(AM_View_PresetSaverWholeSound, SaveModuleSettingsOpensSavePresetForTheModule) {
    SaverWindow w("Korvane");
    // The name is set before the port is connected, so the saver shows "Bright" and offers it as
    // the file name in the dialog.
    w.setText("Osc1", "OPre", "Bright");
    auto* s = w.saver();
    s->connectParameterPort(Saver::kPortPreset, w.vi.findParameterByName("Osc1", "OPre"));
    ksaver::ModulePresets presets("Osc 1", {{"Bright.vkp", 25}});
    // Connecting the port created the list, so it can be looked up here. The cast relies on this
    // window making its lists as TestPresetList.
    static_cast<kgui::TestPresetList*>(w.vi.findPresetList("Osc 1"))->model = &presets.list;
    // The answer is stored before the click, because the menu is shown and answered while
    // mouseDown is still running.
    w.manager->answer = "Save Osc 1 Settings";
    s->mouseDown(2, 2, Saver::kSecondary);
    ASSERT_NE(w.dialogs.open, nullptr);
    EXPECT_EQ(w.dialogs.open->items[1003], presets.list.makeSavePath("Bright"));
    w.dialogs.open->press(2);
}

TEST(AM_View_PresetSaverWholeSound, ATuningSaverWithoutATuningListNamesNone) {
    SaverEditor e;
    // Has to be switched off before the saver is made, since that is when it asks for its list.
    // The saver then reports a placeholder name and a null list, so callers of findList must be
    // ready for null.
    e.rig.vi.listsCanBeMade = false;
    AM_View_PresetSaver* s = e.saver("Tun1", "Tun");
    EXPECT_EQ(s->getListName(), "not applicable");
    EXPECT_EQ(s->findList(), nullptr);
}

} // namespace
