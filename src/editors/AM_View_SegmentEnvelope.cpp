// The segment envelope editor's record, usage profile and publishing, its listeners, and the coupling
// with a second editor that serves as its magnifier; the input and the paint are in files of their own.
#include "editors/AM_View_SegmentEnvelope.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Tree.h"
#include "gui/AM_ViewControlUndo.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace amSegmentEnvelope {

const std::int32_t kBlockTypes[] = {4};
const std::int32_t kListenerTypes[] = {0};
const AM_ViewPortDescriptor kPorts[1] = {{0, "Envelope", 1, kBlockTypes}};
// The order is the wave type: listener k stands for the value k in waveType, both when
// updateListeners lights one and when listenerValueChanged stores one.
const AM_ViewPortDescriptor kListenerPorts[3] = {{0, "Saw Shape", 1, kListenerTypes},
                                                 {1, "Square Shape", 1, kListenerTypes},
                                                 {2, "Triangle Shape", 1, kListenerTypes}};
constexpr char kColourNames[AM_View_SegmentEnvelope::kColourCount][32] = {
    "Background",   "Border", "SeglineLeft", "SeglineRight", "Line",
    "LineSelected", "Fill",   "Tool",        "ToolSelected"};
constexpr char kGraphicNames[1][32] = {"Background"};
constexpr char kProfiles[][AM_ViewProperty::kChoiceNameSize] = {"select only", "level+select", "hover tools",
                                                                "mouse all",   "mouse+menu",   ""};

} // namespace amSegmentEnvelope

AM_View_SegmentEnvelope::AM_View_SegmentEnvelope(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 1, amSegmentEnvelope::kPorts, 3, amSegmentEnvelope::kListenerPorts,
                            kColourCount, amSegmentEnvelope::kColourNames, 1,
                            amSegmentEnvelope::kGraphicNames, false);
    setFactory(&AM_createControl<AM_View_SegmentEnvelope>);
    setInstanceName(kTypeName);
    // The switches are derived from usageProfile, so they have to be filled before any input
    // arrives.
    applyUsageProfile();
}

// Undoes the coupling from both ends, since each editor holds a plain pointer to the other.
AM_View_SegmentEnvelope::~AM_View_SegmentEnvelope() {
    if (magnifier && magnifier->magnifySource == this) {
        // The magnifier's data points at a record it does not own. It takes a copy into its own
        // record first, so it keeps showing the same envelope and its pointer does not dangle.
        magnifier->own = *data;
        magnifier->data = &magnifier->own;
        magnifier->magnifySource = nullptr;
        magnifier->magnifyStep = -1;
    }
    if (magnifySource && magnifySource->magnifier == this) magnifySource->magnifier = nullptr;
}

int AM_View_SegmentEnvelope::listProperties(AM_ViewProperty* out, int capacity) {
    // Each entry carries the address of a member, so the list is only good while this editor
    // lives. A capacity below six cuts off the last entries.
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeInt("usage profile", &usageProfile, 0, 4, kHoverTools,
                                 amSegmentEnvelope::kProfiles),
        AM_ViewProperty::makeFloat("handle width", &handleWidth, 8, 100, 20, 1),
        AM_ViewProperty::makeFloat("handle height", &handleHeight, 4, 100, 10, 1),
        // Listed with the value the control starts at, so that a user's 80 is written like any other.
        AM_ViewProperty::makeFloat("tool size", &toolSize, 10, 100, 10, 1),
        AM_ViewProperty::makeFloat("magnify inset", &magnifyInset, 0, 200, 40, 1),
        AM_ViewProperty::makeFloat("hexagonClip", &hexagonClip, 0, 50, 0, 0.1f)};
    const int n = std::min<int>(capacity, 6);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

// The values are positional, so a change to the order of the fields in Switches must be repeated
// in each row. The default row serves kHoverTools and any unknown profile.
AM_View_SegmentEnvelope::Switches AM_View_SegmentEnvelope::switchesOf(int32_t profile) {
    switch (profile) {
    case kSelectOnly:
        return {true, false, false, false, false, false, false, false, false};
    case kLevelSelect:
        return {true, true, false, true, false, false, false, false, false};
    case kMouseAll:
        return {false, true, false, false, true, false, false, true, true};
    case kMouseMenu:
        return {false, true, false, false, true, true, true, false, false};
    default:
        return {false, true, true, true, false, false, false, false, false};
    }
}

void AM_View_SegmentEnvelope::applyUsageProfile() {
    switches = switchesOf(usageProfile);
}

// ---------------------------------------------------------------- record and publishing

void AM_View_SegmentEnvelope::setPortValue(int32_t port, const void* value) {
    if (port != 0) return;
    // publish hands out data itself, and such a value needs no copy. For a magnifier, data is the
    // source's record, so a block set here is written there.
    if (value && value != data) {
        // The declared size bounds the copy; a shorter block leaves the rest of the record.
        const ParameterInfo* info = ports[0].parameter;
        std::size_t n = sizeof(SegmentEnvelopeData);
        // maxValue is read as a size in bytes. A size that is not finite copies nothing, and one
        // larger than the record is cut to it; without a parameter the full record is assumed.
        if (info) {
            const float declared = std::isfinite(info->maxValue) ? info->maxValue : 0.0f;
            n = static_cast<std::size_t>(std::clamp(declared, 0.0f, static_cast<float>(n)));
        }
        std::memcpy(static_cast<void*>(data), value, n);
        // Runs before the base class, the repaint and the listeners get to see the new record.
        data->sanitize();
    }
    AM_ViewControl::setPortValue(port, value);
    invalidate();
    updateListeners();
}

// Coupled editors draw from one record, so a change made in either has to repaint both.
void AM_View_SegmentEnvelope::redrawCoupled() {
    invalidate();
    if (magnifier) magnifier->invalidate();
    if (magnifySource) magnifySource->invalidate();
}

void AM_View_SegmentEnvelope::publish() {
    // A magnifier edits its source's record, which the source's port carries.
    AM_View_SegmentEnvelope* owner = magnifySource ? magnifySource : this;
    // Without a bound port the edit stays in the record and is only redrawn.
    if (owner->portBound()) owner->setPortValueFromNormalized(0, owner->data);
    redrawCoupled();
}

void AM_View_SegmentEnvelope::updateListeners() {
    // Setting a listener's port can call back into listenerValueChanged. The guard makes that call
    // return at once, so the two methods do not chase each other.
    guard = true;
    // Without a valid segment the type is -1, which matches no listener, so all three are set to
    // 0. With type 1 they receive 0, 1, 0.
    const int type = selectedSegment >= 0 && selectedSegment < SegmentEnvelopeData::kSlots
                         ? data->waveType[selectedSegment]
                         : -1;
    for (int k = 0; k < 3; ++k) {
        AM_ViewPort* port = getExtPortConnection(k);
        if (!port || !port->owner || !port->descriptor) continue;
        const float v = k == type ? 1.0f : 0.0f;
        port->owner->setPortValue(port->descriptor->index, &v);
    }
    guard = false;
}

// Makes the three listeners act as one choice. A nonzero value stores k as the segment's type; a
// zero stores nothing, and the closing updateListeners lights the current type again, so the
// active shape cannot be switched off.
void AM_View_SegmentEnvelope::listenerValueChanged(int k, const void* value) {
    if (guard || !value || k < 0 || k > 2) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    if (v != 0.0f) {
        if (selectedSegment >= 0 && selectedSegment < SegmentEnvelopeData::kSlots) {
            AM_View_SegmentEnvelope* owner = magnifySource ? magnifySource : this;
            // The undo object is made while the record still holds the old type, and addUndo
            // follows once the new one is published. It names the source's parameter when this
            // editor is a magnifier.
            if (viewMan && owner->portBound())
                viewMan->addPendingUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter",
                                                                         owner->ports[0].parameter, owner));
            data->waveType[selectedSegment] = k;
            publish();
            if (viewMan) viewMan->addUndo();
        } else {
            AM_printMessage("AM_View_SegmentEnvelope::listenerValueChanged but selectedSegment is -1");
        }
    }
    updateListeners();
}

// ---------------------------------------------------------------- magnifier

void AM_View_SegmentEnvelope::setMagnifyStep(AM_View_SegmentEnvelope* source, int step) {
    AM_printMessage("AM_View_SegmentEnvelope::setMagnifyStep %d", step);
    magnifySource = source;
    // The record is shared, not copied, so edits on either side are the same edits. Taking the
    // source's data pointer also works when the source is itself a magnifier; a null source
    // returns this editor to its own record.
    data = source ? source->data : &own;
    // A step of -1 also clears the selection, and the control is then neither brought into view
    // nor repainted.
    magnifyStep = selectedSegment = step;
    if (step >= 0) {
        requestVisible();
        invalidate();
        updateListeners();
    }
}

void AM_View_SegmentEnvelope::setMagnifier(AM_View_SegmentEnvelope* other) {
    // Refuses itself and any editor that has a magnifier already. So if A has B as its magnifier,
    // B cannot take A in turn. Null passes and only detaches.
    if (other == this || (other && other->magnifier)) return;
    // The previous magnifier is sent back to its own record before the pointer to it is replaced.
    if (magnifier && magnifier->magnifySource == this) magnifier->setMagnifyStep(nullptr, -1);
    magnifier = other;
    // Either index may be -1 for none; selected segment 3 with magnifyStep -1 starts the magnifier
    // at 3.
    if (other) other->setMagnifyStep(this, std::max(selectedSegment, magnifyStep));
}

void AM_View_SegmentEnvelope::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    // Only the source writes the link, by the magnifier's name; readProperty rebuilds both
    // directions from it through setMagnifier.
    if (file && magnifier)
        std::fprintf(file, "\nPROPERTY control='%s' name='magnifier' id='%d' value='%s'", name, 0,
                     magnifier->getName());
}

void AM_View_SegmentEnvelope::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && std::strcmp(propertyName, "magnifier") == 0) {
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        // The named control must already be in the tree. A missing one, or one of another type,
        // leaves the coupling as it is, and the base class does not see the property in any case.
        AM_Tree* found = top && value ? top->findByName(value) : nullptr;
        if (auto* other = dynamic_cast<AM_View_SegmentEnvelope*>(found)) setMagnifier(other);
        return;
    }
    AM_ViewControl::readProperty(propertyName, id, value);
}
