// The installed themes, the choice of the GUI file, the default file and the "DefaultSkin" choice.
#include "gui/AM_ViewThemes.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_PreferenceRecord.h"
#include "gui/AM_ScriptLine.h"
#include "gui/AM_ViewAlternatives.h"
#include "gui/AM_ViewMessageBox.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The attribute rows of the default file's two lines (AM_ScriptLine::kAttributes).
constexpr int kIncludeFileRow = 38;
// The row's attribute name is put before the value in a THEME line, and readDefaultName searches
// that line for "name='", so the row and that search key must stay in agreement.
constexpr int kThemeNameRow = 41;

// The file system is asked first, which also matches two spellings or links of one file. That
// question fails when a file does not exist, and then the normalised texts decide, so "a/./b"
// still equals "a/b".
bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

// The text between the quotes after key (for example "name='"), at most 255 characters.
bool quotedValue(const std::string& line, const char* key, std::string& out) {
    // The first occurrence counts, wherever it stands in the line. "name='" is also the tail of
    // "filename='", so the caller picks the key by the kind of line.
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    const std::size_t from = at + std::strlen(key);
    const std::size_t to = line.find('\'', from);
    // A missing closing quote and an empty value are both refused, and out keeps what it held.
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
    // The line is run through the script reader's own tokenizer instead of being checked against a
    // list of forbidden characters, so the test follows whatever that reader accepts.
    AM_ScriptLine reader;
    std::size_t end = 0;
    reader.split(end, line.c_str(), line.size());
    int count = 0;
    const char* read = reader.getAttribute(row, count);
    // The tokenizer must have used up the whole line and must return the same bytes. The line end
    // is added only after the test, so an empty result can only mean refusal.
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
    // The scratch file lies in the same folder as its target, so the rename does not have to cross
    // file systems.
    fs::path scratch = file;
    scratch += ".writing";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Buffered text may reach the disk only now, so the stream state is tested after the
        // flush; an error raised in the destructor would go unseen.
        out.flush();
        if (!out) {
            // Closed before the removal because Windows does not delete a file that is still open.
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

// The line and the name it makes the default, written over the default file; false (logged) when
// it is not written.
bool writeDefaultLine(const fs::path& defaultFile, const char* command, int row, const std::string& name) {
    // The line is built and tested before the file is touched, so a name that does not read back
    // leaves the default file alone.
    const std::string line = defaultFileLine(command, row, name);
    if (line.empty()) {
        refuseDefault(name);
        return false;
    }
    if (!replaceFile(defaultFile, line)) {
        AM_printMessage("couldn't write: '%s'", AM_ViewThemes::textOf(defaultFile).c_str());
        return false;
    }
    return true;
}

} // namespace

// Plain pointers are kept, and any of them may be null: the methods below test each before use and
// fall through to the next source or do nothing.
void AM_ViewThemes::attach(const AM_ViewAlternatives* list, AM_View_Interface* viewInterface,
                           AM_IPreferencesStorage* store) {
    alternatives = list;
    vi = viewInterface;
    storage = store;
}

// The bytes are taken as UTF-8 through char8_t, since a path built from plain char text would use
// the platform's narrow encoding on Windows. textOf is the inverse.
fs::path AM_ViewThemes::pathOf(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string AM_ViewThemes::textOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Both separators count on every platform: "Scripts/Blue.txt" gives "Blue.txt", and a text without
// a separator comes back whole.
std::string AM_ViewThemes::fileNamePart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// ---------------------------------------------------------------- the scan

void AM_ViewThemes::scan(const fs::path& themes, const Found& found) const {
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(themes, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that one entry whose type cannot be read is passed over
        // without ending the walk through ec.
        std::error_code typeError;
        if (it->is_directory(typeError)) folders.push_back(it->path());
    }
    // A walk that breaks off is logged, and the folders gathered up to then are still handled.
    if (ec)
        AM_printMessage("ERROR(AM_ViewMan::createDataFolders): reading '%s': %s", textOf(themes).c_str(),
                        ec.message().c_str());
    // Name order, so that theme numbers do not depend on how the file system lists the folders.
    std::sort(folders.begin(), folders.end());
    const std::string guiScript = guiScriptName();
    // Numbering starts at 1 because theme 0 stands for an entry outside the themes, as choose and
    // makeDefault treat it.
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
                    textOf(scripts).c_str(), made.message().c_str());
                continue;
            }
        }
        const fs::path script = scripts / guiScript;
        std::error_code isFile;
        // A folder without the GUI script takes no number: with A, B and C where B lacks it, A is
        // 1 and C is 2. A Scripts folder created just above is empty and ends here too.
        if (!fs::is_regular_file(script, isFile)) continue;
        std::error_code setupError;
        const bool editorSetup = fs::is_regular_file(folder / "EditorSetup.txt", setupError);
        if (found) found(folder, script, textOf(folder.filename()), index, editorSetup);
        ++index;
    }
}

// ---------------------------------------------------------------- choosing

int32_t AM_ViewThemes::currentPosition(const AM_ViewAlternative* loaded) const {
    // With a theme current, the first entry of that theme number is the position; otherwise the
    // entry must be the very object passed in, so a null loaded gives -1.
    for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives ? alternatives->get(i) : nullptr; ++i)
        if (currentTheme != 0 ? entry->theme == currentTheme : entry == loaded) return i;
    return -1;
}

// Three sources are tried in order: the instance's GFile parameter, the DefaultSkin preference,
// then the default file. A source that is empty or names no known entry passes on to the next. The
// result is the theme number, which is 0 for a plain alternative as well as for the default file,
// so picked is what tells those two apart.
int32_t AM_ViewThemes::choose(std::string& path, bool* picked) const {
    if (picked) *picked = false;
    const ParameterInfo* gFile = vi ? vi->findParameterByName("PCore", "GFile") : nullptr;
    const auto* text =
        gFile ? static_cast<const char*>(vi->getParameterValue(static_cast<int32_t>(gFile->ParamID)))
              : nullptr;
    if (text && *text && alternatives) {
        // The instance names its skin by name (the skin menu) or by path (the "DefaultSkin" choice).
        const std::string wanted(text, strnlen(text, 255));
        for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives->get(i); ++i) {
            if (entry->name != wanted && textOf(entry->path) != wanted) continue;
            AM_printMessage("!AM_STD::Strcmp( G_File, AScript->name ) %s", entry->name.c_str());
            path = textOf(entry->path);
            if (picked) *picked = true;
            return entry->theme;
        }
    }
    if (const char* skin = storage ? storage->readPreference("AllViews", "DefaultSkin", 0) : nullptr;
        skin && *skin && alternatives) {
        if (const AM_ViewAlternative* entry = alternatives->find(skin)) {
            path = textOf(entry->path);
            AM_printMessage("will load %s, because it's set as user preference default skin", path.c_str());
            if (picked) *picked = true;
            return entry->theme;
        }
    }
    // Here path is a bare file name, not a full path as in the two cases above, and picked stays
    // false.
    path = defaultFileName();
    return 0;
}

bool AM_ViewThemes::readDefaultName(const std::string& scripts, std::string& name) const {
    if (scripts.empty() || !alternatives) return false;
    std::ifstream in(pathOf(scripts) / defaultFileName(), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    if (line.size() > 255) line.resize(255);
    // The file is opened in binary, so a line ended by CR LF still carries its '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string read;
    const bool themeLine = line.rfind("THEME", 0) == 0;
    if (!quotedValue(line, themeLine ? "name='" : "filename='", read)) return false;
    for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives->get(i); ++i) {
        // An INCLUDE line may hold a full path or the bare file name makeDefault writes. The bare
        // name is compared only with entries of theme 0, because scan looks for the same script
        // name in each theme folder and it could not tell themes apart.
        const bool match = themeLine ? entry->name == read
                                     : textOf(entry->path) == read ||
                                           (entry->theme == 0 && fileNamePart(textOf(entry->path)) == read);
        if (match) {
            name = entry->name;
            return true;
        }
    }
    return false;
}

void AM_ViewThemes::makeDefault(const std::string& scripts, const std::string& guiScript) const {
    if (scripts.empty()) {
        AM_printMessage("Not a valid script path, can't make default");
        return;
    }
    const fs::path defaultFile = pathOf(scripts) / defaultFileName();
    if (currentTheme != 0) {
        const AM_ViewAlternative* theme = nullptr;
        for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives ? alternatives->get(i) : nullptr;
             ++i)
            if (entry->theme == currentTheme) {
                theme = entry;
                break;
            }
        if (!theme) {
            AM_printMessage("Not a valid script, can't make default");
            return;
        }
        // A name that cannot be written returns here, before the preference is changed.
        if (!writeDefaultLine(defaultFile, "THEME", kThemeNameRow, theme->name)) return;
        AM_printMessage("new default theme: '%s'", theme->name.c_str());
        if (storage) storage->setPreference("AllViews", "DefaultSkin", theme->name.c_str(), 0, 1, false);
        return;
    }
    const fs::path currentFile = pathOf(guiScript);
    // The standard GUI script needs no INCLUDE to be the default, and the default file must not be
    // made to include itself.
    if (guiScript.empty() || samePath(currentFile, pathOf(scripts) / guiScriptName()) ||
        samePath(currentFile, defaultFile)) {
        AM_printMessage("Couldn't make default: Editor opened on default theme...");
        return;
    }
    const std::string fileName = fileNamePart(guiScript);
    if (!writeDefaultLine(defaultFile, "INCLUDE", kIncludeFileRow, fileName)) return;
    AM_printMessage("new default: '%s'", fileName.c_str());
    // The preference takes the entry's name, not its file name. When no entry of theme 0 has that
    // file, the preference stays as it was.
    for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives ? alternatives->get(i) : nullptr; ++i)
        if (entry->theme == 0 && fileNamePart(textOf(entry->path)) == fileName && storage)
            storage->setPreference("AllViews", "DefaultSkin", entry->name.c_str(), 0, 1, false);
}

std::string AM_ViewThemes::defaultSkinValue(const std::string& scripts) const {
    std::string path;
    bool picked = false;
    choose(path, &picked);
    if (picked) {
        // picked is set only after an entry was found, so alternatives is not null here. The path
        // is turned back into the name of the first entry that has it.
        for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives->get(i); ++i)
            if (textOf(entry->path) == path) return entry->name;
        return {};
    }
    std::string named;
    if (readDefaultName(scripts, named)) return named;
    return guiScriptName();
}

int32_t AM_ViewThemes::pickDefaultSkin(const char* value) const {
    // With fewer than two alternatives there is nothing to choose between, so the parameter is
    // left alone.
    if (!alternatives || alternatives->count() < 2 || !value) return -1;
    for (int32_t i = 0; const AM_ViewAlternative* entry = alternatives->get(i); ++i) {
        if (entry->name != value) continue;
        if (const ParameterInfo* gFile = vi ? vi->findParameterByName("PCore", "GFile") : nullptr) {
            std::string path = textOf(entry->path);
            // One place is kept free below maxValue: with 256, a path of 300 bytes is cut to 255.
            // The floor of 1 keeps capacity - 1 from wrapping around when maxValue is 0.
            const auto capacity = static_cast<std::size_t>(std::max(1.0f, gFile->maxValue));
            if (path.size() >= capacity) path.resize(capacity - 1);
            // The path is stored rather than the name; choose accepts either when it reads GFile.
            vi->view_setParameter(static_cast<int32_t>(gFile->ParamID), path.c_str());
        }
        return i;
    }
    return -1;
}
