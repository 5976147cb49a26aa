// A wide (UTF-16) text holder for the host interfaces that want UTF-16.
// The text is allocated with the C allocator, or none; printing one without text fails
// the assertion "string not valid".
#pragma once

#include <cstddef>
#include <string>

class AM_String {
public:
    AM_String() = default;
    explicit AM_String(const char* ansiText) { set(ansiText); }
    AM_String(const AM_String& other);
    AM_String(AM_String&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    AM_String& operator=(const AM_String& other);
    AM_String& operator=(AM_String&& other) noexcept;
    virtual ~AM_String();

    // Replaces the text with ansiText converted to UTF-16; a null text leaves none.
    void set(const char* ansiText);

    // Appends count characters; a null source fails the assertion "parameter error".
    // When the larger buffer cannot be had the text is freed and becomes none.
    void append(const char16_t* chars, int count);

    // "AM_String:" and the first 32 bytes of the text in the ANSI code page.
    // The buffer belongs to the calling thread and is overwritten by its next call.
    virtual const char* debugText() const;

    // The text, or nullptr when there is none.
    const char16_t* text() const { return text_; }
    // Number of 16-bit characters; 0 when there is none.
    std::size_t length() const;

    // The text in the ANSI code page as %S prints it: empty for an empty text or one longer than
    // 10000 characters. A string without text fails the assertion "string not valid".
    std::string ansiText() const;

private:
    char16_t* text_ = nullptr;
};
