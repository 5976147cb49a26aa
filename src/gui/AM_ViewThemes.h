// The skins one editor chooses among: the installed themes found in the support folder "Themes",
// the choice of the GUI file (the instance's "GFile", then the user's "DefaultSkin", then the
// default file of the Scripts folder), that default file written back, and the theme in use. The
// entries are the editor's alternatives; the view manager holds one, forwards to it and loads what
// it picks.
//
// Threads: the editor's thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class AM_IPreferencesStorage;
class AM_View_Interface;
class AM_ViewAlternatives;
struct AM_ViewAlternative;

class AM_ViewThemes {
public:
    // The entries, the engine side "GFile" is read from and written to, and the store "DefaultSkin"
    // is read from and written to. Not owned; any may be nullptr (then nothing is found there).
    void attach(const AM_ViewAlternatives* list, AM_View_Interface* vi, AM_IPreferencesStorage* storage);
    // The skin's name (the instance key): its GUI script is that name with ".txt", its default file
    // that name with "default.txt".
    void setSkinName(const std::string& name) { skinName = name; }

    int32_t getCurrentTheme() const { return currentTheme; }
    void setCurrentTheme(int32_t theme) { currentTheme = theme; }
    bool isLoadingSkin() const { return loadingSkin; }
    void setLoadingSkin(bool on) { loadingSkin = on; }

    // ---- the scan
    // folder, its GUI script, its name, its number and whether it has "EditorSetup.txt".
    using Found = std::function<void(const std::filesystem::path& folder, const std::filesystem::path& script,
                                     const std::string& name, int32_t index, bool editorSetup)>;
    // Every folder of themes whose "Scripts" folder holds the GUI script, in name order, numbered
    // from 1; a folder without "Scripts" gets an empty one (one that cannot be made is logged and
    // left out).
    void scan(const std::filesystem::path& themes, const Found& found) const;

    // ---- choosing (scripts: the Scripts folder, "" when unknown)
    // The position of the GUI file in use: the entry of the current theme, or for theme 0 the entry
    // that is loaded; -1 when none is listed.
    int32_t currentPosition(const AM_ViewAlternative* loaded) const;
    // "GFile", then "DefaultSkin", name an entry: its path and theme; otherwise the default file's
    // name and 0. picked (when given) tells which.
    int32_t choose(std::string& path, bool* picked) const;
    // The entry the default file names; false when it names none (or there is none).
    bool readDefaultName(const std::string& scripts, std::string& name) const;
    // The current theme, or the GUI script in use (guiScript, "" when unknown) when it is no theme,
    // becomes the default file's one line and the user's "DefaultSkin"; the old file stays when the
    // write fails, and a name that would not read back is refused (logged and shown).
    void makeDefault(const std::string& scripts, const std::string& guiScript) const;
    // The value "DefaultSkin" takes when none is stored: the chosen entry's name, else the one the
    // default file names, else the GUI script's name.
    std::string defaultSkinValue(const std::string& scripts) const;
    // "DefaultSkin" became value: with two or more entries, the path of the entry of that name
    // goes to "GFile" (when there is one). Its position; -1 when nothing is to be switched.
    int32_t pickDefaultSkin(const char* value) const;

    // The part after the last '/' or '\\'.
    static std::string fileNamePart(const std::string& path);
    // UTF-8 texts and paths, both ways.
    static std::filesystem::path pathOf(const std::string& text);
    static std::string textOf(const std::filesystem::path& path);

private:
    std::string guiScriptName() const { return skinName + ".txt"; }
    std::string defaultFileName() const { return skinName + "default.txt"; }

    const AM_ViewAlternatives* alternatives = nullptr;
    AM_View_Interface* vi = nullptr;
    AM_IPreferencesStorage* storage = nullptr;
    std::string skinName;
    int32_t currentTheme = 0;
    bool loadingSkin = false;
};
