// The lines a control writes into the GUI script (CONTROL, PROPERTY, PARAMETER, LISTENER), how it
// applies PROPERTY lines, and the registration of its preferences.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- writing

void AM_ViewControl::writeControlTree(std::FILE* file) {
    // A control for which lacksMarkB() is false is left out together with everything below it, but
    // its following siblings are still written.
    if (lacksMarkB()) {
        writeControlLine(file);
        // Children come after their parent's own line, so the name in a child's parent='...' has
        // normally been written earlier in the file.
        if (AM_ViewControl* child = getFirstChildControl()) child->writeControlTree(file);
    }
    if (AM_ViewControl* next = getNextSiblingControl()) next->writeControlTree(file);
}

// The walk is the same as in writeControlTree. The prototype and LISTENER lines may name controls
// that stand anywhere in the tree, also later in the walk, so they are kept apart from the CONTROL
// lines.
void AM_ViewControl::writePropertiesTree(std::FILE* file) {
    if (lacksMarkB()) {
        writeProperties(file);
        if (AM_ViewControl* child = getFirstChildControl()) child->writePropertiesTree(file);
    }
    if (AM_ViewControl* next = getNextSiblingControl()) next->writePropertiesTree(file);
}

// Writes one CONTROL line, followed by the control's colour and graphic slots and its bound ports.
// Properties that refer to other controls are left to writeProperties.
void AM_ViewControl::writeControlLine(std::FILE* file) {
    const char* type = getTypeName();
    // A control without a type name gets only a note on standard output and no line in the file.
    // writeControlTree still goes on to its children.
    if (!type) {
        std::printf("\n# unspecified control %s", name);
        return;
    }
    if (isDisposed()) std::printf("%s OUTPUTTING DESPITE DISPOSEFLAG!!!!\n", name);
    // The file is tested only here, so the two notes above reach standard output even when file is
    // null.
    if (!file) return;
    std::fprintf(file, "\n\nCONTROL type='%s' name='%s'", type, name);
    // The position is relative while the size comes straight from bounds. Two decimals are kept,
    // so a width of 10.126 is written as 10.13 and the finer part is lost on a round trip.
    std::fprintf(file, " bounds='%.2f %.2f %.2f %.2f'", static_cast<double>(getRelativeX()),
                 static_cast<double>(getRelativeY()), static_cast<double>(bounds.width),
                 static_cast<double>(bounds.height));
    if (AM_ViewControl* up = getParentControl()) std::fprintf(file, " parent='%s'", up->getName());
    // The mask is hexadecimal without a prefix: a mask of 20 is written as '14', so a reader has
    // to parse it in base 16.
    std::fprintf(file, " layerMask='%x'", layerMask);
    // An empty slot gets a line as well, with the value 'none', which readProperty turns back into
    // a null slot. The id is the slot index and must stay within the slot count of the control
    // that reads it.
    for (int i = 0; i < colourCount; ++i) {
        if (colours[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='%s'", name, i,
                         colours[i]->getName());
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='none'", name, i);
    }
    for (int i = 0; i < graphicCount; ++i) {
        if (graphics[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", name, i,
                         graphics[i]->getName());
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='none'", name, i);
    }
    AM_View_Interface* vi = getViewInterface();
    for (int i = 0; i < portCount && vi; ++i) {
        const ParameterInfo* bound = ports[i].parameter;
        if (!bound) continue;
        // The script names the base parameter rather than the one bound at the moment, so the
        // port's index offset is taken off first. A bound ParamID of 105 with an offset of 5 looks
        // up 100. If that lookup finds nothing, the bound parameter itself is named.
        const ParameterInfo* base =
            vi->getParameterInfo(static_cast<int32_t>(bound->ParamID) - ports[i].indexOffset, false);
        if (!base) base = bound;
        const AM_ViewModuleRecord* module = vi->getModuleRecord(base->moduleIndex);
        std::fprintf(file, "\nPARAMETER control='%s' port='%s' module='%s' parameter='%s'", name,
                     ports[i].descriptor->name, module ? module->shortName : "", base->shortName);
        if (ports[i].formatter) std::fprintf(file, " valuestring='%s'", ports[i].formatter->getName());
    }
}

void AM_ViewControl::writeProperties(std::FILE* file) {
    if (!file) return;
    if (prototype)
        std::fprintf(file, "\nPROPERTY control='%s' name='prototype' id='0' value='%s'", name,
                     prototype->getName());
    // Listener ports that follow nothing are skipped. If the followed port's owner is not an
    // AM_ViewControl, the line is still written, with an empty listento.
    for (int i = 0; i < listenerPortCount; ++i) {
        AM_ViewPort* followed = listenerPorts[i];
        if (!followed) continue;
        auto* owner = dynamic_cast<AM_ViewControl*>(followed->owner);
        std::fprintf(file, "\nLISTENER control='%s' port='%s' listento='%s' extport='%s'", name,
                     listenerDescriptors[i].name, owner ? owner->getName() : "",
                     followed->descriptor ? followed->descriptor->name : "");
    }
    AM_ViewProperty list[kMaxListedProperties];
    const int count = listProperties(list, kMaxListedProperties);
    // A negative count from listProperties is treated as an empty list, here and in readProperty.
    AM_View_writeGraphicProperty(file, list, std::max(0, count), "PROPERTY", "control", name, 0);
}

// ---------------------------------------------------------------- reading

void AM_ViewControl::readProperty(const char* propertyName, int32_t id, const char* value) {
    // The name is tried in a fixed order: colour and graphic slots, then the listed properties,
    // then prototype, and last the readCustomProperty hook. An earlier match can end the search.
    if (!propertyName) return;
    if (!value) value = "";
    const bool isColours = std::strcmp(propertyName, "colours") == 0;
    if (isColours || std::strcmp(propertyName, "graphics") == 0) {
        // Ids come from user-installable scripts: one outside the slots never reaches them.
        const int slots = isColours ? colourCount : graphicCount;
        if (id < 0 || id >= slots) {
            AM_printMessage("AM_ViewControl::readProperty %s id %d out of range in %s (%d slots), ignored",
                            propertyName, id, name, slots);
            return;
        }
        // Without a view manager no name can be looked up, so the slot is emptied just as it is
        // for 'none'.
        const bool none = std::strcmp(value, "none") == 0;
        if (isColours) {
            colours[id] = none || !viewMan ? nullptr : viewMan->findColour(value);
        } else {
            graphics[id] = none || !viewMan ? nullptr : viewMan->getGraphic(value);
            if (graphics[id]) graphics[id]->addUser();
        }
        invalidate();
        return;
    }
    AM_ViewProperty list[kMaxListedProperties];
    const int count = std::max(0, listProperties(list, kMaxListedProperties));
    for (int i = 0; i < count; ++i) {
        // A record without a value pointer has nowhere to store the text, so it is passed over and
        // the search goes on, even if its name matches.
        if (std::strcmp(list[i].name, propertyName) != 0 || !list[i].value) continue;
        AM_View_Property::Property_string(list, count, propertyName, value);
        // Choice and on/off properties are finished here. For other kinds the loop ends but the
        // method goes on, so readCustomProperty still hears of the name after the value was handed
        // to Property_string.
        if (list[i].kind == AM_ViewProperty::kChoice || list[i].kind == AM_ViewProperty::kOnOff) return;
        break;
    }
    // The prototype is only taken while the edit flag is set. If no control of that name is found
    // under the root, the old prototype stays and the name goes on to readCustomProperty.
    if (hasEditFlag() && std::strcmp(propertyName, "prototype") == 0 && viewMan) {
        if (auto* found =
                dynamic_cast<AM_ViewControl*>(findDescendantByName(viewMan->getRootControl(), value))) {
            prototype = found;
            return;
        }
    }
    // The hook receives the name alone, so an override has to find the value in the control's own
    // state.
    readCustomProperty(propertyName);
}

// ---------------------------------------------------------------- preferences

namespace {

// The group of a record by scope; nullptr for scopes that are skipped.
const char* preferenceGroup(const AM_ViewControl& control, const AM_ViewPreferenceItem& item) {
    switch (item.scope) {
    case AM_ViewPreferenceItem::kScopeControlName:
        return control.getName();
    // The type name may be null. registerPreferences treats that like an unknown scope and skips
    // the item.
    case AM_ViewPreferenceItem::kScopeControlType:
        return control.getTypeName();
    case AM_ViewPreferenceItem::kScopeAll:
        return "All";
    default:
        return nullptr;
    }
}

} // namespace

void AM_ViewControl::registerPreferences(bool withSiblings, std::vector<const AM_ViewPreferenceItem*>& list) {
    std::vector<const AM_ViewPreferenceItem*> own;
    listPreferences(own);
    for (const AM_ViewPreferenceItem* item : own) {
        const char* group = item ? preferenceGroup(*this, *item) : nullptr;
        if (!group || !viewMan) continue;
        // The default is stored only if no preference can be read under this group and name, so a
        // value that is already there survives registration.
        if (!viewMan->readPreference(group, item->name, item->kind))
            viewMan->storePreference(group, item->name, item->defaultValue, item->kind,
                                     item->scope == AM_ViewPreferenceItem::kScopeControlName ? 0 : 1, false);
        // The list is shared by the whole walk and compared by pointer. An item that several
        // controls offer is therefore collected once.
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
        // This runs even if the item was already in the list, because the group can differ from
        // control to control: two controls sharing a name-scoped item register it under two names.
        viewMan->setPreferenceGUIInfo(group, item->name, item->kind, item);
        if (isListeningToPreference(item->name))
            viewMan->registerPreferenceListener(group, item->name, item->kind, this);
    }
    if (AM_ViewControl* child = getFirstChildControl()) child->registerPreferences(withSiblings, list);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->registerPreferences(true, list);
}

void AM_ViewControl::unregisterPreferences(bool withSiblings) {
    std::vector<const AM_ViewPreferenceItem*> own;
    listPreferences(own);
    for (const AM_ViewPreferenceItem* item : own) {
        if (!item || !viewMan || !isListeningToPreference(item->name)) continue;
        // The group passed here has to equal the one used at registration, so the control's name
        // must not change while it is registered under it.
        if (item->scope == AM_ViewPreferenceItem::kScopeControlName) {
            AM_printMessage("unregister %s:'%s' from prefs", name, item->name);
            viewMan->unregisterPreferenceListener(name, item->name, item->kind, this);
        } else if (item->scope == AM_ViewPreferenceItem::kScopeControlType && getTypeName()) {
            AM_printMessage("unregister %s:%s:'%s' from prefs", name, getTypeName(), item->name);
            viewMan->unregisterPreferenceListener(getTypeName(), item->name, item->kind, this);
        }
    }
    if (AM_ViewControl* child = getFirstChildControl()) child->unregisterPreferences(withSiblings);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->unregisterPreferences(true);
}
