// Replacing a whole file safely: the bytes go to a temporary file beside it, which is flushed to
// disk and renamed over the old one, so a failed write never destroys or truncates the file.
#pragma once

#include <filesystem>
#include <string_view>

enum class AM_ReplaceResult { Replaced, CannotCreate, WriteFailed };

// The temporary file is removed again on any failure. Any thread: every call writes a temporary of
// its own, so concurrent writers of one path all succeed, the last rename wins and the file is
// always one whole text.
AM_ReplaceResult AM_replaceFile(const std::filesystem::path& path, std::string_view bytes);
