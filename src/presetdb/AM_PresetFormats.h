// Preset format codes stored in main.presets.format and their file extensions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace AM_Presets {

// 1 ".vkp", 3 ".aupreset", 4 ".fxp", 5 ".vstpreset", 7 ".tfx", case-sensitive; a path, an
// extension or a bare extension text. Anything else, NKS files included, gives 0.
int formatFromExtension(std::string_view pathOrExtension);
// ".vkp" .. ".tfx" for 1..7 (".nksf" 2, ".nksfx" 6); "" for any other code.
std::string extensionOfFormat(int format);
// The extension without its dot is exactly one of "vkp", "aupreset", "fxp", "vstpreset", "nksf",
// "nksfx", "tfx" (the scan walks these; NKS files are then skipped with a log line).
bool isSupportedPresetExtension(const std::filesystem::path& path);
// False for names beginning with "._" (side files other systems write beside the real ones).
bool isVisibleFileName(const std::filesystem::path& path);
// A visible ".vkp" file.
bool isNativePresetFile(const std::filesystem::path& path);

} // namespace AM_Presets
