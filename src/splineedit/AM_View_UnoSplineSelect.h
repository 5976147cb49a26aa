// The curve list selector ("UnoSplineSelect"): the row of curves of an unordered-spline module along
// its morph axis (0..100), with a small preview of each. A click chooses the curve to edit (the
// editing bit of the position table, sent at once); a drag moves it along the axis, pushing the
// curves it meets to the side it came from; the context menu adds, removes, spreads and reverses
// curves. The previews are fetched one curve parameter at a time through port 2, which the control
// rebinds. It shares the module descriptor and the position table with the curve editor and never
// calls it. Editor thread only.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"
#include "spline/UnoSplineArray.h"
#include "splineedit/AM_UnorderedSplineEditorFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AM_Menu {
class Menu;
}

class AM_View_UnoSplineSelect : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "UnoSplineSelect";
    static constexpr int kSlotCount = 32;
    enum : int { kPortDescriptor = 0, kPortPositions = 1, kPortRenderCurve = 2 };
    static constexpr uint32_t kRightButton = 2;
    // Position-table state bits.
    static constexpr uint32_t kSlotUsed = 1, kSlotEditing = 2;
    static constexpr uint32_t kDescriptorTag = ModuleDescriptor::kTag;

    // The wire formats shared with the curve editor.
    using Descriptor = ModuleDescriptor;
    using Entry = CurvePosition;

    explicit AM_View_UnoSplineSelect(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 16.0f});
    ~AM_View_UnoSplineSelect() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- AM_ViewControl ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void setPortValue(int32_t port, const void* value) override;
    void timer() override;
    void paint(AM_Context& context) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseMoved(float x, float y) override;
    void mouseExited() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;

    // ---- the selector's own operations ----
    // The payload of a port (the bound parameter's block, or a whole record of the port's kind).
    void setParameterValue(int port, const void* payload);
    // Binds port 2 to the slot's curve parameter; false when the slot has none.
    bool fetchCurve(int slot);
    // The used slot nearest the point (box centres, or connectors when not boxesOnly), or -1.
    int hitTest(const AM_Point& point, bool boxesOnly) const;
    void layoutPreviews(float x, float y, float w, float h);
    void drawPreview(AM_Context& context, int slot);
    // Builds the menu and shows it (openMenu); answers what showing answered.
    bool showSelectorMenu(const AM_Point& point, uint32_t flags, int slot);
    AM_Menu::Menu buildSelectorMenu(const AM_Point& point, int slot);
    // Used slots by position, ascending; equal positions keep slot order.
    std::vector<int> usedSlotsByPosition() const;
    // The curve as a polyline in curve units: curved segments sampled, then reduced at 0.002.
    static std::vector<AM_Point> buildPreviewPolyline(const UnoSpline::Array& curve);
    // Moves slot to value along the axis; the used slots it meets move on by direction, each at
    // most once per call (value < 0 puts the slot at 0 and pushes nothing).
    void place(int slot, int value, int direction);
    // Sends the position table to port 1 (and takes it back through setParameterValue).
    void sendPositions();
    // Axis and markers for the current bounds (paint does it too).
    void updateAxis();

    // ---- state, for the menu actions, tests and the benchmark ----
    const Descriptor& getDescriptor() const { return descriptor; }
    const Entry& getEntry(int slot) const { return Positions[slot]; }
    Entry& entry(int slot) { return Positions[slot]; }
    int getPositionCount() const { return positionCount; }
    int getSelected() const { return selected; }
    int getHover() const { return hover; }
    bool isHoveringBox() const { return hoveringBox; }
    int getRenderIndex() const { return renderIndex; }
    int getFetchCountdown() const { return fetchCountdown; }
    bool isDirty(int slot) const { return dirty[slot]; }
    std::size_t getPreviewCount() const { return previews.size(); }
    const std::vector<AM_Point>* getPreview(int slot) const;
    const AM_Rect& getBox(int slot) const { return boxes[slot]; }
    float getTargetX(int slot) const { return targetX[slot]; }
    float getTargetWidth(int slot) const { return targetWidth[slot]; }
    const AM_Point& getMarker(int slot) const { return markers[slot]; }
    AM_Point getAxisStart() const { return axisStart; }
    AM_Point getAxisEnd() const { return axisEnd; }
    int usedCount() const;

    // Layout constants.
    static constexpr float legendHeight = 10.0f, fontSize = 8.0f, axisBand = 20.0f, axisLineWidth = 2.0f;
    static constexpr float axisMargin = 50.0f, dotRadius = 4.0f, previewGap = 20.0f, connectorWidth = 2.0f;
    static constexpr float previewHeight = 50.0f, maxPreviewWidth = 100.0f, minPreviewWidth = 100.0f;
    static constexpr float hoverZoom = 1.1f, previewMarginX = 8.0f, previewMarginY = 8.0f;

protected:
    // Shows the menu through the view manager; a test rig keeps it instead.
    virtual bool openMenu(const AM_Point& point, uint32_t flags, AM_Menu::Menu&& menu);

private:
    void takePositions(const void* payload);
    void takeRenderCurve(const void* payload);
    void keepFillingPastRefusedCurve();
    void setEditingSlot(int slot);
    // Bytes a payload of the port may hold: the bound parameter's size, else whole.
    std::size_t payloadCapacity(int port, std::size_t whole) const;
    int axisValueAt(float x) const;
    // Slots the control looks at: the table's entries, and always slots 0 and 1.
    int slotLimit() const;
    void placeOnce(int slot, int value, int direction, bool* moved);
    void addCurveAt(float x);
    void removeCurve(int slot);
    void distributeEvenly();
    void reverseOrder();

    Descriptor descriptor = ModuleDescriptor::makeDefault();
    Entry Positions[kSlotCount] = {};
    int positionCount = kSlotCount;
    AM_Point markers[kSlotCount] = {};
    std::vector<std::vector<AM_Point>> previews;
    int fetchCountdown = 0;
    int renderIndex = -1;
    AM_Rect boxes[kSlotCount] = {};
    bool dirty[kSlotCount] = {};
    float targetX[kSlotCount] = {};
    float targetWidth[kSlotCount] = {};
    AM_Point axisStart{}, axisEnd{};
    int selected = -1;
    int hover = 0;
    float savedPositions[kSlotCount] = {};
    bool pressedOnBox = false;
    bool hoveringBox = false;
    UnoSpline::Array received;
    std::vector<uint8_t> sendBuffer;
};
