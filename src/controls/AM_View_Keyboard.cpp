// The on-screen keyboard: the key layout by white and black keys, notes with velocity from the click
// height sent to the engine, the held notes polled and drawn, and its edit menu.
#include "controls/AM_View_Keyboard.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kKeyboardMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const int32_t kKeyboardIntTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kKeyboardPressedTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexFloatBlock)};
// The port numbers are also positions: setPortValue uses 0 to 3 as an index into its four float
// fields, so reordering the rows means changing that table too.
const AM_ViewPortDescriptor kKeyboardPorts[5] = {{0, "KeyMeter", 1, kKeyboardMeterTypes},
                                                 {1, "VelMeter", 1, kKeyboardMeterTypes},
                                                 {2, "InternalKey", 1, kKeyboardIntTypes},
                                                 {3, "InternalVel", 1, kKeyboardIntTypes},
                                                 {4, "KeyPressed", 1, kKeyboardPressedTypes}};
constexpr char kKeyboardColourNames[4][32] = {"Background", "Border", "Value", "BlackKeys"};
// The painting code picks these by position: 0 lies behind the keys, 1 over them, 3 is the held
// note 96, and 4 plus the semitone is a held key, from key_cp at 4 to key_hp at 15.
constexpr char kKeyboardGraphicNames[16][32] = {"KeyboardBackground",
                                                "KeyboardValue",
                                                "KeyboardHandle",
                                                "key_wp",
                                                "key_cp",
                                                "key_csp",
                                                "key_dp",
                                                "key_dsp",
                                                "key_ep",
                                                "key_fp",
                                                "key_fsp",
                                                "key_gp",
                                                "key_gsp",
                                                "key_ap",
                                                "key_asp",
                                                "key_hp"};
constexpr uint32_t kKeyboardVertical = 0x10005u;
constexpr int32_t kKeyboardWhiteNotes[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int32_t kKeyboardBlackNotes[5] = {1, 3, 6, 8, 10};

} // namespace

// ---------------------------------------------------------------- key numbers

AM_KeyboardKeys::Counts AM_KeyboardKeys::countKeys(int32_t keys) {
    // Entry r counts the white (below, the black) keys among the first r semitones from C. For 61
    // keys there are 5 octaves and a rest of 1, which gives 35 + 1 = 36 white and 25 + 0 = 25
    // black keys.
    static constexpr int32_t whites[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    static constexpr int32_t blacks[12] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5};
    keys = std::max(keys, 0);
    const int32_t octaves = std::min(keys / 12, 12), rest = keys % 12;
    return {octaves, 7 * octaves + whites[rest], 5 * octaves + blacks[rest]};
}

int32_t AM_KeyboardKeys::whiteSemitone(int32_t index) {
    return kKeyboardWhiteNotes[std::clamp(index, 0, 6)];
}

bool AM_KeyboardKeys::isBlack(int32_t semitone) {
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

int32_t AM_KeyboardKeys::whiteSlot(int32_t semitone) {
    // Two numberings share this table: a white semitone gets its place among the seven white keys,
    // a black one its place among the five black keys. Semitone 7 gives 4 and semitone 6 gives 2,
    // so the caller must know the colour, as keyRect does through isBlack.
    static constexpr int32_t slots[12] = {0, 0, 1, 1, 2, 3, 2, 4, 3, 5, 4, 6};
    // The second modulo brings negative semitones into range: -1 becomes 11.
    return slots[((semitone % 12) + 12) % 12];
}

bool AM_KeyboardKeys::held(const uint8_t (&pressed)[kPressedBytes], int32_t note) {
    if (note < 0 || note > 127) return false;
    // One bit per note, lowest bit first: note 60 is bit 4 of byte 7.
    return (pressed[note / 8] >> (note % 8)) & 1u;
}

// ---------------------------------------------------------------- the control

AM_View_Keyboard::AM_View_Keyboard(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_Keyboard(manager, rect, 5, kKeyboardPorts, 4, kKeyboardColourNames) {}

// Lets a derived class bring its own ports and colours, while the graphic names stay fixed. The
// layout comes last because it needs the bounds set by the base class.
AM_View_Keyboard::AM_View_Keyboard(AM_IViewMan* manager, const AM_Rect& rect, int portCount,
                                   const AM_ViewPortDescriptor* portTable, int colourCount,
                                   const char (*colourNames)[32])
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, portCount, portTable, 0, nullptr, colourCount, colourNames, 16,
                            kKeyboardGraphicNames, true);
    setFactory(&AM_createControl<AM_View_Keyboard>);
    setInstanceName(kTypeName);
    layoutKeys();
}

// Caches the geometry that noteAt, keyRect and the key graphics in paint rely on, so it has to run
// again whenever the bounds or the number of keys change.
void AM_View_Keyboard::layoutKeys() {
    const AM_KeyboardKeys::Counts counts = AM_KeyboardKeys::countKeys(numKeys);
    whiteKeyCount = counts.whites, blackKeyCount = counts.blacks, octaveCount = counts.octaves;
    whiteKeyWidth = whiteKeyCount > 0 ? bounds.width / static_cast<float>(whiteKeyCount) : 0.0f;
    octaveWidth = 7.0f * whiteKeyWidth;
    blackKeyWidth = octaveWidth * 0.0785714f + 2.0f;
    const float o = octaveWidth, b = blackKeyWidth;
    // Entry s is the left edge of semitone s within an octave, measured at the height of the black
    // keys; the values must ascend for the walk in noteAt. With white keys 20 wide the octave is
    // 140 and a black key 13, so the edges run 0, 13, 26, 35, 48, 60, 72, 85, 94, 107, 115, 128.
    keyEdges[0] = 0.0f;
    keyEdges[1] = 0.09285714f * o;
    keyEdges[2] = keyEdges[1] + b;
    keyEdges[3] = 0.25f * o;
    keyEdges[4] = keyEdges[3] + b;
    // Semitones 4 and 5 are both white, so this edge is the plain border after three white keys.
    keyEdges[5] = 3.0f * whiteKeyWidth;
    keyEdges[6] = 0.5142857f * o;
    keyEdges[7] = keyEdges[6] + b;
    keyEdges[8] = 0.67142856f * o;
    keyEdges[9] = keyEdges[8] + b;
    keyEdges[10] = 0.8214286f * o;
    keyEdges[11] = keyEdges[10] + b;
    blackKeyHeight = std::trunc(bounds.height * 0.65f);
}

void AM_View_Keyboard::setPortValue(int32_t n, const void* value) {
    // The four meter and key ports are kept as floats here. The held-note map is a block, not a
    // float, and is copied by timer instead.
    if (value && n >= 0 && n <= kInternalVel) {
        float* fields[4] = {&keyMeter, &velMeter, &internalKey, &internalVel};
        std::memcpy(fields[n], value, sizeof(float));
    }
    AM_ViewControl::setPortValue(n, value);
}

// Takes a position relative to the control's corner. Its left edge is note 36, the C of octave 3,
// and keyRect and paint count octaves from the same 3.
void AM_View_Keyboard::noteAt(float dx, float dy, int32_t& note, int32_t& velocity) const {
    int32_t octave = 3;
    // An octave of zero width (no bounds yet) would never end the walk.
    while (octaveWidth > 0.0f && dx > octaveWidth)
        dx -= octaveWidth, ++octave;
    int32_t semitone = 0;
    float v = 0.0f;
    const float h = bounds.height > 0.0f ? bounds.height : 1.0f;
    if (dy <= blackKeyHeight) {
        // Stops at the last semitone whose left edge is not right of dx. With the octave 140 wide,
        // dx = 75 lies between edges 72 and 85 and gives semitone 6.
        while (semitone < 11 && keyEdges[semitone + 1] <= dx)
            ++semitone;
        // A black key spreads the velocity range over its own shorter height. A white key uses the
        // full height even up here, so its velocity runs on without a jump below the black keys.
        v = AM_KeyboardKeys::isBlack(semitone) && blackKeyHeight > 0.0f ? dy * 127.0f / blackKeyHeight
                                                                        : dy * 127.0f / h;
    } else {
        // A dx of exactly one octave is not carried over by the walk above and would give 7, hence
        // the cap at 6. A position left of the keyboard is caught by the clamp in whiteSemitone.
        const int32_t k = whiteKeyWidth > 0.0f ? std::min(static_cast<int32_t>(dx / whiteKeyWidth), 6) : 0;
        semitone = AM_KeyboardKeys::whiteSemitone(k);
        v = dy * 127.0f / h;
    }
    note = semitone + 12 * octave;
    // 128 - v reaches 128 at the top edge: MIDI velocities end at 127, and 0 would be a release.
    velocity = std::clamp(128 - static_cast<int32_t>(v), 1, 127);
}

// Sends the plain note number and velocity, not values scaled to 0..1. The key goes first, so that
// it is in place when the velocity arrives; a velocity of 0 releases the note.
void AM_View_Keyboard::sendNote(int32_t note, int32_t velocity) {
    float key = static_cast<float>(note), vel = static_cast<float>(velocity);
    setPortValueFromNormalized(kInternalKey, &key);
    setPortValueFromNormalized(kInternalVel, &vel);
}

// A click toggles: a held key is released, any other is played and stays on, since nothing here
// waits for the button to come up.
bool AM_View_Keyboard::mouseDown(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    int32_t note = 0, velocity = 0;
    noteAt(x - bounds.x, y - bounds.y, note, velocity);
    if (note < 0 || note > 127) return false;
    if (!isHeld(note)) {
        // A velocity above zero means the last note sent from here still sounds. It is released
        // before internalKey is replaced by the new note, or its number would be lost. The value
        // is a float, so 0.5 separates 0 from 1 and up.
        if (internalVel > 0.5f) {
            internalVel = 0.0f;
            sendNote(static_cast<int32_t>(internalKey), 0);
        }
        sendNote(note, velocity);
    } else {
        sendNote(note, 0);
    }
    return false;
}

// Polls the engine's values and asks for at most one repaint per tick, and for none if nothing
// differs from the stored copies. While hidden it skips the work; the first tick after showing
// catches up.
void AM_View_Keyboard::timer() {
    if (!isVisible(true)) return;
    bool changed = false;
    // Relies on the two meter ports having neighbouring numbers.
    for (int n = kKeyMeter; n <= kVelMeter; ++n) {
        if (!ports[n].parameter) continue;
        const void* current = AM_ViewControl::getParameterValuePointer(n);
        if (!current) continue;
        float v = 0.0f;
        std::memcpy(&v, current, sizeof v);
        float& stored = n == kKeyMeter ? keyMeter : velMeter;
        if (v != stored) stored = v, changed = true;
    }
    const ParameterInfo* info = ports[kKeyPressed].parameter;
    // The held-note map comes from the engine: read it only when it is as large as the copy.
    if (info && info->maxValue >= static_cast<float>(sizeof pressed)) {
        if (const void* current = AM_ViewControl::getParameterValuePointer(kKeyPressed)) {
            if (std::memcmp(pressed, current, sizeof pressed) != 0) {
                std::memcpy(pressed, current, sizeof pressed);
                changed = true;
            }
        }
    }
    if (changed) invalidate();
}

bool AM_View_Keyboard::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                         void* pointer) {
    if (chosen && mode == kEditMenuContext && item == kKeyboardVertical) return true;
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_Keyboard::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // Passing false leaves opening and showing the menu to this method, so the base entries and
    // those below land in one menu.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    viewMan->addMenuItem(0, kKeyboardVertical, "vertical", nullptr, 0x20000u);
    if (open) viewMan->showPopupMenu();
}

// Expects notes from 36 up, as lower ones fall left of the control. With white keys 20 wide, note
// 42 starts at edge 72 and is 13 wide, while note 43 has slot 4 and starts at 80.
AM_Rect AM_View_Keyboard::keyRect(int32_t note) const {
    const int32_t s = note % 12;
    const float left = bounds.x + static_cast<float>(note / 12 - 3) * octaveWidth;
    if (AM_KeyboardKeys::isBlack(s)) return {left + keyEdges[s], bounds.y, blackKeyWidth, blackKeyHeight};
    return {left + whiteKeyWidth * static_cast<float>(AM_KeyboardKeys::whiteSlot(s)), bounds.y, whiteKeyWidth,
            bounds.height};
}

void AM_View_Keyboard::paintKeyFills(AM_Context& context) {
    // Held keys without a key graphic of their own show in the Value colour; BlackKeys fills the
    // black keys, so that a held one shows over it.
    AM_Colour* held = getColour(2);
    AM_Colour* black = getColour(3);
    const int32_t last = AM_KeyboardKeys::kFirstNote + numKeys;
    // White keys go first because the black ones overlap them and have to end up on top.
    for (int pass = 0; pass < 2; ++pass) {
        const bool blackPass = pass == 1;
        for (int32_t n = AM_KeyboardKeys::kFirstNote; n < last && n < 128; ++n) {
            if (AM_KeyboardKeys::isBlack(n % 12) != blackPass) continue;
            // A held key that has a graphic is left to paint, which draws that graphic later. Note
            // 96 closes the five octaves and has its own graphic at 3 instead of the one for C.
            const bool showHeld = held && isHeld(n) && !getGraphic(n == 96 ? 3 : 4 + n % 12);
            // A white key that is not held gets no fill, so the background stays visible there.
            AM_Colour* fill = showHeld ? held : (blackPass ? black : nullptr);
            if (!fill) continue;
            context.setColour(fill);
            const AM_Rect r = keyRect(n);
            // A held white key is drawn one pixel in from the left and the bottom, where the
            // border lines run.
            context.fillRect(
                blackPass || !showHeld ? r : AM_Rect{r.x + 1.0f, r.y, r.width - 1.0f, r.height - 1.0f});
        }
    }
}

// The order is the stacking: background, key fills, border lines, graphics of the held keys, and
// last the value graphic over everything.
void AM_View_Keyboard::paint(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = getColour(0)) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    paintKeyFills(context);
    const int32_t meterNote = static_cast<int32_t>(keyMeter);
    if (AM_Colour* border = getColour(1)) {
        context.setColour(border);
        const AM_KeyboardKeys::Counts counts = AM_KeyboardKeys::countKeys(numKeys);
        const float ww = counts.whites > 0 ? w / static_cast<float>(counts.whites) : 0.0f;
        // Share of the height at which a white key's left line starts. C and F have no black key
        // on their left border, so their lines start at the top; the others start below the black
        // keys.
        static constexpr float startBelowBlack[7] = {0, 0.65f, 0.65f, 0, 0.65f, 0.65f, 0.65f};
        const float bottom = y + h - 1.5f;
        for (int32_t i = 0; i < counts.whites; ++i) {
            const float xi = x + static_cast<float>(i) * ww + 0.5f;
            context.drawLine({xi, y + std::trunc(h * startBelowBlack[i % 7]) + 0.5f}, {xi, bottom}, 1.0f);
            // White key 9 is the third of the second octave: 4 + 12 * (1 + 3) = 52. If that is the
            // metered note, its bottom line is drawn 4 thick instead of 1.
            const int32_t note = kKeyboardWhiteNotes[i % 7] + 12 * (i / 7 + 3);
            context.drawLine({xi + ww - 2.0f, bottom}, {xi, bottom}, note == meterNote ? 4.0f : 1.0f);
        }
        // The black keys' left edges in percent of an octave, the same positions as in layoutKeys;
        // a change there has to be made here too.
        static constexpr float blackStarts[5] = {9.285714f, 25.0f, 51.42857f, 67.14286f, 82.14286f};
        const float o = 7.0f * ww, blackBottom = y + std::trunc(0.65f * h) - 0.5f;
        for (int32_t j = 0; j < counts.blacks; ++j) {
            const float xj = x + o * blackStarts[j % 5] / 100.0f + static_cast<float>(j / 5) * o - 0.5f;
            context.drawLine({xj, y + 0.5f}, {xj, blackBottom}, 1.0f);
            // Black key 7 is the third of the second octave: 6 + 12 * (1 + 3) = 54.
            const int32_t note = kKeyboardBlackNotes[j % 5] + 12 * (j / 5 + 3);
            context.drawLine({xj + o * 0.0785714f - 2.0f, blackBottom}, {xj, blackBottom},
                             note == meterNote ? 4.0f : 1.0f);
        }
    }
    // Covers the five octaves from 36 to 95. Graphics keep their own size, so only the left edge
    // is computed.
    for (int32_t n = AM_KeyboardKeys::kFirstNote; n < 96; ++n) {
        AM_Graphic* key = getGraphic(4 + n % 12);
        if (!key || !isHeld(n)) continue;
        const int32_t s = n % 12;
        float left = x + static_cast<float>(n / 12 - 3) * octaveWidth;
        left += AM_KeyboardKeys::isBlack(s)
                    ? keyEdges[s] - 1.0f
                    : whiteKeyWidth * static_cast<float>(AM_KeyboardKeys::whiteSlot(s));
        key->draw(context, {left, y, key->getWidth(), key->getHeight()}, 1.0f);
    }
    // Note 96 lies 60 semitones above 36, hence five octaves from the left edge.
    if (AM_Graphic* top = getGraphic(3); top && isHeld(96))
        top->draw(context, {x + 5.0f * octaveWidth, y, top->getWidth(), top->getHeight()}, 1.0f);
    if (AM_Graphic* value = getGraphic(1)) value->draw(context, bounds, 1.0f);
}
