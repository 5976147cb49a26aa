// Writing whole preset files for the browser's saves: a probe of whether a file can be created
// at a path, and the write itself, which replaces the file only once the new bytes are complete.
#pragma once

#include <filesystem>
#include <string_view>

namespace PresetFileWriting {

// Whether a file can be created in the path's folder: a temporary file beside it is created and
// removed again. An existing file at the path is never opened, emptied or removed.
bool testWrite(const std::filesystem::path& path);

// Writes bytes as the whole file through a temporary file and a rename, so that a failure (empty
// bytes, no space, no permission) leaves the file that was there untouched. Failures are logged.
bool writeStateFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace PresetFileWriting
