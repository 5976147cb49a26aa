// Shortcuts as symbolic links: whether a path is a link and the target it stores.
#include "sdk/win32/ShellLinks.h"

#include <system_error>

namespace win32 {

bool isLink(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

std::optional<std::filesystem::path> readLink(const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(link, ec);
    if (ec || target.empty()) return std::nullopt;
    if (target.is_relative()) target = link.parent_path() / target;
    return target.lexically_normal();
}

} // namespace win32
