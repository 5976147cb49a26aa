// The handlers of the instruction set, the opcode table and the built-in functions.
#include "script/AM_ScriptCode.h"

#include "engine/AM_AudioObjectMethod.h"
#include "foundation/AM_Log.h"
#include "script/AM_MachineCompiler.h"

#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Saturating float-to-int conversion, truncating toward zero; NaN gives 0.
inline std::int32_t scriptToInt(float v) {
    // Only NaN is unequal to itself. It has to be caught first, because it fails both range checks
    // below and would reach the cast, which is undefined for NaN.
    if (!(v == v)) return 0;
    // 2147483648.0f is 2^31, which a float holds exactly; INT_MAX itself has no float equivalent.
    // The largest float below the limit is 2147483520, so whatever passes this check fits the
    // cast.
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// Adds as unsigned because signed overflow is undefined in C++, while unsigned arithmetic wraps:
// INT_MAX + 1 gives INT_MIN.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// The low 32 bits of a product are the same for signed and unsigned factors, so the result wraps:
// 65536 * 65536 gives 0.
inline std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Division and remainder by zero, and INT_MIN by -1, give 0 instead of trapping.
inline bool unsafeDivision(std::int32_t a, std::int32_t b) {
    // The quotient of INT_MIN and -1 would be 2^31, one more than an int can hold, so it is
    // refused together with the zero divisor.
    return b == 0 || (a == INT_MIN && b == -1);
}

// The binary operators: i on ints, f on floats.
struct OpMul {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return wrapMul(a, b); }
    static float f(float a, float b) { return a * b; }
};
// Only the int form needs the guard. It truncates toward zero, so -7 / 2 gives -3, while a float
// division by zero follows IEEE rules and gives an infinity or NaN.
struct OpDiv {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return unsafeDivision(a, b) ? 0 : a / b; }
    static float f(float a, float b) { return a / b; }
};
// Operators that compute in int also on float operands.
template <class IntOp> struct ViaInt {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return IntOp::i(a, b); }
    // Both operands are truncated before the operation, not after it: 7.9 mod 3.9 becomes 7 % 3
    // and gives 1.0. A result beyond 2^24 may be rounded on its way back to float.
    static float f(float a, float b) { return static_cast<float>(IntOp::i(scriptToInt(a), scriptToInt(b))); }
};
struct IntMod {
    // The remainder takes the sign of the left operand: -7 mod 3 gives -1, not 2.
    static std::int32_t i(std::int32_t a, std::int32_t b) { return unsafeDivision(a, b) ? 0 : a % b; }
};
struct IntShl {
    static std::int32_t i(std::int32_t a, std::int32_t b) {
        // Masking the count to 0..31 keeps the shift defined: a count of 33 shifts by 1, and a
        // count of -1 shifts by 31. Shifting as unsigned lets bits move into the sign position
        // without overflow.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)
                                         << (static_cast<std::uint32_t>(b) & 31u));
    }
};
struct IntShr {
    static std::int32_t i(std::int32_t a, std::int32_t b) {
        // The value stays signed, so the sign bit is copied in from the left: -8 >> 1 gives -4.
        // The count is masked as in the left shift.
        return a >> (static_cast<std::uint32_t>(b) & 31u);
    }
};
struct IntAnd {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return a & b; }
};
struct IntXor {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return a ^ b; }
};
struct IntOr {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return a | b; }
};
struct OpAdd {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return wrapAdd(a, b); }
    static float f(float a, float b) { return a + b; }
};
struct OpSub {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return wrapSub(a, b); }
    static float f(float a, float b) { return a - b; }
};
// Comparisons: 1 or 0 in the left operand's type; NaN compares false except "!=".
#define AM_SCRIPT_COMPARE(Name, op)                                                                          \
    struct Name {                                                                                            \
        static std::int32_t i(std::int32_t a, std::int32_t b) { return a op b ? 1 : 0; }                     \
        static float f(float a, float b) { return a op b ? 1.0f : 0.0f; }                                    \
    };
// The result stays in the bank of the left operand, so a float comparison leaves 1.0 or 0.0 in a
// float register. The conditional branches test int registers only, so such a result must be moved
// to one before a branch can use it.
AM_SCRIPT_COMPARE(OpLess, <)
AM_SCRIPT_COMPARE(OpLessEqual, <=)
AM_SCRIPT_COMPARE(OpGreater, >)
AM_SCRIPT_COMPARE(OpGreaterEqual, >=)
AM_SCRIPT_COMPARE(OpEqual, ==)
AM_SCRIPT_COMPARE(OpNotEqual, !=)
#undef AM_SCRIPT_COMPARE
struct OpLogicalAnd {
    // Both operands are already in registers when this runs, so the operator itself skips no
    // evaluation. In the float form NaN counts as true, since it differs from 0, and -0.0 counts
    // as false.
    static std::int32_t i(std::int32_t a, std::int32_t b) { return a != 0 && b != 0 ? 1 : 0; }
    static float f(float a, float b) { return a != 0.0f && b != 0.0f ? 1.0f : 0.0f; }
};
struct OpLogicalOr {
    static std::int32_t i(std::int32_t a, std::int32_t b) { return a != 0 || b != 0 ? 1 : 0; }
    static float f(float a, float b) { return a != 0.0f || b != 0.0f ? 1.0f : 0.0f; }
};

// Generator state shared by all machines in the process. The first word advances by a constant
// step on each draw; the second is mixed with it and fed back.
std::atomic<std::uint32_t> randomS1{0};
std::atomic<std::uint32_t> randomS2{0};

} // namespace

void AM_setScriptRandomState(std::uint32_t s1, std::uint32_t s2) {
    // These are two separate stores, so a repeatable sequence needs the state set while no other
    // thread is drawing.
    randomS1.store(s1);
    randomS2.store(s2);
}

float AM_nextScriptRandom() {
    // Atomic, so instances reading presets at once share the words without a data race; on one
    // thread the sequence is the plain one.
    const std::uint32_t s1 = randomS1.fetch_add(0x3336A4C3u, std::memory_order_relaxed) + 0x3336A4C3u;
    std::uint32_t s2 = randomS2.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    // A failed exchange reloads s2 with the word another thread has just stored, so next must be
    // computed again inside the loop. The weak form may also fail for no reason, which costs one
    // more round.
    do {
        next = (s2 ^ 0x8C52Fu) + s1;
    } while (!randomS2.compare_exchange_weak(s2, next, std::memory_order_relaxed));
    // The low 23 bits become the mantissa of a float with the exponent of 1.0, giving a value in
    // [1, 2); subtracting 1 moves it to [0, 1). From the state 0, 0 the first draw has s1 =
    // 0x3336A4C3 and next = 0x333F69F2, whose low bits 0x3F69F2 give about 0.4954.
    return std::bit_cast<float>(0x3F800000u | (next & 0x7FFFFFu)) - 1.0f;
}

// Friend of the machine: every handler addresses its registers and storage directly.
struct AM_ScriptOps {
    using M = AM_MachineCompiler;
    using R = ByteCode;

    // Returns a reference because register A is both the left operand and the destination. The
    // same register number names different storage in the float and int banks.
    static float& fA(M& m, const R& r) { return m.floatRegisters[r.registerA]; }
    static std::int32_t& iA(M& m, const R& r) { return m.intRegisters[r.registerA]; }
    static float fB(M& m, const R& r) { return m.floatRegisters[r.registerB]; }
    static std::int32_t iB(M& m, const R& r) { return m.intRegisters[r.registerB]; }
    // Steps to the following record and answers true, so a handler can finish with it in one
    // expression. A handler that changes the pointer itself must not call it as well.
    static bool next(M& m) {
        ++m.ip;
        return true;
    }

    static bool endOfLine(M&, const R&) { return false; }
    static bool nop(M& m, const R&) { return next(m); }
    // The offset counts records from the jump itself, since the pointer has not moved yet: 1 is
    // the next record, a negative value goes back, and 0 would repeat this record forever.
    static bool jump(M& m, const R& r) {
        m.ip += r.operand.i;
        return true;
    }
    // When the branch is not taken the pointer still has to move by 1, otherwise the machine would
    // execute this record again.
    static bool branchTrue(M& m, const R& r) {
        m.ip += iA(m, r) != 0 ? r.operand.i : 1;
        return true;
    }
    static bool branchFalse(M& m, const R& r) {
        m.ip += iA(m, r) == 0 ? r.operand.i : 1;
        return true;
    }
    static bool callScript(M& m, const R& r) { return m.callScript(r); }
    // Leaves the pointer where it is; answering false is what ends the running chain.
    static bool returnFromScript(M&, const R&) { return false; }
    static bool endChain(M&, const R&) { return false; }

    // Variables and arrays; slots come from the compiler, masked all the same.
    static float& floatVar(M& m, const R& r) { return m.floatVars[r.operand.i & (M::kFloatVariables - 1)]; }
    // Masking with the size minus one is a correct wrap only while the variable and array counts
    // are powers of two.
    static std::int32_t& intVar(M& m, const R& r) { return m.intVars[r.operand.i & (M::kIntVariables - 1)]; }
    // The one bounds check for script arrays. A block without data, a negative index or one at or
    // past the length gives nullptr, which the load handlers turn into 0 and the store handlers
    // into a skipped write.
    template <typename T> static T* element(M::ArrayBlock& block, std::int32_t index) {
        if (!block.data || index < 0 || index >= block.length) return nullptr;
        return static_cast<T*>(block.data) + index;
    }
    static float* floatElement(M& m, const R& r) {
        return element<float>(m.floatArrays[r.operand.i & (M::kArrays - 1)], iB(m, r));
    }
    static std::int32_t* intElement(M& m, const R& r) {
        return element<std::int32_t>(m.intArrays[r.operand.i & (M::kArrays - 1)], iB(m, r));
    }
    // Copies the current index registers into the accessor before it is used, so object handlers
    // must go through here rather than cast the operand themselves. The values belong to the
    // accessor and are overwritten on the next use.
    static AMM_ObjectAccessor* accessor(M& m, const R& r) {
        auto* a = static_cast<AMM_ObjectAccessor*>(r.operand.p);
        for (int level = 0; level < AMM_ObjectAccessor::kLevels; ++level) {
            // A negative register number means the level has no index, and it then reads as 0.
            // Real indices are cut to 16 bits, so -1 arrives as 65535 and 65536 arrives as 0.
            const std::int8_t reg = a->indexRegisters[level];
            a->indexValues[level] =
                reg < 0 ? 0 : static_cast<std::uint16_t>(m.intRegisters[static_cast<std::uint8_t>(reg)]);
        }
        return a;
    }

    static bool loadF(M& m, const R& r) { return fA(m, r) = floatVar(m, r), next(m); }
    static bool loadI(M& m, const R& r) { return iA(m, r) = intVar(m, r), next(m); }
    // The index comes from int register B and the array number from the operand. An index outside
    // the array loads 0, so a stale value cannot remain in the destination register.
    static bool loadFA(M& m, const R& r) {
        const float* e = floatElement(m, r);
        fA(m, r) = e ? *e : 0.0f;
        return next(m);
    }
    static bool loadIA(M& m, const R& r) {
        const std::int32_t* e = intElement(m, r);
        iA(m, r) = e ? *e : 0;
        return next(m);
    }
    static bool loadConstF(M& m, const R& r) { return fA(m, r) = r.operand.f, next(m); }
    static bool loadConstI(M& m, const R& r) { return iA(m, r) = r.operand.i, next(m); }
    static bool loadObjF(M& m, const R& r) { return fA(m, r) = accessor(m, r)->getFloat(&m), next(m); }
    static bool loadObjI(M& m, const R& r) { return iA(m, r) = accessor(m, r)->getInt(&m), next(m); }
    static bool storeF(M& m, const R& r) { return floatVar(m, r) = fA(m, r), next(m); }
    static bool storeI(M& m, const R& r) { return intVar(m, r) = iA(m, r), next(m); }
    // A write outside the array is dropped, but the pointer still advances, so the script goes on
    // with its next record.
    static bool storeFA(M& m, const R& r) {
        if (float* e = floatElement(m, r)) *e = fA(m, r);
        return next(m);
    }
    static bool storeIA(M& m, const R& r) {
        if (std::int32_t* e = intElement(m, r)) *e = iA(m, r);
        return next(m);
    }
    static bool storeObjF(M& m, const R& r) {
        accessor(m, r)->setFloat(fA(m, r));
        return next(m);
    }
    static bool storeObjI(M& m, const R& r) {
        accessor(m, r)->setInt(iA(m, r));
        return next(m);
    }

    // The table uses these four handlers for the postfix operators too. They only change the
    // register; they neither keep the old value nor write the variable back.
    static bool incF(M& m, const R& r) { return fA(m, r) += 1.0f, next(m); }
    static bool incI(M& m, const R& r) { return iA(m, r) = wrapAdd(iA(m, r), 1), next(m); }
    static bool decF(M& m, const R& r) { return fA(m, r) -= 1.0f, next(m); }
    static bool decI(M& m, const R& r) { return iA(m, r) = wrapSub(iA(m, r), 1), next(m); }
    static bool negF(M& m, const R& r) {
        // Flips just the sign bit, so 0.0 becomes -0.0, which subtracting from 0.0 would not
        // produce.
        fA(m, r) = std::bit_cast<float>(std::bit_cast<std::uint32_t>(fA(m, r)) ^ 0x80000000u);
        return next(m);
    }
    // Negating INT_MIN wraps and gives INT_MIN again.
    static bool negI(M& m, const R& r) { return iA(m, r) = wrapSub(0, iA(m, r)), next(m); }
    static bool notF(M& m, const R& r) { return fA(m, r) = fA(m, r) == 0.0f ? 1.0f : 0.0f, next(m); }
    static bool notI(M& m, const R& r) { return iA(m, r) = iA(m, r) == 0 ? 1 : 0, next(m); }
    static bool invF(M& m, const R& r) {
        // The complement is taken on the truncated int: 2.7 becomes 2, ~2 is -3, and the register
        // receives -3.0.
        return fA(m, r) = static_cast<float>(~scriptToInt(fA(m, r))), next(m);
    }
    static bool invI(M& m, const R& r) { return iA(m, r) = ~iA(m, r), next(m); }

    // Int moves pass the value through a single-precision float, as the language always did.
    static bool moveFF(M& m, const R& r) { return fA(m, r) = fB(m, r), next(m); }
    // Ints beyond 2^24 can change in such a move: 16777217 arrives as 16777216. INT_MAX rounds up
    // to 2^31 as a float, and the saturating conversion brings it back to INT_MAX.
    static bool moveII(M& m, const R& r) {
        return iA(m, r) = scriptToInt(static_cast<float>(iB(m, r))), next(m);
    }
    static bool moveFI(M& m, const R& r) { return fA(m, r) = static_cast<float>(iB(m, r)), next(m); }
    static bool moveIF(M& m, const R& r) { return iA(m, r) = scriptToInt(fB(m, r)), next(m); }

    // The four variants of a binary operator: the right operand takes the left one's type.
    template <class Op> static bool binFF(M& m, const R& r) {
        return fA(m, r) = Op::f(fA(m, r), fB(m, r)), next(m);
    }
    template <class Op> static bool binII(M& m, const R& r) {
        return iA(m, r) = Op::i(iA(m, r), iB(m, r)), next(m);
    }
    template <class Op> static bool binFI(M& m, const R& r) {
        return fA(m, r) = Op::f(fA(m, r), static_cast<float>(iB(m, r))), next(m);
    }
    // The right operand is truncated before the operator sees it: 10 * 2.9 gives 20, and 2 < 2.5
    // compares 2 with 2 and gives 0.
    template <class Op> static bool binIF(M& m, const R& r) {
        return iA(m, r) = Op::i(iA(m, r), scriptToInt(fB(m, r))), next(m);
    }

    // Passes arguments from the two register banks to an object method. Letter 0 of the type
    // string is the result and the arguments start at letter 1. With types "IFIF", A = 2 and B =
    // 4, the arguments come from float register 2, int register 4 and float register 3, and the
    // result goes to int register 4.
    static bool callMethod(M& m, const R& r) {
        auto* method = static_cast<AM_AudioObjectMethod*>(r.operand.p);
        // Called for its side effect: it refreshes the method's index values, which the target
        // number below is taken from. The operand is read both as a method and as an accessor, so
        // both must lie at the same address.
        accessor(m, r);
        // Each bank has its own counter, so an argument of one type does not use up a register of
        // the other.
        int f = r.registerA, i = r.registerB;
        for (int k = 1; k < method->argumentCount && k < AM_AudioObjectMethod::kMaxArguments; ++k) {
            const char letter = method->argumentTypes[k];
            if (letter == 'F') {
                method->arguments[k] =
                    std::bit_cast<std::int32_t>(m.floatRegisters[f++ & (M::kRegisterFile - 1)]);
            } else if (letter == 'I' || letter == 'f' || letter == 'i') {
                // The int slots carry floats as raw bits, as in the branch above; here the
                // register content is copied unchanged. The lower-case letters also take their
                // value from the int bank.
                method->arguments[k] = m.intRegisters[i++ & (M::kRegisterFile - 1)];
            } else {
                AM_printMessage("ERROR: unknown ObjFunc Attribute '%c' on execution\n", letter);
            }
        }
        // Must follow the accessor call, which has just written the level-0 index, and precede the
        // call that uses the target.
        method->targetNumber = method->indexValues[0];
        const char result = method->argumentTypes[0];
        AM_printMessage("exectuting inst_objectFunc f: %d, i: %d, mode = '%c'\n", r.registerA, r.registerB,
                        result);
        // The result letter decides both which call is made and which bank receives the value:
        // float register A or int register B. Any other letter makes no call and leaves the
        // registers alone.
        if (result == 'F')
            fA(m, r) = method->callFloat();
        else if (result == 'I')
            m.intRegisters[r.registerB] = method->call();
        return next(m);
    }

    // Built-ins: arguments in float registers from A (ints from B), result in float register A.
    static float fArg(M& m, const R& r, int k) { return m.floatRegisters[r.registerA + k]; }
    // The function is a template argument, so each built-in gets a handler of its own with the
    // common handler signature and the record need not carry a function pointer.
    template <float (*F)(float)> static bool unary(M& m, const R& r) {
        return fA(m, r) = F(fArg(m, r, 0)), next(m);
    }
    // Arguments lie in consecutive float registers. With A = 3, max reads registers 3 and 4 and
    // leaves its result in 3.
    template <float (*F)(float, float)> static bool binary(M& m, const R& r) {
        return fA(m, r) = F(fArg(m, r, 0), fArg(m, r, 1)), next(m);
    }
    // Prints its arguments in signature order, "FIFIIF" after the result letter, taking three
    // floats from A on and three ints from B on. It writes no register, so the float result is
    // simply the first argument.
    static bool paramTest(M& m, const R& r) {
        const std::int32_t* i = m.intRegisters + r.registerB;
        AM_printMessage("paramTest( %.2f, %d, %.2f, %d, %d, %.2f )\n", fArg(m, r, 0), i[0], fArg(m, r, 1),
                        i[1], i[2], fArg(m, r, 2));
        return next(m);
    }
};

namespace {

using Ops = AM_ScriptOps;

// The wrappers from here on have exactly the float signatures that the unary and binary templates
// accept as a compile-time argument.
float scriptAbs(float x) {
    return std::fabs(x);
}
float scriptAtan(float x) {
    return std::atan(x);
}
float scriptCos(float x) {
    return std::cos(x);
}
// The range is symmetric around zero: clamp(5, 2) gives 2 and clamp(-5, 2) gives -2. A NaN input
// gives the limit, because fmin ignores a NaN operand.
float scriptClamp(float x, float limit) {
    return std::fmax(-limit, std::fmin(limit, x));
}
float scriptLn(float x) {
    return std::log(x);
}
// Divides by ln 2 through a constant factor. As with ln, an input of 0 gives minus infinity and a
// negative one gives NaN.
float scriptLog2(float x) {
    return std::log(x) * (1.0f / 0.6931471805599453f);
}
float scriptLog10(float x) {
    return std::log(x) * (1.0f / 2.302585092994046f);
}
// If one operand is NaN, fmax returns the other; fmin below behaves the same way.
float scriptMax(float a, float b) {
    return std::fmax(a, b);
}
float scriptMin(float a, float b) {
    return std::fmin(a, b);
}
float scriptPow(float a, float b) {
    return std::pow(a, b);
}
// Two to the power x, not the square: pow2(3) gives 8.
float scriptPow2(float x) {
    return std::exp2(x);
}
// Scales one draw to the range, so rand(2, 4) with a draw of 0.25 gives 2.5. Equal bounds return
// that bound but still advance the shared generator.
float scriptRand(float lo, float hi) {
    return lo + (hi - lo) * AM_nextScriptRandom();
}
float scriptSin(float x) {
    return std::sin(x);
}
// A negative input gives 0 instead of NaN, and so does NaN itself, since fmax picks the 0.
float scriptSqrt(float x) {
    return std::sqrt(std::fmax(0.0f, x));
}
float scriptTan(float x) {
    return std::tan(x);
}
float scriptTanh(float x) {
    return std::tanh(x);
}

// Ends with "!", where lookup stops.
const AM_FunctionEntry kScriptBuiltIns[] = {
    {"abs", "FF", 2, &Ops::unary<scriptAbs>, nullptr},
    {"atan", "FF", 2, &Ops::unary<scriptAtan>, nullptr},
    {"cos", "FF", 2, &Ops::unary<scriptCos>, nullptr},
    {"clamp", "FFF", 3, &Ops::binary<scriptClamp>, nullptr},
    {"ln", "FF", 2, &Ops::unary<scriptLn>, nullptr},
    {"log2", "FF", 2, &Ops::unary<scriptLog2>, nullptr},
    {"log10", "FF", 2, &Ops::unary<scriptLog10>, nullptr},
    {"max", "FFF", 3, &Ops::binary<scriptMax>, nullptr},
    {"min", "FFF", 3, &Ops::binary<scriptMin>, nullptr},
    {"pow", "FFF", 3, &Ops::binary<scriptPow>, nullptr},
    {"pow2", "FF", 2, &Ops::unary<scriptPow2>, nullptr},
    {"rand", "FFF", 3, &Ops::binary<scriptRand>, nullptr},
    {"sin", "FF", 2, &Ops::unary<scriptSin>, nullptr},
    {"sqrt", "FF", 2, &Ops::unary<scriptSqrt>, nullptr},
    {"tan", "FF", 2, &Ops::unary<scriptTan>, nullptr},
    {"tanh", "FF", 2, &Ops::unary<scriptTanh>, nullptr},
    {"paramTest", "FFIFIIF", 7, &Ops::paramTest, nullptr},
    {"!", "", 0, nullptr, nullptr},
};
// The subtraction leaves out the closing "!" entry, which has no handler and must not be found or
// counted as a function.
constexpr int kScriptBuiltInCount = static_cast<int>(sizeof kScriptBuiltIns / sizeof kScriptBuiltIns[0]) - 1;

using namespace AM_ScriptOp;

// Describes every opcode at the index equal to its number. The constructor fills it in one pass,
// and its order matters where later entries copy handlers from earlier ones.
struct OpcodeTable {
    std::array<AM_Opcode, Count> entries{};

    // Setting an opcode again replaces its entry. The name is copied into the fixed buffer and cut
    // to 31 characters if longer.
    void set(int op, std::int32_t kind, std::int32_t binary, std::int32_t level, AM_ScriptHandler handler,
             const char* name) {
        AM_Opcode& e = entries[static_cast<std::size_t>(op)];
        e.opcode = op;
        e.kind = kind;
        e.binary = binary;
        e.level = level;
        e.handler = handler;
        std::snprintf(e.name, sizeof e.name, "%s", name);
    }
    // Four variants from op on, named by pattern with the operator text: "f*f", "i*i", "f*i", "i*f".
    template <class Op>
    void four(int op, std::int32_t kind, std::int32_t level, const char* text, bool spaced) {
        // The order of the type pairs must match the handlers below and the opcode numbering. Mul
        // is 41, so 41 is "f*f", 42 "i*i", 43 "f*i" and 44 "i*f", and Div follows at 45.
        static const char* const kTypes[4][2] = {{"f", "f"}, {"i", "i"}, {"f", "i"}, {"i", "f"}};
        const AM_ScriptHandler handlers[4] = {&Ops::binFF<Op>, &Ops::binII<Op>, &Ops::binFI<Op>,
                                              &Ops::binIF<Op>};
        for (int v = 0; v < 4; ++v) {
            char name[32];
            std::snprintf(name, sizeof name, spaced ? "%s %s %s" : "%s%s%s", kTypes[v][0], text,
                          kTypes[v][1]);
            set(op + v, kind, 1, level, handlers[v], name);
        }
    }

    // Entries set with a null handler, such as stop, done and the two result markers, have nothing
    // to execute.
    OpcodeTable() {
        set(EndOfLine, kControl, 0, kControlLevel, &Ops::endOfLine, "end of line");
        set(Stop, kControl, 0, kControlLevel, nullptr, "stop");
        set(Nop, kControl, 0, kControlLevel, &Ops::nop, "nop");
        set(Jump, kControl, 0, kControlLevel, &Ops::jump, "Jump");
        set(Branch, kControl, 0, kControlLevel, &Ops::jump, "branch");
        set(BranchTrue, kControl, 0, kControlLevel, &Ops::branchTrue, "branch equal/true");
        set(BranchFalse, kControl, 0, kControlLevel, &Ops::branchFalse, "branch not equal/false");
        set(JSR, kControl, 0, kControlLevel, &Ops::callScript, "JSR");
        set(RTS, kControl, 0, kControlLevel, &Ops::returnFromScript, "RTS");
        // Both lists follow the opcode numbers from LoadF on: position 4 is opcode 13, the float
        // constant. Inserting an entry here without renumbering the opcodes would shift every load
        // after it.
        const char* loads[] = {"Load f",  "Load I",  "Load f[i]",  "Load i[i]",
                               "Load #f", "Load #i", "Load Obj f", "Load Obj I"};
        const AM_ScriptHandler loadHandlers[] = {&Ops::loadF,    &Ops::loadI,      &Ops::loadFA,
                                                 &Ops::loadIA,   &Ops::loadConstF, &Ops::loadConstI,
                                                 &Ops::loadObjF, &Ops::loadObjI};
        for (int k = 0; k < 8; ++k)
            set(LoadF + k, kValue, 0, kAccess, loadHandlers[k], loads[k]);
        // The stores follow StoreF in the same way, but there are only six because a constant
        // cannot be stored to.
        const char* stores[] = {"Store f",    "Store i",     "Store f[i]",
                                "Store i[i]", "Store Obj f", "Store Obj i"};
        const AM_ScriptHandler storeHandlers[] = {&Ops::storeF,  &Ops::storeI,    &Ops::storeFA,
                                                  &Ops::storeIA, &Ops::storeObjF, &Ops::storeObjI};
        for (int k = 0; k < 6; ++k)
            set(StoreF + k, kStore, 0, kAccess, storeHandlers[k], stores[k]);
        set(Result, kControl, 0, kMarker, nullptr, "ix->ix(result)");
        set(ArgumentResult, kControl, 0, kMarker, nullptr, "ix->ix(result(ix))");
        set(IncF, kInPlace, 0, kPrefix, &Ops::incF, "++f");
        set(IncI, kInPlace, 0, kPrefix, &Ops::incI, "++i");
        set(DecF, kInPlace, 0, kPrefix, &Ops::decF, "--f");
        set(DecI, kInPlace, 0, kPrefix, &Ops::decI, "--i");
        set(NegF, kValue, 0, kPrefix, &Ops::negF, "-f");
        set(NegI, kValue, 0, kPrefix, &Ops::negI, "-i");
        set(NotF, kValue, 0, kPrefix, &Ops::notF, "!f");
        set(NotI, kValue, 0, kPrefix, &Ops::notI, "!i");
        set(InvF, kValue, 0, kPrefix, &Ops::invF, "~f");
        set(InvI, kValue, 0, kPrefix, &Ops::invI, "~i");
        set(ArrayF, kValue, 0, kAccess, &Ops::endChain, "&f[0]->ix");
        set(ArrayI, kValue, 0, kAccess, &Ops::endChain, "&i[0]->ix");
        set(MoveFF, kValue, 0, kAccess, &Ops::moveFF, "f<-f");
        set(MoveII, kValue, 0, kAccess, &Ops::moveII, "i<-i");
        set(MoveFI, kValue, 0, kAccess, &Ops::moveFI, "f<-i");
        set(MoveIF, kValue, 0, kAccess, &Ops::moveIF, "i<-f");
        four<OpMul>(Mul, kValue, kMultiplicative, "*", false);
        four<OpDiv>(Div, kValue, kMultiplicative, "/", false);
        // Remainder, shifts and bitwise operators go through ViaInt, so they also accept float
        // operands.
        four<ViaInt<IntMod>>(Mod, kValue, kMultiplicative, "mod", true);
        four<OpAdd>(Add, kValue, kAdditive, "+", false);
        four<OpSub>(Sub, kValue, kAdditive, "-", false);
        four<ViaInt<IntShl>>(Shl, kValue, kShift, "<<", false);
        four<ViaInt<IntShr>>(Shr, kValue, kShift, ">>", false);
        // All six comparisons share one level, unlike in C, where == and != bind more loosely than
        // < and >.
        four<OpLess>(Less, kValue, kComparison, "<", false);
        four<OpLessEqual>(LessEqual, kValue, kComparison, "<=", false);
        four<OpGreater>(Greater, kValue, kComparison, ">", false);
        four<OpGreaterEqual>(GreaterEqual, kValue, kComparison, ">=", false);
        four<OpEqual>(Equal, kValue, kComparison, "==", false);
        four<OpNotEqual>(NotEqual, kValue, kComparison, "!=", false);
        // These three share one level, and && and || share the next, so C's ranking within each
        // group does not apply.
        four<ViaInt<IntAnd>>(And, kValue, kBitwise, "&", true);
        four<ViaInt<IntXor>>(Xor, kValue, kBitwise, "^", true);
        four<ViaInt<IntOr>>(Or, kValue, kBitwise, "|", true);
        four<OpLogicalAnd>(LogicalAnd, kValue, kLogical, "&&", true);
        four<OpLogicalOr>(LogicalOr, kValue, kLogical, "||", true);
        // Both halves of the conditional operator run as nop, so these records choose nothing
        // themselves when executed.
        for (int v = 0; v < 4; ++v) {
            static const char* const q[4] = {"f ? f", "i ? i", "f ? i", "i ? f"};
            static const char* const c[4] = {"f : f", "i : i", "f : i", "i : f"};
            set(Conditional + v, kValue, 1, kConditionalLevel, &Ops::nop, q[v]);
            set(Colon + v, kValue, 1, kConditionalLevel, &Ops::nop, c[v]);
        }
        set(PostInc, kInPlace, 0, kPostfix, &Ops::incF, "f ++");
        set(PostInc + 1, kInPlace, 0, kPostfix, &Ops::incI, "i ++");
        set(PostDec, kInPlace, 0, kPostfix, &Ops::decF, "f --");
        set(PostDec + 1, kInPlace, 0, kPostfix, &Ops::decI, "i --");
        set(Assign, kStore, 1, kAssignment, &Ops::moveFF, "f = f");
        set(Assign + 1, kStore, 1, kAssignment, &Ops::moveII, "i = i");
        set(Assign + 2, kStore, 1, kAssignment, &Ops::moveFI, "f = i");
        set(Assign + 3, kStore, 1, kAssignment, &Ops::moveIF, "i = f");
        // Compound assignments run the plain operator's handlers; the compiler adds the store.
        const struct {
            int op;
            // First variant of the plain operator. Its four entries must already be set, because
            // the loop copies their handlers out of the table. For example, AddAssign + 2 is 131,
            // "f += i", and takes the handler of Add + 2, which is 55.
            int plain;
            const char* text;
        } compounds[] = {{AddAssign, Add, "+="}, {SubAssign, Sub, "-="},   {MulAssign, Mul, "*="},
                         {DivAssign, Div, "/="}, {ModAssign, Mod, "mod="}, {AndAssign, And, "&="},
                         {OrAssign, Or, "|="},   {XorAssign, Xor, "^="},   {ShlAssign, Shl, "<<="},
                         {ShrAssign, Shr, ">>="}};
        static const char* const kTypes[4][2] = {{"f", "f"}, {"i", "i"}, {"f", "i"}, {"i", "f"}};
        for (const auto& c : compounds)
            for (int v = 0; v < 4; ++v) {
                char name[32];
                std::snprintf(name, sizeof name, "%s %s %s", kTypes[v][0], c.text, kTypes[v][1]);
                set(c.op + v, kCompound, 1, kAssignment,
                    entries[static_cast<std::size_t>(c.plain + v)].handler, name);
            }
        set(CallF, kValue, 0, kAccess, &Ops::callScript, "f()");
        set(CallI, kValue, 0, kAccess, &Ops::callScript, "i()");
        set(CallObjF, kValue, 0, kAccess, &Ops::callMethod, "f callObj()");
        set(CallObjI, kValue, 0, kAccess, &Ops::callMethod, "i callObj()");
        set(Done, kControl, 0, kMarker, nullptr, "done");
    }
};

// Built on the first call, with initialisation that C++ makes thread-safe, and constant
// afterwards. Being a local static, it also works when called during the static initialisation of
// another source file.
const OpcodeTable& opcodeTable() {
    static const OpcodeTable t;
    return t;
}

} // namespace

const AM_Opcode& AM_scriptOpcode(std::int32_t opcode) {
    // Falls back to an entry that has a handler and does nothing, so callers get a valid reference
    // for any number, including negative ones.
    if (opcode < 0 || opcode >= Count) return opcodeTable().entries[Nop];
    return opcodeTable().entries[static_cast<std::size_t>(opcode)];
}

// Linear search with an exact, case-sensitive match. The returned entry lives in a static table,
// so the caller must not free it.
const AM_FunctionEntry* AM_findBuiltInFunction(const char* name) {
    if (!name) return nullptr;
    for (int k = 0; k < kScriptBuiltInCount; ++k)
        if (std::strcmp(kScriptBuiltIns[k].name, name) == 0) return &kScriptBuiltIns[k];
    return nullptr;
}

const AM_FunctionEntry* AM_builtInFunctions(int& count) {
    count = kScriptBuiltInCount;
    return kScriptBuiltIns;
}

// AM_ScriptOps is defined only in this source file, so other code obtains the handler here. It is
// the same one the table holds for JSR, CallF and CallI.
AM_ScriptHandler AM_scriptCallHandler() {
    return &AM_ScriptOps::callScript;
}
