// A labelled control for one modulation source: dragging it onto a control routes the source there,
// and while published it shows the matrix spots of its destinations, kept current by its timer.
#include "patching/AM_View_ModAssigner.h"

#include "controls/AM_ModRouting.h"
#include "controls/AM_View_ModClient.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The order must match the kColour* constants, which getColour() takes as indices: "ModColour"
// sits at 3, which is kColourMod. The graphics table below pairs with the kGraphic* constants in
// the same way.
constexpr char kAssignerColours[5][32] = {"ModAssignerBackground", "Text", "Text Hilite", "ModColour",
                                          "BeamHighlight"};
constexpr char kAssignerGraphics[3][32] = {"Background", "Foreground", "Highlight"};
constexpr uint32_t kAssignerRightButton = 2;
constexpr uint32_t kAssignerSeparator = 0x80000, kAssignerCheck = 0x20000, kAssignerChecked = 0x60000;
// Low 16 bits of a "remove modulation" item; the high 16 bits carry the index into menuRoutings.
// The third routing (index 2) becomes 0x20005, the same number as kCommandDisplayText, so
// handleEditCommand() has to look at the mode as well.
constexpr uint32_t kRemoveRoutingKind = 5;
// The position is the stored value of mouseOverAlign: 0 left, 1 center, 2 right, as paint() reads
// it.
constexpr char kMouseOverAlignNames[4][AM_ViewProperty::kChoiceNameSize] = {"left", "center", "right", ""};

// Smallest rectangle holding both: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
AM_Rect beamUnion(const AM_Rect& a, const AM_Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

AM_Rect beamGrown(const AM_Rect& r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

} // namespace

AM_View_ModAssigner::AM_View_ModAssigner(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 5, kAssignerColours, 3, kAssignerGraphics, true);
    // The label needs a text colour even when none was set up; paint() still has a grey of its own
    // for the case that "black" is not found either.
    if (!getColour(kColourText) && manager) setColour(manager->findColour("black"), kColourText);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_ModAssigner>);
}

AM_View_ModAssigner::~AM_View_ModAssigner() {
    // No client may keep showing (or reading the colours of) an assigner that is gone.
    for (AM_View_ModClient* c : std::vector<AM_View_ModClient*>(clients))
        if (c->getModAssigner() == this) c->receiveMessage(this, kMsgModulation, -1, nullptr);
    if (published) sendToHost(kStateIsControl, kMsgModulation, -1, nullptr);
    if (viewMan) viewMan->removeFromZLayers(this);
}

// Stores the name, cut to kSourceRoom - 1 characters, and drops the cached index so that the next
// resolveSourceIndex() searches again. Any change of modSource has to go through here, or the old
// index stays in use.
void AM_View_ModAssigner::setModSource(const char* text) {
    std::snprintf(modSource, sizeof modSource, "%s", text ? text : "");
    sourceIndex = 0;
}

// Looks the name up in the modulator list and caches the position once it is 1 or more. A failed
// search is not cached, so it is repeated on each call until the name turns up. A match at
// position 0 also returns 0, which the callers treat as no source.
int32_t AM_View_ModAssigner::resolveSourceIndex() {
    if (sourceIndex >= 1) return sourceIndex;
    sourceIndex = 0;
    AM_View_Interface* vi = getViewInterface();
    if (!vi || !modSource[0]) return sourceIndex;
    for (int32_t i = 0; i < vi->getModulatorCount(); ++i) {
        const char* entry = vi->getModulatorName(i);
        // The first empty name ends the list, whatever getModulatorCount() says.
        if (!entry || !entry[0]) break;
        if (std::strncmp(entry, modSource, AM_View_Interface::kModulatorNameSize) == 0) {
            sourceIndex = i;
            break;
        }
    }
    return sourceIndex;
}

// Duplicates are ignored, and so is a client beyond kMaxClients; timer() does not refresh a client
// that was turned away.
void AM_View_ModAssigner::addClient(AM_View_ModClient* client) {
    if (static_cast<int>(clients.size()) >= kMaxClients) return;
    if (std::find(clients.begin(), clients.end(), client) == clients.end()) clients.push_back(client);
}

void AM_View_ModAssigner::forgetClient(const AM_View_ModClient* client) {
    std::erase(clients, client);
}

// The list is emptied first because clients register again through addClient() as they take a
// depth. The message with index -1 must go out before the routings, since it withdraws the spots,
// including those just published. The messages this assigner sends do not unpublish it, as
// receiveMessage() skips modulation messages whose sender is itself.
void AM_View_ModAssigner::publish() {
    clients.clear();
    sendToHost(kStateIsControl, kMsgModulation, -1, nullptr);
    published = true;
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    AM_forEachRouting(*vi, resolveSourceIndex(), [&](int32_t destination, const ParameterInfo* depth) {
        sendToHost(kStateIsControl, kMsgModulation, destination, const_cast<ParameterInfo*>(depth));
    });
}

// Clears the flag and the spots but leaves the client list alone; timer() ignores the list while
// unpublished, and the next publish() rebuilds it.
void AM_View_ModAssigner::withdraw() {
    published = false;
    sendToHost(kStateIsControl, kMsgModulation, -1, nullptr);
    invalidate();
}

int32_t AM_View_ModAssigner::routingHash() {
    AM_View_Interface* vi = getViewInterface();
    return vi ? AM_routingHash(*vi, resolveSourceIndex()) : 0;
}

// A modulation message has two readings: index >= 0 without data asks for the assigner of that
// source, and anything else is an announcement by another assigner. A request for source 3 is
// answered only if this assigner resolves to 3.
void AM_View_ModAssigner::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgModulation && sender != this) {
        if (index >= 0 && !data) {
            // A request for this assigner's source (an unresolved source answers nothing).
            if (index > 0 && index == resolveSourceIndex()) {
                publish();
                invalidate();
            }
        } else if (published) {
            // Another assigner has taken over the clients.
            published = false;
            // Only the flag changes here. Calling withdraw() instead would send another -1 and
            // wipe the spots the other assigner is publishing.
            invalidate();
        }
    } else if (kind == kMsgTextInputEnded) {
        invalidate();
    } else if (kind == kMsgWithdraw && published) {
        withdraw();
    }
    AM_FontControl::receiveMessage(sender, kind, index, data);
}

// Runs only while published. A changed hash means the routings differ, so everything is published
// again before the depths are refreshed. publish() does not touch lastRoutingHash, which starts at
// 0, so the first call for a source with a nonzero hash publishes once more.
void AM_View_ModAssigner::timer() {
    if (!published) return;
    const int32_t h = routingHash();
    if (h != lastRoutingHash) {
        lastRoutingHash = h;
        publish();
    }
    AM_View_Interface* vi = getViewInterface();
    for (AM_View_ModClient* c : clients) {
        const ParameterInfo* depth = c->getModDepthParameter();
        if (!depth || !vi) {
            AM_printMessage("AM_View_ModClient::checkMC_ModValueUpdate /w nullptr");
            continue;
        }
        // Repaints a client only when updateShownDepth() reports true, so an unchanged depth costs
        // no redraw.
        if (c->updateShownDepth(vi->getParameterFloat(static_cast<int32_t>(depth->ParamID)))) c->invalidate();
    }
}

// Computes the area to redraw for the beam. With replace it starts afresh and includes the
// control's own bounds; without it the area grows by the current beam. Example: bounds {0, 0, 64,
// 12}, beam from (32, 6) to (100, 50): the padded beam is {29, 3, 74, 50}, the union with bounds
// {0, 0, 103, 53}, and the box around the pointer widens it to {0, 0, 116, 66}.
void AM_View_ModAssigner::updateBeamRect(bool replace) {
    const float x0 = std::min(beamStart.x, pointer.x), y0 = std::min(beamStart.y, pointer.y);
    AM_Rect r = {x0 - 3, y0 - 3, std::fabs(pointer.x - beamStart.x) + 6,
                 std::fabs(pointer.y - beamStart.y) + 6};
    if (replace) r = beamUnion(r, bounds);
    // The large marker's spokes end 15 units from the pointer (5 + 10), so a half-width of 16
    // covers them.
    r = beamUnion(r, {pointer.x - 16, pointer.y - 16, 32, 32});
    if (dropTarget) r = beamUnion(r, beamGrown(dropTarget->getBounds(), 3));
    beamRect = replace ? r : beamUnion(beamRect, r);
}

// The right button publishes and opens the routing menu without starting a beam. Any other press
// anchors the beam at the control's centre and puts the control in the z layer, where
// paintInZLayer() draws the beam until mouseUp() takes it out.
bool AM_View_ModAssigner::mouseDown(float x, float y, uint32_t modifiers) {
    pointer = {x, y};
    if (modifiers & kAssignerRightButton) {
        publish();
        openRoutingMenu(x, y);
        return false;
    }
    beamStart = {bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f};
    if (viewMan) viewMan->setZLayer(this, false);
    updateBeamRect(true);
    if (viewMan) viewMan->redrawArea(beamRect);
    dropTarget = nullptr;
    dropAsSource = dropAsModulation = false;
    publish();
    // Drops the hover marker, since the beam is now drawn from the same control.
    mouseOver = false;
    return true;
}

void AM_View_ModAssigner::mouseDrag(float x, float y, uint32_t) {
    AM_View_Pane::hideOverlayPanes(overlayState, true, viewMan);
    // Must run before pointer and dropTarget change: it covers the old beam and the old target's
    // highlight, and the call with false at the end adds the new ones. Without it traces of the
    // previous position would stay on screen.
    updateBeamRect(true);
    pointer = {x, y};
    dropTarget = nullptr;
    dropAsSource = dropAsModulation = false;
    AM_ViewControl* hit = AM_wireControlAt(viewMan, x, y);
    if (hit && hit != this) {
        const int32_t record[1] = {resolveSourceIndex()};
        // Both questions are asked with the selector that mouseUp() later uses for the same
        // action: 0 for selecting the source, 1 for modulating. The control becomes the drop
        // target if it agrees to either.
        dropAsSource = hit->acceptsModuleSelection(0, modSource, record);
        dropAsModulation = hit->canAssignModule(1, modSource, record);
        if (dropAsSource || dropAsModulation) dropTarget = hit;
    }
    updateBeamRect(false);
    if (viewMan) viewMan->redrawArea(beamRect);
}

void AM_View_ModAssigner::mouseUp(float, float, uint32_t) {
    AM_View_Pane::hideOverlayPanes(overlayState, false, viewMan);
    // Takes the area while dropTarget is still set, so that the redraw also removes its highlight.
    updateBeamRect(true);
    if (viewMan) {
        viewMan->removeFromZLayers(this);
        viewMan->redrawArea(beamRect);
    }
    AM_View_Interface* vi = getViewInterface();
    if (dropTarget && vi) {
        const int32_t record[1] = {resolveSourceIndex()};
        // Selecting the source wins when the target accepts both, so such a drop creates no
        // routing.
        if (dropAsSource) {
            dropTarget->handleMidiLearnMessage(0, modSource, record);
        } else if (dropAsModulation) {
            const ParameterInfo* p = dropTarget->findPortForParameter(1, modSource, record);
            // The target may have no parameter to offer, and one without kMidiLearnable is left
            // unrouted.
            if (p && (p->flags & AM_ParamFlag::kMidiLearnable)) {
                const AM_ViewModuleRecord* module = vi->getModuleRecord(p->moduleIndex);
                AM_printMessage("setting up Matrix for %s on %s:%s", modSource,
                                module ? module->shortName : "", p->shortName);
                AM_assignModulation(*vi, viewMan, record[0], *p);
            }
        }
    }
    dropTarget = nullptr;
    dropAsSource = dropAsModulation = false;
    // Published again after the drop so that a new routing shows at once instead of at the next
    // timer call; a drop on nothing publishes too.
    publish();
}

bool AM_View_ModAssigner::mouseEntered(float, float) {
    mouseOver = true;
    invalidate();
    return true;
}

void AM_View_ModAssigner::mouseExited() {
    if (!mouseOver) return;
    mouseOver = false;
    invalidate();
}

void AM_View_ModAssigner::openRoutingMenu(float x, float y) {
    AM_View_Interface* vi = getViewInterface();
    if (!viewMan || !vi) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    // The routings are kept in a member because the choice arrives later in handleEditCommand(),
    // which knows only the index. The list must not change order or content while the menu is
    // open.
    menuRoutings = AM_ModMatrixAccess::findBySource(vi->getModulationTargets(), resolveSourceIndex());
    if (!menuRoutings.empty()) {
        const int32_t remove = viewMan->addSubMenu(menu, "remove modulation");
        for (std::size_t i = 0; i < menuRoutings.size(); ++i) {
            const std::string label = AM_routingMenuLabel(*vi, menuRoutings[i], false);
            viewMan->addMenuItem(remove, (static_cast<uint32_t>(i) << 16) | kRemoveRoutingKind, label.c_str(),
                                 nullptr, 0);
        }
    }
    viewMan->showPopupMenu();
}

// Item numbers of the edit menu and the routing menu overlap, so mode is tested together with
// item. A cancelled menu counts as handled and changes nothing.
bool AM_View_ModAssigner::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* pointer) {
    if (!chosen) return true;
    if (mode == kEditMenuContext && item == kCommandSource) {
        // The menu item carries the modulator's name as its pointer. If the assigner is published,
        // the spots follow at the next timer call, once the routing hash differs.
        if (pointer) setModSource(static_cast<const char*>(pointer));
        invalidate();
        return true;
    }
    if (mode == kEditMenuContext && item == kCommandDisplayText) {
        if (viewMan)
            viewMan->beginTextInput(this, static_cast<int32_t>(kDisplayRoom), displayText, displayText, 0);
        return true;
    }
    const uint32_t index = item >> 16;
    if (mode == 0 && (item & 0xffffu) == kRemoveRoutingKind && index < menuRoutings.size()) {
        AM_clearRoutingWithUndo(menuRoutings[index], viewMan);
        // The indices are stale after a removal, so the list is emptied; the size test above then
        // rejects further items until openRoutingMenu() fills it again.
        menuRoutings.clear();
        publish();
        return true;
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// With open false the items are added to menu 0 and showing the popup is left to the caller; the
// base class is called that way here, so one popup holds the items of both.
void AM_View_ModAssigner::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_FontControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kAssignerSeparator);
    viewMan->addMenuItem(menu, kCommandDisplayText, "Display Text", nullptr, 0);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kAssignerSeparator);
    if (AM_View_Interface* vi = getViewInterface()) {
        for (int32_t i = 0; i < vi->getModulatorCount(); ++i) {
            const char* entry = vi->getModulatorName(i);
            if (!entry || !entry[0]) break;
            viewMan->addMenuItem(menu, kCommandSource, entry, const_cast<char*>(entry),
                                 std::strcmp(entry, modSource) == 0 ? kAssignerChecked : kAssignerCheck);
        }
    }
    if (open) viewMan->showPopupMenu();
}

// Tries the control's own colour, then two named ones. The result may still be null, which is why
// paintBeam() and paintBeamMarker() carry fixed colours.
AM_Colour* AM_View_ModAssigner::beamColour() const {
    if (AM_Colour* c = getColour(kColourMod)) return c;
    if (!viewMan) return nullptr;
    if (AM_Colour* c = viewMan->findColour("ModMatrixBeamOver")) return c;
    return viewMan->findColour("orange");
}

AM_Colour* AM_View_ModAssigner::beamHighlightColour() const {
    if (AM_Colour* c = getColour(kColourBeamHighlight)) return c;
    if (AM_Colour* c = getColour(kColourMod)) return c;
    if (!viewMan) return nullptr;
    if (AM_Colour* c = viewMan->findColour("ModMatrixBeamOver")) return c;
    return viewMan->findColour("white");
}

// The wide line goes first and the narrow highlight on top; the other order would hide the
// highlight.
void AM_View_ModAssigner::paintBeam(AM_Context& context, const AM_Point& from, const AM_Point& to) {
    if (AM_Colour* c = beamColour())
        context.setColour(c);
    else
        context.setColourHex(0xffa500ffu);
    context.drawLine(from, to, 3.0f);
    if (AM_Colour* c = beamHighlightColour())
        context.setColour(c);
    else
        context.setColourHex(0xffffffffu);
    context.drawLine(from, to, 1.0f);
}

// Draws four spokes and a circle, first in the beam colour and then at half width in the highlight
// colour. In the large form the spoke for k = 0 runs straight up from 5 to 15 units above the
// point, and the circle has radius 10 / 2 + 5 = 10.
void AM_View_ModAssigner::paintBeamMarker(AM_Context& context, const AM_Point& point, bool small) {
    const float w = small ? 1.5f : 3.0f, r0 = small ? 3.0f : 5.0f, len = small ? 4.0f : 10.0f;
    for (int pass = 0; pass < 2; ++pass) {
        AM_Colour* c = pass == 0 ? beamColour() : beamHighlightColour();
        if (c)
            context.setColour(c);
        else
            context.setColourHex(pass == 0 ? 0xffa500ffu : 0xffffffffu);
        const float width = pass == 0 ? w : w / 2;
        for (int k = 0; k < 4; ++k) {
            const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 2;
            const float s = std::sin(a), co = std::cos(a);
            context.drawLine({point.x + s * r0, point.y - co * r0},
                             {point.x + s * (len + r0), point.y - co * (len + r0)}, width);
        }
        context.strokeCircle(point, len / 2 + r0, width);
    }
}

// Layers go from back to front: background, foreground, highlight while published, text, hover
// marker, and last the cover, which therefore tints everything beneath it.
void AM_View_ModAssigner::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    if (AM_Graphic* g = getGraphic(kGraphicBackground)) g->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (AM_Colour* c = getColour(kColourBackground)) {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Graphic* g = getGraphic(kGraphicForeground)) g->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (published)
        if (AM_Graphic* g = getGraphic(kGraphicHighlight)) g->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    AM_Colour* text = getColour(kColourText);
    if (published && getColour(kColourTextHilite)) text = getColour(kColourTextHilite);
    if (text)
        context.setColour(text);
    else
        context.setColourHex(0x808080ffu);
    if (displayText[0])
        context.drawText(displayText, {bounds.x, bounds.y + verticalOffset, bounds.width, bounds.height},
                         alignment, true);
    if (mouseOver) {
        const float cy = bounds.y + bounds.height * 0.5f;
        // Left and right keep the marker half a height from the edge: for bounds {0, 0, 64, 12}
        // the centre is x = 6, 32 or 58.
        const float cx = mouseOverAlign == 0   ? bounds.x + bounds.height * 0.5f
                         : mouseOverAlign == 2 ? bounds.x + bounds.width - bounds.height * 0.5f
                                               : bounds.x + bounds.width * 0.5f;
        paintBeamMarker(context, {cx, cy}, true);
    }
    if (resolveSourceIndex() <= 0) {
        // An assigner without a valid source wears a translucent orange cover.
        context.setColourHex(0xff800080u);
        context.fillRect(bounds);
    }
}

// The target's highlight is drawn first so that the beam and its marker lie over it.
void AM_View_ModAssigner::paintInZLayer(AM_Context& context) {
    if (dropTarget) {
        if (AM_Colour* c = beamColour()) context.setColour(c);
        dropTarget->paintTargetHighlight(context);
    }
    paintBeam(context, pointer, beamStart);
    paintBeamMarker(context, pointer, false);
}

void AM_View_ModAssigner::writeProperties(std::FILE* file) {
    AM_FontControl::writeProperties(file);
    if (file && modSource[0])
        std::fprintf(file, "\nPROPERTY control='%s' name='ModSource' id='0' value='%s'", name, modSource);
}

// Takes back the "ModSource" line of writeProperties() through setModSource(), so the index is
// searched anew; other names go to the base class.
void AM_View_ModAssigner::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && std::strcmp(propertyName, "ModSource") == 0) {
        setModSource(value);
        return;
    }
    AM_FontControl::readProperty(propertyName, id, value);
}

int AM_View_ModAssigner::listProperties(AM_ViewProperty* out, int capacity) {
    const int n = listFontProperties(out, capacity);
    // The three entries are added together or not at all: with n = 8 and capacity 10 the result is
    // 8 and nothing is written past the font properties.
    if (capacity < n + 3) return n;
    out[n] = AM_ViewProperty::makeText("Display Text", displayText, sizeof displayText);
    out[n + 1] = AM_ViewProperty::makeInt("mouseOverAlign", &mouseOverAlign, 0, 2, 1, kMouseOverAlignNames);
    out[n + 2] = AM_ViewProperty::makeOnOff("showMatrix", &showMatrix, true);
    return n + 3;
}
