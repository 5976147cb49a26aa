// The shape editor: its layout, the parameter strip, the "create new" items for the eight shape
// classes, the "select shape" list, colour slots from menus and colour views, the offscreen path,
// and a selected shape deleted under it.
#include "controls/DesignerRig.h"

#include "controls/AM_View_ShapeView.h"
#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_CellShape.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"
#include "graphics/AM_View_StackGraphic.h"
#include "guibase/AM_ParameterReadout.h"
#include "layout/AM_View_Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using kdesign::Editor;

namespace {

// A stand-in for a colour view: records message 107.
class ColourViewStub : public AM_ViewControl {
public:
    ColourViewStub(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "ColourViewStub"; }
    // Notes the message before passing it on, so the base still handles it. A null colour is
    // recorded too, since that is how an empty slot arrives.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == AM_View_ShapeView::kMsgShowColour)
            shown.push_back({index, static_cast<AM_Colour*>(data)});
        AM_ViewControl::receiveMessage(sender, kind, index, data);
    }
    struct Shown {
        int32_t index;
        AM_Colour* colour;
    };
    std::vector<Shown> shown;
};

// Sets up a 300 x 100 editor with a label as its child, which the editor uses for the title. The
// pointers are plain references into what the rig's editor window was given; nothing here deletes
// them.
struct ShapeRig {
    ShapeRig() {
        e.solid("first", 0xffffffffu, 2, 2);
        view = e.add<AM_View_ShapeView>({0, 0, 300, 100});
        title = e.add<AM_View_Label>({0, 0, 100, 12}, view);
        e.show();
    }
    // Opens the menu by a click in the middle preview, above the parameter strip. A choice has to
    // be queued before the press, since the press is what brings the menu up. Without a choice the
    // menu is only opened, so that its items can be read afterwards.
    void menu(const std::string& choice = {}, const std::string& subMenu = {}) {
        if (!choice.empty()) e.manager->choose(choice, subMenu);
        e.press(150, 40);
        e.release(150, 40);
    }
    // Registers the colour with the manager as well, which is what makes it show up by name in the
    // colour menus.
    AM_Colour* colour(const char* n, uint32_t rgba) {
        auto* c = new AM_Colour(e.manager.get(), n, rgba);
        e.manager->addColour(c);
        return c;
    }
    Editor e;
    AM_View_ShapeView* view = nullptr;
    AM_View_Label* title = nullptr;
};

} // namespace

TEST(ShapeView, LaysOutThreePreviewsAndTheStripAndStartsWithoutAShape) {
    ShapeRig r;
    // The shift shows that the layout follows the view's position and not only its size.
    r.view->translate(10, 20);
    r.view->boundsChanged();
    EXPECT_EQ(r.view->getPreview(0).x, 10.0f);
    // The strip takes 16 of the 100 in height, which leaves squares of 84. Three of them fill 252
    // of 300, so two gaps of 24 remain and the previews start 108 apart.
    EXPECT_EQ(r.view->getPreview(0).width, 84.0f);
    EXPECT_EQ(r.view->getPreview(1).x, 10.0f + 108.0f);
    EXPECT_EQ(r.view->getPreview(2).x, 10.0f + 216.0f);
    EXPECT_EQ(r.view->getPreview(2).height, 84.0f);
    EXPECT_EQ(r.view->getStrip().y, 20.0f + 84.0f);
    EXPECT_EQ(r.view->getStrip().height, 16.0f);
    EXPECT_EQ(r.view->getStrip().width, 300.0f);
    r.view->invalidate();
    r.e.paint();
    ASSERT_NE(r.view->getOffscreen(), nullptr);
    // A second context of the test's own is painted directly, so that the font size left behind by
    // the message can be read from it.
    std::unique_ptr<AM_Context> own(r.e.manager->createContext(400, 200));
    r.view->paint(*own);
    EXPECT_EQ(own->getFontSize(), 24.0f); // "no shape selected"
}

TEST(ShapeView, CreateNewMakesEachClassWithItsInitialValuesSelectedAndNamedInTheTitle) {
    struct Case {
        const char* item;
        // May be empty, which matches any name; used where the test makes no demand on the name.
        const char* prefix;
        std::function<bool(AM_Shape*)> initial;
    };
    // The rows stand in the order of the menu, because their titles are compared with the submenu
    // as one list.
    const Case cases[] = {
        {"Circ Shape", "Circ ", [](AM_Shape* s) { return dynamic_cast<AM_ShapeCirc*>(s) != nullptr; }},
        {"Ticks", "", [](AM_Shape* s) { return dynamic_cast<AM_ShapeTickRing*>(s) != nullptr; }},
        {"Rot Triangle", "",
         [](AM_Shape* s) {
             auto* t = dynamic_cast<AM_ShapeRotateTri*>(s);
             return t && t->minAngle == -150.0f && t->maxAngle == 150.0f && t->innerRadius == 50.0f &&
                    t->outerRadius == 70.0f && t->arrowAngle == 60.0f;
         }},
        {"Star Shape", "Star Shape ",
         [](AM_Shape* s) {
             auto* t = dynamic_cast<AM_ShapeStar*>(s);
             return t && t->params[AM_ShapeStar::kNumEdges] == 5.0f &&
                    t->params[AM_ShapeStar::kMinAngle] == 0.0f &&
                    t->params[AM_ShapeStar::kMaxAngle] == 0.0f &&
                    t->params[AM_ShapeStar::kCornerRadius] == 0.0f &&
                    t->params[AM_ShapeStar::kEdgeBow] == 0.0f && t->params[AM_ShapeStar::kOutline] == 0.0f;
         }},
        {"Rounded Rect", "Rounded Rect ",
         [](AM_Shape* s) {
             auto* t = dynamic_cast<AM_RoundRect*>(s);
             // The caption shape has a border and a radius too, so it is ruled out explicitly;
             // otherwise the wrong class could pass here. Both colour slots must start out empty.
             return t && !dynamic_cast<AM_CaptionRect*>(s) && t->border == 0.1f && t->radius == 0.1f &&
                    !t->getColour(0) && !t->getColour(1);
         }},
        {"Cell Shape", "", [](AM_Shape* s) { return dynamic_cast<AM_CellShape*>(s) != nullptr; }},
        {"Captioned Rect", "Captioned Rect ",
         [](AM_Shape* s) {
             auto* t = dynamic_cast<AM_CaptionRect*>(s);
             return t && t->border == 0.1f && t->radius == 0.1f && t->caption == 12.0f;
         }},
        {"Hexrect", "",
         [](AM_Shape* s) {
             auto* t = dynamic_cast<AM_ShapeHexaRect*>(s);
             return t && t->hexOut == 0.0f;
         }},
    };
    ShapeRig r;
    // Opened without a choice, just to collect the titles.
    r.menu();
    EXPECT_EQ(r.e.manager->titlesIn(""),
              (std::vector<std::string>{"create new", "select shape", "prefer native drawing"}));
    std::vector<std::string> titles;
    for (const Case& c : cases)
        titles.push_back(c.item);
    EXPECT_EQ(r.e.manager->titlesIn("create new"), titles);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The cases share one editor, so each new shape also has to replace the one selected
        // before it.
        r.menu(c.item, "create new");
        AM_Shape* shape = r.view->getSelectedShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_TRUE(c.initial(shape));
        // A reverse search limited to position 0 finds the prefix only at the start of the name.
        EXPECT_EQ(std::string(shape->getName()).rfind(c.prefix, 0), 0u);
        EXPECT_TRUE(shape->hasMarkA());
        // The manager must find the very same object by its name, which shows that the new shape
        // was registered and not just selected.
        EXPECT_EQ(r.e.manager->getGraphic(shape->getName()), shape);
        EXPECT_EQ(r.view->getParamCount(), shape->getParamCount());
        EXPECT_STREQ(r.title->getText(), shape->getName());
    }
}

TEST(ShapeView, SelectShapeListsOnlyShapes) {
    ShapeRig r;
    // A graphic that is no shape goes in first. It must be missing from the list, while the star
    // and the rectangle follow in the order they were added.
    auto* stack = new AM_View_StackGraphic(r.e.manager.get(), 0);
    r.e.manager->addGraphic(stack);
    auto* star = new AM_ShapeStar(r.e.manager.get(), 0);
    r.e.manager->addGraphic(star);
    auto* rect = new AM_RoundRect(r.e.manager.get(), 0);
    r.e.manager->addGraphic(rect);
    r.menu("", "");
    EXPECT_EQ(r.e.manager->titlesIn("select shape"),
              (std::vector<std::string>{star->getName(), rect->getName()}));
    r.menu(rect->getName(), "select shape");
    EXPECT_EQ(r.view->getSelectedShape(), rect);
    EXPECT_STREQ(r.title->getText(), rect->getName());
    EXPECT_EQ(r.view->getParamCount(), 2);
    // Selecting nothing is allowed and puts the editor's own title back into the label.
    r.view->selectShape(nullptr);
    EXPECT_STREQ(r.title->getText(), "shape lab");
}

TEST(ShapeView, AClickInTheStripDragsThatParameterByTheVerticalDistance) {
    ShapeRig r;
    auto* circ = new AM_ShapeCirc(r.e.manager.get(), 0);
    r.e.manager->addGraphic(circ);
    // Gives the drag a known start, so that the end value depends on the distance alone.
    circ->params[AM_ShapeCirc::kMinRadiusInner] = 0.1f;
    r.view->selectShape(circ);
    ASSERT_EQ(r.view->getParamCount(), 8);
    // Eight parameters share the 300 wide strip, 37.5 each, so x 75 is where parameter 2 begins. y
    // 92 lies in the strip, which covers 84 to 100.
    r.e.press(75, 92); // a quarter of 300
    EXPECT_EQ(r.view->getDraggedParam(), 2);
    EXPECT_EQ(r.e.manager->shown, 0); // no menu
    r.e.drag(75, 82);
    r.e.release(75, 82);
    // Ten pixels upwards at 0.02 each raise 0.1 to 0.3, which the readout below shows as 0.30.
    EXPECT_NEAR(circ->params[AM_ShapeCirc::kMinRadiusInner], 0.1f + 10 * 0.02f, 1e-5);
    AM_ParameterReadout* readout = r.e.manager->getParameterReadout(1);
    ASSERT_NE(readout, nullptr);
    EXPECT_STREQ(readout->key, "CircParam");
    EXPECT_NE(std::string(readout->text).find("0.30"), std::string::npos);
    // The size ports size the shape from the middle preview: 84 x (0.8 x 0.5 + 0.2) = 50.4.
    const float half = 0.5f, full = 1.0f;
    // Port 1 sets the width and port 2 the height, each as a fraction of the middle preview.
    r.view->listenerValueChanged(1, &half);
    r.view->listenerValueChanged(2, &full);
    // The calculated 50.4 arrives as a whole 50. The full value gives 84 x (0.8 + 0.2) = 84, the
    // whole preview.
    EXPECT_EQ(circ->getWidth(), 50.0f);
    EXPECT_EQ(circ->getHeight(), 84.0f);
    // Outside the strip the press opens the menu and drags nothing.
    r.e.press(150, 40);
    EXPECT_EQ(r.view->getDraggedParam(), -1);
    EXPECT_EQ(r.e.manager->shown, 1);
}

TEST(ShapeView, NoColourEmptiesASlotAndTheShapeStopsDrawingWithIt) {
    ShapeRig r;
    auto* rect = new AM_RoundRect(r.e.manager.get(), 0);
    rect->radius = 0.0f;
    r.e.manager->addGraphic(rect);
    rect->setColour(0, r.colour("fill", 0xff0000ffu));
    AM_Colour* blue = r.colour("border", 0x0000ffffu);
    rect->setColour(1, blue);
    // Black under the shape also gives the pixel tests a background whose blue channel is 0.
    r.view->setColour(r.colour("bench", 0x000000ffu), 0); // the window is painted over, never cleared
    r.view->selectShape(rect);
    r.e.paint();
    // The right preview starts at x 216 and is 84 high, so the point lies on the left border at
    // half height, away from the corners.
    const int bx = 216 + 1, by = 42; // inside the right preview's 2.5-unit border
    EXPECT_GT(kfilter::channel(r.e.pixel(bx, by), 0), 200);
    r.menu();
    EXPECT_EQ(r.e.manager->titlesIn(rect->getName()), (std::vector<std::string>{"Colour 0", "Colour 1"}));
    // The submenu starts with the entry that empties the slot; the colours come after it.
    const auto colours = r.e.manager->titlesIn("Colour 1");
    ASSERT_GE(colours.size(), 3u);
    EXPECT_EQ(colours.front(), "no colour");
    r.menu("no colour", "Colour 1");
    EXPECT_EQ(rect->getColour(1), nullptr);
    // Emptying one slot must leave the other as it was.
    EXPECT_NE(rect->getColour(0), nullptr);
    r.e.paint();
    // Blue was in the border alone. Whether the red fill or the black ground now shows at this
    // point, the blue channel reads 0.
    EXPECT_EQ(kfilter::channel(r.e.pixel(bx, by), 0), 0);
    // A colour item gives the slot that colour.
    r.menu("border", "Colour 0");
    // The slot holds the manager's own colour object, not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(rect->getColour(0), blue);
}

TEST(ShapeView, ColourViewsGetTheShapesColoursAndTheirChoicesComeBack) {
    ShapeRig r;
    auto* first = r.e.add<ColourViewStub>({0, 120, 20, 20});
    // The editor finds its colour views by name: slot 0 looks for the name ending in 1, slot 1 for
    // the one ending in 2. The names must therefore be set before a shape is selected.
    first->setName("*i*Col_Co1");
    auto* second = r.e.add<ColourViewStub>({30, 120, 20, 20});
    second->setName("*i*Col_Co2");
    auto* rect = new AM_RoundRect(r.e.manager.get(), 0);
    r.e.manager->addGraphic(rect);
    AM_Colour* red = r.colour("fill", 0xff0000ffu);
    rect->setColour(0, red);
    // The capture has to exist before the selection, since that is when the messages are logged.
    ktest::LogCapture log;
    r.view->selectShape(rect);
    ASSERT_EQ(first->shown.size(), 1u);
    EXPECT_EQ(first->shown[0].index, 0);
    EXPECT_EQ(first->shown[0].colour, red);
    ASSERT_EQ(second->shown.size(), 1u);
    // An empty slot is announced too, with a null colour, so the second view does not keep showing
    // an older one.
    EXPECT_EQ(second->shown[0].colour, nullptr);
    EXPECT_TRUE(log.contains("setting colour for shape c #1"));
    EXPECT_TRUE(log.contains("no colour view *i*Col_Co3"));
    // The search goes on up to view 16 although this shape has two slots. A view that is not there
    // is logged and passed over.
    EXPECT_TRUE(log.contains("no colour view *i*Col_Co16"));
    AM_Colour* green = r.colour("green one", 0x00ff00ffu);
    // A choice comes back as a message whose index is the slot, here slot 1.
    r.view->receiveMessage(second, AM_ViewControl::kMsgColourChosen, 1, green);
    EXPECT_EQ(rect->getColour(1), green);
    r.view->receiveMessage(second, AM_ViewControl::kMsgColourChosen, 2, green); // beyond the two slots
    r.view->setColourAndRefreshRiders(green, 0);
    EXPECT_EQ(rect->getColour(0), green);
    // Setting the colour through the editor also tells the matching colour view again, so shape
    // and view stay in step.
    EXPECT_EQ(first->shown.back().colour, green);
}

TEST(ShapeView, PreferNativeDrawingTogglesTheOffscreenPath) {
    ShapeRig r;
    r.menu("Star Shape", "create new");
    r.e.paint();
    // With a shape selected and the native path off, painting goes through the offscreen context.
    EXPECT_NE(r.view->getOffscreen(), nullptr);
    r.menu("prefer native drawing");
    EXPECT_TRUE(r.view->prefersNativeDrawing());
    // The menu is opened again because the tick is worked out when the items are built.
    r.menu();
    EXPECT_EQ(r.e.manager->find("prefer native drawing")->flags & AM_ViewMenuItem::kChecked,
              AM_ViewMenuItem::kChecked);
    // Paints once over the native path, before the next choice switches back.
    r.e.paint();
    r.menu("prefer native drawing");
    EXPECT_FALSE(r.view->prefersNativeDrawing());
}

TEST(ShapeView, ASelectedShapeDeletedUnderTheEditorIsDropped) {
    ShapeRig r;
    auto* star = new AM_ShapeStar(r.e.manager.get(), 0);
    r.e.manager->addGraphic(star);
    // Added after the star, as another was before it, so the star goes from between two other
    // graphics.
    r.e.solid("tail", 0xffffffffu, 2, 2);
    r.view->selectShape(star);
    // The shape is taken out of its list before it is deleted, while the editor still has it
    // selected.
    star->unlink();
    delete star;
    EXPECT_EQ(r.view->getSelectedShape(), nullptr);
    // With the selection gone, a press where a parameter used to be has nothing to drag. The
    // gesture and the paint after it must run without touching the deleted star.
    r.e.press(75, 92);
    r.e.drag(75, 60);
    r.e.release(75, 60);
    r.view->invalidate();
    r.e.paint();
}
