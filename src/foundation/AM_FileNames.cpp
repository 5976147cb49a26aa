// File-name checks and making: forbidden characters, sanitising, joining name and extension, finding
// a numbered name not yet taken, and fopen with a UTF-8 path.
#include "foundation/AM_FileNames.h"

#include "foundation/AM_Log.h"

#include <charconv>
#include <fmt/format.h>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_STD {
namespace {

constexpr std::string_view kForbidden = "\"%*/:<=>?\\|";
constexpr int kMaxUniqueNumber = 9998;

bool isForbidden(char c) {
    return kForbidden.find(c) != std::string_view::npos;
}

// Looks at the entry itself and does not follow links, so a link whose target is gone still counts
// as a taken name. A path whose status cannot be read counts as not existing.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Drops bytes from the end of base so that it is n bytes shorter, without splitting a UTF-8 character.
void cutBase(std::string& base, std::size_t n) {
    std::size_t keep = n >= base.size() ? 0 : base.size() - n;
    // base[keep] is the first byte to go. While it is a UTF-8 continuation byte (10xxxxxx), its
    // character began earlier and has to go whole: cutting 1 byte from the 3 bytes of "aé" leaves
    // "a".
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    base.resize(keep);
}

} // namespace

bool isValidFileName(std::string_view name) {
    // An empty name passes. Since '/' is forbidden, this is for single names, not for whole paths.
    for (char c : name)
        if (isForbidden(c)) return false;
    return true;
}

std::string sanitizeFileName(std::string_view name) {
    std::string out(name);
    // Working byte by byte cannot damage UTF-8 text, because the forbidden characters are ASCII
    // and the bytes of longer characters are all 0x80 or above.
    for (char& c : out)
        if (isForbidden(c)) c = ' ';
    return out;
}

fs::path makeFilePath(const fs::path& folder, std::string_view name, std::string_view extension) {
    std::string file(name);
    // An empty extension adds no dot, so the name stays as it is.
    if (!extension.empty() && extension.front() != '.') file += '.';
    file += extension;
    return folder / file;
}

std::optional<fs::path> uniquePath(const fs::path& folder, const std::string& name,
                                   const std::function<std::string(int)>& numberedName) {
    try {
        fs::path candidate = folder / name;
        for (int i = 1; pathExists(candidate); ++i) {
            // The throw lands in this function's own handler, which logs it and answers with
            // nothing. Exceptions from numberedName end the same way.
            if (i > kMaxUniqueNumber)
                throw std::runtime_error(
                    fmt::format("too many files '{}'", (folder / numberedName(i)).string()));
            candidate = folder / numberedName(i);
        }
        return candidate;
    } catch (const std::exception& e) {
        AM_printMessage("%s",
                        fmt::format("ERROR[AM_STD::uniquePath({},{})]: {}", folder.string(), name, e.what()));
    } catch (...) {
        AM_printMessage("%s", fmt::format("ERROR[AM_STD::uniquePath({},{})]: {}", folder.string(), name,
                                          "unknown error"));
    }
    return std::nullopt;
}

fs::path nextNumberedPath(const fs::path& folder, std::string_view name, std::size_t maxLength,
                          std::string_view extension) {
    std::string base;
    std::uint64_t number = 2;
    int zeroFill = 0;

    std::size_t digitsAt = name.size();
    while (digitsAt > 0 && name[digitsAt - 1] >= '0' && name[digitsAt - 1] <= '9')
        --digitsAt;
    // The digits count as a number only after a blank and some text: "Take 007" gives base "Take
    // ", number 7 and fill 3, while "Take7" and "7" are whole names and continue as "Take7 2" and
    // "7 2".
    const bool numbered = digitsAt < name.size() && digitsAt > 0 && name[digitsAt - 1] == ' ';
    if (numbered) {
        const std::string_view digits = name.substr(digitsAt);
        std::int32_t value = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec != std::errc()) {
            AM_printMessage("Can't convert countStr for string '%s':%s",
                            std::string(name.substr(0, digitsAt)), std::make_error_code(result.ec).message());
            base = std::string(name);
        } else {
            base = std::string(name.substr(0, digitsAt));
            // Counting in 64 bits lets the loop go on past the largest 32-bit value that the name
            // may hold.
            number = static_cast<std::uint64_t>(value);
            if (digits.front() == '0') zeroFill = static_cast<int>(digits.size());
        }
    } else {
        base = std::string(name) + ' ';
    }

    for (;; ++number) {
        std::string digits = std::to_string(number);
        // The fill is a minimum width: with fill 3, 8 becomes "008", and 1000 keeps its four
        // digits.
        if (static_cast<int>(digits.size()) < zeroFill) digits.insert(0, zeroFill - digits.size(), '0');
        // Each round starts from the uncut base, since the room left for it depends on how many
        // digits the current number has.
        std::string candidateBase = base;
        const std::size_t tail = digits.size() + extension.size();
        if (maxLength != static_cast<std::size_t>(-1) && candidateBase.size() + tail >= maxLength) {
            const std::size_t wanted = maxLength > 0 ? maxLength - 1 : 0;
            // With maxLength 12, base "Long name " (10 bytes), "2" and ".wav", the tail is 5 and
            // 15 - 11 = 4 bytes are cut, giving "Long n2.wav". When the limit is too small even
            // for the tail, the whole base goes but digits and extension stay, so the name may
            // then exceed the limit.
            cutBase(candidateBase, candidateBase.size() + tail - (wanted < tail ? tail : wanted));
        }
        fs::path candidate = folder / (candidateBase + digits + std::string(extension));
        // Nothing is created or reserved here; the name was free only at the moment of the check.
        if (!pathExists(candidate)) return candidate;
    }
}

std::FILE* fopenUTF8(const char* path, const char* mode) {
    // The C library does not define fopen for null arguments; they are answered like a file that
    // failed to open.
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

} // namespace AM_STD
