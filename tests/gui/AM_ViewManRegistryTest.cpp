/*
 * Checks how the view manager stores and finds its objects: controls, graphics, colours,
 * formatters and cursors. A fixture opens a fresh manager for each test and registers two control
 * types with the shared registrar, whose factories build test controls. The tests then create or
 * add objects and look them up again, checking what a lookup returns when nothing matches.
 * Controls, graphics and colours end up with the manager's own object host, while formatters
 * belong to the registrar's host. Registration order matters, because it decides the top view, the
 * default colour and which of two equally named cursors survives.
 */
#include "gui/AM_ViewMan.h"

#include "ViewManRig.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "params/AM_ValueToStringObject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace viewmanregistrytest {

using kviewman::closeEditor;
using kviewman::TestControl;
using kviewman::TestViewMan;

// The two factories are separate functions because their addresses also serve as keys:
// getControlTypeValue finds a type by its factory pointer.
AM_GuiObject* makeKnobLike(AM_IViewMan* m) {
    return new TestControl(m, "Knob 1");
}
AM_GuiObject* makeXYLike(AM_IViewMan* m) {
    return new TestControl(m, "XY 1");
}

// Builds the record the registrar needs: the exact name used for lookup, the factory, and the size
// a control gets when it is created without bounds.
AM_View_ControlType typeRecord(const char* name, AM_View_ControlType::Factory factory, float w, float h) {
    AM_View_ControlType t;
    std::strncpy(t.scriptName, name, sizeof t.scriptName - 1);
    t.factory = factory;
    t.defaultWidth = w;
    t.defaultHeight = h;
    return t;
}

class AM_ViewManRegistry : public ::testing::Test {
protected:
    // The registrar is reached through instance() and not through the manager, so the same two
    // types are registered again before each test.
    void SetUp() override {
        manager = new TestViewMan(&vi, "Registry");
        AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
        registrar->registerControlType(typeRecord("Knob", makeKnobLike, 48, 48), 640, 0);
        registrar->registerControlType(typeRecord("XY", makeXYLike, 167, 167), 900, 1);
    }
    void TearDown() override { closeEditor(manager); }
    AM_View_Interface vi;
    TestViewMan* manager = nullptr;
};

// Lookup is by exact text: a different case or a trailing space finds nothing, returns null and
// logs a warning with the requested name.
TEST_F(AM_ViewManRegistry, ControlsAreCreatedByTheirExactTypeName) {
    ktest::LogCapture log;
    EXPECT_EQ(manager->createControlObject("knob", nullptr), nullptr);
    EXPECT_EQ(manager->createControlObject("Knob ", nullptr), nullptr);
    EXPECT_EQ(log.count("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: knob"), 1);

    struct Case {
        const char* type;
        const AM_Rect* bounds;
        AM_Rect expected;
    };
    const AM_Rect given{10.5f, 20.0f, 30.0f, 40.0f};
    // Without bounds a control sits at 0,0 in its type's default size. Given bounds are taken as
    // they are, so 10.5 is not rounded.
    const Case cases[] = {
        {"Knob", nullptr, {0, 0, 48, 48}}, {"XY", nullptr, {0, 0, 167, 167}}, {"Knob", &given, given}};
    for (const Case& c : cases) {
        auto* control = dynamic_cast<TestControl*>(manager->createControlObject(c.type, c.bounds));
        ASSERT_NE(control, nullptr) << c.type;
        EXPECT_EQ(control->bounds.x, c.expected.x);
        EXPECT_EQ(control->bounds.y, c.expected.y);
        EXPECT_EQ(control->bounds.width, c.expected.width);
        EXPECT_EQ(control->bounds.height, c.expected.height);
        manager->registerControlObject(control, nullptr);
    }
    // The value is the number given at registration. A null factory matches no type and yields 0.
    EXPECT_EQ(manager->getControlTypeValue(makeXYLike), 900);
    EXPECT_EQ(manager->getControlTypeValue(nullptr), 0);
}

TEST_F(AM_ViewManRegistry, ControlsWithoutParentFormTheTopLevel) {
    auto* top = new TestControl(manager, "top");
    auto* second = new TestControl(manager, "second");
    auto* child = new TestControl(manager, "child");
    manager->registerControlObject(top, nullptr);
    manager->registerControlObject(second, nullptr);
    // The child joins its parent first and is then registered with that parent, so it does not
    // become another top-level control.
    top->addChild(child);
    manager->registerControlObject(child, top);
    // The first control registered without a parent is both the top view and the root; the second
    // one follows it as its sibling.
    EXPECT_EQ(manager->getTopView(), top);
    EXPECT_EQ(manager->getRootControl(), top);
    EXPECT_EQ(top->getNextSibling(), second);
    EXPECT_EQ(child->getParent(), top);
    for (TestControl* c : {top, second, child})
        EXPECT_EQ(c->getHost(), manager->getObjectHost());
    // Broadcasts reach them by kind.
    manager->broadcast(0x800, 78, 1, const_cast<char*>("hello"));
    EXPECT_EQ(child->received, std::vector<std::string>{"1:hello"});
}

TEST_F(AM_ViewManRegistry, GraphicsFallBackToThemeZero) {
    // The theme 2 background is added before the theme 0 one, so a search that took the first
    // matching name would return the wrong graphic for theme 5.
    auto* plain = new kviewman::PlainGraphic(manager, "Knob Face", 0);
    auto* themed = new kviewman::PlainGraphic(manager, "Background", 2);
    auto* base = new kviewman::PlainGraphic(manager, "Background", 0);
    for (AM_Graphic* g :
         {static_cast<AM_Graphic*>(plain), static_cast<AM_Graphic*>(themed), static_cast<AM_Graphic*>(base)})
        EXPECT_TRUE(manager->addGraphic(g));
    EXPECT_EQ(manager->getGraphicList(), plain);
    EXPECT_EQ(plain->getNextSibling(), themed);
    EXPECT_EQ(themed->getNextSibling(), base);
    EXPECT_EQ(plain->getHost(), manager->getObjectHost());

    // The current theme is tried first and theme 0 second, and null comes back when neither has
    // the name. findGraphicInTheme has no such second step, so "Knob Face" is not found in theme
    // 5.
    manager->setCurrentTheme(2);
    EXPECT_EQ(manager->getGraphic("Background"), themed);
    EXPECT_EQ(manager->getGraphic("Knob Face"), plain); // none in theme 2
    manager->setCurrentTheme(5);
    EXPECT_EQ(manager->getGraphic("Background"), base);
    EXPECT_EQ(manager->getGraphic("Nothing"), nullptr);
    EXPECT_EQ(manager->findGraphicInTheme("Knob Face", 5), nullptr);

    manager->forwardToGraphicList(0.25f);
    EXPECT_EQ(plain->received, std::vector<float>{0.25f});
}

TEST_F(AM_ViewManRegistry, GraphicCategoriesAndTheGraphicMenu) {
    EXPECT_EQ(manager->getPathCount(), 10);
    const char* names[] = {"no path", "Shapes",   "Controls", "Panes",  "Animations",
                           "Icons",   "Stickers", "Other",    "Stacks", "Cursors"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(manager->getPathName(i), names[i]);
        EXPECT_EQ(manager->getPathIndex(names[i]), i);
    }
    // Indices outside 0 to 9 read as "no path", and an unknown name maps back to 0, so index 0
    // also stands for "not found".
    EXPECT_STREQ(manager->getPathName(12), "no path");
    EXPECT_STREQ(manager->getPathName(-1), "no path");
    EXPECT_EQ(manager->getPathIndex("Unknown"), 0);

    auto inCategory = [this](const char* graphicName, int32_t category) {
        auto* g = new kviewman::PlainGraphic(manager, graphicName, 0);
        g->setPathIndex(category);
        return g;
    };
    auto* icon = inCategory("Icon", 5);
    auto* hidden = inCategory("Hidden", 2);
    hidden->setMarks(false, false, false);
    auto* stack = inCategory("Stack", 8);
    auto* layer = inCategory("Layer", 8);
    // The layer is attached to the stack and not added on its own, so it gets no menu entry; it
    // appears as the extra pointer of the stack's item. A graphic without children, such as the
    // icon, has itself there.
    stack->addChild(layer);
    auto* far = inCategory("Far", 14);
    for (AM_Graphic* g : {static_cast<AM_Graphic*>(icon), static_cast<AM_Graphic*>(hidden),
                          static_cast<AM_Graphic*>(stack), static_cast<AM_Graphic*>(far)})
        manager->addGraphic(g);

    manager->createMainMenu(nullptr, 0, 0, 0);
    const int32_t menu = manager->addMenuSubMenu(0, "Graphics", nullptr, false);
    manager->addGraphicMenu(menu, 0x70005);
    const AM_ViewMenuTable& table = manager->getMenuTable();
    // Items count from 1: item 1 is the "Graphics" submenu, items 2 to 10 are the categories 1 to
    // 9, and the graphics follow from 11. Category 0 has no submenu. A submenu's id is the
    // parent's id plus the category, and the masked flags name the parent.
    for (int i = 1; i <= 9; ++i) {
        const AM_ViewMenuItem& sub = table.getItem(1 + i);
        EXPECT_STREQ(sub.text, names[i]);
        EXPECT_EQ(sub.value, menu + i);
        EXPECT_EQ(sub.flags & AM_ViewMenuItem::kSubMenuMask, static_cast<uint32_t>(menu));
    }
    // Four graphics were added, but the one with its marks cleared is left out, so the count is 1
    // + 9 + 3 = 13.
    ASSERT_EQ(table.getItemCount(), 1 + 9 + 3);
    const AM_ViewMenuItem& iconItem = table.getItem(11);
    EXPECT_STREQ(iconItem.text, "Icon");
    // For a graphic the flags hold the id of the submenu it hangs in, here the parent plus
    // category 5.
    EXPECT_EQ(iconItem.flags, static_cast<uint32_t>(menu + 5));
    EXPECT_EQ(iconItem.value, 0x70005);
    EXPECT_EQ(iconItem.data, icon);
    EXPECT_EQ(iconItem.extra, icon);
    const AM_ViewMenuItem& stackItem = table.getItem(12);
    EXPECT_EQ(stackItem.flags, static_cast<uint32_t>(menu + 8));
    EXPECT_EQ(stackItem.extra, layer);
    EXPECT_EQ(table.getItem(13).flags, static_cast<uint32_t>(menu)); // category 14 is none of the ten
    manager->endMenu();
}

TEST_F(AM_ViewManRegistry, ColoursAreFoundByNameThroughTheirStops) {
    // With no colours added yet, a null name gives null; later the same call returns the first
    // colour added.
    EXPECT_EQ(manager->findColour(nullptr), nullptr);
    EXPECT_EQ(manager->findColour("red"), nullptr);
    auto* red = new AM_Colour(manager, "red", 0xFF0000FF);
    auto* gradient = new AM_Colour(manager, "Sunset", 0xFF8800FF);
    auto* stop = new AM_Colour(manager, "Sunset Stop", 0x202020FF);
    // The stop is not added itself. It is found through its gradient, and it receives the host
    // along with it.
    gradient->addChild(stop);
    manager->addColour(red);
    manager->addColour(gradient);
    EXPECT_EQ(manager->findColour(nullptr), red);
    EXPECT_EQ(manager->findColour("Sunset"), gradient);
    EXPECT_EQ(manager->findColour("Sunset Stop"), stop);
    EXPECT_EQ(manager->findColour("sunset"), nullptr);
    EXPECT_EQ(gradient->getHost(), manager->getObjectHost());
    EXPECT_EQ(stop->getHost(), manager->getObjectHost());
}

TEST_F(AM_ViewManRegistry, FormattersAreRegisteredOncePerName) {
    ktest::LogCapture log;
    // The first call succeeds only while the name is free in the registrar, which is shared by the
    // managers.
    EXPECT_TRUE(manager->registerValueToStringObject(new AM_HertzValueToStringObject("hertz")));
    // This one lives on the stack, so it has to be refused: a registrar that kept it would hold a
    // dangling pointer after the test.
    AM_HertzValueToStringObject second("hertz");
    EXPECT_FALSE(manager->registerValueToStringObject(&second)); // stays with the caller
    EXPECT_EQ(
        log.count("warning: ValueToStringObject already registered (call will be ignored. This might be ok, "
                  "if multiple ui instances are initialized)"),
        1);
    AM_ValueToStringObject* found = manager->findValueToStringObject("hertz");
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, &second);
    EXPECT_EQ(found->getHost(), &AM_View_ControlsRegistrar::instance()->getObjectHost());
    EXPECT_EQ(manager->findValueToStringObject("furlongs"), nullptr);
    EXPECT_EQ(log.count("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: furlongs"), 1);
}

TEST_F(AM_ViewManRegistry, CursorsByName) {
    ktest::LogCapture log;
    auto hand = AM_Cursor::createFromGraphic("Hand", nullptr, 3, 4);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    AM_Cursor* handPointer = hand.get();
    manager->addCursor(std::move(hand));
    manager->addCursor(AM_Cursor::createFromGraphic("Hand", nullptr, 9, 9)); // the first stays
    manager->addCursor(AM_Cursor::createSystem(0));
    ASSERT_EQ(manager->getCursor("Hand"), handPointer);
    EXPECT_EQ(handPointer->getHotspotX(), 3.0f);
    // Three cursors were added but two are kept, "Hand" and the system arrow. The hotspot of 3
    // shows that the second "Hand", with 9, did not replace the first.
    EXPECT_EQ(manager->getCursors().size(), 2u);

    EXPECT_EQ(manager->getCursor("Pencil"), nullptr);
    EXPECT_TRUE(log.contains("ERROR(getCursor(Pencil): cursor not found."));

    // setCursor returns the cursor that was current before, which is null at the start.
    EXPECT_EQ(manager->setCursor(handPointer), nullptr);
    EXPECT_EQ(manager->getCurrentCursor(), handPointer);
    AM_Cursor* arrow = manager->getCursor("System.Arrow");
    ASSERT_NE(arrow, nullptr);
    // A system cursor is not kept as the current one: setting it returns the hand and leaves null,
    // just as setting null does.
    EXPECT_EQ(manager->setCursor(arrow), handPointer);
    EXPECT_EQ(manager->getCurrentCursor(), nullptr);
    // The hand is set again so that the call with null has a previous cursor to return.
    manager->setCursor(handPointer);
    EXPECT_EQ(manager->setCursor(nullptr), handPointer);
    EXPECT_EQ(manager->getCurrentCursor(), nullptr);
}

} // namespace viewmanregistrytest
