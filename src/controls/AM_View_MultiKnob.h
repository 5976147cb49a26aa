// The multi-knob ("MultiKnob"): a main knob ("Value") with two bipolar auxiliary values ("Aux1"
// left, "Aux2" right) drawn as coloured ring sectors around it, each with an optional integer menu
// port whose value names are offered in a popup; the names of the two auxiliary menus are printed
// under the knob. Its drag follows the knob's arithmetic with a range factor of its own.
//
// Threads: editor thread only.
#pragma once

#include "controls/AM_RotaryShared.h"
#include "gui/AM_ViewControl.h"

class AM_View_MultiKnob : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiKnob";
    enum Port : int { kValue = 0, kMenu = 1, kAux1 = 2, kMenu1 = 3, kAux2 = 4, kMenu2 = 5, kPortCount = 6 };
    enum Colour : int { kPositive = 0, kNegative = 1, kLabel = 2 };
    enum Graphic : int { kBackground = 0, kForeground = 1 };
    static constexpr int kNameLength = 32;
    // Names menus use the codes below the two learn items.
    static constexpr uint32_t kKindItem = 5, kCodeLearn = 200, kCodeUnlearn = 201;
    static constexpr int kMaxMenuNames = 200;
    static constexpr uint32_t kCodeTouchSelect = 1;
    // The strip at the bottom where a press opens a menu.
    static constexpr float kMenuStrip = 12.0f;
    static constexpr uint32_t kShift = 1, kContextClick = 2, kControlKey = 4;

    explicit AM_View_MultiKnob(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 48.0f, 48.0f});
    ~AM_View_MultiKnob() override;
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    using AM_ViewControl::addChild;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // The drag factor the main range gives (large ranges stay at 4).
    static float dragFactorFor(float range);
    // The degrees of an auxiliary sector (Aux1 or Aux2); false when it is empty.
    bool sectorOf(int port, float& start, float& end, bool& positive) const;

    float portValue(int port) const { return value[port]; }
    float getDragFactor() const { return dragFactor; }
    int getActivePort() const { return activePort; }
    const char* nameOf(int port, int index) const;

    bool touchSelect = true;
    int32_t textAlignment = 1, textVAlignment = 1;
    float textSize = 9.0f, textVOffset = -2.0f;

private:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    void openMenu(float x, float y);
    void dragTo(float x, float y);
    // The table of a menu port (1, 3 or 5).
    AM_ValueNameTable& namesOf(int port) { return names[port / 2]; }

    float minimum[kPortCount] = {-100, 0, -100, 0, -100, 0};
    float maximum[kPortCount] = {100, 0, 100, 0, 100, 0};
    float defaultValue[kPortCount] = {};
    float value[kPortCount] = {};
    AM_ValueNameTable names[3];
    int activePort = kValue;
    float startValue = 0.0f;
    float downX = 0.0f, downY = 0.0f, lastX = 0.0f, lastY = 0.0f;
    float dragFactor = 1.0f;
    bool fine = false;
    bool dragging = false;
};
