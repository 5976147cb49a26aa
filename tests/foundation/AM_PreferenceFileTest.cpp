/*
 * Follows preferences from a text file into memory and back. The loader picks a file in the
 * support folder, splits its statements into group, name and value, and hands them to a storage
 * object; the storages here either record them or pass them on to a view. The view keeps the
 * records, tells registered listeners of changes and saves to the file, refusing texts that the
 * loader could not read again. Other tests pin the descriptor table, the folder the files live in,
 * and the view's life as an object with a host. Problems show up in the log, which is why many
 * tests capture it.
 */
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferenceDescriptors.h"
#include "foundation/AM_PreferencesView.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "voices/AM_MidiAssignMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests copy or read the texts from here and do their writing in temporary folders, so the
// fixtures stay as they are.
const std::filesystem::path kPrefsFixtures = std::filesystem::path(KORVANE_FIXTURES_DIR) / "prefs";

// One record shared by all tests, because loading and saving both build the file name from it; a
// different maker or product would lead to another file.
AM_ProductRecord prefsProduct() {
    AM_ProductRecord p;
    p.maker = "tavr";
    p.component = "Korvane";
    p.product = "Korvane";
    return p;
}

// The defaulted comparison covers all five fields, so whole vectors can be compared, order
// included.
struct PrefsStored {
    std::string group, name, value;
    int32_t id, kind;
    bool operator==(const PrefsStored&) const = default;
};

// Takes the place of a view and keeps what the loader delivers, in order of arrival. The author
// comes through a call of its own and is not among the stored records.
class PrefsRecordingStorage : public AM_IPreferencesStorage {
public:
    void setPreference(const char* g, const char* n, const char* v, int32_t id, int32_t kind, bool) override {
        stored.push_back({g, n, v, id, kind});
    }
    const char* readPreference(const char*, const char*, int32_t) override { return nullptr; }
    void setAuthor(const char* a) override { author = a; }
    std::vector<PrefsStored> stored;
    std::string author;
};

// What the editor's manager does: the file's values go into the view, saving asked for.
class PrefsViewStorage : public AM_IPreferencesStorage {
public:
    explicit PrefsViewStorage(AM_PreferencesView& view) : view(view) {}
    void setPreference(const char* g, const char* n, const char* v, int32_t id, int32_t kind, bool) override {
        // The last two arguments ask for saving and for telling the listeners.
        view.setPreference(g, n, v, id, kind, prefsProduct(), true, true);
    }
    const char* readPreference(const char*, const char*, int32_t) override { return nullptr; }
    void setAuthor(const char* a) override { AM_Preferences::setAuthor(a); }
    // Only a reference, so the view must outlive the storage.
    AM_PreferencesView& view;
};

class PrefsCountingListener : public AM_View_IPreferenceListener {
public:
    void notifyPreferenceChanged(const char* name, const char* value) override {
        ++calls;
        last = std::string(name) + "=" + value;
    }
    int calls = 0;
    std::string last;
};

// Puts a CR before each LF. The text should have bare LFs, as an existing CR LF would turn into CR
// CR LF.
std::string prefsWithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TEST(AM_Preferences, FileNamesCarryMakerAndProduct) {
    EXPECT_EQ(AM_Preferences::mainFileName(prefsProduct()), "com.tavr.Korvane.Preferences.txt");
    EXPECT_EQ(AM_Preferences::fallbackFileName(prefsProduct()), "com.tavr.Korvane.UIprefs.txt");
}

TEST(AM_Preferences, ReadsStatementsAndLogsWhatItSkips) {
    ktest::TempDir dir;
    std::filesystem::copy_file(kPrefsFixtures / "com.tavr.Korvane.Preferences.txt",
                               dir / "com.tavr.Korvane.Preferences.txt");
    PrefsRecordingStorage storage;
    ktest::LogCapture log;
    AM_Preferences::loadPreferences(dir.path(), prefsProduct(), storage);
    // The kind is not part of a statement: it comes out as 3 for the AudioPrefs group and 0 for
    // the other groups here. The backslash before an escaped colon stays in the value.
    const std::vector<PrefsStored> expected = {
        {"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3},
        {"AllViews", "Graphics Gamma", "dark", 0, 0},
        {"Browser", "Folder", "C\\:presets", 3, 0},
        {"AllViews", "DefaultUISize", "120%", 0, 0},
    };
    EXPECT_EQ(storage.stored, expected);
    EXPECT_EQ(storage.author, "Jo Smith");
    // Two parts and four parts are both refused, since a preference needs exactly three.
    EXPECT_TRUE(log.contains("Detected strange number of strings for prefs property 'AllViews:KeyControl'"));
    EXPECT_TRUE(log.contains("Detected strange number of strings for prefs property 'a:b:c:d'"));
    EXPECT_TRUE(log.contains("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"SOMETHING\""));
    // Only the unknown statement word is reported in this form; wrong colon counts have a message
    // of their own.
    EXPECT_EQ(log.count("expecting"), 1);
}

// The next save writes only what was understood, so the user's text is copied aside first: once per
// damaged text (every engine and editor reads the file), under a free name, and never for a file that
// reads cleanly.
TEST(AM_Preferences, AFileWithUnusableLinesIsCopiedAsideBeforeItCanBeReplaced) {
    ktest::TempDir dir;
    const std::filesystem::path file = dir / "com.tavr.Korvane.Preferences.txt";
    const std::string damaged = ktest::readFile(kPrefsFixtures / "com.tavr.Korvane.Preferences.txt");
    const std::string first = "com.tavr.Korvane.Preferences.txt.unreadable";
    const std::string second = "com.tavr.Korvane.Preferences.txt.unreadable1";
    // Four loads in a row in one folder. The first makes the copy, the second finds that text
    // already kept, the third differs by one line and takes the next free name, and the fourth
    // matches that second copy. The closing quote in keptAs keeps the plain name from matching the
    // one that ends in 1.
    const struct {
        std::string text;
        const char* keptAs;
        bool secondExists;
    } loads[] = {
        {damaged, "unreadable'", false},
        {damaged, "unreadable'", false}, // the same text again: no second copy
        {damaged + "ANOTHER line\n", "unreadable1'", true},
        {damaged + "ANOTHER line\n", "unreadable1'", true},
    };
    for (const auto& load : loads) {
        ktest::writeFile(file, load.text);
        PrefsRecordingStorage storage;
        ktest::LogCapture log;
        AM_Preferences::loadPreferences(dir.path(), prefsProduct(), storage);
        // Damage costs only the lines concerned; the four good records still arrive.
        EXPECT_EQ(storage.stored.size(), 4u);
        // The notice comes with each load, even when no new copy is made, and names the file that
        // holds the text.
        EXPECT_EQ(log.count("lines that cannot be read; its text is kept as '"), 1);
        EXPECT_TRUE(log.contains(load.keptAs)) << load.keptAs;
        // The first copy must stay as it was while later damage is kept beside it.
        EXPECT_EQ(ktest::readFile(dir / first), damaged);
        EXPECT_EQ(std::filesystem::exists(dir / second), load.secondExists);
        if (load.secondExists) {
            EXPECT_EQ(ktest::readFile(dir / second), load.text);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "com.tavr.Korvane.Preferences.txt.unreadable2"));
    }
    struct Case {
        const char* name;
        std::string text;
        bool keptAside;
    };
    const std::string good = "V_PROPERTY name='Author' id='0' value='Jo'\n"
                             "V_PROPERTY name='Preference' id='0' value='AllViews:KeyControl:YES'\n";
    // CR LF and blank lines must not count as damage, although they can be logged as empty lines.
    // The NUL byte is built as a std::string of length 1, since a plain literal would end there;
    // there is good text on both sides of it, and the file still counts as damaged.
    const std::vector<Case> cases = {
        {"clean", good, false},
        {"clean with CR LF and blank lines", prefsWithCrLf(good) + "\n\n", false},
        {"cut by a NUL byte", good + std::string(1, '\0') + good, true},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\x01\x02", 10), true},
        {"a record without a value", good + "V_PROPERTY name='Preference' id='0'\n", true},
    };
    for (const Case& c : cases) {
        ktest::TempDir other;
        ktest::writeFile(other / "com.tavr.Korvane.Preferences.txt", c.text);
        PrefsRecordingStorage storage;
        ktest::LogCapture log;
        AM_Preferences::loadPreferences(other.path(), prefsProduct(), storage);
        EXPECT_EQ(std::filesystem::exists(other / "com.tavr.Korvane.Preferences.txt.unreadable"), c.keptAside)
            << c.name;
        EXPECT_EQ(log.contains("its text is kept as"), c.keptAside) << c.name;
        // Keeping the text aside is a copy, not a move: reading must leave the file itself
        // unchanged.
        EXPECT_EQ(ktest::readFile(other / "com.tavr.Korvane.Preferences.txt"), c.text) << c.name;
    }
}

TEST(AM_Preferences, EmptyOrMissingMainFileFallsBackToTheUiFile) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "com.tavr.Korvane.UIprefs.txt",
                     "V_PROPERTY name='Preference' id='0' value='All:MouseWheel Raster:NO'\n");
    // The first round has no main file and the second has an empty one. Both end at the UI file,
    // but only the empty one leads to the size message.
    for (bool emptyMain : {false, true}) {
        if (emptyMain) ktest::writeFile(dir / "com.tavr.Korvane.Preferences.txt", "");
        PrefsRecordingStorage storage;
        ktest::LogCapture log;
        AM_Preferences::loadPreferences(dir.path(), prefsProduct(), storage);
        ASSERT_EQ(storage.stored.size(), 1u);
        EXPECT_EQ(storage.stored[0], (PrefsStored{"All", "MouseWheel Raster", "NO", 0, 0}));
        EXPECT_EQ(log.contains("Can't determine size of file '"), emptyMain);
    }
    PrefsRecordingStorage none;
    // Without a folder there is no file to try, so nothing is stored.
    AM_Preferences::loadPreferences(std::nullopt, prefsProduct(), none);
    EXPECT_TRUE(none.stored.empty());
}

TEST(AM_Preferences, CarriageReturnsGiveOneLoggedEmptyLineEach) {
    ktest::TempDir dir;
    std::string text = ktest::readFile(kPrefsFixtures / "com.tavr.Korvane.Preferences.txt");
    ktest::writeFile(dir / "com.tavr.Korvane.Preferences.txt", prefsWithCrLf(text));
    PrefsRecordingStorage storage;
    ktest::LogCapture log;
    AM_Preferences::loadPreferences(dir.path(), prefsProduct(), storage);
    EXPECT_EQ(storage.stored.size(), 4u);
    // A CR LF reads as two line ends, and the empty line between them is reported with an empty
    // word. The number of records does not change.
    EXPECT_EQ(log.count("expecting \"V_PROPERTY\" got \"\""), 9);
}

TEST(AM_Preferences, SplitsValuesAtUnescapedColons) {
    PrefsRecordingStorage storage;
    ktest::LogCapture log;
    // True means that three parts were found and stored; false leaves the storage as it was.
    EXPECT_TRUE(AM_Preferences::parsePreferenceValue(0, "AudioPrefs:SmoothMidiCtrls:SMOOTH", storage));
    EXPECT_FALSE(AM_Preferences::parsePreferenceValue(0, "AudioPrefs:SmoothMidiCtrls", storage));
    EXPECT_FALSE(AM_Preferences::parsePreferenceValue(0, "a:b:c:d", storage));
    EXPECT_TRUE(AM_Preferences::parsePreferenceValue(7, ":g:n:v", storage)); // a leading ':' never splits
    ASSERT_EQ(storage.stored.size(), 2u);
    EXPECT_EQ(storage.stored[0], (PrefsStored{"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3}));
    // The leading colon stays in the group, and the two colons after it do the splitting. The id 7
    // is handed on unchanged, and a group other than AudioPrefs gives kind 0.
    EXPECT_EQ(storage.stored[1], (PrefsStored{":g", "n", "v", 7, 0}));
    EXPECT_EQ(log.count("Detected strange number of strings"), 2);
}

TEST(AM_PreferencesView, LoadedAndSavedFileComesOutReversedByteForByte) {
    ktest::TempDir dir;
    std::filesystem::path file = dir / "com.tavr.Korvane.Preferences.txt";
    const std::string original = ktest::readFile(kPrefsFixtures / "com.tavr.Korvane.Preferences.txt");
    ktest::writeFile(file, original);
    AM_PreferencesView view("main");
    view.setSupportFolder(dir.path());
    PrefsViewStorage storage(view);
    // The storage asks for saving with each value, yet the file has to stay as it was until
    // savePreferences is called.
    AM_Preferences::loadPreferences(dir.path(), prefsProduct(), storage);
    EXPECT_EQ(ktest::readFile(file), original) << "reading never rewrites the file";

    // A kind-4 record is found but stays in memory.
    ASSERT_TRUE(
        view.setPreference("All", "Scroll Horizontal", "standard", 0, 4, prefsProduct(), false, false));
    // The last argument is the id: the record was stored under 0, so asking for 1 finds nothing.
    EXPECT_NE(view.getSetupPreferences("All", "Scroll Horizontal", 0), nullptr);
    EXPECT_EQ(view.getSetupPreferences("All", "Scroll Horizontal", 1), nullptr);

    ASSERT_TRUE(view.savePreferences(prefsProduct(), "Jo Smith"));
    // The kind-4 record set above must not show up in the saved text.
    EXPECT_EQ(ktest::readFile(file), ktest::readFile(kPrefsFixtures / "saved.Preferences.txt"));
}

TEST(AM_PreferencesView, ListenersAreToldOnceAndOnlyOfChanges) {
    AM_PreferencesView view("main");
    // The call returns the record itself. Later calls with the same group, name and id update that
    // record, so r and its listeners stay in use throughout the test.
    AM_PreferenceRecord* r =
        view.setPreference("AllViews", "KeyControl", "NO", 0, 1, prefsProduct(), false, true);
    ASSERT_NE(r, nullptr);
    PrefsCountingListener listener;
    ktest::LogCapture log;
    view.registerListenerToPreference(r, &listener);
    view.registerListenerToPreference(r, &listener);
    EXPECT_EQ(r->listeners.size(), 1u);
    // The value changes and the last flag asks for notification, so the listener is called, and
    // only once although it was registered twice.
    view.setPreference("AllViews", "KeyControl", "YES", 0, 1, prefsProduct(), false, true);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.last, "KeyControl=YES");
    // Back to NO without notification. This also makes the YES further down a real change, so the
    // silence there is due to unregistering and not to an equal value.
    view.setPreference("AllViews", "KeyControl", "NO", 0, 1, prefsProduct(), false, false);
    EXPECT_EQ(listener.calls, 1);
    view.unregisterListenerToPreference(r, &listener);
    view.setPreference("AllViews", "KeyControl", "YES", 0, 1, prefsProduct(), false, true);
    EXPECT_EQ(listener.calls, 1);
    // A null record or a null listener is logged and otherwise ignored.
    view.registerListenerToPreference(nullptr, &listener);
    view.unregisterListenerToPreference(r, nullptr);
    EXPECT_TRUE(log.contains("registerListenerToPreference: why are you passing NULLs?"));
    EXPECT_TRUE(log.contains("unregisterListenerToPreference: why are you passing NULLs?"));
}

TEST(AM_PreferencesView, RefusesTextsThatWouldNotReadBack) {
    ktest::TempDir dir;
    AM_PreferencesView view("main");
    view.setSupportFolder(dir.path());
    ktest::LogCapture log;
    // Each of these would break the line format: a colon adds a fourth part, a quote closes the
    // quoted value early, a line feed splits the statement, and a final backslash has nothing to
    // escape. A null result is the refusal.
    for (const char* bad : {"a:b", "it's", "ends\\", "two\nlines"})
        EXPECT_EQ(view.setPreference("AllViews", "Theme", bad, 0, 0, prefsProduct(), true, false), nullptr)
            << bad;
    EXPECT_EQ(log.count("refuses a text that cannot be read back"), 4);
    // The group shares the quoted text with the value, so a bare colon is refused there too.
    EXPECT_EQ(view.setPreference("All:x", "Theme", "ok", 0, 0, prefsProduct(), true, false), nullptr);
    // Memory-only kinds never reach the file, so they may hold anything.
    EXPECT_NE(view.setPreference("All", "Clip", "a:b", 0, 2, prefsProduct(), false, false), nullptr);

    // Here the colon is escaped, so the text is accepted and, with the save flag on, written at
    // once.
    ASSERT_NE(view.setPreference("Browser", "Folder", "C\\:presets", 0, 0, prefsProduct(), true, false),
              nullptr);
    PrefsRecordingStorage storage;
    AM_Preferences::loadPreferences(dir.path(), prefsProduct(), storage);
    // One record in the file: the refused texts and the memory-only one left nothing behind.
    ASSERT_EQ(storage.stored.size(), 1u);
    EXPECT_EQ(storage.stored[0].value, "C\\:presets");
}

TEST(AM_PreferencesView, FailedSaveKeepsTheOldFile) {
    ktest::TempDir dir;
    AM_PreferencesView view("main");
    view.setPreference("AllViews", "KeyControl", "NO", 0, 1, prefsProduct(), false, false);
    ktest::LogCapture log;
    // No support folder has been set yet, so there is nowhere to write.
    EXPECT_FALSE(view.savePreferences(prefsProduct(), ""));
    EXPECT_TRUE(log.contains("Can't store UI Preferences"));

    // A folder in the file's place cannot be replaced: the save fails, the folder's content stays.
    view.setSupportFolder(dir.path());
    // Writing a file below that name turns the name into a folder with content, which a saved file
    // cannot replace.
    ktest::writeFile(dir / "com.tavr.Korvane.Preferences.txt" / "keep", "old");
    EXPECT_FALSE(view.savePreferences(prefsProduct(), ""));
    EXPECT_EQ(ktest::readFile(dir / "com.tavr.Korvane.Preferences.txt" / "keep"), "old");
    // The support folder must hold nothing else afterwards, such as a half-written temporary file.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "com.tavr.Korvane.Preferences.txt");
}

TEST(AM_PreferencesView, EmptyViewLogsAndDestructionIsCounted) {
    // Declared outside the block so that it is still capturing when the view's destructor writes
    // its message.
    ktest::LogCapture log;
    // The counter is shared by all views, so the test compares with its starting value instead of
    // with zero.
    int32_t before = AM_PreferencesView::getInstanceCount();
    {
        AM_PreferencesView view("main");
        EXPECT_EQ(AM_PreferencesView::getInstanceCount(), before + 1);
        EXPECT_EQ(view.getSetupPreferences("a", "b", 0), nullptr);
        EXPECT_STREQ(view.getName(), "Preferences");
        MidiAssignMap::obtain(view); // created on first use, released with the view
    }
    EXPECT_EQ(AM_PreferencesView::getInstanceCount(), before);
    EXPECT_TRUE(log.contains("AM_PreferencesView::getSetupPreferences: NO PREFS LOADED"));
    EXPECT_TRUE(log.contains("all preference entries in this instance deleted"));
}

TEST(AM_PreferenceDescriptors, TwentyDescriptorsWithTheirListsAndDefaults) {
    const AM_PreferenceDescriptor* d = AM_getPreferenceDescriptors();
    struct Case {
        const char* group;
        const char* key;
        int32_t kind;
        uint8_t flag;
        const char* defaultValue;
        int32_t count;
    };
    // The array takes its size from the constant, so a surplus row would not compile. The counts
    // tie in with the name lists: 120 is "None" plus 119 controllers, 14 is the number of UI
    // sizes, and 5 is the gamma names without their empty end slot. Controller defaults are
    // written with the full list text, for example "CC 2 Breath", as a bare number would match no
    // entry.
    const Case cases[AM_PreferenceDescriptorCount] = {
        {"All", "MouseWheel Raster", 1, 1, "YES", 2},
        {"All", "Scroll Horizontal", 4, 1, "standard", 2},
        {"AllViews", "Graphics Gamma", 1, 1, "neutral", 5},
        {"AllViews", "DefaultUISize", 1, 0, "100%", 14},
        {"AllViews", "KeyControl", 1, 1, "NO", 2},
        {"AllViews", "Text Antialiasing", 1, 1, "YES", 2},
        {"AudioPrefs", "BaseLatencyBuffer16", 3, 1, "YES", 2},
        {"AudioPrefs", "SmoothMidiCtrls", 3, 1, "LIGHT", 3},
        {"AudioPrefs", "Control A Default", 3, 1, "CC 2 Breath", 120},
        {"AudioPrefs", "Control B Default", 3, 1, "CC 11 Expression", 120},
        {"AudioPrefs", "Output Clipper Algorithm", 3, 1, "Medium", 4},
        {"AudioPrefs", "Output Clipper Threshold", 3, 1, "0 dB", 4},
        {"AudioPrefs", "NKS Colour Fit", 3, 1, "NO", 2},
        {"AudioPrefs", "XY Auto Setup", 3, 1, "if empty", 3},
        {"AudioPrefs", "NKS Auto Map", 3, 1, "NO", 2},
        {"AudioPrefs", "Auto Tag Features", 3, 1, "never", 3},
        {"AudioPrefs", "Number Of Threads", 3, 0, "4", 7},
        {"AudioPrefs", "SequencerAutoRoot", 3, 1, "YES", 2},
        {"AudioPrefs", "HQ Default", 3, 1, "NO", 2},
        {"AudioPrefs", "Sleepy Default", 3, 1, "NO", 2},
    };
    for (int i = 0; i < AM_PreferenceDescriptorCount; ++i) {
        EXPECT_STREQ(d[i].group, cases[i].group);
        EXPECT_STREQ(d[i].key, cases[i].key);
        EXPECT_EQ(d[i].kind, cases[i].kind) << d[i].key;
        EXPECT_EQ(d[i].flag, cases[i].flag) << d[i].key;
        EXPECT_STREQ(d[i].defaultValue, cases[i].defaultValue);
        EXPECT_EQ(d[i].valueNameCount, cases[i].count) << d[i].key;
        EXPECT_EQ(d[i].id, 0);
    }
}

#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"

TEST(AM_Preferences, FilesLiveInTheProductsSupportFolder) {
    ktest::TempDir dir;
    win32::MemorySettingsStore store;
    // The content does not matter, because the override below makes this path count as the module.
    // The data folder beside it has the same name with another extension.
    ktest::writeFile(dir / "plug" / "Korvane.so", "not really a library");
    std::filesystem::create_directories(dir / "plug" / "Korvane.data" / "Data");
    win32::setModulePathOverride(dir / "plug" / "Korvane.so");
    win32::setSettingsStore(&store);
    win32::setPublicFoldersRoot(dir / "public");

    auto folder = AM_Preferences::supportFolder(prefsProduct());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->filename(), "Support");
    // The MIDI assignments share the folder and the file name prefix with the preferences.
    auto assignFile = MidiAssignMap::getFilePath("tavr", "Korvane", "Korvane");
    ASSERT_TRUE(assignFile);
    EXPECT_EQ(*assignFile, *folder / "com.tavr.Korvane.midiassign.txt");

    {
        // No setSupportFolder call here: saving has to find the folder by itself, just as the
        // loading overload without a folder argument does below.
        AM_PreferencesView view("main");
        view.setPreference("AllViews", "KeyControl", "YES", 0, 1, prefsProduct(), true, false);
    }
    PrefsRecordingStorage storage;
    AM_Preferences::loadPreferences(prefsProduct(), storage);
    ASSERT_EQ(storage.stored.size(), 1u);
    // Set with kind 1 but read back as 0, because the file does not carry the kind and the loader
    // goes by the group.
    EXPECT_EQ(storage.stored[0], (PrefsStored{"AllViews", "KeyControl", "YES", 0, 0}));

    // These settings outlast the test, while the store is a local variable and the folders are
    // temporary; left in place, they would give later tests a dangling pointer and stale paths.
    win32::setModulePathOverride(std::nullopt);
    win32::setSettingsStore(nullptr);
    win32::setPublicFoldersRoot(std::nullopt);
}

#include "foundation/AM_ObjectHost.h"

TEST(AM_PreferencesView, AnswersMessage191AndOutlivesItsHost) {
    auto view = std::make_unique<AM_PreferencesView>("main");
    {
        // This host lives in the inner block and dies first. The view must drop its pointer at
        // that moment, or its own destructor would call into a host that is gone.
        AM_ObjectHost host(4);
        view->setHost(&host);
        ktest::LogCapture log;
        // Mask 0 reaches all entries and the null sender leaves none out, so the view gets kind
        // 191 whatever its mask is.
        host.broadcast(nullptr, 0, 191, 0, nullptr);
        EXPECT_TRUE(log.contains("got the message! Host= ObjectHost"));
    }
    EXPECT_EQ(view->getHost(), nullptr);
    view.reset(); // leaves no host behind: nothing to unregister from
}
