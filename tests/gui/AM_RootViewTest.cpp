// The edit-mode root view: ports, snapping, the grid on pixels, the grid shortcut, tool binding,
// the root menu and its commands.
#include "gui/AM_RootView.h"

#include "layout/AM_View_EditMenus.h"

#include "PaneRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rootviewtest {

using kpane::PaneEditor;

// A manager that records the menu it is asked to build.
class MenuRecordingViewMan : public kvm::CountingViewMan {
public:
    using kvm::CountingViewMan::CountingViewMan;
    // Notes the item, then lets the base class add it as usual. A null text is stored as an empty
    // string, since a std::string must not be built from null. The list grows over successive
    // builds until a test clears it.
    int32_t addMenuItem(int32_t menu, uint32_t identifier, const char* text, void* pointer,
                        uint32_t flags) override {
        items.push_back({menu, identifier, text ? text : "", flags, pointer});
        return kvm::CountingViewMan::addMenuItem(menu, identifier, text, pointer, flags);
    }
    // The text is copied, so it stays readable whatever happens to the caller's buffer; the
    // pointer is kept just as it was passed.
    struct Item {
        int32_t menu;
        uint32_t id;
        std::string text;
        uint32_t flags;
        void* pointer;
    };
    std::vector<Item> items;
    // Returns the first match, so entries of an earlier build hide later ones unless items is
    // cleared. The result points into the vector and is invalid once items grows or is cleared.
    const Item* find(const std::string& text) const {
        for (const auto& i : items)
            if (i.text == text) return &i;
        return nullptr;
    }
};

// A 400 by 200 editor whose root fills it, with one small child. Tests reach the menu recorder
// through manager and the view under test through root.
struct RootRig {
    RootRig() {
        manager = std::make_unique<MenuRecordingViewMan>(&vi);
        manager->initialize(AM_Rect{0.0f, 0.0f, 400.0f, 200.0f});
        // The rig keeps a plain pointer and never deletes the root itself; it is handed to the
        // manager by registerControl.
        root = new AM_RootView(manager.get(), {0, 0, 400, 200});
        manager->registerControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::kAllLayers, false);
        // The manager enters edit mode through the first control below its top.
        auto* board = new kvm::PaintControl(manager.get(), "board", {0, 0, 1, 1}, 0xffffffffu);
        root->addChild(board, AM_ViewControl::kAllLayers, false);
        board->setScriptPersistent(false);
    }
    // beforeDelete comes first, while the manager is still whole; it is then destroyed while vi,
    // whose address it holds, is alive.
    ~RootRig() {
        manager->beforeDelete();
        manager.reset();
    }
    kpane::PaneInterface vi;
    std::unique_ptr<MenuRecordingViewMan> manager;
    AM_RootView* root = nullptr;
};

TEST(RootView, PortsNameAndFlags) {
    RootRig r;
    EXPECT_STREQ(r.root->getName(), "root");
    EXPECT_EQ(r.root->getTypeName(), nullptr);
    EXPECT_TRUE(r.root->isContainer());
    // The mask asks that these bits are set and leaves the other flags free.
    EXPECT_EQ(r.root->getControlFlags() & 0x4b0000u, 0x4b0000u);
    const char* names[] = {"Gamma", "FontGamma", "FontWeight", "FontRenderer", "FontFace", "GridSize"};
    // An assertion, because the loop would otherwise read ports that may not exist.
    ASSERT_EQ(r.root->getNumExtPorts(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(r.root->getExtPort(i)->name, names[i]);
}

TEST(RootView, SnapToGrid) {
    RootRig r;
    AM_Point offset{0, 0};
    // The grid is off at first, so nothing snaps although y 100 lies on a multiple of 20.
    EXPECT_FALSE(r.root->snapToGrid({43, 100}, offset));
    r.root->showGrid = 1;
    offset = {0, 0};
    // With lines every 20, x 43 lies 3 past 40 and gets the offset -3. y 110 is halfway between
    // 100 and 120, too far from either, and stays; one axis that snaps is enough for true.
    EXPECT_TRUE(r.root->snapToGrid({43, 110}, offset));
    EXPECT_EQ(offset.x, -3.0f);
    EXPECT_EQ(offset.y, 0.0f);
    offset = {0, 0};
    // 38 is only 2 short of 40 but is not drawn forward to it, so distance alone does not decide.
    EXPECT_FALSE(r.root->snapToGrid({38, 110}, offset));
    EXPECT_EQ(offset.x, 0.0f);
}

TEST(RootView, GridLinesOnPixels) {
    RootRig r;
    r.manager->setEditMode(true);
    ASSERT_TRUE(r.manager->isEditMode());
    r.root->showGrid = 1;
    AM_AGG_Context& c = r.manager->getWindowContext();
    // The colour is given with alpha in its lowest byte, while a pixel is read with alpha in its
    // highest: opaque black goes in as 0x000000ff and comes back as 0xff000000.
    c.setColourHex(0x000000ffu);
    c.fillRect({0, 0, 400, 200});
    r.root->paintOverlays(c);
    int lines = 0;
    std::vector<uint32_t> strong, weak;
    for (int x = 0; x < 400; ++x) {
        // Row 110 runs midway between the horizontal lines at 100 and 120, so what shows here
        // comes from vertical lines. The row length counts pixels, not bytes.
        const uint32_t p = c.getPixels()[static_cast<std::size_t>(110) * c.getRowLength() + x];
        if (p == 0xff000000u) continue;
        if (x % 20 == 0) {
            ++lines;
            (x % 80 == 0 ? strong : weak).push_back(p);
        }
    }
    // From 0 to 399 there are 20 multiples of 20, five of them multiples of 80. Expecting 19
    // lines, 4 of them strong, means that one multiple of 80 has no line.
    EXPECT_EQ(lines, 19);
    ASSERT_EQ(strong.size(), 4u);
    // The stronger colour: a reference fill of 0xa080ff80 over black.
    c.setColourHex(0x000000ffu);
    c.fillRect({0, 0, 10, 10});
    c.setColourHex(0xa080ff80u);
    c.fillRect({0, 0, 10, 10});
    // Taken from the middle of the 10 by 10 square, away from its edges. Painting the reference
    // with the same context lets the test compare blended colours without working out the
    // rounding.
    const uint32_t reference = c.getPixels()[static_cast<std::size_t>(5) * c.getRowLength() + 5];
    for (uint32_t p : strong)
        EXPECT_EQ(p, reference);
    for (uint32_t p : weak)
        EXPECT_NE(p, reference);
    r.manager->setEditMode(false);
}

TEST(RootView, GridShortcutTwice) {
    RootRig r;
    r.root->receiveMessage(nullptr, AM_RootView::kMsgGridShortcut, 0, nullptr);
    AM_ParameterReadout* hint = r.manager->getParameterReadout(0);
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint->key, "Grid ON");
    EXPECT_STREQ(hint->text, "pix: 20");
    r.root->receiveMessage(nullptr, AM_RootView::kMsgGridShortcut, 0, nullptr);
    // The same pointer is read again without a new lookup: the second message rewrites the readout
    // that is already there.
    EXPECT_STREQ(hint->key, "Grid OFF");
    EXPECT_EQ(r.root->showGrid, 0);
}

TEST(RootView, GuiInitialisedBindsTheToolFieldsThatExistToTheRootsSettings) {
    RootRig r;
    struct Tool {
        const char* name;
        // A pointer to member, so that one loop can compare each field with the root setting it is
        // meant to drive.
        int32_t AM_RootView::*field;
        int minimum, maximum;
    };
    // The order counts: the list from getBoundTools is compared in this order, and fields[i] is
    // paired with tools[i].
    const Tool tools[] = {{"*i*GridMenu", &AM_RootView::gridSpacing, 8, 32},
                          {"*i*GridSwitch", &AM_RootView::showGrid, 0, 1},
                          {"*i*TF_x", &AM_RootView::transformX, -100, 100},
                          {"*i*TF_y", &AM_RootView::transformY, -100, 100},
                          {"*i*TF_w", &AM_RootView::transformWidth, 25, 400},
                          {"*i*TF_h", &AM_RootView::transformHeight, 25, 400}};
    std::vector<AM_View_EditMenus*> fields;
    for (const Tool& tool : tools) {
        auto* f = new AM_View_EditMenus(r.manager.get(), {0, 0, 40, 12});
        // The name must be set before the message below, because binding finds the fields by name.
        f->setName(tool.name);
        r.root->addChild(f, AM_ViewControl::kAllLayers, false);
        fields.push_back(f);
    }
    // Not an edit field: left alone.
    auto* clone = new kvm::PaintControl(r.manager.get(), "*i*CloneArray", {0, 0, 5, 5}, 0xffffffffu);
    r.root->addChild(clone, AM_ViewControl::kAllLayers, false);
    r.root->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, nullptr);
    EXPECT_EQ(r.root->getBoundTools(), (std::vector<std::string>{"*i*GridMenu", "*i*GridSwitch", "*i*TF_x",
                                                                 "*i*TF_y", "*i*TF_w", "*i*TF_h"}));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        AM_View_EditMenus* f = fields[i];
        const Tool& tool = tools[i];
        EXPECT_EQ(f->getMode(), AM_View_EditMenus::k_EditmenuMode_Integer) << tool.name;
        EXPECT_EQ(f->getOwner(), r.root) << tool.name;
        EXPECT_EQ(f->getMinimum(), tool.minimum) << tool.name;
        EXPECT_EQ(f->getMaximum(), tool.maximum) << tool.name;
        EXPECT_EQ(f->getValue(), r.root->*tool.field) << tool.name;
        // What the field applies lands in the root's setting, clamped to the range.
        f->setValue(tool.maximum + 50);
        // The value set is 50 above the maximum, so the grid spacing, for one, is given 82 and
        // must land as 32.
        f->applyValue();
        EXPECT_EQ(r.root->*tool.field, tool.maximum) << tool.name;
    }
    // The grid switch is a two-value field: a click flips the root's grid.
    fields[1]->mouseDown(2, 2, 0);
    EXPECT_EQ(r.root->showGrid, 0);
    fields[1]->mouseDown(2, 2, 0);
    EXPECT_EQ(r.root->showGrid, 1);
}

TEST(RootView, LiveScaleIsTheManagersSwitch) {
    RootRig r;
    r.manager->setEditMode(true);
    // Root commands carry their number in the upper 16 bits and 5 in the lower: command 8 is
    // 0x80005.
    const uint32_t liveScale = (8u << 16) | 5u;
    r.root->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, liveScale, nullptr);
    EXPECT_TRUE(r.manager->isLiveScale());
    // The menu is built while the switch is on, so the entry must show 0x60000, the ticked form of
    // 0x20000.
    r.root->buildEditMenu(10, 10, true);
    ASSERT_NE(r.manager->find("Live Scale"), nullptr);
    EXPECT_EQ(r.manager->find("Live Scale")->flags, 0x60000u);
    r.root->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, liveScale, nullptr);
    EXPECT_FALSE(r.manager->isLiveScale());
    r.manager->setEditMode(false);
}

TEST(RootView, MenuItemsAndCommands) {
    // Created before the rig, so it also outlives it and covers everything the rig does.
    ktest::LogCapture log;
    RootRig r;
    r.manager->setEditMode(true);
    r.root->buildEditMenu(10, 10, true);
    ASSERT_NE(r.manager->find("show Grid"), nullptr);
    EXPECT_EQ(r.manager->find("show Grid")->id, (1u << 16) | 5u);
    // The grid is off, hence no tick here; below, "20px" is ticked because 20 is the spacing at
    // the start.
    EXPECT_EQ(r.manager->find("show Grid")->flags, 0x20000u);
    ASSERT_NE(r.manager->find("8px"), nullptr);
    ASSERT_NE(r.manager->find("32px"), nullptr);
    EXPECT_EQ(r.manager->find("20px")->flags, 0x60000u);
    EXPECT_NE(r.manager->find("save changes"), nullptr);
    EXPECT_NE(r.manager->find("check out"), nullptr);
    EXPECT_EQ(r.manager->find("back to edit"), nullptr);
    int cloning = 0;
    // The 18 cloning entries share one identifier, so the pointer sent along with the command is
    // what tells them apart.
    for (const auto& i : r.manager->items)
        cloning += i.id == ((6u << 16) | 5u);
    EXPECT_EQ(cloning, 18);
    EXPECT_NE(r.manager->find("Param +16"), nullptr);
    EXPECT_NE(r.manager->find("next Module"), nullptr);

    // Copied out now, because clearing items below destroys the recorded entry. The spacing
    // entries also share one command, and this pointer says that 12 was chosen.
    void* twelve = r.manager->find("12px")->pointer;
    EXPECT_TRUE(
        r.root->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (2u << 16) | 5u, twelve));
    EXPECT_EQ(r.root->gridSpacing, 12);
    // Without this, find would return the entries of the first build with their old ticks.
    r.manager->items.clear();
    r.root->buildEditMenu(10, 10, true);
    EXPECT_EQ(r.manager->find("12px")->flags, 0x60000u);
    EXPECT_EQ(r.manager->find("20px")->flags, 0x20000u);

    // The pointer comes from the second build, the one now in items.
    r.root->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (6u << 16) | 5u,
                              r.manager->find("Param +2")->pointer);
    EXPECT_EQ(r.manager->getCloningMode(), 2);
    EXPECT_NE(log.joined().find("cloning mode Param +2"), std::string::npos);

    r.root->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (10u << 16) | 5u,
                              r.manager->find("Inspector")->pointer);
    EXPECT_NE(log.joined().find("fake inspector i pressed"), std::string::npos);

    r.manager->setEditMode(false);
    r.manager->items.clear();
    r.root->buildEditMenu(10, 10, true); // the base menu needs edit mode; the root's items stay
    r.root->receiveMessage(nullptr, AM_ViewControl::kMsgWriteProperties, 0, nullptr);
    EXPECT_NE(log.joined().find("RootControl outputs properties anyway :-p"), std::string::npos);
}

TEST(RootView, EveryEditMenuAControlOpensStartsWithItsNameOnce) {
    RootRig r;
    r.manager->setEditMode(true);
    // Type names as the manager's factory knows them; a name it cannot create stops the test at
    // the assertion below.
    const char* types[] = {"Knob",
                           "Slider",
                           "FaderBox16",
                           "Meter",
                           "ControlLink",
                           "Keyboard",
                           "KeyboardV2",
                           "MultiKnob",
                           "Sticker",
                           "TextInput",
                           "LayerSelector",
                           "Grid",
                           "Wire In",
                           "Wire Out",
                           "ModAssigner",
                           "Palette",
                           "ModulationTable",
                           "ColourView",
                           "Display",
                           "GSwitch",
                           "Button On-Off",
                           "InfoDisplay",
                           "Pane",
                           "Rack"};
    for (const char* type : types) {
        AM_ViewControl* c = r.manager->createControl(type, nullptr);
        ASSERT_NE(c, nullptr) << type;
        r.root->addChild(c, AM_ViewControl::kAllLayers, false);
        // Differs from the type name, so an entry that merely shows the type cannot pass for the
        // title.
        const std::string title = std::string("Title ") + type;
        c->setName(title.c_str());
        // Emptied for each control, so that items[0] is the first entry of this control's own
        // menu.
        r.manager->items.clear();
        c->buildEditMenu(5, 5, true);
        ASSERT_FALSE(r.manager->items.empty()) << type;
        EXPECT_EQ(r.manager->items[0].text, title) << type;
        EXPECT_EQ(r.manager->items[0].menu, 0) << type;
        EXPECT_EQ(r.manager->items[0].id, 0u) << type << ": a title chooses nothing";
        int titles = 0;
        // Only entries of menu 0, the top level, count as titles.
        for (const auto& item : r.manager->items)
            titles += item.menu == 0 && item.text == title;
        EXPECT_EQ(titles, 1) << type;
    }
    // Built into another control's menu, a control adds no title of its own.
    AM_ViewControl* knob = r.manager->createControl("Knob", nullptr);
    r.root->addChild(knob, AM_ViewControl::kAllLayers, false);
    knob->setName("Inner Knob");
    r.manager->items.clear();
    // The last argument is false here and true above; it decides whether the control heads the
    // menu with its name.
    knob->buildEditMenu(5, 5, false);
    EXPECT_EQ(r.manager->find("Inner Knob"), nullptr);
    r.manager->items.clear();
    r.root->buildEditMenu(5, 5, true);
    ASSERT_FALSE(r.manager->items.empty());
    EXPECT_EQ(r.manager->items[0].text, "root");
    r.manager->setEditMode(false);
}

} // namespace rootviewtest
