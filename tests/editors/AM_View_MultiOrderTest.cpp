// The wave-order strip joined with an editor in one tree: showing and ticking, scrubbing, moving
// and blending waves by dragging, the tile menu, attaching through the edit menu and the script
// property, and the end of either side.
#include "editors/AM_View_MultiOrder.h"

#include "MultipointRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace multiordertest {

using namespace AM_Multipoint;

// Modifier bits for the mouse calls, which can be combined: a press with kControl | kAlt passes 12
// and copies a wave, while either bit alone starts a different gesture.
constexpr uint32_t kContext = 2, kControl = 4, kAlt = 8;

// The strip starts attached to the editor with its tiles at rest and its thumbnails filled. Wave w
// is marked by y = w / 20 at point 0, so after any reordering y0 tells which original wave now
// sits at a place; 0.15 is wave 3.
class MultiOrderStrip : public testing::Test {
protected:
    kmp::EditorRig rig;
    AM_View_Multipoint* editor = rig.addEditor();
    kmp::RecordingStrip* strip = rig.addStrip();

    void SetUp() override {
        // Waves told apart by the y of point 0.
        PointSet set;
        // The defaults have to come first, since they would overwrite the marks set in the loop
        // below.
        setDefault(set);
        for (int w = 0; w < kWaves; ++w)
            set.yPos[w][0] = static_cast<float>(w) / 20.0f;
        editor->setPortValue(0, &set);
        strip->attachClient(editor);
        settle();
    }
    // Thumbnails need 16 ticks at one per tick, and a glide leaves 0.6 of the remaining way after
    // each tick, so 200 ticks finish both with plenty to spare.
    void settle() {
        for (int i = 0; i < 200; ++i)
            strip->timer();
    }
    float centreX(int tile) { return strip->getTileRect(tile).x + strip->getTileRect(tile).width / 2; }
    float y0(int wave) { return editor->getPointSet().yPos[wave][0]; }
};

TEST_F(MultiOrderStrip, TypeSizeAndColourFallbacks) {
    // The colour is registered before the strip is built, so the select border finds it by name.
    // The plain border has nothing to fall back on here and stays null.
    rig.viewMan.addNamedColour("orange", 0xFF8000FF);
    AM_View_MultiOrder made(&rig.viewMan);
    EXPECT_STREQ(made.getTypeName(), "MultiOrder");
    EXPECT_EQ(made.getBounds().width, 200.0f);
    EXPECT_EQ(made.getBounds().height, 16.0f);
    EXPECT_EQ(made.getColour(AM_View_MultiOrder::kSelectBorder), rig.viewMan.findColour("orange"));
    EXPECT_EQ(made.getColour(AM_View_MultiOrder::kBorder), nullptr);
    EXPECT_TRUE(made.wantsTimer());
}

TEST_F(MultiOrderStrip, ShowingFansTheTilesOutAndFillsOneThumbnailPerTick) {
    strip->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_FLOAT_EQ(strip->getTilePosition(0), 8.0f / 17.0f);
    EXPECT_EQ(strip->getDirtyCount(), 16);
    strip->timer();
    EXPECT_NEAR(strip->getTilePosition(0), 8.0f / 17.0f * 0.6f, 1e-6f) << "0.4 of the way";
    EXPECT_EQ(strip->getDirtyCount(), 15);
    // Wave 0 renders as the negated straight curve: its thumbnail follows the peaks.
    const float* peaks = editor->getWavePeaks(0, 20);
    std::vector<float> expected(peaks, peaks + 20);
    // A thumbnail value is 0.5 minus 0.4 of the peak, so a peak of 1 gives 0.1 and a peak of -1
    // gives 0.9, with silence on the middle line.
    for (int j = 0; j < 20; ++j)
        EXPECT_FLOAT_EQ(strip->getThumb(0, j), 0.5f - expected[j] * 0.4f);
    for (int i = 0; i < 14; ++i)
        strip->timer();
    EXPECT_EQ(strip->getDirtyCount(), 1);
    for (int i = 0; i < 40; ++i)
        strip->timer();
    // After 55 ticks a pure 0.6 decay would still leave tile 0 slightly above its target of 0, and
    // the float comparison allows practically nothing there, so the glide has to land exactly on
    // its target.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(strip->getTilePosition(i), static_cast<float>(i) / 16) << i;
    EXPECT_EQ(strip->getDirtyCount(), 0);
}

TEST_F(MultiOrderStrip, ScrubbingShowsEachWaveInTurn) {
    strip->mouseDown(centreX(0), 208, 0);
    std::vector<int> shown;
    for (int t = 1; t <= 4; ++t) {
        strip->mouseDrag(centreX(t), 208, 0);
        shown.push_back(editor->getCurrentWave());
    }
    strip->mouseUp(centreX(4), 208, 0);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4}));
    // The parameter counts waves from 1, so wave 4 is published as 5.
    EXPECT_FLOAT_EQ(rig.value("Wav", "Select"), 5.0f);
    EXPECT_EQ(strip->getTween(), 4);
}

TEST_F(MultiOrderStrip, ControlDragMovesAWaveAndTheTilesSlideAside) {
    const float moved = y0(2);
    // Both distances are read before the drag, because the tiles slide aside while it runs. Four
    // steps from place 2 lead to place 6.
    const float start = centreX(2), step = strip->getTileRect(3).x - strip->getTileRect(2).x;
    strip->mouseDown(start, 208, kControl);
    strip->mouseDrag(start + 2 * step, 208, kControl);
    strip->mouseDrag(start + 4 * step, 208, kControl);
    EXPECT_FLOAT_EQ(strip->getTileTarget(3), 2.0f / 16) << "tile 3 slides left";
    EXPECT_FLOAT_EQ(strip->getTileTarget(7), 7.0f / 16) << "a gap at place 6";
    strip->mouseUp(start + 4 * step, 208, kControl);
    // The places now hold the original waves 0, 1, 3, 4, 5, 6, 2, 7 and so on: waves 3 to 6 each
    // moved down one place, so place 2 holds 3/20 and place 5 holds 6/20.
    EXPECT_FLOAT_EQ(y0(6), moved);
    EXPECT_FLOAT_EQ(y0(2), 3.0f / 20);
    EXPECT_FLOAT_EQ(y0(5), 6.0f / 20);
    EXPECT_EQ(strip->getSelected(), 6);
    EXPECT_EQ(editor->getCurrentWave(), 6);
    EXPECT_NE(strip->getTilePosition(6), 6.0f / 16) << "the dropped tile glides in";
    settle();
    EXPECT_FLOAT_EQ(strip->getTilePosition(6), 6.0f / 16);
}

TEST_F(MultiOrderStrip, AltDragBlendsTheWavesBetweenAndTheHighlightWalksBack) {
    strip->mouseDown(centreX(1), 208, 0);
    // The plain press before this one selected wave 1, which becomes one end of the blend, and the
    // Alt press supplies the other end, wave 5. The blend happens by the time of the release.
    strip->mouseDown(centreX(5), 208, kAlt);
    EXPECT_EQ(strip->getDragState(), 2);
    strip->mouseDrag(centreX(5), 208, kAlt);
    strip->mouseUp(centreX(5), 208, kAlt);
    EXPECT_FLOAT_EQ(y0(1), 1.0f / 20);
    EXPECT_FLOAT_EQ(y0(5), 5.0f / 20);
    // Wave 3 is halfway between the ends, so it gets 0.05 + 0.2 * 2 / 4 = 0.15.
    EXPECT_NEAR(y0(3), 3.0f / 20, 1e-6f);
    EXPECT_EQ(strip->getTween(), 1);
    EXPECT_EQ(strip->getSelected(), 5);
    std::vector<int> walk;
    // The selection jumps to 5 at once while the highlight follows over several ticks. The limit
    // of 12 keeps a highlight that never arrives from looping forever.
    for (int i = 0; i < 12 && strip->getTween() != 5; ++i) {
        strip->timer();
        walk.push_back(strip->getTween());
    }
    EXPECT_EQ(walk.back(), 5);
    EXPECT_EQ(walk.front(), 1) << "the countdown of 2 holds the range one tick";
}

TEST_F(MultiOrderStrip, ControlAltCopiesTheSelectedWaveOntoTheTile) {
    strip->mouseDown(centreX(3), 208, 0);
    strip->mouseDown(centreX(9), 208, kControl | kAlt);
    // The copy is made on the press itself, without a release, and the source stays selected.
    EXPECT_FLOAT_EQ(y0(9), 3.0f / 20);
    EXPECT_EQ(strip->getSelected(), 3);
}

TEST_F(MultiOrderStrip, TheTileMenuMorphsDuplicatesAndExchanges) {
    strip->mouseDown(centreX(4), 208, 0);
    strip->mouseDown(centreX(4), 208, kContext);
    EXPECT_EQ(strip->shown, nullptr) << "no menu on the selected tile";
    strip->mouseDown(centreX(0), 208, 0);
    // Half a pixel left of tile 3 falls into the gap between two tiles.
    strip->mouseDown(strip->getTileRect(3).x - 0.5f, 208, kContext);
    EXPECT_EQ(strip->shown, nullptr) << "no menu between tiles";
    strip->mouseDown(centreX(1), 208, kContext);
    ASSERT_NE(strip->shown, nullptr);
    EXPECT_EQ(strip->titles(), (std::vector<std::string>{"Morph", "Duplicate", "Exchange"}));
    EXPECT_TRUE(strip->choose("Exchange"));
    EXPECT_FLOAT_EQ(y0(0), 1.0f / 20);
    EXPECT_FLOAT_EQ(y0(1), 0.0f);
    strip->shown.reset();
    strip->mouseDown(centreX(4), 208, kContext);
    EXPECT_TRUE(strip->choose("Duplicate"));
    // Wave 0 is still selected after the exchange and now carries 0.05, so that is the value the
    // duplicate puts on tile 4.
    EXPECT_FLOAT_EQ(y0(4), 1.0f / 20);
    strip->mouseDown(centreX(8), 208, kContext);
    EXPECT_TRUE(strip->choose("Morph"));
    // The morph runs from wave 0 at 0.05 to wave 8 at 0.4, so wave 6 gets 0.05 + 0.35 * 6 / 8 =
    // 0.3125. Everything between the ends is overwritten, including the copy just made on tile 4.
    EXPECT_NEAR(y0(6), 1.0f / 20 + (7.0f / 20) * 6 / 8, 1e-6f);
    EXPECT_EQ(strip->getTween(), 8);
}

TEST_F(MultiOrderStrip, AttachMultiPointListsTheEditorsAndAttachesTheChosenOne) {
    strip->attachClient(nullptr);
    AM_View_Multipoint* second = rig.addEditor(false);
    second->setName("second editor");
    strip->buildEditMenu(0, 0, true);
    const std::int32_t sub = rig.viewMan.submenu({"Attach MultiPoint"});
    ASSERT_GE(sub, 0);
    const auto entries = rig.viewMan.itemsOf(sub);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 16u);
    const kvc::MenuItem* pick = rig.viewMan.item("second editor");
    ASSERT_NE(pick, nullptr);
    strip->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, pick->id, pick->pointer);
    EXPECT_EQ(strip->getClient(), second);
    EXPECT_EQ(second->getOrderClient(), strip);
    // A new client makes all 16 thumbnails stale, since they showed the waves of the former one.
    EXPECT_EQ(strip->getDirtyCount(), 16);
    strip->buildEditMenu(0, 0, true);
    // The two flag values differ only in bit 0x40000, which marks the checked entry.
    EXPECT_EQ(rig.viewMan.item("second editor")->flags, 0x60000u) << "the client is checked";
    EXPECT_EQ(rig.viewMan.item(editor->getName())->flags, 0x20000u);
}

TEST_F(MultiOrderStrip, ClientPropertyIsWrittenAndReadBackAndOnlyAnEditorIsTaken) {
    char text[512] = {};
    std::FILE* file = fmemopen(text, sizeof text, "w");
    strip->writeProperties(file);
    // Closing the stream flushes it into text, so the buffer may be read only after this.
    std::fclose(file);
    const std::string line = std::string("PROPERTY control='") + strip->getName() +
                             "' name='clientmultipoint' id='1' value='" + editor->getName() + "'";
    EXPECT_NE(std::string(text).find(line), std::string::npos) << text;

    strip->attachClient(nullptr);
    strip->readProperty("clientmultipoint", 1, editor->getName());
    EXPECT_EQ(strip->getClient(), editor);
    EXPECT_EQ(editor->getOrderClient(), strip);

    ktest::LogCapture log;
    strip->readProperty("clientmultipoint", 1, "nobody");
    EXPECT_TRUE(log.contains(std::string("WOOOPS... ") + strip->getName() +
                             " wants clientpane nobody, but it doesn't exist..."));
    // A failed lookup does not keep the former client: the strip drops it, and the editor loses
    // its link back as well.
    EXPECT_EQ(strip->getClient(), nullptr);
    EXPECT_EQ(editor->getOrderClient(), nullptr);
    strip->readProperty("clientmultipoint", 1, "root");
    EXPECT_EQ(strip->getClient(), nullptr) << "a control that is no MultiPoint is refused";
}

TEST_F(MultiOrderStrip, BothSidesForgetEachOtherWhenOneEnds) {
    // The message is delivered by hand to one side at a time, with a fresh attach in between, so
    // each side's own handling is tested apart from the destructors further down.
    editor->receiveMessage(strip, AM_ViewControl::kMsgGone, 0, nullptr);
    EXPECT_EQ(editor->getOrderClient(), nullptr);
    strip->attachClient(editor);
    strip->receiveMessage(editor, AM_ViewControl::kMsgGone, 0, nullptr);
    EXPECT_EQ(strip->getClient(), nullptr);

    strip->attachClient(editor);
    // The control leaves the tree before it is deleted, so the tree keeps no pointer to freed
    // memory. From here on y0 must not be used, because it reads through the deleted editor.
    editor->unlinkFromTree();
    delete editor;
    EXPECT_EQ(strip->getClient(), nullptr);
    strip->markThumbnailDirty(0);
    strip->timer(); // no client left to ask
    strip->mouseDown(centreX(2), 208, kControl | kAlt);

    AM_View_Multipoint* again = rig.addEditor();
    strip->attachClient(again);
    strip->unlinkFromTree();
    delete strip;
    EXPECT_EQ(again->getOrderClient(), nullptr);
    const float v = 4.0f;
    // Setting a port once the strip is gone makes the editor act on a value with no strip left to
    // tell.
    again->setPortValue(2, &v);
}

// A tile menu still open when its strip ends (the window keeps its menu until it closes): its
// actions do nothing, so no choice reaches the freed strip or changes the waves.
TEST_F(MultiOrderStrip, ATileMenuStillOpenWhenTheStripEndsDoesNothing) {
    strip->mouseDown(centreX(0), 208, 0);
    strip->mouseDown(centreX(1), 208, kContext);
    ASSERT_NE(strip->shown, nullptr);
    // Taking the menu out of the strip lets it outlive the strip, as an open window's menu would.
    const std::unique_ptr<AM_Menu::Menu> menu = std::move(strip->shown);
    std::vector<float> before;
    for (int w = 0; w < kWaves; ++w)
        before.push_back(y0(w));
    strip->unlinkFromTree();
    delete strip;
    strip = nullptr;
    // Every action in the menu is invoked by its command id; items that are not actions are passed
    // over by the cast.
    for (std::size_t i = 0; i < menu->getCount(); ++i)
        if (auto* action = dynamic_cast<AM_Menu::Action*>(menu->getItem(i)))
            menu->invoke(action->getCommandId());
    for (int w = 0; w < kWaves; ++w)
        EXPECT_FLOAT_EQ(y0(w), before[static_cast<std::size_t>(w)]) << w;
}

} // namespace multiordertest
