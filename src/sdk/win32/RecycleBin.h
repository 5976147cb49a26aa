// The recycle bin is the freedesktop.org Trash of the user's data folder:
// <data folder>/Trash/files/<name> holds the item, <data folder>/Trash/info/<name>.trashinfo
// records where it came from and when it was trashed.
#pragma once

#include <filesystem>
#include <optional>

namespace win32 {

// <data folder>/Trash, or nothing without a data folder.
std::optional<std::filesystem::path> trashFolder();

// Moves a file or folder into the Trash. Returns 0, or the errno value of the failure.
// A name already in the Trash gets ".2", ".3", ... appended. Items on another device are copied
// and then removed.
int moveToTrash(const std::filesystem::path& item);

} // namespace win32
