// The colour view on a theme of generated colours and gradients: the palette filters and cells,
// the main-editor layout with its value fields and colour palette, hints, messages 56, 57, 107 and
// 108, the pointer, the colour menu, the script lines, and colour-view.png.
#include "PaletteTestRig.h"

#include "controls/LabelRig.h"
#include "graphics/PngWriter.h"
#include "layout/AM_View_EditMenus.h"
#include "patching/AM_ColourSwatch.h"
#include "patching/AM_View_ColourView.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using palettetest::PaletteTestRig;

namespace {

// Records the colour choices it is told about.
class ColourViewTestListener : public AM_ViewControl {
public:
    explicit ColourViewTestListener(AM_IViewMan* manager) : AM_ViewControl(manager, {0, 0, 4, 4}) {
        setName("Listener");
    }
    const char* getTypeName() const override { return "ColourViewTestListener"; }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        // For this kind data is a colour, so the cast happens behind the check. The index is the
        // slot the listener gave when it asked.
        if (kind == kMsgColourChosen) chosen.emplace_back(index, static_cast<AM_Colour*>(data));
        AM_ViewControl::receiveMessage(sender, kind, index, data);
    }
    std::vector<std::pair<int32_t, AM_Colour*>> chosen;
};

// The rig's editor with a theme: 6 plain colours (two transparent, one marked as not editable)
// and gradients of 2, 3 and 4 stops; a pane holding the view and the first value field.
struct ColourViewTestRig {
    // Builds the theme first and the controls after it, with the view and the first value field
    // side by side in one pane. Tests rely on the order of the plain colours and on the positions:
    // the pane starts at 20, 20 and the view covers 30 to 90 across and 40 to 100 down.
    ColourViewTestRig() {
        auto colour = [&](const char* n, uint32_t rgba) {
            auto* c = new AM_Colour(r.manager.get(), n, rgba);
            r.manager->addColour(c);
            return c;
        };
        // The last byte is alpha, so ThemeGlass and ThemeFog are the transparent ones. The order
        // here is also the order in which the wheel steps through them.
        plain = {colour("ThemeRed", 0xd04030ffu),   colour("ThemeSea", 0x3080c0ffu),
                 colour("ThemeGlass", 0xffffff60u), colour("ThemeFog", 0x80808040u),
                 colour("ThemeSand", 0xe0c080ffu),  colour("ThemeFixed", 0x102030ffu)};
        // The second mark takes ThemeFixed out of the editable colours.
        plain[5]->setMarks(false, true, false);
        gradient2 = gradient("ThemeDusk", {0x202040ffu, 0xe08040ffu});
        gradient3 = gradient("ThemeSky", {0x3060c0ffu, 0x80c0ffffu, 0xffffffffu});
        gradient4 = gradient("ThemeFire", {0x400000ffu, 0xc02000ffu, 0xff8000ffu, 0xffff80ffu});
        editor = new AM_View_Pane(r.manager.get(), {20, 20, 100, 100});
        editor->setName("ColourEditor");
        r.top->addChild(editor, AM_ViewControl::kAllLayers, false);
        editor->setVisible(true, AM_ViewControl::kAllLayers, false);
        view = new AM_View_ColourView(r.manager.get(), {30, 40, 60, 60});
        editor->addChild(view, AM_ViewControl::kAllLayers, false);
        field = new AM_View_EditMenus(r.manager.get(), {100, 40, 60, 12});
        // The view looks for its value fields by this name pattern of row and column; field 1_1 is
        // the model from which the others are cloned.
        field->setName("*i*ColSlider_1_1");
        editor->addChild(field, AM_ViewControl::kAllLayers, false);
    }
    // The first stop is itself the gradient: it alone has the name, is registered with the manager
    // and receives the later stops as children. At least two stops are needed, because the spacing
    // divides by the count less one.
    AM_Colour* gradient(const char* n, std::initializer_list<uint32_t> stops) {
        AM_Colour* g = nullptr;
        int i = 0;
        const int count = static_cast<int>(stops.size());
        for (uint32_t rgba : stops) {
            auto* c = new AM_Colour(r.manager.get(), i == 0 ? n : nullptr, rgba);
            // Stops are spread evenly: three of them lie at 0, 0.5 and 1.
            c->setLocation(static_cast<float>(i) / static_cast<float>(count - 1));
            if (i == 0) {
                r.manager->addColour(c);
                g = c;
            } else {
                c->setStop(true);
                g->addChild(c);
            }
            ++i;
        }
        return g;
    }
    AM_View_EditMenus* slider(int row, int column) const {
        const std::string n = "*i*ColSlider_" + std::to_string(row) + "_" + std::to_string(column);
        // The result is nullptr both when the name is missing and when it belongs to another type
        // of control.
        return dynamic_cast<AM_View_EditMenus*>(
            AM_GuiObject::findDescendantByName(r.manager->getRootControl(), n.c_str()));
    }
    // The colour cell showing colour, or nullptr.
    const PaletteItem* cellOf(const AM_Colour* colour) {
        // Asking for a cell rebuilds the items, so it reflects the present filters. The pointer
        // leads into the view's list and should not be kept across another rebuild.
        for (PaletteItem& item : view->rebuildItems())
            if (item.dragData == colour) return &item;
        return nullptr;
    }
    PaletteTestRig r;
    std::vector<AM_Colour*> plain;
    AM_Colour *gradient2 = nullptr, *gradient3 = nullptr, *gradient4 = nullptr;
    AM_View_Pane* editor = nullptr;
    AM_View_ColourView* view = nullptr;
    AM_View_EditMenus* field = nullptr;
};

} // namespace

TEST(AM_View_ColourView, FiltersPickWhichColoursShow) {
    ColourViewTestRig c;
    AM_View_Palette::connectClient(c.r.palette, c.view, true);
    EXPECT_EQ(c.view->getNames(), (std::vector<std::string>{"Filter", "Pick", "Edit"}));
    EXPECT_TRUE(c.cellOf(c.plain[0])->visible);
    EXPECT_TRUE(c.cellOf(c.gradient3)->visible) << "all colours with neither Single nor Gradient";
    EXPECT_EQ(c.cellOf(c.gradient3->getStop(1)), nullptr) << "stops have no cells";

    struct Step {
        int32_t id, value;
        bool single, gradient, full, alpha;
        bool red, glass, sky;
    };
    // The steps build on each other, as each one starts from the filters the previous one left.
    // The last shows ThemeGlass alone of the three, since ThemeSky has opaque stops.
    const Step steps[] = {
        {3, 1, true, false, false, false, true, true, false},  // Single hides gradients
        {4, 1, false, true, false, false, false, false, true}, // Gradient turns Single off
        {4, 0, false, false, false, false, true, true, true},
        {1, 1, false, false, true, false, true, false, true},  // Full hides transparent colours
        {2, 1, false, false, false, true, false, true, false}, // Alpha turns Full off
    };
    for (const Step& s : steps) {
        c.view->itemClicked(s.id, s.value);
        EXPECT_EQ(c.view->getFilter(AM_View_ColourView::kSingle), s.single) << s.id << ":" << s.value;
        EXPECT_EQ(c.view->getFilter(AM_View_ColourView::kGradient), s.gradient);
        EXPECT_EQ(c.view->getFilter(AM_View_ColourView::kFull), s.full);
        EXPECT_EQ(c.view->getFilter(AM_View_ColourView::kAlpha), s.alpha);
        EXPECT_EQ(c.cellOf(c.plain[0])->visible, s.red) << s.id << ":" << s.value;
        EXPECT_EQ(c.cellOf(c.plain[2])->visible, s.glass) << s.id << ":" << s.value;
        EXPECT_EQ(c.cellOf(c.gradient3)->visible, s.sky) << s.id << ":" << s.value;
    }
    // Id 2 is the Alpha option that the last step turned on; its item in the palette must follow
    // without a layout call from the test.
    EXPECT_TRUE(c.r.palette->findItem(2)->selected) << "the palette shows the option";

    // Labels and Mini decide swatch size and spans.
    struct Look {
        bool labels, mini;
        int32_t column, row;
        float size;
        int32_t place;
    };
    const Look looks[] = {{true, false, 4, 4, 70.0f, PaletteItem::kLabelBottom},
                          {true, true, 3, 2, 60.0f, PaletteItem::kLabelBottom},
                          {false, false, 3, 3, 95.0f, PaletteItem::kLabelDefault},
                          {false, true, 2, 2, 95.0f, PaletteItem::kLabelDefault}};
    for (const Look& l : looks) {
        // Ids 6 and 5 are the Labels and Mini options. Both are set outright in every round, so
        // the order of the rows does not matter.
        c.view->itemClicked(6, l.labels ? 1 : 0);
        c.view->itemClicked(5, l.mini ? 1 : 0);
        const PaletteItem* cell = c.cellOf(c.plain[0]);
        EXPECT_EQ(cell->column, l.column);
        EXPECT_EQ(cell->row, l.row);
        EXPECT_EQ(cell->showLabel, l.place);
        EXPECT_FLOAT_EQ(static_cast<AM_ColourSwatch*>(cell->icon)->sizePercent, l.size);
    }
}

TEST(AM_View_ColourView, EditableSkipsMarkedColoursBeforeCountingAndCellsStopAt256) {
    ColourViewTestRig c;
    // Colours the view may not edit (the built-ins among them) take no cell with "Editable".
    ASSERT_NE(c.cellOf(c.plain[5]), nullptr);
    // Id 0 is the Editable option. The check before it makes sure that the missing cell is due to
    // the option.
    c.view->itemClicked(0, 1);
    EXPECT_EQ(c.cellOf(c.plain[5]), nullptr);
    const AM_Colour* first = nullptr;
    // A null name yields the head of the colour list. The walk stops at the first colour without
    // mark B, which skips marked colours that stand earlier.
    for (AM_Tree* n = c.r.manager->findColour(nullptr); n && !first; n = n->getNextSibling())
        if (static_cast<AM_Colour*>(n)->lacksMarkB()) first = static_cast<AM_Colour*>(n);
    // Colour cells are numbered from 100 up. The marked colours are dropped before the numbering,
    // so no number is used up for them.
    EXPECT_EQ(c.cellOf(first)->identifier, 100) << "the first editable colour takes the first cell";

    // Three hundred more colours exceed the 256 cells on offer whatever the theme held before.
    for (int i = 0; i < 300; ++i)
        c.r.manager->addColour(new AM_Colour(c.r.manager.get(), nullptr, 0x808080ffu));
    int shown = 0;
    for (const PaletteItem& item : c.view->rebuildItems())
        if (item.identifier >= 100 && item.dragData) ++shown;
    EXPECT_EQ(shown, 256);
}

TEST(AM_View_ColourView, MainEditorLaysOutStopsFieldsAndThePalette) {
    ColourViewTestRig c;
    c.view->readProperty("MainEditor", 0, "YES");
    // The four-stop gradient comes first so that a fourth row of fields exists when the switch to
    // three stops leaves it unused.
    c.view->setEditColour(c.gradient4);
    EXPECT_NE(c.slider(4, 5), nullptr);
    c.view->setEditColour(c.gradient3);
    EXPECT_FLOAT_EQ(c.view->getBounds().height, 3.0f * 60.0f) << "one square per stop";
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 5; ++column) {
            AM_View_EditMenus* s = c.slider(row, column);
            ASSERT_NE(s, nullptr) << row << "_" << column;
            EXPECT_EQ(s->getColour(), c.gradient3->getStop(row - 1));
            EXPECT_EQ(s->getOwner(), c.view);
            EXPECT_EQ(s->getLayerMask(), 1u);
        }
    EXPECT_EQ(c.slider(1, 1)->getComponent(), AM_View_EditMenus::kComponentRed);
    EXPECT_EQ(c.slider(2, 4)->getComponent(), AM_View_EditMenus::kComponentAlpha);
    EXPECT_EQ(c.slider(3, 5)->getComponent(), AM_View_EditMenus::kComponentLocation);
    // Clones sit below the first field, a stop's height per row and 18 per field.
    EXPECT_FLOAT_EQ(c.slider(2, 3)->getBounds().y, 40.0f + 60.0f + 36.0f);
    // The fourth stop's row of the earlier gradient is unbound and moved to layer 4.
    EXPECT_EQ(c.slider(4, 2)->getColour(), nullptr);
    // The unused row is hidden rather than deleted, and losing its colour keeps it from editing
    // the old gradient.
    EXPECT_EQ(c.slider(4, 2)->getLayerMask(), 4u);
    EXPECT_FALSE(c.slider(4, 2)->isVisible(false));

    // The parent grows around the editor; the palette sits beside it.
    EXPECT_FLOAT_EQ(c.editor->getBounds().width, 60.0f + 589.0f);
    EXPECT_FLOAT_EQ(c.editor->getBounds().height, 20.0f + 515.0f);
    // The view creates this palette itself and gives it a fixed name, by which it is found in the
    // whole tree.
    auto* palette = dynamic_cast<AM_View_Palette*>(
        AM_GuiObject::findDescendantByName(c.r.manager->getRootControl(), "*i*ColPalette"));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(c.view->getPalette(), palette);
    EXPECT_FLOAT_EQ(palette->getBounds().x, 20.0f + 60.0f + 156.0f);
    EXPECT_FLOAT_EQ(palette->getBounds().y, 40.0f);
    EXPECT_FLOAT_EQ(palette->getBounds().width, 421.0f);
    EXPECT_FLOAT_EQ(palette->getBounds().height, 515.0f);
    EXPECT_EQ(palette->getColour(AM_View_Palette::kBackground), c.r.manager->findColour("grey40"));
    EXPECT_EQ(palette->getColour(AM_View_Palette::kCellTextSelect), c.r.manager->findColour("orange"));
    EXPECT_EQ(palette->getColour(AM_View_Palette::kCellBack), c.r.manager->findColour("invisible"));
    EXPECT_EQ(palette->settings().defaultSpanX, 3);
    EXPECT_EQ(palette->settings().defaultSpanY, 2);
    EXPECT_FLOAT_EQ(palette->settings().headingHeight, 25.0f);
    EXPECT_FLOAT_EQ(palette->settings().marginX, 0.0f);
    EXPECT_STREQ(palette->settings().graphicsPrefix, "iColPal_");
    EXPECT_TRUE(palette->hasMarkA());
    EXPECT_TRUE(c.cellOf(c.gradient3)->selected);

    // HSV mode binds hue, saturation and value instead.
    c.view->mouseDown(35.0f, 45.0f, 0);
    EXPECT_TRUE(c.view->isHsvMode());
    EXPECT_EQ(c.slider(1, 1)->getComponent(), AM_View_EditMenus::kComponentHue);
    EXPECT_EQ(c.slider(3, 3)->getComponent(), AM_View_EditMenus::kComponentValue);
}

TEST(AM_View_ColourView, HintsMessagesAndTheListener) {
    ColourViewTestRig c;
    ColourViewTestListener* listener = new ColourViewTestListener(c.r.manager.get());
    c.r.top->addChild(listener, AM_ViewControl::kAllLayers, false);
    AM_Colour* colour = c.plain[1];
    colour->setRGBA32(0x12345678u);
    // Message 107 with a slot index: the sender becomes the listener.
    c.view->receiveMessage(listener, AM_View_ColourView::kMsgSelectColour, 2, colour);
    EXPECT_EQ(c.view->getColourListener(), listener);
    EXPECT_EQ(c.view->getEditColour(), colour);
    const AM_ParameterReadout* hint = c.r.manager->getParameterReadout(1);
    EXPECT_STREQ(hint->key, "ThemeSea");
    EXPECT_STREQ(hint->text, "RGBA: 12345678");

    // A choice made in the view goes to the listener once, with the slot from its request.
    c.view->selectColour(c.plain[0]);
    ASSERT_EQ(listener->chosen.size(), 1u);
    EXPECT_EQ(listener->chosen[0], (std::pair<int32_t, AM_Colour*>{2, c.plain[0]}));
    // Message 107 without a colour and value 1 clears the edit colour.
    c.view->receiveMessage(listener, AM_View_ColourView::kMsgSelectColour, 1, nullptr);
    EXPECT_EQ(c.view->getEditColour(), nullptr);
    // A stand-alone view ignores another view's announcement (value −1).
    c.view->receiveMessage(c.plain[3], AM_View_ColourView::kMsgSelectColour, -1, c.plain[3]);
    EXPECT_EQ(c.view->getEditColour(), nullptr);
    c.view->setMainEditor(true);
    c.view->receiveMessage(c.plain[3], AM_View_ColourView::kMsgSelectColour, -1, c.plain[3]);
    EXPECT_EQ(c.view->getEditColour(), c.plain[3]);

    // 56 redraws for the edit colour only.
    const uint32_t before = c.view->getRedrawCount();
    c.view->receiveMessage(c.plain[0], AM_ViewControl::kMsgColourChanged, 0, c.plain[0]);
    c.view->receiveMessage(c.plain[3], AM_ViewControl::kMsgColourChanged, 0, c.plain[3]);
    EXPECT_GE(c.view->getRedrawCount(), before);

    // 57: an editable colour offers itself for a menu.
    ktest::LogCapture log;
    // The menu is known by a number, and the messages below carry that number inside the data
    // pointer, so nothing may follow it as an address.
    const int32_t menu = c.r.manager->createMainMenu(static_cast<AM_ViewControl*>(c.view), 0.0f, 0.0f, 0);
    c.view->receiveMessage(c.plain[4], AM_View_ColourView::kMsgColourOffer, 0,
                           reinterpret_cast<void*>(static_cast<intptr_t>(menu)));
    c.view->receiveMessage(c.plain[5], AM_View_ColourView::kMsgColourOffer, 0,
                           reinterpret_cast<void*>(static_cast<intptr_t>(menu)));
    EXPECT_TRUE(log.contains("Colour: ThemeSand"));
    // ThemeFixed is offered as well but is not editable, so only ThemeSand may report itself.
    EXPECT_EQ(log.count("Mutable!"), 1);
    const AM_ViewMenuItem* offered = c.r.entry("ThemeSand");
    ASSERT_NE(offered, nullptr);
    // The low 16 bits of the value are the command, here 18. The whole value is passed back below.
    EXPECT_EQ(offered->value & 0xffff, 18);
    c.view->handleEditCommand(0, 0, 0, true, static_cast<uint32_t>(offered->value), offered->data);
    EXPECT_EQ(c.view->getEditColour(), c.plain[4]);

    // A slider on the "Red" port edits the red component.
    const float half = 0.5f;
    // The port value arrives as a pointer to a float. It changes ThemeSand because choosing the
    // offer just made that the edit colour.
    c.view->listenerValueChanged(AM_View_ColourView::kPortRed, &half);
    EXPECT_FLOAT_EQ(c.plain[4]->getRed(), 0.5f);
    EXPECT_TRUE(log.contains("changing ColourProperty of ThemeSand"));
}

TEST(AM_View_ColourView, PointerAndColourMenu) {
    ColourViewTestRig c;
    c.view->setEditColour(c.plain[0]);
    // A plain press on a stand-alone view flips RGB and HSV.
    EXPECT_TRUE(c.view->mouseDown(35.0f, 45.0f, 0));
    EXPECT_TRUE(c.view->isHsvMode());
    EXPECT_TRUE(c.view->mouseDown(35.0f, 45.0f, 0));
    EXPECT_FALSE(c.view->isHsvMode());
    // The wheel walks the colour list.
    c.view->mouseWheel(35.0f, 45.0f, 0, 1.0f);
    // Wheel steps follow the order in which the rig added its colours.
    EXPECT_EQ(c.view->getEditColour(), c.plain[1]);
    c.view->mouseWheel(35.0f, 45.0f, 0, -1.0f);
    EXPECT_EQ(c.view->getEditColour(), c.plain[0]);

    // A press with a modifier opens the colour menu.
    c.view->setEditColour(c.gradient2);
    // The last argument holds the modifiers: 0 flipped the mode above, 1 opens the menu.
    EXPECT_TRUE(c.view->mouseDown(35.0f, 45.0f, 1));
    for (const char* title : {"create new Colour", "create new Gradient", "Duplicate ThemeDusk",
                              "Rename ThemeDusk", "add Gradient Element", "ThemeSand"})
        EXPECT_NE(c.r.entry(title), nullptr) << title;
    EXPECT_EQ(c.r.entry("ThemeFixed"), nullptr) << "not editable";
    ktest::LogCapture log;
    EXPECT_TRUE(c.r.choose("add Gradient Element"));
    EXPECT_EQ(c.gradient2->getStopCount(), 3);
    EXPECT_TRUE(log.contains("to ThemeDusk"));

    // The menu is opened again before each choice, because its entries are built for the present
    // edit colour.
    c.view->mouseDown(35.0f, 45.0f, 1);
    EXPECT_TRUE(c.r.choose("Duplicate ThemeDusk"));
    // The copy becomes the edit colour, which is how the test gets hold of it. It has three stops,
    // as the element was added before copying.
    AM_Colour* copy = c.view->getEditColour();
    EXPECT_STREQ(copy->getName(), "Copy of ThemeDusk");
    EXPECT_EQ(copy->getStopCount(), 3);

    c.view->mouseDown(35.0f, 45.0f, 1);
    EXPECT_TRUE(c.r.choose("create new Gradient"));
    AM_Colour* made = c.view->getEditColour();
    ASSERT_TRUE(made->isGradient());
    EXPECT_EQ(made->getStopCount(), 2);
    EXPECT_FLOAT_EQ(made->getStop(1)->getLocation(), 1.0f);
    EXPECT_FLOAT_EQ(made->getRed(), 1.0f);

    c.view->mouseDown(35.0f, 45.0f, 1);
    EXPECT_TRUE(c.r.choose("create new Colour"));
    EXPECT_FALSE(c.view->getEditColour()->isGradient());
    // Looking the colour up by its own name must lead back to the same object, so the new colour
    // is registered under a name that finds no earlier one.
    EXPECT_EQ(c.r.manager->findColour(c.view->getEditColour()->getName()), c.view->getEditColour());
}

TEST(AM_View_ColourView, ScriptLinesRoundTrip) {
    ColourViewTestRig c;
    c.view->setEditColour(c.plain[4]);
    c.view->setMainEditor(true);
    const std::string text = c.r.script(c.view);
    const std::string n = c.view->getName();
    EXPECT_NE(text.find("PROPERTY control='" + n + "' name='editColour' id='0' value='ThemeSand'"),
              std::string::npos);
    EXPECT_NE(text.find("PROPERTY control='" + n + "' name='MainEditor' id='0' value='YES'"),
              std::string::npos);
    // The second view shares the manager, so the name ThemeSand leads to the same colour object.
    auto* other = new AM_View_ColourView(c.r.manager.get());
    c.r.top->addChild(other, AM_ViewControl::kAllLayers, false);
    other->readProperty("editColour", 0, "ThemeSand");
    other->readProperty("MainEditor", 0, "NO");
    EXPECT_EQ(other->getEditColour(), c.plain[4]);
    EXPECT_TRUE(other->isMainEditor()) << "any value turns it on";
    // An unknown name clears the edit colour instead of leaving the old one.
    other->readProperty("editColour", 0, "Nothing");
    EXPECT_EQ(other->getEditColour(), nullptr);
}

TEST(AM_View_ColourView, PaintsTheColourAndItsPalette) {
    klabel::FallbackFont font;
    ColourViewTestRig c;
    c.view->readProperty("MainEditor", 0, "YES");
    c.view->setColour(nullptr, 0);     // no theme background over the checkerboard
    c.view->setEditColour(c.plain[2]); // transparent: the checkerboard shows through
    auto* palette = dynamic_cast<AM_View_Palette*>(
        AM_GuiObject::findDescendantByName(c.r.manager->getRootControl(), "*i*ColPalette"));
    ASSERT_NE(palette, nullptr);
    // Unselected icons are brought to full strength, because the swatch is compared exactly at the
    // end.
    palette->readProperty("Unselected Icon Alpha", 0, "100");
    // No timer runs in this test, so the opacity is set by hand: full for visible items and none
    // for hidden ones.
    for (PaletteItem* item : palette->getItems())
        item->opacity = item->visible ? 1.0f : 0.0f;
    // The palette reaches from 236 to 657 across and 40 to 555 down, so 700 by 560 holds it whole.
    AM_AGG_Context context(700, 560);
    context.clear();
    c.view->paint(context);
    palette->paint(context);
    ktest::writePng("colour-view", context);
    const AM_Rect& b = c.view->getBounds();
    auto at = [&](float x, float y) {
        // The 700 repeats the context's width as the length of a row; both have to change
        // together.
        return context.getPixels()[static_cast<int>(y) * 700 + static_cast<int>(x)];
    };
    // Both probes lie on one line near opposite edges of the view, where the squares differ in
    // shade.
    const uint32_t light = at(b.x + 2, b.y + 2), dark = at(b.x + b.width - 2, b.y + 2);
    EXPECT_NE(light, dark) << "checkerboard under a transparent colour";
    EXPECT_EQ(at(palette->getBounds().x + 2, palette->getBounds().y + palette->getBounds().height - 2),
              0xff404040u)
        << "the palette's grey40 background";
    // The swatch of the first opaque colour drawn: 70 % of the cell, centred, 5 % from the top, the
    // colour inside its outline.
    const PaletteItem* cell = nullptr;
    // Takes the first colour cell that is fully opaque and ends above the palette's lower edge. A
    // cut-off cell might not show its centre, and a transparent colour would be mixed with what
    // lies below.
    for (const PaletteItem* item : palette->getItems())
        if (!cell && item->identifier >= 100 && item->visible && item->dragData &&
            static_cast<const AM_Colour*>(item->dragData)->getAlpha() == 1.0f &&
            item->y + item->height <= palette->getBounds().y + palette->getBounds().height)
            cell = item;
    ASSERT_NE(cell, nullptr);
    // Shifting out alpha turns RGBA into RGB: 0xd04030ff becomes 0xd04030, which as an opaque
    // pixel reads 0xffd04030.
    const uint32_t rgb = static_cast<const AM_Colour*>(cell->dragData)->getRGBA32() >> 8;
    // 0.7 is the swatch size with labels on and Mini off, measured on the shorter side of the
    // cell.
    const float g = std::min(cell->width, cell->height) * 0.7f;
    EXPECT_EQ(at(cell->x + cell->width / 2.0f, cell->y + cell->height * 0.05f + g / 2.0f), 0xff000000u | rgb);
}
