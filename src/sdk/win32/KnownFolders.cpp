// Known folders (Documents, Public Documents, Desktop, Downloads) on the XDG user folders, the public
// ones under one configurable root; missing folders are created.
#include "sdk/win32/KnownFolders.h"

#include "sdk/win32/UserFolders.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace win32 {
namespace {
std::mutex rootMutex;
std::optional<std::filesystem::path> explicitRoot;
} // namespace

void setPublicFoldersRoot(std::optional<std::filesystem::path> root) {
    std::lock_guard<std::mutex> lock(rootMutex);
    explicitRoot = std::move(root);
}

std::filesystem::path publicFoldersRoot() {
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        if (explicitRoot) return *explicitRoot;
    }
    if (const char* env = std::getenv("KORVANE_PUBLIC_ROOT"); env && *env) return env;
    return "/var/lib/tavr/Public";
}

std::optional<std::filesystem::path> knownFolderPath(KnownFolder folder) {
    std::optional<std::filesystem::path> path;
    switch (folder) {
    case KnownFolder::Documents:
        path = documentsFolder();
        break;
    case KnownFolder::PublicDocuments:
        path = publicFoldersRoot() / "Documents";
        break;
    case KnownFolder::Desktop:
        path = desktopFolder();
        break;
    case KnownFolder::Downloads:
        path = downloadsFolder();
        break;
    }
    if (!path) return std::nullopt;
    // Like the system lookup with its create flag: a known but missing folder is made.
    std::error_code ec;
    std::filesystem::create_directories(*path, ec);
    if (!std::filesystem::is_directory(*path, ec)) return std::nullopt;
    return path;
}

} // namespace win32
