// Known folders (Documents, Public Documents, Desktop, Downloads) on the XDG user folders.
// The public (all users) folders live under one configurable root.
#pragma once

#include <filesystem>
#include <optional>

namespace win32 {

enum class KnownFolder { Documents, PublicDocuments, Desktop, Downloads };

// Root of the public folders: set explicitly, else $KORVANE_PUBLIC_ROOT, else /var/lib/tavr/Public.
void setPublicFoldersRoot(std::optional<std::filesystem::path> root);
std::filesystem::path publicFoldersRoot();

// The folder's path, created when it is missing; nothing when it cannot be had or created.
std::optional<std::filesystem::path> knownFolderPath(KnownFolder folder);

} // namespace win32
