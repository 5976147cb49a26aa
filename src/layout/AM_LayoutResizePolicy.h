// The resize wishes a control offers the layouter that holds it: per direction a type (0 "Fixed":
// the layouter keeps the control's size, 1 "Flexible": the layouter sets it) and a weight (100 is
// neutral; only the ratios between flexible siblings matter).
#pragma once

#include "guibase/AM_ViewProperty.h"

#include <cstdint>

namespace AM_Layout {

class ResizePolicy {
public:
    virtual ~ResizePolicy() = default;
    virtual int getResizeTypeH() const = 0;
    virtual int getResizeTypeV() const = 0;
    virtual float getWeightH() const = 0;
    virtual float getWeightV() const = 0;
    virtual void setResizeTypeH(int type) = 0;
    virtual void setResizeTypeV(int type) = 0;
    virtual void setWeightH(float weight) = 0;
    virtual void setWeightV(float weight) = 0;
};

// The policy as four stored settings, mixed into the controls that carry one.
class ResizeSetable : public ResizePolicy {
public:
    enum : int32_t { kFixed = 0, kFlexible = 1 };
    // The inspector records the policy appends after a control's own.
    static constexpr int kPropertyCount = 4;

    ResizeSetable() = default;
    ResizeSetable(int typeH, int typeV, float weightH, float weightV)
        : resizeTypeH_(typeH), resizeTypeV_(typeV), weightH_(weightH), weightV_(weightV) {}

    int getResizeTypeH() const override { return resizeTypeH_; }
    int getResizeTypeV() const override { return resizeTypeV_; }
    float getWeightH() const override { return weightH_; }
    float getWeightV() const override { return weightV_; }
    void setResizeTypeH(int type) override { resizeTypeH_ = type; }
    void setResizeTypeV(int type) override { resizeTypeV_ = type; }
    void setWeightH(float weight) override { weightH_ = weight; }
    void setWeightV(float weight) override { weightV_ = weight; }

    // Fills out with "Resize Type H", "Resize Type V", "Weight H" and "Weight V" (room for
    // kPropertyCount records) bound to this policy's fields; answers how many it added.
    int describeProperties(AM_ViewProperty* out);

private:
    int32_t resizeTypeH_ = kFixed;
    int32_t resizeTypeV_ = kFixed;
    float weightH_ = 100.0f;
    float weightV_ = 100.0f;
};

} // namespace AM_Layout
