// Helpers of the archive tests: real ZIP files written with libzip directly (so names can hold
// what our writer would never write), and a capture of everything logged.
#pragma once

#include "sdk/win32/DebugOutput.h"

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

// Collects every text written to the debugger output while alive. Lines are counted, not read:
// the log sink may still write formats unformatted.
class LogCapture {
public:
    LogCapture() { win32::setDebugOutputHook(&LogCapture::hook, this); }
    ~LogCapture() { win32::setDebugOutputHook(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Texts other than bare line ends.
    int lines() const {
        int n = 0;
        for (const std::string& t : texts_)
            if (t != "\n") ++n;
        return n;
    }
    bool contains(const std::string& fragment) const {
        for (const std::string& t : texts_)
            if (t.find(fragment) != std::string::npos) return true;
        return false;
    }
    void clear() { texts_.clear(); }

private:
    static void hook(const char* text, void* user) { static_cast<LogCapture*>(user)->texts_.emplace_back(text); }
    std::vector<std::string> texts_;
};

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace ktest
