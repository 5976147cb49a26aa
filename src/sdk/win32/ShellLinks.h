// Shortcuts are symbolic links on Linux. Names such as "Korvane.data.lnk" stay as they are;
// only the link mechanism differs.
#pragma once

#include <filesystem>
#include <optional>

namespace win32 {

// True when the path itself is a link (not followed).
bool isLink(const std::filesystem::path& path);

// The link's stored target, relative targets taken against the link's folder; nothing when the
// path is no link. The target need not exist.
std::optional<std::filesystem::path> readLink(const std::filesystem::path& link);

} // namespace win32
