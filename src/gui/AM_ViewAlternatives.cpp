// The list of alternative skins: adding entries and finding them by index, name or loaded path.
#include "gui/AM_ViewAlternatives.h"

#include <cstring>

namespace {

// The part after the last slash or backslash: scripts may name paths written on either system.
std::string alternativeFileName(const std::filesystem::path& path) {
    const std::string text = path.generic_string();
    const std::size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

} // namespace

bool AM_ViewAlternatives::add(const std::filesystem::path& path, const std::string& name, int32_t theme,
                              int32_t flags) {
    for (const AM_ViewAlternative& entry : entries)
        if (entry.path == path) return false;
    entries.push_back({path, name, theme, flags});
    return true;
}

const AM_ViewAlternative* AM_ViewAlternatives::get(int32_t i) const {
    return i >= 0 && i < count() ? &entries[static_cast<std::size_t>(i)] : nullptr;
}

const AM_ViewAlternative* AM_ViewAlternatives::find(const char* name) const {
    if (!name) return nullptr;
    for (const AM_ViewAlternative& entry : entries)
        if (std::strcmp(entry.name.c_str(), name) == 0) return &entry;
    return nullptr;
}

const AM_ViewAlternative* AM_ViewAlternatives::findByPath(const std::filesystem::path& loaded) const {
    const std::string loadedName = alternativeFileName(loaded);
    for (const AM_ViewAlternative& entry : entries) {
        if (entry.theme == 0 ? alternativeFileName(entry.path) == loadedName : entry.path == loaded)
            return &entry;
    }
    return nullptr;
}
