// Script sections read through the real preset text reader and parameter manager.
#include "script/AM_MachineScriptHandOver.h"

#include "../presetfile/ParaManPresetRig.h"
#include "ScriptTestKeyWords.h"
#include "script/AM_MachineCompiler.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Sets the reader up with a factory that makes a hand-over using these keys. The factory captures
// this, so the object must stay where it was built. The reader receives ownership, and last is
// only a borrowed pointer.
struct ScriptReading {
    ktest::LogCapture log;
    ktest::PresetSynth synth;
    ktest::ScriptTestKeyWords keys;
    AM_MachineScriptHandOver* last = nullptr;
    ScriptReading() {
        synth.text.setScriptFactory([this] {
            auto h = std::make_unique<AM_MachineScriptHandOver>(&keys);
            last = h.get();
            return h;
        });
    }
};

// The second section still sees x = 1 from the first, so count becomes 10. Rel lies between the
// sections and the second Att after them, so their final values show that reading resumed both
// times.
TEST(AM_MachineScriptHandOver, SectionsRunInOrderAndTheReaderGoesOnAfterThem) {
    ScriptReading r;
    r.synth.read("#defaults=no\n#cm=ENV1\nAtt=2.00\n<? float x = 1;\nTest.value = x + 1; ?>\nRel=3.00\n"
                 "<? x = x * 10; Test.count = x; ?>\nAtt=4.00\n",
                 0);
    EXPECT_FALSE(r.log.contains("Error in Line")) << r.log.joined();
    EXPECT_EQ(r.keys.values.value, 2.0f);
    EXPECT_EQ(r.keys.values.count, 10);
    EXPECT_FLOAT_EQ(r.synth.value(r.synth.env1, 2), 3.0f);
    EXPECT_FLOAT_EQ(r.synth.value(r.synth.env1, 0), 4.0f);
    // The reading ended with the dump: variables logged, the manager's lists emptied.
    EXPECT_TRUE(r.log.contains("x = 10.00\n"));
    EXPECT_EQ(r.keys.functions(), nullptr);
    EXPECT_EQ(r.keys.accessors(), nullptr);
}

TEST(AM_MachineScriptHandOver, AFaultySectionRunsNothingAndTheRestIsReadAsPresetLines) {
    ScriptReading r;
    r.synth.read("#defaults=no\n#cm=ENV1\nAtt=2.00\n<? Test.value = 5; nosuch = 2;\nAtt=3.00\n?>\nRel=4.00\n",
                 0);
    EXPECT_EQ(r.log.count("Error in Line 4: Code -14\n"), 1) << r.log.joined();
    EXPECT_EQ(r.keys.values.value, 0.0f);
    EXPECT_FLOAT_EQ(r.synth.value(r.synth.env1, 0), 3.0f);
    EXPECT_FLOAT_EQ(r.synth.value(r.synth.env1, 2), 4.0f);
}

TEST(AM_MachineScriptHandOver, AMissingSectionEndRunsToTheEndOfTheText) {
    ScriptReading r;
    r.synth.read("#defaults=no\n#cm=ENV1\nAtt=2.00\n<? Test.value = 7;\n", 0);
    EXPECT_FALSE(r.log.contains("Error in Line")) << r.log.joined();
    EXPECT_EQ(r.keys.values.value, 7.0f);
}

TEST(AM_MachineScriptHandOver, ASectionEndsAtTheViewsEndNotAtAZeroByte) {
    ktest::LogCapture log;
    ktest::ScriptTestKeyWords keys;
    AM_MachineScriptHandOver h(&keys);
    // The length is given because the literal contains zero bytes: 15 + 1 + 16 + 1 = 33. A value
    // of 2 shows that the code behind the first zero ran.
    const std::string text("Test.value = 1;\0 Test.value = 2;\0", 33);
    int after = 0;
    EXPECT_EQ(h.compileAndRun(text, 1, AM_ScriptSandbox{}, after), 33);
    EXPECT_EQ(keys.values.value, 2.0f) << log.joined();
    EXPECT_TRUE(log.contains("Ouch, read character 0 on line 1\n"));
    h.dumpAndFreeVariables();
}

TEST(AM_MachineScriptHandOver, KeepsTheReadersClosedSandbox) {
    ktest::LogCapture log;
    ktest::ScriptTestKeyWords keys;
    AM_MachineScriptHandOver h(&keys);
    int after = 0;
    const AM_ScriptSandbox closed;
    EXPECT_EQ(h.compileAndRun("float x = 1; ?>", 3, closed, after), 15);
    // The section has no newline, so the line after it is the starting line.
    EXPECT_EQ(after, 3);
    ASSERT_NE(h.machine(), nullptr);
    EXPECT_FALSE(h.sandbox().fileAccess);
    EXPECT_FALSE(h.sandbox().systemAccess);
    EXPECT_FALSE(h.machine()->sandbox().fileAccess);
    h.dumpAndFreeVariables();
    EXPECT_EQ(h.machine(), nullptr);
}

} // namespace
