// The check of a host's state bytes before the engine reads them.
#include "presetfile/AM_HostStateCheck.h"

#include "presetfile/AM_DataCodec.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kProgramLine = "#pgm=";
constexpr std::string_view kProductKey = "#AM=";
constexpr std::string_view kMetaOpen = "/*@";
constexpr std::string_view kSectionMark = "$$$$";
constexpr std::size_t kMaxProductName = 32;
constexpr long kMaxSectionBytes = 1000000;         // the reader refuses larger sections
constexpr std::uint32_t kRecordMagic = 0x414D6263; // 'AMbc'
constexpr std::size_t kRecordHeader = 16;
constexpr std::string_view kSealKey = "#crc32=";
constexpr std::size_t kSealBytes = 7 + 8 + 1; // key, eight hex digits, line feed
constexpr std::size_t kMaxProgramName = 1024; // the program parameter holds far less

std::uint32_t crcOf(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    for (std::size_t at = 0; at < bytes.size();) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), n);
        at += n;
    }
    return static_cast<std::uint32_t>(crc);
}

// What the seal covers: the text behind a leading "#pgm=" line. The line names the program only,
// and hosts and users rename a state through it.
std::string_view sealedPart(std::string_view text) {
    if (text.substr(0, kProgramLine.size()) != kProgramLine) return text;
    const std::size_t newline = text.find('\n');
    return newline == std::string_view::npos ? text : text.substr(newline + 1);
}

// Where the seal begins, or npos when text does not end in one (a zero, then the seal).
std::size_t sealAt(std::string_view text) {
    if (text.size() < kSealBytes + 1) return std::string_view::npos;
    const std::size_t at = text.size() - kSealBytes;
    if (text[at - 1] != '\0' || text.substr(at, kSealKey.size()) != kSealKey || text.back() != '\n')
        return std::string_view::npos;
    for (std::size_t i = at + kSealKey.size(); i + 1 < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::string_view::npos;
    return at;
}

bool fail(std::string* why, const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
}

// The first "#AM=" that begins a line.
std::size_t findProductLine(std::string_view body) {
    for (std::size_t at = body.find(kProductKey); at != std::string_view::npos;
         at = body.find(kProductKey, at + 1))
        if (at == 0 || body[at - 1] == '\n' || body[at - 1] == '\r') return at;
    return std::string_view::npos;
}

std::uint32_t word(const std::uint8_t* p, bool bigEndian) {
    return bigEndian
               ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
               : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
}

// The decoded block is a chain of records that ends exactly at its end.
bool recordsChain(const std::vector<std::uint8_t>& block) {
    std::size_t at = 0;
    while (at < block.size()) {
        if (block.size() - at < kRecordHeader) return false;
        const std::uint8_t* r = block.data() + at;
        const bool big = std::memcmp(r, "AMbc", 4) == 0;
        if (!big && word(r, false) != kRecordMagic) return false;
        const auto size = static_cast<std::int32_t>(word(r + 4, big));
        if (size < 0 || static_cast<std::size_t>(size) > block.size() - at - kRecordHeader) return false;
        at += kRecordHeader + static_cast<std::size_t>(size);
    }
    return true;
}

// "$$$$" and a decimal size at pos; the size, or -1 when the mark carries none.
long sectionSize(std::string_view body, std::size_t pos, std::size_t* digitsEnd) {
    std::size_t p = pos + kSectionMark.size();
    long n = 0;
    std::size_t digits = 0;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9' && digits < 8) {
        n = n * 10 + (body[p] - '0');
        ++p;
        ++digits;
    }
    *digitsEnd = p;
    return digits == 0 ? -1 : n;
}

// The writer ends the text with its line feed and a zero, data section or not: a text that stops
// inside its last line was cut off.
bool endsWhole(std::string_view body, std::size_t from, std::string* why) {
    const std::size_t zero = body.find('\0', from);
    if (zero == std::string_view::npos || zero == 0 || body[zero - 1] != '\n') return fail(why, "cut off");
    return true;
}

} // namespace

std::string AM_HostStateCheck::seal(std::string_view text) {
    std::string sealed(text);
    if (sealed.empty() || sealed.back() != '\0') sealed.push_back('\0');
    sealed += fmt::format("{}{:08x}\n", kSealKey, crcOf(sealedPart(sealed)));
    return sealed;
}

std::string_view AM_HostStateCheck::withoutSeal(std::string_view text) {
    const std::size_t at = sealAt(text);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

bool AM_HostStateCheck::sealMatches(std::string_view text) {
    const std::size_t at = sealAt(text);
    if (at == std::string_view::npos) return true;
    const std::string digits(text.substr(at + kSealKey.size(), 8));
    const std::uint32_t crc = crcOf(sealedPart(text.substr(0, at)));
    return fmt::format("{:08x}", crc) == digits || fmt::format("{:08X}", crc) == digits;
}

bool AM_HostStateCheck::isOwnState(std::string_view text, std::string_view productName, std::string* why) {
    if (text.empty()) return fail(why, "empty");
    if (text.size() > kMaxStateBytes) return fail(why, "larger than any state this product writes");
    if (!sealMatches(text)) return fail(why, "its checksum does not match (damaged)");
    std::string_view body = withoutSeal(text);
    // The text ends at its first zero: anything but zeros behind it is a tail or a second state.
    if (const std::size_t zero = body.find('\0'); zero != std::string_view::npos) {
        const std::size_t other = body.find_first_not_of('\0', zero);
        if (other != std::string_view::npos)
            return fail(why, body.find(kProductKey, other) != std::string_view::npos
                                 ? "a second state behind the first"
                                 : "bytes behind its end");
    }
    if (body.substr(0, kProgramLine.size()) == kProgramLine) {
        const std::size_t newline = body.find('\n');
        if (newline == std::string_view::npos) return fail(why, "a program line and nothing else");
        if (newline - kProgramLine.size() > kMaxProgramName) return fail(why, "an oversized program name");
        body.remove_prefix(newline + 1);
    }
    // The text opens with a directive line (its product line, as written) or with the meta block.
    if ((body.empty() || body[0] != '#') && body.substr(0, kMetaOpen.size()) != kMetaOpen)
        return fail(why, "no preset text");
    const std::size_t product = findProductLine(body);
    if (product == std::string_view::npos) return fail(why, "no product line");
    std::size_t end = product + kProductKey.size();
    const std::size_t nameStart = end;
    while (end < body.size() && end - nameStart < kMaxProductName &&
           static_cast<unsigned char>(body[end]) >= 0x20 && static_cast<unsigned char>(body[end]) <= 0x7F)
        ++end;
    if (body.substr(nameStart, end - nameStart) != productName) return fail(why, "another product's state");

    // The data section, where one is marked: the first "$$$$" with a size, as the reader finds it.
    for (std::size_t mark = body.find(kSectionMark, end); mark != std::string_view::npos;
         mark = body.find(kSectionMark, mark + 1)) {
        std::size_t digitsEnd = 0;
        const long size = sectionSize(body, mark, &digitsEnd);
        if (size <= 0 || size > kMaxSectionBytes) continue;
        std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
        std::size_t produced = 0;
        if (!AM_decodeBinaryChunk(block.data(), body.substr(digitsEnd), block.size(), &produced))
            return fail(why, "its data section does not decode (cut off or damaged)");
        if (produced != block.size()) return fail(why, "its data section is shorter than it says");
        if (!recordsChain(block)) return fail(why, "its data section holds no valid records");
        return endsWhole(body, digitsEnd, why);
    }
    return endsWhole(body, end, why);
}
