// The browser's preset-file writes: a probe file that tests whether a path can be created, and the
// state write that replaces the file only once the new bytes are complete, logging each failure.
#include "browser/PresetFileWriting.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ReplaceFile.h"

#include <fmt/format.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace PresetFileWriting {

bool testWrite(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    try {
        fs::path probe = path;
        probe += ".probe" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(counter++);
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return false;
        ::close(fd);
        std::error_code ec;
        fs::remove(probe, ec);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeStateFile(const fs::path& path, std::string_view bytes) {
    if (bytes.empty()) {
        AM_printMessage("%s", fmt::format("ERROR: state of plugin empty on saving '{}'.", path.string()));
        return false;
    }
    switch (AM_replaceFile(path, bytes)) {
    case AM_ReplaceResult::Replaced:
        return true;
    case AM_ReplaceResult::CannotCreate:
        AM_printMessage(
            "%s", fmt::format("ERROR: could not open state info file '{}' for writing.", path.string()));
        return false;
    case AM_ReplaceResult::WriteFailed:
        break;
    }
    AM_printMessage("%s",
                    fmt::format("ERROR: saving state info '{}': {}", path.string(), "the write failed"));
    return false;
}

} // namespace PresetFileWriting
