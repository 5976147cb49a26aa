/*
 * Pins down how an audio preference record is filled, read and changed, and how MIDI assign
 * commands sent to it reach its map. A product record decides the starting entries, an extractor
 * writes texts from a preference file into them, and a table hands out one record per product. The
 * record also holds a MIDI assign map, made on first request by the factory passed in. The fixture
 * in the second half sends text commands through receiveCom and follows them to the map's rows,
 * the file in the support folder and the messages given to the intercom.
 */
#include "foundation/AM_PreferencesAudio.h"

#include "support/FakeInterCom.h"
#include "support/LogCapture.h"
#include "support/MidiAssignFixture.h"
#include "support/TempDir.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Maker and component are fixed, so two records built here differ by product name and the two
// flags alone.
AM_ProductRecord product(const char* name, bool first, bool modSources) {
    AM_ProductRecord p;
    p.maker = "tavr";
    p.component = "Korvane";
    p.product = name;
    p.firstDefinitionFlag = first;
    p.hasModSources = modSources;
    return p;
}

// Joins key and value name as "key=name" in item order, so one comparison checks which entries
// exist, their order and their selected values.
std::vector<std::string> audioItemTexts(const AM_PreferencesAudio& prefs) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < prefs.getItemCount(); ++i)
        out.push_back(std::string(prefs.getItem(i)->getKey()) + "=" + prefs.getItem(i)->getName());
    return out;
}

// Walks the static value list of a preference class without needing a record, and pairs the shown
// name with the stored number, as in "LIGHT=1".
template <typename Cls> std::vector<std::string> audioValueTexts() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Cls::valueCount(); ++i)
        out.push_back(std::string(Cls::value(i).getName()) + "=" + std::to_string(Cls::value(i).getValue()));
    return out;
}

using AudioTexts = std::vector<std::string>;

// A map that only counts itself: the records hold whatever map the factory they are handed makes.
class CountedAssignMap : public AM_IMidiAssignMap {
public:
    // live follows the maps that exist now, while made is not lowered by the destructor, so a map
    // that was made twice and released twice would still show up.
    CountedAssignMap() {
        ++live;
        ++made;
    }
    ~CountedAssignMap() override { --live; }
    // The edits refuse and the file write reports failure, because the tests that use this class
    // look at creation and release, not at rows.
    LineEdit replaceAssignmentLine(int32_t, const char*, AM_IParameterProvider*) override {
        return LineEdit::kRefused;
    }
    LineEdit appendAssignmentLine(const char*, AM_IParameterProvider*) override { return LineEdit::kRefused; }
    bool removeAssignmentAt(int32_t) override { return false; }
    bool writeToFile(const std::filesystem::path&, AM_IParameterProvider*) override { return false; }
    // Hands out a raw pointer from new; the record that calls this factory takes over the
    // ownership and has to delete the map.
    static AM_IMidiAssignMap* make() { return new CountedAssignMap; }
    static inline int live = 0;
    static inline int made = 0;
};

} // namespace

TEST(AM_PreferencesAudio, NewRecordHoldsTheDefaultsOfItsProductKind) {
    // Both flags are set here and both cleared below, so the two cases show the combined effect:
    // the Control defaults appear with the flags, RT Latency Compensation without them.
    AM_PreferencesAudio both(product("Korvane", true, true));
    EXPECT_EQ(audioItemTexts(both),
              (AudioTexts{"SmoothMidiCtrls=LIGHT", "BaseLatencyBuffer16=YES", "Control A Default=CC 2 Breath",
                          "Control B Default=CC 11 Expression"}));
    EXPECT_EQ(both.findPreference("RT Latency Compensation"), nullptr);
    EXPECT_EQ(both.findPreference("SmoothMidiCtrls")->getValue(), 1);
    // The stored value of a controller default is the controller number itself, so "CC 11
    // Expression" gives 11.
    EXPECT_EQ(both.findPreference("Control B Default")->getValue(), 11);

    AM_PreferencesAudio neither(product("Other", false, false));
    EXPECT_EQ(audioItemTexts(neither),
              (AudioTexts{"SmoothMidiCtrls=LIGHT", "BaseLatencyBuffer16=YES", "RT Latency Compensation=NO"}));
    EXPECT_STREQ(neither.getName(), "Preferences");
}

TEST(AM_PreferencesAudio, PreferenceTextIsKeyColonValue) {
    AM_PreferencesAudio prefs(product("Korvane", true, true));
    char buffer[128] = "untouched";
    ASSERT_TRUE(prefs.getPreferenceText("SmoothMidiCtrls", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "SmoothMidiCtrls:LIGHT");
    // Eight bytes leave room for seven characters and the closing NUL, so the text is cut to
    // "SmoothM". Truncation still counts as success.
    char tiny[8];
    ASSERT_TRUE(prefs.getPreferenceText("SmoothMidiCtrls", tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "SmoothM");
    char other[16] = "untouched";
    // A key the record does not hold gives false and leaves the caller's buffer as it was, so
    // callers must check the result before using the text.
    EXPECT_FALSE(prefs.getPreferenceText("Number Of Threads", other, sizeof other));
    EXPECT_STREQ(other, "untouched");
}

TEST(AM_PreferencesAudio, ValueClassesOfferTheirValuesInOrder) {
    EXPECT_EQ(audioValueTexts<MidiControlSmoothing>(), (AudioTexts{"OFF=0", "LIGHT=1", "SMOOTH=2"}));
    EXPECT_EQ(audioValueTexts<BaseLatency>(), (AudioTexts{"NO=0", "YES=1"}));
    EXPECT_EQ(audioValueTexts<OutputClipperThreshold>(),
              (AudioTexts{"-6 dB=0", "0 dB=1", "6 dB=2", "12 dB=3"}));
    EXPECT_EQ(audioValueTexts<OutputClipperAlgorithm>(),
              (AudioTexts{"Bypass=0", "Hard=1", "Medium=2", "Soft=3"}));
    EXPECT_EQ(audioValueTexts<XY_AutoSetup>(), (AudioTexts{"never=0", "on load=1", "if empty=2"}));
    // The thread counts start at 2, so position and value differ: value(0) holds 2 and value(6)
    // holds 8. Code that stores a position instead of the value would be off by two.
    EXPECT_EQ(audioValueTexts<Multicore_NumberOfThreads>(),
              (AudioTexts{"2=2", "3=3", "4=4", "5=5", "6=6", "7=7", "8=8"}));
    // The engine index is separate from the value: these entries sit at position 0 and still give
    // 4, 1 and -1.
    EXPECT_EQ(MidiControlSmoothing::value(0).getEngineIndex(), 4);
    EXPECT_EQ(BaseLatency::value(0).getEngineIndex(), 1);
    EXPECT_EQ(HQ_On_By_Default::value(0).getEngineIndex(), -1);
    EXPECT_STREQ(Sleepy_On_By_Default::value(1).getKey(), "Sleepy Default");
    // 120 entries cover positions 0 to 119, with "none" in the place of controller 0. Position 64
    // holds value 64.
    ASSERT_EQ(ControlADefaultCC::valueCount(), 120);
    EXPECT_STREQ(ControlADefaultCC::value(0).getName(), "none");
    EXPECT_STREQ(ControlBDefaultCC::value(64).getName(), "CC 64 Sustain");
    EXPECT_EQ(ControlBDefaultCC::value(64).getValue(), 64);
}

TEST(AM_PreferencesAudio, FileValuesSelectExactTextsOnly) {
    AM_PreferencesAudio prefs(product("Korvane", true, true));
    AudioPreferenceExtractor extractor(prefs);
    ktest::LogCapture log;
    // Matching is case sensitive: "smooth" is not "SMOOTH", so the entry keeps its default LIGHT
    // and the miss is logged.
    extractor.setPreference("AudioPrefs", "SmoothMidiCtrls", "smooth", 0, 3, false);
    EXPECT_STREQ(prefs.findPreference("SmoothMidiCtrls")->getName(), "LIGHT");
    EXPECT_TRUE(log.contains("didn't find matching preference value for \"smooth\""));
    extractor.setPreference("AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3, false);
    EXPECT_EQ(prefs.findPreference("SmoothMidiCtrls")->getValue(), 2);
    // A key that is absent from the record is logged and dropped; loading a file does not add
    // entries.
    extractor.setPreference("AudioPrefs", "HQ Default", "YES", 0, 3, false);
    EXPECT_TRUE(log.contains("didn't find matching preference for \"HQ Default\""));
    // OFF is a text this preference knows and would give 0, so the value staying at 2 shows that
    // the call was dropped.
    extractor.setPreference("AllViews", "SmoothMidiCtrls", "OFF", 0, 0, false); // not an audio kind
    EXPECT_EQ(prefs.findPreference("SmoothMidiCtrls")->getValue(), 2);

    // The editor offers "None"; the stored vocabulary says "none": both mean no controller.
    extractor.setPreference("AudioPrefs", "Control A Default", "None", 0, 3, false);
    EXPECT_EQ(prefs.findPreference("Control A Default")->getValue(), 0);
    // Both Control entries share the same texts, yet setting A to 64 must leave B at its default
    // 11.
    extractor.setPreference("AudioPrefs", "Control A Default", "CC 64 Sustain", 0, 3, false);
    EXPECT_EQ(prefs.findPreference("Control A Default")->getValue(), 64);
    EXPECT_EQ(prefs.findPreference("Control B Default")->getValue(), 11);
}

TEST(AM_PreferencesAudio, RecordsFromThePreferenceFile) {
    ktest::TempDir dir;
    // The AllViews line comes last and says YES. If its kind were ignored, it would turn the NO of
    // the line before back into YES, and the check for 0 would fail.
    ktest::writeFile(dir / "com.tavr.Korvane.Preferences.txt",
                     "V_PROPERTY name='Author' id='0' value='x'\n"
                     "V_PROPERTY name='Preference' id='0' value='AudioPrefs:BaseLatencyBuffer16:NO'\n"
                     "V_PROPERTY name='Preference' id='0' value='AllViews:BaseLatencyBuffer16:YES'\n");
    AM_PreferencesAudio prefs(product("Korvane", true, true));
    AudioPreferenceExtractor extractor(prefs);
    AM_Preferences::loadPreferences(dir.path(), product("Korvane", true, true), extractor);
    // The default is YES, so a 0 here can only have come from the file.
    EXPECT_EQ(prefs.findPreference("BaseLatencyBuffer16")->getValue(), 0);
}

TEST(AM_PreferencesAudioTable, OneRecordPerProductAndAtMost32) {
    AM_PreferencesAudioTable table;
    ktest::LogCapture log;
    AM_PreferencesAudio* first = table.obtain(product("P0", true, true));
    ASSERT_NE(first, nullptr);
    // Asking again for P0 with other flags returns the existing record, so the flags given on the
    // first call are the ones that count.
    EXPECT_EQ(table.obtain(product("P0", false, false)), first);
    // With P0 already present, P1 to P31 bring the table to exactly 32 records.
    for (int i = 1; i < 32; ++i)
        EXPECT_NE(table.obtain(product(("P" + std::to_string(i)).c_str(), true, true)), nullptr);
    // The 33rd product gets a null pointer, so callers of obtain must be ready for null.
    EXPECT_EQ(table.obtain(product("P32", true, true)), nullptr);
    EXPECT_TRUE(log.contains("ERROR more than 32 P32 AM_PreferencesAudio instances!"));
    // A full table still finds the products it already holds, here the last one let in.
    EXPECT_EQ(table.obtain(product("P31", true, true))->getProductName(), std::string("P31"));
}

TEST(AM_PreferencesAudio, MakesItsMapOnceWithTheGivenFactoryAndReleasesIt) {
    // The counters are static and outlive a test, so made is reset before it is compared with 1.
    CountedAssignMap::made = 0;
    {
        AM_PreferencesAudio prefs(product("Korvane", true, true));
        // The plain getter does not create a map; it gives null until getOrCreateMidiAssignMap has
        // run.
        EXPECT_EQ(prefs.getMidiAssignMap(), nullptr);
        AM_IMidiAssignMap& first = prefs.getOrCreateMidiAssignMap(&CountedAssignMap::make);
        // The second call returns the same object without running the factory, which is why made
        // stays at 1.
        EXPECT_EQ(&prefs.getOrCreateMidiAssignMap(&CountedAssignMap::make), &first);
        EXPECT_EQ(prefs.getMidiAssignMap(), &first);
        EXPECT_EQ(CountedAssignMap::made, 1);
        EXPECT_EQ(CountedAssignMap::live, 1);
    }
    // The inner block has ended, so the record's destructor has run and must have deleted its map.
    EXPECT_EQ(CountedAssignMap::live, 0);

    // A new record is needed because the earlier one held a counted map. find sees the map that
    // obtain made, and a second obtain gives the same one.
    AM_PreferencesAudio prefs(product("Korvane", true, true));
    MidiAssignMap& real = MidiAssignMap::obtain(prefs);
    EXPECT_EQ(MidiAssignMap::find(prefs), &real);
    EXPECT_EQ(&MidiAssignMap::obtain(prefs), &real);
}

// Gives each test a record with its own temporary folder, a provider that knows the fixture's
// parameters, an intercom that keeps what it is sent, and the record's map. Commands go in through
// prefs, results are read from map, file() and intercom.sent.
class AssignCommands : public testing::Test {
protected:
    void SetUp() override {
        ktest::addFixtureInstrument(provider);
        prefs.setSupportFolder(dir.path());
        // Kept so tests can look at the rows directly. The map is obtained through prefs and not
        // deleted here.
        map = &MidiAssignMap::obtain(prefs);
    }
    std::string file() { return ktest::readFile(dir / "com.tavr.Korvane.midiassign.txt"); }
    // The four messages expected after one change, in sending order: three carry the new change
    // count, the last goes to the host and has no count.
    std::vector<std::string> updateMessages(int32_t count) {
        std::string n = std::to_string(count);
        return {"Preferences|MIDI_ASSIGN_MAP_CHANGED|" + n, "MidiLearnPane|MIDI_ASSIGN_MAP_CHANGED|" + n,
                "MidiAssignMenu|MIDI_ASSIGN_MAP_CHANGED|" + n, "host|1|191|0"};
    }

    ktest::TempDir dir;
    ktest::FakeParameterProvider provider;
    ktest::FakeInterCom intercom;
    AM_PreferencesAudio prefs{product("Korvane", true, true)};
    MidiAssignMap* map = nullptr;
};

TEST_F(AssignCommands, AddChangeAndDeleteReachMapFileAndEditor) {
    // This line brings its own trailing comment and line end, the next command has neither. The
    // file shows both rows in the same form, so the writer adds the parameter's name itself.
    prefs.receiveCom("ADD_MIDI_ASSIGN", "1:74=FLT1:Cutoff, normal, 0, Continuous7bit, No //Filter 1:Cutoff\n",
                     &intercom, &provider);
    prefs.receiveCom("ADD_MIDI_ASSIGN", "0:0=OSC1:Tune, fine, 1, Encoder127, Yes", &intercom, &provider);
    ASSERT_EQ(map->getNumberOfMIDIassigns(), 2);
    EXPECT_EQ(map->row(1).controller, 0);
    // Two accepted commands with four messages each make eight; the last four belong to the second
    // command.
    EXPECT_EQ(intercom.sent.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(intercom.sent.end() - 4, intercom.sent.end()),
              updateMessages(MidiAssignMap::getChangeCount()));
    EXPECT_EQ(file(), "// Global MidiCC Map\n\n\n"
                      "1:74=FLT1:Cutoff, normal, 0, Continuous7bit, No //Filter 1:Cutoff\n"
                      "0:0=OSC1:Tune, fine, 1, Encoder127, Yes //Osc 1:Tune\n");

    // The number before "->" is the zero-based row to replace; the rest has the same form as an
    // added line. Here row 1 goes from 0:0 to 2:5.
    prefs.receiveCom("SINGLE_MIDI_ASSIGN_CHANGED", "1->2:5=ENV1:Attack, pageLeft, 2, Continuous14bit, No",
                     &intercom, &provider);
    EXPECT_TRUE(ktest::sameRow(map->row(1), ktest::fixtureRow(2, 5, 4, 11, 2, 3, 0)));
    EXPECT_NE(file().find("2:5=ENV1:Attack, pageLeft, 2, Continuous14bit, No //Envelope 1:Attack\n"),
              std::string::npos);

    int32_t count = MidiAssignMap::getChangeCount();
    // Removing row 0 moves the later row down, so controller 5 is now found at row 0. Row numbers
    // held from before a deletion are stale.
    prefs.receiveCom("SINGLE_MIDI_ASSIGN_DELETED", "0", &intercom, &provider);
    ASSERT_EQ(map->getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(map->row(0).controller, 5);
    EXPECT_EQ(MidiAssignMap::getChangeCount(), count + 1);
    EXPECT_EQ(std::vector<std::string>(intercom.sent.end() - 4, intercom.sent.end()),
              updateMessages(count + 1));
}

TEST_F(AssignCommands, BadCommandsChangeNothing) {
    // One row makes 0 the only valid index and 1 the first bad one. Appending directly on the map
    // writes no file and sends nothing, which the two checks after the loop depend on.
    map->appendAssignment(ktest::fixtureRow(1, 1, 0, 1, 0, 2, 0));
    ktest::LogCapture log;
    struct Case {
        const char* command;
        const char* body;
        bool withProvider;
        const char* logged; // nullptr: nothing in particular
    };
    // The bad rows cover an index past the end, a negative one, a non-number, sixteen zeros, which
    // are refused although they would read as row 0, an unknown parameter, a missing "->" and a
    // missing provider.
    const Case cases[] = {
        {"SINGLE_MIDI_ASSIGN_CHANGED", "1->1:2=OSC1:Fine, normal, 0, Encoder64, No", true,
         "wtf are you sending me?"},
        {"SINGLE_MIDI_ASSIGN_CHANGED", "-1->1:2=OSC1:Fine, normal, 0, Encoder64, No", true,
         "wtf are you sending me?"},
        {"SINGLE_MIDI_ASSIGN_CHANGED", "x->1:2=OSC1:Fine, normal, 0, Encoder64, No", true,
         "wtf are you sending me?"},
        {"SINGLE_MIDI_ASSIGN_CHANGED", "0000000000000000->1:2=OSC1:Fine, normal, 0, Encoder64, No", true,
         "wtf are you sending me?"},
        {"SINGLE_MIDI_ASSIGN_CHANGED", "0->1:2=LFO9:Rate, normal, 0, Encoder64, No", true,
         "wtf are you sending me?"},
        // 2^32: cut to 32 bits it would name row 0
        {"SINGLE_MIDI_ASSIGN_CHANGED", "4294967296->1:2=OSC1:Fine, normal, 0, Encoder64, No", true,
         "wtf are you sending me?"},
        {"SINGLE_MIDI_ASSIGN_CHANGED", "0 1:2=OSC1:Fine, normal, 0, Encoder64, No", true,
         "no delimiter '->' found"},
        {"SINGLE_MIDI_ASSIGN_CHANGED", "0->1:2=OSC1:Fine, normal, 0, Encoder64, No", false,
         "no parameter provider set"},
        {"ADD_MIDI_ASSIGN", "1:2=OSC1:Fine, normal, 0, Encoder64, No", false, "no parameter provider set"},
        {"ADD_MIDI_ASSIGN", "1:2=LFO9:Rate, normal, 0, Encoder64, No", true, nullptr}, // unknown parameter
        {"SINGLE_MIDI_ASSIGN_DELETED", "abc", true, nullptr},
        {"SINGLE_MIDI_ASSIGN_DELETED", "1", true, nullptr},
        {"SINGLE_MIDI_ASSIGN_DELETED", "4294967296", true, nullptr},
        {"SINGLE_MIDI_ASSIGN_DELETED", "0", false, nullptr},
        {"SOMETHING_ELSE", "0", true, nullptr},
    };
    for (const Case& c : cases) {
        // Several cases expect the same text, so a message left from the case before would hide a
        // missing one.
        log.clear();
        prefs.receiveCom(c.command, c.body, &intercom, c.withProvider ? &provider : nullptr);
        ASSERT_EQ(map->getNumberOfMIDIassigns(), 1) << c.body;
        // The count alone would not notice a replaced row, so the content is compared as well.
        EXPECT_TRUE(ktest::sameRow(map->row(0), ktest::fixtureRow(1, 1, 0, 1, 0, 2, 0))) << c.body;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.body;
        }
    }
    EXPECT_TRUE(intercom.sent.empty());
    EXPECT_TRUE(file().empty());
}

TEST_F(AssignCommands, FullMapRefusesTheRowButStillWritesAndTells) {
    // The modulo keeps controller numbers within 0 to 127; i = 130 gives 2.
    for (int i = 0; i < MidiAssignMap::kMaxRows; ++i)
        map->appendAssignment(ktest::fixtureRow(1, i % 128, -1, 1, 0, 2, 0));
    ktest::LogCapture log;
    prefs.receiveCom("ADD_MIDI_ASSIGN", "1:2=OSC1:Fine, normal, 0, Encoder64, No", &intercom, &provider);
    EXPECT_EQ(map->getNumberOfMIDIassigns(), 1023);
    EXPECT_TRUE(log.contains("error: too many midi assigns. cannot set any more!"));
    // The rows were appended without writing, so the file can only come from the refused command.
    // The four messages go out as well.
    EXPECT_FALSE(file().empty());
    EXPECT_EQ(intercom.sent.size(), 4u);
}

TEST_F(AssignCommands, WithoutSupportFolderOrInterComTheChangeIsLogged) {
    prefs.setSupportFolder(std::nullopt);
    ktest::LogCapture log;
    prefs.receiveCom("ADD_MIDI_ASSIGN", "1:2=OSC1:Fine, normal, 0, Encoder64, No", nullptr, &provider);
    // The row stays in the map although neither the file nor the messages could follow; a failed
    // write does not undo the change.
    EXPECT_EQ(map->getNumberOfMIDIassigns(), 1);
    EXPECT_TRUE(log.contains("ERROR: Can't write MIDI Assign file. (2)"));
    EXPECT_TRUE(log.contains("can't send message because intercom pointer is NULL!"));
}
