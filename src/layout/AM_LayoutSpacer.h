// The spacer: a plain control that takes room inside a stack (with a flexible resize type it soaks
// up the free space) and draws an optional separator line. Not a layouter.
#pragma once

#include "gui/AM_ViewControl.h"
#include "layout/AM_LayoutResizePolicy.h"

namespace AM_Layout {

class Spacer : public AM_ViewControl, public ResizeSetable {
public:
    static constexpr const char* kTypeName = "Layout-Spacer";
    static constexpr int kOwnPropertyCount = 2;

    Spacer(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 10.0f, 10.0f});
    const char* getTypeName() const override { return kTypeName; }

    // Slot 0 "Background" filled, slot 1 "Line" one line of the line size across the longer side.
    void paint(AM_Context& context) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;

    int describeProperties(AM_ViewProperty* out, int capacity);
    int listProperties(AM_ViewProperty* out, int capacity) override {
        return describeProperties(out, capacity);
    }

    float getLineSize() const { return lineSize; }
    void setLineSize(float value) { lineSize = value; }
    int32_t getLineAlign() const { return lineAlign; }
    void setLineAlign(int32_t value) { lineAlign = value; }

private:
    float lineSize = 1.0f;
    int32_t lineAlign = 1;
};

} // namespace AM_Layout
