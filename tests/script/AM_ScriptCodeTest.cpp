// The opcode table and the built-in functions of the script machine.
#include "script/AM_ScriptCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks a sample of rows field by field, then walks the whole table for its indexing rule. In the
// rows, level grows as an operator binds more loosely: "f*f" has 5, "f+f" 6, "f && f" 10 and "f =
// f" 12. Plain stores have kind 2, compound assignments kind 3, and steps that only steer the
// program kind 0.
TEST(AM_ScriptCode, OpcodeTableHoldsTheNamedKindsLevelsAndFlags) {
    struct OpcodeRow {
        int opcode;
        const char* name;
        int kind, binary, level;
    };
    const OpcodeRow rows[] = {
        {0, "end of line", 0, 0, 2},
        {1, "stop", 0, 0, 2},
        {3, "Jump", 0, 0, 2},
        {6, "branch not equal/false", 0, 0, 2},
        {7, "JSR", 0, 0, 2},
        {8, "RTS", 0, 0, 2},
        {13, "Load #f", 1, 0, 3},
        {14, "Load #i", 1, 0, 3},
        {16, "Load Obj I", 1, 0, 3},
        {19, "Store f[i]", 2, 0, 3},
        {22, "Store Obj i", 2, 0, 3},
        {23, "ix->ix(result)", 0, 0, 13},
        {24, "ix->ix(result(ix))", 0, 0, 13},
        {25, "++f", 4, 0, 4},
        {29, "-f", 1, 0, 4},
        {34, "~i", 1, 0, 4},
        {35, "&f[0]->ix", 1, 0, 3},
        {40, "i<-f", 1, 0, 3},
        {41, "f*f", 1, 1, 5},
        {44, "i*f", 1, 1, 5},
        {49, "f mod f", 1, 1, 5},
        {52, "i mod f", 1, 1, 5},
        {53, "f+f", 1, 1, 6},
        {60, "i-f", 1, 1, 6},
        {61, "f<<f", 1, 1, 7},
        {68, "i>>f", 1, 1, 7},
        {69, "f<f", 1, 1, 8},
        {92, "i!=f", 1, 1, 8},
        {93, "f & f", 1, 1, 9},
        {104, "i | f", 1, 1, 9},
        {105, "f && f", 1, 1, 10},
        {112, "i || f", 1, 1, 10},
        {113, "f ? f", 1, 1, 11},
        {121, "f ++", 4, 0, 1},
        {124, "i --", 4, 0, 1},
        {125, "f = f", 2, 1, 12},
        {128, "i = f", 2, 1, 12},
        {129, "f += f", 3, 1, 12},
        {148, "i mod= f", 3, 1, 12},
        {158, "i ^= i", 3, 1, 12},
        {155, "f |= i", 3, 1, 12},
        {167, "f >>= i", 3, 1, 12},
        {169, "f()", 1, 0, 3},
        {172, "i callObj()", 1, 0, 3},
        {173, "done", 0, 0, 13},
    };
    for (const OpcodeRow& r : rows) {
        const AM_Opcode& e = AM_scriptOpcode(r.opcode);
        EXPECT_EQ(e.opcode, r.opcode);
        EXPECT_STREQ(e.name, r.name) << r.opcode;
        EXPECT_EQ(e.kind, r.kind) << r.name;
        EXPECT_EQ(e.binary, r.binary) << r.name;
        EXPECT_EQ(e.level, r.level) << r.name;
    }
    // The sample above holds "f |= i" at 155; pinning its neighbour as well makes a swap of the
    // two fail.
    EXPECT_STREQ(AM_scriptOpcode(154).name, "i |= i");
    // 174 distinct entries, each its own index.
    std::set<std::string> names;
    // An entry must sit at the index it names, because a lookup goes by opcode number. Putting the
    // names in a set makes a duplicate shrink the total, so inserting, dropping or copying a row
    // breaks one of the two checks.
    for (int k = 0; k < AM_ScriptOp::Count; ++k) {
        EXPECT_EQ(AM_scriptOpcode(k).opcode, k);
        names.insert(AM_scriptOpcode(k).name);
    }
    EXPECT_EQ(names.size(), 174u);
    // Compound assignments run the plain operator's handler; markers and "stop" have none.
    EXPECT_EQ(AM_scriptOpcode(AM_ScriptOp::AddAssign + 2).handler,
              AM_scriptOpcode(AM_ScriptOp::Add + 2).handler);
    EXPECT_EQ(AM_scriptOpcode(AM_ScriptOp::Stop).handler, nullptr);
    EXPECT_EQ(AM_scriptOpcode(AM_ScriptOp::Done).handler, nullptr);
}

// Pins the size and both ends of the table, then looks functions up by name.
TEST(AM_ScriptCode, BuiltInTableListsSeventeenFunctions) {
    int count = 0;
    const AM_FunctionEntry* table = AM_builtInFunctions(count);
    ASSERT_EQ(count, 17);
    EXPECT_STREQ(table[0].name, "abs");
    EXPECT_STREQ(table[16].name, "paramTest");
    EXPECT_STREQ(table[16].signature, "FFIFIIF");
    // Reading one past the count is valid because the table carries an extra closing entry named
    // "!", which the count of 17 leaves out.
    EXPECT_STREQ(table[count].name, "!");
    ASSERT_NE(AM_findBuiltInFunction("clamp"), nullptr);
    EXPECT_STREQ(AM_findBuiltInFunction("clamp")->signature, "FFF");
    // The closing entry must end the search rather than match it, so asking for its name gives
    // nullptr, just as the unlisted "exec" does.
    EXPECT_EQ(AM_findBuiltInFunction("!"), nullptr);
    EXPECT_EQ(AM_findBuiltInFunction("exec"), nullptr);
}

} // namespace
