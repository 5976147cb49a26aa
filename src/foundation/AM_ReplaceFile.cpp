// Replacing a whole file safely: write a temporary beside it, flush it and rename it over the old one.
#include "foundation/AM_ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// Each write gets a temporary of its own in the target's folder (process id and a counter), made
// with O_EXCL so that no other writer, in this process or another, can be handed the same one.
std::FILE* createTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
    static std::atomic<unsigned long> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(static_cast<long>(::getpid())) + "-" +
                     std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (std::FILE* file = ::fdopen(fd, "wb")) return file;
            ::close(fd);
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return nullptr;
        }
        if (errno != EEXIST) return nullptr; // a left-over of an earlier run: take the next name
    }
    return nullptr;
}

} // namespace

AM_ReplaceResult AM_replaceFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary;
    std::FILE* file = createTemporary(path, temporary);
    if (!file) return AM_ReplaceResult::CannotCreate;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temporary, path, ec);
    if (ok && !ec) return AM_ReplaceResult::Replaced;
    std::filesystem::remove(temporary, ec);
    return AM_ReplaceResult::WriteFailed;
}
