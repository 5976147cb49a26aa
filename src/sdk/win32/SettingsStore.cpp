// The settings store that stands in for the registry: text values by key path and value name in a
// user and a shared root, kept in text files or, for tests, in memory.
#include "sdk/win32/SettingsStore.h"

#include "sdk/win32/UserFolders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace win32 {
namespace {

// One lock for all file stores, since settingsStore gives each thread its own store object on the
// same files.
std::mutex fileMutex;

// Folds ASCII letters only; other bytes stay as they are, so names that differ in the case of an
// accented letter are different names.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Keeps a value on one line of the file. The backslash is doubled as well: the text C:\new is
// stored as C:\\new, so its n is not read back as a line break.
std::string escaped(std::string_view data) {
    std::string out;
    for (char c : data) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescaped(std::string_view data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A backslash before any character other than n or r yields that character; a lone one at
        // the end of the data is kept.
        if (data[i] == '\\' && i + 1 < data.size()) {
            char n = data[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += data[i];
        }
    }
    return out;
}

// One key with its values, in file order.
struct Key {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

// A file that is missing or cannot be opened gives no keys, which is how a first write starts out.
// Repeated sections stay separate entries.
std::vector<Key> readKeys(const std::filesystem::path& file) {
    std::vector<Key> keys;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Accepts files saved with CRLF line ends. A carriage return belonging to a value is
        // stored escaped, so none is lost here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            keys.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // The first equals sign splits the line, so a=b=c is the value b=c under the name a. Lines
        // before the first section, without an equals sign or with an empty name are skipped.
        auto eq = line.find('=');
        if (keys.empty() || eq == std::string::npos || eq == 0) continue;
        keys.back().values.emplace_back(line.substr(0, eq), unescaped(std::string_view(line).substr(eq + 1)));
    }
    return keys;
}

// Writes the whole file under a temporary name in the same folder and renames it over the old one,
// so a reader sees either the old or the new content. The caller must hold fileMutex: threads of
// one process share the temporary name.
bool writeKeys(const std::filesystem::path& file, const std::vector<Key>& keys) {
    std::ostringstream out;
    for (const Key& k : keys) {
        out << '[' << k.name << "]\n";
        for (const auto& [name, data] : k.values)
            out << name << '=' << escaped(data) << '\n';
    }
    std::error_code ec;
    // An error here is not checked, because opening the temporary file fails if the folder is
    // still missing.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    tmp += ".tmp" + std::to_string(static_cast<long>(::getpid())); // two processes never share one
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!o) return false;
        o << out.str();
        // Write errors can stay hidden in the stream's buffer; flushing before the check brings
        // them out while the old file is still untouched.
        o.flush();
        if (!o) {
            o.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// Names must survive the line format.
bool validName(std::string_view s, bool isKey) {
    // An empty key is allowed and is written as the section []. An empty value name is refused,
    // since readKeys skips lines that begin with an equals sign.
    if (s.empty() && !isKey) return false;
    for (char c : s)
        if (c == '\n' || c == '\r' || (!isKey && c == '=') || (isKey && c == ']')) return false;
    return true;
}

// Not owned: whoever installs a store must keep it alive while it can still be used.
SettingsStore* installedStore = nullptr;
std::mutex storeMutex;

} // namespace

FileSettingsStore::FileSettingsStore(std::filesystem::path userFile, std::filesystem::path sharedFile)
    : userFile_(std::move(userFile)), sharedFile_(std::move(sharedFile)) {}

const std::filesystem::path& FileSettingsStore::file(SettingsRoot root) const {
    return root == SettingsRoot::CurrentUser ? userFile_ : sharedFile_;
}

std::optional<std::string> FileSettingsStore::readString(SettingsRoot root, std::string_view key,
                                                         std::string_view valueName) {
    std::lock_guard<std::mutex> lock(fileMutex);
    const std::string k = lowered(key), v = lowered(valueName);
    for (const Key& entry : readKeys(file(root))) {
        // The search goes on past a section that lacks the value, so a later section of the same
        // key can still supply it.
        if (lowered(entry.name) != k) continue;
        for (const auto& [name, data] : entry.values)
            if (lowered(name) == v) return data;
    }
    return std::nullopt;
}

bool FileSettingsStore::writeString(SettingsRoot root, std::string_view key, std::string_view valueName,
                                    std::string_view data) {
    // An empty path means that the root has no file, as when no configuration folder is known; the
    // write is then refused.
    if (!validName(key, true) || !validName(valueName, false) || file(root).empty()) return false;
    // Held from reading to rewriting, so that two threads changing different values do not undo
    // each other's change.
    std::lock_guard<std::mutex> lock(fileMutex);
    std::vector<Key> keys = readKeys(file(root));
    const std::string k = lowered(key), v = lowered(valueName);
    Key* target = nullptr;
    // The first section of the key, the one readString looks in first: a hand-edited file may
    // hold the key twice, and the value written must be the value read.
    for (Key& entry : keys)
        if (lowered(entry.name) == k) {
            target = &entry;
            break;
        }
    if (!target) {
        keys.push_back({std::string(key), {}});
        // The pointer is taken after the insertion, which may move the vector's elements.
        target = &keys.back();
    }
    bool replaced = false;
    // There is no break, so a name repeated within the section gets the new data everywhere. An
    // existing entry keeps the spelling it has in the file.
    for (auto& [name, old] : target->values)
        if (lowered(name) == v) {
            old = std::string(data);
            replaced = true;
        }
    if (!replaced) target->values.emplace_back(std::string(valueName), std::string(data));
    return writeKeys(file(root), keys);
}

std::optional<std::string> MemorySettingsStore::readString(SettingsRoot root, std::string_view key,
                                                           std::string_view valueName) {
    // The map key is the root's number, the key and the value name. The line break keeps key ab
    // with name c apart from key a with name bc.
    auto it = values_.find(std::to_string(static_cast<int>(root)) + lowered(key) + '\n' + lowered(valueName));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemorySettingsStore::writeString(SettingsRoot root, std::string_view key, std::string_view valueName,
                                      std::string_view data) {
    // Counts each call, including one that stores the data already there.
    ++writes;
    values_[std::to_string(static_cast<int>(root)) + lowered(key) + '\n' + lowered(valueName)] =
        std::string(data);
    return true;
}

std::optional<std::filesystem::path> defaultUserSettingsFile() {
    auto cfg = configFolder();
    if (!cfg) return std::nullopt;
    return *cfg / "tavr" / "settings.txt";
}

std::filesystem::path defaultSharedSettingsFile() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KORVANE_SHARED_SETTINGS"); env && *env) return env;
    return "/etc/tavr/settings.txt";
}

SettingsStore& settingsStore() {
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        if (installedStore) return *installedStore;
    }
    // The default store looks the files up on each call, so a changed HOME is followed.
    thread_local FileSettingsStore store({}, {});
    // Without a configuration folder the user path is empty: reads then find nothing and writes
    // fail. The object is reassigned in place, so a reference kept from an earlier call on this
    // thread follows the new paths.
    store = FileSettingsStore(defaultUserSettingsFile().value_or(std::filesystem::path()),
                              defaultSharedSettingsFile());
    return store;
}

// Passing nullptr brings the default file store back. The lock covers only the pointer, not calls
// already running on the previous store.
void setSettingsStore(SettingsStore* store) {
    std::lock_guard<std::mutex> lock(storeMutex);
    installedStore = store;
}

} // namespace win32
