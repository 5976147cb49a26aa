// tq_CLP: the command-line style parser of wavetable script lines. A line starts with a command
// word (matched case-insensitively as a prefix), followed by name=value pairs; each value is
// converted by its argument's kind and stored into the variable the argument was bound to.
//
// Result codes: 0 success, 1 unidentified argument (or a bad value for a single-argument command),
// 2 no named pair, 3 a value that does not convert, 4 unknown command, 5 a required argument missing.
// A parser belongs to one script run on one thread; a text value stays valid until the next line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tq_CLP {

enum Result : std::int32_t {
    Ok = 0,
    UnidentifiedArgument = 1,
    NoNamedPair = 2,
    BadValue = 3,
    UnknownCommand = 4,
    MissingRequired = 5,
};

// An error-text buffer of the caller: messages are cut to fit. data null: no text wanted.
struct ErrorText {
    char* data = nullptr;
    std::size_t size = 0;
};

class iArgument {
public:
    iArgument(const char* argName, std::int32_t isRequired) : name(argName), required(isRequired) {}
    virtual ~iArgument() = default;
    iArgument(const iArgument&) = delete;
    iArgument& operator=(const iArgument&) = delete;

    // Logs the help lines.
    void printHelp() const;
    // The help lines as printHelp logs them.
    virtual std::vector<std::string> helpLines() const = 0;
    // Clears given; an optional argument takes its default.
    virtual void reset();
    // MissingRequired when required and not given, else Ok.
    virtual std::int32_t check() const { return (required && !given) ? MissingRequired : Ok; }
    // Stores the converted text into the target: Ok, or BadValue.
    virtual std::int32_t parse(const char* text) = 0;
    virtual void applyDefault() = 0;

    const char* name;
    std::int32_t required;
    bool given = false;

protected:
    const char* requiredText() const { return required ? "required" : "optional"; }
};

class StringArgument : public iArgument {
public:
    StringArgument(const char* n, const char** t, std::int32_t req) : iArgument(n, req), target(t) {}
    std::vector<std::string> helpLines() const override;
    std::int32_t parse(const char* text) override;
    void applyDefault() override { *target = nullptr; }
    const char** target;
};

class IntArgument : public iArgument {
public:
    IntArgument(const char* n, std::int32_t* t, std::int32_t req, const std::int32_t* source)
        : iArgument(n, req), target(t), defaultValue(*t), defaultSource(source) {}
    std::vector<std::string> helpLines() const override;
    std::int32_t parse(const char* text) override;
    void applyDefault() override { *target = defaultSource ? *defaultSource : defaultValue; }
    std::int32_t* target;
    std::int32_t defaultValue;
    const std::int32_t* defaultSource;
};

class FloatArgument : public iArgument {
public:
    FloatArgument(const char* n, float* t) : iArgument(n, 0), target(t), defaultValue(*t) {}
    std::vector<std::string> helpLines() const override;
    std::int32_t parse(const char* text) override;
    void applyDefault() override { *target = defaultValue; }
    float* target;
    float defaultValue;
};

struct ListEntry {
    const char* name;
    std::int32_t value;
};

class ListArgument : public iArgument {
public:
    ListArgument(const char* n, const ListEntry* e, std::int32_t count, std::int32_t* t)
        : iArgument(n, 0), target(t), defaultValue(*t), entries(e), entryCount(count) {}
    std::vector<std::string> helpLines() const override;
    std::int32_t parse(const char* text) override;
    void applyDefault() override { *target = defaultValue; }
    std::int32_t* target;
    std::int32_t defaultValue;
    const ListEntry* entries; // static data of the caller
    std::int32_t entryCount;
};

// One name/value pair of a line. Texts longer than the buffers are cut.
struct Pair {
    static constexpr std::size_t kSize = 1024;
    char name[kSize];
    char value[kSize];
};

class Command {
public:
    Command(const char* commandName, std::int32_t commandCode) : name(commandName), code(commandCode) {}

    // The registered default is read from the target now. Names and tables must outlive the parser.
    Command& addString(const char* argName, const char** target, std::int32_t required);
    Command& addInt(const char* argName, std::int32_t* target, std::int32_t required,
                    const std::int32_t* defaultSource = nullptr);
    Command& addFloat(const char* argName, float* target);
    Command& addList(const char* argName, const ListEntry* entries, std::int32_t count, std::int32_t* target);

    std::int32_t apply(const Pair* pairs, int count, ErrorText error = {});

    void printHelp() const;
    std::vector<std::string> helpLines() const;

    const char* name;
    std::int32_t code;
    std::vector<std::shared_ptr<iArgument>> arguments;
};

class argumentParser {
public:
    static constexpr int kMaxPairs = 20;

    argumentParser();
    argumentParser(const argumentParser&) = delete;
    argumentParser& operator=(const argumentParser&) = delete;

    // code: four characters, the first in the most significant byte.
    Command& addCommand(const char* name, std::int32_t code);

    // Parses one line (NUL-terminated); *code gets the matched command's code.
    std::int32_t parseLine(const char* line, std::int32_t* code, ErrorText error = {});

    const Pair& pair(int i) const { return pairs_[static_cast<std::size_t>(i)]; }
    int pairCount() const { return pairCount_; }

    std::vector<std::shared_ptr<Command>> commands;

private:
    std::vector<Pair> pairs_;
    int pairCount_ = 0;
};

} // namespace tq_CLP
