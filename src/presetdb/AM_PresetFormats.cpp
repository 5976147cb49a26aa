#include "presetdb/AM_PresetFormats.h"

#include <array>
#include <filesystem>

namespace AM_Presets {

namespace {
constexpr std::array<const char*, 8> kExtensions = {"", ".vkp", ".nksf", ".aupreset", ".fxp", ".vstpreset", ".nksfx",
                                                    ".tfx"};
}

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

} // namespace AM_Presets
