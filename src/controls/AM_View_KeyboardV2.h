// The graphic keyboard ("KeyboardV2"): key sizes and the number of keys come from the skin's key
// images, held notes show their key image (optionally fading with velocity). It plays while the
// button is held (or latches), glides across keys while dragging, and, bound to a scale parameter,
// shows one dot per semitone on the lowest octave to pick the notes of a scale.
//
// Threads: editor thread only.
#pragma once

#include "controls/AM_View_Keyboard.h"

class AM_View_KeyboardV2 : public AM_View_Keyboard {
public:
    static constexpr const char* kTypeName = "KeyboardV2";
    enum PortV2 { kQuantizeBits = 5, kParameterMode = 6 };
    static constexpr int32_t kTopNote = 127;

    explicit AM_View_KeyboardV2(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 720.0f, 108.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override { mouseDown(x, y, modifiers); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void paintLockedMark(AM_Context& context, const AM_Rect& rect) override;
    void boundsChanged() override { layoutGraphicKeys(); }
    // The key images measure the keys.
    void setGraphic(AM_Graphic* graphic, int n) override {
        AM_View_Keyboard::setGraphic(graphic, n);
        layoutGraphicKeys();
    }
    void setGraphicByName(AM_Graphic* graphic, const char* slotName) override {
        AM_View_Keyboard::setGraphicByName(graphic, slotName);
        layoutGraphicKeys();
    }
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    int32_t noteAtPoint(float dx, float dy) const;
    int32_t velocityAt(float dy, int32_t note) const;
    void layoutGraphicKeys();
    void applyScale(int32_t k, int32_t root);
    uint32_t getNotesSet() const { return notesSet; }
    int32_t getControlMode() const { return controlMode; }
    void setControlMode(int32_t mode) { controlMode = mode; }
    int32_t getWhitesInGraphic() const { return whitesInGraphic; }
    float getNoteVelocity(int32_t note) const {
        return note >= 0 && note <= kTopNote ? noteVelocity[note] : 0.0f;
    }
    const AM_Rect& getDotRect(int s) const { return dotRects[s]; }
    bool areScaleDotsShown() const { return scaleDotsShown; }
    float getBlackKeyPosition(int i) const { return blackKeyPositions[i]; }
    float getVelocityEffectOnAlpha() const { return velocityEffectOnAlpha; }

private:
    float keyWidth(int32_t semitone) const;
    int32_t parameterMode();
    void sendKey(int32_t note, int32_t velocity);
    void setNotesSet(uint32_t set);
    void showDotMenu(float x, float y);

    float relHeightSeparation = 0.0f;
    uint8_t allPressed[AM_KeyboardKeys::kPressedBytes];
    float scale = 1.0f;
    int32_t whitesInGraphic = 0;
    float blackKeyPositions[5] = {0.13f, 0.30f, 0.55f, 0.71f, 0.87f};
    int32_t controlMode = 1;
    float noteVelocity[kTopNote + 1] = {};
    float velocityEffectOnAlpha = 0.0f;
    bool scaleDotsShown = false;
    uint32_t notesSet = 0xFF5u;
    AM_Rect dotRects[12] = {};
    int32_t dotIndex = -1;
};
