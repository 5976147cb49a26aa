// A control's port as the view interface sees it: the static descriptor of the port, the record the
// control owns for it, and the two calls the view interface makes on the owning control when the
// parameter behind the port changes. The control base implements AM_IPortOwner.
#pragma once

#include <cstdint>

class AM_ValueToStringObject;
struct ParameterInfo;

// One per port, in the control type's static table; kept by reference.
struct AM_ViewPortDescriptor {
    std::int32_t index = 0; // the port's position in its control; handed back on every update
    char name[32] = {};
    std::int32_t acceptedTypeCount = 0;
    const std::int32_t* acceptedTypes = nullptr;
};

// What the view interface calls on the control that owns a port. Editor thread only.
class AM_IPortOwner {
public:
    virtual ~AM_IPortOwner() = default;
    // The parameter behind port `port` changed; value points at a float for numeric kinds, at the
    // text for text kinds. The pointer is valid for the call only.
    virtual void setPortValue(std::int32_t port, const void* value) = 0;
    // Writes the value hint for a change made through this port.
    virtual void updateValueString(std::int32_t port, const void* value) = 0;
    // Whether a change must reach the owner at once: false for one that only draws the value and
    // is not shown; it is left out of the editor's idle sweep and catches up when shown.
    virtual bool wantsValuesNow() const { return true; }
};

// Owned by the control, one per port. Bound exactly while parameter is set; the view interface's
// connection table then holds the record's address.
struct AM_ViewPort {
    const AM_ViewPortDescriptor* descriptor = nullptr;
    AM_IPortOwner* owner = nullptr;
    const ParameterInfo* parameter = nullptr;
    std::int32_t indexOffset = 0;
    std::int32_t listenerCount = 0;
    AM_ValueToStringObject* formatter = nullptr;
    float value = 0.0f;
};
