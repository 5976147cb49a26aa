// Points HOME, the XDG folders and the product's public and shared-settings locations at one
// folder, so the test programs and fuzz targets never touch the real home.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace ktest {

inline void useHome(const std::filesystem::path& home) {
    std::error_code ec;
    std::filesystem::create_directories(home / ".config", ec);
    std::filesystem::create_directories(home / ".local" / "share", ec);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".local" / "state").c_str(), 1); // the log file
    ::unsetenv("XDG_DESKTOP_DIR");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_DOWNLOAD_DIR");
    ::setenv("KORVANE_PUBLIC_ROOT", (home / "public").c_str(), 1);
    ::setenv("KORVANE_SHARED_SETTINGS", (home / "shared-settings.txt").c_str(), 1);
}

} // namespace ktest
