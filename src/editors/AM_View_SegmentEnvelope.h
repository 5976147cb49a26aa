// The segment envelope editor ("SegmentEnvelope"): 32 slots in 8 groups of 4 from one binary block
// (SegmentEnvelopeData). Each active slot starts a segment with a wave type, two levels, a shape
// and a ratchet. A second SegmentEnvelope may serve as its magnifier: it shares this control's
// record, shows one group enlarged with its neighbours and follows the selection.
//
// Files: AM_View_SegmentEnvelope.cpp (record, ports, listeners, magnifier, properties),
// AM_View_SegmentEnvelopeInput.cpp (hit tests, gestures, menus), AM_View_SegmentEnvelopePaint.cpp.
// Threads: editor thread only.
#pragma once

#include "editors/AM_SegmentEnvelopeData.h"
#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_ViewProperty.h"

class AM_View_SegmentEnvelope : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "SegmentEnvelope";
    enum Tool : int32_t {
        kNoTool = 0,
        kStartLevel = 1,
        kEndLevel = 2,
        kTypeTool = 4,
        kShapeTool = 5,
        kRatchetTool = 6,
        kSelectTool = 7
    };
    enum Profile : int32_t { kSelectOnly = 0, kLevelSelect, kHoverTools, kMouseAll, kMouseMenu };
    enum Colour : int {
        kBackground,
        kBorder,
        kSeglineLeft,
        kSeglineRight,
        kLine,
        kLineSelected,
        kFill,
        kTool,
        kToolSelected,
        kColourCount
    };
    static constexpr uint32_t kEditOutlineColour = 0xcc00ccaa;

    AM_View_SegmentEnvelope(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 256.0f, 64.0f});
    // Uncouples the magnifier and the magnified control, so neither keeps a pointer to this one.
    ~AM_View_SegmentEnvelope() override;
    const char* getTypeName() const override { return kTypeName; }

    void setPortValue(int32_t port, const void* value) override;
    void listenerValueChanged(int n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void endParameterGesture() override;
    bool mouseEntered(float x, float y) override;
    void mouseMoved(float x, float y) override;
    void mouseExited() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- own operations ----
    void setMagnifyStep(AM_View_SegmentEnvelope* source, int step);
    void setMagnifier(AM_View_SegmentEnvelope* other);
    AM_Rect segmentRect(int slot) const;
    int hitTestSegment(AM_Point p, bool bothAxes) const;
    int hitTestTool(AM_Point p, int slot) const;
    void applyUsageProfile();
    void updateListeners();
    void publish();

    SegmentEnvelopeData& record() { return *data; }
    const SegmentEnvelopeData& record() const { return *data; }
    int getSelectedSegment() const { return selectedSegment; }
    int getHoveredSegment() const { return hoveredSegment; }
    int getMagnifyStep() const { return magnifyStep; }
    int32_t getDragTool() const { return dragTool; }
    AM_View_SegmentEnvelope* getMagnifier() const { return magnifier; }
    AM_View_SegmentEnvelope* getMagnifySource() const { return magnifySource; }

    // Switches the usage profile sets.
    struct Switches {
        bool hoverHighlight, levelHandles, shapeTools, levelsFollow, bodyShapeDrag, rightTypeMenu,
            wheelRatchet, rightDragRatchet, wheelWaveType;
        bool operator==(const Switches&) const = default;
    };
    static Switches switchesOf(int32_t profile);
    const Switches& getSwitches() const { return switches; }

    int32_t usageProfile = kHoverTools;
    float handleWidth = 20.0f, handleHeight = 10.0f, toolSize = 10.0f, magnifyInset = 40.0f,
          hexagonClip = 0.0f;

private:
    bool portBound() const { return ports[0].parameter != nullptr; }
    void redrawCoupled();
    float sw() const;
    float x0() const;
    int segmentAt(float x) const;
    void pressMagnified(int seg);

    SegmentEnvelopeData own;
    SegmentEnvelopeData* data = &own;
    int selectedSegment = -1, hoveredSegment = -1, pressedSegment = -1;
    int32_t hoveredTool = kNoTool, dragTool = kNoTool;
    int magnifyStep = -1;
    AM_View_SegmentEnvelope* magnifier = nullptr;
    AM_View_SegmentEnvelope* magnifySource = nullptr;
    Switches switches{};
    AM_Point press{};
    float startValue = 0.0f;
    bool followPointer = false, inverted = false, guard = false;
};
