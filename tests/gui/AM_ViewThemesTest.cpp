// The editor's themes on their own, over a plain list of alternatives, a preference store and a
// view interface: the scan's numbering, the order in which the GUI file is chosen, the default file
// written and read back (or refused), and the "DefaultSkin" choice.
#include "gui/AM_ViewThemes.h"

#include "EditorInitRig.h"
#include "gui/AM_ViewAlternatives.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace viewthemestest {

namespace fs = std::filesystem;

// Texts by "group/name".
class ThemeStore : public AM_IPreferencesStorage {
public:
    // A null value is stored as empty text, so the key exists afterwards and a read gives ""
    // rather than nullptr.
    void setPreference(const char* group, const char* name, const char* value, int32_t, int32_t,
                       bool) override {
        values[std::string(group) + "/" + name] = value ? value : "";
    }
    // The pointer belongs to the string in the map and stays good until that entry is changed or
    // erased. A missing key answers nullptr, not an empty text.
    const char* readPreference(const char* group, const char* name, int32_t) override {
        auto it = values.find(std::string(group) + "/" + name);
        return it == values.end() ? nullptr : it->second.c_str();
    }
    void setAuthor(const char*) override {}
    std::map<std::string, std::string> values;
};

// Binary mode keeps the line ends as they are on disk, so a comparison with "...\n" checks the
// exact bytes. A file that can't be opened reads as empty text.
std::string themeFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two alternatives of the Scripts folder ("Plain", "Wide") and two themes ("Day" 1, "Night" 2).
struct ThemesRig {
    // An entry's position in the list and its theme number differ: Plain, Wide, Day and Night are
    // at positions 0 to 3, while the two themes are numbered 1 and 2 and both plain scripts 0. The
    // four script files are not created; the Scripts folder is, for the default file to be written
    // into.
    ThemesRig() {
        list.add(dir.path() / "Scripts" / "Skin.txt", "Plain", 0, 0);
        list.add(dir.path() / "Scripts" / "SkinWide.txt", "Wide", 0, 0);
        list.add(dir.path() / "Themes" / "Day" / "Scripts" / "Skin.txt", "Day", 1, 0);
        list.add(dir.path() / "Themes" / "Night" / "Scripts" / "Skin.txt", "Night", 2, 1);
        themes.attach(&list, &vi, &store);
        themes.setSkinName("Skin");
        fs::create_directories(dir.path() / "Scripts");
    }
    std::string scripts() const { return AM_ViewThemes::textOf(dir.path() / "Scripts"); }
    void setGFile(const char* text) { vi.texts[vi.idOf("GFile")] = text; }
    // Members are destroyed in reverse order, so themes goes before the list, interface and store
    // whose addresses it was given.
    ktest::TempDir dir;
    AM_ViewAlternatives list;
    kinit::CoreInterface vi;
    ThemeStore store;
    AM_ViewThemes themes;
};

TEST(AM_ViewThemes, TheScanNumbersThemesWithTheSkinsScriptInNameOrder) {
    ktest::TempDir dir;
    for (const char* name : {"Night", "Day", "Bare"})
        fs::create_directories(dir.path() / name);
    ktest::writeFile(dir.path() / "Night" / "Scripts" / "Skin.txt", "");
    ktest::writeFile(dir.path() / "Night" / "EditorSetup.txt", "");
    ktest::writeFile(dir.path() / "Day" / "Scripts" / "Skin.txt", "");
    ktest::writeFile(dir.path() / "Other" / "Scripts" / "Else.txt", "");
    AM_ViewThemes themes;
    themes.setSkinName("Skin");
    std::vector<std::string> found;
    themes.scan(dir.path(), [&](const fs::path& folder, const fs::path& script, const std::string& name,
                                int32_t index, bool editorSetup) {
        EXPECT_EQ(script, folder / "Scripts" / "Skin.txt");
        found.push_back(name + ":" + std::to_string(index) + (editorSetup ? ":setup" : ""));
    });
    // Numbers start at 1 and go to matching folders alone: Bare sorts before Day, yet Day gets 1.
    // Night's flag comes from its EditorSetup.txt.
    EXPECT_EQ(found, (std::vector<std::string>{"Day:1", "Night:2:setup"}));
    // The scan itself made this folder: the test created Bare empty.
    EXPECT_TRUE(fs::is_directory(dir.path() / "Bare" / "Scripts"));

    // Another skin's script is not this skin's theme.
    themes.setSkinName("Else");
    found.clear();
    themes.scan(dir.path(), [&](const fs::path&, const fs::path&, const std::string& name, int32_t index,
                                bool) { found.push_back(name + ":" + std::to_string(index)); });
    EXPECT_EQ(found, std::vector<std::string>{"Other:1"});
}

// choose() answers the theme number, and 0 stands for both a script of the Scripts folder and the
// default file; picked tells those two apart. A name that matches no entry falls through to the
// next source, as "Unknown" then "Wide" gives SkinWide.txt.
TEST(AM_ViewThemes, GFileThenDefaultSkinThenTheDefaultFileChooseTheScript) {
    ThemesRig rig;
    const struct {
        const char* gFile;
        const char* defaultSkin;
        int theme;
        const char* path; // under the rig's folder; nullptr: the default file's name
    } cases[] = {
        {"Night", "Day", 2, "Themes/Night/Scripts/Skin.txt"},
        {"", "Day", 1, "Themes/Day/Scripts/Skin.txt"},
        {"Unknown", "Wide", 0, "Scripts/SkinWide.txt"},
        {"", "Unknown", 0, nullptr},
        {"", nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        rig.setGFile(c.gFile);
        // Without this, the row with a null defaultSkin would read the value of the row before it
        // instead of a missing key.
        rig.store.values.erase("AllViews/DefaultSkin");
        if (c.defaultSkin) rig.store.values["AllViews/DefaultSkin"] = c.defaultSkin;
        std::string path;
        // Starts true, so a false must have been written by choose().
        bool picked = true;
        EXPECT_EQ(rig.themes.choose(path, &picked), c.theme) << c.gFile << "/" << c.defaultSkin;
        EXPECT_EQ(picked, c.path != nullptr);
        // The default file comes back as a bare name, the skin name plus "default.txt", with no
        // folder; an entry comes back with its full path.
        EXPECT_EQ(path, c.path ? AM_ViewThemes::textOf(rig.dir.path() / c.path) : "Skindefault.txt");
    }
    // "GFile" may name the entry by its path as well.
    rig.setGFile(AM_ViewThemes::textOf(rig.dir.path() / "Themes" / "Day" / "Scripts" / "Skin.txt").c_str());
    std::string path;
    EXPECT_EQ(rig.themes.choose(path, nullptr), 1);
}

TEST(AM_ViewThemes, TheDefaultFileNamesTheThemeOrScriptAndReadsBack) {
    ktest::ScriptedDialogs dialogs;
    ThemesRig rig;
    const fs::path defaultFile = rig.dir.path() / "Scripts" / "Skindefault.txt";
    std::string name;
    EXPECT_FALSE(rig.themes.readDefaultName(rig.scripts(), name));

    rig.themes.setCurrentTheme(2);
    rig.themes.makeDefault(rig.scripts(), "");
    EXPECT_EQ(themeFileText(defaultFile), "THEME name='Night'\n");
    EXPECT_TRUE(rig.themes.readDefaultName(rig.scripts(), name));
    EXPECT_EQ(name, "Night");
    EXPECT_EQ(rig.store.values["AllViews/DefaultSkin"], "Night");

    // A script of the Scripts folder is named by its file name.
    rig.themes.setCurrentTheme(0);
    rig.themes.makeDefault(rig.scripts(), AM_ViewThemes::textOf(rig.dir.path() / "Scripts" / "SkinWide.txt"));
    EXPECT_EQ(themeFileText(defaultFile), "INCLUDE filename='SkinWide.txt'\n");
    // The file holds a file name, but reading gives the name of the list entry with that script:
    // SkinWide.txt becomes Wide, the same text the preference gets.
    EXPECT_TRUE(rig.themes.readDefaultName(rig.scripts(), name));
    EXPECT_EQ(name, "Wide");
    EXPECT_EQ(rig.store.values["AllViews/DefaultSkin"], "Wide");

    // The skin's own script, or none known, is no default to make: the file stays.
    ktest::LogCapture log;
    rig.themes.makeDefault(rig.scripts(), AM_ViewThemes::textOf(rig.dir.path() / "Scripts" / "Skin.txt"));
    rig.themes.makeDefault(rig.scripts(), "");
    EXPECT_EQ(log.count("Couldn't make default: Editor opened on default theme..."), 2);
    rig.themes.makeDefault("", "");
    EXPECT_TRUE(log.contains("Not a valid script path, can't make default"));
    EXPECT_EQ(themeFileText(defaultFile), "INCLUDE filename='SkinWide.txt'\n");
    EXPECT_TRUE(dialogs.labelledBoxes.empty());
}

// A refused name changes neither the file nor the preference, so the two can't end up naming
// different skins.
TEST(AM_ViewThemes, ANameThatWouldNotReadBackLeavesTheDefaultAsItWas) {
    ktest::ScriptedDialogs dialogs;
    ThemesRig rig;
    // The name contains the single quote that also encloses names in the default file.
    rig.list.add(rig.dir.path() / "Themes" / "Rock" / "Scripts" / "Skin.txt", "Rock 'n' Roll", 3, 0);
    const fs::path defaultFile = rig.dir.path() / "Scripts" / "Skindefault.txt";
    ktest::writeFile(defaultFile, "THEME name='Day'\n");
    rig.themes.setCurrentTheme(3);
    rig.themes.makeDefault(rig.scripts(), "");
    EXPECT_EQ(themeFileText(defaultFile), "THEME name='Day'\n");
    EXPECT_EQ(rig.store.values.count("AllViews/DefaultSkin"), 0u);
    ASSERT_EQ(dialogs.labelledBoxes.size(), 1u);
    // A theme number nobody has makes nothing either.
    rig.themes.setCurrentTheme(9);
    rig.themes.makeDefault(rig.scripts(), "");
    EXPECT_EQ(themeFileText(defaultFile), "THEME name='Day'\n");
}

// GFile comes first, then the default file, then the skin's own script; the store stays empty
// here, so no preference takes part.
TEST(AM_ViewThemes, TheDefaultSkinIsWhatWouldBeChosen) {
    ThemesRig rig;
    rig.setGFile("Night");
    EXPECT_EQ(rig.themes.defaultSkinValue(rig.scripts()), "Night");
    rig.setGFile("");
    ktest::writeFile(rig.dir.path() / "Scripts" / "Skindefault.txt", "INCLUDE filename='SkinWide.txt'\n");
    EXPECT_EQ(rig.themes.defaultSkinValue(rig.scripts()), "Wide");
    fs::remove(rig.dir.path() / "Scripts" / "Skindefault.txt");
    // This is Skin.txt, not the Skindefault.txt that choose() gives when nothing matches.
    EXPECT_EQ(rig.themes.defaultSkinValue(rig.scripts()), "Skin.txt");
}

// The answer is a list position, not a theme number: Day is theme 1 but position 2. A result of -1
// means nothing was chosen.
TEST(AM_ViewThemes, ChoosingADefaultSkinWritesItsPathToGFile) {
    ThemesRig rig;
    EXPECT_EQ(rig.themes.pickDefaultSkin("Day"), 2);
    // GFile takes 63 characters at most, so that much of the path is compared; a shorter path is
    // compared whole.
    EXPECT_EQ(
        rig.vi.texts[rig.vi.idOf("GFile")],
        AM_ViewThemes::textOf(rig.dir.path() / "Themes" / "Day" / "Scripts" / "Skin.txt").substr(0, 63));
    EXPECT_EQ(rig.themes.pickDefaultSkin("Unknown"), -1);
    EXPECT_EQ(rig.themes.pickDefaultSkin(nullptr), -1);
    // With one entry there is nothing to choose.
    AM_ViewAlternatives one;
    one.add("a.txt", "Only", 0, 0);
    AM_ViewThemes single;
    single.attach(&one, &rig.vi, &rig.store);
    // The name exists, so the -1 comes from the list's length alone.
    EXPECT_EQ(single.pickDefaultSkin("Only"), -1);
}

// A current theme overrides the loaded script: theme 2 is Night, at position 3, although Wide is
// passed. A theme number not in the list gives -1 and doesn't fall back to the script.
TEST(AM_ViewThemes, TheCurrentPositionIsTheThemesOrTheLoadedScripts) {
    ThemesRig rig;
    EXPECT_EQ(rig.themes.currentPosition(nullptr), -1);
    EXPECT_EQ(rig.themes.currentPosition(rig.list.get(1)), 1);
    rig.themes.setCurrentTheme(2);
    EXPECT_EQ(rig.themes.currentPosition(rig.list.get(1)), 3);
    rig.themes.setCurrentTheme(7);
    EXPECT_EQ(rig.themes.currentPosition(rig.list.get(1)), -1);
}

} // namespace viewthemestest
