// The graphic keyboard: key count from the skin's images (bounded to MIDI notes), note-off on
// release and latching, gliding across keys, parameter mode, the scale dots and their menu, the
// scale table, velocity opacity and the script lines.
#include "KeyboardRig.h"

#include "controls/AM_KeyboardScales.h"

#include <gtest/gtest.h>

namespace keyboardv2test {

using kkeys::Note;

// The fixture gives the keyboard its size through images. The white key is 10 by 54 and is doubled
// to fill the height of 108, so it becomes 20 wide; the background of 360 holds 36 such keys. The
// black image, 7 by 36, becomes 14 by 72.
class KeyboardV2 : public testing::Test {
protected:
    kkeys::Art art;
    kkeys::Rig r;
    ktest::LogCapture log;
    kkeys::Recording<AM_View_KeyboardV2>* keys =
        r.add(new kkeys::Recording<AM_View_KeyboardV2>(&r.viewMan, {10, 20, 720, 108}));
    kfilter::SolidGraphic* white = nullptr;
    void SetUp() override {
        keys->bindNotes(r);
        keys->setGraphicByName(art.add(&r.viewMan, "bg", 0x202020FF, 36 * 10, 54), "KeyboardBackground");
        white = art.add(&r.viewMan, "white", 0xE0E0E0FF, 10, 54);
        keys->setGraphicByName(art.add(&r.viewMan, "black", 0x303030FF, 7, 36), "key_csp");
        keys->setGraphicByName(white, "key_wp");
    }
    // Like drag and release below, this takes offsets from the view's corner and ignores the
    // result, so a test judges a gesture by the notes in keys->sent.
    void press(float dx, float dy) { keys->mouseDown(10 + dx, 20 + dy, 0); }
    void drag(float dx, float dy) { keys->mouseDrag(10 + dx, 20 + dy, 0); }
    void release(float dx, float dy) { keys->mouseUp(10 + dx, 20 + dy, 0); }
    // Bit n stands for semitone n above C, so {0, 2, 4} gives 1 + 4 + 16 = 21.
    uint32_t bits(std::initializer_list<int> semitones) {
        uint32_t set = 0;
        for (int s : semitones)
            set |= 1u << s;
        return set;
    }
};

TEST_F(KeyboardV2, TheSkinImagesGiveTheKeysAndTheTopNoteStaysAMidiNote) {
    EXPECT_EQ(keys->getWhitesInGraphic(), 36);
    EXPECT_EQ(keys->getNumKeys(), 61) << "notes 36 to 96";
    EXPECT_FLOAT_EQ(keys->getWhiteKeyWidth(), 20) << "the white key scaled to the bounds height";
    EXPECT_FLOAT_EQ(keys->getOctaveWidth(), 140);
    // 0.13 is the middle of C sharp as a fraction of the octave, and 7 is half its drawn width of
    // 14, so the left edge is 18.2 - 7 = 11.2.
    EXPECT_FLOAT_EQ(keys->getKeyEdge(1), 140 * 0.13f - 7);
    EXPECT_FLOAT_EQ(keys->getBlackKeyHeight(), 70);
    // Seven octaves and the closing C make 85 keys, the last being 36 + 84 = 120. One more octave
    // would end at 132, above the MIDI limit of 127.
    keys->setGraphicByName(art.add(&r.viewMan, "wide", 0, 400 * 10, 54), "KeyboardBackground");
    EXPECT_EQ(keys->getNumKeys(), 85) << "a background 400 keys wide is cut at seven octaves";
    EXPECT_LE(keys->getNumKeys() + 35, 127);
    const float top = 7 * 140 + 5;
    EXPECT_EQ(keys->noteAtPoint(top, 100), 120);
    // This point is an octave past the top key, where the next C would be 132, so the press must
    // send nothing.
    press(top + 140, 100);
    EXPECT_TRUE(keys->sent.empty()) << "a point beyond the top key names no MIDI note";
}

TEST_F(KeyboardV2, NotesUnderPointsAndTheirVelocity) {
    // Velocity grows towards the bottom here: the whole part of 127 * dy / height, held to 127. At
    // 16 the C sharp answers down to 70, so dy 10 gives 18, while dy 80 falls on the white C and
    // gives 94. The top C has no black key over it, so dy 10 is measured over 108 and gives 11.
    // Offset 140 already belongs to the upper octave.
    const struct {
        float dx, dy;
        int note, velocity;
    } cases[] = {{5, 100, 36, 117},   {16, 10, 37, 18},    {16, 80, 36, 94},  {25, 100, 38, 117},
                 {139, 100, 47, 117}, {140, 100, 48, 117}, {705, 10, 96, 11}, {5, 200, 36, 127}};
    for (const auto& c : cases) {
        const int note = keys->noteAtPoint(c.dx, c.dy);
        // velocityAt needs the note as well as the height, because black and white keys are
        // measured over different lengths.
        EXPECT_EQ((Note{note, keys->velocityAt(c.dy, note)}), (Note{c.note, c.velocity}))
            << c.dx << "," << c.dy;
    }
}

TEST_F(KeyboardV2, NoteOffOnReleaseOrLatching) {
    press(5, 100);
    release(5, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 117}, {36, 0}}));
    keys->sent.clear();
    // Mode 0 drops the note-off on release, so the note goes on until another press ends it.
    keys->setControlMode(0);
    press(5, 100);
    release(5, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 117}})) << "latched";
    // Once the timer has read 36 as held, pressing it sends its note-off and does not start it
    // again.
    r.hold({36});
    keys->timer();
    press(5, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 117}, {36, 0}})) << "clicked again";
    // Empties the held notes in the view as well as on the rig, so that the next press of 36
    // starts the note instead of ending it.
    r.hold({});
    keys->timer();
    keys->sent.clear();
    press(5, 100);
    press(45, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 117}, {36, 0}, {40, 117}})) << "another note ends it";
}

TEST_F(KeyboardV2, DraggingGlidesAcrossTheKeys) {
    press(5, 100);
    // Still inside C, so nothing is sent. The moves to 25 and 45 enter D and E, each ending the
    // previous note before starting its own.
    drag(8, 100);
    drag(25, 100);
    drag(45, 100);
    // Beyond the last key at 720 there is no note to glide to, and 40 keeps sounding until the
    // release.
    drag(800, 100);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 117}, {36, 0}, {38, 117}, {38, 0}, {40, 117}}));
    release(45, 100);
    EXPECT_EQ(keys->sent.back(), (Note{40, 0}));
}

TEST_F(KeyboardV2, ParameterModeNudgesARepeatedVelocity) {
    keys->connectParameterPort(AM_View_KeyboardV2::kParameterMode, r.p("PMode"));
    r.set("PMode", 1);
    press(5, 100);
    press(5, 100);
    // A repeat of the last velocity moves by one so that the value sent differs: 117 becomes 118.
    // At 127 there is no room above, so the repeat goes down to 126. No note-offs appear between
    // the presses.
    press(5, 200);
    press(5, 200);
    EXPECT_EQ(keys->sent, (std::vector<Note>{{36, 117}, {36, 118}, {36, 127}, {36, 126}}));
}

TEST_F(KeyboardV2, EveryScaleOfTheTableAtRootC) {
    // Row k holds the semitones expected from scale k, so the order has to follow the table. Row
    // 6, W-W-H-W-W-W-H, adds 2, 2, 1, 2, 2, 2 and gives 0, 2, 4, 5, 7, 9, 11; the last H closes
    // the octave at 12.
    const std::vector<std::vector<int>> sets = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                {0, 2, 3, 5, 7, 8, 10},
                                                {0, 2, 3, 5, 7, 9, 11},
                                                {0, 2, 3, 5, 7, 8, 11},
                                                {0, 3, 5, 7, 10},
                                                {0, 3, 5, 6, 7, 10},
                                                {0, 2, 4, 5, 7, 9, 11},
                                                {0, 2, 4, 7, 9},
                                                {0, 1, 4, 5, 7, 8, 10},
                                                {0, 1, 3, 4, 6, 7, 9, 10},
                                                {0, 2, 3, 5, 7, 9, 10},
                                                {0, 1, 3, 5, 6, 8, 10},
                                                {0, 2, 4, 6, 7, 9, 11},
                                                {0, 2, 4, 6, 8, 9, 11},
                                                {0, 2, 4, 5, 7, 9, 10}};
    // Stops the test on a size mismatch, since the loop below uses the table's count to index
    // sets.
    ASSERT_EQ(sets.size(), static_cast<size_t>(AM_KeyboardScales::kCount));
    for (int k = 0; k < AM_KeyboardScales::kCount; ++k) {
        uint32_t want = 0;
        for (int s : sets[static_cast<size_t>(k)])
            want |= 1u << s;
        EXPECT_EQ(AM_KeyboardScales::apply(AM_KeyboardScales::scale(k).pattern, 0), want)
            << AM_KeyboardScales::scale(k).name;
    }
    // This has to come before the two patterns below, which are meant to miss the octave. W-W
    // stops at 4 and so raises the alert about note 12.
    EXPECT_FALSE(log.contains("ALERT"));
    EXPECT_EQ(AM_KeyboardScales::apply("W-W", 0), bits({0, 2, 4}));
    EXPECT_TRUE(log.contains("ALERT! NotesSet[ 12 ] != 1"));
    EXPECT_EQ(AM_KeyboardScales::apply("W-W-W-W-W-W-W", 0), bits({0, 2, 4, 6, 8, 10}))
        << "a step past the octave ends it";
}

TEST_F(KeyboardV2, TheScaleDotsPickAndToggleNotes) {
    keys->connectParameterPort(AM_View_KeyboardV2::kQuantizeBits, r.p("QBits"));
    ASSERT_TRUE(keys->areScaleDotsShown());
    const char* slots[12] = {"key_cp",  "key_csp", "key_dp",  "key_dsp", "key_ep",  "key_fp",
                             "key_fsp", "key_gp",  "key_gsp", "key_ap",  "key_asp", "key_hp"};
    // The sixth character tells the images apart: 'p' for a white key, as in key_cp, and 's' for a
    // black one, as in key_csp.
    for (const char* slot : slots)
        keys->setGraphicByName(
            art.add(&r.viewMan, slot, 0x808080FF, slot[5] == 'p' ? 10 : 7, slot[5] == 'p' ? 54 : 36), slot);
    AM_AGG_Context context(740, 130);
    keys->paint(context);
    const AM_Rect d = keys->getDotRect(2);
    EXPECT_EQ((std::vector<float>{d.x, d.y, d.width, d.height}),
              (std::vector<float>{10 + 20, 20 + 108 - 20, 20, 20}));
    // The dot rests on the drawn foot of the black key, 36 * 2 = 72, not on the 70 that
    // getBlackKeyHeight returns.
    const AM_Rect cs = keys->getDotRect(1);
    EXPECT_FLOAT_EQ(cs.y + cs.height, 20 + 72) << "at the foot of the black key";
    keys->mouseDown(d.x + 10, d.y + 10, 2);
    EXPECT_EQ(r.viewMan.menusShown, 1);
    ASSERT_GE(r.viewMan.items.size(), 16u);
    EXPECT_EQ(r.viewMan.items[6].text, "Major");
    EXPECT_EQ(r.viewMan.items[16].text, "Clear");
    // The upper half of the command is the scale's index, 6 for Major, and the root is the dot
    // that was clicked, 2. Major moved up by 2 gives 2, 4, 6, 7, 9, 11 and 13, which wraps to 1.
    EXPECT_TRUE(keys->handleEditCommand(0, 0, 0, true, (6u << 16) | 5u, nullptr));
    EXPECT_EQ(keys->getNotesSet(), bits({1, 2, 4, 6, 7, 9, 11}));
    // The set travels as a plain number in a float parameter, here 2774. Twelve bits fit a float
    // exactly.
    EXPECT_FLOAT_EQ(r.value("QBits"), static_cast<float>(bits({1, 2, 4, 6, 7, 9, 11})));
    EXPECT_TRUE(log.contains("Setting key 2 to Major - W-W-H-W-W-W-H"));
    EXPECT_TRUE(keys->sent.empty()) << "a dot plays nothing";
    keys->mouseDown(d.x + 10, d.y + 10, 0);
    EXPECT_EQ(keys->getNotesSet(), bits({1, 4, 6, 7, 9, 11})) << "a left click toggles its bit";
    EXPECT_FLOAT_EQ(r.value("QBits"), static_cast<float>(bits({1, 4, 6, 7, 9, 11})));
    // 100 in the upper half is Clear, which lies outside the scale indices and empties the set.
    EXPECT_TRUE(keys->handleEditCommand(0, 0, 0, true, (100u << 16) | 5u, nullptr));
    EXPECT_EQ(keys->getNotesSet(), 0u);
    EXPECT_FLOAT_EQ(r.value("QBits"), 0);
    // Offset 200 is in the second octave, to the right of the first octave's dots, so the same
    // button plays a note instead of opening the menu.
    keys->mouseDown(10 + 200, 20 + 100, 2);
    EXPECT_EQ(keys->sent.size(), 1u) << "a right click off the dots plays";
}

TEST_F(KeyboardV2, HeldKeysFadeWithVelocity) {
    keys->readProperty("velocityEffectOnAlpha", 0, "0.5");
    auto* c = art.add(&r.viewMan, "c", 0xFF0000FF, 10, 54);
    keys->setGraphicByName(c, "key_cp");
    // The press gives 36 its velocity of 117. Note 48 is held on the rig without having been
    // played here, so its velocity stays 0.
    press(5, 100);
    r.hold({36, 48});
    keys->timer();
    AM_AGG_Context context(740, 130);
    // White underneath shows that the view paints its own background: red over white would leave
    // the red channel at 255, while over 0x20 at half opacity it comes to about 143.
    context.setColourHex(0xFFFFFFFF);
    context.fillRect({0, 0, 740, 130});
    keys->paint(context);
    ASSERT_EQ(c->draws.size(), 2u);
    // An effect of 0.5 leaves half the opacity fixed and scales the other half by velocity: 0.5 *
    // 117 / 127 + 0.5 is about 0.96.
    EXPECT_NEAR(c->draws[0].opacity, 0.5f * 117 / 127 + 0.5f, 1e-5);
    EXPECT_NEAR(c->draws[1].opacity, 0.5f, 1e-5) << "48 never sounded: velocity 0";
    EXPECT_FLOAT_EQ(c->draws[1].rect.x, 10 + 140);
    const uint32_t faded = kslider::rgb(context, 10 + 145, 60), fuller = kslider::rgb(context, 10 + 5, 60);
    EXPECT_NEAR(static_cast<int>(faded >> 16), (0x20 + 0xFF) / 2, 6) << "half red over the dark background";
    EXPECT_GT(fuller >> 16, 0xF0u);
}

TEST_F(KeyboardV2, OutOfRangeNotesFromTheEngineAreIgnored) {
    const float key = 300, vel = 100, negative = -4;
    keys->setPortValue(AM_View_Keyboard::kKeyMeter, &key);
    keys->setPortValue(AM_View_Keyboard::kVelMeter, &vel);
    keys->setPortValue(AM_View_Keyboard::kInternalKey, &negative);
    keys->setPortValue(AM_View_Keyboard::kInternalVel, &vel);
    // The ends of the range are checked because clamping would have put 300 on note 127 and -4 on
    // note 0.
    EXPECT_FLOAT_EQ(keys->getNoteVelocity(127), 0);
    EXPECT_FLOAT_EQ(keys->getNoteVelocity(0), 0);
}

TEST_F(KeyboardV2, ScriptLinesAreReadAndWritten) {
    keys->setName("kb");
    keys->readProperty("cs_pos_norm", 0, "0.2");
    keys->readProperty("controlMode", 0, "0");
    // The black keys now reach 0.5 * 108 = 54. A value of 1, used further down, brings back the
    // usual 70 and is left out of the script.
    keys->readProperty("RelHeightSeparation", 0, "0.5");
    EXPECT_FLOAT_EQ(keys->getBlackKeyHeight(), 54);
    EXPECT_FLOAT_EQ(keys->getKeyEdge(1), 140 * 0.2f - 7);
    EXPECT_EQ(keys->getControlMode(), 0);
    const std::string text = kslider::scriptText(*keys);
    for (const char* line :
         {"name='cs_pos_norm' id='0' value='0.200000'", "name='as_pos_norm' id='0' value='0.870000'",
          "name='controlMode' id='0' value='0'", "name='RelHeightSeparation' id='0' value='0.500000'"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    keys->readProperty("RelHeightSeparation", 0, "1");
    EXPECT_EQ(kslider::scriptText(*keys).find("RelHeightSeparation"), std::string::npos);
    EXPECT_FLOAT_EQ(keys->getBlackKeyHeight(), 70);
}

TEST_F(KeyboardV2, TheEditMenuSwitchesNoteOffOnMouseUp) {
    // The low half is 5, as in the scale menu, and the upper half is 2. The context argument makes
    // this the edit menu's switch rather than a choice of scale 2, and repeating the command
    // switches back.
    EXPECT_TRUE(keys->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 0x20005u, nullptr));
    EXPECT_EQ(keys->getControlMode(), 0);
    EXPECT_TRUE(log.contains("controlMode = 0"));
    keys->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, 0x20005u, nullptr);
    EXPECT_EQ(keys->getControlMode(), 1);
}

} // namespace keyboardv2test
