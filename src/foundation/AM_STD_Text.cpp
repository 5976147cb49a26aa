// Text helpers for the system's own text files: escaping and unescaping, splitting, trimming,
// searching, upper-casing, removing extensions and a strlen that takes a null pointer.
#include "foundation/AM_STD_Text.h"

#include <cstring>

namespace AM_STD {
namespace {

constexpr std::size_t kMaxExtensionLength = 30;

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Unescapes from [in, end) into out; returns the end of the output. out may equal in.
char* unescapeRange(const char* in, const char* end, char* out, bool keepTrailingBackslash) {
    // Each branch writes no more characters than it reads, so out never overtakes in;
    // unescapeInPlace depends on that. A NUL ends the input even before end.
    while (in < end && *in) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        // A backslash with nothing after it has no code to read, so it is settled here before
        // in[1] is used.
        if (in + 1 >= end || in[1] == 0) {
            if (keepTrailingBackslash) *out++ = '\\';
            ++in;
            break;
        }
        const char code = in[1];
        switch (code) {
        case '"':
        case '\'':
        case '\\':
            *out++ = code;
            in += 2;
            break;
        case 't':
            *out++ = '\t';
            in += 2;
            break;
        case 'n':
        case 'r': {
            in += 2;
            // \r\n or \n\r make one line end.
            const char pair = code == 'n' ? 'r' : 'n';
            // Only the opposite code is absorbed: \n\r gives one line end, but \n\n gives two.
            if (in + 1 < end && in[0] == '\\' && in[1] == pair) in += 2;
            *out++ = '\r';
            *out++ = '\n';
            break;
        }
        default:
            *out++ = '\\'; // kept; the next character is handled on its own
            ++in;
            break;
        }
    }
    return out;
}

} // namespace

// Unescaping doesn't restore every text exactly: a lone line feed is written as \n here and comes
// back as carriage return plus line feed. A carriage return and line feed pair does survive the
// round trip.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

void unescapeInPlace(char* buffer) {
    if (!buffer) return;
    char* end = unescapeRange(buffer, buffer + std::strlen(buffer), buffer, true);
    *end = 0;
}

std::string unescape(std::string_view text) {
    // A \n or \r alone grows by one character; reserve for the worst case.
    std::string out(text.size() * 2, '\0');
    char* end = unescapeRange(text.data(), text.data() + text.size(), out.data(), true);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

// The needle comes first. An empty needle is found at 0, and -1 means not found.
int indexOf(std::string_view needle, std::string_view haystack) {
    const std::size_t at = haystack.find(needle);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Changes ASCII a to z only, independent of the locale; other bytes, including those of multi-byte
// characters, pass through.
char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Without dropEmpty, blank strings stay as empty ones, so each result keeps the index of its
// input.
std::vector<std::string> trimAll(const std::vector<std::string>& strings, bool dropEmpty) {
    std::vector<std::string> out;
    out.reserve(strings.size());
    for (const auto& s : strings) {
        std::size_t begin = 0, end = s.size();
        while (begin < end && isTrimmed(s[begin]))
            ++begin;
        while (end > begin && isTrimmed(s[end - 1]))
            --end;
        if (dropEmpty && begin == end) continue;
        out.push_back(s.substr(begin, end - begin));
    }
    return out;
}

// A delimiter after a backslash doesn't split, and the backslash stays in the piece: a\,b,c split
// at ',' gives a\,b and c. Pieces are not unescaped here. There is always at least one piece, so
// an empty text gives one empty string.
std::vector<std::string> split(std::string_view text, char delimiter) {
    std::vector<std::string> pieces;
    std::string current;
    bool escaped = false;
    for (char c : text) {
        if (c == delimiter && !escaped) {
            pieces.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is cleared before it collects the
            // next piece.
            current.clear();
            continue;
        }
        current += c;
        // Toggling lets a doubled backslash cancel itself, so a delimiter after two backslashes
        // does split.
        escaped = c == '\\' ? !escaped : false;
    }
    pieces.push_back(std::move(current));
    return pieces;
}

// Extensions is a comma-separated list without dots, compared case-sensitively and with any spaces
// counted as part of the item. At most one extension goes: "a.gz.gz" with "gz" becomes "a.gz".
void removeExtension(char* path, const char* extensions) {
    if (!path || !extensions) return;
    const std::size_t length = std::strlen(path);
    std::string_view list(extensions);
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // The last test leaves room for the dot; without it the subtraction below would wrap
        // around for a path shorter than the extension.
        if (!item.empty() && item.size() <= kMaxExtensionLength && item.size() + 1 <= length) {
            const std::size_t at = length - item.size() - 1;
            if (path[at] == '.' && std::string_view(path + at + 1, item.size()) == item) {
                path[at] = 0;
                return;
            }
        }
        // Must come before remove_prefix: npos + 1 wraps to 0, nothing would be removed and the
        // loop would never end.
        if (comma == std::string_view::npos) return;
        list.remove_prefix(comma + 1);
    }
}

std::int32_t strlen(const char* text) {
    return text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
}

} // namespace AM_STD
