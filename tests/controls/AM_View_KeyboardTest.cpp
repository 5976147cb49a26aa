// The on-screen keyboard: key counts and edges, the note and velocity of clicks across the keys,
// releasing a held key, the latch, the hidden timer, and where held keys are drawn.
#include "KeyboardRig.h"

#include <gtest/gtest.h>

namespace keyboardtest {

using kkeys::Note;

// The fixture places one keyboard at (10, 20), 720 wide and 108 high. Members are built in the
// order declared, so r has to come before keys, whose initialiser uses it; art comes first and is
// therefore destroyed last. Notes the view sends collect in keys->sent, where velocity 0 stands
// for a note-off.
class Keyboard : public testing::Test {
protected:
    kkeys::Art art;
    kkeys::Rig r;
    kkeys::Recording<AM_View_Keyboard>* keys =
        r.add(new kkeys::Recording<AM_View_Keyboard>(&r.viewMan, {10, 20, 720, 108}));
    void SetUp() override { keys->bindNotes(r); }
    // dx and dy count from the view's top left corner, so the origin is added here. noteAt takes
    // the same offsets without that shift.
    void click(float dx, float dy) { EXPECT_FALSE(keys->mouseDown(10 + dx, 20 + dy, 0)); }
};

TEST_F(Keyboard, SixtyOneKeysAreThirtySixWhiteAndTwentyFiveBlack) {
    // Counts are whole octaves plus a remainder starting at C: 23 keys give 7 + 6 whites and 5 + 5
    // blacks. For 200 = 16 * 12 + 8 the octaves stop at 12 while the remainder of 8 stays, which
    // gives 84 + 5 whites and 60 + 3 blacks.
    const struct {
        int keys, octaves, whites, blacks;
    } cases[] = {{61, 5, 36, 25}, {12, 1, 7, 5}, {1, 0, 1, 0},     {13, 1, 8, 5},
                 {23, 1, 13, 10}, {0, 0, 0, 0},  {200, 12, 89, 63}};
    for (const auto& c : cases) {
        const AM_KeyboardKeys::Counts n = AM_KeyboardKeys::countKeys(c.keys);
        EXPECT_EQ((std::vector<int>{n.octaves, n.whites, n.blacks}),
                  (std::vector<int>{c.octaves, c.whites, c.blacks}))
            << c.keys;
    }
    // The 36 whites share a width of 720, so each gets 20 and seven of them make an octave of 140.
    EXPECT_FLOAT_EQ(keys->getWhiteKeyWidth(), 20);
    EXPECT_FLOAT_EQ(keys->getOctaveWidth(), 140);
    EXPECT_FLOAT_EQ(keys->getBlackKeyHeight(), 70);
    // C sharp spans 13 to 26, across the boundary between the white C and D at 20. F, semitone 5,
    // has no black key on its left and starts at 3 * 20 = 60.
    EXPECT_NEAR(keys->getKeyEdge(1), 13, 1e-4);
    EXPECT_NEAR(keys->getKeyEdge(2), 26, 1e-4);
    EXPECT_FLOAT_EQ(keys->getKeyEdge(5), 60);
}

TEST_F(Keyboard, ClicksGiveTheNoteAndVelocityOfTheirPlace) {
    // Velocity falls towards the bottom of a key: 128 less the whole part of 127 * dy / height,
    // held to 127 at most. The height is 70 on a black key and 108 on a white one, so 30 / 70
    // takes off 54 and 100 / 108 takes off 117, leaving 11.
    const struct {
        float dx, dy;
        int note, velocity;
        const char* what;
    } cases[] = {
        {15, 0, 37, 127, "top of the lowest C sharp: loud, and never 128"},
        {15, 30, 37, 128 - 54, "C sharp measured over the black key's height"},
        {15, 100, 36, 128 - 117, "lower in the same column: the white C"},
        {15, 108, 36, 1, "the bottom edge"},
        {36, 35, 39, 128 - 63, "D sharp"},
        {140, 100, 47, 128 - 117, "exactly one octave width: the lower octave, white index 7 is its B"},
        {141, 100, 48, 128 - 117, "just past it: the next C"},
        {719, 100, 96, 128 - 117, "the top C"},
    };
    for (const auto& c : cases) {
        int note = 0, velocity = 0;
        keys->noteAt(c.dx, c.dy, note, velocity);
        EXPECT_EQ((Note{note, velocity}), (Note{c.note, c.velocity})) << c.what;
    }
}

TEST_F(Keyboard, ClickingLatchesReleasesThePreviousNoteAndAHeldKey) {
    click(15, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 11}}));
    EXPECT_FLOAT_EQ(r.value("IKey"), 36);
    EXPECT_FLOAT_EQ(r.value("IVel"), 11);
    // Offset 50 lies in the third white key, E, which is note 40. The latched 36 must get its
    // note-off before the new note starts.
    click(50, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 11}, {36, 0}, {40, 11}}))
        << "B sounding: released before A";
    keys->sent.clear();
    // The rig holds the note and the timer call brings it into the view, so the order matters. The
    // click that follows then ends 40 and starts nothing.
    r.hold({40});
    keys->timer();
    EXPECT_TRUE(keys->isHeld(40));
    click(50, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{40, 0}})) << "a held key is released";
    EXPECT_FALSE(keys->mouseDown(10, 20, 0)) << "no drag or release follows a click";
}

TEST_F(Keyboard, HiddenTheTimerReadsNothing) {
    keys->setVisible(false, AM_ViewControl::kAllLayers, false);
    r.hold({37, 60});
    keys->timer();
    EXPECT_FALSE(keys->isHeld(37));
    keys->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The second timer call reads the notes that were held while the view was hidden.
    keys->timer();
    EXPECT_TRUE(keys->isHeld(37));
    EXPECT_TRUE(keys->isHeld(60));
    EXPECT_FALSE(keys->isHeld(38));
}

TEST_F(Keyboard, HeldNotesAreDrawnWithTheirSemitoneGraphic) {
    auto* sharp = art.add(&r.viewMan, "cs", 0xFF0000FF, 13, 70);
    auto* e = art.add(&r.viewMan, "e", 0x00FF00FF, 20, 108);
    auto* top = art.add(&r.viewMan, "c8", 0x0000FFFF, 20, 108);
    keys->setGraphicByName(sharp, "key_csp");
    keys->setGraphicByName(e, "key_ep");
    keys->setGraphicByName(top, "key_wp");
    keys->connectParameterPort(AM_View_Keyboard::kKeyMeter, r.p("KMet"));
    // Distance from 36 gives octave and semitone: 52 is 16 above, the E at 140 + 40; 64 is 28
    // above, the E at 280 + 40; 96 is 60 above, the last key at 5 * 140.
    r.hold({37, 52, 64, 96});
    keys->timer();
    AM_AGG_Context context(740, 130);
    keys->paint(context);
    ASSERT_EQ(sharp->draws.size(), 1u) << "64 is an E: drawn by key_ep";
    // The black key's graphic starts one pixel left of its edge at 13.
    EXPECT_NEAR(sharp->draws[0].rect.x, 10 + 13 - 1, 1e-4);
    ASSERT_EQ(e->draws.size(), 2u);
    EXPECT_FLOAT_EQ(e->draws[0].rect.x, 10 + 140 + 40);
    EXPECT_FLOAT_EQ(e->draws[1].rect.x, 10 + 280 + 40);
    ASSERT_EQ(top->draws.size(), 1u);
    EXPECT_FLOAT_EQ(top->draws[0].rect.x, 10 + 700);
    EXPECT_EQ(kslider::rgb(context, 10 + 13 + 2, 40), 0xFF0000u);
    EXPECT_EQ(kslider::rgb(context, 10 + 190 + 5, 120), 0x00FF00u);
    EXPECT_EQ(kslider::rgb(context, 10 + 60 + 5, 120), 0u) << "F is not held";
}

// Without key graphics a held key shows in the Value colour: a white key's column below the black
// keys' fill, a black key over it; the other keys keep their colours.
TEST_F(Keyboard, WithoutKeyGraphicsHeldKeysShowInTheValueColour) {
    keys->setColour(r.viewMan.addNamedColour("keyWhite", 0xE0E0E0FFu), 0);
    keys->setColour(r.viewMan.addNamedColour("keyHeld", 0xE0A030FFu), 2);
    keys->setColour(r.viewMan.addNamedColour("keyBlack", 0x202020FFu), 3);
    r.hold({60, 61});
    keys->timer();
    AM_AGG_Context context(740, 130);
    keys->paint(context);
    // Reads the pixel in the middle column of a key. keyRect already includes the view's origin,
    // so nothing is added.
    const auto inside = [&](int note, float down) {
        const AM_Rect k = keys->keyRect(note);
        return kslider::rgb(context, static_cast<int>(k.x + k.width / 2),
                            static_cast<int>(k.y + k.height * down));
    };
    // The held C is read at two depths: at 0.3 the pixel is beside the black keys, at 0.9 below
    // them. Neighbours 62 and 63 show that the held colour does not spread.
    const struct {
        int note;
        float down; // how far down the key the pixel lies
        std::uint32_t rgb;
    } cases[] = {{60, 0.9f, 0xE0A030u}, {60, 0.3f, 0xE0A030u}, {61, 0.5f, 0xE0A030u}, {62, 0.9f, 0xE0E0E0u},
                 {63, 0.5f, 0x202020u}, {36, 0.9f, 0xE0E0E0u}, {37, 0.5f, 0x202020u}, {96, 0.9f, 0xE0E0E0u}};
    for (const auto& c : cases)
        EXPECT_EQ(inside(c.note, c.down), c.rgb) << c.note << " at " << c.down;
    EXPECT_FLOAT_EQ(keys->keyRect(61).height, keys->getBlackKeyHeight());
    EXPECT_FLOAT_EQ(keys->keyRect(96).x, 10 + 700) << "the top C";
}

} // namespace keyboardtest
