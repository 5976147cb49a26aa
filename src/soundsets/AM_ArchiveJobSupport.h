// Small helpers shared by the unpack and pack jobs.
#pragma once

#include "soundsets/AM_FileArchiveProgress.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace AM_FileArchive::JobSupport {

// The listing filter that refuses nothing.
inline bool keepEverything(const std::filesystem::path&) {
    return false;
}

// Anything at the path, a dangling link included.
inline bool somethingAt(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

inline void postText(Progress& progress, const std::string& text) {
    progress.addMessage(text.c_str());
}

inline bool hasHiddenElement(const std::filesystem::path& path) {
    for (const std::filesystem::path& element : path)
        if (element.string().starts_with('.')) return true;
    return false;
}

// Percent done after entry k of n: 100 * k / n, and 100 for a single entry, which is complete once
// written.
inline float entryFraction(std::size_t k, std::size_t n) {
    return n == 1 ? 100.0f : 100.0f * static_cast<float>(k) / static_cast<float>(n);
}

} // namespace AM_FileArchive::JobSupport
