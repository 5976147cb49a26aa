// The graphic control: its secondary-button menu with and without a stack, new stacks, folders,
// filter and image layers, moving and scaling the selection, the two rows of property cells, the
// wheel's tool parameter, the blendMode and clientNodeView properties, its paint, and a stack
// deleted under it and its node view.
#include "controls/DesignerRig.h"

#include "controls/AM_ViewGraphicControl.h"
#include "controls/AM_View_NodeView.h"
#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using kdesign::Editor;

namespace {

// Takes its size from the current position, so it has to be called right after writing, with the
// position at the end. It closes the file, and a caller that wants to write again needs a new one.
std::string fileText(std::FILE* f) {
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

// A control over (0, 0, 200, 200) and a node view beside it; rows of cells at y 0..40 and 160..200.
struct GraphicControlRig {
    GraphicControlRig() {
        e.solid("first", 0xffffffffu, 2, 2); // stacks deleted here are never the list's head
        control = e.add<AM_ViewGraphicControl>({0, 0, 200, 200});
        view = e.add<AM_View_NodeView>({200, 0, 200, 240});
        view->setName("Layers");
        e.show();
    }
    // Opens the secondary-button menu, answering with the item when one is named.
    void menu(const std::string& choice = {}, const std::string& subMenu = {}) {
        // The answer has to be registered before the press, because the press is what opens the
        // menu. The point (100, 100) lies between the two rows of cells, so it reaches the menu
        // and not a property.
        if (!choice.empty()) e.manager->choose(choice, subMenu);
        e.press(100, 100, 2);
        e.release(100, 100);
    }
    // Leaves two selected images: A covers 20 to 60 both ways, B covers 100 to 112 across and 100
    // to 130 down. Most numbers in the drag tests start from these. A failed assertion in here
    // leaves just this helper, and the test that called it goes on.
    void newStackWithImages() {
        menu("New Stack");
        ASSERT_NE(control->getStack(), nullptr);
        root = control->getStack()->getRoot();
        a = image(e.solid("A", 0xff0000ffu, 40, 40), {20, 20, 40, 40});
        b = image(e.solid("B", 0x0000ffffu, 12, 30), {100, 100, 12, 30});
        a->setSelected(true);
        b->setSelected(true);
    }
    // Puts the image straight into the tree, so `root` must have been set. No listener is set
    // here, which is why one test calls setStack again.
    AM_View_StackImage* image(AM_Graphic* g, const AM_Rect& rect) {
        auto* i = new AM_View_StackImage;
        i->setGraphic(g, nullptr);
        i->bounds = rect;
        root->addChild(i);
        return i;
    }
    Editor e;
    AM_ViewGraphicControl* control = nullptr;
    AM_View_NodeView* view = nullptr;
    AM_View_StackElement* root = nullptr;
    AM_View_StackImage *a = nullptr, *b = nullptr;
};

// Names the children in tree order. An image without a graphic is listed as "folder" too.
std::vector<std::string> typesOfChildren(AM_Tree* folder) {
    std::vector<std::string> out;
    for (AM_Tree* n = folder->getFirstChild(); n; n = n->getNextSibling()) {
        auto* image = dynamic_cast<AM_View_StackImage*>(n);
        out.push_back(image && image->getGraphic() ? image->getGraphic()->getTypeName() : "folder");
    }
    return out;
}

} // namespace

TEST(GraphicControl, WithoutAStackTheMenuOffersOnlyNewStackAndTheStacksThereAre) {
    GraphicControlRig r;
    auto* existing = new AM_View_StackGraphic(r.e.manager.get(), 0);
    r.e.manager->addGraphic(existing);
    r.menu();
    EXPECT_EQ(r.e.manager->titlesIn(""), (std::vector<std::string>{"New Stack", existing->getName()}));
    // Drags other than on the stack row change nothing without a stack.
    r.e.press(100, 100, 4);
    r.e.drag(120, 80);
    r.e.release(120, 80);
    EXPECT_EQ(r.control->getStack(), nullptr);

    ktest::LogCapture log;
    r.menu("New Stack");
    AM_View_StackGraphic* made = r.control->getStack();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(log.contains("creating new StackGraphic"));
    EXPECT_STREQ(made->getName(), "Stack 2");
    EXPECT_EQ(r.e.manager->getGraphic("Stack 2"), made);
    // A new stack comes with its root folder, so layers can be added to it at once.
    ASSERT_NE(made->getRoot(), nullptr);
    EXPECT_TRUE(made->getRoot()->isFolder());

    r.menu();
    EXPECT_EQ(r.e.manager->titlesIn(""), (std::vector<std::string>{"Add New...", "New Folder", "Add Graphic",
                                                                   "New Stack", "Stack 1", "Stack 2"}));
    EXPECT_EQ(r.e.manager->titlesIn("Add New...").size(), 10u);
    // The check mark follows the stack the control shows: the one just made, not the one that was
    // there before.
    EXPECT_EQ(r.e.manager->find("Stack 2")->flags & AM_ViewMenuItem::kChecked, AM_ViewMenuItem::kChecked);
    EXPECT_EQ(r.e.manager->find("Stack 1")->flags & AM_ViewMenuItem::kChecked, 0u);
    r.menu("Stack 1");
    EXPECT_EQ(r.control->getStack(), existing);
}

TEST(GraphicControl, AddNewMakesBlurAndHsvLayersOnlyAndEachNewLayerIsSelected) {
    GraphicControlRig r;
    r.menu("New Stack");
    AM_View_StackGraphic* stack = r.control->getStack();
    ASSERT_NE(stack, nullptr);
    r.control->setClientNodeView(r.view);
    ASSERT_EQ(r.view->getRoot(), stack->getRoot());
    // Taken after the view was attached, so the later comparison counts the redraws caused by the
    // new layers alone.
    const uint32_t viewRedraws = r.view->getRedrawCount();
    ktest::LogCapture log;
    r.menu("blur", "Add New...");
    r.menu("hsv", "Add New...");
    // These entries are in the menu but add no layer, which the list of three children below
    // confirms.
    for (const char* other : {"noise", "gamma", "texture"})
        r.menu(other, "Add New...");
    r.menu("New Folder");
    EXPECT_TRUE(log.contains("creating new Folder"));
    // Each goes before the selected one: the newest first.
    EXPECT_EQ(typesOfChildren(stack->getRoot()), (std::vector<std::string>{"folder", "hsv", "blur"}));
    auto* folder = dynamic_cast<AM_View_StackElement*>(stack->getRoot()->getFirstChild());
    EXPECT_EQ(stack->getSelectedElement(), folder);
    EXPECT_GT(r.view->getRedrawCount(), viewRedraws);
    auto* hsv = dynamic_cast<AM_View_StackImage*>(folder->getNextSibling());
    ASSERT_NE(hsv, nullptr);
    // rfind with position 0 looks at the start alone, so this checks the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(std::string(hsv->getGraphic()->getName()).rfind("HSV ", 0), 0u);
    // The layer's graphic is also registered with the manager and can be found there by its own
    // name.
    EXPECT_EQ(r.e.manager->getGraphic(hsv->getGraphic()->getName()), hsv->getGraphic());
    EXPECT_EQ(hsv->getListener(), r.control);
}

TEST(GraphicControl, AnImageFromTheGraphicsMenuIsCentredAndSelected) {
    GraphicControlRig r;
    auto* g = r.e.solid("Knob", 0xff0000ffu, 40, 20);
    ktest::LogCapture log;
    // Without a stack the graphic goes into the slot of the command's high part.
    r.control->handleEditCommand(0, 0, 0, true, 1u << 16 | 4u, g);
    EXPECT_EQ(r.control->getGraphic(1), g);
    r.menu("New Stack");
    // The same command with a stack present adds a layer to it. The graphic is centred in the 200
    // by 200 control: (200 - 40) / 2 = 80 and (200 - 20) / 2 = 90.
    r.control->handleEditCommand(0, 0, 0, true, 4u, g);
    EXPECT_TRUE(log.contains("setting EditGraphic: Knob"));
    AM_View_StackElement* added = r.control->getStack()->getSelectedElement();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->bounds.x, 80.0f);
    EXPECT_EQ(added->bounds.y, 90.0f);
    EXPECT_EQ(added->bounds.width, 40.0f);
    // Drawn through the offscreen context onto the editor.
    log.clear();
    r.control->invalidate();
    r.e.paint();
    // Colours are given with alpha last and read back with alpha first, so 0xff0000ff turns up as
    // 0xffff0000.
    EXPECT_EQ(r.e.pixel(100, 100), 0xffff0000u);
    EXPECT_TRUE(log.contains("GraphicControl::draw took "));
    EXPECT_TRUE(log.contains(" Microseconds\n"));
}

TEST(GraphicControl, DragsMoveOrScaleTheSelectionAboutItsCentre) {
    GraphicControlRig r;
    r.newStackWithImages();
    // A plain drag moves the whole selection by (10, 5): A goes from x = 20 to 30 and B from y =
    // 100 to 105.
    r.e.press(150, 100);
    r.e.drag(160, 105);
    r.e.release(160, 105);
    EXPECT_EQ(r.a->bounds.x, 30.0f);
    EXPECT_EQ(r.b->bounds.y, 105.0f);

    // Right 4 and up 6 make A 40 + 4 wide and 40 + 6 high. Half of each is taken off its position
    // to keep the centre: x = 30 - 2 = 28 and y = 25 - 3 = 22.
    r.e.press(150, 100, 4); // scale: (dx, up)
    r.e.drag(154, 94);
    r.e.release(154, 94);
    EXPECT_EQ(r.a->bounds.width, 44.0f);
    EXPECT_EQ(r.a->bounds.height, 46.0f);
    EXPECT_EQ(r.a->bounds.x, 28.0f);
    EXPECT_EQ(r.a->bounds.y, 22.0f);

    // The 40 to the right is ignored here: the 4 upward is added to both sizes, 44 to 48 and 46 to
    // 50.
    r.e.press(150, 100, 5); // Control + Shift: (up, up)
    r.e.drag(190, 96);
    r.e.release(190, 96);
    EXPECT_EQ(r.a->bounds.width, 48.0f);
    EXPECT_EQ(r.a->bounds.height, 50.0f);

    // B is the smallest, 20 wide now: -20 becomes -10, so that B keeps 10.
    r.e.press(150, 100, 4);
    r.e.drag(130, 100);
    r.e.release(130, 100);
    EXPECT_EQ(r.b->bounds.width, 10.0f);
    EXPECT_EQ(r.a->bounds.width, 38.0f);
}

TEST(GraphicControl, AShrinkIsLimitedByTheSmallestSelectedElement) {
    GraphicControlRig r;
    r.newStackWithImages(); // B is 12 wide
    r.e.press(150, 100, 4);
    // B can give up just 2 before it reaches 10, so the asked -5 becomes -2 for both. A ends 38
    // wide, and its x moves by half of that, from 20 to 21. The checks come before the release, as
    // the drag takes effect while it runs.
    r.e.drag(145, 100); // -5
    EXPECT_EQ(r.b->bounds.width, 10.0f);
    EXPECT_EQ(r.a->bounds.width, 38.0f);
    EXPECT_EQ(r.a->bounds.x, 21.0f);
}

TEST(GraphicControl, TheStackRowShowsTheSelectionsUnionAndDragsAdjustIt) {
    GraphicControlRig r;
    r.newStackWithImages();
    r.e.paint();
    // The union of both images: it starts at x = 20, and is 112 - 20 = 92 wide and 130 - 20 = 110
    // high.
    EXPECT_EQ(*static_cast<float*>(r.control->getStackProperty(0).value), 20.0f);
    EXPECT_EQ(*static_cast<float*>(r.control->getStackProperty(2).value), 92.0f);
    EXPECT_EQ(*static_cast<float*>(r.control->getStackProperty(3).value), 110.0f);
    ktest::LogCapture log;
    // Five properties share the 200 pixels, so a cell is 40 wide: x = 20 is cell 0, 100 is cell 2
    // and 180 is cell 4. Dragging up raises the value by one per pixel, and a change of "x" moves
    // all selected elements.
    r.e.press(20, 20); // "x"
    EXPECT_TRUE(log.contains("DragProperty 0"));
    r.e.drag(20, 10);
    r.e.release(20, 10);
    EXPECT_EQ(r.a->bounds.x, 30.0f);
    EXPECT_EQ(r.b->bounds.x, 110.0f);
    // Up 5 makes B 12 + 5 = 17 wide. Its x stays at 110, where a scaling drag would have shifted
    // it.
    r.e.press(100, 20); // "w": resized, not re-centred
    r.e.drag(100, 15);
    r.e.release(100, 15);
    EXPECT_EQ(r.b->bounds.width, 17.0f);
    EXPECT_EQ(r.b->bounds.x, 110.0f);
    r.e.press(180, 20); // "value"
    r.e.drag(180, 8);
    r.e.release(180, 8);
    // The pointer goes to the live value, so the same pointer shows the wheel's step after the
    // drag.
    const float* value = static_cast<float*>(r.control->getStackProperty(4).value);
    EXPECT_EQ(*value, 12.0f);
    r.e.wheel(180, 20, 1);
    EXPECT_EQ(*value, 13.0f);
}

TEST(GraphicControl, TheElementRowListsTheSelectedElementAndFollowsTheSelection) {
    GraphicControlRig r;
    r.newStackWithImages();
    // The row describes a single element, so it is empty until one of the two is deselected.
    EXPECT_EQ(r.control->getElementPropertyCount(), 0); // two selected: none
    r.b->setSelected(false);
    ASSERT_EQ(r.control->getElementPropertyCount(), 8); // Opacity, Blendmode, Name and five adjustments
    EXPECT_STREQ(r.control->getElementProperty(0).name, "Opacity");
    // Eight properties over 200 pixels make cells 25 wide. Dragging down lowers the value, here
    // opacity from 100 to 90.
    r.e.press(10, 180); // cell 0 of 25
    r.e.drag(10, 190);
    r.e.release(10, 190);
    EXPECT_EQ(r.a->opacity, 90.0f);
    r.e.wheel(30, 180, 3); // cell 1: Blendmode, an integer
    EXPECT_EQ(r.a->blendMode, 4);
    // Forty more steps would go past the end of the blend modes, and the value stops at 12.
    r.e.wheel(30, 180, 40);
    EXPECT_EQ(r.a->blendMode, 12);
    r.a->setSelected(false);
    r.b->setSelected(true);
    EXPECT_EQ(r.control->getElementPropertyCount(), 8);
    // After the selection has changed, the same cell writes to B and leaves A's 90 as it was.
    r.e.wheel(10, 180, -20);
    EXPECT_EQ(r.b->opacity, 80.0f);
    EXPECT_EQ(r.a->opacity, 90.0f);
}

TEST(GraphicControl, TheWheelElsewhereStepsTheToolParameterWithinItsRange) {
    GraphicControlRig r;
    ktest::LogCapture log;
    r.e.wheel(100, 100, 1);
    EXPECT_FLOAT_EQ(r.control->getToolValue(0), 1.1f);
    EXPECT_TRUE(log.contains("scale: 1.1")) << log.joined();
    // More notches than the range has steps, so the value has to stop at the upper end, 5.0. The
    // 80 back down do the same for the lower end, 0.1.
    for (int i = 0; i < 60; ++i)
        r.e.wheel(100, 100, 1);
    EXPECT_FLOAT_EQ(r.control->getToolValue(0), 5.0f);
    for (int i = 0; i < 80; ++i)
        r.e.wheel(100, 100, -1);
    EXPECT_FLOAT_EQ(r.control->getToolValue(0), 0.1f);
    // The low part 5 is the command, and the high part carries a choice with an offset: 57 selects
    // tool 7.
    r.control->handleEditCommand(0, 0, 0, true, 57u << 16 | 5u, nullptr); // "perlinN"
    EXPECT_EQ(r.control->getSelectedTool(), 7);
    // Tools keep values of their own, so this step starts from tool 7's value and not from the 0.1
    // left in tool 0.
    r.e.wheel(100, 100, 1);
    EXPECT_FLOAT_EQ(r.control->getToolValue(7), 1.0f);
    // A different range of the same command: 230 gives the stored index 30, so 200 is the offset
    // here.
    r.control->handleEditCommand(0, 0, 0, true, 230u << 16 | 5u, nullptr);
    EXPECT_EQ(r.control->getStoredIndex(), 30);
}

TEST(GraphicControl, BlendModeReadsNamesAndWholeNumbersInTheTableOnly) {
    GraphicControlRig r;
    struct Case {
        const char* text;
        int32_t expected;
    };
    // The rows build on each other. Text that is refused, such as "-1", "40" or "Normal", leaves
    // the 7 from an earlier row in place, so moving rows changes what they should expect.
    const Case cases[] = {{"overlay", 4}, {"7", 7},      {"7x", 7},  {"-1", 7},     {"40", 7},
                          {"", 7},        {"Normal", 7}, {"12", 12}, {"erase", 12}, {"0", 0}};
    for (const Case& c : cases) {
        r.control->readProperty("blendMode", 0, c.text);
        EXPECT_EQ(r.control->getBlendMode(), c.expected) << c.text;
    }
    // The last row left the mode at 0, and a mode of 0 is not written out.
    std::FILE* f = std::tmpfile();
    r.control->writeControlLine(f);
    EXPECT_EQ(fileText(f).find("blendMode"), std::string::npos);
    // In this command the blend modes start at 100, so 104 is mode 4, the one that "overlay" gave
    // above. It is written back by name and not by number.
    r.control->handleEditCommand(0, 0, 0, true, 104u << 16 | 5u, nullptr);
    EXPECT_EQ(r.control->getBlendMode(), 4);
    f = std::tmpfile();
    r.control->writeControlLine(f);
    EXPECT_NE(fileText(f).find(std::string("\nPROPERTY control='") + r.control->getName() +
                               "' name='blendMode' id='0' value='overlay'"),
              std::string::npos);
}

TEST(GraphicControl, ClientNodeViewIsReadWrittenAndChosenFromTheEditMenu) {
    GraphicControlRig r;
    r.menu("New Stack");
    ktest::LogCapture log;
    // A name that isn't found is logged and leaves the control without a view.
    r.control->readProperty("clientNodeView", 1, "Nobody");
    EXPECT_TRUE(log.contains(std::string("WOOOPS... ") + r.control->getName() +
                             " wants clientNodeView Nobody, but it doesn't exist...\n"));
    EXPECT_EQ(r.control->getClientNodeView(), nullptr);
    // Attaching a view also hands it the root of the stack the control is showing.
    r.control->readProperty("clientNodeView", 1, "Layers");
    EXPECT_EQ(r.control->getClientNodeView(), r.view);
    EXPECT_EQ(r.view->getRoot(), r.control->getStack()->getRoot());
    std::FILE* f = std::tmpfile();
    r.control->writeProperties(f);
    EXPECT_NE(fileText(f).find("name='clientNodeView' id='1' value='Layers'"), std::string::npos);

    // Detached first, so that the view found afterwards must have come from the menu.
    r.control->setClientNodeView(nullptr);
    // The answer is registered before buildEditMenu, which offers the node views by name in its
    // submenu.
    r.e.manager->choose("Layers", "Attach NodeView");
    r.control->buildEditMenu(10, 10, true);
    EXPECT_EQ(r.e.manager->titlesIn("Attach NodeView"), std::vector<std::string>{"Layers"});
    EXPECT_EQ(r.control->getClientNodeView(), r.view);
    EXPECT_TRUE(log.contains("Yay! clientNodeView = (AM_View_NodeView*) inAM_MenuItem->data;"));
}

TEST(GraphicControl, AStackDeletedUnderTheControlAndItsNodeViewIsDropped) {
    GraphicControlRig r;
    r.newStackWithImages();
    r.control->setClientNodeView(r.view);
    // With one element selected the row holds properties of that element, which is what makes
    // deleting the stack a real test of the cleanup.
    r.a->setSelected(true);
    r.b->setSelected(false);
    ASSERT_EQ(r.control->getElementPropertyCount(), 8);
    // Adds another graphic after the stack, so that the stack is not the last one in the list when
    // it is taken out.
    r.e.solid("tail", 0xffffffffu, 2, 2);
    AM_View_StackGraphic* stack = r.control->getStack();
    // Taken out of the manager's list first and then deleted, while the control and the node view
    // both still show it.
    stack->unlink();
    delete stack;
    EXPECT_EQ(r.control->getStack(), nullptr);
    EXPECT_EQ(r.view->getRoot(), nullptr);
    EXPECT_EQ(r.control->getElementPropertyCount(), 0);
    r.e.wheel(10, 180, 1); // the element row is gone with its element
    // Redraws both once more, since painting would touch the deleted elements if either still held
    // on to them.
    r.control->invalidate();
    r.view->invalidate();
    r.e.paint();
    // A node view deleted under the control is dropped as well.
    r.view->unlinkFromTree();
    delete r.view;
    EXPECT_EQ(r.control->getClientNodeView(), nullptr);
    // The control has lost its stack and its view by now and must still be able to start a new
    // stack.
    r.menu("New Stack");
    EXPECT_NE(r.control->getStack(), nullptr);
}

TEST(GraphicControl, AnElementThatOutlivesItsControlNoLongerTellsIt) {
    GraphicControlRig r;
    r.newStackWithImages();
    r.control->setStack(r.control->getStack()); // every element listens to the control
    ASSERT_EQ(r.a->getListener(), r.control);
    // An element taken out of the stack, as a delete's undo record keeps it.
    AM_View_StackImage* kept = r.a;
    // The element is out of the tree by the time the control goes, so the control can't reach it
    // through its stack and has to clear the listener some other way.
    kept->unlink();
    r.control->unlinkFromTree();
    delete r.control;
    // The rig's pointer is cleared too, as the control it named is gone.
    r.control = nullptr;
    EXPECT_EQ(kept->getListener(), nullptr);
    const float x = kept->bounds.x;
    kept->moveBy(5, 5); // would call the freed control
    kept->setHidden(true);
    EXPECT_EQ(kept->bounds.x, x + 5.0f);
    // Nothing else owns the element once it is out of the tree, so the test deletes it.
    delete kept;
}
