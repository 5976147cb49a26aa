// The line-flow layout: flows its children left to right into lines of one fixed height, wrapping
// when a line is full, and takes the height of the lines it needs. In mode "pairs" each child stays
// on one line with its next sibling (a caption and its control).
#pragma once

#include "layout/AM_LayoutBase.h"
#include "layout/AM_LayoutResizePolicy.h"

namespace AM_Layout {

class LineFlow : public Base, public ResizeSetable {
public:
    static constexpr const char* kTypeName = "Layout-LineFlow";
    enum : int32_t { kModeNone = 0, kModePairs = 1 };
    static constexpr int kOwnPropertyCount = 7;

    LineFlow(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 100.0f, 100.0f});
    const char* getTypeName() const override { return kTypeName; }

    void doLayout() override;
    // The line flow's measure: shifts the whole block of children to start at the margins.
    float measure() override {
        applyMargins();
        return bounds.y + bounds.height;
    }
    void applyMargins();

    // Fill and place one line from first at y; answer the first child of the next line, or
    // nothing when every child is placed.
    AM_ViewControl* layoutLine(AM_ViewControl* first, float y);
    AM_ViewControl* layoutLineMode1(AM_ViewControl* first, float y);

    void paint(AM_Context& context) override;

    int describeProperties(AM_ViewProperty* out, int capacity);
    int listProperties(AM_ViewProperty* out, int capacity) override {
        return describeProperties(out, capacity);
    }

    void setLineHeight(float value) { lineHeight = value; }
    float getLineHeight() const { return lineHeight; }
    void setItemSpacing(float value) { itemSpacing = value; }
    void setMargins(float h, float v) { marginH = h, marginV = v; }
    void setMode(int32_t value) { mode = value; }
    void setAlignLine(int32_t value) { alignLine = value; }
    void setAlignItem(int32_t value) { alignItem = value; }

private:
    float lineStart(float used) const;
    float itemY(float lineY, float height) const;

    float lineHeight = 16.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float itemSpacing = 0.0f;
    int32_t mode = kModeNone;
    int32_t alignLine = 1;
    int32_t alignItem = 1;
};

} // namespace AM_Layout
