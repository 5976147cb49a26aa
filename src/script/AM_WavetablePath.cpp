// The check that a wavetable path from a preset stays below the wavetable folder, the joined file path,
// and the load of a referenced wavetable through it.
#include "script/AM_WavetablePath.h"

#include "foundation/AM_Log.h"
#include "script/AM_Wavetable.h"

#include <cstring>
#include <string_view>

namespace fs = std::filesystem;

bool AM_isContainedWavetablePath(const char* relative) {
    if (!relative || !relative[0]) return false;
    const std::string_view p(relative, strnlen(relative, AM_WavetableRef::kPathSize));
    if (p.front() == '/' || p.front() == '\\') return false;
    // A drive ("C:", "C:file") is a root name wherever the path is read later.
    if (p.size() >= 2 && p[1] == ':') return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = p.size();
        if (p.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> AM_wavetableFile(const fs::path& folder, const char* relative) {
    if (!AM_isContainedWavetablePath(relative)) {
        AM_printMessage("refused wavetable path '%s': it does not stay inside the wavetable folder",
                        relative ? relative : "");
        return std::nullopt;
    }
    // Join exactly the characters that were checked: a longer text is cut where the check stopped.
    const std::u8string checked(reinterpret_cast<const char8_t*>(relative),
                                strnlen(relative, AM_WavetableRef::kPathSize));
    const fs::path tail(checked);
    if (tail.has_root_path()) return std::nullopt; // belt and braces for the platform's own rules
    return folder / tail;
}

std::int32_t AM_loadReferencedWavetable(AM_Wavetable& record, AM_WavetableRef& ref, const fs::path& folder) {
    ref.path[AM_WavetableRef::kPathSize - 1] = '\0';
    const std::optional<fs::path> file = AM_wavetableFile(folder, ref.path);
    std::int32_t code = 1;
    if (file) {
        const std::u8string text = file->u8string();
        code = AM_WavLoader::loadWavetable(record, ref, reinterpret_cast<const char*>(text.c_str()));
    }
    if (code == 1) ref.source = AM_WavetableRef::kSourceNotFound;
    return code;
}
