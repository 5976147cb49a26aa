// Reading and writing a product's preference file of "V_PROPERTY" lines under one process-wide lock,
// its file names and Support folder, and the author text saved with it.
#include "foundation/AM_PreferenceFile.h"

#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_ReplaceFile.h"
#include "foundation/AM_STD_Print.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_TextReader.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Held for the whole of a load or a save, so neither sees the other's half-done work. The mutex is
// not recursive: a storage object called during a load must not start another load or a save on
// the same thread.
std::mutex& fileLock() {
    static std::mutex m;
    return m;
}
// Written under the file lock but read by isLoading without it, so asking never waits for file
// access; hence the atomic.
std::atomic<bool> loading{false};

// Private stand-in for the layout script's line splitter: tokens separated by blanks, tabs or '=',
// single quotes group (an empty '' is a token), "//" outside quotes ends the line.
std::vector<std::string> splitLine(const std::string& line) {
    // For example, V_PROPERTY name='Preference' id='0' value='All:KeyControl:NO' gives seven
    // tokens: V_PROPERTY, name, Preference, id, 0, value and All:KeyControl:NO.
    std::vector<std::string> tokens;
    size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '='; };
    while (i < line.size()) {
        if (separator(line[i])) {
            ++i;
            continue;
        }
        // Tested only where a token would start, so a "//" in the middle of an unquoted word stays
        // part of that word.
        if (line.compare(i, 2, "//") == 0) break;
        std::string token;
        if (line[i] == '\'') {
            // A quote that is never closed takes the rest of the line; i then ends up past the
            // size, which stops the outer loop. There is no escape for a quote inside quotes.
            size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) end = line.size();
            token = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // At least one character is taken here, since line[i] is neither a separator nor a
            // quote, so the outer loop always advances.
            while (i < line.size() && !separator(line[i]) && line[i] != '\'')
                token.push_back(line[i++]);
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// True when both files hold the same bytes (a "damaged" file is never empty: it has a line).
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    // A file that cannot be opened counts as different. Sizes are compared before the bytes, so
    // memcmp never runs past the shorter view.
    const AM_FileView::View x = AM_FileView::open(a), y = AM_FileView::open(b);
    return x && y && x->size() == y->size() &&
           std::memcmp(x->data(), y->data(), static_cast<size_t>(x->size())) == 0;
}

// A copy of a damaged file beside it, under the first free "<name>.unreadable[N]"; none when one
// of those already holds the same text (every engine and editor reads the file, and one copy of
// each damaged text is what the user needs).
void keepAside(const std::filesystem::path& path, int32_t unusable) {
    std::error_code ec;
    std::filesystem::path aside;
    bool kept = false;
    // Tries ".unreadable", then ".unreadable1" up to ".unreadable99". The loop leaves aside at the
    // free name, at the matching copy or, when all hundred hold other texts, at the last one
    // tried.
    for (int n = 0; n < 100; ++n) {
        aside = path;
        aside += n == 0 ? std::string(".unreadable") : fmt::format(".unreadable{}", n);
        if (!std::filesystem::exists(aside, ec)) break;
        if (sameBytes(path, aside)) {
            kept = true;
            break;
        }
    }
    // copy_options::none refuses an existing target, so with all hundred names taken no earlier
    // copy is overwritten and the error branch below reports it.
    if (!kept) kept = std::filesystem::copy_file(path, aside, std::filesystem::copy_options::none, ec);
    // The finished text goes through "%s" because a path may itself contain '%'. The temporary
    // strings live until the call returns, which keeps c_str() valid.
    AM_printMessage("%s",
                    kept ? fmt::format("WARNING: preferences file '{}' has {} lines that cannot be read; "
                                       "its text is kept as '{}'",
                                       path.string(), unusable, aside.string())
                               .c_str()
                         : fmt::format("ERROR: preferences file '{}' has {} lines that cannot be read and "
                                       "cannot be copied aside: {}",
                                       path.string(), unusable, ec.message())
                               .c_str());
}

// The pattern must hold exactly two "%s": the maker fills the first, the product the second.
std::string fileName(const char* pattern, const AM_ProductRecord& product) {
    char buffer[512]; // the names are the product's own, so a cut is the only failure
    AM_STD::sprintv(buffer, sizeof buffer, pattern, product.maker.c_str(), product.product.c_str());
    return buffer;
}

} // namespace

std::string AM_Preferences::mainFileName(const AM_ProductRecord& product) {
    return fileName("com.%s.%s.Preferences.txt", product);
}

std::string AM_Preferences::fallbackFileName(const AM_ProductRecord& product) {
    return fileName("com.%s.%s.UIprefs.txt", product);
}

namespace {
// Separate from the file lock, so a storage object may call setAuthor during a load without
// deadlock.
std::mutex& authorLock() {
    static std::mutex m;
    return m;
}
// Hands out a reference to the shared string, so callers must hold authorLock for as long as they
// use it.
std::string& authorText() {
    static std::string text;
    return text;
}
} // namespace

// Returns a copy, made before the guard is released.
std::string AM_Preferences::getAuthor() {
    std::lock_guard<std::mutex> guard(authorLock());
    return authorText();
}

// A null author clears the text; a longer one is cut to 127 bytes.
void AM_Preferences::setAuthor(const char* author) {
    std::lock_guard<std::mutex> guard(authorLock());
    authorText().assign(author ? author : "");
    if (authorText().size() > 127) authorText().resize(127);
}

AM_Preferences::Folder AM_Preferences::supportFolder(const AM_ProductRecord& product) {
    return AM_findProductDirectory(8, 1, &product, kAM_CreateFolder);
}

// Finds the folder before the overload below takes the file lock.
void AM_Preferences::loadPreferences(const AM_ProductRecord& product, AM_IPreferencesStorage& storage) {
    loadPreferences(supportFolder(product), product, storage);
}

bool AM_Preferences::isLoading() {
    return loading.load();
}

// The fallback file is read only when the main one is missing, empty or unreadable; the two are
// never merged. A main file with some bad lines still counts as read.
void AM_Preferences::loadPreferences(const Folder& folder, const AM_ProductRecord& product,
                                     AM_IPreferencesStorage& storage) {
    std::lock_guard<std::mutex> guard(fileLock());
    loading = true;
    int32_t unusable = 0;
    std::string read = mainFileName(product);
    if (!setPreferencesFromText(read, folder, storage, &unusable)) {
        read = fallbackFileName(product);
        if (!setPreferencesFromText(read, folder, storage, &unusable)) read.clear();
    }
    // The count belongs to the file named in read, because a failed attempt returns before
    // counting anything. A name left in read also means that folder holds a value.
    if (!read.empty() && unusable > 0) keepAside(*folder / read, unusable);
    // Cleared while the guard is still held, so it cannot reset the flag of a load that starts
    // next.
    loading = false;
}

// Returns true once the whole file has been read, even if no line was usable; bad lines are added
// to *unusableLines, which is not reset here. It takes no lock itself and relies on its caller for
// that.
bool AM_Preferences::setPreferencesFromText(const std::string& name, const Folder& folder,
                                            AM_IPreferencesStorage& storage, int32_t* unusableLines) {
    int32_t ignored = 0;
    int32_t& unusable = unusableLines ? *unusableLines : ignored;
    if (!folder) return false;
    std::filesystem::path path = *folder / name;
    // Binary mode keeps line ends untranslated, so the bytes read can be compared with the file
    // size below.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::error_code ec;
        // A missing file is not reported, only one that exists and cannot be opened.
        if (std::filesystem::exists(path, ec))
            AM_printMessage("%s",
                            fmt::format("ERROR: Can't open preferences file '{}'", path.string()).c_str());
        return false;
    }
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    // An empty file counts as a failure, which lets the loader go on to the fallback.
    if (ec || size == 0) {
        AM_printMessage(
            "%s", fmt::format("Can't determine size of file '{}': {}", path.string(), ec ? ec.message() : "")
                      .c_str());
        std::fclose(file);
        return false;
    }
    std::string text(static_cast<size_t>(size), '\0');
    size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Rejected before any line is parsed, so storage never receives the settings of a partly read
    // file.
    if (got < text.size()) {
        AM_printMessage("%s",
                        fmt::format("ERROR: Can't read all bytes from file '{}', read {} expected {} bytes.",
                                    path.string(), got, size)
                            .c_str());
        return false;
    }
    if (std::strlen(text.c_str()) < text.size()) ++unusable; // what follows a NUL byte is not read
    text.resize(std::strlen(text.c_str()));                  // the buffer is read as a zero-terminated text

    AM_TextReader reader(text.c_str(), false);
    char buffer[256]; // at most 255 characters of a line are used
    while (reader.readLine(buffer, sizeof buffer) > 0) {
        const std::string line(buffer);
        std::vector<std::string> tokens = splitLine(line);
        const std::string keyword = tokens.empty() ? std::string() : tokens[0];
        if (keyword != "V_PROPERTY") {
            AM_printMessage("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"%s\"",
                            keyword.c_str());
            if (!tokens.empty()) ++unusable; // a blank line (or the second half of a CR LF) loses nothing
            continue;
        }
        // Both point into tokens, which stays unchanged for the rest of this pass. Null means the
        // attribute is absent, while an empty value such as value='' is still present.
        const std::string* attrName = nullptr;
        const std::string* attrValue = nullptr;
        int32_t id = 0;
        // Walks name and value pairs after the keyword: seven tokens give i = 1, 3 and 5. A last
        // name without a value is ignored, unknown names are skipped with their values, and a
        // repeated attribute takes the later value.
        for (size_t i = 1; i + 1 < tokens.size(); i += 2) {
            if (tokens[i] == "name")
                attrName = &tokens[i + 1];
            else if (tokens[i] == "value")
                attrValue = &tokens[i + 1];
            else if (tokens[i] == "id")
                AM_STD::SScanf(tokens[i + 1].c_str(), "%d", &id);
        }
        bool used = false;
        if (attrName && attrValue && *attrName == "Preference")
            used = parsePreferenceValue(id, attrValue->c_str(), storage);
        else if (attrName && attrValue && *attrName == "Author")
            used = (storage.setAuthor(attrValue->c_str()), true);
        // Also counts lines with a missing attribute or a name other than Preference and Author.
        if (!used) ++unusable;
    }
    return true;
}

bool AM_Preferences::parsePreferenceValue(int32_t id, const char* value, AM_IPreferencesStorage& storage) {
    std::string text(value ? value : "");
    if (text.size() > 255) text.resize(255);
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at each ':' not preceded by a backslash, which stays in the part. Starting at 1 keeps
    // text[i - 1] valid and means a leading ':' never splits.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':' && text[i - 1] != '\\') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    // "All:KeyControl:NO" gives three parts and "All:KeyControl:" gives three with an empty value,
    // but "All:KeyControl" gives two and is refused.
    if (parts.size() != 3) {
        AM_printMessage("Detected strange number of strings for prefs property '%s'", text.c_str());
        return false;
    }
    int32_t kind = parts[0] == "AudioPrefs" ? 3 : 0;
    storage.setPreference(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), id, kind, false);
    return true;
}

// Mirrors the reader: a quote would end the value, a line break the line, and a bare ':' would
// split the field.
bool AM_Preferences::isStorableText(const char* text) {
    if (!text) return true;
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\'' || c == '\n' || c == '\r') return false;
        if (c == ':' && (i == 0 || text[i - 1] != '\\')) return false;
    }
    // A final backslash would escape the ':' written after the field: group "A\" would be read
    // back joined to the name. Testing n first keeps the index valid for an empty text.
    return n == 0 || text[n - 1] != '\\';
}

// Returns false only when there is no folder or the file cannot be replaced; left-out records or a
// left-out author still give true.
bool AM_Preferences::savePreferences(const std::string& name, const AM_PreferenceRecord* first,
                                     const Folder& folder, const char* author) {
    std::lock_guard<std::mutex> guard(fileLock());
    if (!folder) {
        AM_printMessage("Can't store UI Preferences");
        return false;
    }
    // A ':' is allowed here, since the loader does not split the author value.
    if (author && std::strpbrk(author, "'\r\n")) {
        AM_printMessage(
            "WARNING: AM_Preferences::savePreferences leaves out an author text it could not read back");
        author = "";
    }
    std::string text = fmt::format("V_PROPERTY name='Author' id='0' value='{}'\n", author ? author : "");
    // Only reported: the file is still replaced, with the author line alone.
    if (!first) AM_printMessage("myPrefRec == NULL");
    for (const AM_PreferenceRecord* r = first; r; r = r->next) {
        if (!isStorableText(r->group) || !isStorableText(r->name) || !isStorableText(r->value)) {
            AM_printMessage(
                "WARNING: AM_Preferences::savePreferences leaves out '%s', it could not be read back",
                r->name);
            continue;
        }
        // The order group, name, value is the one parsePreferenceValue expects, so change both
        // together.
        text += fmt::format("V_PROPERTY name='Preference' id='{}' value='{}:{}:{}'\n", r->id, r->group,
                            r->name, r->value);
    }

    // Written beside the file and renamed over it: a failed save never destroys the old file.
    if (AM_replaceFile(*folder / name, text) != AM_ReplaceResult::Replaced) {
        AM_printMessage("Can't store UI Preferences");
        return false;
    }
    return true;
}
