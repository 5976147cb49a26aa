// Helpers of the archive tests: real ZIP files written with libzip directly (so names can hold
// what our writer would never write). Logs are captured with ktest::LogCapture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace ktest {

// One ZIP member: a name exactly as stored, and its content; a name ending in '/' is a folder.
struct ZipMember {
    std::string name;
    std::string content;
};

// Writes the members in order with libzip, deflated. Returns false when libzip refused.
inline bool writeRawZip(const std::filesystem::path& file, const std::vector<ZipMember>& members) {
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    for (const ZipMember& m : members) {
        if (!m.name.empty() && m.name.back() == '/') {
            if (zip_dir_add(za, m.name.c_str(), ZIP_FL_ENC_RAW) < 0) return zip_discard(za), false;
            continue;
        }
        zip_source_t* src = zip_source_buffer(za, m.content.data(), m.content.size(), 0);
        if (!src || zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_RAW) < 0) return zip_discard(za), false;
    }
    return zip_close(za) == 0;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// An archive filter that refuses nothing.
inline bool keepAll(const std::filesystem::path&) {
    return false;
}

} // namespace ktest
