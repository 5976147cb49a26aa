// The script compiler: Compile_Scope and the statement, declaration and expression readers.
// Every reader answers 0 or a negative error code, which its callers pass up unchanged.
#include "engine/AMM_ObjectAccessor.h"
#include "engine/AM_AudioObjectMethod.h"
#include "foundation/AM_Log.h"
#include "script/AM_MachineCompiler.h"
#include "script/AM_Symbol.h"
#include "script/KeyWordMan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

using namespace AM_ScriptOp;
using K = AM_PreCode;

// The error used where a construct nests deeper than the compiler follows.
constexpr std::int32_t kTooDeep = -77;

// "$" counts as a letter here, so "$gain" is a name like any other, while a digit may stand in a
// name but not begin it.
bool scriptNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool scriptDigit(char c) {
    return c >= '0' && c <= '9';
}
bool scriptNameChar(char c) {
    return scriptNameStart(c) || scriptDigit(c);
}
bool scriptBlank(char c) {
    return c == ' ' || c == '\t';
}
// Characters with a rule of their own in the language.
bool hasScriptRule(char c) {
    // The explicit test against zero is needed because strchr also finds the terminator of its own
    // string. Without it a zero byte in the text would pass for a character with a rule; this way
    // skipSpace reports it and steps over it.
    return scriptNameChar(c) || scriptBlank(c) || c == '\n' || c == '\r' ||
           (c != '\0' && std::strchr("()[]{};,.=<>+-*/!?", c) != nullptr);
}

// Counts one nesting level for the life of a reader.
class NestingLevel {
public:
    // The count goes up here and down in the destructor, so it is right again on every return
    // path, the error returns included. Copies are deleted because each copy would count down once
    // more than was counted up.
    explicit NestingLevel(std::int32_t& depth_) : depth(depth_) { ++depth; }
    ~NestingLevel() { --depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    std::int32_t& depth;
};

// These words open a declaration, whether at the start of a statement or in the head of a for.
// Used as a name of their own they give -2, the keywords below -46.
const char* const kScriptTypeWords[] = {"float", "int", "const", "string"};
const char* const kScriptKeywords[] = {"return", "else", "if", "for", "break"};

// Turns a signature letter into the type that a caller of writeCode asks for in AM_ScriptResult.
// In compileArguments type 0 belongs to the float registers and the other types to the int
// registers. A letter without a type gives -1.
std::int32_t scriptLetterType(char letter) {
    switch (letter) {
    case 'F':
        return 0;
    case 'I':
        return 1;
    case 'f':
        return 2;
    case 'i':
        return 3;
    default:
        return -1;
    }
}

} // namespace

// ---------------------------------------------------------------- lexical helpers

char AM_MachineCompiler::peek(std::int32_t ahead) const {
    // The sum is made in 64 bits so that a large offset cannot overflow. Any place outside the
    // text reads as '\0'; since the text may itself hold a zero byte, a reader that must know the
    // end asks atEnd or compares with the size.
    const std::int64_t at = static_cast<std::int64_t>(pos) + ahead;
    return at >= 0 && at < static_cast<std::int64_t>(text.size()) ? text[static_cast<std::size_t>(at)] : '\0';
}

// Matches whole words: at "iffy" the word "if" is refused because "f" can continue the name. The
// character in front of pos is not looked at, so pos must stand at the start of a word. Nothing is
// consumed.
bool AM_MachineCompiler::peekWord(const char* word) const {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(pos) + n > text.size()) return false;
    if (text.compare(static_cast<std::size_t>(pos), n, word) != 0) return false;
    const std::size_t after = static_cast<std::size_t>(pos) + n;
    return after >= text.size() || !scriptNameChar(text[after]);
}

// Reports one character and steps over exactly that one, so a caller's loop always moves on. It
// sets no error: after the message the compiler reads on as if the character were not there.
void AM_MachineCompiler::skipUnknown() {
    const char c = peek();
    const auto u = static_cast<unsigned char>(c);
    if (c == '"')
        AM_printMessage("oh, a constant integer array");
    else if (c == '\'')
        AM_printMessage("oh, an integer constant");
    else if (c == '?')
        AM_printMessage("Conditional Operator not yet implemented. Line %d\n", lineNumber);
    else {
        // Control characters and bytes from 0x7F up are also printed as a number, since "%c" may
        // show nothing readable for them.
        if (u < 0x20 || u >= 0x7F)
            AM_printMessage("Ouch, read character %d on line %d\n", static_cast<int>(u), lineNumber);
        AM_printMessage("ERROR: Unknown instruction in Line %d: '%c'\n", lineNumber, c);
    }
    ++pos;
}

// Moves to the next character that means something to a reader: past blanks, line ends, comments
// and characters without a rule. It stops in front of "?>", so the caller must test for the
// section end as well as for the end of the text.
void AM_MachineCompiler::skipSpace() {
    while (!atEnd()) {
        const char c = peek();
        if (scriptBlank(c)) {
            ++pos;
        } else if (c == '\n' || c == '\r') {
            // A line end may be one character or a pair of two different ones, and a pair counts
            // once. "\r\n\r\n" therefore adds two lines, and so does "\n\n", because the second
            // "\n" is not the partner of the first.
            ++lineNumber;
            ++pos;
            const char pair = c == '\n' ? '\r' : '\n';
            if (peek() == pair) ++pos;
        } else if (c == '/' && peek(1) == '/') {
            // The comment ends in front of the line end, which the next round of the outer loop
            // then counts. A "?>" inside the comment is passed over like other text.
            const std::int32_t start = pos;
            while (!atEnd() && peek() != '\n' && peek() != '\r')
                ++pos;
            AM_printMessage("Commented out %d chars in line %d!\n", pos - start, lineNumber);
        } else if (c == '/' && peek(1) == '*') {
            const std::int32_t start = pos, startLine = lineNumber;
            pos += 2;
            while (!atEnd() && !(peek() == '*' && peek(1) == '/')) {
                const char d = peek();
                ++pos;
                if (d == '\n' || d == '\r') {
                    ++lineNumber;
                    const char pair = d == '\n' ? '\r' : '\n';
                    if (peek() == pair) ++pos;
                }
            }
            // A block comment that is never closed runs to the end of the text without an error of
            // its own. pos then stays at the end instead of moving two characters beyond it.
            pos = atEnd() ? pos : pos + 2;
            AM_printMessage("Commented out %d chars in line %d!\n", pos - start, startLine);
        } else if (c == '?' && peek(1) == '>') {
            return;
        } else if (!hasScriptRule(c) || c == '?') {
            skipUnknown();
        } else {
            return;
        }
    }
}

// Consumes the whole name even if it does not fit, so that pos always ends behind it. out keeps
// the first capacity - 1 characters and the return value is the full length: with capacity 4,
// "abcdef" leaves "abc", answers 6 and sets tooLong.
std::int32_t AM_MachineCompiler::readName(char* out, std::int32_t capacity, bool& tooLong) {
    std::int32_t n = 0;
    tooLong = false;
    while (!atEnd() && scriptNameChar(peek())) {
        if (n < capacity - 1)
            out[n] = peek();
        else
            tooLong = true;
        ++n;
        ++pos;
    }
    out[std::min(n, capacity - 1)] = '\0';
    return n;
}

// At most one blank before "("; answers whether "(" follows (and then stands on it).
bool AM_MachineCompiler::skipBlanksBeforeParen(std::int32_t& errorCode) {
    errorCode = 0;
    if (peek() == '(') return true;
    if (scriptBlank(peek()) && peek(1) == '(') {
        ++pos;
        return true;
    }
    // Two or more blanks before "(" are an error and not just "no parenthesis". The caller must
    // therefore look at errorCode after a false answer. pos has not moved in that case, and a line
    // end does not count as a blank.
    std::int32_t p = 0;
    while (scriptBlank(peek(p)))
        ++p;
    if (p > 1 && peek(p) == '(') errorCode = -56;
    return false;
}

// Adds one entry to the pending expression, which writeCode later turns into byte code. A full
// list gives -34 and leaves the entries as they were.
std::int32_t AM_MachineCompiler::pushEntry(const AM_PreCode& entry) {
    if (PrePointer >= kPreCodeSize) return -34;
    PreCode[PrePointer++] = entry;
    return 0;
}

// Marks the line in the byte code and drops all pending entries. Both register counters go back to
// 0, so a register holds a value only within its statement; code that needs a value for longer
// must arrange for that itself, as compileIf does with its condition.
void AM_MachineCompiler::endStatement() {
    ByteCode::Operand line{.bits = 0};
    line.i = lineNumber;
    emit(EndOfLine, 0, 0, line);
    PrePointer = 0;
    f_ix = 0;
    i_ix = 0;
}

// ---------------------------------------------------------------- sections and statements

std::int32_t AM_MachineCompiler::compileAndRun(std::string_view text_, std::int32_t line) {
    // New code goes behind that of earlier sections, and start remembers where, so that only this
    // section is listed and run. Functions compiled earlier keep their place in the code and can
    // still be called.
    const std::int32_t start = ip;
    const std::int32_t depthBefore = scopeDepth;
    text = text_;
    lineNumber = line;
    pos = 0;
    // All the state of a single section is set anew, as a faulty section may have left pending
    // entries, a nesting count or an error behind. The code itself and the open scopes carry over.
    PrePointer = 0;
    f_ix = i_ix = 0;
    defining = nullptr;
    inFunction = false;
    inLoop = 0;
    nesting = 0;
    pendingError = 0;
    if (!keywordMan) {
        AM_printMessage("Error in Line %d: Code %d\n", lineNumber, -63);
        return 0;
    }
    std::int32_t result = compileSection();
    // emit and its helpers note a failure in pendingError, and not every caller looks at it at
    // once. This check catches one that no reader passed up, before anything is run.
    if (result >= 0 && pendingError) result = pendingError;
    if (result < 0) {
        AM_printMessage("Error in Line %d: Code %d\n", lineNumber, result);
        // Scopes the faulty section left open close, so its block names do not leak into the next.
        while (scopeDepth > depthBefore)
            closeScope();
        defining = nullptr;
        inFunction = false;
        // A faulty section is not run, but the caller still learns how far the text was read.
        return pos;
    }
    ByteCode::Operand lineOperand{.bits = 0};
    lineOperand.i = lineNumber;
    // These two entries are written without emit, so emit has to stop early enough to leave room
    // for both.
    code[ip] = ByteCode{};
    code[ip].opcode = EndOfLine;
    code[ip].operand = lineOperand;
    code[ip].handler = AM_scriptOpcode(EndOfLine).handler;
    ++ip;
    // ip is not moved past the Stop. The next section therefore writes its first instruction over
    // it, and the code stays one unbroken sequence.
    code[ip] = ByteCode{};
    code[ip].opcode = Stop;
    AM_printMessage("finished compile in Line %d\n", lineNumber);
    listing(start, ip);
    run(start, ip);
    return pos;
}

// Compiles statements until the text or the section ends. The "?>" is consumed here, so the
// position that compileAndRun answers lies just behind it.
std::int32_t AM_MachineCompiler::compileSection() {
    for (;;) {
        skipSpace();
        if (atEnd()) return 0;
        if (atSectionEnd()) {
            pos += 2;
            return 0;
        }
        const std::int32_t r = compileStatement();
        if (r < 0) return r;
        if (pendingError) return pendingError;
    }
}

std::int32_t AM_MachineCompiler::compileStatement() {
    // Statements contain statements, and each level uses the native stack. The level is counted
    // before the test, and the count is undone even when the test refuses it.
    NestingLevel nest(nesting);
    if (nesting > kMaxNesting) return kTooDeep;
    skipSpace();
    if (atEnd() || atSectionEnd()) return -50;
    const char c = peek();
    if (c == '{') return compileBlock();
    if (c == ';') {
        ++pos;
        AM_printMessage("nothing to write in Line %d\n", lineNumber);
        return 0;
    }
    if (scriptNameStart(c)) {
        // Whole words are compared, so a variable called "format" does not start a loop but falls
        // through to the expression reader below.
        if (peekWord("if")) return compileIf();
        if (peekWord("for")) return compileFor();
        // compileIf takes the "else" that belongs to it straight after its statement. One that
        // turns up here has no "if" before it.
        if (peekWord("else")) return -58;
        if (peekWord("break")) {
            pos += 5;
            skipSpace();
            if (peek() != ';') return -61;
            ++pos;
            if (inLoop == 0) return -73;
            // The end of the loop is not known yet. Tag 25 marks the jump as open; compileFor
            // finds it by that tag, fills in the distance and sets the tag to 16.
            const std::int32_t jump = emit(Jump, 0, 0);
            if (jump < 0) return pendingError;
            code[jump].tag = 25;
            return 0;
        }
        if (peekWord("return")) {
            pos += 6;
            if (!inFunction || !defining) return -74;
            skipSpace();
            if (peek() == ';') return -75;
            // The value is asked for in the type of the function's result: int for the letter I,
            // float otherwise. The entry with type -2 ends the list of results.
            AM_ScriptResult results[2] = {{defining->signature[0] == 'I' ? 1 : 0, 0}, {-2, 0}};
            const std::int32_t first = PrePointer;
            std::int32_t produced = 0;
            std::int32_t r = compileList(';', false, produced, true);
            if (r < 0) return r;
            r = writeCode(first, results);
            if (r < 0) return r;
            // A function hands its result back in register 0 of its kind, so a value that ended up
            // in another register is moved there before the RTS.
            if (results[0].reg != 0) emit(results[0].type == 1 ? MoveII : MoveFF, 0, results[0].reg);
            endStatement();
            emit(RTS, 0, 0);
            AM_printMessage("returning from Compile_Scope after RETURN(); in line %d\n", lineNumber);
            return pendingError;
        }
        for (const char* word : kScriptTypeWords)
            if (peekWord(word)) return compileDeclaration();
    }
    // Everything else is an expression statement. writeCode gets no result list, because nobody
    // needs the value; what counts is the effect of an assignment, increment or call.
    const std::int32_t first = PrePointer;
    std::int32_t produced = 0;
    std::int32_t r = compileList(';', false, produced, false);
    if (r < 0) return r;
    if (produced == 0) {
        AM_printMessage("nothing to write in Line %d\n", lineNumber);
        return 0;
    }
    r = writeCode(first, nullptr);
    if (r < 0) return r;
    endStatement();
    AM_printMessage("returning from Compile_Scope after ; in line %d\n", lineNumber);
    return pendingError;
}

// Reads statements up to the matching "}". An error returns with the scope still open, and
// compileAndRun closes it. A text or section that ends inside the block gives -50.
std::int32_t AM_MachineCompiler::compileBlock() {
    ++pos;
    AM_printMessage("{ in line %d PrePointer %d\n", lineNumber, PrePointer);
    openScope();
    for (;;) {
        skipSpace();
        if (atEnd() || atSectionEnd()) return -50;
        if (peek() == '}') {
            ++pos;
            break;
        }
        const std::int32_t r = compileStatement();
        if (r < 0) return r;
        if (pendingError) return pendingError;
    }
    AM_printMessage("closing scope... line %d\n", lineNumber);
    closeScope();
    AM_printMessage("} in line %d PrePointer %d\n", lineNumber, PrePointer);
    return 0;
}

// The code is laid out as condition, BranchFalse, statement, LoadConstI, and with an "else" also
// BranchTrue and the second statement. The BranchFalse lands behind the LoadConstI, and the same
// register steers both branches.
std::int32_t AM_MachineCompiler::compileIf() {
    pos += 2;
    std::int32_t code_ = 0;
    if (!skipBlanksBeforeParen(code_)) return code_ ? code_ : -56;
    ++pos;
    AM_ScriptResult results[2] = {{1, 0}, {-2, 0}};
    const std::int32_t first = PrePointer;
    std::int32_t produced = 0;
    std::int32_t r = compileList(')', false, produced, true);
    if (r < 0) return r;
    r = writeCode(first, results);
    if (r < 0) return r;
    // The result was asked for as an int, and anything else that comes back is refused, since the
    // branches test an int register.
    if (results[0].type != 1) return -57;
    const std::int32_t condition = results[0].reg;
    const std::int32_t branch = emit(BranchFalse, condition, 0);
    // The statement starts with fresh registers and an empty entry list. The counters are reset by
    // hand because no endStatement comes between condition and branch.
    PrePointer = 0;
    f_ix = i_ix = 0;
    r = compileStatement();
    if (r < 0) return r;
    // The statement may have used the condition's register for values of its own, so it is set to
    // 1 again. A taken "if" then makes the BranchTrue skip the "else". If it was not taken, the
    // BranchFalse jumps past this load, the register still holds 0, and the "else" runs.
    ByteCode::Operand one{.bits = 0};
    one.i = 1;
    emit(LoadConstI, condition, 0, one);
    // Must come before the two lines below: if emit failed, branch is negative and may not be used
    // as an index.
    if (pendingError) return pendingError;
    // Distances count from the branch itself. With the branch at 10, the statement in 11 to 14 and
    // the load at 15, ip is 16 and the distance 6.
    code[branch].operand.i = ip - branch;
    code[branch].tag = 16;
    AM_printMessage("if not taken branches %d ByteCodes to to %d\n", ip - branch, ip);
    skipSpace();
    // In nested ifs the inner one looks for "else" first, so an "else" belongs to the nearest "if"
    // before it.
    if (!peekWord("else")) return 0;
    pos += 4;
    const std::int32_t skipElse = emit(BranchTrue, condition, 0);
    r = compileStatement();
    if (r < 0) return r;
    if (pendingError) return pendingError;
    code[skipElse].operand.i = ip - skipElse;
    code[skipElse].tag = 16;
    AM_printMessage("if taken branches else %d ByteCodes to to %d\n", ip - skipElse, ip);
    return 0;
}

// The source gives start, condition, step and body in that order, but the step has to run after
// the body. Its text is therefore skipped at first and compiled later by setting pos back. The
// code becomes start, condition, BranchFalse to the end, body, step, Jump back to the condition.
std::int32_t AM_MachineCompiler::compileFor() {
    pos += 3;
    std::int32_t code_ = 0;
    if (!skipBlanksBeforeParen(code_)) return code_ ? code_ : -56;
    ++pos;
    AM_printMessage("Starting FOR in line %d\n", lineNumber);
    // The loop has a scope of its own around head and body, so a variable declared in the head
    // ends with the loop.
    openScope();

    // The initial statement.
    skipSpace();
    std::int32_t r = 0;
    if (peek() == ';') {
        ++pos;
    } else {
        bool declaration = false;
        for (const char* word : kScriptTypeWords)
            declaration = declaration || peekWord(word);
        if (declaration) {
            // A declaration reads its own ";" and closes its own statement, so only the plain
            // expression below needs writeCode and endStatement.
            r = compileDeclaration();
        } else {
            const std::int32_t first = PrePointer;
            std::int32_t produced = 0;
            r = compileList(';', false, produced, false);
            if (r >= 0 && produced > 0) {
                r = writeCode(first, nullptr);
                endStatement();
            }
        }
        if (r < 0) return r;
    }

    // The condition, a chain of its own; an empty one is always true.
    const std::int32_t conditionStart = ip;
    skipSpace();
    std::int32_t condition = 0;
    if (peek() == ';') {
        ++pos;
        ByteCode::Operand one{.bits = 0};
        one.i = 1;
        // Register 0 is loaded with 1 on every round, so the branch below is never taken and the
        // loop ends only through a break or a return.
        emit(LoadConstI, 0, 0, one);
    } else {
        AM_ScriptResult results[2] = {{1, 0}, {-2, 0}};
        const std::int32_t first = PrePointer;
        std::int32_t produced = 0;
        r = compileList(';', false, produced, true);
        if (r < 0) return r;
        r = writeCode(first, results);
        if (r < 0) return r;
        condition = results[0].reg;
    }
    // This resets the counters of the compiler, while condition still names the register that the
    // branch reads. The instruction lies inside the loop, so the line mark is passed on each
    // round.
    endStatement();
    const std::int32_t branch = emit(BranchFalse, condition, 0);
    if (pendingError) return pendingError;

    // The step is compiled after the body; find its end now.
    const std::int32_t stepPos = pos, stepLine = lineNumber;
    // Looks for the ")" that closes the head and skips the pairs inside the step. In "i =
    // next(i))" the first "(" raises depth to 1, the first ")" finds 1 and lowers it to 0, and the
    // second finds 0 and stops the search.
    std::int32_t depth = 0, p = pos, lines = 0;
    for (;; ++p) {
        if (p >= static_cast<std::int32_t>(text.size())) return -50;
        const char c = text[static_cast<std::size_t>(p)];
        if (c == '?' && p + 1 < static_cast<std::int32_t>(text.size()) &&
            text[static_cast<std::size_t>(p) + 1] == '>')
            return -50;
        if (c == '\n') ++lines;
        if (c == '(') ++depth;
        if (c == ')' && depth-- == 0) break;
    }
    if (p - stepPos > kMaxForStep) return -60;
    // The body starts behind the ")", and the line number moves on by the lines that the step
    // covers.
    pos = p + 1;
    lineNumber = stepLine + lines;

    // Allows "break" in the body. The count goes down again before the error check, so it is
    // balanced on both paths.
    ++inLoop;
    r = compileStatement();
    --inLoop;
    if (r < 0) return r;

    const std::int32_t afterBody = pos, afterLine = lineNumber;
    // Back to the step, with its own line number so that messages and the EndOfLine mark name the
    // right line. An empty step produces no code.
    pos = stepPos;
    lineNumber = stepLine;
    {
        const std::int32_t first = PrePointer;
        std::int32_t produced = 0;
        r = compileList(')', false, produced, false);
        if (r < 0) return r;
        if (produced > 0) {
            r = writeCode(first, nullptr);
            if (r < 0) return r;
            endStatement();
        }
    }
    pos = afterBody;
    lineNumber = afterLine;
    const std::int32_t back = emit(Jump, 0, 0);
    if (pendingError) return pendingError;
    // A negative distance: with the condition starting at 5 and this jump at 20 it is -15.
    code[back].operand.i = conditionStart - back;
    code[back].tag = 16;
    const std::int32_t end = ip;
    code[branch].operand.i = end - branch;
    code[branch].tag = 16;
    // Closes the open break jumps of this loop. Inner loops were finished first and have changed
    // the tags of their own jumps to 16, so a break leaves just the innermost loop.
    for (std::int32_t k = branch + 1; k < end; ++k)
        if (code[k].tag == 25 && code[k].opcode == Jump) {
            code[k].operand.i = end - k;
            code[k].tag = 16;
        }
    closeScope();
    AM_printMessage("Finished FOR in line %d\n", lineNumber);
    return 0;
}

// ---------------------------------------------------------------- declarations and functions

std::int32_t AM_MachineCompiler::compileDeclaration() {
    // Type words may come in any order. "const" is read but sets nothing, so on its own it gives
    // -14, and of several "float" or "int" words the last one counts.
    std::int32_t type = -1;
    bool isString = false;
    for (;;) {
        std::int32_t length = 0;
        if (peekWord("float"))
            type = 0, length = 5;
        else if (peekWord("int"))
            type = 1, length = 3;
        else if (peekWord("const"))
            length = 5;
        else if (peekWord("string"))
            isString = true, length = 6;
        else
            break;
        pos += length;
        const char after = peek();
        // A comment or any other sign directly behind a type word is refused; a blank or a line
        // end has to follow.
        if (!scriptBlank(after) && after != '\n' && after != '\r') return -4;
        skipSpace();
    }
    if (type < 0 && !isString) return -14;
    for (bool firstDeclarator = true;; firstDeclarator = false) {
        skipSpace();
        if (!scriptNameStart(peek())) {
            if (scriptNameChar(peek())) return -10;
            for (const char* word : kScriptTypeWords)
                if (peekWord(word)) return -2;
            return -52;
        }
        // The buffer has room for one character more than a function name may have. A name that is
        // too long by one thus shows in length and a longer one in tooLong, which is why both are
        // tested below.
        char name[AM_Symbol::kMaxName + 2];
        bool tooLong = false;
        const std::int32_t length = readName(name, sizeof name, tooLong);
        for (const char* word : kScriptTypeWords)
            if (std::strcmp(word, name) == 0) return -2;
        for (const char* word : kScriptKeywords)
            if (std::strcmp(word, name) == 0) return -46;
        if (peek() == '.') return -1;
        std::int32_t paren = 0;
        if (skipBlanksBeforeParen(paren)) {
            // A function may only be the first thing a declaration names: "int a, f(int x)" gives
            // -52.
            if (!firstDeclarator) return -52;
            return compileFunction(name, tooLong || length > AM_Symbol::kMaxName,
                                   isString    ? 'C'
                                   : type == 1 ? 'I'
                                               : 'F');
        }
        if (paren) return paren;
        // Variables have a length limit of their own, apart from that of function names. It is
        // checked here because only the missing "(" shows that this is a variable.
        if (tooLong || length > AM_ScriptVariable::kMaxName) {
            AM_printMessage("ERROR can't create variable %s of type %d\n", name, type);
            return -15;
        }
        // A count of 0 means a single value. An array size must be written in plain digits; their
        // number is limited before the value is built, a missing size gives -15 and a size of 0
        // gives -13.
        std::int32_t count = 0;
        if (peek() == '[') {
            ++pos;
            std::int32_t digits = 0;
            while (scriptDigit(peek())) {
                if (++digits > kMaxArraySizeDigits) return -12;
                count = count * 10 + (peek() - '0');
                ++pos;
            }
            if (digits == 0) return -15;
            if (count < 1) return -13;
            if (peek() != ']') return -51;
            ++pos;
        } else if (scriptBlank(peek())) {
            std::int32_t p = 0;
            while (scriptBlank(peek(p)))
                ++p;
            if (peek(p) == '[') return -12;
        }
        // "string" is accepted for functions, which have left by now, but not for variables.
        if (isString) {
            AM_printMessage("ERROR can't create variable %s of type %d\n", name, 4);
            return -15;
        }
        if (visibleVariable(name)) return -3; // names are never shadowed
        AM_ScriptVariable* variable = createVariable(name, type, count);
        if (!variable) return -15;
        skipSpace();
        const char c = peek();
        // The next name of the same type follows. An initializer ends the declaration instead:
        // "int a, b = 2;" compiles, while "int a = 1, b;" gives -39 from compileList.
        if (c == ',') {
            ++pos;
            continue;
        }
        if (c == ';') {
            ++pos;
            AM_printMessage("nothing to write in Line %d\n", lineNumber);
            return 0;
        }
        if (c != '=' || peek(1) == '=') return -52;
        ++pos;
        if (count == 0) {
            // The variable goes into the list as if "name =" had been read, and compileList adds
            // the value behind it. As compileList counts only what it reads itself, a missing
            // value shows as produced == 0.
            const std::int32_t first = PrePointer;
            AM_PreCode target;
            target.kind = variable->kind == AM_ScriptVariable::kInt ? K::kIntVar : K::kFloatVar;
            target.op = Assign;
            target.value.p = variable;
            std::int32_t r = pushEntry(target);
            if (r < 0) return r;
            std::int32_t produced = 0;
            r = compileList(';', false, produced, false);
            if (r < 0) return r;
            if (produced == 0) return -41;
            r = writeCode(first, nullptr);
            if (r < 0) return r;
            endStatement();
            return pendingError;
        }
        // An array's initializer list, stored into elements 0, 1, ... in order.
        skipSpace();
        if (peek() != '{') return -41;
        ++pos;
        const std::int32_t first = PrePointer;
        std::int32_t produced = 0;
        std::int32_t r = compileList('}', true, produced, true);
        if (r < 0) return r;
        AM_printMessage("Array init with %d arguments.... '%c' '%c'\n", produced, peek(), peek(1));
        // A shorter list is allowed, even an empty one, and then just the leading elements are
        // stored. A longer one is refused before any store is emitted.
        if (produced > count) {
            AM_printMessage("NumArguments %d -> %s length %d\n", produced, name, count);
            return -53;
        }
        // Every value takes at least one entry of the list, so there are at most kPreCodeSize of
        // them; the extra place is for the closing -2.
        AM_ScriptResult results[kPreCodeSize + 1];
        const std::int32_t elementType = type == 1 ? 1 : 0;
        for (std::int32_t k = 0; k < produced; ++k)
            results[k] = {elementType, 0};
        results[produced] = {-2, 0};
        r = writeCode(first, results);
        if (r < 0) return r;
        // Taken after all values have their registers, so it cannot collide with an int value. One
        // index register serves all the stores and is loaded anew before each of them.
        const std::int32_t index = allocateRegister(true);
        ByteCode::Operand slot{.bits = 0};
        slot.i = variable->slot;
        for (std::int32_t k = 0; k < produced; ++k) {
            ByteCode::Operand at{.bits = 0};
            at.i = k;
            emit(LoadConstI, index, 0, at);
            emit(elementType == 1 ? StoreIA : StoreFA, results[k].reg, index, slot);
        }
        skipSpace();
        if (peek() == ',') return -39;
        if (peek() != ';') return -52;
        ++pos;
        endStatement();
        return pendingError;
    }
}

// Puts a Jump in front of the body, so that the section runs past a definition instead of into it.
// The function starts right behind that Jump. Definitions do not nest, and a name already known to
// the keyword manager is refused with -3.
std::int32_t AM_MachineCompiler::compileFunction(const char* name, bool nameTooLong, char resultLetter) {
    if (inFunction) return -70;
    if (nameTooLong) return -71;
    AM_printMessage("find '%s' for function\n", name);
    if (keywordMan->findFunction(name)) return -3;
    AM_printMessage("entering Function definition for '%s'", name);
    // Until registerFunction the symbol belongs to this method, so the error returns before that
    // point delete it. Later ones must not, because the keyword manager holds it by then.
    auto* symbol = new AM_Symbol(name);
    // The first letter of a signature is the result and the parameters follow it. signatureLength
    // counts the result too.
    symbol->signature[0] = resultLetter;
    symbol->signatureLength = 1;
    const std::int32_t jump = emit(Jump, 0, 0);
    if (jump < 0) {
        delete symbol;
        return pendingError;
    }
    symbol->value = ip;
    // Opened before the parameters are read, so they live in the function's own scope and end
    // together with it.
    openScope();
    std::int32_t r = Compile_FunctionArgs(symbol);
    if (r < 0) {
        delete symbol;
        return r;
    }
    AM_printMessage("Okay, Symbol '%s' has %d Arguments: %s\n", symbol->name, symbol->parameterCount(),
                    symbol->signature);
    // Registered before the body is compiled, so that the body can call the function itself.
    keywordMan->registerFunction(symbol);
    defining = symbol;
    inFunction = true;
    // A function may be defined inside a loop, but a "break" in its body must not reach that loop.
    // The count is therefore 0 during the body and restored afterwards.
    const std::int32_t loops = inLoop;
    inLoop = 0;
    r = compileStatement();
    inFunction = false;
    defining = nullptr;
    inLoop = loops;
    if (r < 0) return r;
    if (ip == 0 || code[ip - 1].opcode != RTS) emit(RTS, 0, 0);
    if (pendingError) return pendingError;
    // The Jump now leads to the first instruction behind the function.
    code[jump].operand.i = ip - jump;
    code[jump].tag = 16;
    closeScope();
    return 0;
}

std::int32_t AM_MachineCompiler::Compile_FunctionArgs(AM_Symbol* symbol) {
    AM_printMessage("gonna Compile_FunctionArgs\n");
    // pos stands on the "(", where skipBlanksBeforeParen left it. The list must name at least one
    // parameter: an empty "()" fails the type test below with -71.
    ++pos; // "("
    for (;;) {
        skipSpace();
        std::int32_t type = -1, length = 0;
        char letter = 'F';
        if (peekWord("float"))
            type = 0, length = 5;
        else if (peekWord("int"))
            type = 1, length = 3, letter = 'I';
        else if (peekWord("string"))
            type = 0, length = 6, letter = 'C';
        if (type < 0) {
            AM_printMessage("ugh, strange end of FunctionArgs definition: '%c' '%c' in line %d\n", peek(),
                            peek(1), lineNumber);
            return -71;
        }
        pos += length;
        if (!scriptBlank(peek()) && peek() != '\n' && peek() != '\r') return -71;
        skipSpace();
        if (!scriptNameStart(peek())) return -71;
        char name[AM_ScriptVariable::kMaxName + 2];
        bool tooLong = false;
        readName(name, sizeof name, tooLong);
        if (tooLong) return -15;
        skipSpace();
        if (peek() == '[') return -71;
        if (visibleVariable(name)) return -3;
        // Tested before the variable is made, so a parameter over the limit leaves nothing in the
        // scope.
        if (symbol->parameterCount() >= AM_Symbol::kMaxParameters) return -71;
        AM_ScriptVariable* variable = createVariable(name, type, 0);
        if (!variable) return -15;
        // The symbol keeps letter and variable together, and the order of these calls is the order
        // in which a caller gives its arguments.
        symbol->addParameter(letter, variable);
        AM_printMessage("found function Arg %d\n", symbol->parameterCount());
        skipSpace();
        if (peek() == ',') {
            ++pos;
            continue;
        }
        if (peek() == ')') {
            ++pos;
            return 0;
        }
        AM_printMessage("ugh, strange end of FunctionArgs definition: '%c' '%c' in line %d\n", peek(),
                        peek(1), lineNumber);
        return -71;
    }
}

// ---------------------------------------------------------------- expressions

std::int32_t AM_MachineCompiler::compileList(char close, bool commas, std::int32_t& produced,
                                             bool wantValue) {
    // Collects entries up to close. Each operand's entry carries the operator that follows it: "a
    // + b * 2;" becomes a with Add, b with Mul and 2 with Result. writeCode makes the instructions
    // from that. Parentheses, indexes and arguments lead back into this method, hence the nesting
    // limit.
    NestingLevel nest(nesting);
    if (nesting > kMaxNesting) return kTooDeep;
    std::int32_t elementStart = PrePointer;
    bool haveOperand = false;
    produced = 0;
    for (;;) {
        skipSpace();
        if (atEnd() || atSectionEnd()) return -50;
        if (pendingError) return pendingError;
        const char c = peek();
        std::int32_t r = 0;
        // Tested before all else, since a "," or ")" that is an error in one list ends an element
        // in another.
        if (c == close || (commas && c == ',')) {
            ++pos;
            // An element without entries is fine only if the whole list is empty, and where a
            // single value is needed even that gives -55. "(1, 2,)" ends in -41, because two
            // elements have been read before the empty one.
            if (PrePointer == elementStart) {
                if (c == close && produced == 0) {
                    if (wantValue && !commas) return -55;
                    return 0;
                }
                return -41;
            }
            // Entries without an operand at the end mean an operator with nothing behind it, as in
            // "a +".
            if (!haveOperand) return -41;
            if (wantValue) PreCode[PrePointer - 1].op = commas ? ArgumentResult : Result;
            ++produced;
            if (c == close) return 0;
            elementStart = PrePointer;
            haveOperand = false;
            continue;
        }
        if (scriptNameStart(c)) {
            r = compileName(haveOperand, commas);
        } else if (scriptDigit(c) || (c == '.' && scriptDigit(peek(1)))) {
            r = compileNumber(haveOperand);
        } else if (c == '(') {
            if (haveOperand) {
                AM_printMessage("Parenthesis on ByteCodeType %d\n", PreCode[PrePointer - 1].kind);
                return -21;
            }
            ++pos;
            AM_printMessage("okay, going into Parens\n");
            // The inner expression is turned into code at once and stands in the outer list as a
            // single register. Its code thus runs before that of the outer operators, even of
            // those to its left.
            const std::int32_t sub = PrePointer;
            std::int32_t inner = 0;
            r = compileList(')', false, inner, true);
            if (r < 0) return r;
            // Type -1 leaves the choice to writeCode, and the type it reports back decides the
            // kind of register below.
            AM_ScriptResult results[2] = {{-1, 0}, {-2, 0}};
            r = writeCode(sub, results);
            if (r < 0) return r;
            AM_PreCode value;
            value.kind = results[0].type == 1 ? K::kIntRegister : K::kFloatRegister;
            value.reg = static_cast<std::uint8_t>(results[0].reg);
            r = pushEntry(value);
            haveOperand = true;
        } else if (c == ')') {
            return -24;
        } else if (c == ']') {
            return -17;
        } else if (c == '[') {
            return -6;
        } else if (c == '{') {
            return -37;
        } else if (c == '}') {
            return -38;
        } else if (c == ';') {
            return -28;
        } else if (c == ',') {
            return -39;
        } else if (c == '.') {
            return -25;
        } else {
            r = compileOperator(haveOperand);
        }
        if (r < 0) return r;
    }
}

// Reads digits with at most one point. The "f" is allowed only behind a number with a point: "2.f"
// is a float, "2f" gives -8.
std::int32_t AM_MachineCompiler::compileNumber(bool& haveOperand) {
    if (haveOperand) return -10;
    double value = 0.0, scale = 1.0;
    std::int64_t whole = 0;
    bool dot = false;
    while (!atEnd()) {
        const char c = peek();
        if (c == '.') {
            if (dot) return -7;
            dot = true;
        } else if (scriptDigit(c)) {
            if (dot) {
                // Each digit behind the point counts a tenth of the one before: for "2.25" value
                // goes from 2 to 2.2 and then to about 2.25.
                scale *= 0.1;
                value += (c - '0') * scale;
            } else {
                value = value * 10.0 + (c - '0');
                // Held at INT_MAX on every step, so a long row of digits cannot overflow:
                // "3000000000" becomes 2147483647.
                whole = std::min<std::int64_t>(whole * 10 + (c - '0'), INT_MAX);
            }
        } else {
            break;
        }
        ++pos;
    }
    if (peek() == 'f') {
        if (!dot) return -8;
        ++pos;
    }
    AM_PreCode constant;
    if (dot) {
        constant.kind = K::kFloatConst;
        // Beyond the float range the constant is infinite (a plain conversion would be undefined).
        constant.value.f = value > 3.4028234663852886e38 ? HUGE_VALF : static_cast<float>(value);
    } else {
        constant.kind = K::kIntConst;
        constant.value.i = static_cast<std::int32_t>(whole);
    }
    haveOperand = true;
    return pushEntry(constant);
}

// A binary operator is noted in the entry of the operand to its left, a prefix gets an entry of
// its own. haveOperand tells the two uses of a sign apart and is false again after a binary
// operator, so that an operand has to follow.
std::int32_t AM_MachineCompiler::compileOperator(bool& haveOperand) {
    const char c = peek(), n = peek(1);
    AM_PreCode* last = PrePointer > 0 ? &PreCode[PrePointer - 1] : nullptr;
    // A value that an assignment or increment may store into: not prefixed, not a constant or result.
    auto assignable = [&] {
        if (!haveOperand || !last) return false;
        if (PrePointer >= 2 && PreCode[PrePointer - 2].kind == K::kPrefix) return false;
        // The first comparison depends on the order of the kinds in AM_PreCode: all up to
        // kIntElement count as storable. A new kind placed before it would become assignable.
        return last->kind <= K::kIntElement || last->kind == K::kFloatProperty ||
               last->kind == K::kIntProperty;
    };
    auto binary = [&](std::int32_t op, std::int32_t length, std::int32_t missing) -> std::int32_t {
        // This test must come first, because last is null while the list is empty. missing is the
        // error for an operator without a left operand.
        if (!haveOperand) return missing;
        pos += length;
        last->op = static_cast<std::uint8_t>(op);
        haveOperand = false;
        return 0;
    };
    auto assignment = [&](std::int32_t op, std::int32_t length) -> std::int32_t {
        if (!haveOperand) return -42;
        if (!assignable()) {
            if (last->kind == K::kFloatConst || last->kind == K::kIntConst)
                AM_printMessage("it's a constant...\n");
            return -31;
        }
        return binary(op, length, -42);
    };
    // haveOperand stays false, so further prefixes may follow and the list cannot end before an
    // operand has come.
    auto prefix = [&](std::int32_t op, std::int32_t length) -> std::int32_t {
        pos += length;
        AM_PreCode entry;
        entry.kind = K::kPrefix;
        entry.op = static_cast<std::uint8_t>(op);
        return pushEntry(entry);
    };
    // Without an operand it is a prefix. As a postfix it marks the entry and adds a copy for the
    // next operator to use: "i++ + 2" becomes i with PostInc, i with Add and 2, and haveOperand
    // stays true.
    auto increment = [&](std::int32_t postfix, std::int32_t prefixOp) -> std::int32_t {
        if (!haveOperand) return prefix(prefixOp, 2);
        if (!assignable()) return -29;
        pos += 2;
        last->op = static_cast<std::uint8_t>(postfix);
        AM_PreCode copy = *last;
        copy.op = 0;
        return pushEntry(copy);
    };
    // The two-character forms are tried first. "a--b" therefore reads as "a--" followed by a name
    // and gives -10, while "a - -b" is a subtraction with a sign.
    switch (c) {
    case '+':
        if (n == '+') return increment(PostInc, IncF);
        if (n == '=') return assignment(AddAssign, 2);
        return binary(Add, 1, -30);
    case '-':
        if (n == '-') return increment(PostDec, DecF);
        if (n == '=') return assignment(SubAssign, 2);
        if (!haveOperand) return prefix(NegF, 1);
        return binary(Sub, 1, -32);
    case '*':
        return n == '=' ? assignment(MulAssign, 2) : binary(Mul, 1, -32);
    case '/':
        return n == '=' ? assignment(DivAssign, 2) : binary(Div, 1, -33);
    case '<':
        if (n == '<') return binary(Shl, 2, -32);
        return n == '=' ? binary(LessEqual, 2, -32) : binary(Less, 1, -32);
    case '>':
        if (n == '>') return binary(Shr, 2, -32);
        return n == '=' ? binary(GreaterEqual, 2, -32) : binary(Greater, 1, -32);
    case '=':
        return n == '=' ? binary(Equal, 2, -42) : assignment(Assign, 1);
    case '!':
        if (n == '=') return binary(NotEqual, 2, -32);
        if (haveOperand) return -59;
        return prefix(NotF, 1);
    default:
        skipUnknown();
        return 0;
    }
}

std::int32_t AM_MachineCompiler::compileIndex(std::int32_t& reg) {
    // The "[" is consumed.
    const std::int32_t first = PrePointer;
    // The index is turned into code right away as an int value. What stays for the caller is the
    // number of the register that will hold it at run time.
    std::int32_t produced = 0;
    std::int32_t r = compileList(']', false, produced, true);
    if (r < 0) return r;
    AM_ScriptResult results[2] = {{1, 0}, {-2, 0}};
    r = writeCode(first, results);
    if (r < 0) return r;
    reg = results[0].reg;
    AM_printMessage("PrePointer after Arrayauswertung: %d, i_ix: %d r.Register: %d\n", PrePointer, i_ix, reg);
    return 0;
}

std::int32_t AM_MachineCompiler::compileName(bool& haveOperand, bool inArguments) {
    char name[AM_Symbol::kMaxName + 2];
    bool tooLong = false;
    const std::int32_t length = readName(name, sizeof name, tooLong);
    if (haveOperand) return -10;

    // A "." after the name (and an optional index) makes it a dotted object name.
    {
        // Looks ahead without consuming, since "a[1]" and "a[1].b" need different readers.
        // Brackets are counted so that the right one is found: in "a[b[1]].x" the search passes
        // the inner "]" and stops at offset 6 from the first "[", on the point.
        std::int32_t p = 0;
        if (peek() == '[') {
            std::int32_t depth = 0;
            for (;; ++p) {
                const char c = peek(p);
                // peek answers '\0' at the end of the text and for a zero byte within it, so the
                // position decides which one it is.
                if (c == '\0' && pos + p >= static_cast<std::int32_t>(text.size())) break;
                if (c == ';' || c == '{' || c == '}' || (c == '?' && peek(p + 1) == '>'))
                    break; // never inside an index
                if (c == '[') ++depth;
                if (c == ']' && --depth == 0) {
                    ++p;
                    break;
                }
            }
        }
        if (peek(p) == '.') return compileDotted(name, length, haveOperand);
    }
    for (const char* word : kScriptTypeWords)
        if (std::strcmp(word, name) == 0) return -2;
    for (const char* word : kScriptKeywords)
        if (std::strcmp(word, name) == 0) return -46;

    if (!tooLong && length <= AM_ScriptVariable::kMaxName) {
        // Variables are looked up before functions. A variable's name followed by "(" is thus
        // never a call and ends in -21 from compileList.
        if (const AM_ScriptVariable* v = visibleVariable(name)) {
            AM_PreCode operand;
            operand.value.p = const_cast<AM_ScriptVariable*>(v);
            switch (v->kind) {
            case AM_ScriptVariable::kFloat:
                operand.kind = K::kFloatVar;
                break;
            case AM_ScriptVariable::kInt:
                operand.kind = K::kIntVar;
                break;
            default:
                if (peek() == '[') {
                    ++pos;
                    std::int32_t reg = 0;
                    const std::int32_t r = compileIndex(reg);
                    if (r < 0) return r;
                    operand.kind =
                        v->kind == AM_ScriptVariable::kFloatArray ? K::kFloatElement : K::kIntElement;
                    operand.indexRegister = static_cast<std::uint8_t>(reg);
                } else if (inArguments) {
                    operand.kind = v->kind == AM_ScriptVariable::kFloatArray ? K::kFloatArray : K::kIntArray;
                } else {
                    return -23;
                }
            }
            haveOperand = true;
            return pushEntry(operand);
        }
    }
    std::int32_t paren = 0;
    if (skipBlanksBeforeParen(paren)) {
        const AM_FunctionEntry* entry = tooLong ? nullptr : keywordMan->findFunction(name);
        if (!entry) return -63;
        const AM_FunctionEntry copy = *entry; // the manager reuses its entry
        // The arguments may hold further calls, each with a lookup of its own, so compileCall
        // works on the copy.
        return compileCall(copy, copy.symbol, haveOperand);
    }
    if (paren) return paren;
    return -14;
}

std::int32_t AM_MachineCompiler::compileArguments(const char* letters, std::int32_t count,
                                                  std::int32_t& floatStart, std::int32_t& intStart) {
    // The "(" is consumed.
    skipSpace();
    // An empty list is handled here because compileList has no operand to mark. Both starts are
    // then the next free registers.
    if (peek() == ')') {
        ++pos;
        if (count != 0) return -67;
        floatStart = f_ix;
        intStart = i_ix;
        return 0;
    }
    const std::int32_t first = PrePointer;
    std::int32_t produced = 0;
    std::int32_t r = compileList(')', true, produced, true);
    if (r < 0) return r;
    AM_printMessage("NumArguments: %d - f_ix: %d, i_ix:%d\n", produced, f_ix, i_ix);
    // Checked before the results are set up, as letters holds a type for just count arguments.
    if (produced != count) return -67;
    AM_ScriptResult results[AM_Symbol::kMaxParameters + 2];
    for (std::int32_t k = 0; k < count; ++k)
        results[k] = {scriptLetterType(letters[k]), 0};
    results[count] = {-2, 0};
    r = writeCode(first, results);
    if (r < 0) return r;
    floatStart = -1;
    intStart = -1;
    // The call instruction names only the first register of each kind, so that of the first
    // argument of the kind is kept. For a call with a float, an int and a float, floatStart is the
    // register of the first argument and intStart that of the second.
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t& start = results[k].type == 0 ? floatStart : intStart;
        if (start < 0) start = results[k].reg;
    }
    // Without an argument of this kind the next free register is used. It matters even then, since
    // compileCall takes the result from it.
    if (floatStart < 0) floatStart = f_ix;
    if (intStart < 0) intStart = i_ix;
    return 0;
}

std::int32_t AM_MachineCompiler::compileCall(const AM_FunctionEntry& entry, AM_Symbol* symbol,
                                             bool& haveOperand) {
    // A function written in script has a symbol with its signature, and for others the entry
    // itself carries the letters. Both start with the result, so "IFF" has a count of 3 and takes
    // two arguments.
    const char* letters = symbol ? symbol->signature : entry.signature;
    const std::int32_t count = symbol ? symbol->signatureLength : entry.count;
    if (count < 1 || (letters[0] != 'F' && letters[0] != 'I')) return -64;
    for (std::int32_t k = 1; k < count; ++k)
        if (letters[k] != 'F' && letters[k] != 'I') return -64;
    ++pos; // "("
    std::int32_t floatStart = 0, intStart = 0;
    const std::int32_t r = compileArguments(letters + 1, count - 1, floatStart, intStart);
    if (r < 0) return r;
    const bool intResult = letters[0] == 'I';
    ByteCode::Operand operand{.bits = 0};
    operand.p = symbol;
    AM_printMessage("Creating %s f:%d, i:%d at code pos %d\n", entry.name, floatStart, intStart, ip);
    const std::int32_t at = emit(intResult ? CallI : CallF, floatStart, intStart, operand);
    if (at < 0) return pendingError;
    // The handler comes from the function's entry and replaces what emit put there.
    code[at].handler = entry.handler;
    AM_PreCode value;
    value.kind = intResult ? K::kIntRegister : K::kFloatRegister;
    // The result comes back in the start register of its own kind, over the first argument of that
    // kind if there is one.
    value.reg = static_cast<std::uint8_t>(intResult ? intStart : floatStart);
    std::int32_t& counter = intResult ? i_ix : f_ix;
    // Reserves the result's register if no argument has done so. With f_ix at 2 and int arguments
    // only, floatStart is 2 as well; f_ix then has to move past it, or the next temporary value
    // would overwrite the result.
    if (counter <= value.reg) {
        counter = value.reg;
        allocateRegister(intResult);
    }
    AM_printMessage("result register: %d\n", value.reg);
    AM_printMessage("after function -> read: '%c' next: '%c'\n", peek(), peek(1));
    haveOperand = true;
    if (pendingError) return pendingError;
    return pushEntry(value);
}

std::int32_t AM_MachineCompiler::compileDotted(const char* firstPart, std::int32_t firstLength,
                                               bool& haveOperand) {
    AM_printMessage("Object detected\n");
    // Reads the rest of a name such as "obj[3].sub.value". The name is collected with "@" for each
    // index, here "obj@.sub.value", and the register of an index is kept under its level:
    // levelRegisters[0] for this one, with -1 for levels without an index.
    if (firstLength > AM_ScriptVariable::kMaxName) return -27;
    char dotted[8 * 34] = {};
    std::size_t length = std::strlen(firstPart);
    std::memcpy(dotted, firstPart, length);
    std::int8_t levelRegisters[AMM_ObjectAccessor::kLevels] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int level = 0;; ++level) {
        if (peek() == '[') {
            ++pos;
            std::int32_t reg = 0;
            const std::int32_t r = compileIndex(reg);
            if (r < 0) return r;
            if (level < AMM_ObjectAccessor::kLevels) levelRegisters[level] = static_cast<std::int8_t>(reg);
            if (length + 1 >= sizeof dotted) return -27;
            // No terminator is written here: the buffer starts out all zero and the size test
            // above leaves a zero behind the "@".
            dotted[length++] = '@';
        }
        if (peek() != '.') break;
        ++pos;
        if (scriptDigit(peek())) {
            AM_printMessage("UGH! in '%s' read '%c' next '%c'\n", dotted, peek(), peek(1));
            return -9;
        }
        if (peek() == '(') return -19;
        if (!scriptNameStart(peek())) {
            AM_printMessage("Huh? We should have a point here\n");
            return -27;
        }
        char part[AM_ScriptVariable::kMaxName + 2];
        bool tooLong = false;
        const std::int32_t n = readName(part, sizeof part, tooLong);
        if (tooLong || length + 1 + static_cast<std::size_t>(n) >= sizeof dotted) return -27;
        dotted[length++] = '.';
        std::memcpy(dotted + length, part, static_cast<std::size_t>(n));
        length += static_cast<std::size_t>(n);
        dotted[length] = '\0';
    }
    std::int32_t paren = 0;
    // With "(" the collected name is looked up as a method, otherwise as a property.
    if (skipBlanksBeforeParen(paren)) {
        AM_AudioObjectMethod* method = keywordMan->resolveMethod(dotted);
        if (!method) return -68;
        const char* letters = method->argumentTypes;
        const std::int32_t count = method->argumentCount;
        if (count < 1 || (letters[0] != 'F' && letters[0] != 'I')) return -64;
        // Methods also take the letters f and i as arguments, which compileCall refuses for plain
        // functions.
        for (std::int32_t k = 1; k < count; ++k)
            if (scriptLetterType(letters[k]) < 0) return -64;
        // The instruction carries just the pointer to the method, so the index registers travel in
        // the method object itself.
        std::copy_n(levelRegisters, AMM_ObjectAccessor::kLevels, method->indexRegisters);
        ++pos;
        std::int32_t floatStart = 0, intStart = 0;
        const std::int32_t r = compileArguments(letters + 1, count - 1, floatStart, intStart);
        if (r < 0) return r;
        const bool intResult = letters[0] == 'I';
        ByteCode::Operand operand{.bits = 0};
        operand.p = method;
        if (emit(intResult ? CallObjI : CallObjF, floatStart, intStart, operand) < 0) return pendingError;
        AM_PreCode value;
        value.kind = intResult ? K::kIntRegister : K::kFloatRegister;
        value.reg = static_cast<std::uint8_t>(intResult ? intStart : floatStart);
        std::int32_t& counter = intResult ? i_ix : f_ix;
        // The same reservation of the result's register as in compileCall.
        if (counter <= value.reg) {
            counter = value.reg;
            allocateRegister(intResult);
        }
        haveOperand = true;
        if (pendingError) return pendingError;
        return pushEntry(value);
    }
    if (paren) return paren;
    AMM_ObjectAccessor* accessor = keywordMan->resolveProperty(dotted);
    if (!accessor) return -68;
    std::copy_n(levelRegisters, AMM_ObjectAccessor::kLevels, accessor->indexRegisters);
    // A property stays a pending entry like a variable. compileOperator accepts it as a target, so
    // whether it is read or written depends on the operator that follows.
    AM_PreCode property;
    property.kind = accessor->isInt ? K::kIntProperty : K::kFloatProperty;
    property.value.p = accessor;
    haveOperand = true;
    return pushEntry(property);
}
