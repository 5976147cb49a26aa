// The undo records of controls: parameter values (by record or by port), the plug-in state with its
// preset, control bounds and control removal, each capturing, undoing and redoing.
#include "gui/AM_ViewControlUndo.h"

#include "engine/AM_IEditorEngine.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_IViewMan.h"
#include "params/ParameterInfo.h"

#include <cstring>
#include <exception>

namespace {

// This test decides how a value is kept: a complex kind as a block of bytes, any other as one
// float.
bool isTextKind(const ParameterInfo& info) {
    return AM_ParamKind::kindOf(info.type) == AM_ParamKind::kComplex;
}

// For text kinds maxValue is the capacity in bytes, so 64.0 gives 64. Anything below 1 gives 0,
// which also keeps a negative float from being converted to an unsigned size.
std::size_t dataSize(const ParameterInfo& info) {
    return info.maxValue >= 1.0f ? static_cast<std::size_t>(info.maxValue) : 0;
}

AM_View_Interface* interfaceOf(AM_IViewMan* manager) {
    return manager ? manager->getViewInterface() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- parameter

AM_ViewControl_ParameterUndo::AM_ViewControl_ParameterUndo(AM_IViewMan* viewMan, const char* title,
                                                           const ParameterInfo* info, AM_ViewControl* owner)
    : AM_UndoObject(title), manager(viewMan), parameter(info), control(owner) {
    // Inside this constructor target() resolves to the base version, which returns the record set
    // in the initializer list above.
    takeOld();
}

// This form leaves the old value unread, because an override of target() in a derived class cannot
// be reached from here. The derived constructor has to call takeOld() itself.
AM_ViewControl_ParameterUndo::AM_ViewControl_ParameterUndo(AM_IViewMan* viewMan, const char* title,
                                                           AM_ViewControl* owner)
    : AM_UndoObject(title), manager(viewMan), control(owner) {}

// Must run before the parameter changes. Without a target, an interface or a current value,
// oldValue stays 0 and oldData stays empty.
void AM_ViewControl_ParameterUndo::takeOld() {
    const ParameterInfo* info = target();
    AM_View_Interface* vi = interfaceOf(manager);
    if (!info || !vi) return;
    const void* current = vi->getParameterValue(static_cast<int32_t>(info->ParamID));
    if (!current) return;
    if (isTextKind(*info)) {
        const auto* bytes = static_cast<const char*>(current);
        oldData.assign(bytes, bytes + dataSize(*info));
    } else {
        std::memcpy(&oldValue, current, sizeof oldValue);
    }
}

// If the plug-in gives no value, the old one is returned, so capture() finds no difference and
// reports no change.
float AM_ViewControl_ParameterUndo::capturedValue(const ParameterInfo& info) {
    AM_View_Interface* vi = interfaceOf(manager);
    const void* current = vi ? vi->getParameterValue(static_cast<int32_t>(info.ParamID)) : nullptr;
    float v = oldValue;
    if (current) std::memcpy(&v, current, sizeof v);
    return v;
}

bool AM_ViewControl_ParameterUndo::capture() {
    const ParameterInfo* info = target();
    if (!info) return false;
    if (isTextKind(*info)) {
        const std::size_t n = dataSize(*info);
        AM_View_Interface* vi = interfaceOf(manager);
        const void* current = vi ? vi->getParameterValue(static_cast<int32_t>(info->ParamID)) : nullptr;
        if (n == 0 || !current) return false;
        const auto* bytes = static_cast<const char*>(current);
        // The whole capacity is compared, not just the part before the terminator. If no old text
        // was taken, the sizes differ and this counts as a change.
        if (oldData.size() == n && std::memcmp(oldData.data(), bytes, n) == 0) return false;
        newData.assign(bytes, bytes + n);
        hasNewData = true;
        return true;
    }
    newValue = capturedValue(*info);
    return newValue != oldValue;
}

void AM_ViewControl_ParameterUndo::apply(bool useNew) {
    const ParameterInfo* info = target();
    AM_View_Interface* vi = interfaceOf(manager);
    if (!info || !vi) return;
    const int32_t id = static_cast<int32_t>(info->ParamID);
    if (isTextKind(*info)) {
        const std::vector<char>& data = useNew ? newData : oldData;
        // Empty data means that this side was never captured, so nothing is sent and the current
        // text stays.
        if (data.empty()) return;
        // The text travels with its terminator even when the copy filled the whole capacity.
        std::vector<char> text(data);
        text.push_back('\0');
        vi->view_setParameter(id, text.data());
        return;
    }
    const float v = useNew ? newValue : oldValue;
    vi->view_setParameter(id, &v);
}

void AM_ViewControl_ParameterUndo::undo() {
    apply(false);
}
void AM_ViewControl_ParameterUndo::redo() {
    apply(true);
}

// ---------------------------------------------------------------- parameter through a port

AM_ViewControl_ParameterUndoPort::AM_ViewControl_ParameterUndoPort(AM_IViewMan* viewMan, int portIndex,
                                                                   AM_ViewControl* owner)
    : AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", owner), port(portIndex) {
    // The base part is complete and the port is set by now, so target() reaches the override below
    // and the old value is read from the parameter bound to this port.
    takeOld();
}

// A missing control, port or binding gives null, on which takeOld(), capture() and apply() all
// stop without touching anything.
const ParameterInfo* AM_ViewControl_ParameterUndoPort::target() const {
    AM_ViewPort* record = control ? control->getPort(port) : nullptr;
    return record ? record->parameter : nullptr;
}

// Used for numeric kinds only, since capture() reads text from the plug-in. The control must have
// stored the new value in its port before the capture, as applyEditedValue does by calling
// setPortValue ahead of addUndo.
float AM_ViewControl_ParameterUndoPort::capturedValue(const ParameterInfo&) {
    AM_ViewPort* record = control ? control->getPort(port) : nullptr;
    return record ? record->value : oldValue;
}

// ---------------------------------------------------------------- whole state

// The record restores the whole state: the control that asked for it plays no part.
AM_ViewControl_StateUndo::AM_ViewControl_StateUndo(AM_IViewMan* viewMan, AM_ViewControl* owner)
    : AM_UndoObject("preset"), manager(viewMan) {
    (void)owner;
    AM_printMessage("AM_ViewControl_StateUndo");
    if (manager) oldSnapshot = take();
}

// Without an interface the snapshot stays empty. restore() ignores such a snapshot and capture()
// answers false for it.
AM_ViewControl_StateUndo::Snapshot AM_ViewControl_StateUndo::take() {
    Snapshot snapshot;
    AM_View_Interface* vi = interfaceOf(manager);
    if (!vi) return snapshot;
    snapshot.state = vi->getStateInfo("Presets");
    if (AM_IModulePresetList* list = vi->findPresetList("Presets")) {
        // The list may return null for the name or the suffix, and a std::string must not be
        // assigned a null pointer.
        snapshot.presetName = list->getCurrentPresetName() ? list->getCurrentPresetName() : "";
        snapshot.presetExtension = list->getCurrentSuffix() ? list->getCurrentSuffix() : "";
    }
    return snapshot;
}

void AM_ViewControl_StateUndo::restore(const Snapshot& snapshot) {
    AM_View_Interface* vi = interfaceOf(manager);
    // An empty state stops the whole restore, so the preset name is not put back without the state
    // it belongs to. Past this line manager is known to be non-null, because the interface came
    // from it.
    if (!vi || snapshot.state.empty()) return;
    if (AM_IEditorEngine* engine = vi->getEngine()) {
        // A std::exception thrown while the engine loads the state is logged here and does not
        // leave undo() or redo().
        try {
            engine->setStateInfo(snapshot.state.data(), static_cast<int32_t>(snapshot.state.size()), 0);
        } catch (const std::exception& e) {
            AM_printMessage("AM_ViewControl_StateUndo %s", e.what());
        }
    }
    if (AM_IModulePresetList* list = vi->findPresetList("Presets"))
        list->setPendingCurrentPreset(snapshot.presetName.c_str(), snapshot.presetExtension.c_str());
    manager->requestFullRefresh();
}

bool AM_ViewControl_StateUndo::capture() {
    // The new state is not compared with the old one: the answer is true whenever a state could be
    // read.
    newSnapshot = take();
    return !newSnapshot.state.empty();
}

void AM_ViewControl_StateUndo::undo() {
    restore(oldSnapshot);
}
void AM_ViewControl_StateUndo::redo() {
    restore(newSnapshot);
}

// ---------------------------------------------------------------- bounds

AM_ViewControl_BoundsUndo::AM_ViewControl_BoundsUndo(AM_ViewControl* owner, const char* title,
                                                     Kind recordKind)
    : AM_UndoObject(title), control(owner), kind(recordKind) {
    // Both rectangles start out equal, so a redo without a capture leads back to the starting
    // bounds.
    if (control) oldBounds = newBounds = control->getBounds();
}

bool AM_ViewControl_BoundsUndo::capture() {
    if (!control) return false;
    newBounds = control->getBounds();
    return newBounds.x != oldBounds.x || newBounds.y != oldBounds.y || newBounds.width != oldBounds.width ||
           newBounds.height != oldBounds.height;
}

void AM_ViewControl_BoundsUndo::restore(const AM_Rect& to) {
    if (!control) return;
    const AM_Rect now = control->getBounds();
    const float dx = to.x - now.x, dy = to.y - now.y;
    // A resize can move any edge, so the growth is split between the sides. Going from x 10, width
    // 100 to x 4, width 120 gives dx = -6: the left side grows by 6 and the right by 20 - 6 = 14.
    // A move record restores only the position and leaves the size alone.
    if (kind == kResize)
        control->growBy(-dx, -dy, to.width - now.width + dx, to.height - now.height + dy, false);
    else
        control->moveBy(dx, dy, false, false);
}

void AM_ViewControl_BoundsUndo::undo() {
    restore(oldBounds);
}
void AM_ViewControl_BoundsUndo::redo() {
    restore(newBounds);
}

// ---------------------------------------------------------------- deletion

AM_ViewControl_DeleteUndo::AM_ViewControl_DeleteUndo(const char* title, AM_ViewControl* owner,
                                                     AM_ViewControl* parentControl,
                                                     AM_ViewControl* previousSibling)
    : AM_UndoObject(title), control(owner), parent(parentControl), previous(previousSibling) {}

AM_ViewControl_DeleteUndo::~AM_ViewControl_DeleteUndo() {
    // Only a removal in effect owns the control; an undone one is back in the tree.
    if (removed) delete control;
}

void AM_ViewControl_DeleteUndo::remove() {
    // The flag makes a second call do nothing, so a redo while the removal is in effect does not
    // unlink the control twice.
    if (!control || removed) return;
    control->unlinkFromTree();
    control->dispose(true, false);
    // From here the destructor deletes the control; undo() clears the flag and so hands the
    // control back to the tree.
    removed = true;
    // The control is out of the tree by now, so its former parent is the one to redraw.
    if (parent) parent->invalidate();
}

// The capture itself carries out the removal, so the control must still be in the tree when this
// record is committed.
bool AM_ViewControl_DeleteUndo::capture() {
    remove();
    return true;
}

void AM_ViewControl_DeleteUndo::redo() {
    remove();
}

void AM_ViewControl_DeleteUndo::undo() {
    if (!control || !removed) return;
    // The parent and the previous sibling are plain pointers kept since construction. Both must
    // still be alive, and the sibling back in its place, when the control is relinked.
    control->relinkAfter(parent, previous);
    control->dispose(false, false);
    removed = false;
    control->invalidate();
}
