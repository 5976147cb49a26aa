// The inspector's value field, one group per mode: integers, colour components (with the shared
// colour clipboard and the painted strip), colour and graphic slots, parameter ports, layers and
// properties; the script flag, the edit menu, and fields whose owner is deleted under them.
#include "layout/AM_View_EditMenus.h"

#include "EditMenusRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewManRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace editmenustest {

using keditmenus::FieldRig;

// kChecked is kCheck with bit 0x40000 added. The tests compare an item's flags for equality, so a
// stray extra bit fails them as surely as a missing check.
constexpr uint32_t kChecked = 0x60000, kCheck = 0x20000;
// Fixed rows of 32 characters, the shape bindInteger takes. Row 0 belongs to the minimum of the
// bound range, not to the value 0.
const char kOnOffNames[2][32] = {"Off", "On"};
const char kThreeNames[3][32] = {"low", "mid", "high"};

// Returns what writeProperties emits for one field, so that a test can search the script as a
// string. The text goes through a temporary file because writeProperties takes a FILE*; the file
// vanishes when it is closed.
std::string scriptOf(AM_View_EditMenus& field) {
    std::FILE* file = std::tmpfile();
    field.writeProperties(file);
    // The stream was just written to. It must be repositioned before it may be read, and reading
    // has to start at the first byte.
    std::rewind(file);
    std::string text;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

// The default name is the type name, a space and the instance number. The expected string is built
// from the live number, because that number depends on how many controls were made before.
TEST(AM_View_EditMenus, IsNamedForItsTypeAndStartsInIntegerMode) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    EXPECT_STREQ(field->getTypeName(), "EditMenus");
    EXPECT_EQ(std::string(field->getName()), "EditMenus " + std::to_string(field->getInstanceNumber()));
    EXPECT_EQ(field->getMode(), AM_View_EditMenus::k_EditmenuMode_Integer);
    EXPECT_TRUE(field->wantsTimer());
    EXPECT_EQ(field->getNumColours(), 4);
    EXPECT_STREQ(field->getColourName(3), "HiLite");
}

// ---------------------------------------------------------------- integer mode

TEST(AM_View_EditMenus, AnOnOffIntegerTogglesOnEveryClickAndNeverOpensAMenu) {
    // Two names over the range 0 to 1 make the field a switch: a click flips the target at once
    // instead of offering the two names in a menu. Buttons 0, 1 and 2 act alike here, unlike in
    // colour component mode, where button 2 opens a menu.
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    int32_t target = 0;
    field->bindInteger(r.owner, "Switch", &target, kOnOffNames, 0, 1);
    EXPECT_EQ(field->getChildLabelText(), std::string("Switch"));
    const uint32_t buttons[] = {0, 2, 0, 1};
    const int32_t expected[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        field->mouseDown(110, 105, buttons[i]);
        EXPECT_EQ(target, expected[i]) << "click " << i;
    }
    EXPECT_EQ(r.rig.viewMan.menusShown, 0);
    // One entry per click. The owner receives the address of the changed integer, which lets it
    // tell several bound integers apart.
    ASSERT_EQ(r.owner->applied.size(), 4u) << "every apply tells the owner (message 109)";
    EXPECT_EQ(r.owner->applied[0], &target);
}

// Upward movement, towards smaller y, raises the value. The press is at y 50 with the value 5, so
// a drag to 38 is 12 units up, two whole steps, and gives 7. Repeating the same position must add
// nothing, which shows that a drag position is not counted twice.
TEST(AM_View_EditMenus, IntegerDragsMoveByWholeStepsOfFiveUnitsAndTheWheelAddsSteps) {
    const struct {
        float firstY, secondY;
        int32_t expected;
    } cases[] = {
        {38, 38, 7},    // up 12: +2
        {46, 46, 5},    // up 4: nothing
        {46, 45, 6},    // the press point stays until the movement reaches 5
        {60, 60, 3},    // down 10: -2
        {-60, -60, 16}, // clamped to the maximum
    };
    // A fresh rig per case keeps the press point and value of one drag from leaking into the next.
    for (const auto& c : cases) {
        FieldRig r;
        AM_View_EditMenus* field = r.addField(100, 100);
        int32_t target = 5;
        field->bindInteger(r.owner, nullptr, &target, nullptr, 0, 16);
        field->mouseDown(110, 50, 0);
        field->mouseDrag(110, c.firstY, 0);
        field->mouseDrag(110, c.secondY, 0);
        EXPECT_EQ(target, c.expected) << c.firstY << " then " << c.secondY;
    }
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    int32_t target = 5;
    field->bindInteger(r.owner, nullptr, &target, nullptr, 0, 16);
    // The wheel adds its amount directly, without the division by five that drags use: 5 + 3 gives
    // 8, then 8 - 20 would be -12 and stops at the minimum 0.
    field->mouseWheel(110, 105, 0, 3.0f);
    EXPECT_EQ(target, 8);
    field->mouseWheel(110, 105, 0, -20.0f);
    EXPECT_EQ(target, 0);
    // The target is changed behind the field's back here. The field keeps its own copy of the
    // number, and timer() is what refreshes it.
    target = 12;
    field->timer();
    EXPECT_EQ(field->getValue(), 12) << "the timer follows the target";
    EXPECT_EQ(r.drawn(field).at(0).text, "12");
}

// Names are indexed by value minus minimum. With the range 2 to 4, the value 3 reads row 1, "mid",
// and choosing item 2 stores 2 + 2 = 4.
TEST(AM_View_EditMenus, ValueNamesOpenAMenuFromTheMinimumWithTheCurrentChecked) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    int32_t target = 3;
    field->bindInteger(r.owner, "Range", &target, kThreeNames, 2, 4);
    EXPECT_EQ(r.drawn(field).at(0).text, "mid");
    field->mouseDown(110, 105, 0);
    EXPECT_EQ(r.rig.viewMan.menusShown, 1);
    // Context 0 means the field itself handles the chosen command, as it does below. Slot and port
    // menus use kEditMenuContext instead, and there the owner carries it out.
    EXPECT_EQ(r.rig.viewMan.menuContext, 0);
    ASSERT_EQ(r.rig.viewMan.items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.rig.viewMan.items[i].text, kThreeNames[i]);
        // An item id packs the command number into the low 16 bits and an argument into the high
        // 16 bits. Here the command is 27 and the argument is the row in the name table.
        EXPECT_EQ(r.rig.viewMan.items[i].id, 27u | (static_cast<uint32_t>(i) << 16));
        EXPECT_EQ(r.rig.viewMan.items[i].flags, i == 1 ? kChecked : kCheck);
    }
    field->handleEditCommand(0, 0, 0, true, r.rig.viewMan.items[2].id, nullptr);
    EXPECT_EQ(target, 4);
    EXPECT_EQ(r.drawn(field).at(0).text, "high");
}

// ---------------------------------------------------------------- colour components

TEST(AM_View_EditMenus, ColourComponentsReadAndWriteTheirScale) {
    const struct {
        int kind;
        float hue, saturation, value; // the colour, by HSV
        int shown;                    // the field's value once bound
        int applied;
        float red, green, blue, component; // after applying
    } cases[] = {
        {AM_View_EditMenus::kComponentHue, 359.7f, 1, 1, 359, 360, 1, 0, 0, 360},
        {AM_View_EditMenus::kComponentRed, 0, 0, 0, 0, 128, 128.0f / 255.0f, 0, 0, 128.0f / 255.0f},
        {AM_View_EditMenus::kComponentSaturation, 120, 1, 1, 255, 0, 1, 1, 1, 0},
        {AM_View_EditMenus::kComponentValue, 240, 1, 1, 255, 51, 0, 0, 0.2f, 0.2f},
        {AM_View_EditMenus::kComponentAlpha, 0, 0, 0, 255, 300, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        FieldRig r;
        AM_View_EditMenus* field = r.addField(100, 100);
        AM_Colour colour;
        colour.setHSV(c.hue, c.saturation, c.value);
        // The RGB side is derived from the HSV values here, so that both descriptions of the
        // colour agree before the field is bound to it.
        colour.hsvToRgb();
        field->bindColourComponent(r.owner, &colour, c.kind);
        EXPECT_EQ(field->getMode(), AM_View_EditMenus::k_EditmenuMode_ColourComponent);
        EXPECT_EQ(field->getValue(), c.shown) << "kind " << c.kind;
        field->setValue(c.applied);
        field->applyValue();
        EXPECT_NEAR(colour.getRed(), c.red, 1e-5) << "kind " << c.kind;
        EXPECT_NEAR(colour.getGreen(), c.green, 1e-5) << "kind " << c.kind;
        EXPECT_NEAR(colour.getBlue(), c.blue, 1e-5) << "kind " << c.kind;
        float component = 0;
        switch (c.kind) {
        case AM_View_EditMenus::kComponentHue:
            component = colour.getHue();
            break;
        case AM_View_EditMenus::kComponentSaturation:
            component = colour.getSaturation();
            break;
        case AM_View_EditMenus::kComponentValue:
            component = colour.getValue();
            break;
        case AM_View_EditMenus::kComponentAlpha:
            component = colour.getAlpha();
            break;
        // Of the kinds in the table, only red reaches this branch; a new green or blue row would
        // need its own case.
        default:
            component = colour.getRed();
            break;
        }
        EXPECT_NEAR(component, c.component, 1e-5) << "kind " << c.kind;
    }
}

// Component fields are dragged sideways, one unit of value per unit of x, unlike integer fields,
// which are dragged vertically in steps of five.
TEST(AM_View_EditMenus, AComponentFieldTakesTheBarColourDragsAndFollowsTheColour) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    AM_Colour colour;
    colour.setRGBAf(0.5f, 0.2f, 0.1f, 1.0f);
    field->bindColourComponent(r.owner, &colour, 9); // beyond the kinds: red
    EXPECT_EQ(field->getComponent(), AM_View_EditMenus::kComponentRed);
    EXPECT_EQ(field->getColour(2), r.rig.viewMan.findColour("trans red"));
    // 0.5 x 255 = 127.5 shows as 128, so this scale is rounded, while the drag result below is cut
    // to its whole part.
    EXPECT_EQ(field->getValue(), 128);
    field->mouseDown(110, 105, 0);
    // The movement is 120.7 - 110 = 10.7, so the sum is 138.7 and the field takes 138.
    field->mouseDrag(120.7f, 105, 0);
    EXPECT_EQ(field->getValue(), 138) << "the whole part of value + movement";
    EXPECT_NEAR(colour.getRed(), 138.0f / 255.0f, 1e-6);
    colour.setRGBAf(1.0f, 0.2f, 0.1f, 1.0f);
    field->timer();
    EXPECT_EQ(field->getValue(), 255);
    field->mouseWheel(110, 105, 0, -5.0f);
    EXPECT_NEAR(colour.getRed(), 250.0f / 255.0f, 1e-6);

    // Binding without a colour still switches the mode and the bar colour for the kind. The wheel
    // and timer calls below must then cope with a null colour, and nothing is drawn.
    field->bindColourComponent(r.owner, nullptr, AM_View_EditMenus::kComponentHue);
    EXPECT_EQ(field->getMode(), AM_View_EditMenus::k_EditmenuMode_ColourComponent);
    EXPECT_EQ(field->getColour(2), r.rig.viewMan.findColour("green"));
    field->mouseWheel(110, 105, 0, 3.0f);
    field->timer();
    EXPECT_TRUE(r.drawn(field).empty());
}

// Along the strip the bound component runs from 0 to its maximum while the other components keep
// the colour's values, so each column shows what the colour would become there.
TEST(AM_View_EditMenus, TheStripDrawsOneColumnPerUnitAndTheMarkerAtTheComponent) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(0, 0, 66); // inner width 64
    // With colour slots 0 and 1 empty, only the strip and its marker reach the context, so the
    // pixel tests below see no other painting.
    field->setColour(nullptr, 0);
    field->setColour(nullptr, 1);
    AM_Colour colour;
    colour.setRGBAf(0.5f, 0.2f, 0.4f, 0.5f);
    field->bindColourComponent(r.owner, &colour, AM_View_EditMenus::kComponentRed);
    AM_AGG_Context context(80, 20);
    field->paint(context);
    // Rows are found through getRowLength() and not through the width 80, because the two need not
    // be equal. A pixel holds alpha in the top byte, then red, green and blue.
    auto pixel = [&](int x, int y) { return context.getPixels()[y * context.getRowLength() + x]; };
    auto red = [&](int x) { return static_cast<int>((pixel(x, 6) >> 16) & 0xffu); };
    EXPECT_EQ(pixel(1, 6) >> 24, 0xffu) << "the strip is opaque whatever the colour's alpha";
    // The strip starts at x = 1, inside the border. Column n of 64 has red n / 63 x 255: 0 at x =
    // 1, about 4 at x = 2 and 255 at x = 64.
    EXPECT_NEAR(red(1), 0, 1);
    EXPECT_NEAR(red(2), 4, 1) << "column 1 of 64: 1/63";
    EXPECT_NEAR(red(64), 255, 1);
    // Green is 0.2 x 255 = 51 and blue 0.4 x 255 = 102, the same in every column since only red
    // varies along this strip.
    EXPECT_NEAR(static_cast<int>((pixel(10, 6) >> 8) & 0xffu), 51, 1) << "green stays the colour's";
    EXPECT_NEAR(static_cast<int>(pixel(10, 6) & 0xffu), 102, 1);
    // The marker at 1 + 64 x 0.5 = 33: black from 31 to 33, white at 32.
    EXPECT_EQ(pixel(31, 6), 0xff000000u);
    EXPECT_EQ(pixel(32, 6), 0xffffffffu);
    EXPECT_EQ(pixel(33, 6), 0xff000000u);
    EXPECT_NE(pixel(30, 6), 0xff000000u);
    EXPECT_NE(pixel(34, 6), 0xff000000u);
    EXPECT_EQ(pixel(32, 0), 0u) << "only the inner rectangle is drawn";

    field->bindColourComponent(r.owner, &colour, AM_View_EditMenus::kComponentAlpha);
    // Binding sets slot 2 to the bar colour of the kind, so it has to be emptied after the bind
    // and not before.
    field->setColour(nullptr, 2);
    // A new context is used because the strip painted above would otherwise still be there past
    // the end of the bar.
    AM_AGG_Context bar(80, 20);
    field->paint(bar);
    auto barPixel = [&](int x) { return bar.getPixels()[6 * bar.getRowLength() + x]; };
    EXPECT_EQ(barPixel(10), 0xff000000u) << "the bar in opaque black without a text colour";
    EXPECT_EQ(barPixel(31), 0xff000000u);
    // The bar ends at 1 + 64 x 0.5 = 33, so x = 34 must still be untouched.
    EXPECT_EQ(barPixel(34), 0u) << "half the inner width for alpha 0.5";
}

// The two fields live in separate rigs, each with its own view manager, so a colour copied in one
// and pasted in the other can only have travelled through static state.
TEST(AM_View_EditMenus, TheColourClipboardIsSharedByEveryFieldOfTheProcess) {
    ktest::LogCapture log;
    // The copied colour outlives a test. It is cleared here so that the first menu has no paste
    // item, and again at the end so that later tests start without one.
    AM_View_EditMenus::forgetCopiedColour();
    FieldRig first, second;
    AM_View_EditMenus* from = first.addField(100, 100);
    AM_View_EditMenus* to = second.addField(100, 100);
    AM_Colour source, target;
    source.setRGBAf(0.25f, 0.5f, 0.75f, 0.6f);
    target.setRGBAf(0, 0, 0, 1);
    // The fields are bound to different components on purpose: copy and paste carry the whole
    // colour with its alpha, not just the component a field shows.
    from->bindColourComponent(first.owner, &source, AM_View_EditMenus::kComponentBlue);
    to->bindColourComponent(second.owner, &target, AM_View_EditMenus::kComponentHue);

    to->mouseDown(110, 105, 2);
    ASSERT_EQ(second.rig.viewMan.items.size(), 1u) << "no paste before anything was copied";
    EXPECT_EQ(second.rig.viewMan.items[0].text, "copy");
    from->mouseDown(110, 105, 0);
    EXPECT_EQ(first.rig.viewMan.menusShown, 0) << "only the context button opens the menu";
    from->mouseDown(110, 105, 2);
    ASSERT_EQ(first.rig.viewMan.items.size(), 1u);
    from->handleEditCommand(0, 0, 0, true, first.rig.viewMan.items[0].id, nullptr);
    EXPECT_TRUE(AM_View_EditMenus::hasCopiedColour());

    // The menu is built anew at each press, so the paste item shows up only after pressing again.
    to->mouseDown(110, 105, 2);
    ASSERT_EQ(second.rig.viewMan.items.size(), 2u);
    EXPECT_EQ(second.rig.viewMan.items[1].text, "paste");
    EXPECT_EQ(second.rig.viewMan.items[1].id, 5u | (2u << 16));
    to->handleEditCommand(0, 0, 0, true, second.rig.viewMan.items[1].id, nullptr);
    float rgba[4];
    target.getRGBAf(rgba);
    EXPECT_FLOAT_EQ(rgba[0], 0.25f);
    EXPECT_FLOAT_EQ(rgba[2], 0.75f);
    EXPECT_FLOAT_EQ(rgba[3], 0.6f);
    // For (0.25, 0.5, 0.75) blue is the maximum and the spread is 0.5, so the hue is 60 x (4 +
    // (0.25 - 0.5) / 0.5) = 210. Without the new HSV values the hue field would go on showing the
    // old colour.
    EXPECT_NEAR(target.getHue(), 210.0f, 1e-3) << "the pasted colour's HSV is derived again";
    EXPECT_EQ(to->getValue(), 210);
    for (const char* line : {"AM_MenuType_ControlMenu", "AM_EditMenuCmd_ControlSpecific",
                             "menuMode == k_EditmenuMode_ColourComponent && referencePointer != nullptr"})
        EXPECT_EQ(log.count(line), 2) << line;
    EXPECT_EQ(log.count("copy"), 1);
    EXPECT_EQ(log.count("paste"), 1);
    AM_View_EditMenus::forgetCopiedColour();
}

// ---------------------------------------------------------------- slots and ports

TEST(AM_View_EditMenus, LabelsNameTheSlotOrTellWhyThereIsNone) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    const struct {
        void (*bind)(AM_View_EditMenus*, AM_ViewControl*, int);
        bool withOwner;
        int slot;
        const char* label;
    } cases[] = {
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindColourSlot(o, n); }, true, 1, "Frame"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindColourSlot(o, n); }, true, 2, "n/a"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindColourSlot(o, n); }, false, 0,
         "no colour object"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindGraphicSlot(o, n); }, true, 0, "Face"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindGraphicSlot(o, n); }, true, -1, "n/a"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindGraphicSlot(o, n); }, false, 0,
         "no graphic object"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindParameterPort(o, n); }, true, 1,
         "second"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindParameterPort(o, n); }, true, 2, "n/a"},
        {[](AM_View_EditMenus* f, AM_ViewControl* o, int n) { f->bindParameterPort(o, n); }, false, 0,
         "no parameters"},
    };
    for (const auto& c : cases) {
        c.bind(field, c.withOwner ? r.owner : nullptr, c.slot);
        EXPECT_EQ(field->getChildLabelText(), std::string(c.label));
        // The owner's slots and ports are empty in this rig, so the shown text is the same
        // placeholder in every row, whether the slot exists or not.
        EXPECT_STREQ(field->getShownText(), " . ") << c.label;
        // One rig serves all rows, so the count of menus has to be reset before each click.
        r.rig.viewMan.menusShown = 0;
        field->mouseDown(110, 105, 0);
        EXPECT_EQ(r.rig.viewMan.menusShown, c.withOwner && std::strcmp(c.label, "n/a") != 0 ? 1 : 0)
            << c.label;
    }
}

// The three colours land in different places: "plain" at the top level, "orange", marked here,
// under Standard, and "defaultFrame" under Default.
TEST(AM_View_EditMenus, TheColourMenuEmptiesFillsAndChecksTheSlotAndTakesPaletteDrops) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    AM_Colour* plain = r.rig.viewMan.addNamedColour("plain", 0x123456ff);
    AM_Colour* fallback = r.rig.viewMan.addNamedColour("defaultFrame", 0x111111ff);
    AM_Colour* standard = r.rig.viewMan.findColour("orange");
    standard->setMarks(false, true, false);
    // This runs after the two colours were added, so that they get the host as well.
    for (auto& c : r.rig.viewMan.colourList)
        c->setHost(&r.rig.viewMan.host);
    r.owner->setColour(plain, 1);
    field->bindColourSlot(r.owner, 1);
    EXPECT_STREQ(field->getShownText(), "plain");

    field->mouseDown(110, 105, 0);
    EXPECT_EQ(r.rig.viewMan.menuContext, AM_ViewControl::kEditMenuContext);
    const auto top = r.rig.viewMan.itemsOf(0);
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0].text, "None");
    // Command 18 with slot 1 in the high half. The null pointer is the colour to set, so "None"
    // empties the slot through the same path that fills it.
    EXPECT_EQ(top[0].id, 18u | (1u << 16));
    EXPECT_EQ(top[0].pointer, nullptr);
    EXPECT_EQ(top[1].flags, 0x80000u);
    const kvc::MenuItem* plainItem = r.rig.viewMan.item("plain");
    ASSERT_NE(plainItem, nullptr);
    EXPECT_EQ(plainItem->menu, 0);
    EXPECT_EQ(plainItem->flags, kChecked);
    const auto standards = r.rig.viewMan.itemsOf(r.rig.viewMan.submenu({"Standard"}));
    ASSERT_EQ(standards.size(), 1u);
    EXPECT_EQ(standards[0].pointer, standard);
    const auto defaults = r.rig.viewMan.itemsOf(r.rig.viewMan.submenu({"Default"}));
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].pointer, fallback);
    EXPECT_EQ(defaults[0].flags, kCheck);

    // The owner carries out the command; the field's timer picks the change up.
    r.owner->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, top[0].id, nullptr);
    EXPECT_EQ(r.owner->getColour(1), nullptr);
    // The owner changed its slot without telling the field, so the field shows the old name until
    // its timer runs. A drop, tested below, updates the shown text at once.
    field->timer();
    EXPECT_STREQ(field->getShownText(), " . ");
    EXPECT_EQ(r.drawn(field).at(0).text, " . ");

    EXPECT_TRUE(field->acceptsDrop(0, 0, "Colour"));
    EXPECT_FALSE(field->acceptsDrop(0, 0, "Graphic"));
    field->drop(0, 0, standard, "Colour");
    EXPECT_EQ(r.owner->getColour(1), standard);
    EXPECT_STREQ(field->getShownText(), "orange");
    int32_t number = 0;
    field->bindInteger(r.owner, nullptr, &number, nullptr, 0, 9);
    EXPECT_FALSE(field->acceptsDrop(0, 0, "Colour")) << "only colour-slot fields take colours";
}

// The paste item carries the copied graphic in its pointer. With nothing copied the pointer is
// null, and the owner treats that as setting no graphic.
TEST(AM_View_EditMenus, PasteCopiedWithNothingCopiedEmptiesTheGraphicSlot) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    kvc::TestGraphic* face = r.rig.viewMan.addNamedGraphic("face");
    r.owner->setGraphic(face, 0);
    field->bindGraphicSlot(r.owner, 0);
    EXPECT_STREQ(field->getShownText(), "face");
    field->mouseDown(110, 105, 0);
    const kvc::MenuItem* paste = r.rig.viewMan.item("Paste Copied");
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->id, 4u);
    EXPECT_EQ(paste->pointer, nullptr);
    r.owner->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, paste->id, paste->pointer);
    EXPECT_EQ(r.owner->getGraphic(0), nullptr);
    field->timer();
    EXPECT_STREQ(field->getShownText(), " . ");
}

// Through a real manager: the graphic list follows the paste item, one sub-menu per folder.
TEST(AM_View_EditMenus, TheGraphicMenuOfTheManagerOffersPasteThenTheNineFolders) {
    // The view interface is declared first because the manager is given its address; the manager
    // is closed at the end of the test, while the interface still exists.
    AM_View_Interface vi;
    auto* manager = new kviewman::TestViewMan(&vi, "EditMenusGraphics");
    auto* icon = new kviewman::PlainGraphic(manager, "Icon", 0);
    icon->setPathIndex(5);
    manager->addGraphic(icon);
    auto* top = new kvc::TestControl(manager, {0, 0, 200, 100}, true);
    manager->registerControl(top, nullptr);
    auto* owner = new kvc::TestControl(manager, {0, 0, 40, 40});
    top->addChild(owner, AM_ViewControl::kAllLayers, true);
    auto* field = new AM_View_EditMenus(manager, {50, 0, 64, 12});
    top->addChild(field, AM_ViewControl::kAllLayers, true);
    field->setVisible(true, AM_ViewControl::kAllLayers, false);
    field->bindGraphicSlot(owner, 0);
    field->mouseDown(52, 2, 0);
    ASSERT_EQ(manager->shown.size(), 1u);

    const AM_ViewMenuTable& table = manager->getMenuTable();
    const char* const folders[] = {"Shapes",   "Controls", "Panes",  "Animations", "Icons",
                                   "Stickers", "Other",    "Stacks", "Cursors"};
    // Menu table entries are counted from 1, so -1 safely means "not found" and a found index is
    // greater than 0.
    int paste = -1, firstFolder = -1, folderCount = 0;
    const AM_ViewMenuItem* iconItem = nullptr;
    for (int32_t i = 1; i <= table.getItemCount(); ++i) {
        const AM_ViewMenuItem& item = table.getItem(i);
        // Entries without text do occur in the table, and strcmp must not be given a null pointer.
        if (!item.text) continue;
        if (std::strcmp(item.text, "Paste Copied") == 0) paste = i;
        for (const char* folder : folders)
            if (std::strcmp(item.text, folder) == 0) {
                if (firstFolder < 0) firstFolder = i;
                ++folderCount;
            }
        if (std::strcmp(item.text, "Icon") == 0) iconItem = &item;
    }
    ASSERT_GT(paste, 0);
    EXPECT_EQ(table.getItem(paste).value, 4);
    EXPECT_EQ(folderCount, 9);
    EXPECT_GT(firstFolder, paste);
    ASSERT_NE(iconItem, nullptr);
    // Picking a graphic and "Paste Copied" are the same command 4 for slot 0; only the pointer
    // that comes with it differs.
    EXPECT_EQ(iconItem->value, 4);
    // iconItem points into the manager's table, so its value and data are read before endMenu()
    // closes the menu.
    owner->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                             static_cast<uint32_t>(iconItem->value), iconItem->data);
    manager->endMenu();
    EXPECT_EQ(owner->getGraphic(0), icon);
    field->timer();
    EXPECT_STREQ(field->getShownText(), "Icon");
    kviewman::closeEditor(manager);
}

// The menu lists the parameters of one module at a time. Which module that is lies in static state
// of AM_ViewControl, shared by all controls, so this test sets it explicitly before each part and
// puts it back to 0 at the end.
TEST(AM_View_EditMenus, TheParameterMenuListsTheSelectedModulesParametersThePortAccepts) {
    ktest::LogCapture log;
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    r.owner->connectParameterPort(1, r.rig.param("Flt", "Res"));
    const int filter = r.rig.param("Flt", "Cut")->moduleIndex,
              envelope = r.rig.param("Env", "Att")->moduleIndex;
    field->bindParameterPort(r.owner, 1);
    EXPECT_STREQ(field->getShownText(), "Filter: Resonance");
    AM_ViewControl::setMenuModule(99);
    field->mouseDown(110, 105, 0);
    EXPECT_EQ(r.rig.viewMan.submenus.at(1).second, "Module: Main Output") << "out of range: the first module";
    EXPECT_TRUE(log.contains("index 1"));

    AM_ViewControl::setMenuModule(filter);
    field->mouseDown(110, 105, 0);
    const std::int32_t modules = r.rig.viewMan.submenu({"Module: Filter"});
    ASSERT_GE(modules, 0);
    const auto moduleItems = r.rig.viewMan.itemsOf(modules);
    // Module items are indexed by module number below, so the list must be longer than the larger
    // of the two numbers.
    ASSERT_GT(moduleItems.size(), static_cast<std::size_t>(std::max(filter, envelope)));
    EXPECT_EQ(moduleItems[filter].text, "Filter");
    EXPECT_EQ(moduleItems[filter].flags, kChecked);
    EXPECT_EQ(moduleItems[envelope].text, "Envelope");
    EXPECT_EQ(moduleItems[envelope].flags, kCheck);
    // Command 7 carries the module number in the high half, whereas command 6 for a parameter
    // carries the port number there and the parameter in its pointer.
    EXPECT_EQ(moduleItems[envelope].id, 7u | (static_cast<uint32_t>(envelope) << 16));
    const auto parameters = r.rig.viewMan.itemsOf(0);
    ASSERT_EQ(parameters.size(), 2u) << "the text parameter is not a type the port accepts";
    EXPECT_EQ(parameters[0].text, "Cutoff");
    EXPECT_EQ(parameters[0].id, 6u | (1u << 16));
    EXPECT_EQ(parameters[0].flags, kCheck);
    EXPECT_EQ(parameters[1].flags, kChecked);

    r.owner->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, parameters[0].id,
                               parameters[0].pointer);
    field->timer();
    EXPECT_STREQ(field->getShownText(), "Filter: Cutoff");
    // Choosing a module only changes what the next menu lists. The port keeps its parameter, and
    // the menu has to be opened again to show Attack.
    r.owner->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, moduleItems[envelope].id,
                               nullptr);
    field->mouseDown(110, 105, 0);
    EXPECT_GE(r.rig.viewMan.submenu({"Module: Envelope"}), 0);
    ASSERT_EQ(r.rig.viewMan.itemsOf(0).size(), 1u);
    EXPECT_EQ(r.rig.viewMan.itemsOf(0)[0].text, "Attack");
    // Back to the filter module, whose three parameters, the text one included, give the three log
    // lines counted below.
    AM_ViewControl::setMenuModule(filter);

    // An owner whose ports have no descriptor. Without one the accepted types are unknown, so each
    // parameter is logged and left out of the menu.
    struct NoDescriptor : keditmenus::FieldOwner {
        using keditmenus::FieldOwner::FieldOwner;
        const AM_ViewPortDescriptor* getPortDescriptor(int) const override { return nullptr; }
    };
    auto* bare = new NoDescriptor(&r.rig.viewMan, {200, 10, 40, 40});
    r.top->addChild(bare, AM_ViewControl::kAllLayers, true);
    field->bindParameterPort(bare, 0);
    field->mouseDown(110, 105, 0);
    EXPECT_EQ(log.count("menu error - ctrl port null"), 3) << "once per parameter of the module";
    EXPECT_TRUE(r.rig.viewMan.itemsOf(0).empty());
    AM_ViewControl::setMenuModule(0);
}

// ---------------------------------------------------------------- layers and properties

TEST(AM_View_EditMenus, LayerFieldsNameTheirLayerAndMarkTheCurrentOne) {
    ktest::LogCapture log;
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    r.owner->layerNow = 1;
    const struct {
        int layer;
        const char* shown;
    } cases[] = {{0, "One"}, {1, "* Two"}, {2, nullptr}};
    for (const auto& c : cases) {
        field->bindLayer(r.owner, c.layer);
        const auto texts = r.drawn(field);
        if (!c.shown) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.shown);
        EXPECT_EQ(texts[0].alignment, 0);
    }
    EXPECT_EQ(log.count("eeek, layername is NULL"), 1);
    field->bindLayer(r.owner, 0);
    field->mouseDown(110, 105, 0);
    EXPECT_EQ(r.owner->layerNow, 0);
}

// The record's type picks the mode: an integer with names goes through integer mode, text through
// text mode, and floats and on/off values through property mode. Plain numbers are drawn with
// alignment 0, names, text and YES/NO with alignment 1.
TEST(AM_View_EditMenus, PropertiesBindByKindAndEditTheOwnersFields) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    AM_ViewProperty records[8];
    // The array has room for 8 records but the owner fills 5, so indexes 5 to 7 must not be used.
    ASSERT_EQ(r.owner->listProperties(records, 8), 5);
    const struct {
        int record;
        int mode;
        const char* shown;
        int alignment;
    } cases[] = {
        {0, AM_View_EditMenus::k_EditmenuMode_Property, "0.50", 0},   // Amount, step 0.01
        {1, AM_View_EditMenus::k_EditmenuMode_Property, "0.0000", 0}, // Fine, step 0.001
        {2, AM_View_EditMenus::k_EditmenuMode_Integer, "Sine", 1},    // Shape, by its names
        {3, AM_View_EditMenus::k_EditmenuMode_Text, "", 1},           // Caption
        {4, AM_View_EditMenus::k_EditmenuMode_Property, "YES", 1},    // Glow
    };
    for (const auto& c : cases) {
        field->bindProperty(r.owner, records[c.record]);
        EXPECT_EQ(field->getMode(), c.mode) << records[c.record].name;
        EXPECT_EQ(field->getChildLabelText(), std::string(records[c.record].name));
        const auto texts = r.drawn(field);
        ASSERT_EQ(texts.size(), 1u) << records[c.record].name;
        EXPECT_EQ(texts[0].text, c.shown) << records[c.record].name;
        EXPECT_EQ(texts[0].alignment, c.alignment) << records[c.record].name;
    }

    field->bindProperty(r.owner, records[4]);
    field->mouseDown(110, 105, 0);
    EXPECT_FALSE(r.owner->glow);
    EXPECT_EQ(r.drawn(field).at(0).text, "NO");

    field->bindProperty(r.owner, records[0]);
    // Each wheel unit is worth one step of the property: 0.5 + 3 x 0.01 = 0.53. The owner is told
    // the name of the property that changed.
    field->mouseWheel(110, 105, 0, 3.0f);
    EXPECT_NEAR(r.owner->amount, 0.53f, 1e-6);
    EXPECT_EQ(r.owner->changed.back(), "Amount");
    field->mouseWheel(110, 105, 0, 100.0f);
    EXPECT_FLOAT_EQ(r.owner->amount, 1.0f) << "clamped to the maximum";
    field->onDoubleClick(110, 105, 0);
    EXPECT_FLOAT_EQ(r.owner->amount, 0.5f) << "double-click restores the default";

    field->bindProperty(r.owner, records[2]);
    field->mouseDown(110, 105, 0);
    ASSERT_EQ(r.rig.viewMan.items.size(), 3u) << "the names up to the maximum";
    field->handleEditCommand(0, 0, 0, true, r.rig.viewMan.items[2].id, nullptr);
    EXPECT_EQ(r.owner->shape, 2);

    // A range wider than the names: only the names are read, other values show as numbers.
    int32_t wide = 4;
    field->bindProperty(r.owner, AM_ViewProperty::makeInt("Wide", &wide, 0, 5, 0, kvc::kShapeNames));
    EXPECT_EQ(r.drawn(field).at(0).text, "4");
    field->mouseDown(110, 105, 0);
    EXPECT_EQ(r.rig.viewMan.items.size(), 3u);

    field->bindProperty(r.owner, records[3]);
    // The text is edited in the owner's own buffer. The length handed over is the size of that
    // array, which bounds what the input may write.
    field->onDoubleClick(110, 105, 0);
    ASSERT_EQ(r.rig.viewMan.textInputControl, field);
    EXPECT_EQ(r.rig.viewMan.textInputBuffer, r.owner->caption);
    EXPECT_EQ(r.rig.viewMan.textInputLength, static_cast<int>(sizeof r.owner->caption));
    r.rig.viewMan.endTextInput("glowing");
    EXPECT_STREQ(r.owner->caption, "glowing");
    EXPECT_STREQ(field->getShownText(), "glowing");
}

// ---------------------------------------------------------------- script, menu, lifetime

TEST(AM_View_EditMenus, IterateIsSetByAnyValueWrittenAsYesAndToggledByTheEditMenu) {
    FieldRig r;
    AM_View_EditMenus* field = r.addField(100, 100);
    EXPECT_EQ(scriptOf(*field).find("iterate"), std::string::npos);
    // The presence of the property sets the flag, whatever its value says; even "no" turns it on.
    // This matches the writer, which leaves the line out when the flag is off.
    field->readProperty("iterate", 1, "no");
    EXPECT_TRUE(field->getIterate());
    char line[96];
    // The name contains the instance number, so the expected line can only be put together at run
    // time.
    std::snprintf(line, sizeof line, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'",
                  field->getName());
    EXPECT_NE(scriptOf(*field).find(line), std::string::npos);

    r.rig.viewMan.editMode = true;
    field->buildEditMenu(0, 0, true);
    ASSERT_FALSE(r.rig.viewMan.items.empty());
    const kvc::MenuItem& last = r.rig.viewMan.items.back();
    EXPECT_EQ(last.text, "iterate");
    EXPECT_EQ(last.flags, kChecked);
    EXPECT_EQ(r.rig.viewMan.items[r.rig.viewMan.items.size() - 2].flags, 0x80000u);
    EXPECT_NE(r.rig.viewMan.item("Rename Control"), nullptr) << "the control's own edit items come first";
    // The flag was on, so one command turns it off. This item belongs to the edit menu and
    // therefore comes with kEditMenuContext, not with the context 0 of the value menus.
    field->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, last.id, nullptr);
    EXPECT_FALSE(field->getIterate());

    field->readProperty("iterate", 1, "yes");
    field->setFontSize(11.0f);
    // A clone must carry over the flag and the font size; both were set to non-default values
    // first so that a fresh field could not pass.
    AM_ViewControl* made = field->cloneChildren(false, nullptr, 0, 20);
    auto* clone = dynamic_cast<AM_View_EditMenus*>(made);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->getIterate());
    EXPECT_FLOAT_EQ(clone->getFontSize(), 11.0f);
}

// A deleted owner announces its end (message 38): its fields forget it and edit nothing after.
TEST(AM_View_EditMenus, FieldsLetGoOfAnOwnerThatIsDeletedUnderThem) {
    const struct {
        const char* what;
        void (*bind)(AM_View_EditMenus*, keditmenus::FieldOwner*);
    } cases[] = {
        {"colour slot", [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) { f->bindColourSlot(o, 0); }},
        {"graphic slot", [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) { f->bindGraphicSlot(o, 0); }},
        {"port", [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) { f->bindParameterPort(o, 0); }},
        {"name",
         [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) { f->bindText(o, o->caption, 16, "Control"); }},
        {"integer", [](AM_View_EditMenus* f,
                       keditmenus::FieldOwner* o) { f->bindInteger(o, nullptr, &o->shape, nullptr, 0, 5); }},
        {"float property",
         [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) {
             // The records end with this lambda while the field is used long after, so the field
             // can rely only on what bindProperty took from the record, not on the record itself.
             AM_ViewProperty records[5];
             o->listProperties(records, 5);
             f->bindProperty(o, records[0]);
         }},
        {"on/off property",
         [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) {
             AM_ViewProperty records[5];
             o->listProperties(records, 5);
             f->bindProperty(o, records[4]);
         }},
        {"layer", [](AM_View_EditMenus* f, keditmenus::FieldOwner* o) { f->bindLayer(o, 1); }},
    };
    for (const auto& c : cases) {
        FieldRig r;
        AM_View_EditMenus* field = r.addField(100, 100);
        c.bind(field, r.owner);
        // Checked before the deletion, since a field that was never bound would pass the null
        // check below without proving anything.
        ASSERT_EQ(field->getOwner(), r.owner) << c.what;
        // The layout editor's delete: disposed first, destroyed later.
        r.owner->dispose(true, false);
        r.owner->unlinkFromTree();
        delete r.owner;
        // The rig still holds this pointer, so it is cleared to keep the rig from using a deleted
        // control.
        r.owner = nullptr;
        EXPECT_EQ(field->getOwner(), nullptr) << c.what;
        // Under the address sanitizer any read of the deleted owner fails here.
        field->timer();
        // The calls below cover the ways into the field: clicks, drags, the wheel, double-clicks,
        // applying and painting. None of them may open a menu or a text input without an owner.
        field->mouseDown(110, 105, 0);
        field->mouseDrag(110, 80, 0);
        field->mouseWheel(110, 105, 0, 2.0f);
        field->onDoubleClick(110, 105, 0);
        field->applyValue();
        keditmenus::TextRecorder recorder;
        field->paint(recorder);
        EXPECT_EQ(r.rig.viewMan.menusShown, 0) << c.what;
        EXPECT_EQ(r.rig.viewMan.textInputControl, nullptr) << c.what;
    }
}

} // namespace editmenustest
