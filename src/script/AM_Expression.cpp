// Recursive-descent formula compiler, constant folding and the tree evaluator.
#include "script/AM_Expression.h"

#include "foundation/AM_NumberText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Expression {
namespace {

using Node = AM_ExpressionNode;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kU32Max = 4294967295.0;

// Formulas come from soundsets and scripts: these bound the recursion of parsing (nesting of
// parentheses and one-argument functions) and the tree's size, hence the evaluator's recursion.
constexpr int kMaxNesting = 200;
constexpr int kMaxNodes = 4096;

using F0 = double (*)();
using F1 = double (*)(double);
using F2 = double (*)(double, double);
using F3 = double (*)(double, double, double);
using F4 = double (*)(double, double, double, double);
using F5 = double (*)(double, double, double, double, double);
using F6 = double (*)(double, double, double, double, double, double);
using F7 = double (*)(double, double, double, double, double, double, double);
using C0 = double (*)(void*);
using C1 = double (*)(void*, double);
using C2 = double (*)(void*, double, double);
using C3 = double (*)(void*, double, double, double);
using C4 = double (*)(void*, double, double, double, double);
using C5 = double (*)(void*, double, double, double, double, double);
using C6 = double (*)(void*, double, double, double, double, double, double);
using C7 = double (*)(void*, double, double, double, double, double, double, double);

// Erases the signature so that nodes, bindings and built-ins can share one address field. The type
// code is then the only record of the signature, and as() must get back exactly the pointer type
// that it implies.
template <typename F> const void* routine(F f) {
    return reinterpret_cast<const void*>(f);
}
template <typename F> F as(const void* p) {
    return reinterpret_cast<F>(const_cast<void*>(p));
}

// Drops the kPure bit: 0x2A (pure, two arguments) gives 10, which is kFunction0 + 2.
int kindOf(std::int32_t type) {
    return type & 0x1F;
}
bool isFunction(std::int32_t type) {
    return kindOf(type) >= 8 && kindOf(type) < 16;
}
bool isClosure(std::int32_t type) {
    return kindOf(type) >= 16 && kindOf(type) < 24;
}
// Both function ranges start at a multiple of 8, so the low three bits are the argument count: 10
// & 7 = 2 for a function, 19 & 7 = 3 for a closure. Variables and constants have none.
int arityOf(std::int32_t type) {
    return (isFunction(type) || isClosure(type)) ? (type & 7) : 0;
}

// --- built-ins -------------------------------------------------------------------------------

double fAbs(double x) {
    return std::fabs(x);
}
double fAcos(double x) {
    return std::acos(x);
}
double fAsin(double x) {
    return std::asin(x);
}
double fAtan(double x) {
    return std::atan(x);
}
double fAtan2(double y, double x) {
    return std::atan2(y, x);
}
double fCeil(double x) {
    return std::ceil(x);
}
double fCos(double x) {
    return std::cos(x);
}
double fCosh(double x) {
    return std::cosh(x);
}
double fExp(double x) {
    return std::exp(x);
}
double fFloor(double x) {
    return std::floor(x);
}
double fLn(double x) {
    return std::log(x);
}
double fLog10(double x) {
    return std::log10(x);
}
double fSin(double x) {
    return std::sin(x);
}
double fSinh(double x) {
    return std::sinh(x);
}
double fSqrt(double x) {
    return std::sqrt(x);
}
double fTan(double x) {
    return std::tan(x);
}
double fTanh(double x) {
    return std::tanh(x);
}
double fPow(double x, double y) {
    return std::pow(x, y);
}
double fE() {
    return 2.718281828459045;
}
double fPi() {
    return 3.141592653589793;
}
// The factor is ln(10) / 20, so 0 dB gives 1 and 20 dB gives 10.
double fDbLin(double x) {
    return std::exp(x * 0.11512925464970228);
}
double fLinDb(double x) {
    // 10^-7.5: anything at or below is reported as -150 dB (also 0, avoiding ln 0).
    if (x <= std::exp(-17.269388197455342)) return -150.0;
    // 20 / ln(10), the inverse of the factor in fDbLin: an input of 10 gives 20 dB.
    return std::log(x) * 8.685889638065037;
}
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
double fRound(double x) {
    return std::floor(x + 0.5);
}
// Measured from the floor, so negative input gives a positive fraction: -0.25 gives 0.75.
double fFrac(double x) {
    return x - std::floor(x);
}
double fSelect(double c, double a, double b) {
    return c != 0.0 ? a : b;
} // NaN counts as true
// Zero counts as positive, and NaN gives 1 as well because the comparison is false.
double fSign(double x) {
    return x < 0.0 ? -1.0 : 1.0;
}

// Factorial and combinatorics in unsigned 32-bit arithmetic: infinity once a result passes 2^32 - 1.
double fFac(double a) {
    if (std::isnan(a) || a < 0.0) return kNaN;
    if (a > kU32Max) return kInf;
    // The fraction is cut off: 4.7 is treated as 4 and gives 24. The range tests above must come
    // first, since converting NaN or an out-of-range double is undefined.
    const auto ua = static_cast<std::uint64_t>(a);
    std::uint64_t result = 1;
    for (std::uint64_t i = 2; i <= ua; ++i) {
        // Tested by division before multiplying, so the product cannot pass the limit. 12! =
        // 479001600 fits, but at i = 13 the limit is 330382099 and the result is infinity; even a
        // huge argument therefore ends the loop by then.
        if (result > static_cast<std::uint64_t>(kU32Max) / i) return kInf;
        result *= i;
    }
    return static_cast<double>(result);
}
double fNcr(double n, double r) {
    if (std::isnan(n) || std::isnan(r) || n < 0.0 || r < 0.0 || n < r) return kNaN;
    if (n > kU32Max || r > kU32Max) return kInf;
    const auto un = static_cast<std::uint64_t>(n);
    auto ur = static_cast<std::uint64_t>(r);
    // C(n, r) equals C(n, n - r), so the shorter loop is taken: ncr(10, 8) runs 2 steps instead of
    // 8.
    if (ur > un / 2) ur = un - ur;
    std::uint64_t result = 1;
    for (std::uint64_t i = 1; i <= ur; ++i) {
        const std::uint64_t m = un - ur + i;
        if (result > static_cast<std::uint64_t>(kU32Max) / m) return kInf;
        // Multiplying before dividing keeps the division exact, because the result after step i is
        // C(un - ur + i, i). For ncr(5, 2): 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
        result = result * m / i;
    }
    return static_cast<double>(result);
}
// Ordered selections are the combinations times the orders of r items: npr(5, 2) = 10 * 2 = 20. A
// NaN from fNcr carries through.
double fNpr(double n, double r) {
    return fNcr(n, r) * fFac(r);
}

// Operators.
double opAdd(double a, double b) {
    return a + b;
}
double opSub(double a, double b) {
    return a - b;
}
double opMul(double a, double b) {
    return a * b;
}
double opDiv(double a, double b) {
    return a / b;
}
// The result takes the sign of the left operand: -7 % 3 is -1.
double opMod(double a, double b) {
    return std::fmod(a, b);
}
// Comparisons yield 1 or 0 as plain doubles, so they can feed arithmetic or select. With a NaN
// operand they give 0, except opNe, which gives 1.
double opLt(double a, double b) {
    return a < b ? 1.0 : 0.0;
}
double opLe(double a, double b) {
    return a <= b ? 1.0 : 0.0;
}
double opGt(double a, double b) {
    return a > b ? 1.0 : 0.0;
}
double opGe(double a, double b) {
    return a >= b ? 1.0 : 0.0;
}
double opEq(double a, double b) {
    return a == b ? 1.0 : 0.0;
}
double opNe(double a, double b) {
    return a != b ? 1.0 : 0.0;
}
// Only the right value survives, but evaluate() computes both parameters first, so a closure on
// the left is still called.
double opComma(double, double b) {
    return b;
}
double opNegate(double a) {
    return -a;
}

// A table row in the same address and type form as Binding. It has no context because the table
// holds plain functions, not closures.
struct Builtin {
    const char* name;
    const void* address;
    std::int32_t type;
};

constexpr std::int32_t P0 = kFunction0 | kPure;
constexpr std::int32_t P1 = (kFunction0 + 1) | kPure;
constexpr std::int32_t P2 = (kFunction0 + 2) | kPure;
constexpr std::int32_t P3 = (kFunction0 + 3) | kPure;

// Sorted by name for the binary search.
const Builtin kBuiltins[] = {
    {"abs", routine(&fAbs), P1},     {"acos", routine(&fAcos), P1},   {"asin", routine(&fAsin), P1},
    {"atan", routine(&fAtan), P1},   {"atan2", routine(&fAtan2), P2}, {"ceil", routine(&fCeil), P1},
    {"cos", routine(&fCos), P1},     {"cosh", routine(&fCosh), P1},   {"db_lin", routine(&fDbLin), P1},
    {"e", routine(&fE), P0},         {"exp", routine(&fExp), P1},     {"fac", routine(&fFac), P1},
    {"floor", routine(&fFloor), P1}, {"frac", routine(&fFrac), P1},   {"lin_db", routine(&fLinDb), P1},
    {"ln", routine(&fLn), P1},       {"log", routine(&fLn), P1},      {"log10", routine(&fLog10), P1},
    {"ncr", routine(&fNcr), P2},     {"npr", routine(&fNpr), P2},     {"pi", routine(&fPi), P0},
    {"pow", routine(&fPow), P2},     {"round", routine(&fRound), P1}, {"select", routine(&fSelect), P3},
    {"sign", routine(&fSign), P1},   {"sin", routine(&fSin), P1},     {"sinh", routine(&fSinh), P1},
    {"sqrt", routine(&fSqrt), P1},   {"tan", routine(&fTan), P1},     {"tanh", routine(&fTanh), P1},
};

// The lower bound is just the first row not below the name, so equality must be checked: "co"
// lands on "cos" and is rejected. A new row has to keep the table in order, or lookups will miss
// names.
const Builtin* findBuiltin(std::string_view name) {
    const auto* end = std::end(kBuiltins);
    const auto* it =
        std::lower_bound(std::begin(kBuiltins), end, name,
                         [](const Builtin& b, std::string_view n) { return std::string_view(b.name) < n; });
    return (it != end && std::string_view(it->name) == name) ? it : nullptr;
}

// --- lexer and parser ------------------------------------------------------------------------

enum class Tok { End, Error, Separator, Open, Close, Number, Variable, Function, Infix };
// Tells the parsing functions which operators belong to their level. Precedence comes from how
// those functions call one another, not from the order of these values.
enum class OpClass { Sum, Term, Power, Compare };

// State of one compile() run: the text position, a single token of lookahead with its payload, the
// first error and the limit counters. "next" already points past the current token. The payload
// fields are not reset between tokens, so they are meaningful only for the token type that set
// them.
struct Parser {
    const char* start = nullptr;
    const char* next = nullptr;
    const Binding* bindings = nullptr;
    int bindingCount = 0;

    Tok type = Tok::End;
    double value = 0.0;
    const void* address = nullptr;
    std::int32_t fnType = 0;
    void* context = nullptr;
    OpClass opClass = OpClass::Sum;
    F2 op = nullptr;

    bool failed = false;
    int errorPosition = 0;
    int nesting = 0;
    int nodes = 0;
};

// Digits and underscores count only inside a name; nextToken() starts one at a lowercase letter
// alone.
bool isName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Scans the number by hand to find where it ends, gathering the accepted characters in a string
// for the conversion. The digits before or after the point may be absent, as in ".5" or "5.".
void readNumber(Parser& p) {
    std::string text;
    const char* s = p.next;
    while (isDigit(*s))
        text += *s++;
    if (*s == '.') {
        text += *s++;
        while (isDigit(*s))
            text += *s++;
    }
    if (*s == 'e' || *s == 'E') {
        ++s;
        std::string exponent;
        if (*s == '-') {
            exponent += '-';
            ++s;
        }
        const bool hasDigits = isDigit(*s);
        while (isDigit(*s))
            exponent += *s++;
        if (hasDigits) text += 'e' + exponent; // "e" without digits multiplies by 1
    }
    p.next = s;
    double d = 0.0; // stays 0 for a lone "."
    AM_NumberText::parseDouble(text, d);
    // Read in double, stored with single precision (values above the float range become infinity).
    p.value = d > FLT_MAX ? kInf : static_cast<double>(static_cast<float>(d));
    p.type = Tok::Number;
}

// Takes the longest run of name characters and looks through the caller's bindings before the
// built-ins, so the first binding of that name wins. Unknown names leave the Error type set here.
// So does a matching variable or function without an address: it returns without trying the
// built-ins.
void readName(Parser& p) {
    const char* s = p.next;
    while (isName(*s))
        ++s;
    const std::string_view name(p.next, static_cast<std::size_t>(s - p.next));
    p.next = s;
    p.type = Tok::Error;
    for (int i = 0; i < p.bindingCount; ++i) {
        const Binding& b = p.bindings[i];
        if (!b.name || name != b.name) continue;
        const int kind = kindOf(b.type);
        if (kind == kVariable) {
            if (!b.address) return;
            p.type = Tok::Variable;
            p.address = b.address;
        } else if (kind == kConstant) {
            // A bound constant is read once, now, and becomes a number in the tree. Later changes
            // to the double have no effect, unlike a variable, whose address is kept and read at
            // evaluation.
            p.type = Tok::Number;
            p.value = b.address ? *static_cast<const double*>(b.address) : 0.0;
        } else if (isFunction(b.type) || isClosure(b.type)) {
            if (!b.address) return;
            p.type = Tok::Function;
            p.address = b.address;
            p.fnType = b.type;
            p.context = b.context;
        }
        return;
    }
    if (const Builtin* b = findBuiltin(name)) {
        p.type = Tok::Function;
        p.address = b->address;
        p.fnType = b->type;
        // Clears what an earlier closure token may have left behind.
        p.context = nullptr;
    }
}

void setInfix(Parser& p, OpClass c, F2 f, int length) {
    p.type = Tok::Infix;
    p.opClass = c;
    p.op = f;
    p.next += length;
}

// Replaces the current token with the one at p.next and moves p.next past it. At the terminator it
// stays put, so repeated calls keep giving End.
void nextToken(Parser& p) {
    while (*p.next == ' ' || *p.next == '\t' || *p.next == '\n' || *p.next == '\r')
        ++p.next;
    const char c = *p.next;
    if (!c) {
        p.type = Tok::End;
        return;
    }
    if (isDigit(c) || c == '.') return readNumber(p);
    if (c >= 'a' && c <= 'z') return readName(p);
    // c is not the terminator here, so reading one character further stays within the string.
    const char c2 = p.next[1];
    switch (c) {
    case '+':
        return setInfix(p, OpClass::Sum, &opAdd, 1);
    case '-':
        return setInfix(p, OpClass::Sum, &opSub, 1);
    case '*':
        return setInfix(p, OpClass::Term, &opMul, 1);
    case '/':
        return setInfix(p, OpClass::Term, &opDiv, 1);
    case '%':
        return setInfix(p, OpClass::Term, &opMod, 1);
    case '^':
        return setInfix(p, OpClass::Power, &fPow, 1);
    case '<':
        return c2 == '=' ? setInfix(p, OpClass::Compare, &opLe, 2) : setInfix(p, OpClass::Compare, &opLt, 1);
    case '>':
        return c2 == '=' ? setInfix(p, OpClass::Compare, &opGe, 2) : setInfix(p, OpClass::Compare, &opGt, 1);
    case '=':
        // A lone "=" is no operator and drops to the error below, as does a lone "!".
        if (c2 == '=') return setInfix(p, OpClass::Compare, &opEq, 2);
        break;
    case '!':
        if (c2 == '=') return setInfix(p, OpClass::Compare, &opNe, 2);
        break;
    case ',':
        p.type = Tok::Separator;
        ++p.next;
        return;
    case '(':
        p.type = Tok::Open;
        ++p.next;
        return;
    case ')':
        p.type = Tok::Close;
        ++p.next;
        return;
    default:
        break;
    }
    p.type = Tok::Error;
    // Stepping over the bad character makes it count in the reported position.
    ++p.next;
}

// Keeps the first error only, since callers up the chain may fail again while unwinding. p.next is
// past the offending token: "2+*3" fails on "*" with position 3. An empty text would give 0 and is
// raised to 1. The null return lets callers write "return fail(p)".
Tree fail(Parser& p) {
    if (!p.failed) {
        p.failed = true;
        p.errorPosition = std::max(1, static_cast<int>(p.next - p.start));
    }
    return nullptr;
}

// The count never goes down during parsing. It also limits long flat formulas such as 1+1+1+...,
// whose tree grows deeper with each operator although the nesting counter stays low.
Tree makeNode(Parser& p, std::int32_t type) {
    if (++p.nodes > kMaxNodes) return fail(p);
    Tree n(new Node);
    n->type = type;
    return n;
}

// The arguments are released into the node only once it exists. If the node limit is hit, they
// still belong to the caller's Tree objects and are freed there. count must not exceed
// kMaxArguments.
Tree call(Parser& p, std::int32_t type, const void* address, void* context, Tree* args, int count) {
    Tree n = makeNode(p, type);
    if (!n) return nullptr;
    n->address = address;
    n->context = context;
    for (int i = 0; i < count; ++i)
        n->parameters[i] = args[i].release();
    return n;
}

// Operators become ordinary pure two-argument functions, so fold() and evaluate() need no special
// case for them.
Tree binary(Parser& p, F2 f, Tree a, Tree b) {
    Tree args[2] = {std::move(a), std::move(b)};
    return call(p, (kFunction0 + 2) | kPure, routine(f), nullptr, args, 2);
}

Tree negate(Parser& p, Tree a) {
    return call(p, (kFunction0 + 1) | kPure, routine(&opNegate), nullptr, &a, 1);
}

Tree list(Parser& p);
Tree sum(Parser& p);
Tree power(Parser& p, bool* negated);

// Lowers the counter on every way out of base(), including the early error returns.
struct NestingGuard {
    Parser& p;
    explicit NestingGuard(Parser& parser) : p(parser) { ++p.nesting; }
    ~NestingGuard() { --p.nesting; }
};

// Parses one operand; on success the current token is the one after it. The recursive paths of the
// grammar all come back through here, so this one nesting check bounds them.
Tree base(Parser& p) {
    NestingGuard guard(p);
    if (p.nesting > kMaxNesting) return fail(p);
    switch (p.type) {
    case Tok::Number: {
        Tree n = makeNode(p, kConstant);
        if (!n) return nullptr;
        n->value = p.value;
        nextToken(p);
        return n;
    }
    case Tok::Variable: {
        Tree n = makeNode(p, kVariable);
        if (!n) return nullptr;
        n->address = p.address;
        nextToken(p);
        return n;
    }
    case Tok::Function: {
        // The payload must be copied before nextToken() overwrites it with that of the next token.
        const std::int32_t type = p.fnType;
        const void* address = p.address;
        void* context = p.context;
        const int arity = arityOf(type);
        nextToken(p);
        // Parentheses are optional without arguments: "pi" and "pi()" are equal, but once opened
        // they must close at once.
        if (arity == 0) {
            if (p.type == Tok::Open) {
                nextToken(p);
                if (p.type != Tok::Close) return fail(p);
                nextToken(p);
            }
            return call(p, type, address, context, nullptr, 0);
        }
        if (arity == 1) {
            bool negated = false;
            // The argument is a signed base and stops before "^" or "*": sin x^2 is (sin x)^2. The
            // sign is applied inside the call, so sin -x is sin(-x).
            Tree arg = power(p, &negated);
            if (!arg) return nullptr;
            if (negated && !(arg = negate(p, std::move(arg)))) return nullptr;
            return call(p, type, address, context, &arg, 1);
        }
        if (p.type != Tok::Open) return fail(p);
        Tree args[kMaxArguments];
        for (int i = 0; i < arity; ++i) {
            // Steps over "(" in the first round and over the separator in later ones.
            nextToken(p);
            // Parsed with sum() rather than list(), so that a comma ends the argument instead of
            // acting as the comma operator. A comparison as an argument therefore needs its own
            // parentheses: select((a<b),1,2).
            args[i] = sum(p);
            if (!args[i]) return nullptr;
            if (i + 1 < arity && p.type != Tok::Separator) return fail(p);
        }
        // Also rejects surplus arguments: pow(1,2,3) stops at the second comma.
        if (p.type != Tok::Close) return fail(p);
        nextToken(p);
        return call(p, type, address, context, args, arity);
    }
    case Tok::Open: {
        nextToken(p);
        Tree inner = list(p);
        if (!inner) return nullptr;
        if (p.type != Tok::Close) return fail(p);
        nextToken(p);
        return inner;
    }
    default:
        return fail(p);
    }
}

// Unary signs, then a base. *negated tells an odd number of "-": the caller applies it, so that a
// leading minus can negate a whole power chain (-2^2 = -4) while (-2)^2 stays 4.
Tree power(Parser& p, bool* negated) {
    bool neg = false;
    while (p.type == Tok::Infix && p.opClass == OpClass::Sum) {
        // Only the parity matters: "--2" is 2 and "---2" is -2, while "+" is merely skipped.
        if (p.op == &opSub) neg = !neg;
        nextToken(p);
    }
    *negated = neg;
    return base(p);
}

// Parses a chain of powers. The sign of the first operand is held back until the chain is built,
// whereas the sign of a later operand goes with that operand at once: 2^-2 is 0.25.
Tree factor(Parser& p) {
    bool negated = false;
    Tree first = power(p, &negated);
    if (!first) return nullptr;
    if (p.type == Tok::Infix && p.opClass == OpClass::Power) {
        std::vector<Tree> operands;
        operands.push_back(std::move(first));
        while (p.type == Tok::Infix && p.opClass == OpClass::Power) {
            nextToken(p);
            bool neg = false;
            Tree t = power(p, &neg);
            if (!t) return nullptr;
            if (neg && !(t = negate(p, std::move(t)))) return nullptr;
            operands.push_back(std::move(t));
        }
        // Right to left: 2^3^2 is 2^9.
        Tree acc = std::move(operands.back());
        // Starts at the second to last operand, as the last is already in acc. For 2^3^2, i = 1
        // builds 3^2 and i = 0 builds 2^(3^2) = 512. Decrementing inside the test avoids wrapping
        // the unsigned index below 0.
        for (std::size_t i = operands.size() - 1; i-- > 0;) {
            acc = binary(p, &fPow, std::move(operands[i]), std::move(acc));
            if (!acc) return nullptr;
        }
        first = std::move(acc);
    }
    if (negated) return negate(p, std::move(first));
    return first;
}

// Shared loop of the left-associative levels: Operand parses the next tighter level, and what has
// been built so far becomes the left side of the next node. 8-3-2 is (8-3)-2 = 3.
template <OpClass C, Tree (*Operand)(Parser&)> Tree leftChain(Parser& p) {
    Tree ret = Operand(p);
    if (!ret) return nullptr;
    while (p.type == Tok::Infix && p.opClass == C) {
        // Saved now, because parsing the right side overwrites p.op.
        const F2 op = p.op;
        nextToken(p);
        Tree rhs = Operand(p);
        if (!rhs) return nullptr;
        ret = binary(p, op, std::move(ret), std::move(rhs));
        if (!ret) return nullptr;
    }
    return ret;
}

Tree term(Parser& p) {
    return leftChain<OpClass::Term, &factor>(p);
}
Tree sum(Parser& p) {
    return leftChain<OpClass::Sum, &term>(p);
}
// Comparisons chain from the left on their 1 or 0 results: 3>2>1 is 1>1, which gives 0.
Tree comparison(Parser& p) {
    return leftChain<OpClass::Compare, &sum>(p);
}

// The loosest level, used for the whole formula and inside parentheses, where commas are
// operators: (1,2,3) has the value 3.
Tree list(Parser& p) {
    Tree ret = comparison(p);
    if (!ret) return nullptr;
    while (p.type == Tok::Separator) {
        nextToken(p);
        Tree rhs = comparison(p);
        if (!rhs) return nullptr;
        ret = binary(p, &opComma, std::move(ret), std::move(rhs));
        if (!ret) return nullptr;
    }
    return ret;
}

// Bottom up: a pure function whose parameters are all constants becomes a constant.
void fold(Node* n) {
    if (!isFunction(n->type) && !isClosure(n->type)) return;
    const int arity = arityOf(n->type);
    bool allConstant = true;
    for (int i = 0; i < arity; ++i) {
        // Parameters are folded first even if this node has to stay: in 2*3+x the product becomes
        // 6 and the sum remains.
        fold(n->parameters[i]);
        if (kindOf(n->parameters[i]->type) != kConstant) allConstant = false;
    }
    // With no parameters allConstant stays true, so pi and e fold as well. A caller's function
    // without kPure is kept and called at each evaluation.
    if (!(n->type & kPure) || !allConstant) return;
    // Must run before the parameters are freed, as it reads them.
    const double v = evaluate(n);
    for (int i = 0; i < arity; ++i) {
        freeTree(n->parameters[i]);
        // freeTree() visits all parameter slots whatever the node type, so a pointer left here
        // would be deleted twice.
        n->parameters[i] = nullptr;
    }
    n->type = kConstant;
    n->value = v;
    n->address = nullptr;
    n->context = nullptr;
}

} // namespace

// Runs the parser, then folds the result. Names are resolved during parsing; the tree keeps the
// bound addresses and contexts, so what they point to must stay alive as long as the tree. The
// caller owns the returned tree and releases it with freeTree().
AM_ExpressionNode* compile(const char* text, const Binding* bindings, int bindingCount, int* errorPosition) {
    if (errorPosition) *errorPosition = 0;
    if (!text) {
        if (errorPosition) *errorPosition = 1;
        return nullptr;
    }
    Parser p;
    p.start = p.next = text;
    p.bindings = bindings;
    p.bindingCount = bindings ? bindingCount : 0;
    nextToken(p);
    Tree root = list(p);
    // A valid formula must use up the whole text: "2 3" parses 2 and then fails on the leftover
    // number with position 3. Assigning the null result also frees the tree built so far.
    if (root && p.type != Tok::End) root = fail(p);
    if (!root) {
        if (errorPosition) *errorPosition = p.failed ? p.errorPosition : 1;
        return nullptr;
    }
    fold(root.get());
    return root.release();
}

// Works depth first: parameters are computed from left to right, then the routine is called with
// their values. Variables are read through their address on each call, so a changed double shows
// in the next evaluation without compiling again.
double evaluate(const AM_ExpressionNode* n) {
    if (!n) return kNaN;
    const int kind = kindOf(n->type);
    if (kind == kConstant) return n->value;
    if (kind == kVariable) return *static_cast<const double*>(n->address);
    if (!isFunction(n->type) && !isClosure(n->type)) return kNaN;
    double a[kMaxArguments] = {};
    const int arity = arityOf(n->type);
    for (int i = 0; i < arity; ++i)
        a[i] = evaluate(n->parameters[i]);
    const void* f = n->address;
    if (isFunction(n->type)) {
        switch (arity) {
        case 0:
            return as<F0>(f)();
        case 1:
            return as<F1>(f)(a[0]);
        case 2:
            return as<F2>(f)(a[0], a[1]);
        case 3:
            return as<F3>(f)(a[0], a[1], a[2]);
        case 4:
            return as<F4>(f)(a[0], a[1], a[2], a[3]);
        case 5:
            return as<F5>(f)(a[0], a[1], a[2], a[3], a[4]);
        case 6:
            return as<F6>(f)(a[0], a[1], a[2], a[3], a[4], a[5]);
        // arityOf() yields 0 to 7, so only 7 is left for the default here and in the closure
        // switch below.
        default:
            return as<F7>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        }
    }
    // What remains is a closure, whose routine takes the context before its arguments.
    void* c = n->context;
    switch (arity) {
    case 0:
        return as<C0>(f)(c);
    case 1:
        return as<C1>(f)(c, a[0]);
    case 2:
        return as<C2>(f)(c, a[0], a[1]);
    case 3:
        return as<C3>(f)(c, a[0], a[1], a[2]);
    case 4:
        return as<C4>(f)(c, a[0], a[1], a[2], a[3]);
    case 5:
        return as<C5>(f)(c, a[0], a[1], a[2], a[3], a[4]);
    case 6:
        return as<C6>(f)(c, a[0], a[1], a[2], a[3], a[4], a[5]);
    default:
        return as<C7>(f)(c, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
}

// Visits all seven slots instead of asking for the arity; unused ones are null and return at once.
// Children go before the node because their pointers are stored in it.
void freeTree(AM_ExpressionNode* n) {
    if (!n) return;
    for (AM_ExpressionNode* child : n->parameters)
        freeTree(child);
    delete n;
}

} // namespace AM_Expression
