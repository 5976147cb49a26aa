// The palette's pointer input, menus and script lines against the test client: clicks by kind,
// the choice menu and wheel, integer drags, disabled items, fold-out menus, drags onto drop
// targets, hover hints, the edit menu and its commands, and the item lines' round trip.
#include "PaletteTestRig.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <regex>

using palettetest::PaletteTestRig;

namespace {

using PaletteClick = std::pair<int32_t, int32_t>;

// The centre of an item.
std::pair<float, float> paletteTestCentre(const PaletteItem* item) {
    // The positions come from the palette's layout, so a test has to connect the client before it
    // asks for a centre.
    return {item->x + item->width / 2.0f, item->y + item->height / 2.0f};
}

} // namespace

TEST(AM_View_PaletteInput, ButtonsTogglesAndDisabledItems) {
    PaletteTestRig r;
    r.connect();
    auto [bx, by] = paletteTestCentre(r.palette->findItem(1));
    EXPECT_TRUE(r.palette->mouseDown(bx, by, 0));
    r.palette->mouseUp(bx, by, 0);
    r.client->find(6)->selected = true;
    auto [tx, ty] = paletteTestCentre(r.palette->findItem(6));
    EXPECT_TRUE(r.palette->mouseDown(tx, ty, 0));
    // The client records a click as identifier and value. A button reports 1, while a toggle
    // reports the state it changes to, so item 6, selected beforehand, gives 0.
    EXPECT_EQ(r.client->clicks, (std::vector<PaletteClick>{{1, 1}, {6, 0}}));

    ktest::LogCapture log;
    auto [ox, oy] = paletteTestCentre(r.palette->findItem(38));
    // A disabled item is found but refused: the press returns false, and neither it nor the wheel
    // reaches the client, whose count stays at 2.
    EXPECT_FALSE(r.palette->mouseDown(ox, oy, 0));
    EXPECT_TRUE(log.contains("Click, but item not available: Off"));
    r.palette->mouseWheel(ox, oy, 0, 1.0f);
    EXPECT_TRUE(log.contains("MouseWheel, but item not available: Off"));
    EXPECT_EQ(r.client->clicks.size(), 2u);

    // Without a client nothing is handled.
    AM_View_Palette::connectClient(r.palette, r.client, false);
    // The point is that of the button that was accepted at the start, so the missing client is
    // what makes the difference.
    EXPECT_FALSE(r.palette->mouseDown(bx, by, 0));
}

TEST(AM_View_PaletteInput, ChoiceMenuAndWheel) {
    PaletteTestRig r;
    r.connect();
    // The value is set on the client's item before the press, since the menu takes its check mark
    // from it: 1 is "Saw".
    r.client->find(21)->value = 1;
    auto [cx, cy] = paletteTestCentre(r.palette->findItem(21));
    EXPECT_TRUE(r.palette->mouseDown(cx, cy, 0));
    ASSERT_NE(r.entry("Square"), nullptr);
    EXPECT_EQ(r.menu().size(), 4u);
    EXPECT_TRUE(r.entry("Saw")->flags & AM_ViewMenuItem::kChecked) << "the current value";
    EXPECT_FALSE(r.entry("Sine")->flags & AM_ViewMenuItem::kChecked);
    EXPECT_TRUE(r.choose("Square"));
    // Opening the menu reports nothing. The click arrives with the choice and carries the value of
    // the entry, 2 for "Square".
    EXPECT_EQ(r.client->clicks, (std::vector<PaletteClick>{{21, 2}}));
    EXPECT_EQ(r.client->find(21)->value, 2);

    // The wheel steps and clamps, and reports also at the maximum.
    r.palette->mouseWheel(cx, cy, 0, 1.0f);
    r.palette->mouseWheel(cx, cy, 0, 1.0f);
    auto [rx, ry] = paletteTestCentre(r.palette->findItem(24));
    r.palette->mouseWheel(rx, ry, 0, 3.0f);
    EXPECT_EQ(r.client->clicks, (std::vector<PaletteClick>{{21, 2}, {21, 3}, {21, 3}, {24, 8}}));
    // Nine steps down from 8 would give -1, and the value is held at the item's minimum of 1.
    r.palette->mouseWheel(rx, ry, 0, -9.0f);
    EXPECT_EQ(r.client->clicks.back(), (PaletteClick{24, 1}));
}

TEST(AM_View_PaletteInput, IntegerDragStepsEveryTenUnits) {
    PaletteTestRig r;
    r.connect();
    auto [x, y] = paletteTestCentre(r.palette->findItem(23)); // value 4 of 0..16
    EXPECT_TRUE(r.palette->mouseDown(x, y, 0));
    // Twenty-five units up make two whole steps, from 4 to 6. They arrive as one click with the
    // final value, not as one click for each step.
    r.palette->mouseDrag(x, y - 25.0f, 0);
    EXPECT_EQ(r.client->clicks, (std::vector<PaletteClick>{{23, 6}}));
    // The five units left over count towards the next step.
    r.palette->mouseDrag(x, y - 30.0f, 0);
    EXPECT_EQ(r.client->clicks.back(), (PaletteClick{23, 7}));
    // From the last position this is 230 units down, or 23 steps, far below 0 from a value of 7.
    r.palette->mouseDrag(x, y + 200.0f, 0);
    EXPECT_EQ(r.client->clicks.back(), (PaletteClick{23, 0})) << "held to the minimum";
    r.palette->mouseUp(x, y, 0);
    r.palette->mouseDrag(x, y - 100.0f, 0);
    EXPECT_EQ(r.client->clicks.size(), 3u) << "nothing after the release";
}

TEST(AM_View_PaletteInput, FoldCellsOfferTheirAlternatives) {
    PaletteTestRig r;
    r.connect();
    // Items of one fold set share a cell. The pointer is kept because the cell's position is still
    // needed after another item has taken its place.
    const PaletteItem* line = r.palette->findItem(31);
    auto [x, y] = paletteTestCentre(line);
    // A plain left click away from the corner is the shown item's own click.
    EXPECT_TRUE(r.palette->mouseDown(line->x + 2.0f, line->y + 2.0f, 0));
    EXPECT_EQ(r.client->clicks, (std::vector<PaletteClick>{{31, 1}}));
    // A right click opens the set: entries for the enabled items, a separator for "Sep".
    EXPECT_TRUE(r.palette->mouseDown(x, y, 2));
    const auto entries = r.menu();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_STREQ(entries[0].text, "Line");
    EXPECT_STREQ(entries[1].text, "Curve");
    EXPECT_TRUE(entries[2].flags & AM_ViewMenuItem::kSeparator);
    EXPECT_STREQ(entries[3].text, "Step");
    // The choice does two things: it reports the click of item 34 and moves the shown mark from 31
    // to 34, so that one of the two is shown at a time.
    EXPECT_TRUE(r.choose("Step"));
    EXPECT_EQ(r.client->clicks.back(), (PaletteClick{34, 1}));
    EXPECT_TRUE(r.client->find(34)->foldShown);
    EXPECT_FALSE(r.client->find(31)->foldShown);
    // The corner square opens it too; now "Step" is the cell that is hit.
    EXPECT_EQ(r.palette->getItems()[static_cast<std::size_t>(r.palette->hitTest(x, y))]->identifier, 34);
    EXPECT_TRUE(r.palette->mouseDown(line->x + line->width - 1.0f, line->y + line->height - 1.0f, 0));
    EXPECT_NE(r.entry("Ramp"), nullptr);
}

TEST(AM_View_PaletteInput, DragsReachDropTargets) {
    PaletteTestRig r;
    // The last argument is the kind of payload a target takes. Item 36 carries "Colour", so this
    // one accepts it and the "Tool" target refuses. They stand at the same x and differ in y,
    // which the drags below use.
    auto* taker = new palettetest::PaletteDropTarget(r.manager.get(), {300, 10, 50, 50}, "Colour");
    auto* refuser = new palettetest::PaletteDropTarget(r.manager.get(), {300, 100, 50, 50}, "Tool");
    r.top->addChild(taker, AM_ViewControl::kAllLayers, false);
    r.top->addChild(refuser, AM_ViewControl::kAllLayers, false);
    taker->setVisible(true, AM_ViewControl::kAllLayers, false);
    refuser->setVisible(true, AM_ViewControl::kAllLayers, false);
    r.connect();
    auto [x, y] = paletteTestCentre(r.palette->findItem(36));
    ktest::LogCapture log;
    EXPECT_TRUE(r.palette->mouseDown(x, y, 0));
    // No target lies under this point. The image keeps its own width of 32, and the palette joins
    // the manager's z-layers so that the image can be drawn outside its bounds.
    r.palette->mouseDrag(450.0f, 400.0f, 0);
    EXPECT_TRUE(log.contains("Nope..."));
    EXPECT_EQ(r.palette->getDragRect().width, 32.0f);
    EXPECT_TRUE(r.palette->isDragImageShown());
    EXPECT_GE(r.manager->getZLayerIndex(r.palette), 0);
    // The z-layer pass draws the image where it is, outside the palette.
    AM_Rect area;
    r.palette->copyBounds(&area);
    EXPECT_EQ(area.x, r.palette->getDragRect().x);
    EXPECT_EQ(area.y, r.palette->getDragRect().y);
    EXPECT_EQ(r.palette->getZLayer(), 101);
    // Over the refusing target the message changes but the image does not: it keeps the width of
    // 32.
    r.palette->mouseDrag(320.0f, 120.0f, 0);
    EXPECT_TRUE(log.contains("Nay..."));
    EXPECT_EQ(r.palette->getDragRect().width, 32.0f);
    r.palette->mouseDrag(320.0f, 30.0f, 0);
    EXPECT_TRUE(log.contains("Yo..."));
    // Over the accepting target the rectangle is no longer the palette's own but begins at the
    // target's x, 300, and measures 40 by 40. It is copied here, before the release ends the drag.
    const AM_Rect accepted = r.palette->getDragRect();
    EXPECT_EQ(accepted.x, 300.0f);
    EXPECT_EQ(accepted.width, 40.0f);
    EXPECT_EQ(accepted.height, 40.0f);
    // The release delivers the payload pointer and its kind to the target under the pointer. It
    // also undoes the state of the drag: the image is hidden, copyBounds() gives the palette's own
    // bounds again and the z-layer entry is removed.
    r.palette->mouseUp(320.0f, 30.0f, 0);
    ASSERT_EQ(taker->drops.size(), 1u);
    EXPECT_EQ(taker->drops[0].first, &r.client->dragPayload);
    EXPECT_EQ(taker->drops[0].second, "Colour");
    EXPECT_FALSE(r.palette->isDragImageShown());
    r.palette->copyBounds(&area);
    EXPECT_EQ(area.x, r.palette->getBounds().x);
    EXPECT_EQ(r.manager->getZLayerIndex(r.palette), -1);
    EXPECT_TRUE(refuser->drops.empty());
}

TEST(AM_View_PaletteInput, HoverPublishesTheHeadingAndLabel) {
    PaletteTestRig r;
    r.connect();
    auto [x, y] = paletteTestCentre(r.palette->findItem(2));
    r.palette->mouseMoved(x, y);
    const AM_ParameterReadout* hint = r.manager->getParameterReadout(0);
    ASSERT_NE(hint, nullptr);
    // The readout pairs the heading of the item's group as key with the item's own label as text.
    EXPECT_STREQ(hint->key, "Tools");
    EXPECT_STREQ(hint->text, "Erase");
    EXPECT_EQ(r.palette->getHoveredItem(), r.palette->findItem(2));
    // Plain cells become hovered but publish nothing.
    auto [px, py] = paletteTestCentre(r.palette->findItem(11));
    r.palette->mouseMoved(px, py);
    // The hovered item and the published hint are separate: moving to a plain cell changes the
    // first and leaves the text of the second as it was.
    EXPECT_STREQ(hint->text, "Erase");
    r.palette->mouseExited();
    EXPECT_EQ(r.palette->getHoveredItem(), nullptr);
}

TEST(AM_View_PaletteInput, EditMenuOffersGroupsItemSettingsAndClients) {
    PaletteTestRig r;
    AM_View_Palette* empty = r.addPalette({300, 300, 100, 100});
    // The menu lists palettes by name, and "Spare" is looked for as a move target further down.
    empty->setName("Spare");
    r.connect();
    ktest::LogCapture log;
    auto [x, y] = paletteTestCentre(r.palette->findItem(21));
    // The menu depends on the item under the point. Here it is item 21, an ordinary item, so the
    // entry for moving a group has to be missing.
    r.palette->buildEditMenu(x, y, true);
    for (const char* title :
         {"Show Groups", "Label", "Align", "Span Columns", "Span Rows", "Palette Clients"})
        EXPECT_NE(r.entry(title), nullptr) << title;
    EXPECT_EQ(r.entry("Move Group To Empty Palette:"), nullptr) << "only for headings";
    EXPECT_EQ(r.subMenu("Show Groups").size(), 4u);
    const auto clients = r.subMenu("Palette Clients");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_STREQ(clients[0].text, "Client");
    EXPECT_TRUE(clients[0].flags & AM_ViewMenuItem::kChecked);
    EXPECT_TRUE(log.contains("Palette_MenuMaker visitied"));
    EXPECT_TRUE(log.contains("controls, found 1 Palettes"));

    // "Span Columns" → "Three" on Shape.
    const auto spans = r.subMenu("Span Columns");
    ASSERT_EQ(spans.size(), 9u);
    EXPECT_TRUE(spans[2].flags & AM_ViewMenuItem::kChecked) << "Two is the current span";
    // An entry carries its command in value and the argument in data, and both go back unchanged
    // as a real choice would send them. The index equals the span here: spans[2] is "Two" and
    // spans[3] is "Three".
    EXPECT_TRUE(r.palette->handleEditCommand(x, y, AM_ViewControl::kEditMenuContext, true,
                                             static_cast<uint32_t>(spans[3].value), spans[3].data));
    EXPECT_EQ(r.client->find(21)->column, PaletteItem::kThree);
    EXPECT_FLOAT_EQ(r.client->find(21)->width, 64.0f);

    // "Show Groups" flips a group's bit.
    const auto groups = r.subMenu("Show Groups");
    r.palette->handleEditCommand(x, y, AM_ViewControl::kEditMenuContext, true,
                                 static_cast<uint32_t>(groups[1].value), groups[1].data);
    // Entry 1 stands for bit 1 of the mask, whose value is 2.
    EXPECT_EQ(r.palette->getGroupMask() & 2u, 0u);

    // On a heading: the empty palettes, and choosing one makes a satellite there.
    const PaletteItem* head = r.palette->getItems()[0];
    // A menu for the heading replaces the previous one, and the entries for single items such as
    // "Label" disappear with it.
    r.palette->buildEditMenu(head->x + 2.0f, head->y + 2.0f, true);
    EXPECT_EQ(r.entry("Label"), nullptr) << "headings have no label placement";
    const auto targets = r.subMenu("Move Group To Empty Palette:");
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_STREQ(targets[0].text, "Spare");
    r.palette->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                                 static_cast<uint32_t>(targets[0].value), targets[0].data);
    ASSERT_EQ(r.palette->getSatellites().size(), 1u);
    EXPECT_EQ(empty->getItems().size(), 9u) << "one heading and the eight tools";

    // Choosing the client again disconnects it.
    r.palette->buildEditMenu(x, y, true);
    const auto again = r.subMenu("Palette Clients");
    ASSERT_EQ(again.size(), 1u) << "satellites are not controls and are not listed";
    r.palette->handleEditCommand(x, y, AM_ViewControl::kEditMenuContext, true,
                                 static_cast<uint32_t>(again[0].value), again[0].data);
    EXPECT_EQ(r.palette->getClient(0), nullptr);
}

TEST(AM_View_PaletteInput, ItemLinesRoundTripAsCustomisations) {
    PaletteTestRig r;
    r.connect();
    PaletteItem* shape = r.palette->findItem(21);
    shape->showLabel = PaletteItem::kLabelTop;
    shape->valueAlign = PaletteItem::kAlignRight;
    shape->row = PaletteItem::kThree;
    r.palette->readProperty("Vertical", 0, "NO");
    const std::string text = r.script(r.palette);
    const std::string own = r.palette->getName();
    EXPECT_NE(text.find("name='client' id='0' value='Client'"), std::string::npos) << text;
    // The column was not changed above and is written all the same, with the span of two the
    // client gave it.
    EXPECT_NE(text.find("name='column' id='21' value='Two'"), std::string::npos);
    EXPECT_NE(text.find("name='row' id='21' value='Three'"), std::string::npos);
    EXPECT_NE(text.find("name='showLabel' id='21' value='Top'"), std::string::npos);
    EXPECT_NE(text.find("name='valueAlign' id='21' value='Right'"), std::string::npos);
    EXPECT_NE(text.find("name='Vertical' id='0' value='NO'"), std::string::npos);

    // Read back into a second editor with a fresh client: the lines become customisations that the
    // first layout applies.
    PaletteTestRig back;
    ktest::LogCapture log;
    // The control's name is matched but not captured, because the lines are fed to another
    // palette. The three groups are the property name, the id, which may be negative, and the
    // value.
    const std::regex line("PROPERTY control='[^']*' name='([^']*)' id='(-?[0-9]+)' value='([^']*)'");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        back.palette->readProperty((*it)[1].str().c_str(), std::stoi((*it)[2].str()), (*it)[3].str().c_str());
    EXPECT_TRUE(log.contains("PaletteItem::Dimension 3 Three"));
    ASSERT_EQ(back.palette->getClient(0), back.client) << "the client line connected it";
    // The lines were read before there was a layout to change, so the settings wait here until
    // setupItems() applies them and clears the flag.
    EXPECT_TRUE(back.palette->areCustomisationsPending());
    back.palette->setupItems();
    EXPECT_TRUE(log.contains("customising Shape to 2 3"));
    EXPECT_FALSE(back.palette->areCustomisationsPending());
    // The item is looked up after setupItems(), as the settings are not applied before that. The 2
    // and 3 in the message are its column and row spans.
    const PaletteItem* restored = back.palette->findItem(21);
    EXPECT_EQ(restored->row, PaletteItem::kThree);
    EXPECT_EQ(restored->showLabel, PaletteItem::kLabelTop);
    EXPECT_EQ(restored->valueAlign, PaletteItem::kAlignRight);
    EXPECT_FALSE(back.palette->settings().vertical);

    // A word that names no dimension is logged and refused.
    back.palette->readProperty("row", 5, "Nine");
    EXPECT_TRUE(log.contains("Nine not a PaletteItem::Dimension"));
    // The name exists but belongs to a palette, which is no client, so the cast gives null and the
    // line is logged. The satellite line below is the reverse case, a client that is no palette.
    back.palette->readProperty("client", 0, back.palette->getName());
    EXPECT_TRUE(log.contains("NULL -> iPaletteClient* client = dynamic_cast<iPaletteClient*>( inClient );"));
    back.palette->readProperty("satellite", 0, "Client");
    EXPECT_TRUE(
        log.contains("NULL -> AM_View_Palette* satellite = dynamic_cast<AM_View_Palette*>( inSatellite )"));
}
