// The on-screen keyboard ("Keyboard"): 61 keys from note 36, drawn as lines over a background
// (black keys filled in the BlackKeys colour when it is set), with the notes the engine holds shown
// by their key graphics or, without one, in the Value colour. A click sends a note and a velocity
// through two integer ports (the voice circuit's "InternalKey" / "InternalVel" parameters); the
// keyboard latches, so a note sounds until it or another key is clicked.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

// Key counts and note numbers shared by both keyboards.
namespace AM_KeyboardKeys {
constexpr int32_t kFirstNote = 36;
constexpr int32_t kPressedBytes = 16;
struct Counts {
    int32_t octaves, whites, blacks;
};
Counts countKeys(int32_t keys);
int32_t whiteSemitone(int32_t index); // 0..6 -> C, D, E, F, G, A, B
bool isBlack(int32_t semitone);
// Left of a semitone's key in white-key widths (black keys: the white key they sit on).
int32_t whiteSlot(int32_t semitone);
bool held(const uint8_t (&pressed)[kPressedBytes], int32_t note);
} // namespace AM_KeyboardKeys

class AM_View_Keyboard : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Keyboard";
    enum Port { kKeyMeter = 0, kVelMeter, kInternalKey, kInternalVel, kKeyPressed };

    explicit AM_View_Keyboard(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 720.0f, 108.0f});
    const char* getTypeName() const override { return kTypeName; }

    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override { mouseDown(x, y, modifiers); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void timer() override;
    // The held notes and meters are the engine's: a set (a key played here) or a block moves them.
    bool timerFollowsEngine() const override { return true; }
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void boundsChanged() override { layoutKeys(); }

    // The note and velocity a click at (dx, dy) inside the bounds sends; velocity 1..127.
    void noteAt(float dx, float dy, int32_t& note, int32_t& velocity) const;
    float getWhiteKeyWidth() const { return whiteKeyWidth; }
    float getOctaveWidth() const { return octaveWidth; }
    float getBlackKeyHeight() const { return blackKeyHeight; }
    float getKeyEdge(int i) const { return keyEdges[i]; }
    int32_t getNumKeys() const { return numKeys; }
    bool isHeld(int32_t note) const { return AM_KeyboardKeys::held(pressed, note); }
    // Where a note's key lies (a white key's whole column, a black key's top part).
    AM_Rect keyRect(int32_t note) const;

protected:
    // Protected for the graphic keyboard, which shares the ports and the timer.
    AM_View_Keyboard(AM_IViewMan* viewMan, const AM_Rect& rect, int portCount,
                     const AM_ViewPortDescriptor* ports, int colourCount, const char (*colourNames)[32]);
    void layoutKeys();
    // The held keys' and the black keys' colours under the key outlines.
    void paintKeyFills(AM_Context& context);
    // Sends a note through the key and velocity ports.
    void sendNote(int32_t note, int32_t velocity);

    float keyMeter = 60.0f;
    float velMeter = 64.0f;
    float internalKey = 0.0f;
    float internalVel = 0.0f;
    int32_t numKeys = 61;
    float whiteKeyWidth = 0.0f;
    float blackKeyWidth = 0.0f;
    float octaveWidth = 0.0f;
    float keyEdges[12] = {};
    int32_t whiteKeyCount = 0, blackKeyCount = 0, octaveCount = 0;
    float blackKeyHeight = 0.0f;
    uint8_t pressed[AM_KeyboardKeys::kPressedBytes] = {};
};
