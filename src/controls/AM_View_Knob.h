// The knob ("Knob"): one float parameter as a position on a 300-degree sweep, edited by vertical
// drag, by a click on the ring around it, by the wheel, and reset by double-click or Control-click.
// An optional integer "Menu" port turns it into a selector: its value names form the knob's menu
// and a child label shows the current name; a name "none" parks the knob at its default. As a
// modulation client it shows a connected modulation's depth as a ring and edits it on its spot.
//
// Files: AM_View_Knob.cpp (ports, gestures, menus, script), AM_View_KnobPaint.cpp (painting).
// Threads: editor thread only.
#pragma once

#include "controls/AM_RotaryShared.h"
#include "controls/AM_View_ModClient.h"
#include "graphics/AM_Point.h"

#include <array>
#include <vector>

class AM_View_Knob : public AM_View_ModClient {
public:
    static constexpr const char* kTypeName = "Knob";
    enum Graphic : int { kBackground = 0, kForeground = 1, kPointer = 2 };
    enum Port : int { kValuePort = 0, kMenuPort = 1 };
    static constexpr int kNameLength = 32;
    // The modulation ring is drawn through a fixed buffer; wider rings spread their points.
    static constexpr int kRingPoints = 200;
    // Menu items: kind 5 carries a value name's index (run time) or an edit item's code.
    static constexpr uint32_t kKindItem = 5, kKindFormatter = 16;
    enum EditCode : uint32_t {
        kCodeTouchSelect = 1,
        kCodeToCustomScale,
        kCodeToCustomSnap,
        kCodeToQuantise,
        kCodeToModulo,
        kCodeToPointerRadius,
        kCodeToPointerSize
    };
    static constexpr uint32_t kShift = 1, kContextClick = 2, kControlKey = 4;

    explicit AM_View_Knob(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 48.0f, 48.0f});
    ~AM_View_Knob() override;
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; } // the MIDI-learn overlay takes it

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool mouseEntered(float x, float y) override;
    bool needsValuesWhileHidden() const override { return false; }
    void endParameterGesture() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    bool canTakeMouseWheel() override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    using AM_ViewControl::addChild;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void collectLearnableParameters(std::vector<const ParameterInfo*>& list) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void drawModulation(AM_Context& context, float depth, int flags, AM_Colour* colour,
                        AM_Colour* highlight) override;

    // The depth ring (depth in percent of the range): the outer colour, then the inner at half width.
    virtual void paintModulationRing(AM_Context& context, float depth, AM_Colour* outer, AM_Colour* inner);
    // Sends message 29 with the "Source" of a modulation mapper ("MM") module the parameter belongs to.
    virtual void selectModulationSource();
    // The knob value the angle of the point gives; the value itself in the dead zone at the bottom.
    virtual float valueFromAngle(float x, float y);

    // The drag factor a range gives (comparisons strict).
    static float dragFactorFor(float range);
    // Degrees of a point offset on the sweep: 0 is 30 degrees left of straight down, 300 as far right.
    static float sweepAngle(int dx, int dy);
    // The drawn position 0..1 of the current value.
    float drawnPosition() const;
    // The pointer square's centre and side for a position.
    AM_Rect pointerRect(float position) const;
    // The polyline of the depth ring; n points (0 when nothing is drawn), never more than the buffer.
    int ringPoints(float depth, std::array<AM_Point, kRingPoints>& out) const;

    float getValue() const { return value; }
    using AM_ViewControl::getValue;
    float getDragFactor() const { return dragFactor; }
    bool isFine() const { return fine; }
    bool isMenuValueValid() const { return menuValueValid; }
    static bool isAngleMode() { return angleMode; }
    int32_t getSnapHoldCount() const { return snapHoldCount; }
    const char* menuName(int index) const;
    int menuNameCount() const { return static_cast<int>(menuNames.size()); }

    float customScale = 0.0f, customSnap = 0.0f, radialExtent = 0.0f, quantiseStep = 0.0f;
    bool useModulo = false;
    int32_t normedMouseTravel = 0;
    float pointerSize = 10.0f, pointerRadius = 50.0f;
    int32_t foreGroundBlend = 0, pointerBlend = 0;
    bool pointerNeedsRotation = true, backgroundNeedsValue = false, touchSelect = true;
    float matrixRingRadius = 95.0f, matrixRingWidth = 4.0f;

protected:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    void setKnobValue(float v) { setPortValueFromNormalized(kValuePort, &v); }
    void dragTo(float x, float y);
    void openContextMenu(float x, float y);
    void openNamesMenu(float x, float y);
    void showChildName();
    const char* currentMenuName() const;
    // The editor's root view height; 0 without one.
    float rootViewHeight() const;

    float minimum = 0.0f, maximum = 100.0f, defaultValue = 50.0f;
    float value = 50.0f;
    float menuMinimum = 0.0f, menuMaximum = 16.0f, menuDefault = 0.0f, menuValue = 0.0f;
    AM_ValueNameTable menuNames;
    bool menuValueValid = true;
    float startValue = 0.0f;
    AM_Point pressPoint, lastPoint;
    float dragFactor = 1.0f;
    bool fine = false;
    int32_t snapHoldCount = 0;
    bool dragging = false;
    // The current wheel gesture already has its undo record.
    bool wheelUndoOpen = false;

    // Shared by every knob: the press set the value from the angle, the drags follow the angle.
    static bool angleMode;
};
