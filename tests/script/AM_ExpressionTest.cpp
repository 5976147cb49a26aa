/*
 * Checks the expression compiler and evaluator from text to number. Most tests go through two
 * helpers: one compiles and evaluates, the other expects compilation to fail and returns the
 * reported position. The tables cover the grammar, the built-in functions, NaN results and error
 * positions, while the later tests cover nesting limits, bound variables and functions, and
 * constant folding. Bindings pass addresses to the compiler, so the bound objects must outlive the
 * compiled tree.
 */
#include "script/AM_Expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace AM_Expression;

// The expectation does not stop the test. After a failed compile evaluate gets null and returns
// NaN, so the caller's comparison fails as well.
double evalText(const char* text, const Binding* b = nullptr, int n = 0) {
    int pos = -1;
    Tree t(compile(text, b, n, &pos));
    EXPECT_TRUE(t) << text << " failed at " << pos;
    return evaluate(t.get());
}

// The position starts at 0 while the expected ones are at least 1, so a compile that reports
// nothing cannot pass.
int errorAt(const char* text, const Binding* b = nullptr, int n = 0) {
    int pos = 0;
    Tree t(compile(text, b, n, &pos));
    EXPECT_FALSE(t) << text;
    return pos;
}

// Marks results that do not fit unsigned 32-bit arithmetic: 13! is 6227020800, above 4294967295.
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(AM_Expression, EvaluatesTheGrammarAndBuiltIns) {
    struct Case {
        const char* text;
        double value;
    };
    // Some values tell two readings apart. "1e+5" is 1 + 5 = 6, as the exponent takes no plus.
    // "2^3^2" is 2^9 = 512, where grouping from the left would give 64. "round -2.5" gives -2, so
    // halves go upwards. For ncr(65536, 2) the product 65536 * 65535 = 4294901760 still fits in 32
    // bits and is then halved; 65537 * 65536 = 4295032832 does not.
    const Case cases[] = {
        // Numbers: no "+" in an exponent, an "e" without digits multiplies by 1, single precision.
        {"1e+5", 6.0},
        {"1e5", 100000.0},
        {"2.5e-1", 0.25},
        {"3e", 3.0},
        {"0.1", static_cast<double>(0.1f)},
        {".5", 0.5},
        {" \t1\r\n+ 2 ", 3.0},
        // Power from the right; a leading minus negates the whole chain, a parenthesised one does not.
        {"2^3^2", 512.0},
        {"-2^2", -4.0},
        {"(-2)^2", 4.0},
        {"2^-1", 0.5},
        {"--2", 2.0},
        {"-+-3", 3.0},
        {"2*3+4*5", 26.0},
        {"7 % 4", 3.0},
        {"10 - 4 - 3", 3.0},
        {"12 / 3 / 2", 2.0},
        // One-argument functions take a power.
        {"sin 0 + 1", 1.0},
        {"sqrt 4^2", 4.0},
        {"abs -3", 3.0},
        {"cos(0)", 1.0},
        {"pi", 3.141592653589793},
        {"pi()", 3.141592653589793},
        {"e", 2.718281828459045},
        {"atan2(1, 1)", 0.7853981633974483},
        {"pow(2, 10)", 1024.0},
        {"ln e", 1.0},
        {"log e", 1.0},
        {"log10 1000", 3.0},
        {"round 2.5", 3.0},
        {"round -2.5", -2.0},
        {"frac 2.25", 0.25},
        {"sign 0", 1.0},
        {"sign -0.5", -1.0},
        {"floor -1.5", -2.0},
        {"ceil 1.2", 2.0},
        // Comparisons and lists.
        {"1 < 2", 1.0},
        {"2 <= 1", 0.0},
        {"3 > 2 > 0", 1.0},
        {"1 == 1", 1.0},
        {"1 != 1", 0.0},
        {"1, 2", 2.0},
        {"select(1, 2, 3)", 2.0},
        {"select(0, 2, 3)", 3.0},
        {"select((1 < 2), 2, 3)", 2.0},
        // Factorials and combinatorics in unsigned 32-bit arithmetic.
        {"fac 0", 1.0},
        {"fac 12", 479001600.0},
        {"fac 12.9", 479001600.0},
        {"fac 13", kInf},
        {"fac 5000000000", kInf},
        {"ncr(5, 2)", 10.0},
        {"ncr(5, 5)", 1.0},
        {"ncr(0, 0)", 1.0},
        {"ncr(65536, 2)", 2147450880.0},
        {"ncr(65537, 2)", kInf}, // the running product passes 2^32 - 1 before the division
        {"ncr(5000000000, 1)", kInf},
        {"npr(5, 2)", 20.0},
        // Decibels.
        {"lin_db 0", -150.0},
        {"lin_db 1", 0.0},
        {"lin_db -1", -150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double v = evalText(c.text);
        // Infinities need an exact comparison, because inf - inf is NaN and EXPECT_NEAR would
        // fail. For finite values the tolerance is relative above 1 and absolute below, tight
        // enough to tell 0.1f from 0.1.
        if (std::isinf(c.value))
            EXPECT_EQ(v, c.value);
        else
            EXPECT_NEAR(v, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
    }
    EXPECT_NEAR(evalText("db_lin 20"), 10.0, 1e-12);
    EXPECT_NEAR(evalText("lin_db 10"), 20.0, 1e-12);
}

// Since NaN equals nothing, the results are tested with isnan. In the expressions 0/0 serves as a
// way to write NaN.
TEST(AM_Expression, DomainEdgesGiveNaN) {
    for (const char* text :
         {"fac -1", "ncr(2, 3)", "ncr(-1, 0)", "npr(2, 3)", "sqrt -1", "fac(0/0)", "ncr(0/0, 1)"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isnan(evalText(text)));
    }
    // NaN compares unequal to everything and selects its second argument.
    EXPECT_EQ(evalText("(0/0) == (0/0)"), 0.0);
    EXPECT_EQ(evalText("(0/0) != 1"), 1.0);
    EXPECT_EQ(evalText("select(0/0, 2, 3)"), 2.0);
    // evalText depends on this result for a null tree.
    EXPECT_TRUE(std::isnan(evaluate(nullptr)));
}

// Positions count characters from 1 and point to the end of the failing token: "foo + 1" gives 3,
// the last letter of foo, and "pow(1, 2, 3)" gives 9, the second comma.
TEST(AM_Expression, CompileErrorsReportThePositionOfTheFailingToken) {
    struct Case {
        const char* text;
        int position;
    };
    double a = 0;
    // With the name a bound, "a = 1" can fail only at the equals sign and not at an unknown name.
    const Binding b[] = {{"a", &a, kVariable, nullptr}};
    const Case cases[] = {
        {"a = 1", 3},                // a lone "=" is an error token
        {"1 +", 3},                  // end of text where a term was due
        {"", 1},                     // at least 1
        {"1 2", 3},                  // characters after the end of the expression
        {"foo + 1", 3},              // unknown name
        {"select(1 < 2, 2, 3)", 10}, // a comparison is no function argument
        {"pow(1)", 6},               // too few arguments
        {"pow(1, 2, 3)", 9},         // too many
        {"(1 + 2", 6},
        {"1 ! 2", 3},
        {"X", 1}, // names are lowercase
        {"sin", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorAt(c.text, b, 1), c.position);
    }
    int pos = 0;
    // Null text is reported like empty text, at position 1.
    EXPECT_EQ(compile(nullptr, nullptr, 0, &pos), nullptr);
    EXPECT_EQ(pos, 1);
    Tree ok(compile("a == 1", b, 1, &pos));
    EXPECT_TRUE(ok);
}

// Covers three ways to grow deep: parentheses, chained prefix functions and a long sum. The sum
// looks flat, but sums group from the left, so each plus adds a level to the tree. The exact limit
// is left open, hence the checks for a position above 0.
TEST(AM_Expression, NestingBeyondTheLimitFailsInsteadOfExhaustingTheStack) {
    std::string deep(100000, '(');
    deep += '1';
    deep.append(100000, ')');
    EXPECT_GT(errorAt(deep.c_str()), 0);
    std::string sines;
    for (int i = 0; i < 50000; ++i)
        sines += "sin ";
    sines += "1";
    EXPECT_GT(errorAt(sines.c_str()), 0);
    std::string sum = "1";
    for (int i = 0; i < 50000; ++i)
        sum += "+1";
    EXPECT_GT(errorAt(sum.c_str()), 0);
    // Ordinary nesting is far inside the limits.
    EXPECT_EQ(evalText("((((((((((1))))))))))+sin sin sin 0"), 1.0);
}

namespace {

// These helpers are bound as untyped pointers, so the argument count in each binding must match
// the C++ signature; the compiler of this file cannot check it.
double twice(double x) {
    return 2 * x;
}
double sum3(double a, double b, double c) {
    return a + b + c;
}
double sum7(double a, double b, double c, double d, double e, double f, double g) {
    return a + b + c + d + e + f + g;
}
// Shows when a bound function runs: a call during compile means folding, a call during evaluate
// means it was kept.
int calls = 0;
double counted(double x) {
    ++calls;
    return x + 1;
}
// A closure receives its context before the arguments from the text, and the context is not
// counted: offset2 has three C++ parameters but is bound as kClosure0 + 2.
double scaled(void* context, double x) {
    return *static_cast<double*>(context) * x;
}
double offset2(void* context, double x, double y) {
    return *static_cast<double*>(context) + x - y;
}

} // namespace

TEST(AM_Expression, BindsVariablesFunctionsAndClosures) {
    double x = 0, y = 0, factor = 10;
    const Binding b[] = {
        {"x", &x, kVariable, nullptr},
        {"y_2", &y, kVariable, nullptr},
        {"twice", reinterpret_cast<const void*>(&twice), kFunction0 + 1, nullptr},
        {"sum3", reinterpret_cast<const void*>(&sum3), kFunction0 + 3, nullptr},
        {"sum7", reinterpret_cast<const void*>(&sum7), kFunction0 + 7, nullptr},
        {"scaled", reinterpret_cast<const void*>(&scaled), kClosure0 + 1, &factor},
        {"offset2", reinterpret_cast<const void*>(&offset2), kClosure0 + 2, &factor},
        {"sin", &y, kVariable, nullptr}, // a binding hides the built-in of the same name
    };
    int pos = 0;
    // With x = 1, y = 2 and factor = 10 the five terms are 2, 1 + 2 + 1 = 4, 10 * 1 = 10, 10 + 1 -
    // 1 = 10 and 6 + 1 = 7.
    Tree t(
        compile("twice x + sum3(x, y_2, 1) + scaled(x) + offset2(x, 1) + sum7(1,1,1,1,1,1,x)", b, 8, &pos));
    ASSERT_TRUE(t) << pos;
    x = 1;
    y = 2;
    EXPECT_EQ(evaluate(t.get()), 2 + 4 + 10 + 10 + 7);
    x = 2; // variables are read at evaluation time
    EXPECT_EQ(evaluate(t.get()), 4 + 5 + 20 + 11 + 8);
    // The context is read through its pointer at evaluation too, so the same tree now gives 0 for
    // scaled and 0 + 2 - 1 = 1 for offset2.
    factor = 0;
    EXPECT_EQ(evaluate(t.get()), 4 + 5 + 0 + 1 + 8);
    y = 0.25;
    EXPECT_EQ(evalText("sin", b, 8), 0.25);
    EXPECT_EQ(errorAt("xx", b, 8), 2); // whole-name match only
}

TEST(AM_Expression, FoldsOnlyPureFunctionsOfConstants) {
    // The counter is shared by the whole file, so it must start from 0 here.
    calls = 0;
    double x = 3;
    // The same C++ function is bound twice, and kPure is the sole difference in type. It permits
    // the compiler to call the function early.
    const Binding b[] = {
        {"x", &x, kVariable, nullptr},
        {"impure", reinterpret_cast<const void*>(&counted), kFunction0 + 1, nullptr},
        {"pure", reinterpret_cast<const void*>(&counted), (kFunction0 + 1) | kPure, nullptr},
    };
    int pos = 0;
    Tree folded(compile("pure(2) * (1 + 2) + sin 0", b, 3, &pos));
    ASSERT_TRUE(folded);
    // The mask keeps the low five bits, so flags above them do not disturb the comparison. The
    // value is (2 + 1) * 3 + 0 = 9, from one call made during compile.
    EXPECT_EQ(folded->type & 0x1F, kConstant);
    EXPECT_EQ(folded->value, 9.0);
    EXPECT_EQ(calls, 1);

    Tree kept(compile("impure(2)", b, 3, &pos));
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->type & 0x1F, kConstant);
    // Still 1, so compiling impure(2) did not call the function; the two evaluations below then
    // raise it to 3.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(evaluate(kept.get()), 3.0);
    EXPECT_EQ(evaluate(kept.get()), 3.0);
    EXPECT_EQ(calls, 3);

    Tree partial(compile("x * (2 + 3)", b, 3, &pos));
    ASSERT_TRUE(partial);
    // The right operand is 2 + 3 folded to 5, although x keeps the product itself from folding.
    // The null check must stop the test, since the next line reads through the pointer.
    ASSERT_NE(partial->parameters[1], nullptr);
    EXPECT_EQ(partial->parameters[1]->type & 0x1F, kConstant);
    EXPECT_EQ(evaluate(partial.get()), 15.0);
}
