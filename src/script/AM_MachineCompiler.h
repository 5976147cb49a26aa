// The script compiler and machine of one preset reading.
//
// Preset text may carry script sections between "<?" and "?>". compileAndRun compiles one section
// into instruction records (ByteCode, see AM_ScriptCode.h) and runs it at once. Sections of one
// text share the code area, the variables, the arrays and the script functions; the machine lives
// from the first section of a text to its end, when dumpAndFreeVariables logs and frees it all.
//
// The compiler reads characters, not tokens: Compile_Scope collects the operands and operators of
// one statement in the token list PreCode and hands it to writeCode (AM_MachineCompilerCode.cpp)
// when a statement, parenthesis, index, argument or initializer list ends; control statements
// emit their branches directly and patch them afterwards. writeCode gives every operand a register
// of its type and reduces the operators level by level; every binary operation takes the type of
// its left operand.
//
// Preset text is outside input, so everything here is bounded: names, parameter counts, nesting,
// registers, records, array storage and the work of one run (chains, executed records, call
// depth) each have a limit that ends the compilation with an error code or the run with a log line.
#pragma once

#include "presetfile/AM_ScriptHandOver.h"
#include "script/AM_ScriptCode.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KeyWordMan;
class ExpScope;
class AMM_ObjectAccessor;
class AM_AudioObjectMethod;

// A declared variable or array.
struct AM_ScriptVariable {
    enum Kind : std::int32_t { kFloat = 0, kInt = 1, kFloatArray = 2, kIntArray = 3 };
    static constexpr int kMaxName = 31;

    char name[kMaxName + 1] = {};
    std::int32_t slot = 0;
    std::int32_t kind = kFloat;
    std::int32_t count = 0; // elements; 0 for scalars
    std::int32_t reserved = 0;
    std::int32_t scopeDepth = 0;
    AM_ScriptVariable* next = nullptr;
};

// One entry of the statement's token list.
struct AM_PreCode {
    enum Kind : std::uint8_t {
        kFloatVar = 0,
        kIntVar = 1,
        kFloatElement = 2,
        kIntElement = 3,
        kFloatArray = 4,
        kIntArray = 5,
        kFloatConst = 6,
        kIntConst = 7,
        kFloatProperty = 8,
        kIntProperty = 9,
        kFloatRegister = 14,
        kIntRegister = 15,
        kPrefix = 17,
        kStringArray = 20,
        kEmpty = 25,
    };
    std::uint8_t kind = kEmpty;
    std::uint8_t indexRegister = 0;
    std::uint8_t reg = 0;
    std::uint8_t op = 0;
    ByteCode::Operand value{.bits = 0};
};

// One element of a result descriptor: the type wanted (-1 undetermined, 0 float, 1 int, 2 float
// array, 3 int array; -2 ends the list) and the register that receives the value.
struct AM_ScriptResult {
    std::int32_t type = -2;
    std::int32_t reg = 0;
};

class AM_MachineCompiler {
public:
    static constexpr int kCodeSize = 32768;
    static constexpr int kRegisterFile = 512; // any byte, plus the arguments after it, addresses a register
    static constexpr int kRegisters = 128;    // what a statement may use of each kind
    static constexpr int kFloatVariables = 256;
    static constexpr int kIntVariables = 256;
    static constexpr int kArrays = 16;
    static constexpr int kPreCodeSize = 128;
    static constexpr int kBuckets = 32;
    static constexpr std::int32_t kChainLimit = 100000;
    static constexpr std::int64_t kRecordBudget = 4000000; // executed records per run
    static constexpr int kMaxCallDepth = 256;
    static constexpr int kMaxNesting = 64;                      // parentheses, blocks, indices, statements
    static constexpr std::int64_t kArrayStorageLimit = 4 << 20; // bytes of all arrays of a machine
    static constexpr int kMaxForStep = 64;
    static constexpr int kMaxArraySizeDigits = 8;

    // keywords: the manager that resolves functions and dotted names; not owned, outlives the machine.
    explicit AM_MachineCompiler(KeyWordMan* keywords);
    ~AM_MachineCompiler();
    AM_MachineCompiler(const AM_MachineCompiler&) = delete;
    AM_MachineCompiler& operator=(const AM_MachineCompiler&) = delete;

    // Compiles the section that starts at text[0] (the character after "<?"), whose first line is
    // line, and runs it when it compiled. Returns the characters consumed: through "?>", to the end
    // of text without one, or to where a failed compilation stopped. line() holds the line reached.
    std::int32_t compileAndRun(std::string_view text, std::int32_t line);
    // Logs every variable and element, frees them, the scopes and the keyword manager's lists.
    void dumpAndFreeVariables();

    // type 0 float or 1 int; count > 0 makes an array. nullptr (logged) when it cannot be made.
    AM_ScriptVariable* createVariable(const char* name, std::int32_t type, std::int32_t count);
    void openScope();
    void closeScope();
    // Runs records [first, end).
    void run(std::int32_t first, std::int32_t end);

    void setSandbox(const AM_ScriptSandbox& sandbox_) { sandboxGrant = sandbox_; }
    const AM_ScriptSandbox& sandbox() const { return sandboxGrant; }
    KeyWordMan* keywords() const { return keywordMan; }

    // Inspection, for the hand-over and for tests.
    std::int32_t line() const { return lineNumber; }
    std::int32_t instructionPointer() const { return ip; }
    const ByteCode& record(std::int32_t index) const { return code[index & (kCodeSize - 1)]; }
    // The visible variable of that name, else one of a closed scope; nullptr when none.
    const AM_ScriptVariable* findVariable(const char* name) const;
    // The visible variable of that name only.
    AM_ScriptVariable* visibleVariable(const char* name) const;
    float floatVariable(std::int32_t slot) const { return floatVars[slot & (kFloatVariables - 1)]; }
    std::int32_t intVariable(std::int32_t slot) const { return intVars[slot & (kIntVariables - 1)]; }
    // Element of an array variable; 0 out of range.
    float floatElement(std::int32_t slot, std::int32_t index) const;
    std::int32_t intElement(std::int32_t slot, std::int32_t index) const;
    std::int32_t chainCount() const { return chainCounter; }

private:
    friend struct AM_ScriptOps;
    struct ArrayBlock {
        void* data = nullptr;
        std::int32_t length = 0;
    };
    struct CallFrame;

    // ---- compiler (AM_MachineCompilerCompile.cpp)
    std::int32_t compileSection();
    std::int32_t compileStatement();
    std::int32_t compileBlock();
    std::int32_t compileIf();
    std::int32_t compileFor();
    std::int32_t compileDeclaration();
    std::int32_t compileFunction(const char* name, bool nameTooLong, char resultLetter);
    std::int32_t Compile_FunctionArgs(AM_Symbol* symbol);
    // Reads operands and operators into PreCode until close (consumed); commas: ',' separates
    // elements (arguments, initializers); wantValue marks each element's value as a result.
    // produced receives the number of elements; the caller writes the code.
    std::int32_t compileList(char close, bool commas, std::int32_t& produced, bool wantValue);
    std::int32_t compileName(bool& haveOperand, bool inArguments);
    std::int32_t compileDotted(const char* first, std::int32_t firstLength, bool& haveOperand);
    std::int32_t compileCall(const AM_FunctionEntry& entry, AM_Symbol* symbol, bool& haveOperand);
    std::int32_t compileArguments(const char* letters, std::int32_t count, std::int32_t& floatStart,
                                  std::int32_t& intStart);
    std::int32_t compileIndex(std::int32_t& reg);
    std::int32_t compileNumber(bool& haveOperand);
    std::int32_t compileOperator(bool& haveOperand);
    std::int32_t pushEntry(const AM_PreCode& entry);
    void endStatement();

    // Lexical helpers.
    bool atEnd() const { return pos >= static_cast<std::int32_t>(text.size()); }
    char peek(std::int32_t ahead = 0) const;
    bool atSectionEnd() const { return peek() == '?' && peek(1) == '>'; }
    // Skips blanks, line ends and comments; logs characters without a rule only when skipBad.
    void skipSpace();
    std::int32_t readName(char* out, std::int32_t capacity, bool& tooLong);
    bool peekWord(const char* word) const;
    bool skipBlanksBeforeParen(std::int32_t& code);
    void skipUnknown();

    // ---- code generator (AM_MachineCompilerCode.cpp)
    std::int32_t writeCode(std::int32_t first, AM_ScriptResult* results);
    std::int32_t emit(std::int32_t opcode, std::int32_t a, std::int32_t b,
                      ByteCode::Operand operand = {.bits = 0});
    std::int32_t allocateRegister(bool isInt);
    void emitLoad(AM_PreCode& e);
    void emitStore(const AM_PreCode& e);
    void listing(std::int32_t first, std::int32_t end);

    // ---- machine (AM_MachineCompiler.cpp)
    enum class ChainEnd { Ended, MissingHandler, Stopped };
    ChainEnd runChain();
    void stopMachine(const char* message);
    bool callScript(const ByteCode& record);
    void freeAll(bool log);

    KeyWordMan* keywordMan = nullptr;
    AM_ScriptSandbox sandboxGrant{};

    // Compiler state.
    AM_ScriptVariable* buckets[kBuckets] = {};
    AM_ScriptVariable* closedVariables = nullptr;
    std::int32_t scopeDepth = 0;
    ExpScope* currentScope = nullptr;
    std::int32_t floatVarCount = 0, intVarCount = 0, floatArrayCount = 0, intArrayCount = 0;
    std::int64_t arrayBytes = 0;
    std::int32_t f_ix = 0, i_ix = 0;
    AM_PreCode PreCode[kPreCodeSize];
    std::int32_t PrePointer = 0;
    std::string_view text;
    std::int32_t pos = 0;
    std::int32_t lineNumber = 0;
    bool inFunction = false;
    std::int32_t inLoop = 0;
    AM_Symbol* defining = nullptr;
    std::int32_t nesting = 0;
    std::int32_t pendingError = 0;

    // Machine state.
    float floatVars[kFloatVariables] = {};
    std::int32_t intVars[kIntVariables] = {};
    ArrayBlock floatArrays[kArrays];
    ArrayBlock intArrays[kArrays];
    std::int32_t ip = 0;
    std::int32_t chainCounter = 0;
    std::int64_t executed = 0;
    std::int32_t callDepth = 0;
    bool stopped = false;
    std::unique_ptr<ByteCode[]> code;
    float floatRegisters[kRegisterFile] = {};
    std::int32_t intRegisters[kRegisterFile] = {};
    std::unique_ptr<CallFrame[]> frames; // save areas of the script calls, one per depth
};
