// Test entry: HOME and the XDG folders point at a temporary folder, so no test touches the real home.
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path& home = ktest::testHome();
    fs::create_directories(home / ".config");
    fs::create_directories(home / ".local" / "share");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::unsetenv("XDG_DESKTOP_DIR");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_DOWNLOAD_DIR");
    ::setenv("KORVANE_PUBLIC_ROOT", (home / "public").c_str(), 1);
    ::setenv("KORVANE_SHARED_SETTINGS", (home / "shared-settings.txt").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(home, ec);
    return rc;
}
