// Splits the body of a preset text into "name=value" lines.
//
// Blanks and tabs are dropped outside apostrophes, "//" and "/* */" comments are skipped, "<?"
// starts a script block that is handed over, "$$" followed by two characters other than "$" ends
// the text part (so "$$$$" of the data section does), and a line holds at most 251 characters:
// the character after the 251st is taken as a line feed and lost, the rest forms the next line.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

class AM_PresetLineReader {
public:
    static constexpr int kMaxLine = 251;

    // Called at "<?" with the text after it and the line number; returns the characters consumed
    // (clamped to the text) and stores the line number reached.
    using ScriptHook = std::function<std::size_t(std::string_view after, int line, int& lineAfter)>;

    // Steps over a block when no script engine runs it: through its "?>" (or to the end),
    // counting its lines into lineAfter. Returns the characters consumed.
    static std::size_t skipScript(std::string_view after, int line, int& lineAfter);

    // text is not copied; reading stops at length or at a zero byte. firstLine: the number of the
    // text's first line.
    AM_PresetLineReader(std::string_view text, ScriptHook script = {}, int firstLine = 1);

    // The next complete line; false once nothing is left. A line has a separator when it held "=";
    // name and value point into the reader's buffer until the next call.
    bool next();
    std::string_view name() const { return name_; }
    std::string_view value() const { return value_; }
    bool hasSeparator() const { return separator_ >= 0; }
    // A line worth using: a separator and something after it.
    bool usable() const { return hasSeparator() && !value_.empty(); }
    int lineNumber() const { return line_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    ScriptHook script_;
    int line_ = 1;
    bool ended_ = false;
    char buffer_[kMaxLine + 1] = {};
    int separator_ = -1;
    std::string_view name_;
    std::string_view value_;
};
