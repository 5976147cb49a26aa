// The layout editor's inspector built by the control base from value fields: selecting a control
// binds its slots, ports, name and properties (cloning rows as needed), editing a field changes the
// control, and a picture of the pane is written to the build folder.
#include "layout/AM_View_EditMenus.h"

#include "EditMenusRig.h"
#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace editmenusinspectortest {

// Builds by hand the pane that selecting a control fills in. Only the first row of each section is
// made here; the higher-numbered rows that the tests look up are cloned from these during
// selection, so rows of that kind do not exist before it.
struct InspectorRig : keditmenus::FieldRig {
    InspectorRig() {
        top->growBy(0, 0, 0, 100, false);
        top->fill = 0x202020ffu;
        owner->fill = 0x3080c0ffu;
        background = rig.viewMan.addNamedColour("field back", 0x303848ffu);
        border = rig.viewMan.addNamedColour("field border", 0x6070a0ffu);
        text = rig.viewMan.addNamedColour("field text", 0xe0e0e0ffu);
        auto* pane = pane_(top, "Inspector", {180, 0, 220, 400}, 0x282c34ffu);
        // The last argument is the section's top within the pane. Each section starts with 40, a
        // title bar of 20 and one row of 20, and the later ones start further down.
        section(pane, "*i*ColoursRider", "*i*CtrlColours", "*i*CtrlColour0", 0);
        section(pane, "*i*GraphicsRider", "*i*CtrlGraphics", "*i*CtrlGraphic0", 70);
        section(pane, "*i*ParamsRider", "*i*CtrlParams", "*i*CtrlParam0", 120);
        section(pane, "*i*CtrlRider", "*i*CtrlProps", "*i*CtrlName", 190);
    }
    // The rect counts from the parent's corner, as the callers pass it. The tree owns the new
    // control, and the returned pointer is only for adding children to it.
    kvc::TestControl* pane_(AM_ViewControl* parent, const char* paneName, const AM_Rect& rect,
                            uint32_t fill) {
        auto* made = new kvc::TestControl(&rig.viewMan, rect, true);
        made->setName(paneName);
        made->fill = fill;
        parent->addChild(made, AM_ViewControl::kAllLayers, true);
        made->setScriptPersistent(false);
        made->setVisible(true, AM_ViewControl::kAllLayers, false);
        return made;
    }
    // A rider with its title, a panel below it and the panel's first row.
    void section(AM_ViewControl* pane, const char* riderName, const char* panelName, const char* rowName,
                 float y) {
        auto* rider = pane_(pane, riderName, {0, y, 220, 20}, 0x383c48ffu);
        auto* title = new keditmenus::PaintedLabel(&rig.viewMan);
        // Skips the three characters of the *i* prefix, so the title reads ColoursRider and the
        // like.
        title->setText(riderName + 3);
        rider->addChild(title, AM_ViewControl::kAllLayers, true);
        // Set after the title has joined the tree, so these are final coordinates and the pane's
        // position has to be added by hand, unlike the rects given to pane_.
        title->setBounds({pane->getBounds().x + 4, pane->getBounds().y + y + 4, 200, 12});
        title->setVisible(true, AM_ViewControl::kAllLayers, false);
        auto* panel = pane_(pane, panelName, {0, y + 20, 220, 20}, 0x282c34ffu);
        auto* row = new AM_View_EditMenus(&rig.viewMan, {80, 4, 130, 12});
        row->setName(rowName);
        panel->addChild(row, AM_ViewControl::kAllLayers, true);
        auto* label = new keditmenus::PaintedLabel(&rig.viewMan);
        // Starts 74 left of the field and is 70 wide, which leaves a gap of 4: with the field at
        // 80 in its panel the label covers 6 to 76.
        label->setBounds({row->getBounds().x - 74, row->getBounds().y, 70, 12});
        // Added with false, unlike the other children, because its bounds were already worked out
        // from the row's final position. Being the row's child is what lets getChildLabelText find
        // it.
        row->addChild(label, AM_ViewControl::kAllLayers, false);
        // Slot 0 is the background, 1 the border and 2 the text. Clones are expected to carry the
        // same three, which the tests check by colour.
        row->setColour(background, 0);
        row->setColour(border, 1);
        row->setColour(text, 2);
        row->setScriptPersistent(false);
        row->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    AM_View_EditMenus* field(const std::string& fieldName) {
        // The result is null both when no control has the name and when the one found is not a
        // field, so a test asserts it before relying on a row that may be absent.
        return dynamic_cast<AM_View_EditMenus*>(AM_GuiObject::findDescendantByName(top, fieldName.c_str()));
    }
    AM_ViewControl* control(const char* controlName) {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, controlName));
    }
    AM_Colour *background = nullptr, *border = nullptr, *text = nullptr;
};

TEST(AM_View_EditMenusInspector, SelectingAControlBindsItsSlotsPortsNameAndProperties) {
    ktest::LogCapture log;
    InspectorRig r;
    // One colour slot and one port are filled and the rest left empty, so the table below sees
    // both a bound name and the placeholder for an empty slot. This comes before selectControl,
    // which binds the rows.
    r.owner->setColour(r.rig.viewMan.addNamedColour("plain", 0x123456ffu), 0);
    r.owner->connectParameterPort(0, r.rig.param("Flt", "Cut"));
    r.rig.viewMan.selectControl(r.owner, false);

    const struct {
        const char* row;
        int mode;
        const char* label;
        const char* shown;
    } rows[] = {
        {"*i*CtrlColour0", AM_View_EditMenus::k_EditmenuMode_ColourSlot, "Background", "plain"},
        {"*i*CtrlColour1", AM_View_EditMenus::k_EditmenuMode_ColourSlot, "Frame", " . "},
        {"*i*CtrlGraphic0", AM_View_EditMenus::k_EditmenuMode_GraphicSlot, "Face", " . "},
        {"*i*CtrlParam0", AM_View_EditMenus::k_EditmenuMode_ParameterPort, "value", "Filter: Cutoff"},
        {"*i*CtrlParam1", AM_View_EditMenus::k_EditmenuMode_ParameterPort, "second", " . "},
        {"*i*CtrlName", AM_View_EditMenus::k_EditmenuMode_Text, "Control", "knob"},
        {"*i*CtrlProperty0", AM_View_EditMenus::k_EditmenuMode_Property, "Amount", ""},
        {"*i*CtrlProperty2", AM_View_EditMenus::k_EditmenuMode_Integer, "Shape", ""},
        {"*i*CtrlProperty3", AM_View_EditMenus::k_EditmenuMode_Text, "Caption", ""},
        {"*i*CtrlProperty4", AM_View_EditMenus::k_EditmenuMode_Property, "Glow", ""},
    };
    for (const auto& row : rows) {
        AM_View_EditMenus* f = r.field(row.row);
        ASSERT_NE(f, nullptr) << row.row;
        EXPECT_EQ(f->getMode(), row.mode) << row.row;
        EXPECT_EQ(f->getOwner(), r.owner) << row.row;
        EXPECT_EQ(f->getChildLabelText(), std::string(row.label)) << row.row;
        EXPECT_STREQ(f->getShownText(), row.shown) << row.row;
        EXPECT_TRUE(f->isVisible(false)) << row.row;
        EXPECT_EQ(f->getLayerMask(), 1u) << row.row;
    }
    // The control has two colour slots, two ports and one graphic slot. The first row of each
    // exists already, so only the second colour and the second port need a clone.
    EXPECT_EQ(log.count("creating clone!"), 2) << "one colour row and one port row";
    // The section starts with the name row alone, so all five property rows are clones.
    EXPECT_EQ(log.count("creating clone for props!"), 5);
    // The property rows stack up below the name row in steps of 20, so property 0 is 20 under it
    // and property 4 is 100 under it.
    const float nameY = r.field("*i*CtrlName")->getBounds().y;
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(r.field("*i*CtrlProperty" + std::to_string(i))->getBounds().y,
                        nameY + 20.0f * (i + 1));
    EXPECT_FLOAT_EQ(r.field("*i*CtrlColour1")->getBounds().y,
                    r.field("*i*CtrlColour0")->getBounds().y + 20.0f);
    EXPECT_EQ(r.field("*i*CtrlColour1")->getColour(2)->getRGBA32(), 0xe0e0e0ffu)
        << "clones keep the row's style";
    // The panel grows to hold the name row and five properties, 6 * 20 = 120, and the rider adds
    // its own title bar of 20 to reach 140.
    EXPECT_FLOAT_EQ(r.control("*i*CtrlProps")->getBounds().height, 120.0f);
    EXPECT_FLOAT_EQ(r.control("*i*CtrlRider")->getBounds().height, 140.0f);
    EXPECT_FLOAT_EQ(r.control("*i*CtrlColours")->getBounds().y,
                    r.control("*i*ColoursRider")->getBounds().y + 20.0f);

    // Editing a field changes the control.
    AM_View_EditMenus* glow = r.field("*i*CtrlProperty4");
    glow->mouseDown(glow->getBounds().x + 2, glow->getBounds().y + 2, 0);
    EXPECT_FALSE(r.owner->glow);
    AM_View_EditMenus* nameRow = r.field("*i*CtrlName");
    nameRow->onDoubleClick(nameRow->getBounds().x + 2, nameRow->getBounds().y + 2, 0);
    // The input limit counts the closing NUL, so a name can have at most 31 characters.
    EXPECT_EQ(r.rig.viewMan.textInputLength, 32) << "the name's size, NUL included";
    // Stands in for the user finishing the input; the field then has to pass the text on to the
    // control and show it itself.
    r.rig.viewMan.endTextInput("knob two");
    EXPECT_STREQ(r.owner->getName(), "knob two");
    EXPECT_STREQ(nameRow->getShownText(), "knob two");

    // A control with no slots and no properties: every row is hidden, the property rows let go.
    auto* bare = new kvc::TestLabel(&r.rig.viewMan);
    r.top->addChild(bare, AM_ViewControl::kAllLayers, true);
    // Selecting another control reuses the rows cloned for the first one, so the leftover ones
    // must be hidden rather than show old values.
    r.rig.viewMan.selectControl(bare, false);
    for (const char* hidden : {"*i*CtrlColour0", "*i*CtrlColour1", "*i*CtrlGraphic0", "*i*CtrlParam1"}) {
        EXPECT_FALSE(r.field(hidden)->isVisible(false)) << hidden;
        // Visible rows were on layer mask 1, so hiding changes the mask as well as the visible
        // state.
        EXPECT_EQ(r.field(hidden)->getLayerMask(), 4u) << hidden;
        EXPECT_EQ(r.field(hidden)->getChildLabelText(), std::string("n/a")) << hidden;
    }
    EXPECT_FALSE(r.field("*i*CtrlProperty0")->isVisible(false));
    EXPECT_EQ(r.field("*i*CtrlProperty0")->getOwner(), nullptr);
    EXPECT_TRUE(r.field("*i*CtrlName")->isVisible(false));
    // Only the name row is left: 20 for it and 20 for the title bar.
    EXPECT_FLOAT_EQ(r.control("*i*CtrlRider")->getBounds().height, 40.0f);
}

TEST(AM_View_EditMenusInspector, DeletingTheInspectedControlLeavesTheRowsUnbound) {
    InspectorRig r;
    r.rig.viewMan.selectControl(r.owner, false);
    // The selection is dropped first, so the view manager no longer has the control selected when
    // it is deleted.
    r.rig.viewMan.selectControl(nullptr, false);
    r.owner->dispose(true, false);
    // Taken out of the tree before the delete, so the parent keeps no pointer to freed memory.
    r.owner->unlinkFromTree();
    delete r.owner;
    r.owner = nullptr;
    for (const char* row : {"*i*CtrlColour0", "*i*CtrlGraphic0", "*i*CtrlParam0", "*i*CtrlName",
                            "*i*CtrlProperty0", "*i*CtrlProperty4"}) {
        AM_View_EditMenus* f = r.field(row);
        ASSERT_NE(f, nullptr) << row;
        EXPECT_EQ(f->getOwner(), nullptr) << row;
        // The timer, a click and the wheel all reach a row with no owner here, and each must do
        // nothing; the count after the loop confirms that no menu was opened.
        f->timer();
        f->mouseDown(f->getBounds().x + 2, f->getBounds().y + 2, 0);
        f->mouseWheel(f->getBounds().x + 2, f->getBounds().y + 2, 0, 1.0f);
    }
    EXPECT_EQ(r.rig.viewMan.menusShown, 0);
}

TEST(AM_View_EditMenusInspector, APictureOfThePaneShowsTheSelectedControlsRows) {
    // Declared before the rig so that it is destroyed after it and outlives the labels that draw
    // text.
    klabel::FallbackFont font;
    InspectorRig r;
    r.owner->setColour(r.rig.viewMan.addNamedColour("plain", 0x123456ffu), 0);
    r.owner->setGraphic(r.rig.viewMan.addNamedGraphic("knob face"), 0);
    r.owner->connectParameterPort(0, r.rig.param("Flt", "Cut"));
    r.owner->connectParameterPort(1, r.rig.param("Flt", "Res"));
    r.rig.viewMan.selectControl(r.owner, false);

    AM_AGG_Context context(400, 400);
    // The clip rect matches the 400 by 400 context, so the whole tree is painted, both the control
    // and the pane.
    r.top->paintTree(context, {0, 0, 400, 400}, true, false, false);
    const std::filesystem::path written = ktest::writePng("inspector-pane", context);
    EXPECT_FALSE(written.empty());
    auto pixel = [&](float x, float y) {
        // The coordinates are cut to whole pixels and the top byte is dropped, so colours compare
        // as plain red, green and blue.
        return context.getPixels()[static_cast<int>(y) * context.getRowLength() + static_cast<int>(x)] &
               0x00ffffffu;
    };
    // The last property row exists only as a clone, so finding its colours proves that clones are
    // painted and not merely bound.
    const AM_Rect row = r.field("*i*CtrlProperty4")->getBounds();
    // Near the top right corner but inside the border, where the background should show.
    EXPECT_EQ(pixel(row.x + row.width - 3, row.y + 2), 0x303848u) << "the cloned property row is drawn";
    // Adding 0.2 and cutting to a whole number lands on the first column of the row, where the
    // border runs.
    EXPECT_EQ(pixel(row.x + 0.2f, row.y + row.height / 2), 0x6070a0u) << "with its border";
    // The pane starts at x 180, so this point lies well to the left of it.
    EXPECT_EQ(pixel(20, 20), 0x3080c0u) << "the inspected control beside the pane";
}

} // namespace editmenusinspectortest
