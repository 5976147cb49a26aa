// Themes: the scan of the installed themes, the choice of the GUI file, loading a theme or script,
// the default file, switching skins, and the fallback pane shown when no GUI script exists.
#include "gui/AM_ICommandButton.h"
#include "gui/AM_ViewMan.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "gui/AM_FontControl.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ScriptLine.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMessageBox.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The attribute rows of the default file's two lines (AM_ScriptLine::kAttributes).
constexpr int kIncludeFileRow = 38;
constexpr int kThemeNameRow = 41;

fs::path themePath(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string themeText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

constexpr const char* kFallbackLines[] = {
    "COLOUR name='defaultBackground' rgba='c0c0c0ff'",
    "COLOUR name='defaultBorder' rgba='000000ff'",
    "COLOUR name='defaultText' rgba='000000ff'",
    "CONTROL type='Pane' name='MsgPane' bounds='0.00 0.00 600.00 400.00' parent='root' layerMask='ffffffff'",
    "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'",
    "PROPERTY control='MsgPane' name='colours' id='1' value='defaultBorder'",
    "PROPERTY control='MsgPane' name='colours' id='2' value='none'",
    "PROPERTY control='MsgPane' name='colours' id='3' value='none'",
    "PROPERTY control='MsgPane' name='layer' id='0' value='Layer 1'",
    "CONTROL type='Label' name='Message3' bounds='000.00 000.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'",
    "CONTROL type='Label' name='Message' bounds='000.00 100.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'",
    "CONTROL type='Label' name='Message2' bounds='000.00 200.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'",
    "CONTROL type='Label' name='Message4' bounds='000.00 250.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'",
};
constexpr const char* kFallbackLinkLine = "CONTROL type='Button On-Off' name='link' bounds='000.00 250.00 "
                                          "600.00 50.00' parent='MsgPane' layerMask='ffffffff'";

// The text between the quotes after key (for example "name='"), at most 255 characters.
bool quotedValue(const std::string& line, const char* key, std::string& out) {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    const std::size_t from = at + std::strlen(key);
    const std::size_t to = line.find('\'', from);
    if (to == std::string::npos || to == from) return false;
    out = line.substr(from, std::min<std::size_t>(to - from, 255));
    return true;
}

// "<command> <attribute of row>='<value>'\n" when the script reader reads value back from it, else
// "": the reader has no escape, so a value with a single quote, a tab or '=', "//" or "/*", or a
// line end cannot be written (blanks and double quotes can).
std::string defaultFileLine(const char* command, int row, const std::string& value) {
    const std::string line =
        std::string(command) + " " + AM_ScriptLine::kAttributes[row].name + "='" + value + "'";
    AM_ScriptLine reader;
    std::size_t end = 0;
    reader.split(end, line.c_str(), line.size());
    int count = 0;
    const char* read = reader.getAttribute(row, count);
    return end == line.size() && read != nullptr && value == read ? line + "\n" : std::string();
}

// Tells why the default stays as it was.
void refuseDefault(const std::string& name) {
    const std::string why =
        "'" + name +
        "' cannot be written in the default file: a name with a single quote, a tab, '=', "
        "'//' or '/*' does not read back. Rename it to make it the default.";
    AM_printMessage("ERROR: %s", why.c_str());
    AM_showMessageBoxWithCaption("Korvane", "Could not make default", why);
}

// Writes text beside the file and renames it over: a failed write keeps the old file.
bool replaceFile(const fs::path& file, const std::string& text) {
    fs::path scratch = file;
    scratch += ".writing";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(scratch, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(scratch, file, ec);
    if (ec) fs::remove(scratch, ec);
    return !ec;
}

AM_ViewControl* findControl(AM_GuiObject* top, const char* name) {
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, name));
}

void showLabel(AM_GuiObject* top, const char* name, const char* text, float size) {
    AM_ViewControl* label = findControl(top, name);
    if (!label) return;
    label->setText(text);
    if (auto* font = dynamic_cast<AM_FontControl*>(label)) font->setFontSize(size);
}

} // namespace

// ---------------------------------------------------------------- the scan

void AM_ViewMan::createDataFolders() {
    const AM_ProductRecord& p = description.product;
    const auto themes = SFindDirectory(22, 0, p.maker, p.component, p.product, kAM_FolderMustExist);
    if (!themes) return;
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(*themes, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) folders.push_back(it->path());
    }
    if (ec)
        AM_printMessage("ERROR(AM_ViewMan::createDataFolders): reading '%s': %s", themeText(*themes).c_str(),
                        ec.message().c_str());
    // Name order, so that theme numbers do not depend on how the file system lists the folders.
    std::sort(folders.begin(), folders.end());
    const std::string guiScript = getGuiScriptName();
    int32_t index = 1;
    for (const fs::path& folder : folders) {
        const fs::path scripts = folder / "Scripts";
        std::error_code made;
        if (!fs::is_directory(scripts, made)) {
            fs::create_directory(scripts, made);
            // A theme folder we may not write to must not keep the editor from opening.
            if (made) {
                AM_printMessage(
                    "ERROR(AM_ViewMan::createDataFolders): boost::filesystem::create_directory '%s': %s",
                    themeText(scripts).c_str(), made.message().c_str());
                continue;
            }
        }
        const fs::path script = scripts / guiScript;
        std::error_code found;
        if (!fs::is_regular_file(script, found)) continue;
        std::error_code setupError;
        const bool editorSetup = fs::is_regular_file(folder / "EditorSetup.txt", setupError);
        const std::string name = themeText(folder.filename());
        registerTheme(script, name.c_str(), index, editorSetup);
        setImagesPath(folder / "Images", index);
        ++index;
    }
}

void AM_ViewMan::registerTheme(const fs::path& script, const char* name, int32_t index, bool editorSetup) {
    addAlternative(themeText(script).c_str(), name, index, editorSetup ? 1 : 0);
}

int32_t AM_ViewMan::getCurrentGuiFile() const {
    for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i)
        if (currentTheme != 0 ? entry->theme == currentTheme : entry == findAlternativeByPath()) return i;
    return -1;
}

void AM_ViewMan::selectAlternative(int32_t position) {
    requestScriptFile(position);
    if (auto* top = dynamic_cast<AM_ViewControl*>(topView)) top->unregisterPreferences(true);
}

// ---------------------------------------------------------------- choosing and loading

int32_t AM_ViewMan::chooseGuiFile(std::string& path, bool* picked) {
    if (picked) *picked = false;
    const ParameterInfo* gFile =
        viewInterface ? viewInterface->findParameterByName("PCore", "GFile") : nullptr;
    const auto* text =
        gFile
            ? static_cast<const char*>(viewInterface->getParameterValue(static_cast<int32_t>(gFile->ParamID)))
            : nullptr;
    if (text && *text) {
        // The instance names its skin by name (the skin menu) or by path (the "DefaultSkin" choice).
        const std::string wanted(text, strnlen(text, 255));
        for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i) {
            if (entry->name != wanted && themeText(entry->path) != wanted) continue;
            AM_printMessage("!AM_STD::Strcmp( G_File, AScript->name ) %s", entry->name.c_str());
            path = themeText(entry->path);
            if (picked) *picked = true;
            return entry->theme;
        }
    }
    if (const char* skin = readPreference("AllViews", "DefaultSkin", 0); skin && *skin) {
        if (const AM_ViewAlternative* entry = findAlternative(skin)) {
            path = themeText(entry->path);
            AM_printMessage("will load %s, because it's set as user preference default skin", path.c_str());
            if (picked) *picked = true;
            return entry->theme;
        }
    }
    path = getDefaultFileName();
    return 0;
}

void AM_ViewMan::loadTheme(const char* name) {
    if (!name || !name[0]) return;
    AM_printMessage("filename %s", name);
    std::string chosen = name;
    int32_t theme = 0;
    if (std::strcmp(name, "default") == 0) {
        theme = chooseGuiFile(chosen);
        setCurrentTheme(theme);
    }
    fs::path file;
    if (theme != 0) {
        // A theme's own script, found by the scan.
        file = themePath(chosen);
    } else {
        std::string scripts;
        if (!getPath(kPathScripts, scripts)) {
            AM_printMessage("ERROR(AM_ViewMan::loadTheme): Scripts folder not set, %s not loaded.",
                            chosen.c_str());
            return;
        }
        if (!confineToFolder(themePath(scripts), chosen.c_str(), file)) {
            AM_printMessage("ERROR(AM_ViewMan::loadTheme): '%s' is outside the Scripts folder, not loaded.",
                            chosen.c_str());
            return;
        }
    }
    const std::string text = themeText(file);
    AM_printMessage("loadSetup %s", text.c_str());
    loadSetup(text.c_str(), skinEditing ? 1 : 0, nullptr);
}

std::string AM_ViewMan::fileNamePart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool AM_ViewMan::readDefaultThemeName(std::string& name) {
    std::string scripts;
    if (!getPath(kPathScripts, scripts)) return false;
    std::ifstream in(themePath(scripts) / getDefaultFileName(), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    if (line.size() > 255) line.resize(255);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string read;
    const bool themeLine = line.rfind("THEME", 0) == 0;
    if (!quotedValue(line, themeLine ? "name='" : "filename='", read)) return false;
    for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i) {
        const bool match = themeLine
                               ? entry->name == read
                               : themeText(entry->path) == read ||
                                     (entry->theme == 0 && fileNamePart(themeText(entry->path)) == read);
        if (match) {
            name = entry->name;
            return true;
        }
    }
    return false;
}

void AM_ViewMan::makeDefaultTheme() {
    std::string scripts;
    if (!getPath(kPathScripts, scripts)) {
        AM_printMessage("Not a valid script path, can't make default");
        return;
    }
    const fs::path defaultFile = themePath(scripts) / getDefaultFileName();
    if (currentTheme != 0) {
        const AM_ViewAlternative* theme = nullptr;
        for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i)
            if (entry->theme == currentTheme) {
                theme = entry;
                break;
            }
        if (!theme) {
            AM_printMessage("Not a valid script, can't make default");
            return;
        }
        const std::string line = defaultFileLine("THEME", kThemeNameRow, theme->name);
        if (line.empty()) {
            refuseDefault(theme->name);
            return;
        }
        if (!replaceFile(defaultFile, line)) {
            AM_printMessage("couldn't write: '%s'", themeText(defaultFile).c_str());
            return;
        }
        AM_printMessage("new default theme: '%s'", theme->name.c_str());
        storePreferenceNoSave("AllViews", "DefaultSkin", theme->name.c_str(), 0, 1);
        return;
    }
    std::string current;
    const bool known = getPath(kPathGuiScript, current);
    const fs::path currentFile = themePath(current);
    if (!known || samePath(currentFile, themePath(scripts) / getGuiScriptName()) ||
        samePath(currentFile, defaultFile)) {
        AM_printMessage("Couldn't make default: Editor opened on default theme...");
        return;
    }
    const std::string fileName = fileNamePart(current);
    const std::string line = defaultFileLine("INCLUDE", kIncludeFileRow, fileName);
    if (line.empty()) {
        refuseDefault(fileName);
        return;
    }
    if (!replaceFile(defaultFile, line)) {
        AM_printMessage("couldn't write: '%s'", themeText(defaultFile).c_str());
        return;
    }
    AM_printMessage("new default: '%s'", fileName.c_str());
    for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i)
        if (entry->theme == 0 && fileNamePart(themeText(entry->path)) == fileName)
            storePreferenceNoSave("AllViews", "DefaultSkin", entry->name.c_str(), 0, 1);
}

// ---------------------------------------------------------------- switching

void AM_ViewMan::readScriptFile(int32_t position) {
    const AM_ViewAlternative* found = getAlternative(position);
    if (!found) return;
    loadingSkin = true;
    // Copies: loading adds alternatives and may move the list.
    const AM_ViewAlternative entry = *found;
    createRootControl();
    std::string script;
    if (entry.theme != 0) {
        setCurrentTheme(entry.theme);
        script = themeText(entry.path);
    } else {
        setCurrentTheme(0);
        std::string scripts;
        fs::path file;
        if (getPath(kPathScripts, scripts) &&
            confineToFolder(themePath(scripts), themeText(entry.path).c_str(), file)) {
            script = themeText(file);
            setPath(kPathGuiScript, script.c_str());
        } else {
            AM_printMessage("ERROR(AM_ViewMan::readScriptFile): '%s' is not a script of the Scripts folder.",
                            themeText(entry.path).c_str());
        }
    }
    if (!script.empty()) loadSetup(script.c_str(), skinEditing ? 1 : 0, nullptr);
    if (!skinEditing) {
        AM_Rect window;
        fitWindowToLayout(window);
        if (AM_ViewControl* pane = getEditRootPane())
            pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    broadcast(kKindControl, kMsgGuiInitialised, 0, nullptr);
    std::string current;
    getPath(kPathGuiScript, current);
    std::printf("done loading '%s'\n", current.c_str());
    updateDisplayChain();
    updateTimerChain();
    loadingSkin = false;
    setGuiScale(guiScale);
    requestModulationUpdate(true);
    redrawAll();
}

// ---------------------------------------------------------------- the fallback pane

void AM_ViewMan::writeFallbackScript(const char* message, int32_t centre) {
    fallbackMessage = message ? message : "";
    for (const char* line : kFallbackLines)
        interpretScriptLine(line, static_cast<int32_t>(std::strlen(line)), false);
    AM_GuiObject* top = topView;
    showLabel(top, "Message", message && *message ? message : "unspecified error", 20.0f);
    showLabel(top, "Message2", "click link below to open FAQ in web browser", 20.0f);
    interpretScriptLine(kFallbackLinkLine, static_cast<int32_t>(std::strlen(kFallbackLinkLine)), false);
    if (AM_ViewControl* link = findControl(top, "link")) {
        // The button shows the address and opens it when clicked.
        if (auto* button = dynamic_cast<AM_ICommandButton*>(link)) {
            button->setCommand(commandCode("_lnk"), kFallbackLinkAddress, false);
            button->setFontSize(15.0f);
        }
        AM_printMessage("BUTTON!");
    }
    showLabel(top, "Message4", kSupportContact, 12.0f);
    showLabel(top, "Message3", getSkinName(), 20.0f);
    AM_ViewControl* pane = findControl(top, "MsgPane");
    if (centre && pane) {
        const AM_ViewControl* root =
            getRootView() ? static_cast<AM_ViewControl*>(getRootView()) : pane->getParentControl();
        if (root) {
            const AM_Rect r = root->getBounds();
            pane->moveTo(r.x + (r.width - 600.0f) / 2.0f, r.y + (r.height - 400.0f) / 2.0f, false);
        }
    }
    if (AM_ViewControl* label = findControl(top, "Message3")) fallbackMessagePane = label;
}
