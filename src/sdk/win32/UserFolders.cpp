// The user's folders on Linux: home, the XDG configuration, data and state folders, and the XDG user
// folders such as desktop, documents and downloads.
#include "sdk/win32/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace win32 {
namespace {

std::optional<std::filesystem::path> fromEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::filesystem::path(v);
}

// Expands a user-dirs.dirs value: "$HOME/Desktop" or an absolute path, in double quotes.
std::optional<std::filesystem::path> expandUserDir(std::string value, const std::filesystem::path& home) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
        std::string rest = value.substr(5);
        while (!rest.empty() && rest.front() == '/')
            rest.erase(rest.begin());
        // "$HOME/" alone means the desktop is disabled and falls back to the home folder.
        return rest.empty() ? home : home / rest;
    }
    if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> homeFolder() {
    return fromEnv("HOME");
}

std::optional<std::filesystem::path> configFolder() {
    if (auto p = fromEnv("XDG_CONFIG_HOME")) return p;
    if (auto h = homeFolder()) return *h / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> stateFolder() {
    if (auto p = fromEnv("XDG_STATE_HOME")) return p;
    if (auto h = homeFolder()) return *h / ".local" / "state";
    return std::nullopt;
}

std::optional<std::filesystem::path> dataFolder() {
    if (auto p = fromEnv("XDG_DATA_HOME")) return p;
    if (auto h = homeFolder()) return *h / ".local" / "share";
    return std::nullopt;
}

namespace {

// One XDG user folder: the variable itself, then its line in user-dirs.dirs, then $HOME/<fallback>.
std::optional<std::filesystem::path> xdgUserDir(const char* variable, const char* fallback) {
    auto home = homeFolder();
    if (auto p = fromEnv(variable)) {
        if (home) {
            if (auto e = expandUserDir(p->string(), *home)) return e;
        } else if (p->is_absolute()) {
            return p;
        }
    }
    if (!home) return std::nullopt;
    if (auto cfg = configFolder()) {
        std::ifstream in(*cfg / "user-dirs.dirs");
        std::string line;
        const std::string key = std::string(variable) + "=";
        while (std::getline(in, line)) {
            if (line.rfind(key, 0) != 0) continue;
            if (auto e = expandUserDir(line.substr(key.size()), *home)) return e;
        }
    }
    return *home / fallback;
}

} // namespace

std::optional<std::filesystem::path> desktopFolder() {
    return xdgUserDir("XDG_DESKTOP_DIR", "Desktop");
}
std::optional<std::filesystem::path> documentsFolder() {
    return xdgUserDir("XDG_DOCUMENTS_DIR", "Documents");
}
std::optional<std::filesystem::path> downloadsFolder() {
    return xdgUserDir("XDG_DOWNLOAD_DIR", "Downloads");
}

} // namespace win32
