// The stack layout: lines its visible children up top to bottom (or left to right), shares the
// free length among the flexible ones by weight and places each across by its align code.
#pragma once

#include "layout/AM_LayoutBase.h"
#include "layout/AM_LayoutResizePolicy.h"

namespace AM_Layout {

class Stack : public Base, public ResizeSetable {
public:
    static constexpr const char* kTypeName = "Layout-Stack";
    enum : int32_t { kVertical = 0, kHorizontal = 1 };
    enum : int32_t { kAlignMin = 0, kAlignCenter = 1, kAlignMax = 2 };
    static constexpr int kOwnPropertyCount = 5;

    // What a pass reads of the stack, in the order the distribution takes them.
    struct Parameters {
        float marginH = 0.0f;
        float marginV = 0.0f;
        float spacing = 0.0f;
        int32_t align = kAlignCenter;
    };

    Stack(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 100.0f, 100.0f});
    const char* getTypeName() const override { return kTypeName; }

    void doLayout() override;
    // Re-places at the current sizes: 0 without a visible child, else the content end.
    float measure() override;

    // Share the free space among the flexible children, then place; answer the content end.
    static float distributeVertical(AM_ViewControl* first, int visibleCount, const AM_Rect& bounds,
                                    const Parameters& p);
    static float distributeHorizontal(AM_ViewControl* first, int visibleCount, const AM_Rect& bounds,
                                      const Parameters& p);
    // Place at the current sizes; answer the content end.
    static float placeVertical(AM_ViewControl* first, const AM_Rect& bounds, const Parameters& p);
    static float placeHorizontal(AM_ViewControl* first, const AM_Rect& bounds, const Parameters& p);

    void paint(AM_Context& context) override;
    AM_Colour* getColourSlot(int n) const { return getColour(n); }
    AM_Graphic* getGraphicSlot(int n) const { return getGraphic(n); }

    // Inspector: the five stack settings, then the four resize entries.
    int describeProperties(AM_ViewProperty* out, int capacity);
    int listProperties(AM_ViewProperty* out, int capacity) override {
        return describeProperties(out, capacity);
    }

    int32_t getOrientation() const { return orientation; }
    void setOrientation(int32_t value) { orientation = value; }
    int32_t getAlign() const { return align; }
    void setAlign(int32_t value) { align = value; }
    void setSpacing(float value) { spacing = value; }
    void setMargins(float h, float v) { marginH = h, marginV = v; }
    bool getSizeToContent() const { return sizeToContent; }
    // Not a script property: the code that builds a stack sets it.
    void setSizeToContent(bool on) { sizeToContent = on; }
    Parameters parameters() const { return {marginH, marginV, spacing, align}; }

private:
    int32_t orientation = kVertical;
    int32_t align = kAlignCenter;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float spacing = 0.0f;
    bool sizeToContent = false;
};

// Paints what stack and line flow share: graphic slot 0, colour slot 0 filled, colour slot 1
// stroked 2 wide.
void paintLayoutBackground(AM_ViewControl& layout, AM_Context& context);

} // namespace AM_Layout
