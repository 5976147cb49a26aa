/*
 * Checks a registry of control types shared by the whole process: when its one instance is made
 * and destroyed, and how it treats a name registered twice. The types form a chain that callers
 * walk from firstType() through next, or search by exact name with findType(). Both tests destroy
 * the instance at their end, since types left in it would reach whichever test runs next.
 */
#include "gui/AM_View_ControlsRegistrar.h"

#include "guibase/AM_GuiObject.h"
#include "support/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace registrartest {

// makeFirst and makeSecond do the same; the tests compare their addresses to see whose
// registration was kept.
AM_GuiObject* makeFirst(AM_IViewMan* m) {
    return new AM_GuiObject(m);
}
AM_GuiObject* makeSecond(AM_IViewMan* m) {
    return new AM_GuiObject(m);
}

AM_View_ControlType typeRecord(const char* name, AM_View_ControlType::Factory factory) {
    AM_View_ControlType t;
    std::strncpy(t.scriptName, name, sizeof t.scriptName - 1);
    t.factory = factory;
    return t;
}

TEST(AM_View_ControlsRegistrar, MadeOnFirstUseAndMadeAgainAfterTheLastEditor) {
    AM_View_ControlsRegistrar::destroyInstance();
    ktest::LogCapture log;
    // Destroying the instance doesn't reset the counter, so the test counts from here rather than
    // from 0.
    const int before = AM_View_ControlsRegistrar::instanceCounter();
    AM_View_ControlsRegistrar* registry = AM_View_ControlsRegistrar::instance();
    EXPECT_EQ(AM_View_ControlsRegistrar::instance(), registry);
    EXPECT_EQ(AM_View_ControlsRegistrar::instanceCounter(), before + 1);
    EXPECT_TRUE(log.contains("AM_View_ControlsRegistrar instanceCounter: " + std::to_string(before + 1)));
    EXPECT_EQ(registry->firstType(), nullptr);
    AM_View_ControlsRegistrar::destroyInstance();
    AM_View_ControlsRegistrar::instance();
    EXPECT_EQ(AM_View_ControlsRegistrar::instanceCounter(), before + 2);
    AM_View_ControlsRegistrar::destroyInstance();
}

TEST(AM_View_ControlsRegistrar, ASecondKnobKeepsTheFirstFactoryAndWarnsOnce) {
    AM_View_ControlsRegistrar* registry = AM_View_ControlsRegistrar::instance();
    ktest::LogCapture log;
    registry->registerControlType(typeRecord("Knob", makeFirst), 200, 0);
    registry->registerControlType(typeRecord("Label", makeSecond), 100, 0);
    registry->registerControlType(typeRecord("Knob", makeSecond), 300, 5);
    registry->registerControlType(typeRecord("knob", makeSecond), 300, 5); // names compare exactly
    EXPECT_EQ(
        log.count("warning: control type already registered (call will be ignored. This might be ok, if "
                  "multiple ui instances are initialized)"),
        1);
    const AM_View_ControlType* knob = registry->findType("Knob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->factory, &makeFirst);
    EXPECT_EQ(knob->objectSize, 200);
    // The second Knob came with 300 and 5; neither replaced the first one's values.
    EXPECT_EQ(knob->category, 0);
    // Registration order.
    const char* expected[] = {"Knob", "Label", "knob"};
    int n = 0;
    for (const AM_View_ControlType* t = registry->firstType(); t; t = t->next, ++n) {
        // Stops before expected[] is read past its end, should the chain be longer.
        ASSERT_LT(n, 3);
        EXPECT_STREQ(t->scriptName, expected[n]);
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(registry->findType("Pane"), nullptr);
    AM_View_ControlsRegistrar::destroyInstance();
}

} // namespace registrartest
