// Command matching, tokenising and binding of wavetable script lines.
#include "script/tq_CLP.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_NumberText.h"
#include "script/AM_BoundedPrint.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace tq_CLP {
namespace {

// ASCII only, whatever the locale: bytes of a UTF-8 letter pass through unchanged, so an accented
// letter matches only in its own case.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // At least one text has ended here, so equality means that both have: "mix" against "mixer"
    // compares NUL with 'e' and fails.
    return *a == *b;
}

// Blanks separate the words of a line. A line break does not count as one, so it would become part
// of an unquoted name or value.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// The white space a scanf number conversion skips, which is wider than the blanks between words.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "%d": leading white space, a sign, digits; the count of values converted (0 or 1).
int scanInt(const char* text, std::int32_t* out) {
    const char* s = text;
    while (isSpace(*s))
        ++s;
    const char* digits = s + ((*s == '-' || *s == '+') ? 1 : 0);
    // Tested before strtol, because strtol answers 0 both for "0" and for text without digits. On
    // failure *out is left as it was.
    if (!isDigit(*digits)) return 0;
    // Conversion stops at the first non-digit, so "12abc" gives 12 and "3.7" gives 3.
    long v = std::strtol(s, nullptr, 10);
    // Where long has 64 bits the value must be brought into range before the cast: "3000000000"
    // becomes 2147483647. With a 32-bit long, strtol has already limited it.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = static_cast<std::int32_t>(v);
    return 1;
}

// "%f": leading white space, a sign, digits with an optional point and exponent.
int scanFloat(const char* text, float* out) {
    const char* s = text;
    while (isSpace(*s))
        ++s;
    const char* p = s + ((*s == '-' || *s == '+') ? 1 : 0);
    const bool intDigits = isDigit(*p);
    while (isDigit(*p))
        ++p;
    bool fracDigits = false;
    if (*p == '.') {
        ++p;
        fracDigits = isDigit(*p);
        while (isDigit(*p))
            ++p;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." and "-" do not.
    if (!intDigits && !fracDigits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '-' || *q == '+') ++q;
        // The exponent is taken only if a digit follows. For "2e+" p stays behind the 2, and the
        // number is read as 2.
        if (isDigit(*q)) {
            while (isDigit(*q))
                ++q;
            p = q;
        }
    }
    // Only the measured stretch from the sign to p is handed on, so text after the number does not
    // reach the conversion.
    AM_NumberText::parseFloat(std::string_view(s, static_cast<std::size_t>(p - s)), *out);
    return 1;
}

std::string printed(const char* format, const char* a, const char* b) {
    char line[Pair::kSize * 2 + 64];
    AM_Script::boundedPrint(line, sizeof line, format, a, b);
    return line;
}

// Copies characters until one of the stops (or the end), keeping at most kSize-1 of them.
const char* copyUntil(const char* s, char* dest, bool (*stop)(char)) {
    // Characters that do not fit are still consumed. Otherwise the tail of an overlong word would
    // be read as the next name. At most 1023 characters and the NUL are stored.
    std::size_t n = 0;
    for (; *s && !stop(*s); ++s)
        if (n + 1 < Pair::kSize) dest[n++] = *s;
    dest[n] = 0;
    return s;
}

// A value: quoted (to the same quote or the end, with backslash escapes) or up to a blank.
const char* readValue(const char* s, char* dest) {
    // An unquoted value gets no escape handling, so its backslashes stay as written.
    if (*s != '"' && *s != '\'') return copyUntil(s, dest, [](char c) { return isBlank(c); });
    const char quote = *s++;
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < Pair::kSize) dest[n++] = c;
    };
    while (*s && *s != quote) {
        // A backslash takes the next character with it, so \" does not end the text. A backslash
        // at the very end of the line has no partner and is kept as an ordinary character.
        if (*s == '\\' && s[1]) {
            const char e = s[1];
            put(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
            s += 2;
        } else {
            put(*s++);
        }
    }
    if (*s == quote) ++s;
    dest[n] = 0;
    return s;
}

void setName(Pair& p, const char* name) {
    AM_Script::boundedCopy(p.name, sizeof p.name, name);
}

} // namespace

// --- arguments -----------------------------------------------------------------------------------

void iArgument::printHelp() const {
    for (const std::string& line : helpLines())
        AM_printMessage("%s", line);
}

void iArgument::reset() {
    // Runs before every line is applied, so values do not carry over from the previous line. A
    // required argument's target is not touched; check later decides by the given flag.
    given = false;
    if (!required) applyDefault();
}

std::vector<std::string> StringArgument::helpLines() const {
    return {printed("\tstring %s [%s]", name, requiredText())};
}

// Stores the pointer, not a copy. The text lives in the parser's pair buffers, which the next line
// overwrites, so a caller that needs it longer must copy it.
std::int32_t StringArgument::parse(const char* text) {
    *target = text;
    return Ok;
}

std::vector<std::string> IntArgument::helpLines() const {
    char line[Pair::kSize + 64];
    AM_Script::boundedPrint(line, sizeof line, "\tint %s [%s, default=%d]", name, requiredText(),
                            defaultValue);
    return {line};
}

std::int32_t IntArgument::parse(const char* text) {
    std::int32_t v = 0;
    // The target is written only after a successful conversion, so a bad value leaves the default
    // that reset put there.
    if (scanInt(text, &v) != 1) return BadValue;
    *target = v;
    return Ok;
}

std::vector<std::string> FloatArgument::helpLines() const {
    char line[Pair::kSize + 64];
    AM_Script::boundedPrint(line, sizeof line, "\tfloat %s [%s, default=%f]", name, requiredText(),
                            static_cast<double>(defaultValue));
    return {line};
}

std::int32_t FloatArgument::parse(const char* text) {
    float v = 0.0f;
    if (scanFloat(text, &v) < 1) return BadValue;
    *target = v;
    return Ok;
}

std::vector<std::string> ListArgument::helpLines() const {
    std::vector<std::string> lines{printed("\tlist %s [%s]", name, requiredText())};
    // The default is recognised by value, so entries that share the default's value are all
    // marked.
    for (std::int32_t i = 0; i < entryCount; ++i)
        lines.push_back(
            printed("\t\t%s %s", entries[i].name, entries[i].value == defaultValue ? "(default)" : ""));
    return lines;
}

std::int32_t ListArgument::parse(const char* text) {
    for (std::int32_t i = 0; i < entryCount; ++i) {
        // The whole text must match an entry's name, apart from letter case. If names repeat, the
        // first entry wins.
        if (equalsIgnoringCase(entries[i].name, text)) {
            *target = entries[i].value;
            return Ok;
        }
    }
    return BadValue;
}

// --- commands ------------------------------------------------------------------------------------

Command& Command::addString(const char* argName, const char** target, std::int32_t required) {
    // The add methods return the command so that calls can be chained. The target is kept as a
    // pointer and must stay valid as long as lines are parsed.
    arguments.push_back(std::make_shared<StringArgument>(argName, target, required));
    return *this;
}
// The target must be initialised beforehand, since its present value becomes the default. With a
// defaultSource the default is instead read from there at each reset, so it follows later changes.
Command& Command::addInt(const char* argName, std::int32_t* target, std::int32_t required,
                         const std::int32_t* defaultSource) {
    arguments.push_back(std::make_shared<IntArgument>(argName, target, required, defaultSource));
    return *this;
}
Command& Command::addFloat(const char* argName, float* target) {
    arguments.push_back(std::make_shared<FloatArgument>(argName, target));
    return *this;
}
Command& Command::addList(const char* argName, const ListEntry* entries, std::int32_t count,
                          std::int32_t* target) {
    arguments.push_back(std::make_shared<ListArgument>(argName, entries, count, target));
    return *this;
}

std::int32_t Command::apply(const Pair* pairs, int count, ErrorText error) {
    // Done before the count is looked at, so a line without pairs still puts the optional targets
    // on their defaults.
    for (auto& a : arguments)
        a->reset();
    if (count <= 0) return NoNamedPair;
    bool anyNamed = false;
    for (int i = 0; i < count; ++i) {
        const Pair& p = pairs[i];
        if (!p.name[0]) continue;
        anyNamed = true;
        // With a single argument the name in the line is not compared: whatever it says, the value
        // goes to that argument. If several named pairs follow, the last one stays.
        if (arguments.size() == 1) {
            if (arguments[0]->parse(p.value) != Ok) {
                AM_printMessage("ERROR: Unidentified argument '%s' with value '%s'", p.name, p.value);
                AM_Script::boundedPrint(error.data, error.size,
                                        "ERROR: Unidentified argument '%s' with value '%s'", p.name, p.value);
                return UnidentifiedArgument;
            }
            arguments[0]->given = true;
            continue;
        }
        iArgument* found = nullptr;
        for (auto& a : arguments) {
            // Names are compared whole, unlike the command word. If an argument is named twice in
            // a line, the later value replaces the earlier.
            if (equalsIgnoringCase(a->name, p.name)) {
                found = a.get();
                break;
            }
        }
        if (!found) {
            AM_printMessage("ERROR: Unidentified argument '%s' with value '%s'", p.name, p.value);
            AM_Script::boundedPrint(error.data, error.size,
                                    "ERROR: Unidentified argument '%s' with value '%s'", p.name, p.value);
            return UnidentifiedArgument;
        }
        found->given = true;
        const std::int32_t r = found->parse(p.value);
        // Pairs are stored as they are read, so targets set by earlier pairs keep their new values
        // when a later pair fails.
        if (r != Ok) {
            AM_printMessage("ERROR: Unidentified value '%s' for argument '%s'", p.value, p.name);
            AM_Script::boundedPrint(error.data, error.size,
                                    "ERROR: Unidentified value '%s' for argument '%s'", p.value, p.name);
            return r;
        }
    }
    if (!anyNamed) return NoNamedPair;
    // Required arguments can be judged only after all pairs are read, because their order in the
    // line is free.
    for (auto& a : arguments)
        if (const std::int32_t r = a->check(); r != Ok) return r;
    return Ok;
}

std::vector<std::string> Command::helpLines() const {
    char title[Pair::kSize];
    AM_Script::boundedPrint(title, sizeof title, "> %s", name);
    std::vector<std::string> lines{"", "---------------------------------------------------", title, ""};
    for (const auto& a : arguments)
        for (std::string& l : a->helpLines())
            lines.push_back(std::move(l));
    return lines;
}

void Command::printHelp() const {
    for (const std::string& line : helpLines())
        AM_printMessage("%s", line);
}

// --- parser --------------------------------------------------------------------------------------

argumentParser::argumentParser() : pairs_(kMaxPairs) {}

Command& argumentParser::addCommand(const char* name, std::int32_t code) {
    // Commands are held by pointer, so the returned reference stays valid when more are added. The
    // order matters: parseLine takes the first match.
    commands.push_back(std::make_shared<Command>(name, code));
    return *commands.back();
}

std::int32_t argumentParser::parseLine(const char* line, std::int32_t* code, ErrorText error) {
    // This also empties the texts that string targets still point to from the previous line.
    for (Pair& p : pairs_) {
        p.name[0] = 0;
        p.value[0] = 0;
    }
    pairCount_ = 0;
    if (!line) line = "";

    Command* command = nullptr;
    const char* rest = line;
    for (auto& c : commands) {
        const char* l = line;
        const char* n = c->name;
        while (*l && *n && upper(*l) == upper(*n)) {
            ++l;
            ++n;
        }
        // The command's whole name must be used up, but no blank need follow it. With "load"
        // registered before "loadAll", a "loadAll" line would match "load", so the longer name
        // must come first.
        if (!*n) {
            command = c.get();
            rest = l;
            break;
        }
    }
    if (!command) {
        char word[100];
        std::size_t n = 0;
        while (line[n] && line[n] != ' ' && n < sizeof word - 1) {
            word[n] = line[n];
            ++n;
        }
        word[n] = 0;
        AM_printMessage("unknown parser command: %s", line);
        AM_Script::boundedPrint(error.data, error.size, "ERROR: Unknown command: %s", word);
        // Returned before apply, so neither *code nor the bound targets change.
        return UnknownCommand;
    }

    const bool single = command->arguments.size() == 1;
    const char* s = rest;
    int current = 0;
    // Each pass handles one piece. For "gain = 3" the first pass stores the name "gain" and keeps
    // the slot; the second finds '=', stores "3" in the same slot and moves on. Text after the
    // twentieth pair is ignored.
    while (*s && current < kMaxPairs) {
        while (isBlank(*s))
            ++s;
        Pair& p = pairs_[static_cast<std::size_t>(current)];
        if (*s == '=') {
            // Gives the pair a name even if the line had none, as in "= 5"; apply skips pairs with
            // an empty name.
            if (single) setName(p, "value");
            ++s;
            while (isBlank(*s))
                ++s;
            s = readValue(s, p.value);
            ++current;
            continue;
        }
        // The slot still holds a name that got no '='. It keeps its empty value, and the new piece
        // goes to the next slot.
        if (p.name[0] && ++current >= kMaxPairs) break;
        Pair& q = pairs_[static_cast<std::size_t>(current)];
        if (*s == '"' || *s == '\'') {
            // A quoted text without a name is filed under the name "value".
            setName(q, "value");
            s = readValue(s, q.value);
            ++current;
        } else {
            s = copyUntil(s, q.name, [](char c) { return isBlank(c) || c == '='; });
        }
    }
    pairCount_ = current;
    const std::int32_t result = command->apply(pairs_.data(), pairCount_, error);
    // The code is reported even when apply failed, so the caller can tell which command the error
    // belongs to.
    if (code) *code = command->code;
    return result;
}

} // namespace tq_CLP
