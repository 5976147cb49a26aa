// Palette clients and satellites: slots, moving a client between palettes, the item supplier after
// the first client leaves, clients and palettes destroyed while connected, satellites that follow
// their master and pass clicks on, and the satellites' script lines.
#include "PaletteTestRig.h"

#include "patching/AM_PaletteSatellite.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using palettetest::PaletteTestClient;
using palettetest::PaletteTestRig;

namespace {

// The client is handed to the top control's tree but to no palette, so each test decides when it
// takes a slot.
PaletteTestClient* paletteTestAddClient(PaletteTestRig& r, const char* clientName) {
    auto* c = new PaletteTestClient(r.manager.get(), clientName);
    r.top->addChild(c, AM_ViewControl::kAllLayers, false);
    return c;
}

// Paints into a throwaway context: with ASan, any use of a dangling item pointer fails here.
void paletteTestPaint(AM_View_Palette* palette) {
    AM_AGG_Context context(300, 400);
    // Writing to each item uses its pointer before paint runs, so a stale pointer is touched even
    // if paint would pass that item over.
    for (PaletteItem* item : palette->getItems())
        item->opacity = 1.0f;
    palette->paint(context);
}

} // namespace

// The rig's client takes slot 0 and More0 to More6 take slots 1 to 7, which leaves none for More7.
// A client that finds no free slot must end without a palette.
TEST(PaletteClients, ConnectingTakesTheFirstFreeSlotAndMovesTheClient) {
    PaletteTestRig r;
    AM_View_Palette* other = r.addPalette({300, 10, 200, 300});
    ktest::LogCapture log;
    r.connect();
    EXPECT_TRUE(log.contains("inConnect nullptr"));
    EXPECT_EQ(r.palette->getClient(0), r.client);
    EXPECT_EQ(r.client->getPalette(), r.palette);

    std::vector<PaletteTestClient*> more;
    for (int i = 0; i < 8; ++i)
        more.push_back(paletteTestAddClient(r, ("More" + std::to_string(i)).c_str()));
    for (PaletteTestClient* c : more)
        AM_View_Palette::connectClient(r.palette, c, true);
    EXPECT_EQ(r.palette->getClient(7), more[6]);
    EXPECT_EQ(more[7]->getPalette(), nullptr) << "no ninth slot";

    // Moving: the client leaves its palette and takes the first slot of the other.
    AM_View_Palette::connectClient(other, more[2], true);
    EXPECT_TRUE(log.contains("disconnecting " + std::string(r.palette->getName())));
    // A slot of -1 means the client is no longer found in this palette, so the move leaves nothing
    // behind at slot 3.
    EXPECT_EQ(r.palette->findClientSlot(more[2]), -1);
    EXPECT_EQ(other->getClient(0), more[2]);
    // Connecting again to the same palette re-takes the first free slot.
    AM_View_Palette::connectClient(r.palette, more[3], true);
    // More3 held slot 4. Slot 3 was freed when More2 moved away, so connecting again brings More3
    // down by one.
    EXPECT_EQ(r.palette->findClientSlot(more[3]), 3);
    EXPECT_EQ(more[3]->getPalette(), r.palette);
}

// The client in slot 0 provides the item list. When it leaves, the list is emptied and stays so
// until a new connection, although Second is still in slot 1.
TEST(PaletteClients, TheNextFirstClientSuppliesTheItemsAfterTheFirstLeaves) {
    PaletteTestRig r;
    r.connect();
    PaletteTestClient* second = paletteTestAddClient(r, "Second");
    AM_View_Palette::connectClient(r.palette, second, true);
    EXPECT_EQ(r.palette->findItem(1), r.client->find(1)) << "the first slot supplies";

    ktest::LogCapture log;
    AM_View_Palette::connectClient(r.palette, r.client, false);
    EXPECT_TRUE(log.contains("disConnect!"));
    EXPECT_TRUE(log.contains("Palette " + std::string(r.palette->getName()) + " -> NULL"));
    EXPECT_TRUE(r.palette->getItems().empty()) << "no pointers into the client that left";
    paletteTestPaint(r.palette);

    PaletteTestClient* third = paletteTestAddClient(r, "Third");
    AM_View_Palette::connectClient(r.palette, third, true);
    // Third gets the freed slot 0 ahead of Second in slot 1, so its items are the ones shown.
    EXPECT_EQ(r.palette->getClient(0), third);
    EXPECT_EQ(r.palette->findItem(1), third->find(1));
    paletteTestPaint(r.palette);
}

TEST(PaletteClients, ADestroyedClientLeavesNoPointersBehind) {
    PaletteTestRig r;
    r.connect();
    paletteTestPaint(r.palette);
    // The client leaves the tree before it is deleted, so no parent keeps a pointer to it.
    r.client->unlinkFromTree();
    delete r.client;
    r.client = nullptr;
    EXPECT_EQ(r.palette->getClient(0), nullptr);
    EXPECT_TRUE(r.palette->getItems().empty());
    paletteTestPaint(r.palette);
    // Pointer movement and the timer run as well, since either could use an item remembered
    // outside the list that was just found empty.
    r.palette->mouseMoved(20.0f, 40.0f);
    r.palette->timer();

    // A client outlives the palette it was connected to.
    PaletteTestRig other;
    other.connect();
    other.palette->unlinkFromTree();
    delete other.palette;
    // The link runs both ways: the palette's end must clear the pointer the client holds to it.
    EXPECT_EQ(other.client->getPalette(), nullptr);
}

TEST(PaletteSatellites, FollowTheMasterAndPassClicksOn) {
    PaletteTestRig r;
    AM_View_Palette* shown = r.addPalette({300, 10, 200, 200});
    r.connect();
    // The master keeps its own client; a satellite for group 0 is created and connected to the
    // other palette as a client there.
    r.palette->moveGroupToPalette(0, shown);
    ASSERT_EQ(r.palette->getSatellites().size(), 1u);
    PaletteSatellite* satellite = r.palette->getSatellites()[0].get();
    EXPECT_EQ(satellite->getPalette(), shown);
    ASSERT_EQ(shown->getItems().size(), 9u);
    EXPECT_STREQ(shown->getItems()[0]->label, "Tools");
    EXPECT_EQ(shown->findItem(7)->group, 0);
    EXPECT_NE(shown->findItem(7), r.client->find(7)) << "copies, not the master's items";

    // States follow the master client at every layout.
    r.client->find(7)->selected = true;
    r.client->find(2)->enabled = false;
    ktest::LogCapture log;
    // The changes above are made straight on the client's items, so a layout has to run before the
    // copies can show them.
    shown->setupItems();
    EXPECT_TRUE(log.contains("Updating Grid with Grid"));
    EXPECT_TRUE(shown->findItem(7)->selected);
    EXPECT_FALSE(shown->findItem(2)->enabled);

    // A click in the satellite reaches the master's client under its identifier.
    const PaletteItem* grid = shown->findItem(7);
    EXPECT_TRUE(shown->mouseDown(grid->x + 2.0f, grid->y + 2.0f, 0));
    // Exactly one entry is expected, so the satellite may not report a click twice or keep it to
    // itself.
    EXPECT_EQ(r.client->clicks, (std::vector<std::pair<int32_t, int32_t>>{{7, 0}}));

    r.palette->moveGroupToPalette(0, shown);
    EXPECT_TRUE(log.contains("Group already satellited"));
    EXPECT_EQ(r.palette->getSatellites().size(), 1u);
    r.palette->moveGroupToPalette(9, shown);
    EXPECT_EQ(r.palette->getSatellites().size(), 1u) << "a group without a heading";

    const std::string text = r.script(r.palette);
    EXPECT_NE(text.find("name='satellite' id='0' value='" + std::string(shown->getName()) + "'"),
              std::string::npos);
    EXPECT_EQ(r.script(shown).find("name='client'"), std::string::npos)
        << "satellites are not saved as clients";

    // The line read back: a satellite of the same group in the named palette.
    PaletteTestRig back;
    AM_View_Palette* again = back.addPalette({300, 10, 200, 200});
    // The name must be set before the line is read, because the value is looked up as a palette
    // name.
    again->setName("Again");
    back.connect();
    back.palette->readProperty("satellite", 0, "Again");
    ASSERT_EQ(back.palette->getSatellites().size(), 1u);
    EXPECT_EQ(back.palette->getSatellites()[0]->getGroup(), 0);
    EXPECT_EQ(again->getItems().size(), 9u);
}

TEST(PaletteSatellites, AMasterDyingWhileAnotherPaletteShowsItsSatellite) {
    PaletteTestRig r;
    AM_View_Palette* shown = r.addPalette({300, 10, 200, 200});
    r.connect();
    r.palette->moveGroupToPalette(2, shown);
    paletteTestPaint(shown);
    ASSERT_FALSE(shown->getItems().empty());
    r.palette->unlinkFromTree();
    delete r.palette;
    r.palette = nullptr;
    // The satellite was held by the master and sat in slot 0 here, so it must free that slot while
    // it is destroyed.
    EXPECT_EQ(shown->getClient(0), nullptr);
    EXPECT_TRUE(shown->getItems().empty()) << "the satellite's items went with it";
    paletteTestPaint(shown);
    shown->setupItems();
    EXPECT_EQ(r.client->getPalette(), nullptr);
}

TEST(PaletteClients, ThePaletteAndTheColourViewAreRegisteredTypes) {
    PaletteTestRig r;
    // The created controls are not added to a tree, so the test owns them and frees them through
    // the unique_ptr.
    std::unique_ptr<AM_ViewControl> palette(r.manager->createControl("Palette", nullptr));
    std::unique_ptr<AM_ViewControl> view(r.manager->createControl("ColourView", nullptr));
    ASSERT_NE(dynamic_cast<AM_View_Palette*>(palette.get()), nullptr);
    // This cast goes sideways from the control base to the client interface, which works only if
    // the created object derives from both.
    ASSERT_NE(dynamic_cast<iPaletteClient*>(view.get()), nullptr);
    EXPECT_STREQ(palette->getTypeName(), "Palette");
    EXPECT_STREQ(view->getTypeName(), "ColourView");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(std::string(palette->getName()).rfind("Palette ", 0), 0u);
    EXPECT_EQ(palette->getBounds().width, 24.0f);
}
