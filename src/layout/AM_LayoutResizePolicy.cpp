// The properties of a control's resize wishes: the horizontal and vertical resize type and weight.
#include "layout/AM_LayoutResizePolicy.h"

namespace AM_Layout {
namespace {

constexpr char kResizeTypeNames[][AM_ViewProperty::kChoiceNameSize] = {"Fixed", "Flexible", ""};

} // namespace

int ResizeSetable::describeProperties(AM_ViewProperty* out) {
    out[0] = AM_ViewProperty::makeInt("Resize Type H", &resizeTypeH_, 0.0f, 1.0f, 0.0f, kResizeTypeNames);
    out[1] = AM_ViewProperty::makeInt("Resize Type V", &resizeTypeV_, 0.0f, 1.0f, 0.0f, kResizeTypeNames);
    out[2] = AM_ViewProperty::makeFloat("Weight H", &weightH_, 1.0f, 1000.0f, 100.0f, 1.0f);
    out[3] = AM_ViewProperty::makeFloat("Weight V", &weightV_, 1.0f, 1000.0f, 100.0f, 1.0f);
    return kPropertyCount;
}

} // namespace AM_Layout
