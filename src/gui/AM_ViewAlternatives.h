// The list of alternative skins an editor can switch to: ALTERNATIVE lines of the layout scripts
// and the theme scan add entries, THEME lines and the skin menu look them up.
//
// Threads: the editor's thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct AM_ViewAlternative {
    std::filesystem::path path;
    std::string name;
    int32_t theme = 0; // 0: a script of the Scripts folder; others: a theme's own script
    int32_t flags = 0;
};

class AM_ViewAlternatives {
public:
    // Appends an entry unless one with the same path (as file-system paths) is listed; the first
    // one stays. True when the entry was added.
    bool add(const std::filesystem::path& path, const std::string& name, int32_t theme, int32_t flags);
    // nullptr for an index outside the list.
    const AM_ViewAlternative* get(int32_t i) const;
    // The first entry of exactly that name.
    const AM_ViewAlternative* find(const char* name) const;
    // The first entry that is the loaded script: by file name for theme 0 (the same script may be
    // reached through several folders), by the whole path otherwise.
    const AM_ViewAlternative* findByPath(const std::filesystem::path& loaded) const;
    int32_t count() const { return static_cast<int32_t>(entries.size()); }
    void clear() { entries.clear(); }

private:
    std::vector<AM_ViewAlternative> entries;
};
