// File-name checks and the making of file names not yet taken.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace AM_STD {

// The 11 characters no file name of ours may contain: " % * / : < = > ? \ |
bool isValidFileName(std::string_view name);

// name with each of those characters replaced by a blank.
std::string sanitizeFileName(std::string_view name);

// folder / (name + extension), with a '.' put in when the extension does not begin with one.
std::filesystem::path makeFilePath(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view extension);

// The first of folder/name, folder/numberedName(1), folder/numberedName(2), ... that does not exist.
// Gives up after 9998 numbers; any error is logged and answered with nothing.
std::optional<std::filesystem::path> uniquePath(const std::filesystem::path& folder, const std::string& name,
                                                const std::function<std::string(int)>& numberedName);

// The first free folder / base + number + extension, where a trailing " <digits>" of name gives the
// base and the first number (zero-filled to the digits' count when they begin with '0'), else the base
// is name + " " and counting starts at 2. File names are cut to maxLength - 1 bytes by shortening
// the base; std::size_t(-1) never cuts.
std::filesystem::path nextNumberedPath(const std::filesystem::path& folder, std::string_view name,
                                       std::size_t maxLength, std::string_view extension);

// Opens a C stream; both texts are UTF-8 (as paths are on this system).
std::FILE* fopenUTF8(const char* path, const char* mode);

} // namespace AM_STD
