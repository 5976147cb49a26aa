// The menus of a control and their commands: the edit-mode menu, the MIDI-learn and meta-assign
// menus, the answers to other controls' listener and colour menus, and renaming.
#include "gui/AM_ViewControlMenus.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace amControlMenus {

// Compares the type as unsigned against each entry of the descriptor's list. A missing descriptor
// or a null list accepts nothing, so a port without either is never offered a parameter.
bool descriptorAccepts(const AM_ViewPortDescriptor* descriptor, uint32_t type) {
    if (!descriptor || !descriptor->acceptedTypes) return false;
    for (int32_t i = 0; i < descriptor->acceptedTypeCount; ++i)
        if (static_cast<uint32_t>(descriptor->acceptedTypes[i]) == type) return true;
    return false;
}

// Falls back from the long name to the short one when the long name is empty, and to "" without an
// interface or a record, so the menu code can pass the result on unchecked. The text belongs to
// the record; no copy is made.
const char* moduleDisplayName(AM_View_Interface* vi, int32_t module) {
    const AM_ViewModuleRecord* record = vi ? vi->getModuleRecord(module) : nullptr;
    if (!record) return "";
    return record->longName[0] ? record->longName : record->shortName;
}

} // namespace amControlMenus

int32_t AM_ViewControlMenus::menuModule = 0;
// Not owned. The destructor clears it when the control being renamed goes away, so
// getRenamedControl never hands out a control whose menus part is gone.
AM_ViewControl* AM_ViewControlMenus::renamedControl = nullptr;
char AM_ViewControlMenus::nameBeforeRename[32] = {};
// Static because beginRename hands its address to the manager's text input, which goes on after
// beginRename has returned.
char AM_ViewControlMenus::renameBuffer[40] = {};

AM_ViewControlMenus::~AM_ViewControlMenus() {
    // Compared first, because the rename under way may belong to another control, whose entry must
    // survive this one's end.
    if (renamedControl == &control) renamedControl = nullptr;
}

// ---------------------------------------------------------------- menus

void AM_ViewControlMenus::buildParametersMenu(int32_t menu) {
    // Builds one of two layouts: ports holding a submenu for each module while that stays small,
    // or the ports for a single module plus a "Select Module" list.
    AM_View_Interface* vi = control.getViewInterface();
    if (!vi || !control.viewMan) return;
    const int32_t modules = vi->getNumModules();
    const int32_t parameters = vi->getNumParametersDefault();
    const int32_t top = control.viewMan->addSubMenu(menu, "Parameters");
    // Adds the parameters of one module that the port can take. The item carries the port as its
    // index and the parameter as its pointer, which is what command 6 passes to
    // connectParameterPort. The parameter the port holds now is checked.
    auto addParameters = [&](int32_t into, int port, int32_t module) {
        for (int32_t i = 0; i < parameters; ++i) {
            const ParameterInfo* info = vi->getParameterInfo(i, false);
            // Indexes without a parameter are skipped, as are parameters flagged internal and
            // those of other modules; the full list is walked again for each port and module pair.
            if (!info || info->moduleIndex != module || (info->flags & AM_ParamFlag::kInternal)) continue;
            if (!amControlMenus::descriptorAccepts(control.ports[port].descriptor, info->type)) continue;
            control.viewMan->addMenuItem(into, itemId(6, static_cast<uint32_t>(port)), info->longName,
                                         const_cast<ParameterInfo*>(info),
                                         control.ports[port].parameter == info ? kChecked : kCheck);
        }
    };
    // The product is the number of module submenus the full layout needs: 5 ports and 20 modules
    // give 100 and are listed in full, 5 ports and 21 modules give 105 and get the short layout.
    // The cast keeps the product from overflowing int.
    if (static_cast<int64_t>(control.portCount) * modules <= 100) {
        for (int p = 0; p < control.portCount; ++p) {
            const int32_t portMenu = control.viewMan->addSubMenu(top, control.ports[p].descriptor->name);
            for (int32_t m = 0; m < modules; ++m)
                addParameters(control.viewMan->addSubMenu(portMenu, amControlMenus::moduleDisplayName(vi, m)),
                              p, m);
        }
        return;
    }
    // The number is shared by all controls and setMenuModule stores it unchecked, so it may not
    // fit the present module count. At least one module exists here, since zero modules give a
    // product of 0 and take the branch above, so 0 is a valid fallback.
    if (menuModule < 0 || menuModule >= modules) menuModule = 0;
    char title[64];
    std::snprintf(title, sizeof title, "Module: %s", amControlMenus::moduleDisplayName(vi, menuModule));
    control.viewMan->addMenuItem(top, 0, title, nullptr, kDisabled);
    for (int p = 0; p < control.portCount; ++p)
        addParameters(control.viewMan->addSubMenu(top, control.ports[p].descriptor->name), p, menuModule);
    // Choosing one of these sends command 7, which only stores the module; the parameters of that
    // module appear when the menu is built the next time.
    const int32_t select = control.viewMan->addSubMenu(top, "Select Module");
    for (int32_t m = 0; m < modules; ++m)
        control.viewMan->addMenuItem(select, itemId(7, static_cast<uint32_t>(m)),
                                     amControlMenus::moduleDisplayName(vi, m), nullptr,
                                     m == menuModule ? kChecked : kCheck);
}

// Uses viewMan without a check, as do the colour and layer mask builders: buildEditMenu, their
// caller, has already returned when there is no manager.
void AM_ViewControlMenus::buildListenersMenu(int32_t menu) {
    const int32_t top = control.viewMan->addSubMenu(menu, "Listeners");
    for (int i = 0; i < control.listenerPortCount; ++i) {
        // The query lives for one pass of the loop, so whoever receives its address must use it
        // during the send and not keep it. Controls that can serve the listener port add their
        // items under query.menu through answerPortProviders.
        AM_ViewControl::ProviderQuery query;
        query.menu = control.viewMan->addSubMenu(top, control.listenerDescriptors[i].name);
        control.sendToHost(AM_ViewControl::kStateIsControl, AM_ViewControl::kMsgPortProviders, i, &query);
    }
}

void AM_ViewControlMenus::answerPortProviders(AM_ViewControl* asker, int listenerPort,
                                              const AM_ViewControl::ProviderQuery& query) {
    // The listener port number comes from the asking control, so it is checked against that
    // control's count and not against this one's.
    if (!control.viewMan || listenerPort < 0 || listenerPort >= asker->getNumExtPorts()) return;
    AM_printMessage("potential PortProvider: %s", control.name);
    const AM_ViewPortDescriptor* wanted = asker->getExtPort(listenerPort);
    // Stays -1 until the first port matches, so a control with nothing to offer leaves no empty
    // submenu in the asker's menu.
    int32_t own = -1;
    for (int p = 0; p < control.portCount; ++p) {
        AM_printMessage("testing for Port %d", p);
        const AM_ViewPortDescriptor* offered = control.ports[p].descriptor;
        // One type in common is enough. Both inner loops test found in their conditions, so the
        // search for this port stops at the first match: wanted types 2 and 5 against offered
        // types 5 and 7 match on the second outer pass.
        bool found = false;
        for (int32_t a = 0; a < wanted->acceptedTypeCount && !found; ++a) {
            AM_printMessage("testing for ListenerParamType %d, being %d", a, wanted->acceptedTypes[a]);
            for (int32_t b = 0; b < offered->acceptedTypeCount && !found; ++b) {
                AM_printMessage("testing for ProviderParamType %d which is %d", b, offered->acceptedTypes[b]);
                found = offered->acceptedTypes[b] == wanted->acceptedTypes[a];
                if (!found) AM_printMessage("fail");
            }
        }
        if (!found) continue;
        AM_printMessage("found...");
        if (own < 0) own = control.viewMan->addSubMenu(query.menu, control.name);
        // The index is the asker's listener port while the pointer is this control's port, which
        // is the pair command 24 gives to setExtPortConnection. The pointer leads into the ports
        // array, so that array must stay in place while the menu can still be used.
        control.viewMan->addMenuItem(own, itemId(24, static_cast<uint32_t>(listenerPort)), offered->name,
                                     &control.ports[p], 0);
    }
}

void AM_ViewControlMenus::buildColoursMenu(int32_t menu) {
    const int32_t top = control.viewMan->addSubMenu(menu, "Colours");
    for (int i = 0; i < control.colourCount; ++i) {
        // Filled completely before it is sent: the slot tells an answering colour which item index
        // to use, and the three menu numbers tell it where it may be filed. Like the listener
        // query, it is gone after this pass.
        AM_ViewControl::ColourMenuQuery query;
        query.slot = i;
        query.menu = control.viewMan->addSubMenu(top, control.colourNames[i]);
        query.standardMenu = control.viewMan->addSubMenu(query.menu, "standard");
        query.defaultMenu = control.viewMan->addSubMenu(query.menu, "default");
        // The null pointer is the choice itself: command 18 passes it on as the colour for the
        // slot.
        control.viewMan->addMenuItem(query.menu, itemId(18, static_cast<uint32_t>(i)), "none", nullptr, 0);
        control.sendToHost(0x2000, AM_ViewControl::kMsgReplyAsked, AM_ViewControl::kMsgColourAnswer, &query);
    }
}

void AM_ViewControlMenus::replyColourAnswer(AM_Colour* colour, const AM_ViewControl::ColourMenuQuery& query) {
    if (!colour || !control.viewMan || query.slot < 0 || query.slot >= control.colourCount) return;
    int32_t into = query.menu;
    // The mark is tested before the name, so a colour for which lacksMarkB is false goes under
    // "standard" even when its name begins with "default".
    if (!colour->lacksMarkB())
        into = query.standardMenu;
    else if (std::strncmp(colour->getName(), "default", 7) == 0)
        into = query.defaultMenu;
    control.viewMan->addMenuItem(into, itemId(18, static_cast<uint32_t>(query.slot)), colour->getName(),
                                 colour, control.colours[query.slot] == colour ? kChecked : kCheck);
}

void AM_ViewControlMenus::buildLayerMaskMenu(int32_t menu) {
    const int32_t top = control.viewMan->addSubMenu(menu, "LayerMask");
    const AM_ViewControl* up = control.getParentControl();
    char text[40];
    // Items count from 0 and fallback names from 1, so bit 0 reads "Layer 1" and bit 31 "Layer
    // 32". A name the parent control gives to the layer takes precedence.
    for (uint32_t i = 0; i < 32; ++i) {
        const char* layerName = up ? up->getLayerName(static_cast<int>(i)) : nullptr;
        if (!layerName) {
            std::snprintf(text, sizeof text, "Layer %u", i + 1);
            layerName = text;
        }
        control.viewMan->addMenuItem(top, itemId(15, i), layerName, nullptr,
                                     (control.layerMask >> i) & 1u ? kChecked : kCheck);
    }
    control.viewMan->addMenuItem(top, 0, "-", nullptr, kSeparator);
    // Index 32 lies one past the last mask bit and so can't be mistaken for a layer; command 15
    // takes it as the request to set the whole mask.
    control.viewMan->addMenuItem(top, itemId(15, 32), "all layers", nullptr, 0);
}

int32_t AM_openEditMenu(AM_ViewControl& control, float x, float y) {
    AM_IViewMan* viewMan = control.getViewMan();
    if (!viewMan) return 0;
    // A negative result is turned into 0, the main menu, so the items that follow still have a
    // menu to go to.
    const int32_t menu =
        std::max(viewMan->createMainMenu(&control, x, y, AM_ViewControl::kEditMenuContext), 0);
    viewMan->addMenuItem(menu, 0, control.getName(), nullptr, 0);
    return menu;
}

void AM_ViewControlMenus::buildEditMenu(float x, float y, bool open) {
    if (!control.viewMan || !control.viewMan->isEditMode()) return;
    // Without open the items go to menu 0 and neither the title nor the final showPopupMenu is
    // issued; whoever opened the main menu shows it.
    const int32_t menu = open ? AM_openEditMenu(control, x, y) : 0;
    AM_View_Interface* vi = control.getViewInterface();
    // Without an interface the count is 0, so the module loops below add nothing and
    // moduleDisplayName isn't reached.
    const int32_t modules = vi ? vi->getNumModules() : 0;
    if (control.isContainer()) {
        const int32_t create = control.viewMan->addSubMenu(menu, "create control");
        const AM_View_ControlType* first = AM_View_ControlsRegistrar::instance()->firstType();
        // Walks the registrar's linked list once for each category and keeps its order. The item's
        // pointer is the type itself, from which command 1 takes the factory; a type with a
        // category other than those passed below doesn't appear in the menu.
        auto addCategory = [&](int32_t into, int32_t category) {
            for (const AM_View_ControlType* t = first; t; t = t->next)
                if (t->category == category)
                    control.viewMan->addMenuItem(into, 1, t->scriptName, const_cast<AM_View_ControlType*>(t),
                                                 0);
        };
        // Categories 0 and 1 stand directly in "create control", divided by a separator, while the
        // groups in the table get a submenu each, in table order and not in order of their
        // numbers.
        addCategory(create, 0);
        control.viewMan->addMenuItem(create, 0, "-", nullptr, kSeparator);
        addCategory(create, 1);
        static constexpr struct {
            const char* title;
            int32_t category;
        } kGroups[] = {
            {"Curves and Graphs", 3}, {"Browsing", 2}, {"Layout", 4}, {"Other", 5}, {"UI Editor", 6}};
        for (const auto& group : kGroups)
            addCategory(control.viewMan->addSubMenu(create, group.title), group.category);
        control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        const int32_t moduleMenu = control.viewMan->addSubMenu(menu, "module");
        for (int32_t m = 0; m < modules; ++m)
            control.viewMan->addMenuItem(moduleMenu, itemId(3, static_cast<uint32_t>(m)),
                                         amControlMenus::moduleDisplayName(vi, m), nullptr, 0);
        control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        const int32_t reassign = control.viewMan->addSubMenu(menu, "reassign children");
        for (int32_t m = 0; m < modules; ++m)
            control.viewMan->addMenuItem(reassign, itemId(26, static_cast<uint32_t>(m)),
                                         amControlMenus::moduleDisplayName(vi, m), nullptr, 0);
    }
    if (control.portCount > 0) buildParametersMenu(menu);
    if (control.listenerPortCount > 0) buildListenersMenu(menu);
    if (control.graphicCount > 0) {
        const int32_t top = control.viewMan->addSubMenu(menu, "Graphics");
        for (int i = 0; i < control.graphicCount; ++i) {
            const int32_t slot = control.viewMan->addSubMenu(top, control.graphicNames[i]);
            control.viewMan->addMenuItem(slot, itemId(4, static_cast<uint32_t>(i)), "none", nullptr, 0);
            // The manager gets the same id as the "none" item, so a graphic chosen for this slot
            // comes back as command 4 with the same index; "none" differs only by its null
            // pointer.
            control.viewMan->addGraphicItems(slot, itemId(4, static_cast<uint32_t>(i)));
        }
    }
    if (control.colourCount > 0) buildColoursMenu(menu);
    buildLayerMaskMenu(menu);
    if (control.layerCount > 0) {
        const int32_t layers = control.viewMan->addSubMenu(menu, "Layers");
        // A bare command number is an id with index 0, which is enough where the command needs no
        // index.
        control.viewMan->addMenuItem(layers, 14, "Create New", nullptr, 0);
        control.viewMan->addMenuItem(layers, 0, "-", nullptr, kSeparator);
        for (int i = 0; i < control.layerCount; ++i) {
            const char* layerName = control.getLayerName(i);
            control.viewMan->addMenuItem(layers, itemId(13, static_cast<uint32_t>(i)),
                                         layerName ? layerName : "", nullptr, 0);
        }
    }
    // Looks for a filled slot first, because a control whose graphic slots are all empty should
    // get no empty "size to fit" submenu.
    bool anyGraphic = false;
    for (int i = 0; i < control.graphicCount; ++i)
        anyGraphic = anyGraphic || control.graphics[i];
    if (anyGraphic) {
        const int32_t fit = control.viewMan->addSubMenu(menu, "size to fit");
        for (int i = 0; i < control.graphicCount; ++i)
            if (control.graphics[i])
                control.viewMan->addMenuItem(fit, 25, control.graphics[i]->getName(), control.graphics[i], 0);
    }
    control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
    control.viewMan->addMenuItem(menu, 19, "mark as template", nullptr, 0);
    if (AM_ViewControl* pattern = control.viewMan->getTemplateControl()) {
        char text[64];
        // The buffer holds 63 characters and the end mark, so a long template name is cut in the
        // menu text; the command works from the control and not from this text.
        std::snprintf(text, sizeof text, "style from %s", pattern->getName());
        control.viewMan->addMenuItem(menu, 20, text, pattern, kTemplateItem);
        std::snprintf(text, sizeof text, "size from %s", pattern->getName());
        control.viewMan->addMenuItem(menu, 21, text, pattern, kTemplateItem);
    }
    control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
    // The index chooses the direction in command 12: 0 for the front and 1 for the back.
    control.viewMan->addMenuItem(menu, itemId(12, 0), "bring to front", nullptr, 0);
    control.viewMan->addMenuItem(menu, itemId(12, 1), "send to back", nullptr, 0);
    // A control with kLockFixed set isn't offered the toggle, so its edit lock can't be changed
    // from this menu.
    if (!(control.controlFlags & AM_ViewControl::kLockFixed))
        control.viewMan->addMenuItem(menu, 11, "locked", nullptr,
                                     (control.controlFlags & AM_ViewControl::kEditLocked) ? kChecked
                                                                                          : kCheck);
    control.viewMan->addMenuItem(menu, 2, "Rename Control", nullptr, 0);
    if (control.firstChild) control.viewMan->addMenuItem(menu, 8, "Select Children", nullptr, 0);
    if (open) control.viewMan->showPopupMenu();
}

void AM_ViewControlMenus::buildAssignMenu(int32_t menu) {
    AM_View_Interface* vi = control.getViewInterface();
    if (!vi || !control.viewMan) return;
    // Gives the number of metas and starts the walk over their names; with none there is nothing
    // to assign to and no submenu is made.
    const int32_t metas = vi->beginMetaIteration();
    if (metas <= 0) return;
    for (int p = 0; p < control.portCount; ++p) {
        const ParameterInfo* info = control.ports[p].parameter;
        if (!info || info->type != AM_ParamKind::kFloat || !(info->flags & AM_ParamFlag::kMidiLearnable))
            continue;
        const int32_t assign = control.viewMan->addSubMenu(menu, "assign to");
        // Begun again for each port, because nextMetaName moves on with every call: without this a
        // second port would continue where the first one's walk had ended, and names and meta
        // numbers would no longer match.
        vi->beginMetaIteration();
        for (int32_t m = 0; m < metas; ++m) {
            const char* metaName = vi->nextMetaName();
            bool held = false;
            // A meta can hold several targets, so its slots are searched until one equals the
            // port's parameter id.
            for (int32_t slot = 0; slot < vi->getMetaTargetCount() && !held; ++slot)
                held = vi->getMetaTarget(m, slot) == static_cast<int32_t>(info->ParamID);
            // Packs two 8-bit numbers above the command in place of one 16-bit index: meta 5 on
            // port 2 gives 0x0205001C. Command 28 must take them apart in the same way, and
            // numbers above 255 would lose their upper bits.
            const uint32_t id =
                28u | (static_cast<uint32_t>(m & 0xff) << 16) | (static_cast<uint32_t>(p & 0xff) << 24);
            control.viewMan->addMenuItem(assign, id, metaName ? metaName : "", nullptr,
                                         held ? kChecked : kCheck);
        }
    }
}

// One parameter gets two plain items, several get a "MidiLearn" and a "MidiUnLearn" submenu with
// one item each per parameter. betweenSeparators matters only for the single parameter; the
// submenus are closed with a separator in either case.
void AM_ViewControlMenus::addLearnItems(int32_t menu, const std::vector<const ParameterInfo*>& learnable,
                                        bool betweenSeparators) {
    if (learnable.empty()) return;
    if (learnable.size() == 1) {
        auto* only = const_cast<ParameterInfo*>(learnable[0]);
        if (betweenSeparators) control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        control.viewMan->addMenuItem(menu, 30, "MidiLearn", only, 0);
        control.viewMan->addMenuItem(menu, 31, "MidiUnLearn", only, 0);
        if (betweenSeparators) control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        return;
    }
    const int32_t learn = control.viewMan->addSubMenu(menu, "MidiLearn");
    const int32_t unlearn = control.viewMan->addSubMenu(menu, "MidiUnLearn");
    for (std::size_t i = 0; i < learnable.size(); ++i) {
        auto* info = const_cast<ParameterInfo*>(learnable[i]);
        // The index counts the learnable list, which need not agree with learnParameters. That
        // does no harm because the item also carries the parameter, and the command looks an index
        // up only when the pointer is null.
        control.viewMan->addMenuItem(learn, itemId(30, static_cast<uint32_t>(i)), info->longName, info, 0);
        control.viewMan->addMenuItem(unlearn, itemId(31, static_cast<uint32_t>(i)), info->longName, info, 0);
    }
    control.viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
}

// Works from two lists: the lock item looks at learnParameters, which addMidiLearnMenu or
// setLearnParameters must have filled before, while the learn items come fresh from the control.
// The control must have a viewMan when this is called.
void AM_ViewControlMenus::buildLearnMenu(int32_t menu) {
    bool lockable = false, locked = false;
    std::vector<const ParameterInfo*> learnable;
    for (const ParameterInfo* info : learnParameters) {
        if (!info || info->type == AM_ParamKind::kMeter) continue;
        // The same conditions decide in command 32 which ports are skipped, so a change here needs
        // the same change there.
        if (info->flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored))
            continue;
        lockable = true;
        locked = locked || (info->flags & AM_ParamFlag::kLocked);
    }
    // One locked parameter is enough for the checked "Locked" text; with none that could be locked
    // the item is left out.
    if (lockable)
        control.viewMan->addMenuItem(menu, 32, locked ? "Locked" : "Lock", nullptr, locked ? kChecked : 0);
    // Returns before the mouse wheel item too, so while the pane exists the menu gets at most the
    // lock item from here.
    if (AM_GuiObject::findDescendantByName(control.viewMan->getRootControl(), "MidiLearnPane")) return;
    control.collectLearnableParameters(learnable);
    if (learnable.size() > AM_ViewControl::kLearnMenuSize) learnable.resize(AM_ViewControl::kLearnMenuSize);
    // Passing lockable sets the learn items of a single parameter apart from the lock item just
    // added; without a lock item they need no separators.
    addLearnItems(menu, learnable, lockable);
    const char* raster = control.viewMan->readPreference("All", "MouseWheel Raster", 0);
    control.viewMan->addMenuItem(menu, itemId(33, 1), "MouseWheel is rastered", nullptr,
                                 raster && std::strcmp(raster, "YES") == 0 ? kChecked : kCheck);
}

void AM_ViewControlMenus::addMidiLearnMenu(int32_t menu) {
    if (!control.viewMan) return;
    // Slots past the last port are set to null, so that parameters left from an earlier
    // setLearnParameters call don't stay in the list.
    for (int i = 0; i < AM_ViewControl::kLearnMenuSize; ++i)
        learnParameters[i] = i < control.portCount ? control.ports[i].parameter : nullptr;
    buildLearnMenu(menu);
}

void AM_ViewControlMenus::setLearnParameters(const std::vector<const ParameterInfo*>& list) {
    for (int i = 0; i < AM_ViewControl::kLearnMenuSize; ++i)
        learnParameters[i] =
            static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : nullptr;
}

const ParameterInfo* AM_ViewControlMenus::getLearnParameter(int index) const {
    // The index may come from the upper 16 bits of an item id, so it can be as large as 65535 and
    // has to be checked here.
    return index >= 0 && index < AM_ViewControl::kLearnMenuSize ? learnParameters[index] : nullptr;
}

void AM_ViewControlMenus::buildLearnMenuForPorts(int32_t menu) {
    if (!control.viewMan) return;
    std::vector<const ParameterInfo*> learnable;
    control.collectLearnableParameters(learnable);
    if (learnable.size() > AM_ViewControl::kLearnMenuSize) learnable.resize(AM_ViewControl::kLearnMenuSize);
    addLearnItems(menu, learnable, false);
}

// ---------------------------------------------------------------- commands

bool AM_ViewControlMenus::handleCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* pointer) {
    // A menu closed without a choice counts as handled, and the item and pointer aren't looked at.
    if (!chosen) return true;
    if (mode == 0) return handleNormalCommand(item, pointer);
    if (mode == AM_ViewControl::kEditMenuContext) return handleEditModeCommand(x, y, item, pointer);
    return false;
}

bool AM_ViewControlMenus::handleNormalCommand(uint32_t item, void* pointer) {
    bool valueCommand = false;
    // The control's own value commands come first. The flag, not the result, says whether the item
    // was one of them, because such a command may itself return false.
    const bool result = control.handleValueCommand(item, valueCommand);
    if (valueCommand) return result;
    const uint32_t command = item & 0xffffu, index = item >> 16;
    AM_View_Interface* vi = control.getViewInterface();
    switch (command) {
    case 28: {
        // The reverse of the packing in buildAssignMenu: 0x0205001C gives port 2 and meta 5. The
        // general index above would hold 0x0205 here and is of no use.
        const int port = static_cast<int>((item >> 24) & 0xffu),
                  meta = static_cast<int>((item >> 16) & 0xffu);
        if (port >= control.portCount) {
            AM_printMessage("AssignMeta Parameter Port exceeded");
            return false;
        }
        if (!control.ports[port].parameter) {
            AM_printMessage("AssignMeta Parameter Port empty");
            return false;
        }
        if (vi) vi->getMidiLearnLabel(meta, static_cast<int32_t>(control.ports[port].parameter->ParamID), -1);
        return true;
    }
    case 29:
        if (auto* info = static_cast<const ParameterInfo*>(pointer); info && vi) {
            AM_printMessage("setting Param %d to %d", static_cast<int>(info->ParamID),
                            static_cast<int>(index));
            // The upper half of the id is the value itself: 0x0003001D sets the parameter to 3.0,
            // so only whole numbers from 0 to 65535 can be set this way.
            const float v = static_cast<float>(index);
            vi->view_setParameter(static_cast<int32_t>(info->ParamID), &v);
        }
        return false;
    case 30:
    case 31: {
        const auto* info = static_cast<const ParameterInfo*>(pointer);
        // Only an item without a pointer falls back to its index in learnParameters; if that slot
        // is empty too, nothing is started and the command still counts as handled.
        if (!info) info = getLearnParameter(static_cast<int>(index));
        if (info && control.viewMan) {
            if (command == 30)
                control.viewMan->startMidiLearn(static_cast<int32_t>(info->ParamID));
            else
                control.viewMan->unlearnMidi(static_cast<int32_t>(info->ParamID));
        }
        return true;
    }
    case 32: {
        // Found in a pass of its own, before any lock changes, so that all ports get the same new
        // state. With one port locked and another not, anyLocked is true and both end up unlocked;
        // with none locked, both are locked.
        bool anyLocked = false;
        for (int i = 0; i < control.portCount; ++i)
            anyLocked = anyLocked || (control.ports[i].parameter &&
                                      (control.ports[i].parameter->flags & AM_ParamFlag::kLocked));
        for (int i = 0; i < control.portCount; ++i) {
            const ParameterInfo* info = control.ports[i].parameter;
            if (!info) {
                AM_printMessage("Port %d empty", i);
                continue;
            }
            if (info->type == AM_ParamKind::kMeter ||
                (info->flags &
                 (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored))) {
                AM_printMessage("CAN NOT LOCK %s", info->longName);
                continue;
            }
            AM_printMessage("LOCKING %s", info->longName);
            if (vi) vi->setParameterLocked(const_cast<ParameterInfo*>(info), !anyLocked);
        }
        control.invalidate();
        return true;
    }
    case 33:
        if (index == 1 && control.viewMan) {
            const char* raster = control.viewMan->readPreference("All", "MouseWheel Raster", 0);
            // A missing preference counts as off, so the first choice stores "YES". The menu reads
            // its check mark by the same test.
            const bool on = raster && std::strcmp(raster, "YES") == 0;
            control.viewMan->storePreference("All", "MouseWheel Raster", on ? "NO" : "YES", 0, 1, true);
        }
        return false;
    default:
        return false;
    }
}

bool AM_ViewControlMenus::handleEditModeCommand(float x, float y, uint32_t item, void* pointer) {
    const uint32_t command = item & 0xffffu;
    const int index = static_cast<int>(item >> 16);
    switch (command) {
    case 1: {
        const auto* type = static_cast<const AM_View_ControlType*>(pointer);
        // The factory may give nothing, or an object that isn't a view control. In both cases
        // nothing is added: the object is deleted, which does nothing for null, and the command
        // ends as handled.
        AM_GuiObject* made = type && type->factory ? type->factory(control.viewMan) : nullptr;
        auto* child = dynamic_cast<AM_ViewControl*>(made);
        if (!child) {
            delete made;
            return true;
        }
        // Turns the menu's point into a position relative to this control: a click at x 120 in a
        // control whose bounds begin at 100 puts the child at 20.
        child->bounds.x = x - control.bounds.x;
        child->bounds.y = y - control.bounds.y;
        control.addChild(child, AM_ViewControl::kAllLayers, true);
        child->controlFlags |= AM_ViewControl::kEditFlag;
        child->setVisible(true, AM_ViewControl::kAllLayers, false);
        control.invalidate();
        return true;
    }
    case 2:
        std::printf("AM_EditMenuCmd_RenameControl, ok\n");
        beginRename();
        return true;
    case 3:
        if (control.viewMan) control.viewMan->createControlForParameter(&control, index);
        return true;
    case 4:
        control.setGraphic(static_cast<AM_Graphic*>(pointer), index);
        return true;
    case 6:
        control.connectParameterPort(index, static_cast<const ParameterInfo*>(pointer));
        return true;
    case 7:
        setMenuModule(index);
        return true;
    case 8:
        for (AM_ViewControl* c = control.getFirstChildControl(); c && control.viewMan;
             c = c->getNextSiblingControl())
            if (c->isVisible(false)) control.viewMan->selectControl(c, true);
        return true;
    case 11:
        control.controlFlags ^= AM_ViewControl::kEditLocked;
        return true;
    case 12:
        // Index 1 makes the control the first sibling. Otherwise each following sibling is moved
        // before it until none is left, which makes it the last one and keeps the order of the
        // others: A, this, B, C becomes A, B, C, this.
        if (index == 1)
            control.moveToFirst();
        else
            while (AM_Tree* next = control.getNextSibling())
                next->insertBefore(&control);
        control.invalidate();
        return true;
    case 13:
        control.selectLayer(index);
        return true;
    case 14:
        control.createLayer();
        return true;
    case 15:
        // Choosing a layer flips its bit, but the mask never becomes empty this way. From 0x5,
        // index 2 gives 0x1; index 0 would then leave 0, so the mask stays 0x1. The test for 32
        // must come first, as a shift by 32 or more is undefined for a 32-bit value.
        if (index >= 32)
            control.layerMask = AM_ViewControl::kAllLayers;
        else if ((control.layerMask ^ (1u << index)) == 0)
            control.layerMask = 1u << index; // the last layer stays
        else
            control.layerMask ^= 1u << index;
        control.invalidate();
        return true;
    case 18:
        control.setColourAndRefreshRiders(static_cast<AM_Colour*>(pointer), index);
        return true;
    case 19:
        if (control.viewMan) control.viewMan->setTemplateControl(&control);
        return true;
    case 20:
        // The template may be this very control, which has nothing to copy from itself.
        if (AM_ViewControl* pattern = control.viewMan ? control.viewMan->getTemplateControl() : nullptr;
            pattern && pattern != &control)
            control.copyGraphicsFrom(pattern);
        return true;
    case 21:
        if (AM_ViewControl* pattern = control.viewMan ? control.viewMan->getTemplateControl() : nullptr) {
            // The undo step is made before growBy, while the control still has its old bounds, and
            // is completed by addUndo after the change. The order of the three calls matters;
            // "size to fit" below follows the same one.
            control.viewMan->addPendingUndo(new AM_ViewControl_BoundsUndo(
                &control, "size from template", AM_ViewControl_BoundsUndo::kResize));
            // growBy takes differences, not sizes: a template 200 wide and a control 150 wide give
            // 50, and a smaller template gives a negative growth. If the control is its own
            // template, both differences are 0.
            control.growBy(0.0f, 0.0f, pattern->bounds.width - control.bounds.width,
                           pattern->bounds.height - control.bounds.height, true);
            control.viewMan->addUndo();
        }
        return true;
    case 22:
        return true;
    case 24:
        control.setExtPortConnection(index, static_cast<AM_ViewPort*>(pointer));
        return true;
    case 25:
        // The graphic to fit comes as the item's pointer, so the id holds no slot number; without
        // a graphic the size is left alone and no undo step is made.
        if (auto* graphic = static_cast<AM_Graphic*>(pointer); graphic && control.viewMan) {
            control.viewMan->addPendingUndo(
                new AM_ViewControl_BoundsUndo(&control, "size to fit", AM_ViewControl_BoundsUndo::kResize));
            control.growBy(0.0f, 0.0f, graphic->getWidth() - control.bounds.width,
                           graphic->getHeight() - control.bounds.height, false);
            control.viewMan->addUndo();
        }
        return true;
    case 26:
        if (AM_ViewControl* child = control.getFirstChildControl()) child->reassignPortsToModule(index, true);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- renaming

void AM_ViewControlMenus::beginRename() {
    // Copies the full 32 bytes, end mark included, so control.name must be at least that long.
    // finishRename compares with this copy and puts it back when the new name is refused.
    std::memcpy(nameBeforeRename, control.name, sizeof nameBeforeRename);
    renamedControl = &control;
    std::snprintf(renameBuffer, sizeof renameBuffer, "%s", control.name);
    if (control.viewMan) control.viewMan->beginTextInput(&control, 32, renameBuffer, control.name, 0);
}

void AM_ViewControlMenus::finishRename(const char* newName) {
    // No text or an unchanged name leaves the control as it is, without a search and without a
    // redraw.
    if (!newName || std::strncmp(newName, nameBeforeRename, AM_ViewControl::kNameSize) == 0) return;
    if (std::strlen(newName) < 3) {
        control.setName(nameBeforeRename);
    } else {
        // The typed name is cut to the length a control can hold before the search, so the
        // comparison is made with the name that would really be stored.
        char wanted[AM_ViewControl::kNameSize];
        std::snprintf(wanted, sizeof wanted, "%s", newName);
        // Takes the control's own name out of the way, or the search from the root could find this
        // control and report a clash with itself, for instance when a long typed name equals the
        // old one after the cut. Both branches below then replace the placeholder.
        control.setName("###");
        AM_Tree* root = control.viewMan ? control.viewMan->getRootControl() : nullptr;
        if (AM_GuiObject::findDescendantByName(root, wanted)) {
            std::printf("A Control called %s already exists!\n", wanted);
            control.setName(nameBeforeRename);
        } else {
            control.setName(wanted);
        }
    }
    renamedControl = nullptr;
    control.invalidate();
}
