// The settings store that stands in for the registry: text values under a key path
// ("Software\TAVR\Korvane") and a value name ("DataPath"), in two roots.
// The user root is a text file in the user's configuration folder, the shared root a text file
// at a configurable place. Key paths and value names compare without regard to ASCII case,
// as registry names do.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

enum class SettingsRoot { CurrentUser, LocalMachine };

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Nothing when the key or the value is missing.
    virtual std::optional<std::string> readString(SettingsRoot root, std::string_view key,
                                                  std::string_view valueName) = 0;
    // Creates the key when needed; false when the value could not be stored.
    virtual bool writeString(SettingsRoot root, std::string_view key, std::string_view valueName,
                             std::string_view data) = 0;
};

// The store kept in files. Lines: "[key path]" opens a key, "name=data" sets a value;
// backslash, line feed and carriage return in data are written as \\, \n and \r.
// A write goes to a temporary file that then replaces the old one. Thread-safe.
class FileSettingsStore final : public SettingsStore {
public:
    FileSettingsStore(std::filesystem::path userFile, std::filesystem::path sharedFile);
    std::optional<std::string> readString(SettingsRoot root, std::string_view key,
                                          std::string_view valueName) override;
    bool writeString(SettingsRoot root, std::string_view key, std::string_view valueName,
                     std::string_view data) override;
    const std::filesystem::path& file(SettingsRoot root) const;

private:
    std::filesystem::path userFile_;
    std::filesystem::path sharedFile_;
};

// Values in memory only, for tests.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> readString(SettingsRoot root, std::string_view key,
                                          std::string_view valueName) override;
    bool writeString(SettingsRoot root, std::string_view key, std::string_view valueName,
                     std::string_view data) override;
    int writes = 0;

private:
    std::map<std::string, std::string> values_;
};

// The user file: <config folder>/tavr/settings.txt.
std::optional<std::filesystem::path> defaultUserSettingsFile();
// The shared file: $KORVANE_SHARED_SETTINGS, else /etc/tavr/settings.txt.
std::filesystem::path defaultSharedSettingsFile();

// The process's store: the one installed, else a file store on the default files.
// The caller keeps an installed store alive until it is removed again (nullptr).
SettingsStore& settingsStore();
void setSettingsStore(SettingsStore* store);

} // namespace win32
