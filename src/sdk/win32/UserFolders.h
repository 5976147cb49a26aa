// The user's folders on Linux: home, XDG configuration and data folders, and the desktop.
#pragma once

#include <filesystem>
#include <optional>

namespace win32 {

// $HOME, or nothing when it is not set.
std::optional<std::filesystem::path> homeFolder();

// $XDG_CONFIG_HOME, else $HOME/.config.
std::optional<std::filesystem::path> configFolder();

// $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::filesystem::path> dataFolder();

// $XDG_STATE_HOME, else $HOME/.local/state: where programs keep their logs.
std::optional<std::filesystem::path> stateFolder();

// XDG_DESKTOP_DIR from the environment or from user-dirs.dirs, else $HOME/Desktop.
// The folder need not exist.
std::optional<std::filesystem::path> desktopFolder();

// XDG_DOCUMENTS_DIR the same way, else $HOME/Documents. The folder need not exist.
std::optional<std::filesystem::path> documentsFolder();

// XDG_DOWNLOAD_DIR the same way, else $HOME/Downloads. The folder need not exist.
std::optional<std::filesystem::path> downloadsFolder();

} // namespace win32
