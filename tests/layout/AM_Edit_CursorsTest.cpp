// The cursor editor over a real view manager: hotspot and size edits of the detail view, the list
// of names with its scrolling and row choice, both context menus through the manager's menu table,
// painting on offscreen contexts, and the CURSOR lines the script saver writes and reads back.
#include "layout/AM_Edit_Cursors.h"

#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "graphics/PngWriter.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_CursorProtocol.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "gui/EditorInitRig.h"
#include "gui/ScriptRig.h"
#include "gui/ViewManRig.h"
#include "layout/AM_View_Label.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace cursoreditortest {

using AM_Edit_Cursors::DetailView;
using AM_Edit_Cursors::ListView;

// Four quadrants: red, half-transparent green, blue, white.
class CursorPicture : public AM_Graphic {
public:
    // The folder index decides which sub-menu of the graphics chooser lists the picture: the tests
    // find folder 9 under "Cursors", folder 1 under "Shapes" and folder 0 nowhere.
    CursorPicture(AM_IViewMan* owner, const char* graphicName, float w, float h, int32_t folder)
        : AM_Graphic(owner, 0) {
        setName(graphicName);
        width = w, height = h;
        setPathIndex(folder);
        setMarks(true, false, false);
    }
    // The quadrants are cut from the rectangle handed in, not from the picture's own size, so the
    // large preview and a small row icon both show red at the top left and white at the bottom
    // right. The paint test picks its pixels by that.
    void drawFrame(AM_Context& context, const AM_Rect& r, float, float, float) override {
        const float hw = r.width / 2, hh = r.height / 2;
        // Colours are written as RGBA with alpha in the low byte, while the paint test reads
        // pixels back with alpha on top: 0xFF0000FF here is 0xFFFF0000 there. The order must match
        // the rectangles in parts.
        const uint32_t colours[4] = {0xFF0000FFu, 0x00FF0080u, 0x0000FFFFu, 0xFFFFFFFFu};
        const AM_Rect parts[4] = {{r.x, r.y, hw, hh},
                                  {r.x + hw, r.y, hw, hh},
                                  {r.x, r.y + hh, hw, hh},
                                  {r.x + hw, r.y + hh, hw, hh}};
        for (int i = 0; i < 4; ++i) {
            context.setColourHex(colours[i]);
            context.fillRect(parts[i]);
        }
    }
};

// A control that shows the cursors it names.
class CursorUser : public kvm::PaintControl, public AM_CursorProtocol {
public:
    CursorUser(AM_IViewMan* manager, std::vector<std::string> used)
        : kvm::PaintControl(manager, "user", {0, 0, 10, 10}, 0xFFFFFFFFu), names(std::move(used)) {}
    std::vector<std::string> getCursorNames() const override { return names; }
    // Public so that a test can swap the names while the editor is running. The list view shows
    // the change once its names are gathered again.
    std::vector<std::string> names;
};

// Builds a small editor: a list view and a detail view side by side in one pane, the two labels
// the detail view writes to, a control that uses cursors, and pictures and cursors to edit. The
// helpers below stand in for the number fields and for the user's menu choices. The raw pointers
// are for access only; the rig deletes none of them.
struct CursorEditorRig {
    CursorEditorRig() {
        editor.addTop(400, 240);
        AM_ViewMan* m = manager();
        pane = new kvm::PaintControl(m, "editCursorViewPane", {0, 0, 400, 240}, 0x181818FFu);
        pane->setContainer(true);
        editor.top->addChild(pane, AM_ViewControl::kAllLayers, false);
        // The tests' coordinates rest on these bounds. With rows 16 high the first starts at y =
        // 8, the second at 24 and the third at 40, and a view 100 high shows 6.25 rows.
        list = new ListView(m, {8, 8, 220, 100});
        // The list is never handed the detail view; it has to find it through the manager. Both
        // views therefore carry the names their classes declare as expected.
        list->setName(ListView::kExpectedName);
        pane->addChild(list, AM_ViewControl::kAllLayers, false);
        // The preview box lies 4 inside this corner, at (240, 12), and is 96 by 96.
        detail = new DetailView(m, {236, 8, 156, 224});
        detail->setName(DetailView::kExpectedName);
        detail->setContainer(true);
        pane->addChild(detail, AM_ViewControl::kAllLayers, false);
        nameLabel = label("editCursorNameContent", {240, 112, 140, 12});
        graphicLabel = label("editCursorGfxContent", {240, 126, 140, 12});
        // "Grab" twice checks that the list drops duplicates, the unsorted order that it sorts,
        // and "Missing" has no cursor defined below, for the unset case.
        user = new CursorUser(m, {"Resize", "Grab", "Missing", "Grab"});
        editor.top->addChild(user, AM_ViewControl::kAllLayers, false);
        // Both pictures are 32 wide, so the 96 wide preview shows either at 3 units per pixel. The
        // different heights show which picture is in use, and 32 x 16 makes a proportional change
        // visible in both numbers.
        square = graphic("Square", 32, 32, 9);
        wide = graphic("Wide", 32, 16, 9);
        for (int32_t kind = 0; kind < AM_Cursor::kSystemKinds; ++kind)
            m->addCursor(AM_Cursor::createSystem(kind));
        // The hotspot (16, 8) differs in x and y, so a mix-up of the axes would fail the tests.
        m->addCursor(AM_Cursor::createFromGraphic("Grab", square, 16, 8));
        m->addCursor(AM_Cursor::createFromGraphic("Resize", wide, 3, 4));
        m->addCursor(AM_Cursor::createFromGraphic("Spare", square, 5, 5));
    }
    AM_ViewMan* manager() { return editor.manager.get(); }
    AM_View_Label* label(const char* labelName, const AM_Rect& rect) {
        auto* l = new AM_View_Label(manager(), rect);
        l->setName(labelName);
        detail->addChild(l, AM_ViewControl::kAllLayers, false);
        return l;
    }
    CursorPicture* graphic(const char* graphicName, float w, float h, int32_t folder) {
        auto* g = new CursorPicture(manager(), graphicName, w, h, folder);
        manager()->addGraphic(g);
        return g;
    }
    AM_Cursor* cursor(const char* cursorName) { return manager()->getCursor(cursorName); }
    // Name and cursor are passed separately because the detail view can also show a name that has
    // no cursor yet; the cursor is then null.
    void show(const char* cursorName) { detail->showCursor(cursorName, cursor(cursorName)); }
    // Acts like a number field bound to one of the detail view's integers. The value has to be in
    // place before the message goes out, since the view reads it from there while handling the
    // message.
    void field(int* target, int value) {
        *target = value;
        detail->receiveMessage(nullptr, DetailView::kMsgFieldChanged, 0, target);
    }
    // Colour slots take a colour object and not a number, so each slot under test gets a named
    // colour registered with the manager first.
    void colour(AM_ViewControl* control, int slot, const char* colourName, uint32_t rgba) {
        auto* c = new AM_Colour(manager(), colourName, rgba);
        manager()->addColour(c);
        control->setColour(c, slot);
    }
    // The items of the open menu: text, flags; sub-menu items carry their sub-menu's index.
    const AM_ViewMenuItem* item(const char* text) const {
        // Items count from 1 up to and including getItemCount(). The first item with the text
        // wins, and items without text are stepped over. The result points into the manager's
        // table, so the tests use it while the menu is still open.
        const AM_ViewMenuTable& table = editor.manager->getMenuTable();
        for (int32_t i = 1; i <= table.getItemCount(); ++i)
            if (table.getItem(i).text && std::strcmp(table.getItem(i).text, text) == 0)
                return &table.getItem(i);
        return nullptr;
    }
    // The flag bits under kSubMenuMask tell which sub-menu an item belongs to; 0 is the top level.
    // An item that opens a sub-menu holds the same number in its value, so passing that value here
    // lists its content in menu order.
    std::vector<std::string> itemsUnder(int32_t subMenu) const {
        std::vector<std::string> texts;
        const AM_ViewMenuTable& table = editor.manager->getMenuTable();
        for (int32_t i = 1; i <= table.getItemCount(); ++i)
            if (static_cast<int32_t>(table.getItem(i).flags & AM_ViewMenuItem::kSubMenuMask) == subMenu)
                texts.emplace_back(table.getItem(i).text ? table.getItem(i).text : "");
        return texts;
    }
    // Plays the user's click: the item's value goes to the manager as the menu result, and then
    // the menu is closed. A menu has to be open already. If the text is missing, the assertion
    // leaves only this helper, and the calling test runs on.
    void choose(const char* text) {
        const AM_ViewMenuItem* chosen = item(text);
        ASSERT_NE(chosen, nullptr) << text;
        editor.manager->handleMenuResult(nullptr, chosen->value, 0, 0, nullptr);
        editor.manager->endMenu();
    }

    // Holds the manager that everything below hangs on. As the first member it is ready before the
    // constructor body uses it and is destroyed after the other members.
    kinit::InitEditor editor;
    kvm::PaintControl* pane = nullptr;
    ListView* list = nullptr;
    DetailView* detail = nullptr;
    AM_View_Label* nameLabel = nullptr;
    AM_View_Label* graphicLabel = nullptr;
    CursorUser* user = nullptr;
    CursorPicture* square = nullptr;
    CursorPicture* wide = nullptr;
};

// Drives the hotspot through both ways of editing, the number fields and the mouse in the preview
// box. Either way the value is held between 1 and the picture's size and lands in the cursor
// itself; the x field is also seen to show the corrected value.
TEST(AM_Edit_CursorsDetailView, HotspotEditsClampToThePictureAndRebuildTheCursor) {
    CursorEditorRig rig;
    rig.show("Grab");
    AM_Cursor* grab = rig.cursor("Grab");
    EXPECT_EQ(*rig.detail->hotspotXTarget(), 16);
    EXPECT_STREQ(rig.nameLabel->getText(), "Grab");
    EXPECT_STREQ(rig.graphicLabel->getText(), "Square (32,32)");
    // Kept to show that an edit raises the revision, which marks the native cursor's picture as
    // out of date.
    const uint32_t revision = grab->getRevision();

    // Only x is edited: 0 becomes 1, and y keeps its 8.
    rig.field(rig.detail->hotspotXTarget(), 0);
    EXPECT_EQ(grab->getHotspotX(), 1.0f) << "the smallest hotspot is 1";
    EXPECT_EQ(grab->getHotspotY(), 8.0f);
    EXPECT_EQ(*rig.detail->hotspotXTarget(), 1);
    EXPECT_GT(grab->getRevision(), revision) << "a new record for the native cursor";
    // 50 exceeds the picture's height of 32 and is cut to it.
    rig.field(rig.detail->hotspotYTarget(), 50);
    EXPECT_EQ(grab->getHotspotY(), 32.0f);

    // The box is (240, 12, 96, 96); the square fills it, 3 layout units per cursor pixel.
    const AM_Rect box = rig.detail->getBoxRect();
    EXPECT_EQ(box.x, 240.0f);
    EXPECT_EQ(box.y, 12.0f);
    EXPECT_FALSE(rig.detail->mouseDown(box.x - 1, box.y + 10, 0)) << "outside the box";
    // 30 / 3 = 10 and 15 / 3 = 5. The press alone already moves the hotspot, before any drag.
    ASSERT_TRUE(rig.detail->mouseDown(box.x + 30, box.y + 15, 0));
    EXPECT_EQ(grab->getHotspotX(), 10.0f);
    EXPECT_EQ(grab->getHotspotY(), 5.0f);
    EXPECT_FLOAT_EQ(rig.detail->getRelativeHotspotX(), 10.0f / 32.0f);
    // Once a drag has begun, the mouse may leave the box: 500 / 3 is far beyond 32, and -80 lies
    // above the top, so both are clamped instead of ignored.
    rig.detail->mouseDrag(box.x + 500, box.y - 80, 0);
    EXPECT_EQ(grab->getHotspotX(), 32.0f) << "clamped to the right edge";
    EXPECT_EQ(grab->getHotspotY(), 1.0f) << "clamped to the top";
    // The release position counts too: 48 / 3 = 16 and 96 / 3 = 32.
    rig.detail->mouseUp(box.x + 48, box.y + 96, 0);
    EXPECT_FALSE(rig.detail->isDragging());
    EXPECT_EQ(grab->getHotspotX(), 16.0f);
    EXPECT_EQ(grab->getHotspotY(), 32.0f);

    // System cursors with a native cursor are left alone.
    rig.show("System.Crosshair");
    rig.detail->setHotspot(5, 5);
    rig.detail->setGraphic(rig.square);
    EXPECT_EQ(rig.cursor("System.Crosshair")->getGraphic(), nullptr);
    EXPECT_EQ(rig.cursor("System.Crosshair")->getHotspotX(), 0.0f);
}

// Size edits scale the hotspot along with the picture, and a size equal to the graphic's own is
// not kept as a custom size. The table then runs single cases from the 32 x 32 "Grab" with its
// hotspot at (16, 8).
TEST(AM_Edit_CursorsDetailView, SizeEditsKeepProportionsAndMoveTheHotspot) {
    CursorEditorRig rig;
    rig.show("Resize"); // 32 x 16
    AM_Cursor* resize = rig.cursor("Resize");
    // 32 to 64 doubles the width, so the height follows from 16 to 32 and the hotspot goes from
    // (3, 4) to (6, 8).
    rig.field(rig.detail->widthTarget(), 64);
    EXPECT_TRUE(resize->hasCustomSize());
    EXPECT_EQ(resize->getWidth(), 64.0f);
    EXPECT_EQ(resize->getHeight(), 32.0f);
    EXPECT_EQ(*rig.detail->heightTarget(), 32);
    EXPECT_EQ(resize->getHotspotX(), 6.0f) << "the hotspot keeps its place in the picture";
    EXPECT_EQ(resize->getHotspotY(), 8.0f);
    // Halving the height from 32 to 16 brings the width back to 32 as well.
    rig.field(rig.detail->heightTarget(), 16);
    EXPECT_FALSE(resize->hasCustomSize()) << "back at the graphic's own 32 x 16";
    EXPECT_EQ(resize->getEffectiveWidth(), 32.0f);
    EXPECT_EQ(*rig.detail->widthTarget(), 32);

    // Each row starts at 32 x 32. In the first, the height of 32 equals the present one and counts
    // as unchanged, so the doubled width decides. In the second, only x is scaled, giving (32, 8).
    // In the third, 48 / 32 = 1.5 moves (16, 8) to (24, 12).
    const struct {
        bool proportional;
        int width, height;
        float wantW, wantH, hotX, hotY;
    } cases[] = {
        {true, 64, 32, 64, 64, 32, 16}, // 32 x 32 -> 64 x 64 moves (16, 8) to (32, 16)
        {false, 64, 32, 64, 32, 32, 8}, // free scaling takes both
        {true, 32, 48, 48, 48, 24, 12}, // the height changed alone
    };
    for (const auto& c : cases) {
        // A fresh rig for each row, as the size, the hotspot and the proportional switch would
        // otherwise carry over into the next one.
        CursorEditorRig each;
        each.show("Grab");
        // Scaling starts out proportional and is a toggle, so choosing the item once turns it off.
        if (!c.proportional) {
            each.editor.manager->openMenu(0, 0, 0, each.detail->buildDetailMenu());
            each.choose("Scale Proportional");
        }
        EXPECT_EQ(each.detail->isScalingProportional(), c.proportional);
        *each.detail->widthTarget() = c.width;
        // The width was written just before without a message of its own. The one message for the
        // height makes the view look at both fields, as the free scaling row shows by taking the
        // new width.
        each.field(each.detail->heightTarget(), c.height);
        AM_Cursor* grab = each.cursor("Grab");
        EXPECT_EQ(grab->getEffectiveWidth(), c.wantW) << c.width << "x" << c.height;
        EXPECT_EQ(grab->getEffectiveHeight(), c.wantH) << c.width << "x" << c.height;
        EXPECT_EQ(grab->getHotspotX(), c.hotX) << c.width << "x" << c.height;
        EXPECT_EQ(grab->getHotspotY(), c.hotY) << c.width << "x" << c.height;
    }

    // "Reset Size" clears the custom size; without a graphic size edits do nothing.
    rig.field(rig.detail->widthTarget(), 96);
    ASSERT_TRUE(resize->hasCustomSize());
    rig.editor.manager->openMenu(0, 0, 0, rig.detail->buildDetailMenu());
    rig.choose("Reset Size");
    EXPECT_FALSE(resize->hasCustomSize());
    rig.detail->setGraphic(nullptr);
    rig.detail->setSize(50, 50);
    EXPECT_FALSE(resize->hasCustomSize());
    EXPECT_STREQ(rig.graphicLabel->getText(), "");
}

// A row press on a name without a cursor leaves the detail view with the name alone. Choosing a
// graphic then creates a cursor under that name in the manager, and the view goes on editing the
// new cursor.
TEST(AM_Edit_CursorsDetailView, AGraphicForANameWithoutCursorDefinesIt) {
    // Set up before the rig, so that it is already listening when the row press looks up the
    // missing cursor.
    ktest::LogCapture log;
    CursorEditorRig rig;
    // The tests that use the list's rows make it visible first and read its names after that.
    rig.list->setVisible(true, AM_ViewControl::kAllLayers, false);
    // Rows count from 0 and the names are sorted: Grab, Missing, Resize.
    const AM_Rect row = rig.list->getRowRect(1); // "Missing"
    ASSERT_EQ(rig.list->getNames()[1], "Missing");
    rig.list->mouseDown(row.x + 20, row.y + 4, 0);
    EXPECT_TRUE(log.contains("ERROR(getCursor(Missing): cursor not found."));
    EXPECT_EQ(rig.detail->getCursor(), nullptr);
    EXPECT_EQ(rig.detail->getCursorName(), "Missing");
    EXPECT_STREQ(rig.nameLabel->getText(), "Missing");
    EXPECT_EQ(*rig.detail->hotspotXTarget(), 0);
    rig.detail->setGraphic(rig.wide);
    // Taken straight from the manager's map: at() throws if the cursor was not created, and no
    // second lookup error is logged.
    AM_Cursor* made = rig.manager()->getCursors().at("Missing").get();
    EXPECT_EQ(rig.detail->getCursor(), made);
    EXPECT_EQ(made->getGraphic(), rig.wide);
    EXPECT_EQ(made->getHotspotX(), 1.0f) << "0, 0 clamped";
    EXPECT_EQ(made->getHotspotY(), 1.0f);
    EXPECT_FALSE(made->hasCustomSize());
    EXPECT_EQ(*rig.detail->widthTarget(), 32);
    EXPECT_EQ(*rig.detail->heightTarget(), 16);
    EXPECT_STREQ(rig.graphicLabel->getText(), "Wide (32,16)");
}

// Follows the list through its two sources of names, the ones controls use and all defined
// cursors, and then through scrolling by wheel and knob. The steps build on each other: selection,
// mode and scroll offset carry over from one block to the next.
TEST(AM_Edit_CursorsListView, ListsNamesInUseOrAllDefinedAndScrolls) {
    CursorEditorRig rig;
    rig.list->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(rig.list->getNames(), (std::vector<std::string>{"Grab", "Missing", "Resize"}));
    const AM_Rect last = rig.list->getRowRect(2);
    rig.list->mouseDown(last.x + 30, last.y + 3, 0);
    EXPECT_EQ(rig.list->getSelectedName(), "Resize");
    EXPECT_EQ(rig.detail->getCursor(), rig.cursor("Resize"));
    // The third row ends at y = 56 and the view reaches down to 108, so this press is inside the
    // list but on no row.
    rig.list->mouseDown(last.x + 30, last.y + last.height + 2, 0);
    EXPECT_EQ(rig.list->getSelectedName(), "Resize") << "a press below the last row selects nothing";

    // A context click opens the list's menu by itself; the test does not call openMenu here.
    rig.list->mouseDown(last.x + 30, last.y + 3, ListView::kContextClick);
    ASSERT_NE(rig.item("Show Defined"), nullptr);
    EXPECT_EQ(rig.item("Show Defined")->flags & AM_ViewMenuItem::kChecked, 0u);
    rig.choose("Show Defined");
    EXPECT_TRUE(rig.list->isShowingDefined());
    // In sorted order our three, Grab, Resize and Spare, come before the names starting with
    // "System.", so System.Arrow has index 3.
    ASSERT_EQ(rig.list->getNames().size(), 15u) << "twelve system cursors and three of ours";
    EXPECT_EQ(rig.list->getNames()[0], "Grab");
    EXPECT_EQ(rig.list->getNames()[3], "System.Arrow");
    EXPECT_EQ(rig.list->getSelectedName(), "Resize");
    // The change shows only after the toggle below has switched the list back to the names in use
    // and gathered them anew.
    rig.user->names = {"Grab"};
    rig.list->mouseDown(last.x + 30, last.y + 3, ListView::kContextClick);
    rig.choose("Show Defined");
    EXPECT_EQ(rig.list->getNames(), (std::vector<std::string>{"Grab"}));
    EXPECT_EQ(rig.list->getSelectedName(), "") << "a name no longer listed is let go";

    // 15 rows of 16 in a view 100 high: at most 140 units down.
    rig.list->mouseDown(10, 10, ListView::kContextClick);
    rig.choose("Show Defined");
    // 15 * 16 = 240 units of rows, less the 100 that are visible.
    EXPECT_EQ(rig.list->maxScrollOffset(), 140);
    // A negative wheel step scrolls down, a positive one up.
    rig.list->mouseWheel(10, 10, 0, -1);
    rig.list->mouseWheel(10, 10, 0, -1);
    EXPECT_EQ(rig.list->getScrollOffset(), 2) << "one unit per step";
    rig.list->mouseWheel(10, 10, 0, 1);
    EXPECT_EQ(rig.list->getScrollOffset(), 1);
    // More steps than there is way left: the offset stops at 0 and does not go negative.
    for (int i = 0; i < 5; ++i)
        rig.list->mouseWheel(10, 10, 0, 1);
    EXPECT_EQ(rig.list->getScrollOffset(), 0);
    const AM_Rect second = rig.list->getRowRect(1);
    EXPECT_EQ(second.y, 8.0f + 16.0f);

    // The knob: the bar inset by 4, 92 * (92 / 16) / 15 high; a drag moves 240 / 92 units per unit.
    AM_AGG_Context context(400, 240);
    rig.colour(rig.list, ListView::kScrollbarKnob, "knob", 0x808080FFu);
    rig.list->paint(context);
    const AM_Rect knob = rig.list->getKnobRect();
    EXPECT_FLOAT_EQ(knob.x, 8 + 204 + 4.0f);
    // The bar leaves 100 - 2 * 4 = 92 units for the knob. 92 / 16 = 5.75 of the 15 rows are in
    // view, so the knob is about 35.3 high.
    EXPECT_FLOAT_EQ(knob.height, 92.0f * (92.0f / 16.0f) / 15.0f);
    EXPECT_FALSE(rig.list->mouseDown(knob.x + 2, knob.y + knob.height + 10, 0)) << "the bar outside the knob";
    // The drag is measured from the point of the press, so the 2 units into the knob cancel out
    // and the next line moves it by exactly 23.
    ASSERT_TRUE(rig.list->mouseDown(knob.x + 2, knob.y + 2, 0));
    rig.list->mouseDrag(knob.x + 2, knob.y + 2 + 23, 0);
    EXPECT_EQ(rig.list->getScrollOffset(), 60) << "23 * 240 / 92";
    // Far past the end of the bar the offset stays at its maximum.
    rig.list->mouseDrag(knob.x + 2, knob.y + 500, 0);
    EXPECT_EQ(rig.list->getScrollOffset(), 140);
    rig.list->mouseUp(0, 0, 0);

    rig.list->mouseDown(10, 10, ListView::kContextClick);
    rig.choose("Large Icons");
    EXPECT_EQ(rig.list->getRowHeight(), 32);
    // Larger rows lengthen the way: 480 - 100 = 380. The limit follows the row height at once.
    EXPECT_EQ(rig.list->maxScrollOffset(), 15 * 32 - 100);

    // A deleted detail view is let go: a row press afterwards touches nothing of it.
    ASSERT_EQ(rig.list->findDetailView(), rig.detail);
    rig.detail->dispose(true, false);
    delete rig.detail;
    rig.detail = nullptr;
    // Back to the top, so that the press at y = 10 lands on the first row.
    rig.list->setScrollOffset(0);
    rig.list->mouseDown(20, 10, 0);
    EXPECT_EQ(rig.list->getSelectedName(), rig.list->getNames()[0]);
    EXPECT_EQ(rig.list->findDetailView(), nullptr);
}

// Opens the detail view's menu without and with a cursor shown, then the list's own menu, and
// reads the check marks and disabled flags from the manager's table. Choosing a graphic in either
// menu changes the cursor in the detail view.
TEST(AM_Edit_CursorsDetailView, MenusCheckTheStateAndChooseGraphicsByFolder) {
    CursorEditorRig rig;
    // The two names show that the order ignores case: by character code "Zeta" would come before
    // "alpha".
    rig.graphic("Zeta", 8, 8, 1);
    rig.graphic("alpha", 8, 8, 1);
    rig.graphic("Hidden", 8, 8, 0); // folder 0 has no sub-menu
    AM_ViewMan* m = rig.manager();
    m->openMenu(0, 0, 0, rig.detail->buildDetailMenu());
    for (const char* title : {"Show Hotspot", "Scale Proportional", "Reset Size", "none"})
        ASSERT_NE(rig.item(title), nullptr) << title;
    EXPECT_NE(rig.item("Show Hotspot")->flags & AM_ViewMenuItem::kDisabled, 0u) << "no cursor shown";
    EXPECT_NE(rig.item("none")->flags & AM_ViewMenuItem::kDisabled, 0u) << "no name shown";
    EXPECT_NE(rig.item("none")->flags & AM_ViewMenuItem::kChecked, 0u);
    EXPECT_EQ(rig.item("Hidden"), nullptr);
    std::vector<std::string> folders;
    // The fixed entries and the "-" separators are sifted out; what remains at the top level are
    // the folder titles, in the order in which the menu shows them.
    for (const std::string& text : rig.itemsUnder(0))
        if (text != "Show Hotspot" && text != "Scale Proportional" && text != "Reset Size" && text != "-" &&
            text != "none")
            folders.push_back(text);
    EXPECT_EQ(folders, (std::vector<std::string>{"Animations", "Controls", "Cursors", "Icons", "Other",
                                                 "Panes", "Shapes", "Stacks", "Stickers"}));
    // The value of a folder title is the number its items carry in their flags.
    EXPECT_EQ(rig.itemsUnder(rig.item("Shapes")->value), (std::vector<std::string>{"alpha", "Zeta"}));
    EXPECT_EQ(rig.itemsUnder(rig.item("Cursors")->value), (std::vector<std::string>{"Square", "Wide"}));
    m->endMenu();

    rig.show("Grab");
    m->openMenu(0, 0, 0, rig.detail->buildDetailMenu());
    // Compared under both bits at once: the item has to be checked and must not be disabled.
    EXPECT_EQ(rig.item("Show Hotspot")->flags & (AM_ViewMenuItem::kDisabled | AM_ViewMenuItem::kChecked),
              AM_ViewMenuItem::kChecked);
    EXPECT_NE(rig.item("Square")->flags & AM_ViewMenuItem::kChecked, 0u) << "the current graphic";
    EXPECT_EQ(rig.item("Wide")->flags & AM_ViewMenuItem::kChecked, 0u);
    rig.choose("Wide");
    EXPECT_EQ(rig.cursor("Grab")->getGraphic(), rig.wide);
    EXPECT_EQ(rig.cursor("Grab")->getHotspotY(), 8.0f) << "kept: it fits into 32 x 16";
    m->openMenu(0, 0, 0, rig.detail->buildDetailMenu());
    rig.choose("Show Hotspot");
    EXPECT_FALSE(rig.detail->isShowingHotspot());

    // The list's chooser acts on the detail view, enabled only for a press on a row.
    rig.list->setVisible(true, AM_ViewControl::kAllLayers, false);
    // Three rows end at y = 56, so y = 95 is empty list space. Nothing is chosen from this menu,
    // and it is closed by hand.
    rig.list->mouseDown(20, 95, ListView::kContextClick);
    EXPECT_NE(rig.item("Square")->flags & AM_ViewMenuItem::kDisabled, 0u);
    m->endMenu();
    rig.list->mouseDown(20, 10, ListView::kContextClick);
    EXPECT_EQ(rig.item("Square")->flags & AM_ViewMenuItem::kDisabled, 0u);
    rig.choose("Square");
    EXPECT_EQ(rig.cursor("Grab")->getGraphic(), rig.square);
}

// Paints both views onto one offscreen context and checks single pixels. Each slot has a colour of
// its own, so a pixel tells which slot was drawn.
TEST(AM_Edit_CursorsViews, PaintThePreviewTheMarkerAndTheRows) {
    // Declared before the rig, so the font is there when labels and rows are built and is released
    // only after them.
    klabel::FallbackFont font;
    CursorEditorRig rig;
    const struct {
        AM_ViewControl* control;
        int slot;
        const char* name;
        uint32_t rgba;
    } colours[] = {
        {rig.detail, DetailView::kBackground, "curBack", 0x26292EFFu},
        {rig.detail, DetailView::kBorder, "curBorder", 0x6A7078FFu},
        {rig.detail, DetailView::kText, "curText", 0xE0E0E0FFu},
        {rig.detail, DetailView::kUnset, "curUnset", 0xC04040FFu},
        {rig.detail, DetailView::kGraphicsBackground, "curGfxBack", 0x404850FFu},
        {rig.detail, DetailView::kHotspotInner, "curHotIn", 0xFFFFFFFFu},
        {rig.detail, DetailView::kHotspotOuter, "curHotOut", 0x000000FFu},
        {rig.list, ListView::kBackgroundNormal, "lstBack", 0x202226FFu},
        {rig.list, ListView::kBackgroundSelected, "lstSel", 0x34506CFFu},
        {rig.list, ListView::kBorderNormal, "lstBorder", 0x5A6068FFu},
        {rig.list, ListView::kBorderSelected, "lstSelBorder", 0x90B0D0FFu},
        {rig.list, ListView::kTextNormal, "lstText", 0xD0D0D0FFu},
        {rig.list, ListView::kTextSelected, "lstSelText", 0xFFFFFFFFu},
        {rig.list, ListView::kUnsetNormal, "lstUnset", 0x803030FFu},
        {rig.list, ListView::kUnsetSelected, "lstUnsetSel", 0xA04040FFu},
        {rig.list, ListView::kGfxBkgNormal, "lstGfx", 0x303840FFu},
        {rig.list, ListView::kGfxBkgSelected, "lstGfxSel", 0x405060FFu},
        {rig.list, ListView::kScrollbarBackground, "lstBar", 0x141618FFu},
        {rig.list, ListView::kScrollbarKnob, "lstKnob", 0x707880FFu},
    };
    for (const auto& c : colours)
        rig.colour(c.control, c.slot, c.name, c.rgba);
    rig.list->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The press selects the row and also brings "Grab" into the detail view, so one click prepares
    // both pictures.
    rig.list->mouseDown(20, 10, 0); // "Grab", hotspot (16, 8) of 32 x 32
    AM_AGG_Context context(400, 240);
    context.setColourHex(0x181818FFu);
    context.fillRect({0, 0, 400, 240});
    rig.list->paint(context);
    rig.detail->paint(context);
    // Rows in memory are getRowLength() pixels apart, so that is the step and not the width. The
    // value has alpha on top, then red, green and blue.
    const auto px = [&](int x, int y) { return context.getPixels()[y * context.getRowLength() + x]; };
    // Preview: the box (240, 12, 96, 96), 3 units per pixel; marker at (288, 36).
    EXPECT_EQ(px(250, 20), 0xFFFF0000u) << "the red quadrant";
    EXPECT_EQ(px(320, 100), 0xFFFFFFFFu) << "the white quadrant";
    // The hotspot (16, 8) at 3 units per pixel: 240 + 48 and 12 + 24.
    EXPECT_EQ(px(288, 36), 0xFFFFFFFFu) << "the marker's inner dot";
    EXPECT_EQ(px(291, 36), 0xFF000000u) << "the marker's outer ring";
    EXPECT_EQ(px(250, 150), 0xFF26292Eu) << "the view's background";
    // Rows: "Grab" selected with its picture, "Missing" without a cursor shows the unset cell.
    EXPECT_EQ(px(138, 16), 0xFF34506Cu) << "the selected row, between name and hotspot";
    EXPECT_EQ(px(12, 12), 0xFFFF0000u) << "the row's icon";
    EXPECT_EQ(px(14, 32), 0xFF803030u) << "the unset cell of Missing";
    // Scans the hotspot column of the second row, short of the scroll bar that starts at x = 212.
    // One pixel other than the list's normal background would mean that text was drawn.
    bool hotspotText = false;
    for (int x = 140; x < 210; ++x)
        for (int y = 25; y < 38; ++y)
            hotspotText |= px(x, y) != 0xFF202226u;
    EXPECT_FALSE(hotspotText) << "no hotspot text without a cursor";
    // The three rows take 48 of the 100 units, so there is nothing to scroll. The point lies
    // inside the bar's inset, x 216 to 224.
    EXPECT_EQ(px(220, 60), 0xFF707880u) << "the knob fills the bar when the rows fit";
    ktest::writePng("cursor-editor", context);

    // A name without cursor shows the unset cross in the preview.
    rig.list->mouseDown(20, 30, 0);
    AM_AGG_Context unset(400, 240);
    rig.detail->paint(unset);
    // The middle of the preview box: 240 + 48 and 12 + 48.
    const uint32_t centre = unset.getPixels()[60 * unset.getRowLength() + 288];
    // The unset colour is 0xC04040. Bounds instead of an exact value leave room for blended edges
    // where the strokes cross.
    EXPECT_GT(centre >> 16 & 255, 0x80u) << "the cross's centre";
    EXPECT_LT(centre & 255, 0x60u);
    EXPECT_EQ(unset.getPixels()[20 * unset.getRowLength() + 300], 0xFF404850u) << "the picture's background";
}

// ---------------------------------------------------------------- script lines

class CursorScriptUser : public kvc::TestControl, public AM_CursorProtocol {
public:
    using kvc::TestControl::TestControl;
    static AM_GuiObject* create(AM_IViewMan* manager) { return new CursorScriptUser(manager); }
    const char* getTypeName() const override { return "CursorScriptUser"; }
    // "Nobody" is left out on purpose: the saver writes cursors that some control names, and the
    // test below defines one that none does.
    std::vector<std::string> getCursorNames() const override { return {"Grab", "Point", "Bare"}; }
};

// A manager with a script folder of its own, for saving and loading real script files. It keeps
// only a reference to the folder, which therefore has to outlive the rig.
struct CursorScriptRig {
    explicit CursorScriptRig(const ktest::TempDir& folder) : dir(folder) {
        manager = kscript::openManager(&vi);
        AM_View_ControlType type;
        std::strncpy(type.scriptName, "CursorScriptUser", sizeof type.scriptName - 1);
        type.factory = &CursorScriptUser::create;
        type.defaultWidth = 40.0f;
        type.defaultHeight = 20.0f;
        // Has to happen before load(), since the script creates the control by this type name.
        AM_View_ControlsRegistrar::instance()->registerControlType(type, 100, 0);
        pane = kscript::addTopPane(manager, "editRootControl");
        pane->setScriptPersistent(false);
        manager->setEditRootPane(pane);
        manager->createRootControl();
        manager->setPath(AM_ViewMan::kPathScripts, kscript::utf8Text(dir.path()).c_str());
    }
    ~CursorScriptRig() { kviewman::closeEditor(manager); }
    // Writes the text to Skin.txt in the rig's folder and loads it from there. Saving later
    // rewrites the same file, which is where the test picks up the result.
    void load(const std::string& body) {
        ktest::writeFile(dir / "Skin.txt", body);
        manager->loadSetup(kscript::utf8Text(dir / "Skin.txt").c_str(), 1, nullptr);
    }
    const ktest::TempDir& dir;
    AM_View_Interface vi;
    AM_ViewMan* manager = nullptr;
    AM_ViewControl* pane = nullptr;
};

// Edits cursors through a detail view, saves the script, loads the saved text into a second
// manager and compares. Both the text of the lines and the values read back are checked.
TEST(AM_Edit_CursorsScript, EditedCursorsAreSavedAsCursorLinesAndReadBackEqual) {
    ktest::TempDir first, second;
    std::string saved;
    // Copies of the records, because the first manager and its cursors are gone when the inner
    // block ends.
    std::vector<AM_Cursor::Record> edited;
    {
        CursorScriptRig rig(first);
        rig.load("GRAPHIC type='rounded rect' name='Frame'\n"
                 "CONTROL type='CursorScriptUser' name='user' bounds='1 2 40 20' parent='root'\n");
        AM_Graphic* frame = rig.manager->getGraphic("Frame");
        ASSERT_NE(frame, nullptr);
        // Stands alone, without a parent or labels, and edits all the same. Declared after the
        // rig, it is destroyed while the manager still exists.
        DetailView detail(rig.manager);
        // Starting from no cursor, setGraphic creates one for "Grab", "Point" and "Nobody"; "Bare"
        // is given no graphic and so ends up with nothing to save.
        for (const char* name : {"Grab", "Point", "Bare", "Nobody"}) {
            detail.showCursor(name, nullptr);
            detail.setGraphic(std::strcmp(name, "Bare") == 0 ? nullptr : frame);
        }
        detail.showCursor("Grab", rig.manager->getCursor("Grab"));
        detail.setSize(64, 64); // 256 x 256 -> 64 x 64
        // Set after the size, because a size change scales the hotspot too: the step from 256 to
        // 64 would divide it by four. Both values fit into the two decimals of the script, so they
        // can be compared exactly after loading.
        detail.setHotspot(10.5f, 20.25f);
        for (const char* name : {"Grab", "Point"})
            edited.push_back(rig.manager->getCursor(name)->getRecord());
        ASSERT_TRUE(edited[0].customSize);
        rig.manager->saveScript();
        saved = ktest::readFile(first / "Skin.txt");
    }
    EXPECT_NE(saved.find("CURSOR name='Grab' graphic='Frame' hotspot='10.50, 20.25' size='64.00, 64.00'\n"),
              std::string::npos)
        << saved;
    // The hotspot was never set, so it is 0, 0 clamped to 1, 1. Without a custom size the line has
    // no size entry.
    EXPECT_NE(saved.find("CURSOR name='Point' graphic='Frame' hotspot='1.00, 1.00'\n"), std::string::npos);
    EXPECT_EQ(saved.find("name='Bare'"), std::string::npos) << "no graphic, nothing to write";
    EXPECT_EQ(saved.find("name='Nobody'"), std::string::npos) << "used by no control";

    // A second folder and a new manager, so that whatever is found here can only come from the
    // saved text.
    CursorScriptRig back(second);
    back.load(saved);
    for (const AM_Cursor::Record& want : edited) {
        AM_Cursor* got = back.manager->getCursor(want.name.c_str());
        ASSERT_NE(got, nullptr) << want.name;
        ASSERT_NE(got->getGraphic(), nullptr);
        EXPECT_STREQ(got->getGraphic()->getName(), "Frame");
        EXPECT_EQ(got->getHotspotX(), want.hotspotX) << want.name;
        EXPECT_EQ(got->getHotspotY(), want.hotspotY) << want.name;
        EXPECT_EQ(got->hasCustomSize(), want.customSize) << want.name;
        EXPECT_EQ(got->getWidth(), want.width) << want.name;
        EXPECT_EQ(got->getHeight(), want.height) << want.name;
    }
}

} // namespace cursoreditortest
