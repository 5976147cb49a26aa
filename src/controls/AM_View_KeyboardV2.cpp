// The graphic keyboard: keys drawn from key images, notes and velocity from clicks and drags, a set of
// enabled notes shown as dots, set by hand or from a scale and root, the locked mark over them, properties.
#include "controls/AM_View_KeyboardV2.h"

#include "controls/AM_KeyboardScales.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Turns the widths and heights of the key images into a keyboard layout, then uses that one layout
// both for hit testing and for painting. Clicks and drags become a note and velocity that pass
// through sendKey to the key and velocity ports; values coming back through setPortValue update
// the stored key, the velocities and the scale notes. The scale notes are a 12-bit set, one bit
// per semitone, toggled on the dots or filled from a scale and root. The dot rectangles are
// measured in paint, so dot clicks depend on an earlier paint. A change of image, bounds or
// position property must run layoutGraphicKeys again, or clicks and drawing use old edges.
const int32_t kKeyboardV2MeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const int32_t kKeyboardV2IntTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kKeyboardV2PressedTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexFloatBlock)};
const AM_ViewPortDescriptor kKeyboardV2Ports[7] = {
    {0, "KeyMeter", 1, kKeyboardV2MeterTypes},     {1, "VelMeter", 1, kKeyboardV2MeterTypes},
    {2, "InternalKey", 1, kKeyboardV2IntTypes},    {3, "InternalVel", 1, kKeyboardV2IntTypes},
    {4, "KeyPressed", 1, kKeyboardV2PressedTypes}, {5, "QuantizeBits", 1, kKeyboardV2IntTypes},
    {6, "ParameterMode", 1, kKeyboardV2IntTypes}};
constexpr char kKeyboardV2ColourNames[4][32] = {"Background", "Border", "Value", "Quantize"};
// Menu items carry this command in the low 16 bits and a choice in the high 16 bits. Scale indices
// share the high half with the Clear code, which handleEditCommand tests first, so an index of 100
// would be taken as Clear.
constexpr uint32_t kKeyboardV2Command = 5;
constexpr uint32_t kKeyboardV2Clear = 100;
constexpr uint32_t kKeyboardV2Right = 2;
constexpr const char* kKeyboardV2PositionNames[5] = {"cs_pos_norm", "ds_pos_norm", "fs_pos_norm",
                                                     "gs_pos_norm", "as_pos_norm"};
constexpr int32_t kKeyboardV2BlackSemitones[5] = {1, 3, 6, 8, 10};
// Graphic slots: 0 background, 3 the top C, 4 + semitone the key images.
constexpr int kKeyboardV2Background = 0, kKeyboardV2TopKey = 3, kKeyboardV2FirstKey = 4;

// A fraction outside the open range 0 to 1, including the initial 0, means "not set" and gives
// 0.65.
float keyboardV2Fraction(float relative) {
    return relative > 0.0f && relative < 1.0f ? relative : 0.65f;
}

// Both edges count as inside, so neighbouring rectangles can share a point; mouseDown settles that
// by taking the lowest semitone.
bool keyboardV2Contains(const AM_Rect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

} // namespace

AM_View_KeyboardV2::AM_View_KeyboardV2(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_Keyboard(manager, rect, 7, kKeyboardV2Ports, 4, kKeyboardV2ColourNames) {
    // Every bit set marks all notes as held; paint swaps this array in while editing so that each
    // key image can be seen.
    std::memset(allPressed, 0xFF, sizeof allPressed);
    setFactory(&AM_createControl<AM_View_KeyboardV2>);
    setInstanceName(kTypeName);
    // Without key images the widths stay 0, a state that noteAtPoint and velocityAt guard against.
    // Setting an image later runs the layout again.
    whiteKeyWidth = blackKeyWidth = octaveWidth = 0.0f;
    layoutGraphicKeys();
}

// Derives the key sizes from the images. The top C image sets the scale and white width, the C
// sharp image sets the black width, and the background tells how many white keys fit. With bounds
// 108 high and an image 216 high, scale is 0.5. If an image is missing or has no size, the earlier
// values stay.
void AM_View_KeyboardV2::layoutGraphicKeys() {
    AM_Graphic* white = getGraphic(kKeyboardV2TopKey);
    AM_Graphic* background = getGraphic(kKeyboardV2Background);
    if (white && background && white->getHeight() > 0.0f && white->getWidth() > 0.0f) {
        scale = bounds.height / white->getHeight();
        // Both widths are unscaled image pixels, so the ratio is a plain key count. A background
        // 36 white keys wide gives 5 octaves, 61 keys and a top note of 61 + 35 = 96. The clamp
        // allows 7 octaves at most, which puts the top note at 120.
        whitesInGraphic = static_cast<int32_t>(background->getWidth() / white->getWidth());
        // Skin images of any width: the top key (numKeys + 35) must stay a MIDI note.
        const int32_t octaves = std::clamp(whitesInGraphic / 7, 0, (kTopNote - 36) / 12);
        whitesInGraphic = std::min(whitesInGraphic, octaves * 7 + 6);
        numKeys = octaves * 12 + 1;
        whiteKeyWidth = white->getWidth() * scale;
        octaveWidth = 7.0f * whiteKeyWidth;
    }
    if (AM_Graphic* black = getGraphic(kKeyboardV2FirstKey + 1)) blackKeyWidth = black->getWidth() * scale;
    for (int32_t s = 0; s < 12; ++s)
        if (!AM_KeyboardKeys::isBlack(s))
            keyEdges[s] = static_cast<float>(AM_KeyboardKeys::whiteSlot(s)) * whiteKeyWidth;
    // Each position is the centre of a black key as a fraction of the octave, so half the key's
    // width is taken off to get its left edge. With an octave of 140 and a black key of 12, 0.13
    // gives 18.2 - 6 = 12.2.
    for (int i = 0; i < 5; ++i)
        keyEdges[kKeyboardV2BlackSemitones[i]] = octaveWidth * blackKeyPositions[i] - blackKeyWidth / 2.0f;
    blackKeyHeight = std::trunc(keyboardV2Fraction(relHeightSeparation) * bounds.height);
}

float AM_View_KeyboardV2::keyWidth(int32_t semitone) const {
    return AM_KeyboardKeys::isBlack(semitone) ? blackKeyWidth : whiteKeyWidth;
}

// Finds the note under a point relative to the bounds. Whole octaves are stripped from dx first,
// counting from octave 3 because 3 * 12 is note 36. The remainder is then matched by column below
// the black keys, or by key edges beside them.
int32_t AM_View_KeyboardV2::noteAtPoint(float dx, float dy) const {
    int32_t octave = 3;
    while (octaveWidth > 0.0f && dx >= octaveWidth)
        dx -= octaveWidth, ++octave;
    // B is the fallback: the search below stops at semitone 10, so a point that matches none of
    // those keys belongs to 11.
    int32_t semitone = 11;
    // The last C has no black key beside it, so its whole column is treated as white. Without
    // this, its upper right part could be matched to the C sharp above the top key.
    const bool topKey = dx < whiteKeyWidth && octave - 3 == whitesInGraphic / 7;
    if (topKey || dy > blackKeyHeight) {
        const int32_t k = whiteKeyWidth > 0.0f ? static_cast<int32_t>(dx / whiteKeyWidth) : 0;
        semitone = AM_KeyboardKeys::whiteSemitone(k);
    } else {
        // The ascending order matters. A black key is tested before the white key to its right and
        // so wins where they overlap; the overlap with the white key to its left is settled by the
        // check against the next edge.
        for (int32_t s = 0; s <= 10; ++s) {
            if (dx < keyEdges[s] || dx > keyEdges[s] + keyWidth(s)) continue;
            if (!AM_KeyboardKeys::isBlack(s) && dx >= keyEdges[s + 1]) continue;
            semitone = s;
            break;
        }
    }
    return semitone + 12 * octave;
}

// Velocity grows with the distance from the top of the key, measured against that key's own
// height. With a height of 108, a click at 54 gives 63. The clamp matters for drags, which may
// leave the bounds vertically.
int32_t AM_View_KeyboardV2::velocityAt(float dy, int32_t note) const {
    const float h = AM_KeyboardKeys::isBlack(note % 12) ? blackKeyHeight : bounds.height;
    if (!(h > 0.0f)) return 0;
    return std::clamp(static_cast<int32_t>(dy * 127.0f / h), 0, 127);
}

void AM_View_KeyboardV2::connectParameterPort(int port, const ParameterInfo* info) {
    // The dots follow the binding: connecting a parameter to this port shows them and a null info
    // hides them.
    if (port == kQuantizeBits) scaleDotsShown = info != nullptr;
    AM_View_Keyboard::connectParameterPort(port, info);
}

void AM_View_KeyboardV2::setPortValue(int32_t n, const void* value) {
    // The parameter mode port is left out here because parameterMode reads its value afresh when
    // asked.
    if (value && n >= 0 && n <= kQuantizeBits) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // Engine values and script input pick the entry: only MIDI notes have one.
        auto store = [this, v](float note) {
            // The comparison also fails for a NaN note, so a bad value never becomes an array
            // index. Velocity 127 is stored as 1.
            if (note >= 0.0f && note <= static_cast<float>(kTopNote))
                noteVelocity[static_cast<int32_t>(note)] = v / 127.0f;
        };
        if (n <= kInternalVel)
            std::memcpy(n == kKeyMeter      ? &keyMeter
                        : n == kVelMeter    ? &velMeter
                        : n == kInternalKey ? &internalKey
                                            : &internalVel,
                        &v, sizeof v);
        // A velocity is filed under the key that arrived last, so the key port must be set before
        // its velocity port. Key 60 followed by velocity 127 fills entry 60 with 1.
        if (n == kVelMeter) store(keyMeter);
        if (n == kInternalVel) store(internalKey);
        if (n == kQuantizeBits)
            notesSet = static_cast<uint32_t>(std::clamp(std::floor(v + 0.5f), 0.0f, 4095.0f));
    }
    AM_ViewControl::setPortValue(n, value);
}

// Reads the mode from its port, cutting off the fraction. An unbound port or one without a value
// counts as mode 0, in which a new key first releases the previous one.
int32_t AM_View_KeyboardV2::parameterMode() {
    if (!ports[kParameterMode].parameter) return 0;
    const void* current = AM_ViewControl::getParameterValuePointer(kParameterMode);
    if (!current) return 0;
    float v = 0.0f;
    std::memcpy(&v, current, sizeof v);
    return static_cast<int32_t>(v);
}

// Passes a note on to the ports, dropping numbers outside 0 to 127. In mode 1 a velocity equal to
// the stored one is moved by one, 100 to 101 or 127 to 126, so that the value sent differs from
// the last. Velocity 0, the release, is left alone.
void AM_View_KeyboardV2::sendKey(int32_t note, int32_t velocity) {
    if (note < 0 || note > kTopNote) return;
    if (parameterMode() == 1 && velocity > 0 && static_cast<float>(velocity) == internalVel)
        velocity = velocity < 127 ? velocity + 1 : velocity - 1;
    sendNote(note, velocity);
}

// Stores the set and sends it to the scale port as a float. Twelve bits fit a float exactly, so no
// note is lost on the way.
void AM_View_KeyboardV2::setNotesSet(uint32_t set) {
    notesSet = set & 0xFFFu;
    float v = static_cast<float>(notesSet);
    setPortValueFromNormalized(kQuantizeBits, &v);
}

// Lists the scales, Clear and the MIDI learn entries for the dot that was clicked. The root isn't
// part of the item; handleEditCommand takes it from dotIndex, which mouseDown has just set.
void AM_View_KeyboardV2::showDotMenu(float x, float y) {
    if (!viewMan) return;
    viewMan->createMainMenu(this, x, y, 0);
    for (uint32_t k = 0; k < AM_KeyboardScales::kCount; ++k)
        viewMan->addMenuItem(0, (k << 16) | kKeyboardV2Command,
                             AM_KeyboardScales::scale(static_cast<int32_t>(k)).name, nullptr, 0x20000u);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    viewMan->addMenuItem(0, (kKeyboardV2Clear << 16) | kKeyboardV2Command, "Clear", nullptr, 0);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    addMidiLearnMenu(0);
    viewMan->showPopupMenu();
}

// Dots are tested before keys because they lie on top of them. A dot click toggles its semitone,
// or opens the scale menu with the right button; any other click plays or releases a key.
bool AM_View_KeyboardV2::mouseDown(float x, float y, uint32_t modifiers) {
    dotIndex = -1;
    if (scaleDotsShown)
        for (int s = 0; s < 12 && dotIndex < 0; ++s)
            if (keyboardV2Contains(dotRects[s], x, y)) dotIndex = s;
    if (dotIndex >= 0) {
        if (modifiers & kKeyboardV2Right) {
            showDotMenu(x, y);
            return false;
        }
        // Flips the one bit of this semitone: with the set at 0xFF5, dot 1 gives 0xFF7.
        setNotesSet(notesSet ^ (1u << dotIndex));
        return false;
    }
    const float dy = y - bounds.y;
    const int32_t note = noteAtPoint(x - bounds.x, dy);
    if (!ports[kInternalKey].parameter || !ports[kInternalVel].parameter) return true;
    // In mode 0 the sounding key is released before the new one starts, because the ports hold a
    // single key. Clicking a held key releases it if it is the one these ports last carried; a key
    // held by another source is left alone.
    if (!isHeld(note)) {
        if (parameterMode() == 0 && internalVel > 0.5f) sendKey(static_cast<int32_t>(internalKey), 0);
        sendKey(note, velocityAt(dy, note));
    } else if (static_cast<float>(note) == internalKey) {
        sendKey(note, 0);
    }
    return true;
}

// Glides to the key under the pointer, releasing the previous one first unless the mode is above
// 0. Just the horizontal position is checked, so the glide goes on when the pointer drifts above
// or below the keyboard.
void AM_View_KeyboardV2::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (!(x > bounds.x && x < bounds.x + bounds.width)) return;
    const float dy = y - bounds.y;
    const int32_t note = noteAtPoint(x - bounds.x, dy);
    // Stops a key from being sent again on each move within it. The comparison with internalKey is
    // needed as well as the held bits: mouseUp comes through here right after the release, and the
    // same key must not start again.
    if (isHeld(note) || static_cast<float>(note) == internalKey) return;
    if (parameterMode() <= 0 && internalVel > 0.5f) sendKey(static_cast<int32_t>(internalKey), 0);
    sendKey(note, velocityAt(dy, note));
}

void AM_View_KeyboardV2::mouseUp(float x, float y, uint32_t modifiers) {
    // Control mode 1 ends the note when the button is released; otherwise the key keeps sounding
    // until a later click or glide releases it.
    if (controlMode == 1 && internalVel > 0.5f) sendKey(static_cast<int32_t>(internalKey), 0);
    mouseDrag(x, y, modifiers);
}

// Builds the note set from the scale's pattern and the root semitone 0 to 11, replacing whatever
// was chosen by hand.
void AM_View_KeyboardV2::applyScale(int32_t k, int32_t root) {
    const AM_KeyboardScale& s = AM_KeyboardScales::scale(k);
    AM_printMessage("Setting key %d to %s - %s", static_cast<int>(root), s.name, s.pattern);
    setNotesSet(AM_KeyboardScales::apply(s.pattern, root));
}

bool AM_View_KeyboardV2::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                           void* pointer) {
    const uint32_t high = item >> 16;
    if (chosen && (item & 0xFFFFu) == kKeyboardV2Command) {
        // Mode 0 carries choices from the dot menu. A scale needs a clicked dot as its root,
        // whereas Clear works without one.
        if (mode == 0 && high == kKeyboardV2Clear) {
            setNotesSet(0);
            return true;
        }
        if (mode == 0 && high < static_cast<uint32_t>(AM_KeyboardScales::kCount) && dotIndex >= 0) {
            applyScale(static_cast<int32_t>(high), dotIndex);
            return true;
        }
        if (mode == kEditMenuContext) {
            if (high == 2) {
                // Switches between release on mouse up (1) and latching (0). The high half 2 must
                // match the item added in buildEditMenu.
                controlMode = controlMode == 0 ? 1 : 0;
                AM_printMessage("controlMode = %d", static_cast<int>(controlMode));
            }
            return true;
        }
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_KeyboardV2::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    // The base class is called with open set to false so that it just appends its entries. The
    // popup is shown once, by the outermost call, after all entries are in.
    if (open) AM_openEditMenu(*this, x, y);
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    viewMan->addMenuItem(0, (1u << 16) | kKeyboardV2Command, "vertical", nullptr, 0x20000u);
    viewMan->addMenuItem(0, (2u << 16) | kKeyboardV2Command, "NoteOffOnMouseUp", nullptr,
                         controlMode == 1 ? 0x60000u : 0x20000u);
    if (open) viewMan->showPopupMenu();
}

void AM_View_KeyboardV2::paint(AM_Context& context) {
    const bool editing = (getControlFlags() & kEditFlag) != 0;
    // The layout is redone on each paint while editing, so position values changed through the
    // property pointers show at once.
    if (editing) layoutGraphicKeys();
    const uint8_t(&held)[AM_KeyboardKeys::kPressedBytes] = editing ? allPressed : pressed;
    const float x = bounds.x, y = bounds.y, e = velocityEffectOnAlpha;
    if (AM_Graphic* background = getGraphic(kKeyboardV2Background)) background->draw(context, bounds, 1.0f);
    AM_Colour* quantize = getColour(3);
    const uint32_t dotRgba = quantize ? quantize->getRGBA32() : 0xFF0000FFu;
    const int32_t top = numKeys + 35;
    // Stops one short of the top key, which has its own image and is drawn after the loop. With 61
    // keys this covers notes 36 to 95 and leaves 96.
    for (int32_t n = AM_KeyboardKeys::kFirstNote; n <= numKeys + 34; ++n) {
        const int32_t s = n % 12;
        AM_Graphic* key = getGraphic(kKeyboardV2FirstKey + s);
        if (!key) continue;
        const float kw = keyWidth(s);
        const AM_Rect rect{x + static_cast<float>(n / 12 - 3) * octaveWidth + keyEdges[s], y, kw,
                           key->getHeight() * scale};
        // The opacity blends from constant to velocity driven. With an effect of 0 it is 1; with
        // 0.5 and a stored velocity of 0.5 it is 0.25 + 0.5 = 0.75.
        if (AM_KeyboardKeys::held(held, n))
            key->drawFrame(context, rect, 1.0f, 0.0f, e * noteVelocity[n] + (1.0f - e));
        // Dots belong to the lowest octave, notes 36 to 47. Their squares sit at the bottom of the
        // key image and are measured even while hidden, so they are ready once a scale parameter
        // is bound.
        if (n >= 48) continue;
        dotRects[s] = {rect.x, rect.y + rect.height - kw, kw, kw};
        if (!scaleDotsShown) continue;
        const AM_Point centre{rect.x + kw / 2.0f, rect.y + rect.height - kw / 2.0f};
        if (notesSet & (1u << s)) {
            context.setColourHex(dotRgba);
            context.fillCircle(centre, 5.0f);
        } else {
            // An unselected note is a ring at half opacity: the low byte is alpha, so 0xFF0000FF
            // becomes 0xFF00007F.
            context.setColourHex((dotRgba & 0xFFFFFF00u) | ((dotRgba & 0xFFu) / 2));
            context.strokeCircle(centre, 4.0f, 2.0f);
        }
    }
    AM_Graphic* white = getGraphic(kKeyboardV2TopKey);
    if (white && AM_KeyboardKeys::held(held, top)) {
        const float left = x + static_cast<float>(top / 12 - 3) * octaveWidth +
                           whiteKeyWidth * static_cast<float>(AM_KeyboardKeys::whiteSlot(numKeys % 12));
        white->drawFrame(context, {left, y, white->getWidth(), white->getHeight() * scale}, 1.0f, 0.0f,
                         e * noteVelocity[top] + (1.0f - e));
    }
}

void AM_View_KeyboardV2::paintLockedMark(AM_Context& context, const AM_Rect& rect) {
    (void)rect;
    if (!scaleDotsShown) return;
    // Ignores the given rectangle and places the mark over the lowest octave, in the band between
    // the bottom of the black keys' dots and the top of the white keys' dots.
    const float left = dotRects[0].x, right = dotRects[11].x + dotRects[11].width;
    const float upper = dotRects[1].y + dotRects[1].height, lower = dotRects[11].y;
    AM_ViewControl::paintLockedMark(context, {left, upper, right - left, lower - upper});
}

// Hands out pointers to the fields themselves, so an edit lands there without passing through
// readProperty. The defaults repeat the initial values in the class and must change along with
// them.
int AM_View_KeyboardV2::listProperties(AM_ViewProperty* out, int capacity) {
    static constexpr float defaults[5] = {0.13f, 0.30f, 0.55f, 0.71f, 0.87f};
    int n = 0;
    for (int i = 0; i < 5 && n < capacity; ++i)
        out[n++] = AM_ViewProperty::makeFloat(kKeyboardV2PositionNames[i], &blackKeyPositions[i], 0, 1,
                                              defaults[i], 0.001f);
    if (n < capacity)
        out[n++] =
            AM_ViewProperty::makeFloat("velocityEffectOnAlpha", &velocityEffectOnAlpha, 0, 1, 0, 0.01f);
    return n;
}

void AM_View_KeyboardV2::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    for (int i = 0; i < 5; ++i)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", name,
                     kKeyboardV2PositionNames[i], static_cast<double>(blackKeyPositions[i]));
    std::fprintf(file, "\nPROPERTY control='%s' name='controlMode' id='0' value='%d'", name,
                 static_cast<int>(controlMode));
    // An unset or unusable fraction is not written; reading the script back then leaves the
    // built-in 0.65 in force.
    if (relHeightSeparation > 0.0f && relHeightSeparation < 1.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='RelHeightSeparation' id='0' value='%f'", name,
                     static_cast<double>(relHeightSeparation));
}

void AM_View_KeyboardV2::readProperty(const char* propertyName, int32_t id, const char* value) {
    const std::string_view key = propertyName ? propertyName : "";
    const float number = value ? std::strtof(value, nullptr) : 0.0f;
    // Script numbers are outside input: keep positions and fractions finite.
    const float finite = std::isfinite(number) ? number : 0.0f;
    for (int i = 0; i < 5; ++i)
        if (key == kKeyboardV2PositionNames[i]) blackKeyPositions[i] = finite;
    // The null check is needed here because strtol, unlike the number parsed above, is called on
    // the text directly.
    if (key == "controlMode" && value)
        controlMode = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    else if (key == "velocityEffectOnAlpha")
        velocityEffectOnAlpha = std::clamp(finite, 0.0f, 1.0f);
    else if (key == "RelHeightSeparation")
        relHeightSeparation = finite;
    // Positions and the height fraction feed the key edges, so the layout must be redone after
    // they are read and before the next click or paint.
    layoutGraphicKeys();
    invalidate();
    AM_ViewControl::readProperty(propertyName, id, value);
}
