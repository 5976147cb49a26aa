// DejaVu Sans as the native windows' fallback font for the length of a scope (no font without it).
#pragma once

#include "graphics/AM_AGG_Context.h"
#include "support/TempDir.h"

#include <filesystem>

namespace ktest {

class WindowFont {
public:
    WindowFont() {
#ifdef KORVANE_DEJAVU_SANS
        std::filesystem::copy_file(KORVANE_DEJAVU_SANS, folder.path() / AM_AGG_Context::kFallbackFontName);
        AM_AGG_Context::setFontFolder(folder.path());
#endif
    }
    ~WindowFont() {
        AM_AGG_Context::setFontFolder({});
    }
    WindowFont(const WindowFont&) = delete;
    WindowFont& operator=(const WindowFont&) = delete;

private:
    TempDir folder;
};

} // namespace ktest
