// The script compiler, code generator and machine, driven by whole scripts.
#include "script/AM_MachineCompiler.h"

#include "ScriptTestKeyWords.h"
#include "script/AM_ScriptCode.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// One preset reading's machine with the tests' keyword manager.
struct ScriptRun {
    // Declaration order matters here. The machine is built with a pointer to keys, so keys must
    // exist first, and reverse destruction takes the machine down before the keys and the log.
    ktest::LogCapture log;
    ktest::ScriptTestKeyWords keys;
    std::unique_ptr<AM_MachineCompiler> machine = std::make_unique<AM_MachineCompiler>(&keys);

    // Passes on the machine's result, the number of characters consumed. Calling it again on the
    // same ScriptRun adds a further section that sees the variables and functions of the earlier
    // ones. The line number is the one that error messages count from.
    std::int32_t run(const std::string& text, std::int32_t line = 1) {
        return machine->compileAndRun(text, line);
    }
    // Turns a missing name into a throw, so the getters below never follow a null pointer. A test
    // that expects a name to be absent has to ask findVariable itself.
    const AM_ScriptVariable& variable(const char* name) const {
        const AM_ScriptVariable* v = machine->findVariable(name);
        if (!v) throw std::string("no variable ") + name;
        return *v;
    }
    // The getters pick float or int access by their own name and do not look at the variable's
    // kind, so the caller must use the one that matches the script's declaration.
    float f(const char* name) const { return machine->floatVariable(variable(name).slot); }
    std::int32_t i(const char* name) const { return machine->intVariable(variable(name).slot); }
    float fe(const char* name, int k) const { return machine->floatElement(variable(name).slot, k); }
    std::int32_t ie(const char* name, int k) const { return machine->intElement(variable(name).slot, k); }
    // Detects compile errors only. A machine stopped at a limit logs a "stopped machine after"
    // line instead, and a skipped character logs "ERROR: Unknown instruction", and neither of
    // those counts as a failure here.
    bool failed() const { return log.contains("Error in Line"); }
};

// One table row. The expected value is a double because that holds each 32-bit int and each float
// exactly, so one column serves both kinds of variable.
struct ScriptValueCase {
    std::string script;
    const char* variable;
    double expected;
};

// Each script declares its result variable; float and int results are told apart by the variable.
TEST(AM_MachineCompiler, ScriptsLeaveTheValuesTheLanguageDefines) {
    // The rows fix rules that differ from C. The left operand's type decides: 7 / 2.0 is 3, 3 *
    // 2.5 is 6 and 1 < 1.5 is 0, as 1.5 becomes 1 first. A condition is cut to an int, so 0.5 does
    // not take its branch, though !0.5 is 0. In a = b = c, a receives 3 while b keeps 2. Division
    // by zero gives 0, int addition wraps, and a float too large for an int goes to the nearest
    // limit, with NaN giving 0.
    const ScriptValueCase cases[] = {
        {"int i = 7 / 2;", "i", 3},
        {"float f = 7 / 2;", "f", 3.0},
        {"float f = 7.0 / 2;", "f", 3.5},
        {"float f = 7 / 2.0;", "f", 3.0},
        {"int b = 1 < 1.5;", "b", 0},
        {"int b = 1.0 < 1.5;", "b", 1},
        {"int a = 0; int b = 0; int c = 2; int r = a == b < c;", "r",
         1}, // (a == b) < c; from the right it would be 0
        {"float r = 3 * 2.5;", "r", 6.0},
        {"float r = 2.5 * 3;", "r", 7.5},
        {"int a = 2; int b = a++;", "b", 2},
        {"int a = 2; int b = a++;", "a", 3},
        {"int a = 2; int b = ++a;", "b", 3},
        {"float y = !0.0;", "y", 1.0},
        {"float y = !2.5;", "y", 0.0},
        {"float y = !0.5;", "y", 0.0},
        {"int y = !0;", "y", 1},
        {"int x = -5;", "x", -5},
        {"float y = 3; float x = -y;", "x", -3.0},
        {"float x = 0; if (0.5) x = 1;", "x", 0.0},
        {"float x = 0; if (1.5) x = 1;", "x", 1.0},
        {"int d = 0; if (0) d = 1; else d = 3;", "d", 3},
        {"int d = 0; if (1) d = 1; else d = 3;", "d", 1},
        {"int n = 0; for (int k = 0; k < 10; k++) n = n + k;", "n", 45},
        {"int n = 0; for (int k = 0; k < 10; k++) { if (k == 4) break; n++; }", "n", 4},
        {"int n = 0; for (int k = 0; k < 3; k++) { for (int j = 0; j < 5; j++) { if (j == 2) break; n++; } }",
         "n", 6},
        {"float a, b = 2;", "b", 2.0},
        {"float a, b = 2;", "a", 0.0},
        {"float r = sqrt(-4);", "r", 0.0},
        {"float r = sqrt(16);", "r", 4.0},
        {"float r = clamp(5, 2);", "r", 2.0},
        {"float r = clamp(-5, 2);", "r", -2.0},
        {"float r = max(1, 4) + min(1, 4) * 10;", "r", 14.0},
        {"float r = pow(2, 10);", "r", 1024.0},
        {"float r = abs(-3.5);", "r", 3.5},
        {"int r = 7 - 2 - 1;", "r", 4},
        {"int r = 2 + 3 * 4;", "r", 14},
        {"int r = (2 + 3) * 4;", "r", 20},
        {"int r = 1 << 4;", "r", 16},
        {"int r = -16 >> 2;", "r", -4},
        {"float r = .5f + 1.25;", "r", 1.75},
        {"int r = 10; r += 5; r -= 3; r *= 2; r /= 4;", "r", 6},
        {"int r = 7 / 0;", "r", 0},
        {"int r = 2147483647; r = r + 1;", "r", -2147483647.0 - 1},
        {"int big = 99999999999;", "big", 2147483647},
        {"int r = 1.0 / 0.0;", "r", 2147483647},
        {"int m = -2147483647 - 1; int r = m / -1;", "r", 0},
        {"float z = 0.0 / 0.0; int r = z;", "r", 0},
        {"int r = -1.0 / 0.0;", "r", -2147483648.0},
        {"float r = 1" + std::string(60, '0') + ".5; int i = r;", "i", 2147483647},
        {"float twice(float x) { return x * 2; } float r = twice(3) + 1;", "r", 7.0},
        {"float f(float x) { return x; } float r = f(3);", "r", 3.0},
        {"int g(int x) { return x; } int r = g(2.7);", "r", 2},
        {"float f(int x) { return x; } float r = f(2.7);", "r", 2.0},
        {"int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); } int r = fact(6);", "r", 720},
        {"float h(float x) { return x; } float r = (1.25 * 1.5) + h(2);", "r", 3.875},
        {"float h(float x) { if (x > 100) return 1; } float r = 5; h(3); r = r + 1;", "r", 6.0},
        {"float a = 1; float b = 2; float c = 3; a = b = c;", "a", 3.0},
        {"float a = 1; float b = 2; float c = 3; a = b = c;", "b", 2.0},
        {"// é ünïcödé comment\nfloat x = 4; /* ∑ more\n text */ x = x + 1;", "x", 5.0},
        {"float x = 1 % 2;", "x", 1.0}, // the percent sign has no rule: logged, skipped... leaves "1 2"
    };
    for (const ScriptValueCase& c : cases) {
        // A fresh machine for each row, since the rows reuse names such as r and x, and declaring
        // a name twice in one machine is an error.
        ScriptRun s;
        s.run(c.script);
        const AM_ScriptVariable* v = s.machine->findVariable(c.variable);
        // Skipping the percent sign leaves two operands side by side, which does not compile. This
        // row therefore checks only the log, and its expected value is not looked at.
        if (c.script == "float x = 1 % 2;") {
            EXPECT_TRUE(s.failed()) << c.script;
            EXPECT_TRUE(s.log.contains("ERROR: Unknown instruction in Line 1: '%'")) << c.script;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.script;
        EXPECT_FALSE(s.failed()) << c.script << "\n" << s.log.joined().substr(0, 4000);
        // The variable's kind selects the getter. Widening to double loses nothing, so a float
        // result has to equal the table value exactly, which works because the float rows use
        // values a float can represent.
        const double got = v->kind == AM_ScriptVariable::kFloat ? static_cast<double>(s.f(c.variable))
                                                                : static_cast<double>(s.i(c.variable));
        EXPECT_DOUBLE_EQ(got, c.expected) << c.script;
    }
}

// Reads outside the array give 0 and writes there are dropped. The two stray writes of 9 aim just
// before and just after the elements, so a[0] and a[2] still holding 1 and 3 shows that neither
// neighbour was hit. The compound assignment makes a[1] 2 + 2 = 4.
TEST(AM_MachineCompiler, ArraysReadZeroAndIgnoreWritesOutsideTheirElements) {
    ScriptRun s;
    s.run("float a[3] = {1, 2, 3}; int i = 1; a[i] += 2; float low = a[-1]; float high = a[3];"
          "a[-1] = 9; a[3] = 9; int n[2]; n[1] = 5; n[0] = n[1] * 2;");
    ASSERT_FALSE(s.failed()) << s.log.joined();
    EXPECT_EQ(s.fe("a", 0), 1.0f);
    EXPECT_EQ(s.fe("a", 1), 4.0f);
    EXPECT_EQ(s.fe("a", 2), 3.0f);
    EXPECT_EQ(s.f("low"), 0.0f);
    EXPECT_EQ(s.f("high"), 0.0f);
    EXPECT_EQ(s.ie("n", 0), 10);
    EXPECT_EQ(s.ie("n", 1), 5);
}

// A declaration without an initialiser does nothing at run time, so kept counts 1, 2, 3, 4 over
// the four passes. With an initialiser the variable is set again each time, so fresh is 1 in each
// pass. The total is 10 + 20 + 30 + 40 + 4 = 104.
TEST(AM_MachineCompiler, UninitialisedDeclarationKeepsItsValueAcrossPasses) {
    ScriptRun s;
    s.run("int total = 0; for (int k = 0; k < 4; k++) { int kept; int fresh = 0; kept = kept + 1; fresh = "
          "fresh + 1;"
          " total = total + kept * 10 + fresh; }");
    ASSERT_FALSE(s.failed()) << s.log.joined();
    EXPECT_EQ(s.i("total"), (1 + 2 + 3 + 4) * 10 + 4);
}

// Both functions read a parameter after their recursive call returns, so the sums come out right
// only if the caller's value is put back. The body variable r is shared by all levels, which does
// no harm because it is assigned after the inner call and used at once. Calls for n from 10 down
// to 0 make a depth of 11.
TEST(AM_MachineCompiler, RecursionRestoresParametersButSharesBodyVariables) {
    ScriptRun s;
    s.run("int depth = 0;\n"
          "int sum(int n) { depth = depth + 1; if (n < 1) return 0; int r = sum(n - 1); return r + n; }\n"
          "int total = sum(10);\n"
          "float half(float x, int n) { if (n > 0) return half(x / 2, n - 1) + x; return x; }\n"
          "float h = half(8, 3);");
    ASSERT_FALSE(s.failed()) << s.log.joined();
    EXPECT_EQ(s.i("total"), 55);
    EXPECT_EQ(s.i("depth"), 11);
    EXPECT_FLOAT_EQ(s.f("h"), 8 + 4 + 2 + 1);
}

// The second section uses x and twice from the first: 2 * 2 + 1 = 5. Declaring x again in a later
// section is still a duplicate, and as a failing section runs nothing, x keeps its 5.
TEST(AM_MachineCompiler, SectionsShareVariablesAndFunctions) {
    ScriptRun s;
    s.run("float x = 2; float twice(float v) { return v * 2; } ?>");
    s.run("x = twice(x) + 1;");
    ASSERT_FALSE(s.failed()) << s.log.joined();
    EXPECT_EQ(s.f("x"), 5.0f);
    // Empties the log so that the error checked next can only come from the third section.
    s.log.clear();
    s.run("float x = 1;");
    EXPECT_TRUE(s.log.contains("Error in Line 1: Code -3\n"));
    EXPECT_EQ(s.f("x"), 5.0f);
}

// An inner block may not reuse a name that is still visible outside it. Once a block closes its
// names are free again, for a sibling block and for the enclosing level, so y becomes 3 + 4 = 7
// and the last inner is a new variable.
TEST(AM_MachineCompiler, BlocksDoNotShadowAndFreeTheirNamesWhenClosed) {
    ScriptRun s;
    s.run("float x = 1; { float x = 2; }");
    EXPECT_TRUE(s.log.contains("Error in Line 1: Code -3\n"));
    ScriptRun t;
    t.run(
        "float y = 0; { float inner = 3; y = inner; } { float inner = 4; y = y + inner; } float inner = 10;");
    ASSERT_FALSE(t.failed()) << t.log.joined();
    EXPECT_EQ(t.f("y"), 7.0f);
    EXPECT_EQ(t.f("inner"), 10.0f);
}

// The returned count includes the two characters of the end mark, so the caller can go on directly
// after it. One newline comes before the mark, which moves the line from 10 to 11. Without a mark
// the whole text counts, here 12 characters and a newline.
TEST(AM_MachineCompiler, ConsumesThroughTheSectionEndOrToTheEndOfText) {
    ScriptRun s;
    const std::string text = "float x = 1;\nx = x + 1; ?>\nENV1:Attack = 5\n";
    EXPECT_EQ(s.run(text, 10), static_cast<std::int32_t>(text.find("?>") + 2));
    EXPECT_EQ(s.machine->line(), 11);
    EXPECT_EQ(s.f("x"), 2.0f);
    ScriptRun t;
    EXPECT_EQ(t.run("float y = 3;\n"), 13);
    EXPECT_EQ(t.f("y"), 3.0f);
}

// One faulty script with the code and line its message must name. Lines count from 1, the default
// of ScriptRun::run.
struct ScriptErrorCase {
    std::string script;
    std::int32_t code;
    std::int32_t line;
};

TEST(AM_MachineCompiler, CompileErrorsAreReportedOnceAndNothingRuns) {
    // Each script begins by setting ran, which serves as the probe for whether anything was
    // executed. Several faults share a code: -15 covers an unknown type and a 33-character
    // variable name, while -71 covers a function without parameters, one with 16 parameters and
    // one with a 64-character name. In the -58 row a second statement separates the if from its
    // else.
    const ScriptErrorCase cases[] = {
        {"int ran = 1; float x; float x;", -3, 1},
        {"int ran = 1;\nfloat v = 1.2.3;", -7, 2},
        {"int ran = 1; int v = 12f;", -8, 1},
        {"int ran = 1; y = 2;", -14, 1},
        {"int ran = 1; string s;", -15, 1},
        {"int ran = 1; float a = 1, b = 2;", -39, 1},
        {"int ran = 1; { float q = 1; ?>", -50, 1},
        {"int ran = 1; float q = ();", -55, 1},
        {"int ran = 1;\nint a; int b; int c; int d;\nif (a) b = 1; c = 2; else d = 3;", -58, 3},
        {"int ran = 1; float q = nosuch(1);", -63, 1},
        {"int ran = 1; float q = sin(1, 2);", -67, 1},
        {"int ran = 1; float q = Test.nothing;", -68, 1},
        {"int ran = 1; float f() { return 1.0; }", -71, 1},
        {"int ran = 1; break;", -73, 1},
        {"int ran = 1; return 1;", -74, 1},
        {"int ran = 1; float abcdefghijklmnopqrstuvwxyzabcdefg = 1;", -15, 1},
        {"int ran = 1; float f(float a, float b, float c, float d, float e, float f1, float g, float h, "
         "float i,"
         " float j, float k, float l, float m, float n, float o, float p) { return a; }",
         -71, 1},
        {"int ran = 1; 3 = 4;", -31, 1},
        {"int ran = 1; float f" + std::string(63, 'n') + "(float x) { return x; }", -71, 1},
        {"int ran = 1; float z[0];", -13, 1},
        {"int ran = 1; float z[2] = {1, 2, 3};", -53, 1},
        {"int ran = 1; int q = +1;", -30, 1},
        {"int ran = 1; float q = 1 !;", -59, 1},
    };
    for (const ScriptErrorCase& c : cases) {
        ScriptRun s;
        s.run(c.script);
        // The closing newline is part of the match, so that an expected code of -3 is not
        // satisfied by -30 or -39.
        const std::string expected =
            "Error in Line " + std::to_string(c.line) + ": Code " + std::to_string(c.code) + "\n";
        // A single message means that compiling ends at the first error and does not go on to
        // report others that follow from it.
        EXPECT_EQ(s.log.count("Error in Line"), 1) << c.script;
        EXPECT_TRUE(s.log.contains(expected))
            << c.script << "\n"
            << s.log.joined().substr(s.log.joined().size() > 3000 ? s.log.joined().size() - 3000 : 0);
        // The declaration exists, but nothing of the section ran.
        EXPECT_EQ(s.i("ran"), 0) << c.script;
    }
}

// Unlike the percent sign between two operands, these characters stand where dropping them leaves
// valid statements, so the section compiles and x becomes 2 * 3 = 6. A control character is logged
// by its number, here 1.
TEST(AM_MachineCompiler, CharactersWithoutARuleAreLoggedAndSkipped) {
    ScriptRun s;
    s.run("float x = 2; # x = x * 3; \"' @\x01");
    ASSERT_FALSE(s.failed()) << s.log.joined();
    EXPECT_TRUE(s.log.contains("ERROR: Unknown instruction in Line 1: '#'"));
    EXPECT_TRUE(s.log.contains("oh, a constant integer array"));
    EXPECT_TRUE(s.log.contains("Ouch, read character 1 on line 1\n"));
    EXPECT_EQ(s.f("x"), 6.0f);
}

// The limit counts instruction chains and not loop passes. The bounds on n allow for more than one
// chain a pass but fewer than two and a half, as 100000 / 40000 is 2.5. Variables stay readable
// after the stop.
TEST(AM_MachineCompiler, EndlessLoopStopsAfterTheChainLimitKeepingEarlierValues) {
    ScriptRun s;
    s.run("float before = 7; int n = 0; for (;;) n = n + 1;");
    EXPECT_TRUE(s.log.contains("stopped machine after 100000 instruction chains\n"));
    EXPECT_EQ(s.f("before"), 7.0f);
    EXPECT_GT(s.i("n"), 40000);
    EXPECT_LT(s.i("n"), 100000);
}

// Reaching the depth limit ends the whole run, not just the innermost call, so done = 2 is never
// reached and the message appears once instead of once for each open call. The second script nests
// 251 calls, for n from 250 down to 0, and stays below 256.
TEST(AM_MachineCompiler, RunawayRecursionStopsTheMachineAtTheCallDepth) {
    ScriptRun s;
    s.run("float done = 1; float f(float x) { return f(x); } float r = f(1); done = 2;");
    EXPECT_EQ(s.log.count("stopped machine after 256 nested function calls\n"), 1);
    EXPECT_EQ(s.f("done"), 1.0f);
    // Below the bound recursion is fine.
    ScriptRun t;
    t.run("int down(int n) { if (n < 1) return 0; return down(n - 1) + 1; } int r = down(250);");
    EXPECT_EQ(t.i("r"), 250);
}

TEST(AM_MachineCompiler, WorkWithoutCompletedChainsIsBoundedByTheRecordBudget) {
    // The calls sit in a condition whose statement never runs, so no chain ever completes:
    // 2^40 calls would never end without the budget.
    ScriptRun s;
    // Each call with n above 0 makes two more, so the number of calls doubles with each level. The
    // chain limit cannot end this, which is why the machine also counts single instructions.
    s.run("float kept = 3; int f(int n) { if (n > 0) if (f(n - 1) + f(n - 1) < 0) n = 0; } int r = f(40);");
    EXPECT_TRUE(s.log.contains("stopped machine after 4000000 instructions\n"))
        << s.log.joined().substr(0, 3000);
    // The assignment to kept finished before the runaway call began, and the stop does not undo
    // it.
    EXPECT_EQ(s.f("kept"), 3.0f);
}

// The limit also holds inside a function, and it ends the section as well as the call. One entry
// in calls shows that spin(2) and spin(3) never started, and r stays 0 because its initialiser
// never finished.
TEST(AM_MachineCompiler, ChainLimitInsideAFunctionStopsTheRunWithOneLine) {
    ScriptRun s;
    s.run("int calls = 0; int spin(int x) { calls = calls + 1; for (;;) x = x + 1; return x; }"
          " int r = spin(1) + spin(2) + spin(3);");
    EXPECT_EQ(s.log.count("returning from function after 100000 instruction chains\n"), 1);
    EXPECT_EQ(s.i("calls"), 1);
    EXPECT_EQ(s.i("r"), 0);
}

// Depth and length are separate limits. Parentheses 200 deep and empty blocks 300 deep both give
// -77, while a flat sum of 131 operands has no nesting at all and fails with -34 for the size of
// its statement.
TEST(AM_MachineCompiler, NestingAndStatementSizeAreBounded) {
    ScriptRun s;
    s.run("float x = " + std::string(200, '(') + "1" + std::string(200, ')') + ";");
    EXPECT_TRUE(s.log.contains("Error in Line 1: Code -77\n"));
    ScriptRun t;
    t.run(std::string(300, '{') + std::string(300, '}'));
    EXPECT_TRUE(t.log.contains("Error in Line 1: Code -77\n"));
    ScriptRun u;
    std::string sum = "float x = 1";
    for (int k = 0; k < 130; ++k)
        sum += " + 1";
    u.run(sum + ";");
    EXPECT_TRUE(u.log.contains("Error in Line 1: Code -34\n"));
}

TEST(AM_MachineCompiler, RegistersAreBoundedPerStatement) {
    // Each parenthesis level keeps its result in a register of its own until the statement ends:
    // three operands nested 50 deep need 150 registers of one kind in a statement of few entries.
    auto deep = [](const char* value) { return std::string(50, '(') + value + std::string(50, ')'); };
    ScriptRun s;
    // The same shape is tried with floats and then with ints because each kind has its own
    // registers and its own code, -36 for float and -35 for int.
    s.run("float x = " + deep("1.5") + " + " + deep("1.5") + " + " + deep("1.5") + ";");
    EXPECT_TRUE(s.log.contains("Error in Line 1: Code -36\n")) << s.log.joined().substr(0, 500);
    ScriptRun t;
    t.run("int y = " + deep("1") + " + " + deep("1") + " + " + deep("1") + ";");
    EXPECT_TRUE(t.log.contains("Error in Line 1: Code -35\n"));
    // Two of them fit.
    ScriptRun u;
    // Two operands need about 100 registers, so the limit lies between that and the 150 refused
    // above. Nesting 50 deep is itself allowed, which keeps -77 out of this test.
    u.run("int y = " + deep("1") + " + " + deep("2") + ";");
    ASSERT_FALSE(u.failed());
    EXPECT_EQ(u.i("y"), 3);
}

// A refused array logs its size and then fails the declaration with -15, so the section does not
// run. The second script writes index 999, the last valid one of 1000, to show that an ordinary
// size is fully usable.
TEST(AM_MachineCompiler, ArrayStorageIsCapped) {
    ScriptRun s;
    s.run("float big[99999999];");
    EXPECT_TRUE(s.log.contains("OUT OF MEMORY ERROR: can't create float array big[ 99999999 ]\n"));
    EXPECT_TRUE(s.log.contains("Code -15\n"));
    ScriptRun t;
    t.run("int fits[1000]; fits[999] = 3;");
    ASSERT_FALSE(t.failed());
    EXPECT_EQ(t.ie("fits", 999), 3);
}

TEST(AM_MachineCompiler, ASectionPastTheCodeAreaFailsToCompile) {
    ScriptRun s;
    std::string text = "float x = 0;";
    // Many short statements keep each one far below the limits for a single statement, so only the
    // total amount of code can overflow. The declaration at the start still registers x, which
    // reads 0 because nothing ran.
    for (int k = 0; k < 9000; ++k)
        text += "x = x + 1;";
    s.run(text);
    EXPECT_TRUE(s.log.contains("Code -76\n"));
    EXPECT_EQ(s.f("x"), 0.0f);
    // Without this, the old -76 message would satisfy the check at the end whatever the second
    // section did.
    s.log.clear();
    // The next section still has room to compile and run once the area fills... or fails cleanly.
    s.run("x = 5;");
    EXPECT_TRUE(s.f("x") == 5.0f || s.log.contains("Code -76\n"));
}

TEST(AM_MachineCompiler, PropertiesAndMethodsGoThroughTheKeywordManager) {
    ScriptRun s;
    // Set from C++ before the script runs, so b can only become 1.5 by reading through the keyword
    // manager.
    s.keys.values.bank[2] = 1.5f;
    // Values are converted to the property's type, so 7.9 is stored in count as 7. Writing meter
    // does not change what is read back, which stays 0.25. An index may be an expression: Bank[i +
    // 1] with i = 2 sets element 3. The second clear returns 2, and the index in Grid[3] reaches
    // the method as its target.
    s.run("Test.value = 2.5; Test.count = 7.9; int i = 2; float b = Bank[i].level; Bank[i + 1].level = 4;"
          " Bank[9].level = 3; Test.meter = 1; float m = Test.meter; float sum = Grid.add(1.5, 2); int c = "
          "Grid.clear();"
          " c = Grid.clear(); float t = Grid[3].add(0.5, 1);");
    ASSERT_FALSE(s.failed()) << s.log.joined();
    EXPECT_EQ(s.keys.values.value, 2.5f);
    EXPECT_EQ(s.keys.values.count, 7);
    EXPECT_EQ(s.f("b"), 1.5f);
    EXPECT_EQ(s.keys.values.bank[3], 4.0f);
    EXPECT_EQ(s.f("m"), 0.25f);
    EXPECT_EQ(s.f("sum"), 3.5f);
    EXPECT_EQ(s.i("c"), 2);
    EXPECT_EQ(s.f("t"), 1.5f);
    EXPECT_EQ(s.keys.values.lastTarget, 3);
    EXPECT_TRUE(s.log.contains("exectuting inst_objectFunc f: "));
}

// Compiling may allocate, so the script is compiled and run once first and then only its finished
// code is run again under the counter.
TEST(AM_MachineCompiler, NoAllocationWhileCodeRuns) {
    ScriptRun s;
    // Compile once with a function; time the second, pure run.
    s.run("float acc = 0; float a[8]; float sq(float x) { return x * x; } ?>");
    s.log.clear();
    // The language has no remainder operator, so k - k / 8 * 8 stands in for it: for k = 19 the
    // int division gives 2, and 19 - 16 = 3.
    const std::string loop =
        "for (int k = 0; k < 200; k++) { a[k - k / 8 * 8] += sq(k) * 0.5; acc = acc + a[3] + sqrt(k); }";
    s.run(loop);
    ASSERT_FALSE(s.failed());
    const float first = s.f("acc");
    // Run both sections' records again; nothing may allocate.
    const std::int32_t end = s.machine->instructionPointer();
    ktest::AllocationCounter counter;
    s.machine->run(0, end);
    EXPECT_EQ(counter.count(), 0);
    // The replay starts with acc = 0 again, but the array has no initialiser and keeps its sums
    // from the first run. The a[3] added in each pass is therefore larger, which proves that the
    // loop really ran under the counter.
    EXPECT_GT(s.f("acc"), first);
}

// A variable of a closed block is still listed, although its name was already free for reuse.
// After the dump the machine knows no variables and the manager no functions, so values have to be
// read before it.
TEST(AM_MachineCompiler, DumpLogsEveryVariableAndElement) {
    ScriptRun s;
    s.run("float f = 1.5; int n = 3; float a[2] = {0.5, 1}; int b[2] = {4, 5}; { float closed = 2; }");
    s.log.clear();
    s.machine->dumpAndFreeVariables();
    EXPECT_TRUE(s.log.contains("f = 1.50\n"));
    EXPECT_TRUE(s.log.contains("n = 3\n"));
    EXPECT_TRUE(s.log.contains("a[  0 ] = 0.50\n"));
    EXPECT_TRUE(s.log.contains("a[  1 ] = 1.00\n"));
    EXPECT_TRUE(s.log.contains("b[  1 ] = 5\n"));
    EXPECT_TRUE(s.log.contains("closed = 2.00\n"));
    EXPECT_EQ(s.keys.functions(), nullptr);
    EXPECT_EQ(s.machine->findVariable("f"), nullptr);
}

TEST(AM_MachineCompiler, ListingShowsTheThreeLineForms) {
    ScriptRun s;
    s.run("int x = -5;");
    EXPECT_EQ(s.log.count("Load #i"), 1) << s.log.joined(); // the sign folds into the constant
    EXPECT_EQ(s.log.count(" -i "), 0);
    EXPECT_TRUE(s.log.contains("0:\t 1 Load #i 0\n"));
    EXPECT_TRUE(s.log.contains("1:\t 0 i = i 1\n"));
    EXPECT_TRUE(s.log.contains(":\t eol\n"));
    EXPECT_EQ(s.i("x"), -5);
    ScriptRun t;
    t.run("int x = 1; if (x) x = 2;");
    // Branches show their offset and target.
    EXPECT_TRUE(t.log.contains("6:\t branch not equal/false 6 (12)\n")) << t.log.joined();
    EXPECT_EQ(t.i("x"), 2);
}

TEST(AM_MachineCompiler, RandFollowsTheProcessWideSequence) {
    // The state belongs to the process and not to a machine, so earlier tests that call rand would
    // otherwise shift the sequence.
    AM_setScriptRandomState(0, 0); // as in a fresh process
    ScriptRun s;
    s.run("float a = rand(0, 1); float b = rand(0, 1); float c = rand(0, 1); float d = rand(10, 20);");
    // The generator's exact single-precision values, and their first seven digits.
    const std::uint32_t words[] = {0x333F69F2u, 0x99A4F663u, 0x33502195u};
    const char* names[] = {"a", "b", "c"};
    const double printed[] = {0.4954207, 0.2887691, 0.6260248};
    for (int k = 0; k < 3; ++k) {
        // The low 23 bits of the word become the fraction of a float between 1 and 2, and
        // subtracting 1 moves it to 0 up to but not including 1. For the first word the bits are
        // 0x3F69F2, and 4155890 / 8388608 = 0.4954207. The subtraction is exact, so equality can
        // be asked for.
        EXPECT_EQ(s.f(names[k]), std::bit_cast<float>(0x3F800000u | (words[k] & 0x7FFFFFu)) - 1.0f)
            << names[k];
        EXPECT_NEAR(s.f(names[k]), printed[k], 5e-8) << names[k];
    }
    EXPECT_GE(s.f("d"), 10.0f);
    EXPECT_LT(s.f("d"), 20.0f);
}

// The logged line shows the order and the type of the arguments: the second, fourth and fifth
// print as ints, the others with two decimals. The call returns its first argument.
TEST(AM_MachineCompiler, ParamTestLogsItsArguments) {
    ScriptRun s;
    s.run("float r = paramTest(1.5, 2, 3.25, 4, 5, 6.5);");
    EXPECT_TRUE(s.log.contains("paramTest( 1.50, 2, 3.25, 4, 5, 6.50 )\n")) << s.log.joined();
    EXPECT_EQ(s.f("r"), 1.5f);
}

} // namespace
