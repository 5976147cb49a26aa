// Preset format codes and their file extensions both ways, and the tests for a supported preset file,
// a visible file name and a native preset file.
#include "presetdb/AM_PresetFormats.h"

#include <array>
#include <filesystem>

namespace AM_Presets {

namespace {
// The position is the format code stored in the database, so entries can't be reordered or removed
// without changing the meaning of existing rows.
constexpr std::array<const char*, 8> kExtensions = {"",     ".vkp",       ".nksf",  ".aupreset",
                                                    ".fxp", ".vstpreset", ".nksfx", ".tfx"};
}

// A bare ".vkp" counts as a file name without an extension, so the whole text is used instead, and
// "vkp" gets its dot added. "x/a.fxp" gives 4; ".nksf" gives 0 because code 2 isn't among those
// tried.
int formatFromExtension(std::string_view pathOrExtension) {
    std::string extension = std::filesystem::path(pathOrExtension).extension().string();
    if (extension.empty()) extension = std::string(pathOrExtension);
    if (extension.empty() || extension.front() != '.') extension.insert(extension.begin(), '.');
    for (int code : {1, 3, 4, 5, 7})
        if (extension == kExtensions[static_cast<std::size_t>(code)]) return code;
    return 0;
}

std::string extensionOfFormat(int format) {
    if (format < 1 || format >= static_cast<int>(kExtensions.size())) return {};
    return kExtensions[static_cast<std::size_t>(format)];
}

bool isSupportedPresetExtension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // Covers names without an extension and names ending in a dot, whose extension is just ".".
    if (extension.size() < 2) return false;
    const std::string_view bare = std::string_view(extension).substr(1);
    for (const char* known : {"vkp", "aupreset", "fxp", "vstpreset", "nksf", "nksfx", "tfx"})
        if (bare == known) return true;
    return false;
}

bool isVisibleFileName(const std::filesystem::path& path) {
    return !path.filename().string().starts_with("._");
}

// A file called just ".vkp" has no extension in this sense and is not a native preset.
bool isNativePresetFile(const std::filesystem::path& path) {
    return path.extension() == std::filesystem::path(".vkp") && isVisibleFileName(path);
}

} // namespace AM_Presets
