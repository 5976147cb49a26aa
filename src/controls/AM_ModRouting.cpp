// Modulation routing over the "MM" matrix modules: finding a free slot for a source, assigning and
// clearing a routing with undo, a hash of a source's routings and the labels for their menus.
#include "controls/AM_ModRouting.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_IViewMan.h"
#include "params/ParameterInfo.h"
#include "voices/AM_ModMatrixAccess.h"

#include <cmath>
#include <cstring>

namespace {

// Finds, fills and clears modulation routings kept in the parameters of the matrix modules.
// forEachModSlot gathers one module's parameters at a time into a ModSlot for a callback; the slot
// search, the hash and the routing listing are built on it. Source holds a source index and Dest1
// or Dest2 a destination's ParamID, with values below 1 meaning unassigned. AM_assignModulation
// gets a destination parameter from AM_findMatrixTarget, which may rewrite a slot to provide one,
// and then writes the ParamID into it.
struct ModSlot {
    const ParameterInfo* source = nullptr;
    const ParameterInfo* via = nullptr;
    const ParameterInfo* dest1 = nullptr;
    const ParameterInfo* dest2 = nullptr;
    const ParameterInfo* depth1 = nullptr;
    const ParameterInfo* depth2 = nullptr;
};

// Every "MM" module with a "Source", in module order.
template <typename Visit> void forEachModSlot(AM_View_Interface& vi, Visit&& visit) {
    const int32_t n = vi.getNumModules();
    for (int32_t m = 0; m < n; ++m) {
        const AM_ViewModuleRecord* record = vi.getModuleRecord(m);
        if (!record || std::strncmp(record->shortName, "MM", 2) != 0) continue;
        ModSlot slot;
        slot.source = vi.findParameterByName(record->shortName, "Source");
        if (!slot.source) continue;
        slot.via = vi.findParameterByName(record->shortName, "Via");
        slot.dest1 = vi.findParameterByName(record->shortName, "Dest1");
        slot.dest2 = vi.findParameterByName(record->shortName, "Dest2");
        slot.depth1 = vi.findParameterByName(record->shortName, "Depth1");
        slot.depth2 = vi.findParameterByName(record->shortName, "Depth2");
        // The callback returns false to stop the walk. Fields other than source may be null, and
        // slot lives only for this pass of the loop.
        if (!visit(slot)) return;
    }
}

// A missing parameter reads as 0, which the callers treat as unassigned.
int32_t slotIntValue(AM_View_Interface& vi, const ParameterInfo* p) {
    return p ? static_cast<int32_t>(std::lround(vi.getParameterFloat(static_cast<int32_t>(p->ParamID)))) : 0;
}

void setSlotValue(AM_View_Interface& vi, const ParameterInfo* p, float value) {
    if (p) vi.view_setParameter(static_cast<int32_t>(p->ParamID), &value);
}

} // namespace

// One pass looks for two things. A slot that already has this source, a Via of 0 and a free
// destination wins and ends the walk; the first unused slot is only remembered, since a better
// match may follow. If only the unused one turns up, it is reset and given the source. With a null
// viewMan this happens without undo.
const ParameterInfo* AM_findMatrixTarget(AM_View_Interface& vi, AM_IViewMan* viewMan, int32_t sourceIndex) {
    const ModSlot* candidate = nullptr;
    ModSlot chosen;
    const ParameterInfo* found = nullptr;
    forEachModSlot(vi, [&](const ModSlot& slot) {
        if (!slot.via) return true;
        const int32_t d1 = slotIntValue(vi, slot.dest1), d2 = slotIntValue(vi, slot.dest2);
        const bool free = d1 < 1 && (!slot.dest2 || d2 < 1);
        const int32_t src = slotIntValue(vi, slot.source);
        // Source 0 marks a slot as unused even if its destinations are set. It is copied into
        // chosen because slot is gone when the walk moves on.
        if (src == 0 || free) {
            if (!candidate) chosen = slot, candidate = &chosen;
        } else if (!candidate) {
            AM_printMessage("not free");
        }
        if (src == sourceIndex && slotIntValue(vi, slot.via) == 0) {
            if (d1 < 1) {
                // A depth left from earlier use would otherwise apply to the new destination as
                // soon as that is written.
                setSlotValue(vi, slot.depth1, 0.0f);
                found = slot.dest1;
                return false;
            }
            if (slot.dest2 && d2 < 1) {
                setSlotValue(vi, slot.depth2, 0.0f);
                found = slot.dest2;
                return false;
            }
        }
        return true;
    });
    if (found) return found;
    if (!candidate) return nullptr;
    if (viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Modulation Source", chosen.source, nullptr));
    // Via, destinations and depths are cleared before the source is written, so the new source is
    // never paired with the slot's old destinations.
    setSlotValue(vi, chosen.via, 0.0f);
    setSlotValue(vi, chosen.dest1, -1.0f);
    setSlotValue(vi, chosen.dest2, -1.0f);
    setSlotValue(vi, chosen.depth1, 0.0f);
    setSlotValue(vi, chosen.depth2, 0.0f);
    setSlotValue(vi, chosen.source, static_cast<float>(sourceIndex));
    return chosen.dest1;
}

bool AM_assignModulation(AM_View_Interface& vi, AM_IViewMan* viewMan, int32_t sourceIndex,
                         const ParameterInfo& destination) {
    const ParameterInfo* d = AM_findMatrixTarget(vi, viewMan, sourceIndex);
    if (!d) {
        AM_printMessage("MatrixTarget is nullptr :-(");
        return false;
    }
    if (viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Modulation Dest", d, nullptr));
    setSlotValue(vi, d, static_cast<float>(destination.ParamID));
    return true;
}

// Folds the destinations in module order with unsigned wrap-around; Depth and Via do not count,
// and no routing gives 0. A single slot with Dest1 1 and Dest2 -1 gives 4294967295 + 1012051,
// which wraps to 1012050.
int32_t AM_routingHash(AM_View_Interface& vi, int32_t sourceIndex) {
    uint32_t h = 0;
    forEachModSlot(vi, [&](const ModSlot& slot) {
        const int32_t d1 = slotIntValue(vi, slot.dest1), d2 = slotIntValue(vi, slot.dest2);
        if ((d1 > 0 || d2 > 0) && slotIntValue(vi, slot.source) == sourceIndex)
            h = static_cast<uint32_t>(d2) + static_cast<uint32_t>(d1) * 1012051u + h * 2045010153u;
        return true;
    });
    return static_cast<int32_t>(h);
}

// Calls visit once per assigned destination, so a slot with both in use is reported twice, each
// time with its own depth parameter, which may be null.
void AM_forEachRouting(AM_View_Interface& vi, int32_t sourceIndex,
                       const std::function<void(int32_t, const ParameterInfo*)>& visit) {
    forEachModSlot(vi, [&](const ModSlot& slot) {
        const int32_t d1 = slotIntValue(vi, slot.dest1), d2 = slotIntValue(vi, slot.dest2);
        if ((d1 > 0 || d2 > 0) && slotIntValue(vi, slot.source) == sourceIndex) {
            if (d1 > 0) visit(d1, slot.depth1);
            if (d2 > 0) visit(d2, slot.depth2);
        }
        return true;
    });
}

std::string AM_routingMenuLabel(AM_View_Interface& vi, const AM_ModMatrixSlotEntry& routing, bool bySource) {
    std::string label;
    if (bySource) {
        // The "Modulation" name table would give display names; the engine's source names stand in.
        const char* source = vi.getModulatorName(routing.source);
        label = source && source[0] ? source : std::to_string(routing.source);
    } else {
        label = routing.destinationModule + " " + routing.destination.longName;
    }
    // Slots count from 0 in the code and from 1 in the menu: slot 0 of a module named "MM1" ends
    // the label with "(MM1:1)".
    return label + " (" + routing.matrix.getModuleName() + ":" + std::to_string(routing.slot + 1) + ")";
}

void AM_clearRoutingWithUndo(const AM_ModMatrixSlotEntry& routing, AM_IViewMan* viewMan) {
    if (viewMan) {
        // Queues one undo for each target kind that has a parameter in this slot, before
        // clearTarget changes them.
        for (int32_t kind = 0; kind < AM_ModMatrixAccess::kTargetKinds; ++kind)
            if (const ParameterInfo* p = routing.matrix.getTargetParameter(kind, routing.slot))
                viewMan->addPendingUndo(
                    new AM_ViewControl_ParameterUndo(viewMan, AM_ModMatrixAccess::kUndoText, p, nullptr));
    }
    routing.matrix.clearTarget(routing.slot);
}
