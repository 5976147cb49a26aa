// The undo records of controls: a parameter value (by record or through a control's port), the
// whole plug-in state with the current preset, a control's bounds, and a control's removal.
// Each is made before the change, captures the state after it when the manager commits the
// gesture, and answers whether anything changed.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "guibase/AM_UndoObject.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_IViewMan;
class AM_ViewControl;
struct ParameterInfo;

// A parameter's value: a float for numeric kinds, a copy of maxValue bytes for text kinds.
class AM_ViewControl_ParameterUndo : public AM_UndoObject {
public:
    AM_ViewControl_ParameterUndo(AM_IViewMan* viewMan, const char* title, const ParameterInfo* parameter,
                                 AM_ViewControl* control);
    bool capture() override;
    void undo() override;
    void redo() override;

protected:
    AM_ViewControl_ParameterUndo(AM_IViewMan* viewMan, const char* title, AM_ViewControl* control);
    // The parameter acted on; the port record asks its control's port every time.
    virtual const ParameterInfo* target() const { return parameter; }
    // The value after the change: the plug-in's in the base.
    virtual float capturedValue(const ParameterInfo& info);
    void takeOld();
    void apply(bool useNew);

    AM_IViewMan* manager = nullptr;
    const ParameterInfo* parameter = nullptr;
    AM_ViewControl* control = nullptr;
    float oldValue = 0.0f, newValue = 0.0f;
    std::vector<char> oldData, newData; // text kinds only
    bool hasNewData = false;
};

// The same through a control's port: always the parameter bound to the port now; the value after
// the change is what the control last stored in the port.
class AM_ViewControl_ParameterUndoPort : public AM_ViewControl_ParameterUndo {
public:
    AM_ViewControl_ParameterUndoPort(AM_IViewMan* viewMan, int port, AM_ViewControl* control);

protected:
    const ParameterInfo* target() const override;
    float capturedValue(const ParameterInfo& info) override;

private:
    int port = 0;
};

// The whole state of the "Presets" list's plug-in with its current preset name and extension.
class AM_ViewControl_StateUndo : public AM_UndoObject {
public:
    AM_ViewControl_StateUndo(AM_IViewMan* viewMan, AM_ViewControl* control);
    bool capture() override;
    void undo() override;
    void redo() override;

    struct Snapshot {
        std::vector<char> state;
        std::string presetName, presetExtension;
    };
    const Snapshot& getOld() const { return oldSnapshot; }

private:
    Snapshot take();
    void restore(const Snapshot& snapshot);

    AM_IViewMan* manager = nullptr;
    Snapshot oldSnapshot, newSnapshot;
};

class AM_ViewControl_BoundsUndo : public AM_UndoObject {
public:
    enum Kind : int32_t { kMove = 0, kResize = 1 };
    AM_ViewControl_BoundsUndo(AM_ViewControl* control, const char* title, Kind kind);
    bool capture() override;
    void undo() override;
    void redo() override;

private:
    void restore(const AM_Rect& to);

    AM_ViewControl* control = nullptr;
    AM_Rect oldBounds, newBounds;
    Kind kind = kMove;
};

// The removal of a control: capture and redo unlink and dispose it, undo puts it back after the
// same previous sibling. While the removal is in effect the record owns the control.
class AM_ViewControl_DeleteUndo : public AM_UndoObject {
public:
    AM_ViewControl_DeleteUndo(const char* title, AM_ViewControl* control, AM_ViewControl* parent,
                              AM_ViewControl* previous);
    ~AM_ViewControl_DeleteUndo() override;
    bool capture() override;
    void undo() override;
    void redo() override;

private:
    void remove();

    AM_ViewControl* control = nullptr;
    AM_ViewControl* parent = nullptr;
    AM_ViewControl* previous = nullptr;
    bool removed = false;
};
