// The expression code generator of the script compiler (writeCode) and the record emitter.
#include "engine/AMM_ObjectAccessor.h"
#include "foundation/AM_Log.h"
#include "script/AM_MachineCompiler.h"

#include <bit>
#include <climits>

namespace {

using namespace AM_ScriptOp;
using K = AM_PreCode;

// Selects the register file of an operand and, in writeCode, the int form of an opcode, which is
// the float code plus 1. Kinds not listed count as float.
bool holdsIntValue(const AM_PreCode& e) {
    switch (e.kind) {
    case K::kIntVar:
    case K::kIntElement:
    case K::kFloatArray: // a whole array travels as its slot number
    case K::kIntArray:
    case K::kIntConst:
    case K::kIntProperty:
    case K::kIntRegister:
    case K::kStringArray:
        return true;
    default:
        return false;
    }
}

// Relies on the order of the enum: kinds 0 to 3 are the scalar variables and array elements.
// Constants, whole arrays and registers have no place to store to.
bool storableOperand(const AM_PreCode& e) {
    return e.kind <= K::kIntElement || e.kind == K::kFloatProperty || e.kind == K::kIntProperty;
}

bool isPostfix(std::uint8_t op) {
    return op == PostInc || op == PostDec;
}

// Meaningful only for variables, elements and whole arrays. For a constant the same operand holds
// the number, so the result must not be followed.
const AM_ScriptVariable* operandVariable(const AM_PreCode& e) {
    return static_cast<const AM_ScriptVariable*>(e.value.p);
}

// A prefix operator applied to a constant at compile time.
void foldPrefix(AM_PreCode& e, std::uint8_t op) {
    if (e.kind == K::kIntConst) {
        std::int32_t& v = e.value.i;
        // Unsigned arithmetic makes overflow wrap: negating -2147483648 gives the same value back,
        // where signed arithmetic would be undefined.
        const auto u = static_cast<std::uint32_t>(v);
        switch (op) {
        case IncF:
            v = static_cast<std::int32_t>(u + 1u);
            break;
        case DecF:
            v = static_cast<std::int32_t>(u - 1u);
            break;
        case NegF:
            v = static_cast<std::int32_t>(0u - u);
            break;
        case NotF:
            v = v == 0 ? 1 : 0;
            break;
        case InvF:
            v = ~v;
            break;
        default:
            break;
        }
        return;
    }
    float& v = e.value.f;
    switch (op) {
    case IncF:
        v += 1.0f;
        break;
    case DecF:
        v -= 1.0f;
        break;
    case NegF:
        v = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ 0x80000000u);
        break;
    case NotF:
        v = v == 0.0f ? 1.0f : 0.0f;
        break;
    default:
        break;
    }
}

} // namespace

// Writes at ip, which during compilation is the next free record. After the first error nothing
// more is written, so the callers here can ignore the -1: writeCode returns pendingError at its
// end.
std::int32_t AM_MachineCompiler::emit(std::int32_t opcode, std::int32_t a, std::int32_t b,
                                      ByteCode::Operand operand) {
    if (pendingError) return -1;
    // Two records stay free for the section's closing end of line and stop.
    if (ip < 0 || ip >= kCodeSize - 2) {
        pendingError = -76;
        return -1;
    }
    ByteCode& r = code[ip];
    r = ByteCode{};
    r.opcode = static_cast<std::uint8_t>(opcode);
    r.registerA = static_cast<std::uint8_t>(a);
    r.registerB = static_cast<std::uint8_t>(b);
    r.operand = operand;
    // The handler is looked up once, at compile time, so runChain needs no opcode table.
    r.handler = AM_scriptOpcode(opcode).handler;
    return ip++;
}

// Registers are handed out by counting up, and writeCode frees them by setting the counters back.
// When they run out, the 0 returned is only a placeholder, as emit writes nothing once
// pendingError is set.
std::int32_t AM_MachineCompiler::allocateRegister(bool isInt) {
    std::int32_t& counter = isInt ? i_ix : f_ix;
    // Each register file holds 128 for one statement; a statement that needs more is refused.
    if (counter >= kRegisters) {
        if (!pendingError) pendingError = isInt ? -35 : -36;
        return 0;
    }
    return counter++;
}

void AM_MachineCompiler::emitLoad(AM_PreCode& e) {
    e.reg = static_cast<std::uint8_t>(allocateRegister(holdsIntValue(e)));
    const std::int32_t at = ip;
    const AM_ScriptVariable* v = operandVariable(e);
    ByteCode::Operand operand{.bits = 0};
    switch (e.kind) {
    case K::kFloatVar:
    case K::kIntVar:
        operand.i = v->slot;
        emit(e.kind == K::kFloatVar ? LoadF : LoadI, e.reg, 0, operand);
        AM_printMessage("> %d: Loading float %s -> %d\n", at, v->name, e.reg);
        break;
    case K::kFloatElement:
    case K::kIntElement:
        operand.i = v->slot;
        emit(e.kind == K::kFloatElement ? LoadFA : LoadIA, e.reg, e.indexRegister, operand);
        AM_printMessage(e.kind == K::kFloatElement ? "> %d: Loading float %s[] %d -> %d\n"
                                                   : "> %d: Loading int %s[] %d -> %d\n",
                        at, v->name, e.indexRegister, e.reg);
        break;
    case K::kFloatArray:
    case K::kIntArray:
        operand.i = v->slot;
        // The constant is the slot number: an array in slot 3 travels as the int value 3.
        emit(LoadConstI, e.reg, 0, operand);
        AM_printMessage("> %d: Loading %d -> %d\n", at, v->slot, e.reg);
        break;
    case K::kFloatConst:
        emit(LoadConstF, e.reg, 0, e.value);
        AM_printMessage("> %d: Loading %.2f -> %d\n", at, e.value.f, e.reg);
        break;
    case K::kIntConst:
        emit(LoadConstI, e.reg, 0, e.value);
        AM_printMessage("> %d: Loading %d -> %d\n", at, e.value.i, e.reg);
        break;
    case K::kFloatProperty:
        emit(LoadObjF, e.reg, 0, e.value);
        AM_printMessage("> %d: Loading Object -> f %d\n", at, e.reg);
        break;
    case K::kIntProperty:
        emit(LoadObjI, e.reg, 0, e.value);
        AM_printMessage("> %d: Loading Object -> i %d\n", at, e.reg);
        break;
    default:
        AM_printMessage("BUG: Can't load specified type %d\n", e.kind);
        break;
    }
}

// The value must already be in e.reg, in the register file of the operand's own type. For an
// element, indexRegister must still hold the index when the record runs.
void AM_MachineCompiler::emitStore(const AM_PreCode& e) {
    ByteCode::Operand operand{.bits = 0};
    switch (e.kind) {
    case K::kFloatVar:
    case K::kIntVar:
        operand.i = operandVariable(e)->slot;
        emit(e.kind == K::kFloatVar ? StoreF : StoreI, e.reg, 0, operand);
        break;
    case K::kFloatElement:
    case K::kIntElement:
        operand.i = operandVariable(e)->slot;
        emit(e.kind == K::kFloatElement ? StoreFA : StoreIA, e.reg, e.indexRegister, operand);
        break;
    case K::kFloatProperty:
        emit(StoreObjF, e.reg, 0, e.value);
        break;
    case K::kIntProperty:
        emit(StoreObjI, e.reg, 0, e.value);
        break;
    default:
        AM_printMessage("WARNING: Can't store a Result Code\n");
        break;
    }
}

// Turns the entries from first up to PrePointer into records. An entry's op joins it to the next
// operand. Merging two leaves the value in the left entry's register, hands the left entry the
// right one's op and marks the right one Done. Entries below first are not touched.
std::int32_t AM_MachineCompiler::writeCode(std::int32_t first, AM_ScriptResult* results) {
    const std::int32_t last = PrePointer;
    AM_printMessage("Writing Line %d from %d to %d \t\t f_ix=%d, i_ix=%d\n", lineNumber, first, last, f_ix,
                    i_ix);
    if (pendingError) return pendingError;
    const std::int32_t fBase = f_ix, iBase = i_ix;

    // 1. The result area lies below the temporaries.
    int resultCount = 0;
    for (int e = first; e < last; ++e) {
        if (PreCode[e].op == 2) PreCode[e].op = Result;
        if (PreCode[e].op == Result || PreCode[e].op == ArgumentResult) ++resultCount;
    }
    // The result types are not settled yet, so each result reserves a register of both kinds. With
    // f_ix 5 and i_ix 1, two results reserve floats 5 and 6 and ints 1 and 2, and temporaries
    // start at 7 and 3. Step 6 can then fill the result area without overwriting a temporary it
    // has yet to move.
    for (int k = 0; k < resultCount; ++k) {
        allocateRegister(false);
        allocateRegister(true);
    }

    // 2. and 3. Loads, each followed by the prefix operators before it, nearest first.
    for (int e = first; e < last; ++e) {
        AM_PreCode& E = PreCode[e];
        if (E.kind == K::kPrefix) continue;
        int prefixStart = e;
        while (prefixStart > first && PreCode[prefixStart - 1].kind == K::kPrefix)
            --prefixStart;
        const bool constant = E.kind == K::kFloatConst || E.kind == K::kIntConst;
        // Folding also goes nearest first: -~5 becomes -6, then 6, and a single load of 6 is
        // written.
        if (constant)
            for (int p = e - 1; p >= prefixStart; --p) {
                foldPrefix(E, PreCode[p].op);
                PreCode[p].op = Done;
            }
        // A plain assignment replaces the target's value, so the target needs a register but no
        // load. Register kinds already hold their value.
        if (E.op == Assign)
            E.reg = static_cast<std::uint8_t>(allocateRegister(holdsIntValue(E)));
        else if (E.kind != K::kFloatRegister && E.kind != K::kIntRegister)
            emitLoad(E);
        for (int p = e - 1; p >= prefixStart && !constant; --p) {
            AM_printMessage("found Prefix\n");
            const std::uint8_t op = PreCode[p].op;
            PreCode[p].op = Done;
            if (op < IncF || op > InvF) continue;
            AM_printMessage("Prefixing!\n");
            emit(op + (holdsIntValue(E) ? 1 : 0), E.reg, 0);
            // Increment and decrement change the variable itself; the other prefixes change only
            // the register copy, so -x leaves x as it was.
            if ((op == IncF || op == DecF) && storableOperand(E)) emitStore(E);
        }
    }

    // 4. Binary operators level by level, each level from the left.
    for (std::int32_t level = kMultiplicative; level <= kAssignment; ++level)
        for (int e = first; e < last; ++e) {
            AM_PreCode& E = PreCode[e];
            if (E.kind == K::kPrefix || E.op == Done) continue;
            // E absorbs operands while its new operator is of the same level: a - b + c becomes (a
            // - b) + c, all in a's register. In a + b * c the multiplicative pass has already put
            // the product in b's register.
            for (;;) {
                const AM_Opcode& info = AM_scriptOpcode(E.op);
                if (E.op == 0 || !info.binary || info.level != level) break;
                int r = e + 1;
                while (r < last &&
                       (PreCode[r].kind == K::kPrefix || PreCode[r].op == Done || isPostfix(PreCode[r].op)))
                    ++r;
                if (r >= last) break;
                AM_PreCode& Rt = PreCode[r];
                const bool leftInt = holdsIntValue(E), rightInt = holdsIntValue(Rt);
                // The float code is the base, plus 1 for an int on the left, plus 2 when the types
                // differ: int with float gives base + 3, float with int base + 2.
                const std::int32_t opcode = E.op + (leftInt ? 1 : 0) + (leftInt != rightInt ? 2 : 0);
                AM_printMessage("%d performing %d: %d -> %s -> %d: %d\n", ip, e, E.reg,
                                AM_scriptOpcode(opcode).name, r, Rt.reg);
                if (leftInt != rightInt) AM_printMessage("type cast!\n");
                emit(opcode, E.reg, Rt.reg);
                if (info.level == kAssignment) emitStore(E);
                E.op = Rt.op;
                Rt.op = Done;
            }
        }

    // 5. Postfix increments store back after the expression used the old value.
    for (int e = first; e < last; ++e) {
        AM_PreCode& E = PreCode[e];
        if (!isPostfix(E.op)) continue;
        emit(E.op + (holdsIntValue(E) ? 1 : 0), E.reg, 0);
        emitStore(E);
        E.op = Done;
    }

    // 6. Results into the registers the caller asked for, with its types.
    f_ix = fBase;
    i_ix = iBase;
    // The first operand settles an undetermined type, because merging leaves the value in its
    // register. The caller reads the choice back from results[0]; a list without operands counts
    // as float.
    if (results && results[0].type == -1) {
        for (int e = first; e < last; ++e)
            if (PreCode[e].kind != K::kPrefix) {
                results[0].type = holdsIntValue(PreCode[e]) ? 1 : 0;
                break;
            }
        if (results[0].type == -1) results[0].type = 0;
        AM_printMessage("switched result->RegisterType to %d\n", results[0].type);
    }
    int k = 0;
    for (int e = first; e < last; ++e) {
        AM_PreCode& E = PreCode[e];
        if (E.op != Result && E.op != ArgumentResult) continue;
        E.op = Done;
        if (!results || results[k].type == -2) continue;
        const std::int32_t want = results[k].type;
        if (want == 2 && E.kind != K::kFloatArray) AM_printMessage("WARNING: expected float[]\n");
        if (want == 3 && E.kind != K::kIntArray) AM_printMessage("WARNING: expected int[]\n");
        const bool wantInt = want != 0;
        // Counting restarted at the bases, so results of one type are consecutive. Types 0, 1, 0
        // with bases 2 and 0 get float 2, int 0 and float 3, the layout in which callScript reads
        // arguments. The counters stay past them, which keeps the results from being handed out
        // again.
        const std::int32_t reg = allocateRegister(wantInt);
        const bool isInt = holdsIntValue(E);
        // The first letter after Move is the destination: MoveIF fills an int register from a
        // float one. A value already in place needs no record.
        if (E.reg != reg || isInt != wantInt)
            emit(wantInt ? (isInt ? MoveII : MoveIF) : (isInt ? MoveFI : MoveFF), reg, E.reg);
        results[k].reg = reg;
        AM_printMessage("result[ %d ].Register = %d\n", k, reg);
        ++k;
    }
    PrePointer = first;
    return pendingError;
}

// The record at end is listed too. Branch operands are relative: a branch in record 10 with
// operand 5 shows 15 as its target.
void AM_MachineCompiler::listing(std::int32_t first, std::int32_t end) {
    for (std::int32_t k = first; k <= end && k < kCodeSize; ++k) {
        const ByteCode& r = code[k];
        const AM_Opcode& info = AM_scriptOpcode(r.opcode);
        if (r.opcode == EndOfLine)
            AM_printMessage("%d:\t eol\n", k);
        else if (r.opcode >= Branch && r.opcode <= BranchFalse)
            AM_printMessage("%d:\t %s %d (%d)\n", k, info.name, r.operand.i, k + r.operand.i);
        else
            AM_printMessage("%d:\t %d %s %d\n", k, r.registerA, info.name, r.registerB);
    }
}
