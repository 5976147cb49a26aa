// The control link: an overlay that passes its gestures to the one or two controls below it (the
// first mirrored if chosen) and commits them as one, with MIDI learn for them, menus and properties.
#include "controls/AM_View_ControlLink.h"

#include "controls/AM_View_ModClient.h"
#include "controls/AM_View_Slider.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlMenus.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

const int32_t kLinkDummyTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const AM_ViewPortDescriptor kLinkPorts[1] = {{0, "dummyParam", 1, kLinkDummyTypes}};
// The order matters to paint(): index 0 is drawn on each paint, index 1 only while the link is
// active.
constexpr char kLinkGraphicNames[2][32] = {"ControlLinkBackground", "ControlLinkActiveState"};
constexpr uint32_t kLinkLockCommand = 32, kLinkObjectItem = 16;
constexpr uint32_t kLinkRightButton = 2, kLinkAlt = 8;

// Compares the type name itself, so a class derived from a knob but reporting another name does
// not count. A null control or null type name gives false, which lets callers pass an empty link
// slot.
bool linkIsKnob(const AM_ViewControl* c) {
    return c && c->getTypeName() && std::strcmp(c->getTypeName(), "Knob") == 0;
}

// True only for a visible modulation client that has a depth parameter and lies under the point.
// An empty link slot fails the cast and gives false.
bool overMatrixSpot(AM_ViewControl* c, float x, float y) {
    auto* client = dynamic_cast<AM_View_ModClient*>(c);
    return client && client->containsPoint(x, y) && client->isVisible(true) &&
           client->getModDepthParameter() && client->isOverMatrixSpot(x, y);
}

} // namespace

AM_View_ControlLink::AM_View_ControlLink(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 1, kLinkPorts, 0, nullptr, 0, nullptr, 2, kLinkGraphicNames, true);
    setFactory(&AM_createControl<AM_View_ControlLink>);
    setWheelGesturesFlag(true);
    setInstanceName(kTypeName);
}

// The link's one port is a dummy, so incoming values are dropped; the linked controls have ports
// of their own.
void AM_View_ControlLink::setPortValue(int32_t n, const void* value) {
    (void)n, (void)value;
}

// Decides for one point whether a gesture belongs to a single control. Over the matrix spot of
// one, the other is marked to be skipped; elsewhere both flags stay false. If both spots lie under
// the point, the first control wins, so the two flags are never set together.
void AM_View_ControlLink::spotTest(float x, float y) {
    skipFirst = skipSecond = false;
    if (overMatrixSpot(linkedControl1, x, y))
        skipSecond = true;
    else if (overMatrixSpot(linkedControl2, x, y))
        skipFirst = true;
}

// ---------------------------------------------------------------- gestures

bool AM_View_ControlLink::mouseDown(float x, float y, uint32_t modifiers) {
    pressed = true;
    activeTicks = kActiveTicks;
    pressX = lastX = x, pressY = lastY = y;
    // Alt inverts the switchProportionalCtrl setting for this press. With the setting off, only an
    // Alt press mirrors the first control; with it on, a plain press mirrors and Alt turns that
    // off. The result holds until the next press, even if Alt changes during the drag.
    mirrorFirst = ((modifiers & kLinkAlt) != 0) == !switchProportionalCtrl;
    if (modifiers & kLinkRightButton) {
        // Set only while the calls below run: a mouseDrag() arriving from inside them returns at
        // once instead of moving the linked controls.
        rightPress = true;
        if (forwardRightClick) {
            // Only the first linked control under the point gets the click, and control 1 is asked
            // first where the two overlap.
            for (AM_ViewControl* c : {linkedControl1, linkedControl2})
                if (c && c->containsPoint(x, y)) {
                    c->mouseDown(x, y, modifiers);
                    break;
                }
            invalidate();
        } else if ((linkedControl1 || linkedControl2) && viewMan) {
            viewMan->createMainMenu(this, x, y, 0);
            addMidiLearnMenu(0);
            viewMan->showPopupMenu();
        }
        // A right click is finished within this call, so both flags are cleared and false is
        // returned, whatever the forwarded control answered.
        rightPress = pressed = false;
        return false;
    }
    spotTest(x, y);
    bool taken = false;
    // The call stands to the left of || on purpose: with the operands swapped, a first control
    // that takes the press would keep the second from receiving it.
    forEachLinked(
        [&](AM_ViewControl* c, bool) { taken = c->editModeMouseDown(x, y, modifiers, 0) || taken; });
    invalidate();
    if (!taken) pressed = false;
    return taken;
}

// Both controls follow the pointer, but a mirrored first control gets the point reflected about
// the press position, so it moves the opposite way on both axes. Pressed at x = 100 and dragged to
// 130, it receives 2 * 100 - 130 = 70 while the second receives 130.
void AM_View_ControlLink::mouseDrag(float x, float y, uint32_t modifiers) {
    if (rightPress) return;
    activeTicks = kActiveTicks;
    lastX = x, lastY = y;
    forEachLinked([&](AM_ViewControl* c, bool first) {
        if (first && mirrorFirst)
            c->editModeMouseDrag(2.0f * pressX - x, 2.0f * pressY - y, modifiers);
        else
            c->editModeMouseDrag(x, y, modifiers);
    });
    invalidate();
}

void AM_View_ControlLink::mouseUp(float x, float y, uint32_t modifiers) {
    // One last drag brings the controls to the release position before they are told of the
    // release. It must precede the clearing of rightPress, which mouseDrag() tests.
    mouseDrag(x, y, modifiers);
    rightPress = pressed = false;
    forEachLinked([&](AM_ViewControl* c, bool) { c->editModeMouseUp(x, y, modifiers); });
    invalidate();
}

void AM_View_ControlLink::onDoubleClick(float x, float y, uint32_t modifiers) {
    // The skip flags are worked out afresh for this point, as those left by an earlier gesture may
    // belong to another place.
    spotTest(x, y);
    forEachLinked([&](AM_ViewControl* c, bool) { c->dispatchDoubleClick(x, y, modifiers); });
    invalidate();
}

void AM_View_ControlLink::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    activeTicks = kActiveTicks;
    spotTest(x, y);
    forEachLinked([&](AM_ViewControl* c, bool first) {
        // The wheel direction depends on switchProportionalCtrl alone; mirrorFirst and Alt, which
        // steer a drag, are not consulted here.
        c->mouseWheel(x, y, modifiers, first && switchProportionalCtrl ? -step : step);
    });
    invalidate();
}

// The linked controls record their wheel steps; the link commits them as one.
void AM_View_ControlLink::beginParameterGesture() {
    // The link's own gesture opens first and, in endParameterGesture(), closes last, so those of
    // the linked controls nest inside it. Keep the two orders opposite. The skip flags are ignored
    // in both, so each begin has its end.
    AM_ViewControl::beginParameterGesture();
    for (AM_ViewControl* c : {linkedControl1, linkedControl2})
        if (c) c->beginParameterGesture();
}

void AM_View_ControlLink::endParameterGesture() {
    for (AM_ViewControl* c : {linkedControl1, linkedControl2})
        if (c) c->endParameterGesture();
    AM_ViewControl::endParameterGesture();
}

bool AM_View_ControlLink::mouseEntered(float x, float y) {
    for (AM_ViewControl* c : {linkedControl1, linkedControl2})
        if (c) c->mouseEntered(x, y);
    return true;
}

void AM_View_ControlLink::mouseExited() {
    for (AM_ViewControl* c : {linkedControl1, linkedControl2})
        if (c) c->mouseExited();
}

void AM_View_ControlLink::timer() {
    // Presses, drags and wheel steps reload the counter. The repaint comes once, on the tick that
    // reaches zero, and an idle link costs nothing.
    if (activeTicks > 0 && --activeTicks == 0) invalidate();
}

// ---------------------------------------------------------------- hit tests and painting

AM_ViewControl* AM_View_ControlLink::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    // Outside a probe, and in edit mode even during one, the link takes part in the hit test as an
    // ordinary control.
    if (!probing || (viewMan && viewMan->isEditMode()))
        return AM_ViewControl::getControlInPoint(px, py, log, best);
    // Hidden for the walk: what lies below answers instead.
    const uint8_t shown = visible;
    visible = 0;
    AM_ViewControl* found = AM_ViewControl::getControlInPoint(px, py, log, best);
    visible = shown;
    return found;
}

// Finds the control under the link's centre by walking the whole tree from the root. The walk
// comes back to this link's getControlInPoint(), where the probing flag makes it step aside; the
// flag must be up for this one call only. Returns null without a root control or when nothing is
// hit.
AM_ViewControl* AM_View_ControlLink::findControlBelow() {
    auto* top = viewMan ? dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()) : nullptr;
    if (!top) return nullptr;
    probing = true;
    AM_ViewControl* found = top->getControlInPoint(bounds.x + bounds.width * 0.5f,
                                                   bounds.y + bounds.height * 0.5f, false, nullptr);
    probing = false;
    return found;
}

void AM_View_ControlLink::paint(AM_Context& context) {
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    if (AM_Graphic* active = getGraphic(1); active && isActive()) active->draw(context, bounds, 1.0f);
}

// One mark is drawn for the pair: the first linked control paints it, else the second, and the
// link itself only when nothing is linked.
void AM_View_ControlLink::paintMidiAssignMark(AM_Context& context) {
    if (!midiLearnable) return;
    if (linkedControl1)
        linkedControl1->paintMidiAssignMark(context);
    else if (linkedControl2)
        linkedControl2->paintMidiAssignMark(context);
    else
        AM_ViewControl::paintMidiAssignMark(context);
}

// ---------------------------------------------------------------- MIDI learn and menus

std::vector<const ParameterInfo*> AM_View_ControlLink::learnList() const {
    std::vector<const ParameterInfo*> list;
    for (AM_ViewControl* c : {linkedControl1, linkedControl2}) {
        if (!c || !(linkIsKnob(c) || dynamic_cast<AM_View_Slider*>(c))) continue;
        if (const AM_ViewPort* port = c->getNumPorts() > 0 ? c->getPort(0) : nullptr; port && port->parameter)
            list.push_back(port->parameter);
    }
    // Sorted by long name, not by link order: "Cutoff" on control 1 and "Attack" on control 2 give
    // Attack, Cutoff. Equal names keep the link order.
    if (list.size() == 2 && std::strcmp(list[1]->longName, list[0]->longName) < 0)
        std::swap(list[0], list[1]);
    return list;
}

void AM_View_ControlLink::collectLearnableParameters(std::vector<const ParameterInfo*>& list) {
    // While addMidiLearnMenu() builds its menu the answer is the short sorted list; at other times
    // each linked control adds whatever it can learn itself.
    if (listingLearnMenu) {
        const std::vector<const ParameterInfo*> own = learnList();
        list.insert(list.end(), own.begin(), own.end());
        return;
    }
    for (AM_ViewControl* c : {linkedControl1, linkedControl2})
        if (c) c->collectLearnableParameters(list);
}

void AM_View_ControlLink::addMidiLearnMenu(int32_t menu) {
    if (!viewMan) return;
    const std::vector<const ParameterInfo*> list = learnList();
    editMenus().setLearnParameters(list);
    // Raised just around the build, so that a call back into collectLearnableParameters() yields
    // the same list as the one set above.
    listingLearnMenu = true;
    editMenus().buildLearnMenu(menu);
    listingLearnMenu = false;
}

bool AM_View_ControlLink::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* pointer) {
    if (!chosen) return true;
    // The low 16 bits carry the command and the high 16 the submenu it came from: 0x00050010 is
    // command 16 from submenu 5.
    const uint32_t command = item & 0xffffu;
    const int32_t high = static_cast<int32_t>(item >> 16);
    // The lock command brings both knobs to one state. If either is locked, both are unlocked;
    // only when neither is are both locked. The state is therefore gathered in a full pass before
    // the second loop changes anything.
    if (mode == 0 && command == kLinkLockCommand) {
        AM_View_Interface* vi = getViewInterface();
        bool anyLocked = false;
        for (AM_ViewControl* c : {linkedControl1, linkedControl2})
            if (linkIsKnob(c) && c->getPort(0) && c->getPort(0)->parameter)
                anyLocked = anyLocked || (c->getPort(0)->parameter->flags & AM_ParamFlag::kLocked);
        for (AM_ViewControl* c : {linkedControl1, linkedControl2}) {
            if (!linkIsKnob(c) || !c->getPort(0) || !c->getPort(0)->parameter) continue;
            if (vi) vi->setParameterLocked(const_cast<ParameterInfo*>(c->getPort(0)->parameter), !anyLocked);
            c->invalidate();
        }
        invalidate();
        return true;
    }
    // The submenu numbers stored by buildEditMenu() tell which link slot the chosen control is
    // for; the item's pointer is the control itself.
    if (command == kLinkObjectItem && high >= 0 && (high == linkMenu1 || high == linkMenu2)) {
        auto* chosenControl = static_cast<AM_ViewControl*>(pointer);
        const bool first = high == linkMenu1;
        setLinkedControl(first ? 0 : 1, chosenControl);
        AM_printMessage(first ? "linked control 1: %s" : "linked control 2: %s",
                        chosenControl ? chosenControl->getName() : "");
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_ControlLink::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base class is passed false because the menu is already open here or belongs to the
    // caller; it only adds its entries.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    // The number is kept in a member, as handleEditCommand() needs it later to recognise a choice
    // from this submenu.
    linkMenu1 = viewMan->addSubMenu(0, "Linked Control 1");
    sendToHost(kStateIsControl, AM_View_Slider::kMsgOfferLink, linkMenu1, linkedControl1);
    linkMenu2 = viewMan->addSubMenu(0, "Linked Control 2");
    sendToHost(kStateIsControl, AM_View_Slider::kMsgOfferLink, linkMenu2, linkedControl2);
    if (open) viewMan->showPopupMenu();
}

// ---------------------------------------------------------------- messages and script

void AM_View_ControlLink::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgGone && sender) {
        // Both slots are tested separately, since the same control may sit in both. Clearing them
        // keeps later gestures from reaching a control that is gone.
        if (sender == static_cast<AM_Object*>(linkedControl1)) linkedControl1 = nullptr;
        if (sender == static_cast<AM_Object*>(linkedControl2)) linkedControl2 = nullptr;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_ControlLink::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    if (linkedControl1)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl1' id='1' value='%s'", name,
                     linkedControl1->getName());
    if (linkedControl2)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl2' id='1' value='%s'", name,
                     linkedControl2->getName());
    // Written only when learning is off; readProperty() likewise reacts only to "no", so a missing
    // line leaves the setting as it is.
    if (!midiLearnable)
        std::fprintf(file, "\nPROPERTY control='%s' name='isMidiLearnable' id='1' value='no'", name);
}

void AM_View_ControlLink::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    if (key == "linkedControl1" || key == "linkedControl2") {
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        // The control is looked up by name at once, so it must already be in the tree when this
        // property is read. If it is not found, the slot is set to null and a message is logged.
        auto* found = top && text ? dynamic_cast<AM_ViewControl*>(findDescendantByName(top, text)) : nullptr;
        const bool first = key == "linkedControl1";
        setLinkedControl(first ? 0 : 1, found);
        if (!found)
            AM_printMessage(first ? "WOOOPS... %s wants linkedControl1 %s, but it doesn't exist...\n"
                                  : "WOOOPS... %s wants linkedControl2 %s, but it doesn't exist...\n",
                            name, text ? text : "");
    } else if (key == "isMidiLearnable" && text && std::string_view(text) == "no") {
        midiLearnable = false;
    }
    AM_ViewControl::readProperty(propertyName, id, text);
}

// Returns the number of entries written, never more than capacity: with room for 2, the third is
// dropped and 2 is returned.
int AM_View_ControlLink::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeOnOff("isMidiLearnable", &midiLearnable, true),
        AM_ViewProperty::makeOnOff("switchProportionalCtrl", &switchProportionalCtrl, false),
        AM_ViewProperty::makeOnOff("forwardRightClick", &forwardRightClick, false)};
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}
