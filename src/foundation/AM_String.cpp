// A wide (UTF-16) text holder for the host interfaces that want UTF-16: copying, setting from an ANSI
// text, appending and converting back.
#include "foundation/AM_String.h"

#include "foundation/AM_Log.h"
#include "sdk/win32/TextConversion.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// %S prints texts of 1 to 10000 characters; longer ones print nothing.
constexpr std::size_t kMaxPrintedCharacters = 10000;
// Counts bytes of the converted text, not characters; debugText may cut a little shorter.
constexpr std::size_t kDebugTextBytes = 32;

// Returns a malloc block that the caller owns, with one extra unit for the terminator, or nullptr
// when memory runs out; callers store that nullptr, so the object then has no text.
char16_t* copyText(const char16_t* source, std::size_t count) {
    auto* text = static_cast<char16_t*>(std::malloc((count + 1) * sizeof(char16_t)));
    if (!text) return nullptr;
    if (count) std::memcpy(text, source, count * sizeof(char16_t));
    text[count] = 0;
    return text;
}

} // namespace

AM_String::AM_String(const AM_String& other) {
    // An empty text is copied as an empty text, and none stays none; ansiText treats the two
    // differently.
    if (other.text_) text_ = copyText(other.text_, other.length());
}

AM_String& AM_String::operator=(const AM_String& other) {
    if (this == &other) return *this;
    // The copy is made before the old text is freed. If the allocation fails, this object ends up
    // with no text.
    char16_t* copy = other.text_ ? copyText(other.text_, other.length()) : nullptr;
    std::free(text_);
    text_ = copy;
    return *this;
}

AM_String& AM_String::operator=(AM_String&& other) noexcept {
    if (this == &other) return *this;
    std::free(text_);
    text_ = other.text_;
    other.text_ = nullptr;
    return *this;
}

AM_String::~AM_String() {
    std::free(text_);
}

std::size_t AM_String::length() const {
    if (!text_) return 0;
    std::size_t n = 0;
    while (text_[n])
        ++n;
    return n;
}

void AM_String::set(const char* ansiText) {
    std::free(text_);
    // Cleared at once, so the destructor cannot free the old block again if the conversion throws.
    text_ = nullptr;
    if (!ansiText) return;
    const std::u16string wide = win32::multiByteToWide(ansiText);
    text_ = copyText(wide.data(), wide.size());
}

void AM_String::append(const char16_t* chars, int count) {
    AM_ASSERT_TEXT(chars != nullptr, "parameter error");
    if (count <= 0) {
        // Appending nothing still turns no text into an empty one, which ansiText accepts.
        if (!text_) text_ = copyText(chars, 0);
        return;
    }
    const std::size_t old = length();
    // With no text yet, realloc acts as malloc. For 3 old and 2 new characters it asks for 6
    // units, and the terminator goes to index 5.
    auto* grown = static_cast<char16_t*>(std::realloc(text_, (old + count + 1) * sizeof(char16_t)));
    if (!grown) {
        // A failed realloc leaves the old block allocated, so it has to be freed here.
        std::free(text_);
        text_ = nullptr;
        return;
    }
    std::memcpy(grown + old, chars, static_cast<std::size_t>(count) * sizeof(char16_t));
    grown[old + count] = 0;
    text_ = grown;
}

const char* AM_String::debugText() const {
    thread_local char buffer[16 + kDebugTextBytes];
    std::string converted =
        text_ ? win32::wideToMultiByte(std::u16string_view(text_, length())) : std::string();
    // If a two-byte character occupies bytes 31 and 32, the cut at 32 falls on its second byte and
    // moves back to 31, dropping the character whole.
    std::size_t cut = converted.size() < kDebugTextBytes ? converted.size() : kDebugTextBytes;
    // Never end inside a UTF-8 sequence.
    if (cut < converted.size())
        while (cut > 0 && (static_cast<unsigned char>(converted[cut]) & 0xC0) == 0x80)
            --cut;
    std::memcpy(buffer, "AM_String:", 10);
    std::memcpy(buffer + 10, converted.data(), cut);
    buffer[10 + cut] = 0;
    return buffer;
}

std::string AM_String::ansiText() const {
    AM_ASSERT_TEXT(text_ != nullptr, "string not valid");
    const std::size_t n = length();
    if (n == 0 || n > kMaxPrintedCharacters) return std::string();
    return win32::wideToMultiByte(std::u16string_view(text_, n));
}
