// Installed themes: the scan, the choice of the GUI file, the default file, switching skins.
#include "EditorInitRig.h"
#include "gui/AM_RootView.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace viewmanthemestest {

using kinit::InitEditor;
using kinit::SkinFolder;
namespace fs = std::filesystem;

// Binary mode keeps line ends as written, so comparisons with "\n" also hold on platforms that
// translate them. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A theme folder with its own GUI script (a pane of the colour) and optionally EditorSetup.txt.
void addTheme(const fs::path& themes, const char* name, const char* rgba, bool editorSetup = false) {
    // Each theme gets the script name the scan looks for, Korvane.txt, and the same pane name, so
    // a test tells themes apart by folder name or number. The pane's width of 200 returns in the
    // size checks of later tests.
    const fs::path folder = themes / name;
    ktest::writeFile(folder / "Scripts" / "Korvane.txt",
                     std::string("COLOUR name='ThemeBack' rgba='") + rgba +
                         "'\nCONTROL type='Pane' name='ThemePane' bounds='0 0 200 100' parent='root'\n"
                         "PROPERTY control='ThemePane' name='colours' id='0' value='ThemeBack'\n");
    fs::create_directories(folder / "Images");
    // The file may be empty: its presence alone gives the entry flags 1, as in "Night:2:1".
    if (editorSetup) ktest::writeFile(folder / "EditorSetup.txt", "");
}

// Writes each entry as name:theme:flags, in list order. getAlternative returns nullptr past the
// last entry, which ends the loop.
std::vector<std::string> entries(const AM_ViewMan& m) {
    std::vector<std::string> list;
    for (int i = 0; const AM_ViewAlternative* e = m.getAlternative(i); ++i)
        list.push_back(e->name + ":" + std::to_string(e->theme) + ":" + std::to_string(e->flags));
    return list;
}

// "Night" is created first but "Day" gets number 1, so the numbers follow the names and not the
// order of creation.
TEST(AM_ViewManThemes, TheScanRegistersThemeFoldersWithTheirScript) {
    InitEditor editor;
    const fs::path themes = editor.themes();
    addTheme(themes, "Night", "101010ff", true);
    addTheme(themes, "Day", "f0f0f0ff");
    fs::create_directories(themes / "Empty");             // gets an empty Scripts folder
    fs::create_directories(themes / "Other" / "Scripts"); // a script of another name only
    ktest::writeFile(themes / "Other" / "Scripts" / "Else.txt", "");
    // EditorSetup.txt from the first call stays on disk, which is why "Night" still has flags 1
    // below.
    addTheme(themes, "Night", "101010ff"); // the same folder again changes nothing
    editor.manager->createDataFolders();
    editor.manager->createDataFolders();

    EXPECT_EQ(entries(*editor.manager), (std::vector<std::string>{"Day:1:0", "Night:2:1"}));
    EXPECT_TRUE(fs::is_directory(themes / "Empty" / "Scripts"));
    EXPECT_TRUE(fs::is_empty(themes / "Empty" / "Scripts"));
    // Image folders are handed over at each scan, so two scans give each theme twice, while the
    // list of entries above is not doubled.
    EXPECT_EQ(editor.manager->imageFolders,
              (std::vector<std::string>{"Images:1", "Images:2", "Images:1", "Images:2"}));
}

TEST(AM_ViewManThemes, AThemeFolderWhoseScriptsCannotBeMadeIsSkippedNotThrown) {
    ktest::LogCapture log;
    InitEditor editor;
    const fs::path themes = editor.themes();
    addTheme(themes, "Good", "202020ff");
    // A file where the folder should be: creating "Scripts" fails as on a read-only volume.
    ktest::writeFile(themes / "Blocked" / "Scripts", "not a folder");
    EXPECT_NO_THROW(editor.manager->createDataFolders());
    // "Blocked" comes before "Good" by name but uses up no number: "Good" is theme 1.
    EXPECT_EQ(entries(*editor.manager), std::vector<std::string>{"Good:1:0"});
    EXPECT_TRUE(log.contains("boost::filesystem::create_directory"));
}

// The return value tells where the file came from: 2 for "GFile", 1 for the "DefaultSkin"
// preference, 0 for the default file.
TEST(AM_ViewManThemes, GFileBeatsDefaultSkinWhichBeatsTheDefaultFile) {
    InitEditor editor;
    addTheme(editor.themes(), "Day", "f0f0f0ff");
    addTheme(editor.themes(), "Night", "101010ff");
    AM_ViewMan& m = *editor.manager;
    m.createDataFolders();

    std::string path;
    // Starts as true, so the false expected below has to come from the call.
    bool picked = true;
    EXPECT_EQ(m.chooseGuiFile(path, &picked), 0);
    EXPECT_FALSE(picked);
    EXPECT_EQ(path, "Korvanedefault.txt");

    m.setPreference("AllViews", "DefaultSkin", "Day", 0, 1, false);
    EXPECT_EQ(m.chooseGuiFile(path, &picked), 1);
    EXPECT_TRUE(picked);
    EXPECT_EQ(path, (editor.themes() / "Day" / "Scripts" / "Korvane.txt").string());

    editor.vi.texts[editor.vi.idOf("GFile")] = "Night";
    EXPECT_EQ(m.chooseGuiFile(path), 2);
    EXPECT_EQ(path, (editor.themes() / "Night" / "Scripts" / "Korvane.txt").string());
    // A "GFile" that names no installed theme is passed over, and the preference, still "Day",
    // gets its turn.
    editor.vi.texts[editor.vi.idOf("GFile")] = "Gone";
    EXPECT_EQ(m.chooseGuiFile(path), 1);
}

// The line written depends on what is shown: an installed theme gives a THEME line, a listed
// script with theme 0 gives an INCLUDE line with its file name. The preference gets the name of
// the entry in both cases.
TEST(AM_ViewManThemes, TheDefaultFileIsWrittenAndReadBack) {
    ktest::LogCapture log;
    SkinFolder skin;
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    addTheme(editor.themes(), "Night", "101010ff");
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    AM_ViewMan& m = *editor.manager;
    const fs::path defaultFile = skin.path() / "Scripts" / "Korvanedefault.txt";

    // The product's own script is shown: nothing to make default.
    m.makeDefaultTheme();
    EXPECT_TRUE(log.contains("Couldn't make default: Editor opened on default theme..."));
    EXPECT_FALSE(fs::exists(defaultFile));
    std::string name;
    EXPECT_FALSE(m.readDefaultThemeName(name));

    // A theme.
    m.setCurrentTheme(1);
    m.makeDefaultTheme();
    EXPECT_EQ(readAll(defaultFile), "THEME name='Night'\n");
    EXPECT_TRUE(log.contains("new default theme: 'Night'"));
    EXPECT_STREQ(editor.pref("AllViews", "DefaultSkin"), "Night");
    EXPECT_TRUE(m.readDefaultThemeName(name));
    EXPECT_EQ(name, "Night");

    // A script of the Scripts folder listed by an ALTERNATIVE line.
    ktest::writeFile(skin.path() / "Scripts" / "Bright.txt", "");
    m.addAlternative("Bright.txt", "Bright", 0, 0);
    m.setCurrentTheme(0);
    // With theme 0 set, the script shown is taken from path entry 6, and its file name leads to
    // the entry "Bright".
    m.setPath(6, (skin.path() / "Scripts" / "Bright.txt").string().c_str());
    m.makeDefaultTheme();
    EXPECT_EQ(readAll(defaultFile), "INCLUDE filename='Bright.txt'\n");
    EXPECT_STREQ(editor.pref("AllViews", "DefaultSkin"), "Bright");
    // The file now holds only "Bright.txt"; the name "Bright" comes back through the ALTERNATIVE
    // entry, so reading it depends on that entry being listed.
    EXPECT_TRUE(m.readDefaultThemeName(name));
    EXPECT_EQ(name, "Bright");

    // A theme that is not installed.
    ktest::writeFile(defaultFile, "THEME name='Gone'\n");
    EXPECT_FALSE(m.readDefaultThemeName(name));

    m.clearPath(3);
    m.makeDefaultTheme();
    EXPECT_TRUE(log.contains("Not a valid script path, can't make default"));
}

// The default file is read as a script line, which has no escape: a name with blanks and double
// quotes is written so that it reads back and loads; one with a single quote would read back as
// another name, so the default stays as it was and the user is told why.
TEST(AM_ViewManThemes, TheDefaultThemeLineReadsBackOrIsNotWritten) {
    const char* quoted = "Dark \"Blue\" Night";
    const char* apostrophe = "Rock 'n' Roll";
    const std::string written = std::string("THEME name='") + quoted + "'\n";
    { // the editor that writes the file
        // The block closes the first editor before the second opens, so the second has to find the
        // theme from the written line alone.
        ktest::ScriptedDialogs dialogs;
        ktest::LogCapture log;
        SkinFolder skin;
        InitEditor editor;
        editor.setSkinFolder(skin.path());
        addTheme(editor.themes(), quoted, "101010ff");     // theme 1
        addTheme(editor.themes(), apostrophe, "f0f0f0ff"); // theme 2
        AM_Rect window{0, 0, 800, 600};
        editor.manager->initialize(window);
        AM_ViewMan& m = *editor.manager;
        const fs::path defaultFile = skin.path() / "Scripts" / "Korvanedefault.txt";

        m.setCurrentTheme(1);
        m.makeDefaultTheme();
        EXPECT_EQ(readAll(defaultFile), written);
        std::string name;
        EXPECT_TRUE(m.readDefaultThemeName(name));
        EXPECT_EQ(name, quoted);
        EXPECT_STREQ(editor.pref("AllViews", "DefaultSkin"), quoted);
        // A successful write shows no box, so the single box counted further down belongs to the
        // refused name.
        EXPECT_TRUE(dialogs.labelledBoxes.empty());

        m.setCurrentTheme(2);
        m.makeDefaultTheme();
        // A refusal changes neither the file nor the preference: both still hold the first name.
        EXPECT_EQ(readAll(defaultFile), written);
        EXPECT_STREQ(editor.pref("AllViews", "DefaultSkin"), quoted);
        EXPECT_TRUE(log.contains("ERROR: 'Rock 'n' Roll' cannot be written in the default file"));
        ASSERT_EQ(dialogs.labelledBoxes.size(), 1u);
        EXPECT_NE(dialogs.labelledBoxes[0].text.find("Could not make default\n'Rock 'n' Roll'"),
                  std::string::npos);
    }

    // The line written loads the theme it names.
    SkinFolder next;
    // Korvane.txt is read at start; its filename 'default' leads to Korvanedefault.txt, and the
    // THEME line there leads to the theme's own script.
    ktest::writeFile(next.path() / "Scripts" / "Korvane.txt", "INCLUDE filename='default'\n");
    ktest::writeFile(next.path() / "Scripts" / "Korvanedefault.txt", written);
    InitEditor reopened;
    reopened.setSkinFolder(next.path());
    addTheme(reopened.themes(), quoted, "101010ff");
    AM_Rect again{0, 0, 800, 600};
    reopened.manager->initialize(again);
    EXPECT_EQ(reopened.manager->getCurrentTheme(), 1);
    EXPECT_NE(AM_GuiObject::findDescendantByName(reopened.manager->getTopView(), "ThemePane"), nullptr);
}

TEST(AM_ViewManThemes, ADefaultScriptLoadsTheChosenTheme) {
    SkinFolder skin;
    ktest::writeFile(skin.path() / "Scripts" / "Korvane.txt", "INCLUDE filename='default'\n");
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    // Installed before initialize, since the THEME line is read during that call and has to find
    // the name.
    addTheme(editor.themes(), "Night", "101010ff");
    ktest::writeFile(skin.path() / "Scripts" / "Korvanedefault.txt", "THEME name='Night'\n");
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    EXPECT_EQ(editor.manager->getCurrentTheme(), 1);
    ASSERT_NE(AM_GuiObject::findDescendantByName(editor.manager->getTopView(), "ThemePane"), nullptr);
    // initialize takes the window by reference and writes the size of the loaded skin back: the
    // width goes from 800 to the 200 of "ThemePane".
    EXPECT_FLOAT_EQ(window.width, 200.0f);
    // 0 is what chooseGuiFile returns for the default file: the theme came in through the THEME
    // line, not through "GFile" or the preference.
    EXPECT_EQ(editor.manager->getCurrentGuiFile(), 0);
}

TEST(AM_ViewManThemes, SwitchingLoadsANewRootAndAppliesTheScaleAgain) {
    SkinFolder skin;
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    addTheme(editor.themes(), "Night", "101010ff");
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    AM_ViewMan& m = *editor.manager;
    // The running number names the object: the freed old root's address may be the new one's.
    ASSERT_NE(m.getRootView(), nullptr);
    const int32_t oldRoot = m.getRootView()->getInstanceNumber();
    // Taken after initialize, so that only the scale change caused by the switch is counted.
    const int scales = editor.manager->scaleChanges;
    testing::internal::CaptureStdout();
    // The argument is the place in the list, counted from 0, while theme numbers of installed
    // themes start at 1: entry 0 is "Night", theme 1.
    m.readScriptFile(0);
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_NE(m.getRootView(), nullptr);
    EXPECT_NE(m.getRootView()->getInstanceNumber(), oldRoot);
    EXPECT_EQ(m.getCurrentTheme(), 1);
    EXPECT_EQ(AM_GuiObject::findDescendantByName(m.getTopView(), "MainPane"), nullptr);
    ASSERT_NE(AM_GuiObject::findDescendantByName(m.getTopView(), "ThemePane"), nullptr);
    EXPECT_NE(out.find("done loading '"), std::string::npos);
    EXPECT_EQ(editor.manager->scaleChanges, scales + 1);
    EXPECT_TRUE(m.isIndicatorRefreshForced());
    EXPECT_FLOAT_EQ(m.getRootView()->getBounds().width, 200.0f);

    m.readScriptFile(7); // no such entry: nothing happens
    EXPECT_EQ(m.getCurrentTheme(), 1);
}

TEST(AM_ViewManThemes, TheSkinPreferenceOffersTwoOrMoreAndSwitches) {
    InitEditor editor;
    addTheme(editor.themes(), "Day", "f0f0f0ff");
    AM_ViewMan& m = *editor.manager;
    m.createDataFolders();
    std::vector<AM_PreferenceDescriptor> list;
    m.collectPreferences(list);
    // One theme offers no choice, so the list begins with some other preference.
    EXPECT_STRNE(list.front().key, "DefaultSkin");

    addTheme(editor.themes(), "Night", "101010ff");
    m.createDataFolders();
    list.clear();
    m.collectPreferences(list);
    ASSERT_STREQ(list.front().key, "DefaultSkin");
    EXPECT_STREQ(list.front().defaultValue, "Day");
    EXPECT_EQ(list.front().valueNameCount, 2);
    EXPECT_STREQ(list.front().valueNames[1], "Night");

    m.registerViewsPreferences();
    // The stored value starts as the name of the product's script, not as the descriptor's default
    // "Day".
    EXPECT_STREQ(editor.pref("AllViews", "DefaultSkin"), "Korvane.txt");
    m.setPreference("AllViews", "DefaultSkin", "Night", 0, 1, false);
    // "Night" is entry 1, after "Day" at 0.
    EXPECT_EQ(m.getPendingScript(), 1);
    // "GFile" gets the path, cut to the parameter's 64 bytes.
    const std::string gFile = editor.vi.texts[editor.vi.idOf("GFile")];
    // An empty text would pass both checks below, since it is short enough and is a beginning of
    // any path. 63 characters and the closing zero fill the 64 bytes; rfind from position 0
    // returns 0 just when the full path begins with gFile.
    EXPECT_FALSE(gFile.empty());
    EXPECT_LE(gFile.size(), 63u);
    EXPECT_EQ((editor.themes() / "Night" / "Scripts" / "Korvane.txt").string().rfind(gFile, 0), 0u);
}

} // namespace viewmanthemestest
