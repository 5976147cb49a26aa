// Splitting the body of a preset text into "name=value" lines, skipping comments and blanks outside
// apostrophes, handing script blocks over and stopping at the data section.
#include "presetfile/AM_PresetLineReader.h"

#include "foundation/AM_Log.h"

AM_PresetLineReader::AM_PresetLineReader(std::string_view text, ScriptHook script, int firstLine)
    : text_(text), script_(std::move(script)), line_(firstLine) {}

// With " a\nb ?> x" the close is found at 5, so 7 characters are consumed and lineAfter is line +
// 1. An unclosed block consumes everything.
std::size_t AM_PresetLineReader::skipScript(std::string_view after, int line, int& lineAfter) {
    const std::size_t close = after.find("?>");
    const std::size_t consumed = close == std::string_view::npos ? after.size() : close + 2;
    lineAfter = line;
    for (std::size_t i = 0; i < consumed; ++i)
        if (after[i] == '\n') ++lineAfter;
    return consumed;
}

// Filters characters into buffer_ until a line ends, then splits it at the first "=". Blank lines
// are returned too, so callers test usable(). "\r\n" ends a line at the CR and gives an empty one
// at the LF, the only character that advances line_.
bool AM_PresetLineReader::next() {
    if (ended_ || pos_ >= text_.size()) return false;
    int stored = 0;
    separator_ = -1;
    bool quoted = false;
    const std::size_t end = text_.size();
    auto at = [&](std::size_t i) { return i < end ? text_[i] : '\0'; };

    for (;;) {
        if (pos_ >= end) break;
        // Checked before a character is taken, so stored never exceeds 251 and buffer_[251] stays
        // free for the closing zero.
        if (stored == kMaxLine) {
            // Taken as the line's end and lost; a zero byte still ends the text, a line feed the line.
            const char lost = text_[pos_++];
            if (lost == '\0') ended_ = true;
            if (lost == '\n') ++line_;
            break;
        }
        const char c = text_[pos_++];
        if (c == '\0') {
            ended_ = true;
            break;
        }
        if (c == '\n') {
            ++line_;
            break;
        }
        if (c == '\r') break;
        if (c == ' ' || c == '\t') {
            // The quote state is local to the call, so an apostrophe left open does not reach into
            // the next line.
            if (quoted) buffer_[stored++] = c;
            continue;
        }
        if (c == '\'') {
            quoted = !quoted;
            buffer_[stored++] = c;
            continue;
        }
        if (c == '=') {
            // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
            if (separator_ < 0) separator_ = stored;
            buffer_[stored++] = c;
            continue;
        }
        if (c == '$') {
            // In "$$$$ab" the first two "$" are dropped because another "$" follows too soon; the
            // third sees "$ab" and ends the text. What was stored before it is still returned as a
            // line.
            if (at(pos_) == '$' && pos_ + 2 < end && at(pos_ + 1) != '$' && at(pos_ + 2) != '$') {
                ended_ = true;
                break;
            }
            continue;
        }
        if (c == '/' && at(pos_) == '/') {
            // Stops in front of the line end, leaving the main loop to end the line and count it.
            while (pos_ < end && text_[pos_] != '\n' && text_[pos_] != '\r' && text_[pos_] != '\0')
                ++pos_;
            continue;
        }
        if (c == '/' && at(pos_) == '*') {
            ++pos_;
            bool closed = false;
            while (pos_ < end && text_[pos_] != '\0') {
                if (text_[pos_] == '*' && at(pos_ + 1) == '/') {
                    pos_ += 2;
                    closed = true;
                    break;
                }
                if (text_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (!closed) {
                ended_ = true;
                break;
            }
            continue;
        }
        if (c == '<') {
            if (at(pos_) == '?') {
                ++pos_;
                AM_printMessage("start Compile in line %d\n", line_);
                const std::string_view after = text_.substr(pos_);
                int lineAfter = line_;
                std::size_t consumed = 0;
                consumed = script_ ? script_(after, line_, lineAfter) : skipScript(after, line_, lineAfter);
                // pos_ is limited to the end of the text whatever the hook returns. The line being
                // built continues after the block.
                pos_ += consumed < after.size() ? consumed : after.size();
                line_ = lineAfter;
            }
            continue;
        }
        buffer_[stored++] = c;
    }
    buffer_[stored] = '\0';
    const std::string_view line(buffer_, static_cast<std::size_t>(stored));
    if (separator_ >= 0) {
        name_ = line.substr(0, static_cast<std::size_t>(separator_));
        value_ = line.substr(static_cast<std::size_t>(separator_) + 1);
    } else {
        name_ = line;
        value_ = {};
    }
    return true;
}
