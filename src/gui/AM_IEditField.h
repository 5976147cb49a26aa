// An edit-mode field as a control's riders bind it: one row of the edit-mode panel that edits a
// property, a colour or graphic slot, a parameter port or the control's name. The edit-mode field
// (a layout control above the framework) implements it.
#pragma once

#include <cstdint>

class AM_ViewControl;
struct AM_ViewProperty;

class AM_IEditField {
public:
    virtual ~AM_IEditField() = default;
    virtual void bindProperty(AM_ViewControl* owner, const AM_ViewProperty& descriptor) = 0;
    virtual void bindColourSlot(AM_ViewControl* owner, int slot) = 0;
    virtual void bindGraphicSlot(AM_ViewControl* owner, int slot) = 0;
    virtual void bindParameterPort(AM_ViewControl* owner, int port) = 0;
    // An integer field of owner, minimum..maximum; valueNames: one 32-byte name per value, or nullptr.
    virtual void bindInteger(AM_ViewControl* owner, const char* label, int32_t* target,
                             const char (*valueNames)[32], int minimum, int maximum) = 0;
    // capacity: the buffer's size in bytes, NUL included.
    virtual void bindText(AM_ViewControl* owner, char* buffer, int capacity, const char* label) = 0;
    // Forgets owner and targets; the field keeps its mode but edits nothing.
    virtual void unbind() = 0;
};
