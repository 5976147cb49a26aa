/*
 * Runs one scenario on a real view manager: a control type goes into the shared registrar, two
 * controls are made from it by script name, and an undo step then changes what the second one
 * shows. The steps depend on each other: the type is registered before createControl is asked for
 * it, and the button hangs below the registered top view before the undo state changes.
 */
#include "gui/AM_ViewMan.h"

#include "ViewControlRig.h"
#include "ViewManRig.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_ControlsRegistrar.h"

#include <gtest/gtest.h>

#include <cstring>

namespace viewmancontroljointest {

TEST(AM_ViewManControlJoin, RealControlsAreCreatedRegisteredAndShowTheUndoState) {
    AM_View_Interface vi;
    auto* manager = new AM_ViewMan(&vi, nullptr, nullptr);
    AM_View_ControlType type;
    std::strncpy(type.scriptName, "TestKnob", sizeof type.scriptName - 1);
    type.factory = &kvc::TestControl::create;
    type.defaultWidth = type.defaultHeight = 48.0f;
    AM_View_ControlsRegistrar::instance()->registerControlType(type, 100, 0);

    AM_ViewControl* top = manager->createControl("TestKnob", nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getBounds().x, 0.0f);
    EXPECT_EQ(top->getBounds().width, 48.0f);
    EXPECT_EQ(top->getBounds().height, 48.0f);
    manager->registerControl(top, nullptr);
    EXPECT_EQ(manager->getTopView(), top);
    EXPECT_EQ(manager->getControlTypeSize(&kvc::TestControl::create), 100);

    // Explicit bounds win over the type's default 48 by 48, which applied above where null was
    // passed.
    const AM_Rect at{5, 6, 20, 10};
    AM_ViewControl* button = manager->createControl("TestKnob", &at);
    ASSERT_NE(button, nullptr);
    button->setName("UndoButton");
    top->addChild(button, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(button->getHost(), manager->getObjectHost());
    EXPECT_EQ(button->getBounds().y, 6.0f);

    auto* highlight = new kviewman::PlainGraphic(manager, "UndoHighlight", 0);
    manager->addGraphic(highlight);
    float value = 0.0f;
    manager->openUndo(new kviewman::ValueUndo("Change Parameter", &value));
    value = 1.0f;
    manager->addUndo();
    EXPECT_EQ(button->getGraphic(0), highlight);
    manager->undo();
    EXPECT_EQ(button->getGraphic(0), nullptr);

    // Script names match by case: "testknob" does not find "TestKnob" and yields null.
    EXPECT_EQ(manager->createControl("testknob", nullptr), nullptr);
    kviewman::closeEditor(manager);
}

} // namespace viewmancontroljointest
