// The manager's own preferences, the typed preference access, GUI scale, graphics gamma and the
// MIDI-learn commands.
#include "EditorInitRig.h"
#include "foundation/AM_PreferencesView.h"
#include "graphics/AM_AGG_Context.h"
#include "support/LogCapture.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace viewmanprefstest {

using kinit::InitEditor;

// Flattens each descriptor to "group/key=default", for example "AllViews/KeyControl=NO", so that
// one comparison checks the number, the order and the defaults together. The key and the default
// must not be null, since they are appended as C strings.
std::vector<std::string> keysOf(const std::vector<AM_PreferenceDescriptor>& list) {
    std::vector<std::string> keys;
    for (const auto& d : list)
        keys.push_back(std::string(d.group) + "/" + d.key + "=" + d.defaultValue);
    return keys;
}

TEST(AM_ViewManPrefs, TheDescriptorsInOrderWithDefaults) {
    InitEditor editor;
    std::vector<AM_PreferenceDescriptor> list;
    editor.manager->collectPreferences(list);
    // A single alternative (none here) offers no "DefaultSkin".
    const std::vector<std::string> expected = {
        "AudioPrefs/BaseLatencyBuffer16=YES", "AudioPrefs/SmoothMidiCtrls=LIGHT",
        "AudioPrefs/Control A Default=None",  "AudioPrefs/Control B Default=None",
        "AllViews/Graphics Gamma=neutral",    "All/MouseWheel Raster=YES",
        "AllViews/DefaultUISize=100%",        "AllViews/KeyControl=NO",
        "AllViews/Text Antialiasing=YES",     "AudioPrefs/NKS Auto Map=NO",
        "AudioPrefs/NKS Colour Fit=NO"};
    EXPECT_EQ(keysOf(list), expected);
    // Both arrays run parallel to the expected list. The AudioPrefs rows have kind 3, the AllViews
    // and All rows kind 1; the same numbers are passed as the kind to setPreference further down.
    const int kinds[] = {3, 3, 3, 3, 1, 1, 1, 1, 1, 3, 3};
    const int names[] = {2, 3, 120, 120, 5, 2, 14, 2, 2, 2, 2};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].kind, kinds[i]) << list[i].key;
        EXPECT_EQ(list[i].valueNameCount, names[i]) << list[i].key;
    }
    EXPECT_STREQ(list[2].valueNames[0], "None");
    // The fourteen size names run from index 0 to 13, which matches the scale table, where entry
    // 13 is 2.0.
    EXPECT_STREQ(list[6].valueNames[13], "200%");
}

TEST(AM_ViewManPrefs, RegisteringStoresDefaultsAsksTheEngineAndListens) {
    ktest::LogCapture log;
    InitEditor editor;
    AM_ViewMan& m = *editor.manager;
    // This has to come before registering, because registering fills in defaults and must not
    // overwrite a value that is already there.
    m.setPreference("AllViews", "KeyControl", "YES", 0, 1, false); // a stored value stays
    m.registerViewsPreferences();

    EXPECT_STREQ(editor.pref("AllViews", "KeyControl"), "YES");
    EXPECT_STREQ(editor.pref("AllViews", "Graphics Gamma"), "neutral");
    EXPECT_STREQ(editor.pref("AudioPrefs", "SmoothMidiCtrls"), "LIGHT");
    const AM_PreferenceRecord* record =
        m.getPreferencesView()->getSetupPreferences("AllViews", "DefaultUISize", 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->valueNameCount, 14);
    EXPECT_EQ(record->descriptorState, 2);

    // The interface records a message as "target|command|argument". The six AudioPrefs keys are
    // asked for in descriptor order, while the GUI preferences cause no request.
    const std::vector<std::string> asked = {"AudioMan|COM_REQUEST_AUDIO_PREF|BaseLatencyBuffer16",
                                            "AudioMan|COM_REQUEST_AUDIO_PREF|SmoothMidiCtrls",
                                            "AudioMan|COM_REQUEST_AUDIO_PREF|Control A Default",
                                            "AudioMan|COM_REQUEST_AUDIO_PREF|Control B Default",
                                            "AudioMan|COM_REQUEST_AUDIO_PREF|NKS Auto Map",
                                            "AudioMan|COM_REQUEST_AUDIO_PREF|NKS Colour Fit"};
    EXPECT_EQ(editor.vi.coms, asked);

    // A change of an audio preference goes to the engine; one the engine reported does not.
    editor.vi.coms.clear();
    m.setPreference("AudioPrefs", "SmoothMidiCtrls", "OFF", 0, 3, false);
    EXPECT_EQ(editor.vi.coms, std::vector<std::string>{"AudioMan|COM_SET_AUDIO_PREF|SmoothMidiCtrls:OFF"});
    // The record is emptied so that an echo of the report below would show. Sending a reported
    // value back to the engine would return its own news to it as a command.
    editor.vi.coms.clear();
    m.receiveCom("COM_AUDIO_PREF_STATE_REPORT", "SmoothMidiCtrls:SMOOTH");
    EXPECT_STREQ(editor.pref("AudioPrefs", "SmoothMidiCtrls"), "SMOOTH");
    EXPECT_TRUE(editor.vi.coms.empty());
    // The engine's own spelling of a listed value is the list's; anything else stays as reported.
    const struct {
        const char* report;
        const char* stored;
    } reports[] = {{"Control A Default:none", "None"},
                   {"Control B Default:cc 11 expression", "CC 11 Expression"},
                   {"Control A Default:CC 2 Breath", "CC 2 Breath"},
                   {"Control A Default:Nonesuch", "Nonesuch"}};
    for (const auto& r : reports) {
        m.receiveCom("COM_AUDIO_PREF_STATE_REPORT", r.report);
        // Takes the text before the colon as the key, so "Control A Default:none" gives "Control A
        // Default". The row must contain a colon, since strchr would otherwise return null as the
        // end of the range.
        const std::string key(r.report, std::strchr(r.report, ':'));
        EXPECT_STREQ(editor.pref("AudioPrefs", key.c_str()), r.stored) << r.report;
    }
    EXPECT_TRUE(editor.vi.coms.empty());
    // A GUI preference nobody listens to is just stored.
    m.setPreference("AllViews", "KeyControl", "NO", 0, 1, false);
    EXPECT_TRUE(editor.vi.coms.empty());

    m.unregisterViewsPreferenceListeners();
    EXPECT_TRUE(log.contains("unregister ViewMan:AudioPrefs:'SmoothMidiCtrls' from prefs"));
    EXPECT_TRUE(log.contains("unregister ViewMan:AllViews:'Graphics Gamma' from prefs"));
    // KeyControl was stored but had no listener, so there is nothing to unregister for it.
    EXPECT_FALSE(log.contains("'KeyControl' from prefs"));
    // The stored value is "SMOOTH" at this point, so "OFF" is a real change, and the silence shows
    // that the listener is gone.
    m.setPreference("AudioPrefs", "SmoothMidiCtrls", "OFF", 0, 3, false);
    EXPECT_TRUE(editor.vi.coms.empty());
}

// Counts reloads of the graphics.
class ReloadGraphic : public kviewman::PlainGraphic {
public:
    using PlainGraphic::PlainGraphic;
    // Counts the call and then goes to AM_Graphic::reload by name, which bypasses any override in
    // PlainGraphic.
    bool reload(bool withSiblings) override {
        ++reloads;
        return AM_Graphic::reload(withSiblings);
    }
    int reloads = 0;
};

TEST(AM_ViewManPrefs, AGammaChangeReloadsTheGraphicsAndRedraws) {
    InitEditor editor;
    AM_ViewMan& m = *editor.manager;
    auto* graphic = new ReloadGraphic(&m, "Knob", 0);
    m.addGraphic(graphic);
    m.registerViewsPreferences();
    // The redraw count is taken after registering, so the difference checked below belongs to the
    // gamma change. The reload counter starts at zero before registering, so a total of 1 also
    // rules out an extra reload while the default is stored.
    const int redraws = editor.manager->fullRedraws;
    m.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, false);
    EXPECT_EQ(graphic->reloads, 1);
    EXPECT_EQ(editor.manager->fullRedraws, redraws + 1);
}

// The value may be a name or a number. The rows give "brighter" as 0 and "dark" as 3; absent or
// unusable text reads as 2, the neutral setting, with an alert. The two alerts differ: "value
// undefined" for a missing preference, "undefined value" for one that cannot be used. The row "3x"
// shows that a leading digit is not enough.
TEST(AM_ViewManPrefs, GammaReadsNamesAndNumbers) {
    const struct {
        const char* stored;
        int gamma;
        const char* alert;
    } cases[] = {
        {nullptr, 2, "ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined"},
        {"3", 3, nullptr},
        {"dark", 3, nullptr},
        {"brighter", 0, nullptr},
        {"0", 0, nullptr},
        {"7", 2, "ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value"},
        {"-1", 2, "ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value"},
        {"3x", 2, "ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value"},
    };
    for (const auto& c : cases) {
        // A fresh capture and editor for each row keep one row's alert or stored value out of the
        // next.
        ktest::LogCapture log;
        InitEditor editor;
        if (c.stored) editor.manager->setPreference("AllViews", "Graphics Gamma", c.stored, 0, 1, false);
        EXPECT_EQ(editor.manager->getGraphicsGamma(), c.gamma) << (c.stored ? c.stored : "(absent)");
        // Valid rows must log no alert at all, including "0", which is a legal setting and not a
        // failed parse.
        EXPECT_EQ(log.contains("ALERT!"), c.alert != nullptr);
        if (c.alert) {
            EXPECT_TRUE(log.contains(c.alert));
        }
    }
}

TEST(AM_ViewManPrefs, SettingGammaStoresItsNameOnce) {
    ktest::LogCapture log;
    InitEditor editor;
    AM_ViewMan& m = *editor.manager;
    auto* graphic = new ReloadGraphic(&m, "Knob", 0);
    m.addGraphic(graphic);
    // The value 9 is outside the five settings and is replaced by 2, so "neutral" is stored and
    // the graphics reload once.
    m.setGraphicsGamma(9);
    EXPECT_TRUE(log.contains("inGamma 9"));
    EXPECT_STREQ(editor.pref("AllViews", "Graphics Gamma"), "neutral");
    EXPECT_TRUE(log.contains("graphics Gamma neutral"));
    EXPECT_TRUE(log.contains("RELOAD INITIATED"));
    EXPECT_EQ(graphic->reloads, 1);

    // The replaced value counts as the current one, so asking for 2 now is no change: it is
    // logged, and the reload count stays at 1.
    m.setGraphicsGamma(2);
    EXPECT_TRUE(log.contains("inGamma == graphicsGamma - 2"));
    EXPECT_EQ(graphic->reloads, 1);
    m.setGraphicsGamma(4);
    EXPECT_STREQ(editor.pref("AllViews", "Graphics Gamma"), "darker");
    EXPECT_EQ(m.getGraphicsGamma(), 4);
}

TEST(AM_ViewManPrefs, TypedReadsStoreAbsentDefaults) {
    InitEditor editor;
    AM_ViewMan& m = *editor.manager;
    // The fourth argument is the default. An absent key returns it and also stores it as text, so
    // 7 becomes "7"; once "12" is stored, the same default is ignored.
    EXPECT_EQ(m.readIntPreference("AllViews", "Count", 0, 7, 1), 7);
    EXPECT_STREQ(editor.pref("AllViews", "Count"), "7");
    m.setPreference("AllViews", "Count", "12", 0, 1, false);
    EXPECT_EQ(m.readIntPreference("AllViews", "Count", 0, 7, 1), 12);
    EXPECT_FLOAT_EQ(m.readFloatPreference("AllViews", "Ratio", 0, 0.5f, 1), 0.5f);
    // The stored text has six decimals, so 0.5 is written as "0.500000".
    EXPECT_STREQ(editor.pref("AllViews", "Ratio"), "0.500000");
    EXPECT_STREQ(m.readTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1), "YES");
    EXPECT_STREQ(editor.pref("AllViews", "Text Antialiasing"), "YES");
}

// Counts message 75.
class BoundsListener : public kvm::PaintControl {
public:
    using PaintControl::PaintControl;
    // Message 75 is counted and goes no further; the other kinds pass on to PaintControl, so the
    // control otherwise behaves as usual.
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind == 75)
            ++boundsMessages;
        else
            PaintControl::receiveMessage(sender, kind, index, data);
    }
    int boundsMessages = 0;
};

TEST(AM_ViewManPrefs, ScaleResizesContextAndEditorAndTellsEveryObject) {
    InitEditor editor;
    // The odd size makes the rounding visible: 301 * 1.5 = 451.5 and 201 * 1.5 = 301.5 must come
    // out as 451 and 301, so fractions are cut off.
    editor.manager->initialize(AM_Rect{0, 0, 301, 201});
    editor.addTop(301, 201);
    auto* child = new BoundsListener(editor.manager.get(), "Child", {0, 0, 10, 10}, 0xFFFFFFFFu);
    editor.top->addChild(child, AM_ViewControl::kAllLayers, false);

    // Requests are held between 0.7 and 2.0, so 5.0 keeps 2.0, and 0.1 and 0.0 keep 0.7. NAN fails
    // ordered comparisons, so a plain range check would let it through; it has to end as 1.0. No
    // two neighbouring rows keep the same scale, so each row is a real change, which the message
    // and redraw counts below rely on.
    const struct {
        float asked, kept;
        int width, height;
    } cases[] = {
        {1.5f, 1.5f, 451, 301}, {2.0f, 2.0f, 602, 402}, {0.7f, 0.7f, 210, 140}, {5.0f, 2.0f, 602, 402},
        {0.1f, 0.7f, 210, 140}, {NAN, 1.0f, 301, 201},  {0.0f, 0.7f, 210, 140},
    };
    int messages = 0;
    for (const auto& c : cases) {
        const int redraws = editor.manager->fullRedraws;
        editor.manager->setGuiScale(c.asked);
        EXPECT_FLOAT_EQ(editor.manager->getGuiScale(), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(editor.manager->getInverseGuiScale(), 1.0f / c.kept);
        EXPECT_EQ(editor.vi.windowSizes.back(), std::make_pair(c.width, c.height)) << c.asked;
        AM_AGG_Context& context = editor.manager->getWindowContext();
        EXPECT_EQ(context.getWidth(), c.width);
        EXPECT_EQ(context.getHeight(), c.height);
        // The expected count grows by one per row and is not reset, so a doubled or missing
        // message in one row shows up at once.
        EXPECT_EQ(child->boundsMessages, ++messages);
        EXPECT_EQ(editor.manager->fullRedraws, redraws + 1);
    }
}

// Entries rise in steps of 0.1 from 0.7, so entry 3 is 1.0 and entry 8 is 1.5. The two directions
// fail differently: an index past the end, 14, gives 1.0, while a scale that is not in the table
// gives -1 and is not pulled to the nearest entry.
TEST(AM_ViewManPrefs, ScaleTableEntries) {
    EXPECT_FLOAT_EQ(AM_ViewMan::scaleOfEntry(0), 0.7f);
    EXPECT_FLOAT_EQ(AM_ViewMan::scaleOfEntry(3), 1.0f);
    EXPECT_FLOAT_EQ(AM_ViewMan::scaleOfEntry(13), 2.0f);
    EXPECT_FLOAT_EQ(AM_ViewMan::scaleOfEntry(14), 1.0f);
    EXPECT_EQ(AM_ViewMan::entryOfScale(1.5f), 8);
    EXPECT_EQ(AM_ViewMan::entryOfScale(0.7f), 0);
    EXPECT_EQ(AM_ViewMan::entryOfScale(2.0f), 13);
    EXPECT_EQ(AM_ViewMan::entryOfScale(2.5f), -1);
}

TEST(AM_ViewManPrefs, MidiLearnCommandsWriteTheirRecords) {
    using Pair = std::pair<std::int32_t, std::int32_t>;
    InitEditor editor;
    AM_ViewMan& m = *editor.manager;
    // This is a reference to the interface's record, so back() and size() follow the commands as
    // they are sent.
    auto& sent = editor.vi.midi;

    m.setMidiLearnParameter(12);
    // A pair is the parameter id and a command number: 1 sets the target, 3 adds one, 0 removes an
    // assignment and 4 clears them. Cancelling is sent as a set with id -1.
    EXPECT_EQ(sent.back(), Pair(12, 1));
    EXPECT_TRUE(m.isMidiLearnTarget(12));
    EXPECT_EQ(m.getMidiLearnTargetCount(), 1);

    // Target 12 is already held, so ids 20 to 26 fill the list to eight and 27 is the one left
    // out.
    for (int id = 20; id < 28; ++id)
        m.addMidiLearnParameter(id);
    EXPECT_EQ(sent.back(), Pair(27, 3));
    // The ninth target is sent but not kept: the engine's list holds eight as well.
    EXPECT_EQ(m.getMidiLearnTargetCount(), 8);
    EXPECT_TRUE(m.isMidiLearnTarget(26));
    EXPECT_FALSE(m.isMidiLearnTarget(27));

    m.cancelMidiLearn();
    EXPECT_EQ(sent.back(), Pair(-1, 1));
    EXPECT_EQ(m.getMidiLearnTargetCount(), 0);
    m.setMidiLearnParameter(5);
    // Removing an assignment also drops the parameter from the learn targets, so the local list
    // does not keep waiting for it.
    m.removeMidiAssignment(5);
    EXPECT_EQ(sent.back(), Pair(5, 0));
    EXPECT_FALSE(m.isMidiLearnTarget(5));
    m.setMidiLearnParameter(6);
    m.clearMidiAssignments();
    EXPECT_EQ(sent.back(), Pair(0, 4));
    EXPECT_EQ(m.getMidiLearnTargetCount(), 0);
    // The total is 1 set, 8 adds, 1 cancel, then a set and a remove, then a set and a clear: 14
    // pairs.
    EXPECT_EQ(sent.size(), 14u);

    // Local-only changes send nothing.
    m.setMidiLearnTarget(9);
    EXPECT_TRUE(m.isMidiLearnTarget(9));
    m.clearMidiLearnTargets();
    EXPECT_FALSE(m.isMidiLearnTarget(9));
    EXPECT_EQ(sent.size(), 14u);
}

TEST(AM_ViewManPrefs, WithoutMidiCTheCommandsDoNothing) {
    InitEditor editor;
    // With the receiver gone, the five commands must neither fail nor reach the record, and no
    // learn target may be left afterwards.
    editor.vi.remove("MidiC");
    AM_ViewMan& m = *editor.manager;
    m.setMidiLearnParameter(3);
    m.addMidiLearnParameter(4);
    m.cancelMidiLearn();
    m.removeMidiAssignment(3);
    m.clearMidiAssignments();
    EXPECT_TRUE(editor.vi.midi.empty());
    EXPECT_EQ(m.getMidiLearnTargetCount(), 0);
}

TEST(AM_ViewManPrefs, LoadsTheAssignmentFileIntoTheInstanceMap) {
    ktest::LogCapture log;
    InitEditor editor;
    const AM_ProductRecord p = kviewman::product();
    // The path is built from the rig's product record. The row can arrive in the manager's map
    // only if loadMidiAssignFile reads this same file.
    const auto path = MidiAssignMap::getFilePath(p.maker.c_str(), p.component.c_str(), p.product.c_str());
    // The path is optional and is dereferenced below, so the test stops here when there is none.
    ASSERT_TRUE(path);
    MidiAssignMap written;
    MidiAssignPage page;
    // Copies at most one character less than the field holds, which leaves its last byte
    // untouched.
    std::strncpy(page.name, "Main", sizeof page.name - 1);
    page.id = 1;
    written.appendPage(page);
    MidiAssignment row;
    row.channel = 1;
    row.controller = 74;
    row.parameter = -1;
    row.mode = 1;
    written.appendAssignment(row);
    ASSERT_TRUE(MidiAssignMap::writeFile(*path, written, nullptr));

    editor.manager->loadMidiAssignFile();
    MidiAssignMap* map = editor.manager->getMidiAssignMap();
    ASSERT_NE(map, nullptr);
    // The count is of assignment rows, so the page written along with the row does not add to it.
    EXPECT_EQ(map->getNumberOfMIDIassigns(), 1);
    EXPECT_FALSE(log.contains("ERROR: Can't load MIDI assign file."));
}

} // namespace viewmanprefstest
