// Layout editing: selection, the edit-mode drags with their undo records, the edit marks, the edit
// and context menus with their commands, renaming, cloning, deletion and disposal.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kCheck = 0x20000, kChecked = 0x60000, kSeparator = 0x80000, kDisabled = 0x400000;
constexpr uint32_t kTemplateItem = 0x200000;

struct EditPoint {
    float x, y;
};

uint32_t itemId(uint32_t command, uint32_t index) {
    return (command & 0xffffu) | (index << 16);
}

bool descriptorAccepts(const AM_ViewPortDescriptor* descriptor, uint32_t type) {
    if (!descriptor || !descriptor->acceptedTypes) return false;
    for (int32_t i = 0; i < descriptor->acceptedTypeCount; ++i)
        if (static_cast<uint32_t>(descriptor->acceptedTypes[i]) == type) return true;
    return false;
}

const char* moduleDisplayName(AM_View_Interface* vi, int32_t module) {
    const AM_ViewModuleRecord* record = vi ? vi->getModuleRecord(module) : nullptr;
    if (!record) return "";
    return record->longName[0] ? record->longName : record->shortName;
}

} // namespace

// ---------------------------------------------------------------- selection

void AM_ViewControl::setSelected(AM_ViewControl*& chainTail, AM_ViewControl* target, bool inside,
                                 bool clear) {
    if (clear && (controlFlags & (kSelected | kInsideSelected))) {
        invalidate();
        controlFlags &= ~(kSelected | kInsideSelected);
    }
    if (this == target) {
        controlFlags |= kSelected;
        invalidate();
        showColourAndGraphicRiders();
    }
    if (inside) {
        if (!(controlFlags & kInsideSelected)) {
            controlFlags |= kInsideSelected;
            invalidate();
        }
    } else {
        controlFlags &= ~kInsideSelected;
    }
    nextSelected = nullptr;
    if (isSelected() && !inside) {
        if (chainTail) chainTail->nextSelected = this;
        chainTail = this;
    }
    if (AM_ViewControl* child = getFirstChildControl())
        child->setSelected(chainTail, target, inside || isSelected(), clear);
    if (AM_ViewControl* next = getNextSiblingControl()) next->setSelected(chainTail, target, inside, clear);
}

void AM_ViewControl::printSelection() {
    for (AM_ViewControl* c = this; c; c = c->nextSelected)
        std::printf("selected: %s\n", c->name);
}

void AM_ViewControl::selectionMessage(AM_ViewControl* target, int32_t message, int32_t argument,
                                      void* pointer) {
    AM_printMessage("AM_ViewControl::selectionMessage %s", name);
    if (target) target->receiveMessage(this, message, argument, pointer);
    if (nextSelected) nextSelected->selectionMessage(target, message, argument, pointer);
}

// ---------------------------------------------------------------- edit-mode drags

void AM_ViewControl::describeBounds() {
    if (!hasEditFlag()) return;
    char text[96];
    std::snprintf(text, sizeof text, "x/y %.0f/%.0f w/h %.0fx%.0f", static_cast<double>(bounds.x),
                  static_cast<double>(bounds.y), static_cast<double>(bounds.width),
                  static_cast<double>(bounds.height));
    setValueHint(1, "Bounds", text, this, 0);
}

void AM_ViewControl::editModeMouseDrag(float x, float y, uint32_t modifiers) {
    if (!hasEditFlag()) {
        if (enabled) mouseDrag(x, y, modifiers);
        return;
    }
    const uint32_t drag = controlFlags & kDragBits;
    if (!drag) return;
    AM_ViewControl* target = viewMan ? viewMan->getSelectionHead() : nullptr;
    if (!target) target = this;
    const float dx = x - pressX, dy = y - pressY;
    const AM_Rect& p = target->boundsAtPress;
    auto snapped = [this](float sx, float sy) {
        if (viewMan) viewMan->snapPoint(sx, sy);
        return EditPoint{sx, sy};
    };
    if (drag & kDragMove) {
        const EditPoint to = snapped(p.x + dx, p.y + dy);
        target->moveBy(to.x - target->bounds.x, to.y - target->bounds.y, false, true);
    } else {
        const AM_Rect& b = target->bounds;
        if (drag & kDragLeft) target->growBy(b.x - snapped(p.x + dx, p.y + dy).x, 0.0f, 0.0f, 0.0f, true);
        if (drag & kDragTop) target->growBy(0.0f, b.y - snapped(p.x + dx, p.y + dy).y, 0.0f, 0.0f, true);
        if (drag & kDragRight) {
            const EditPoint corner = snapped(p.x + p.width + dx, p.y + p.height + dy);
            target->growBy(0.0f, 0.0f, corner.x - (b.x + b.width), 0.0f, true);
        }
        if (drag & kDragBottom) {
            const EditPoint corner = snapped(p.x + p.width + dx, p.y + p.height + dy);
            target->growBy(0.0f, 0.0f, 0.0f, corner.y - (b.y + b.height), true);
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "x/y %.0f/%.0f w/h %.0fx%.0f", static_cast<double>(bounds.x),
                  static_cast<double>(bounds.y), static_cast<double>(bounds.width),
                  static_cast<double>(bounds.height));
    setValueHint(1, "Bounds", text, this, 1);
}

// ---------------------------------------------------------------- edit marks

void AM_ViewControl::drawHandles(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    const float places[8][2] = {{x, y},
                                {x + w / 2.0f - 2.0f, y},
                                {x + w - 5.0f, y},
                                {x, y + h / 2.0f - 2.0f},
                                {x + w - 5.0f, y + h / 2.0f - 2.0f},
                                {x, y + h - 5.0f},
                                {x + w / 2.0f - 2.0f, y + h - 5.0f},
                                {x + w - 5.0f, y + h - 5.0f}};
    for (const auto& place : places)
        context.fillRect({place[0], place[1], 5.0f, 5.0f});
}

void AM_ViewControl::paintEditMarks(AM_Context& context) {
    const AM_Rect inset{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f};
    if (!hasEditFlag()) {
        if (selectionOverlay && isSelected()) {
            if (selectionOverlay & 2) {
                context.setColourHex(0x80ff0040u);
                context.fillRect(bounds);
            }
            if (selectionOverlay & 1) {
                context.setColourHex(0x80ff0080u);
                context.strokeRect(inset, 1.0f);
            }
        }
        if (viewMan && keyControlPreferenceOn() && viewMan->getKeyTargetControl() == this &&
            canTakeMouseWheel()) {
            context.setColourHex(0xff800080u);
            paintShape(context, false, nullptr, nullptr);
            keyTargetMarkDrawn = 1;
        }
        return;
    }
    static constexpr uint32_t kSets[3][4] = {{0x80ff8040u, 0x00ff00ffu, 0x80ff80a0u, 0x00ff00a0u},
                                             {0x80ffff40u, 0x00ffffffu, 0x8080ffa0u, 0x00ffffa0u},
                                             {0x8080ff40u, 0xff0000ffu, 0x8080ffa0u, 0xff0000a0u}};
    const int set = (messageMask & kStateKindC) ? 0 : ((messageMask & (kStateKindA | kStateKindB)) ? 1 : 2);
    const int entry = (isSelected() ? 1 : 0) + ((controlFlags & kInsideSelected) ? 2 : 0);
    context.setColourHex(kSets[set][entry]);
    context.strokeRect(inset, 1.0f);
    if (isSelected() && !(controlFlags & (kEditLocked | kLockFixed | kMoveOnly)) && viewMan &&
        viewMan->showsResizeHandles())
        drawHandles(context);
    if (messageMask & (kStateKindA | kStateKindB | kStateKindC)) {
        context.setFontSize(10.0f);
        context.drawText(name, bounds, 1);
    }
}

// ---------------------------------------------------------------- menus

void AM_ViewControl::buildParametersMenu(int32_t menu) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi || !viewMan) return;
    const int32_t modules = vi->getNumModules();
    const int32_t parameters = vi->getNumParametersDefault();
    const int32_t top = viewMan->addSubMenu(menu, "Parameters");
    auto addParameters = [&](int32_t into, int port, int32_t module) {
        for (int32_t i = 0; i < parameters; ++i) {
            const ParameterInfo* info = vi->getParameterInfo(i, false);
            if (!info || info->moduleIndex != module || (info->flags & AM_ParamFlag::kInternal)) continue;
            if (!descriptorAccepts(ports[port].descriptor, info->type)) continue;
            viewMan->addMenuItem(into, itemId(6, static_cast<uint32_t>(port)), info->longName,
                                 const_cast<ParameterInfo*>(info),
                                 ports[port].parameter == info ? kChecked : kCheck);
        }
    };
    if (static_cast<int64_t>(portCount) * modules <= 100) {
        for (int p = 0; p < portCount; ++p) {
            const int32_t portMenu = viewMan->addSubMenu(top, ports[p].descriptor->name);
            for (int32_t m = 0; m < modules; ++m)
                addParameters(viewMan->addSubMenu(portMenu, moduleDisplayName(vi, m)), p, m);
        }
        return;
    }
    if (menuModule < 0 || menuModule >= modules) menuModule = 0;
    char title[64];
    std::snprintf(title, sizeof title, "Module: %s", moduleDisplayName(vi, menuModule));
    viewMan->addMenuItem(top, 0, title, nullptr, kDisabled);
    for (int p = 0; p < portCount; ++p)
        addParameters(viewMan->addSubMenu(top, ports[p].descriptor->name), p, menuModule);
    const int32_t select = viewMan->addSubMenu(top, "Select Module");
    for (int32_t m = 0; m < modules; ++m)
        viewMan->addMenuItem(select, itemId(7, static_cast<uint32_t>(m)), moduleDisplayName(vi, m), nullptr,
                             m == menuModule ? kChecked : kCheck);
}

void AM_ViewControl::buildListenersMenu(int32_t menu) {
    const int32_t top = viewMan->addSubMenu(menu, "Listeners");
    for (int i = 0; i < listenerPortCount; ++i) {
        ProviderQuery query;
        query.menu = viewMan->addSubMenu(top, listenerDescriptors[i].name);
        sendToHost(kStateIsControl, kMsgPortProviders, i, &query);
    }
}

void AM_ViewControl::answerPortProviders(AM_ViewControl* asker, int listenerPort,
                                         const ProviderQuery& query) {
    if (!viewMan || listenerPort < 0 || listenerPort >= asker->getNumExtPorts()) return;
    AM_printMessage("potential PortProvider: %s", name);
    const AM_ViewPortDescriptor* wanted = asker->getExtPort(listenerPort);
    int32_t own = -1;
    for (int p = 0; p < portCount; ++p) {
        AM_printMessage("testing for Port %d", p);
        const AM_ViewPortDescriptor* offered = ports[p].descriptor;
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
        if (own < 0) own = viewMan->addSubMenu(query.menu, name);
        viewMan->addMenuItem(own, itemId(24, static_cast<uint32_t>(listenerPort)), offered->name, &ports[p],
                             0);
    }
}

void AM_ViewControl::buildColoursMenu(int32_t menu) {
    const int32_t top = viewMan->addSubMenu(menu, "Colours");
    for (int i = 0; i < colourCount; ++i) {
        ColourMenuQuery query;
        query.slot = i;
        query.menu = viewMan->addSubMenu(top, colourNames[i]);
        query.standardMenu = viewMan->addSubMenu(query.menu, "standard");
        query.defaultMenu = viewMan->addSubMenu(query.menu, "default");
        viewMan->addMenuItem(query.menu, itemId(18, static_cast<uint32_t>(i)), "none", nullptr, 0);
        sendToHost(0x2000, kMsgReplyAsked, kMsgColourAnswer, &query);
    }
}

void AM_ViewControl::replyColourAnswer(AM_Colour* colour, const ColourMenuQuery& query) {
    if (!colour || !viewMan || query.slot < 0 || query.slot >= colourCount) return;
    int32_t into = query.menu;
    if (!colour->lacksMarkB())
        into = query.standardMenu;
    else if (std::strncmp(colour->getName(), "default", 7) == 0)
        into = query.defaultMenu;
    viewMan->addMenuItem(into, itemId(18, static_cast<uint32_t>(query.slot)), colour->getName(), colour,
                         colours[query.slot] == colour ? kChecked : kCheck);
}

void AM_ViewControl::buildLayerMaskMenu(int32_t menu) {
    const int32_t top = viewMan->addSubMenu(menu, "LayerMask");
    const AM_ViewControl* up = getParentControl();
    char text[40];
    for (uint32_t i = 0; i < 32; ++i) {
        const char* layerName = up ? up->getLayerName(static_cast<int>(i)) : nullptr;
        if (!layerName) {
            std::snprintf(text, sizeof text, "Layer %u", i + 1);
            layerName = text;
        }
        viewMan->addMenuItem(top, itemId(15, i), layerName, nullptr,
                             (layerMask >> i) & 1u ? kChecked : kCheck);
    }
    viewMan->addMenuItem(top, 0, "-", nullptr, kSeparator);
    viewMan->addMenuItem(top, itemId(15, 32), "all layers", nullptr, 0);
}

int32_t AM_openEditMenu(AM_ViewControl& control, float x, float y) {
    AM_IViewMan* viewMan = control.getViewMan();
    if (!viewMan) return 0;
    const int32_t menu =
        std::max(viewMan->createMainMenu(&control, x, y, AM_ViewControl::kEditMenuContext), 0);
    viewMan->addMenuItem(menu, 0, control.getName(), nullptr, 0);
    return menu;
}

void AM_ViewControl::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_View_Interface* vi = getViewInterface();
    const int32_t modules = vi ? vi->getNumModules() : 0;
    if (isContainer()) {
        const int32_t create = viewMan->addSubMenu(menu, "create control");
        const AM_View_ControlType* first = AM_View_ControlsRegistrar::instance()->firstType();
        auto addCategory = [&](int32_t into, int32_t category) {
            for (const AM_View_ControlType* t = first; t; t = t->next)
                if (t->category == category)
                    viewMan->addMenuItem(into, 1, t->scriptName, const_cast<AM_View_ControlType*>(t), 0);
        };
        addCategory(create, 0);
        viewMan->addMenuItem(create, 0, "-", nullptr, kSeparator);
        addCategory(create, 1);
        static constexpr struct {
            const char* title;
            int32_t category;
        } kGroups[] = {
            {"Curves and Graphs", 3}, {"Browsing", 2}, {"Layout", 4}, {"Other", 5}, {"UI Editor", 6}};
        for (const auto& group : kGroups)
            addCategory(viewMan->addSubMenu(create, group.title), group.category);
        viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        const int32_t moduleMenu = viewMan->addSubMenu(menu, "module");
        for (int32_t m = 0; m < modules; ++m)
            viewMan->addMenuItem(moduleMenu, itemId(3, static_cast<uint32_t>(m)), moduleDisplayName(vi, m),
                                 nullptr, 0);
        viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        const int32_t reassign = viewMan->addSubMenu(menu, "reassign children");
        for (int32_t m = 0; m < modules; ++m)
            viewMan->addMenuItem(reassign, itemId(26, static_cast<uint32_t>(m)), moduleDisplayName(vi, m),
                                 nullptr, 0);
    }
    if (portCount > 0) buildParametersMenu(menu);
    if (listenerPortCount > 0) buildListenersMenu(menu);
    if (graphicCount > 0) {
        const int32_t top = viewMan->addSubMenu(menu, "Graphics");
        for (int i = 0; i < graphicCount; ++i) {
            const int32_t slot = viewMan->addSubMenu(top, graphicNames[i]);
            viewMan->addMenuItem(slot, itemId(4, static_cast<uint32_t>(i)), "none", nullptr, 0);
            viewMan->addGraphicItems(slot, itemId(4, static_cast<uint32_t>(i)));
        }
    }
    if (colourCount > 0) buildColoursMenu(menu);
    buildLayerMaskMenu(menu);
    if (layerCount > 0) {
        const int32_t layers = viewMan->addSubMenu(menu, "Layers");
        viewMan->addMenuItem(layers, 14, "Create New", nullptr, 0);
        viewMan->addMenuItem(layers, 0, "-", nullptr, kSeparator);
        for (int i = 0; i < layerCount; ++i) {
            const char* layerName = getLayerName(i);
            viewMan->addMenuItem(layers, itemId(13, static_cast<uint32_t>(i)), layerName ? layerName : "",
                                 nullptr, 0);
        }
    }
    bool anyGraphic = false;
    for (int i = 0; i < graphicCount; ++i)
        anyGraphic = anyGraphic || graphics[i];
    if (anyGraphic) {
        const int32_t fit = viewMan->addSubMenu(menu, "size to fit");
        for (int i = 0; i < graphicCount; ++i)
            if (graphics[i]) viewMan->addMenuItem(fit, 25, graphics[i]->getName(), graphics[i], 0);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
    viewMan->addMenuItem(menu, 19, "mark as template", nullptr, 0);
    if (AM_ViewControl* pattern = viewMan->getTemplateControl()) {
        char text[64];
        std::snprintf(text, sizeof text, "style from %s", pattern->getName());
        viewMan->addMenuItem(menu, 20, text, pattern, kTemplateItem);
        std::snprintf(text, sizeof text, "size from %s", pattern->getName());
        viewMan->addMenuItem(menu, 21, text, pattern, kTemplateItem);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
    viewMan->addMenuItem(menu, itemId(12, 0), "bring to front", nullptr, 0);
    viewMan->addMenuItem(menu, itemId(12, 1), "send to back", nullptr, 0);
    if (!(controlFlags & kLockFixed))
        viewMan->addMenuItem(menu, 11, "locked", nullptr, (controlFlags & kEditLocked) ? kChecked : kCheck);
    viewMan->addMenuItem(menu, 2, "Rename Control", nullptr, 0);
    if (firstChild) viewMan->addMenuItem(menu, 8, "Select Children", nullptr, 0);
    if (open) viewMan->showPopupMenu();
}

void AM_ViewControl::buildAssignMenu(int32_t menu) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi || !viewMan) return;
    const int32_t metas = vi->beginMetaIteration();
    if (metas <= 0) return;
    for (int p = 0; p < portCount; ++p) {
        const ParameterInfo* info = ports[p].parameter;
        if (!info || info->type != AM_ParamKind::kFloat || !(info->flags & AM_ParamFlag::kMidiLearnable))
            continue;
        const int32_t assign = viewMan->addSubMenu(menu, "assign to");
        vi->beginMetaIteration();
        for (int32_t m = 0; m < metas; ++m) {
            const char* metaName = vi->nextMetaName();
            bool held = false;
            for (int32_t slot = 0; slot < vi->getMetaTargetCount() && !held; ++slot)
                held = vi->getMetaTarget(m, slot) == static_cast<int32_t>(info->ParamID);
            const uint32_t id =
                28u | (static_cast<uint32_t>(m & 0xff) << 16) | (static_cast<uint32_t>(p & 0xff) << 24);
            viewMan->addMenuItem(assign, id, metaName ? metaName : "", nullptr, held ? kChecked : kCheck);
        }
    }
}

void AM_ViewControl::addLearnItems(int32_t menu, const std::vector<const ParameterInfo*>& learnable,
                                   bool betweenSeparators) {
    if (learnable.empty()) return;
    if (learnable.size() == 1) {
        auto* only = const_cast<ParameterInfo*>(learnable[0]);
        if (betweenSeparators) viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        viewMan->addMenuItem(menu, 30, "MidiLearn", only, 0);
        viewMan->addMenuItem(menu, 31, "MidiUnLearn", only, 0);
        if (betweenSeparators) viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
        return;
    }
    const int32_t learn = viewMan->addSubMenu(menu, "MidiLearn");
    const int32_t unlearn = viewMan->addSubMenu(menu, "MidiUnLearn");
    for (std::size_t i = 0; i < learnable.size(); ++i) {
        auto* info = const_cast<ParameterInfo*>(learnable[i]);
        viewMan->addMenuItem(learn, itemId(30, static_cast<uint32_t>(i)), info->longName, info, 0);
        viewMan->addMenuItem(unlearn, itemId(31, static_cast<uint32_t>(i)), info->longName, info, 0);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kSeparator);
}

void AM_ViewControl::buildLearnMenu(int32_t menu) {
    bool lockable = false, locked = false;
    std::vector<const ParameterInfo*> learnable;
    for (const ParameterInfo* info : learnMenuParameters) {
        if (!info || info->type == AM_ParamKind::kMeter) continue;
        if (info->flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored))
            continue;
        lockable = true;
        locked = locked || (info->flags & AM_ParamFlag::kLocked);
    }
    if (lockable) viewMan->addMenuItem(menu, 32, locked ? "Locked" : "Lock", nullptr, locked ? kChecked : 0);
    if (findDescendantByName(viewMan->getRootControl(), "MidiLearnPane")) return;
    collectLearnableParameters(learnable);
    if (learnable.size() > kLearnMenuSize) learnable.resize(kLearnMenuSize);
    addLearnItems(menu, learnable, lockable);
    const char* raster = viewMan->readPreference("All", "MouseWheel Raster", 0);
    viewMan->addMenuItem(menu, itemId(33, 1), "MouseWheel is rastered", nullptr,
                         raster && std::strcmp(raster, "YES") == 0 ? kChecked : kCheck);
}

void AM_ViewControl::addMidiLearnMenu(int32_t menu) {
    if (!viewMan) return;
    for (int i = 0; i < kLearnMenuSize; ++i)
        learnMenuParameters[i] = i < portCount ? ports[i].parameter : nullptr;
    buildLearnMenu(menu);
}

void AM_ViewControl::buildLearnMenuForPorts(int32_t menu) {
    if (!viewMan) return;
    std::vector<const ParameterInfo*> learnable;
    collectLearnableParameters(learnable);
    if (learnable.size() > kLearnMenuSize) learnable.resize(kLearnMenuSize);
    addLearnItems(menu, learnable, false);
}

// ---------------------------------------------------------------- commands

bool AM_ViewControl::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    if (!chosen) return true;
    if (mode == 0) return handleNormalCommand(item, pointer);
    if (mode == kEditMenuContext) return handleEditModeCommand(x, y, item, pointer);
    return false;
}

bool AM_ViewControl::handleNormalCommand(uint32_t item, void* pointer) {
    bool valueCommand = false;
    const bool result = handleValueCommand(item, valueCommand);
    if (valueCommand) return result;
    const uint32_t command = item & 0xffffu, index = item >> 16;
    AM_View_Interface* vi = getViewInterface();
    switch (command) {
    case 28: {
        const int port = static_cast<int>((item >> 24) & 0xffu),
                  meta = static_cast<int>((item >> 16) & 0xffu);
        if (port >= portCount) {
            AM_printMessage("AssignMeta Parameter Port exceeded");
            return false;
        }
        if (!ports[port].parameter) {
            AM_printMessage("AssignMeta Parameter Port empty");
            return false;
        }
        if (vi) vi->getMidiLearnLabel(meta, static_cast<int32_t>(ports[port].parameter->ParamID), -1);
        return true;
    }
    case 29:
        if (auto* info = static_cast<const ParameterInfo*>(pointer); info && vi) {
            AM_printMessage("setting Param %d to %d", static_cast<int>(info->ParamID),
                            static_cast<int>(index));
            const float v = static_cast<float>(index);
            vi->view_setParameter(static_cast<int32_t>(info->ParamID), &v);
        }
        return false;
    case 30:
    case 31: {
        const auto* info = static_cast<const ParameterInfo*>(pointer);
        if (!info && index < kLearnMenuSize) info = learnMenuParameters[index];
        if (info && viewMan) {
            if (command == 30)
                viewMan->startMidiLearn(static_cast<int32_t>(info->ParamID));
            else
                viewMan->unlearnMidi(static_cast<int32_t>(info->ParamID));
        }
        return true;
    }
    case 32: {
        bool anyLocked = false;
        for (int i = 0; i < portCount; ++i)
            anyLocked =
                anyLocked || (ports[i].parameter && (ports[i].parameter->flags & AM_ParamFlag::kLocked));
        for (int i = 0; i < portCount; ++i) {
            const ParameterInfo* info = ports[i].parameter;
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
        invalidate();
        return true;
    }
    case 33:
        if (index == 1 && viewMan) {
            const char* raster = viewMan->readPreference("All", "MouseWheel Raster", 0);
            const bool on = raster && std::strcmp(raster, "YES") == 0;
            viewMan->storePreference("All", "MouseWheel Raster", on ? "NO" : "YES", 0, 1, true);
        }
        return false;
    default:
        return false;
    }
}

bool AM_ViewControl::handleEditModeCommand(float x, float y, uint32_t item, void* pointer) {
    const uint32_t command = item & 0xffffu;
    const int index = static_cast<int>(item >> 16);
    switch (command) {
    case 1: {
        const auto* type = static_cast<const AM_View_ControlType*>(pointer);
        AM_GuiObject* made = type && type->factory ? type->factory(viewMan) : nullptr;
        auto* control = dynamic_cast<AM_ViewControl*>(made);
        if (!control) {
            delete made;
            return true;
        }
        control->bounds.x = x - bounds.x;
        control->bounds.y = y - bounds.y;
        addChild(control, kAllLayers, true);
        control->controlFlags |= kEditFlag;
        control->setVisible(true, kAllLayers, false);
        invalidate();
        return true;
    }
    case 2:
        std::printf("AM_EditMenuCmd_RenameControl, ok\n");
        std::memcpy(nameBeforeRename, name, sizeof nameBeforeRename);
        renamedControl = this;
        std::snprintf(renameBuffer, sizeof renameBuffer, "%s", name);
        if (viewMan) viewMan->beginTextInput(this, 32, renameBuffer, name, 0);
        return true;
    case 3:
        if (viewMan) viewMan->createControlForParameter(this, index);
        return true;
    case 4:
        setGraphic(static_cast<AM_Graphic*>(pointer), index);
        return true;
    case 6:
        connectParameterPort(index, static_cast<const ParameterInfo*>(pointer));
        return true;
    case 7:
        setMenuModule(index);
        return true;
    case 8:
        for (AM_ViewControl* c = getFirstChildControl(); c && viewMan; c = c->getNextSiblingControl())
            if (c->isVisible(false)) viewMan->selectControl(c, true);
        return true;
    case 11:
        controlFlags ^= kEditLocked;
        return true;
    case 12:
        if (index == 1)
            moveToFirst();
        else
            while (AM_Tree* next = getNextSibling())
                next->insertBefore(this);
        invalidate();
        return true;
    case 13:
        selectLayer(index);
        return true;
    case 14:
        createLayer();
        return true;
    case 15:
        if (index >= 32)
            layerMask = kAllLayers;
        else if ((layerMask ^ (1u << index)) == 0)
            layerMask = 1u << index; // the last layer stays
        else
            layerMask ^= 1u << index;
        invalidate();
        return true;
    case 18:
        setColourAndRefreshRiders(static_cast<AM_Colour*>(pointer), index);
        return true;
    case 19:
        if (viewMan) viewMan->setTemplateControl(this);
        return true;
    case 20:
        if (AM_ViewControl* pattern = viewMan ? viewMan->getTemplateControl() : nullptr;
            pattern && pattern != this)
            copyGraphicsFrom(pattern);
        return true;
    case 21:
        if (AM_ViewControl* pattern = viewMan ? viewMan->getTemplateControl() : nullptr) {
            viewMan->addPendingUndo(new AM_ViewControl_BoundsUndo(this, "size from template",
                                                                  AM_ViewControl_BoundsUndo::kResize));
            growBy(0.0f, 0.0f, pattern->bounds.width - bounds.width, pattern->bounds.height - bounds.height,
                   true);
            viewMan->addUndo();
        }
        return true;
    case 22:
        return true;
    case 24:
        setExtPortConnection(index, static_cast<AM_ViewPort*>(pointer));
        return true;
    case 25:
        if (auto* graphic = static_cast<AM_Graphic*>(pointer); graphic && viewMan) {
            viewMan->addPendingUndo(
                new AM_ViewControl_BoundsUndo(this, "size to fit", AM_ViewControl_BoundsUndo::kResize));
            growBy(0.0f, 0.0f, graphic->getWidth() - bounds.width, graphic->getHeight() - bounds.height,
                   false);
            viewMan->addUndo();
        }
        return true;
    case 26:
        if (AM_ViewControl* child = getFirstChildControl()) child->reassignPortsToModule(index, true);
        return true;
    default:
        return false;
    }
}

void AM_ViewControl::finishRename(const char* newName) {
    if (!newName || std::strncmp(newName, nameBeforeRename, kNameSize) == 0) return;
    if (std::strlen(newName) < 3) {
        setName(nameBeforeRename);
    } else {
        char wanted[kNameSize];
        std::snprintf(wanted, sizeof wanted, "%s", newName);
        setName("###");
        AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
        if (findDescendantByName(root, wanted)) {
            std::printf("A Control called %s already exists!\n", wanted);
            setName(nameBeforeRename);
        } else {
            setName(wanted);
        }
    }
    renamedControl = nullptr;
    invalidate();
}

void AM_ViewControl::setColourAndRefreshRiders(AM_Colour* colour, int slot) {
    setColour(colour, slot);
    showColourAndGraphicRiders();
}

// ---------------------------------------------------------------- undo records, cloning, deletion

void AM_ViewControl::recordUndo(const char* title, int kind, bool withChildren, bool withSiblings) {
    if (viewMan) {
        if (kind == 0)
            viewMan->addPendingUndo(
                new AM_ViewControl_BoundsUndo(this, title, AM_ViewControl_BoundsUndo::kResize));
        else if (kind == 1)
            viewMan->addPendingUndo(
                new AM_ViewControl_BoundsUndo(this, title, AM_ViewControl_BoundsUndo::kMove));
        else if (kind == 4)
            viewMan->addPendingUndo(
                new AM_ViewControl_DeleteUndo(title, this, getParentControl(), getPrevSiblingControl()));
    }
    if (withChildren)
        if (AM_ViewControl* child = getFirstChildControl()) child->recordUndo(title, kind, true, true);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->recordUndo(title, kind, withChildren, true);
    if (nextSelected) nextSelected->recordUndo(title, kind, false, false);
}

void AM_ViewControl::deleteControl() {
    recordUndo("delete control", 4, false, false);
}

void AM_ViewControl::dispose(bool on, bool withSiblings) {
    controlFlags = on ? (controlFlags | kDisposed) : (controlFlags & ~kDisposed);
    if (AM_ViewControl* child = getFirstChildControl()) child->dispose(on, true);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->dispose(on, true);
}

AM_ViewControl* AM_ViewControl::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                              float dy) {
    AM_GuiObject* made = factory ? factory(viewMan) : nullptr;
    auto* clone = dynamic_cast<AM_ViewControl*>(made);
    if (!clone) {
        delete made;
        return nullptr;
    }
    AM_ViewControl* into = newParent ? newParent : getParentControl();
    clone->bounds = {getRelativeX() + dx, getRelativeY() + dy, bounds.width, bounds.height};
    if (!into) clone->bounds.x = bounds.x + dx, clone->bounds.y = bounds.y + dy;
    clone->visible = visible;
    for (int i = 0; i < std::min<int>(colourCount, clone->colourCount); ++i)
        clone->colours[i] = colours[i];
    for (int i = 0; i < std::min<int>(graphicCount, clone->graphicCount); ++i) {
        clone->graphics[i] = graphics[i];
        if (graphics[i]) graphics[i]->addUser();
    }
    if (into)
        into->addChild(clone, layerMask, true);
    else
        clone->layerMask = layerMask;
    clone->controlFlags = controlFlags;
    clone->prototype = this;
    clone->setMarks(hasMarkA(), !lacksMarkB(), false);
    controlFlags &= ~kSelected;

    AM_ViewProperty from[kMaxListedProperties], to[kMaxListedProperties];
    const int given = listProperties(from, kMaxListedProperties);
    const int taken = clone->listProperties(to, kMaxListedProperties);
    for (int i = 0; i < std::min(given, taken); ++i) {
        if (from[i].kind != to[i].kind || !from[i].value || !to[i].value) continue;
        if (to[i].kind == AM_ViewProperty::kText) {
            if (to[i].textSize == 0) continue;
            std::strncpy(static_cast<char*>(to[i].value), static_cast<const char*>(from[i].value),
                         to[i].textSize - 1);
            static_cast<char*>(to[i].value)[to[i].textSize - 1] = '\0';
        } else if (to[i].kind == AM_ViewProperty::kOnOff) {
            std::memcpy(to[i].value, from[i].value, sizeof(bool));
        } else {
            std::memcpy(to[i].value, from[i].value, 4);
        }
    }

    AM_View_Interface* vi = getViewInterface();
    const int32_t shift = viewMan ? viewMan->getCloningMode() : 0;
    for (int i = 0; i < std::min<int>(portCount, clone->portCount) && vi; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info) continue;
        const ParameterInfo* target = info;
        if (shift > 16) {
            const AM_ViewModuleRecord* next = vi->getModuleRecord(info->moduleIndex + 1);
            target = next ? vi->findParameterByName(next->shortName, info->shortName) : nullptr;
        } else if (shift >= 1) {
            target = vi->getParameterInfo(static_cast<int32_t>(info->ParamID) + shift, false);
        }
        if (target) clone->connectParameterPort(i, target);
    }

    if (AM_ViewControl* child = getFirstChildControl())
        if (!child->cloneChildren(true, clone, 0.0f, 0.0f))
            std::printf("ERROR: couldn't clone child of %s\n", name);
    clone->afterClone();
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->cloneChildren(true, newParent, 0.0f, 0.0f);
    if (nextSelected) nextSelected->cloneChildren(false, nullptr, dx, dy);
    return clone;
}
