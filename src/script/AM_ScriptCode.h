// The instruction set of the script machine: the instruction record, the 174-entry opcode table
// and the built-in functions.
//
// A handler executes the record at the machine's instruction pointer. It either moves the pointer
// (to the next record or a branch target) and answers true, so the machine goes on with the
// record there, or leaves it and answers false, which ends the chain of records (an end of line,
// a return). The machine runs a chain in a loop, so the native stack does not grow with its length.
#pragma once

#include <cstdint>

class AM_MachineCompiler;
struct AM_Symbol;
struct ByteCode;

using AM_ScriptHandler = bool (*)(AM_MachineCompiler& machine, const ByteCode& record);

struct ByteCode {
    std::uint8_t tag = 0;       // compiler bookkeeping: 16 a finished control record, 25 an open break
    std::uint8_t registerB = 0; // right operand, index register; in a call the live int registers
    std::uint8_t registerA = 0; // destination and left operand; in a call the live float registers
    std::uint8_t opcode = 0;
    union Operand {
        std::int32_t i;
        float f;
        void* p;
        std::uint64_t bits;
    } operand{.bits = 0};
    AM_ScriptHandler handler = nullptr;
};

namespace AM_ScriptOp {
enum : std::int32_t {
    EndOfLine = 0,
    Stop = 1,
    Nop = 2,
    Jump = 3,
    Branch = 4,
    BranchTrue = 5,
    BranchFalse = 6,
    JSR = 7,
    RTS = 8,
    LoadF = 9,
    LoadI = 10,
    LoadFA = 11,
    LoadIA = 12,
    LoadConstF = 13,
    LoadConstI = 14,
    LoadObjF = 15,
    LoadObjI = 16,
    StoreF = 17,
    StoreI = 18,
    StoreFA = 19,
    StoreIA = 20,
    StoreObjF = 21,
    StoreObjI = 22,
    Result = 23,
    ArgumentResult = 24,
    IncF = 25,
    IncI = 26,
    DecF = 27,
    DecI = 28,
    NegF = 29,
    NegI = 30,
    NotF = 31,
    NotI = 32,
    InvF = 33,
    InvI = 34,
    ArrayF = 35,
    ArrayI = 36,
    MoveFF = 37,
    MoveII = 38,
    MoveFI = 39,
    MoveIF = 40,
    Mul = 41,
    Div = 45,
    Mod = 49,
    Add = 53,
    Sub = 57,
    Shl = 61,
    Shr = 65,
    Less = 69,
    LessEqual = 73,
    Greater = 77,
    GreaterEqual = 81,
    Equal = 85,
    NotEqual = 89,
    And = 93,
    Xor = 97,
    Or = 101,
    LogicalAnd = 105,
    LogicalOr = 109,
    Conditional = 113,
    Colon = 117,
    PostInc = 121,
    PostDec = 123,
    Assign = 125,
    AddAssign = 129,
    SubAssign = 133,
    MulAssign = 137,
    DivAssign = 141,
    ModAssign = 145,
    AndAssign = 149,
    OrAssign = 153,
    XorAssign = 157,
    ShlAssign = 161,
    ShrAssign = 165,
    CallF = 169,
    CallI = 170,
    CallObjF = 171,
    CallObjI = 172,
    Done = 173,
    Count = 174,
};

// Kinds of the table.
enum : std::int32_t { kControl = 0, kValue = 1, kStore = 2, kCompound = 3, kInPlace = 4 };
// Levels of the table (the code generator reduces binary operators from 5 up to 12).
enum : std::int32_t {
    kPostfix = 1,
    kControlLevel = 2,
    kAccess = 3,
    kPrefix = 4,
    kMultiplicative = 5,
    kAdditive = 6,
    kShift = 7,
    kComparison = 8,
    kBitwise = 9,
    kLogical = 10,
    kConditionalLevel = 11,
    kAssignment = 12,
    kMarker = 13,
};
} // namespace AM_ScriptOp

struct AM_Opcode {
    std::int32_t opcode;
    std::int32_t kind;
    std::int32_t binary;
    std::int32_t level;
    AM_ScriptHandler handler;
    char name[32];
};

// The table entry of opcode (0 to 173); out of range answers "nop".
const AM_Opcode& AM_scriptOpcode(std::int32_t opcode);

// A callable name: one of the built-ins, or the entry the keyword manager hands out for a script
// function (its handler is the call routine and its symbol the function).
struct AM_FunctionEntry {
    char name[32];
    char signature[16]; // the result letter, then one per argument
    std::int32_t count; // letters in signature
    AM_ScriptHandler handler;
    AM_Symbol* symbol;
};

// The built-in function of that name, or nullptr.
const AM_FunctionEntry* AM_findBuiltInFunction(const char* name);
// The built-ins in table order; count receives how many there are (17).
const AM_FunctionEntry* AM_builtInFunctions(int& count);
// The handler that calls a script function (the record's operand is its symbol).
AM_ScriptHandler AM_scriptCallHandler();

// The process-wide words of rand(); for tests that need the sequence of a fresh process.
void AM_setScriptRandomState(std::uint32_t s1, std::uint32_t s2);
// One step of the generator: a value in [0, 1).
float AM_nextScriptRandom();
