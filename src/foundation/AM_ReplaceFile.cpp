#include "foundation/AM_ReplaceFile.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <unistd.h>

AM_ReplaceResult AM_replaceFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(static_cast<long>(::getpid()));
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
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
