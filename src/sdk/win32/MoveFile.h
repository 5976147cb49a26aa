// Moving one file, replacing what is at the destination (MoveFileExW with MOVEFILE_COPY_ALLOWED
// and MOVEFILE_REPLACE_EXISTING): a rename, and across file systems a copy followed by removing the
// source.
#pragma once

#include <filesystem>

namespace win32 {

// 0 on success, else an errno value. Across file systems the copy is written under a hidden name
// beside the destination and renamed over it when complete, so the destination is never half
// written; a failed copy leaves the source in place.
int moveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

// Renames a file only when nothing is at the destination (MoveFileExW without
// MOVEFILE_REPLACE_EXISTING), in one step where the file system allows it. 0, EEXIST when
// something is there, else an errno value. Source and destination lie on one file system.
int moveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace win32
