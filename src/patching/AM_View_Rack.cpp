// The rack's arrangement, scrolling, layers, messages, menus, painting and script lines.
#include "patching/AM_View_Rack.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IViewMan.h"
#include "guibase/AM_MessagePayload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The rows must stay in the order of the Colour enum, because paint() indexes colours with its
// values.
constexpr char kRackColourNames[4][32] = {"Background", "Border", "ScrollBorder", "ScrollBar"};
constexpr char kRackGraphicNames[1][32] = {"RackBackground"};
// kRackChecked contains the kRackCheckItem bit, so a ticked entry is still a check item.
constexpr uint32_t kRackCheckItem = 0x20000u, kRackChecked = 0x60000u, kRackSeparator = 0x80000u,
                   kRackCopyText = 0x100000u;
constexpr uint32_t kRackCommand = 5, kRackRightButton = 0x2;
// Entries of the rack's own menus (high 16 bits of the command).
enum : uint32_t { kRackMovable = 1, kRackEmbed = 2, kRackHideOnInit = 3, kRackRename = 4 };
// These numbers overlap with those above. handleEditCommand() tells them apart by its mode: 0 for
// this menu, kEditMenuContext for the other.
enum : uint32_t { kRackAutoScrollItem = 1, kRackOnTopItem = 2 };

// The index goes into the high half and the command into the low half: index 3 gives 0x30005.
uint32_t rackItem(uint32_t index) {
    return (index << 16) | kRackCommand;
}

// layer must be 0 to 31. The shift is unsigned so that layer 31 gives 0x80000000 without signed
// overflow.
uint32_t rackLayerBit(int layer) {
    return 1u << static_cast<unsigned>(layer);
}

// Copies a unit name into its row, cut to 31 bytes at a character boundary.
void rackCopyName(char (&row)[AM_View_Pane::kLayerNameSize], const char* text) {
    if (!text) text = "";
    std::size_t n = std::strlen(text);
    if (n > AM_View_Pane::kLayerNameSize - 1) {
        n = AM_View_Pane::kLayerNameSize - 1;
        // text[31] is the first byte cut off. If it continues a UTF-8 character, n goes back to
        // the start of that character: one at bytes 30 to 32 leaves 30 bytes.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    }
    // memmove also copes with a text that overlaps the row.
    std::memmove(row, text, n);
    row[n] = '\0';
}

} // namespace

AM_View_Rack::AM_View_Rack(AM_IViewMan* manager, const AM_Rect& rect) : AM_View_Pane(manager, rect) {
    // The pane set itself up first; a container takes no default graphics.
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 4, kRackColourNames, 1, kRackGraphicNames, true);
    setFactory(&AM_createControl<AM_View_Rack>);
    setInstanceName(kTypeName);
    setLayerCountValue(0);
    setCurrentLayerIndex(0);
    // All names are preset because createLayer() raises the count without naming the unit. Unit 0
    // is thus called "RackUnit 1" until a script or a rename changes it.
    for (int i = 0; i < kMaxLayers; ++i)
        std::snprintf(layerNames[i], kLayerNameSize, "RackUnit %d", i + 1);
}

AM_View_Rack::~AM_View_Rack() {
    // The flag is cleared before the update is requested, so that a chain built from the flags no
    // longer includes this rack.
    if (wantsTimer()) {
        setWantsTimer(false);
        if (viewMan) viewMan->requestTimerChainUpdate();
    }
}

// ---------------------------------------------------------------- arranging

void AM_View_Rack::clampOffset() {
    // For a height of 400 and content of 1000 the offset stays between -600 and 0. Content that
    // fits would give a positive lower limit, and the outer min turns that into 0.
    scrollOffset = std::min(0.0f, std::max(scrollOffset, bounds.height - contentHeight));
}

// One pass moves each child towards its place in the stack and measures the content. Scrolling and
// layer changes just set scrollOffset, visibleLayers and glide; the children follow when this
// runs, normally from timer().
void AM_View_Rack::arrange() {
    const float x = bounds.x, y = bounds.y, h = bounds.height;
    // This uses the height from the previous pass, as the new one is known only after the loop.
    // The block at the end corrects the indent if the answer has changed.
    const float indent = contentHeight <= h ? kIndent : 0.0f;
    const float start = y + scrollOffset;
    float top = start;
    bool moved = false;
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl()) {
        // A child on a hidden layer does not advance top, so the children after it close the gap.
        if (!(c->getLayerMask() & visibleLayers)) {
            if (c->isVisible(false)) c->setVisible(false, kAllLayers, false);
            continue;
        }
        const AM_Rect b = c->getBounds();
        float dx = x + indent - b.x, dy = top - b.y;
        // Longer distances are covered in shares: 100 at a glide of 0.35 moves 35, then 22 of the
        // remaining 65, and so on until 10 or less is left and taken in one step. Above the
        // threshold a step is at least 3, so truncation cannot stall the movement. dx is never
        // glided.
        if (std::fabs(dy) > kGlideThreshold) dy = std::trunc(dy * glide);
        if (dx != 0.0f || dy != 0.0f) {
            c->moveBy(dx, dy, false, false);
            moved = true;
        }
        // The bounds are read again because b is a copy from before the move. A child that merely
        // touches an edge of the rack counts as not shown.
        const AM_Rect& now = c->getBounds();
        const bool shown = now.y < y + h && now.y + now.height > y;
        if (shown != c->isVisible(false)) c->setVisible(shown, kAllLayers, false);
        // top grows by heights and not by where children stand at the moment, so each target is
        // the final place even while others are still gliding.
        top += now.height;
    }
    // A faster glide set by scrolling or a layer change lasts until a pass moves nothing.
    if (!moved) glide = kGlideAtRest;
    contentHeight = top - start;
    if (contentHeight <= h)
        scrollOffset = 0.0f;
    else
        scrollOffset = std::max(scrollOffset, h - contentHeight);
    const bool nowFits = contentHeight <= h;
    // True only when the indent used above no longer suits the new height. If content grows from
    // 380 to 500 in a rack of 400, the children were placed with an indent of 6 and are now moved
    // back by 6, so the next pass finds no horizontal difference.
    if ((!nowFits && indent == kIndent) || (nowFits && indent == 0.0f)) {
        if (fits != nowFits) invalidate();
        fits = nowFits;
        for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
            c->moveBy(nowFits ? kIndent : -kIndent, 0.0f, false, false);
    }
}

void AM_View_Rack::timer() {
    if (visible) arrange();
}

// ---------------------------------------------------------------- scrolling

void AM_View_Rack::mouseWheel(float, float, uint32_t, float step) {
    if (!contentTooTall()) return;
    // A positive step scrolls towards the top. From offset 0 a step of -2 gives -60, if the
    // content is tall enough.
    scrollOffset += step * kWheelStep;
    clampOffset();
    invalidate();
    // At factor 1 the next arrange() brings the children to the new offset without a visible
    // glide.
    glide = kGlideDirect;
    if (viewMan) viewMan->setWheelGestureControl(this);
}

bool AM_View_Rack::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & kRackRightButton) {
        if (!viewMan) return false;
        const int32_t menu = std::max(viewMan->createMainMenu(this, x, y, 0), 0);
        // The two entries exclude each other, since both reflect the single autoScroll value; with
        // kNoAutoScroll neither is ticked.
        viewMan->addMenuItem(menu, rackItem(kRackAutoScrollItem), "auto scroll", nullptr,
                             autoScroll == kAutoScroll ? kRackChecked : kRackCheckItem);
        viewMan->addMenuItem(menu, rackItem(kRackOnTopItem), "selected on top", nullptr,
                             autoScroll == kSelectedOnTop ? kRackChecked : kRackCheckItem);
        viewMan->showPopupMenu();
        return true;
    }
    pressPointX = x, pressPointY = y;
    // Only a press on the right strip of a rack with too much content starts a drag. Any other
    // left press returns false.
    scrollDrag = x >= bounds.x + bounds.width - kScrollStrip && contentTooTall();
    if (scrollDrag) glide = kGlideDirect;
    return scrollDrag;
}

void AM_View_Rack::mouseDrag(float x, float y, uint32_t) {
    if (scrollDrag && bounds.height > 0.0f) {
        // Pointer movement is scaled from rack to content: 40 down in a rack of 400 with content
        // of 1000 lowers the offset by 100. This is the inverse of the scaling in paint(), so the
        // bar keeps up with the pointer.
        scrollOffset = std::trunc(scrollOffset - (y - pressPointY) * contentHeight / bounds.height);
        clampOffset();
        invalidate();
        glide = kGlideDirect;
    }
    // The point is renewed with each event, so the difference above is the movement since the last
    // event and not since the press.
    pressPointX = x, pressPointY = y;
}

void AM_View_Rack::mouseUp(float, float, uint32_t) {
    scrollDrag = false;
}

// ---------------------------------------------------------------- layers

int AM_View_Rack::findLayer(const char* layerName) const {
    if (!layerName) return -1;
    // Where names are equal, the lowest index wins. Preset names of units not yet counted are not
    // found.
    for (int i = 0; i < layerCount; ++i)
        if (std::strcmp(layerNames[i], layerName) == 0) return i;
    return -1;
}

// layer must be a valid index; the callers pass only results of findLayer() that are not negative.
void AM_View_Rack::bringIntoView(int layer) {
    const uint32_t bit = rackLayerBit(layer);
    const float y = bounds.y, h = bounds.height;
    if (autoScroll == kAutoScroll) {
        for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl()) {
            if (!(c->getLayerMask() & bit)) continue;
            const AM_Rect& b = c->getBounds();
            if (b.y >= y && b.y + b.height <= y + h) continue;
            // Centres a child that is not fully in view. With the rack at 0, height 400, and a
            // child at 600 of height 100, the offset changes by -600 + 150 = -450, which puts the
            // child at 150 to 250.
            scrollOffset += y - b.y + (h - b.height) / 2.0f;
            clampOffset();
            invalidate();
        }
    } else if (autoScroll == kSelectedOnTop) {
        scrollOffset = 0.0f;
        // Collected first: moving a child to the front changes the walk.
        std::vector<AM_ViewControl*> members;
        for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
            if (c->getLayerMask() & bit) members.push_back(c);
        // Each move puts a child in front of those moved before, so going backwards keeps their
        // order: for A, B first B moves, then A, and the walk gives A, B again.
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            (*it)->moveToFirst();
        invalidate();
    }
}

void AM_View_Rack::showLayer(const char* layerName, int32_t action) {
    const int layer = findLayer(layerName);
    // An unknown name returns before the glide factor or any other state is touched.
    if (layer < 0) return;
    glide = kGlideLayerChange;
    switch (action) {
    case kHideLayer:
        // Only the mask changes here; arrange() hides the children and closes the gap.
        visibleLayers &= ~rackLayerBit(layer);
        invalidate();
        break;
    case kShowLayer:
        visibleLayers |= rackLayerBit(layer);
        invalidate();
        break;
    case kSelectLayer:
        if (std::strcmp(selectedLayer, layerNames[layer]) != 0) {
            // The old name has to be sent before the copy below overwrites it. Selecting the same
            // unit again sends nothing but still brings it into view.
            if (selectedLayer[0]) sendToHost(kStateIsControl, kMsgSelectByName, 0, selectedLayer);
            rackCopyName(selectedLayer, layerNames[layer]);
            sendToHost(kStateIsControl, kMsgSelectByName, 1, selectedLayer);
        }
        bringIntoView(layer);
        break;
    default:
        break;
    }
}

void AM_View_Rack::setCurrentLayer(int layer) {
    // The limit is kMaxLayers and not layerCount, so a unit that is not counted yet can be made
    // current too.
    if (layer < 0 || layer >= kMaxLayers) return;
    setCurrentLayerIndex(layer);
    sendToHost(kStateIsControl, kMsgLayerChanged, layer, nullptr);
    invalidate();
}

void AM_View_Rack::createLayer() {
    if (layerCount >= kMaxLayers) {
        AM_printMessage("AM_View_Rack::createLayer %s already has %d units", name, kMaxLayers);
        return;
    }
    const int added = layerCount;
    // The count goes up first, so it already includes the new unit when setCurrentLayer() tells
    // the host about it.
    setLayerCountValue(added + 1);
    setCurrentLayer(added);
}

// ---------------------------------------------------------------- children and visibility

void AM_View_Rack::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    if (!child) return;
    // A mask of all layers is taken as a request for a unit of its own. createLayer() makes the
    // new unit current, so currentLayer gives the right bit below whether a unit was added or not.
    if (mask == kAllLayers) {
        // A new unit for the child; with all 32 taken it shares the current one.
        if (layerCount >= kMaxLayers)
            AM_printMessage("AM_View_Rack::addChild %s has %d units already, %s joins unit %d", name,
                            kMaxLayers, child->getName(), currentLayer + 1);
        else
            createLayer();
        mask = rackLayerBit(currentLayer);
    }
    AM_ViewControl::addChild(child, mask, relative);
    // Placing the child now saves waiting for the next tick. In a hidden rack or on a hidden layer
    // it stays invisible until a later pass or setVisible() shows it.
    if (visible && (mask & visibleLayers))
        arrange();
    else
        child->setVisible(false, kAllLayers, false);
}

void AM_View_Rack::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // The rack's own state changes only if the masks share a layer, but the children are brought
    // in line with it in either case.
    if (layerMask & mask) {
        controlFlags &= ~kSelected;
        visible = on ? 1 : 0;
    }
    // This goes by layer alone, so children scrolled out of the rack are switched on as well; the
    // next arrange() turns them off again.
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
        c->setVisible((c->getLayerMask() & visibleLayers) ? visible != 0 : false, kAllLayers, false);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->setVisible(on, mask, true);
    invalidate();
}

// ---------------------------------------------------------------- messages

void AM_View_Rack::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgShowLayer:
        // For this message index carries the action that showLayer() expects.
        showLayer(AM_messagePayload<const char>(kind, data), index);
        break;
    case kMsgTextInputEnded:
        invalidate();
        break;
    case kMsgGuiInitialised:
        if (hideOnInit) setVisible(false, kAllLayers, false);
        break;
    case kMsgSelectByName:
        // showLayer() sends this kind with 1 for selected and 0 for deselected, so an index below
        // 1 must not scroll. selectedLayer is left as it is.
        if (autoScroll != kNoAutoScroll && index >= 1) {
            const int layer = findLayer(AM_messagePayload<const char>(kind, data));
            if (layer >= 0) bringIntoView(layer);
        }
        break;
    case kMsgMoveToLayer:
        // The sender is the control to be moved. A null sender or one that is not a control is
        // passed over.
        if (auto* control = dynamic_cast<AM_ViewControl*>(sender)) {
            const int layer = findLayer(AM_messagePayload<const char>(kind, data));
            if (layer >= 0) control->setLayerMask(rackLayerBit(layer));
        }
        break;
    case kMsgIsShown: // every layer of a rack is shown: nothing to reveal
        break;
    default:
        AM_View_Pane::receiveMessage(sender, kind, index, data);
        return;
    }
    // The pane's handling of these kinds (its one shown layer) is not the rack's.
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- menus

void AM_View_Rack::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // The base is told not to open the menu, as the popup is shown once, after the rack's own
    // entries are in.
    AM_ViewControl::buildEditMenu(x, y, false);
    if (viewMan->getSelectionHead()) {
        viewMan->addMenuItem(menu, 0, "-", nullptr, kRackSeparator);
        const int32_t selection = viewMan->addSubMenu(menu, "Selection");
        viewMan->addMenuItem(selection, rackItem(kRackEmbed), "embed to Layer", nullptr, 0);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kRackSeparator);
    char rename[64];
    // layerNames[currentLayer] is filled even before the first unit exists, because the
    // constructor presets the names.
    std::snprintf(rename, sizeof rename, "rename %s", layerNames[currentLayer]);
    viewMan->addMenuItem(menu, rackItem(kRackRename), rename, nullptr, kRackCopyText);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kRackSeparator);
    viewMan->addMenuItem(menu, rackItem(kRackMovable), "movable", nullptr,
                         movable ? kRackChecked : kRackCheckItem);
    viewMan->addMenuItem(menu, rackItem(kRackHideOnInit), "hideOnInit", nullptr,
                         hideOnInit ? kRackChecked : kRackCheckItem);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_Rack::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                     void* pointer) {
    // Undoes rackItem(): 0x30005 gives command 5 and index 3.
    const uint32_t command = item & 0xFFFFu, index = item >> 16;
    if (mode == 0 && command == kRackCommand) {
        if (index == kRackAutoScrollItem) {
            // Choosing the ticked entry switches the mode off; choosing the other one replaces it.
            autoScroll = autoScroll == kAutoScroll ? kNoAutoScroll : kAutoScroll;
            return true;
        }
        if (index == kRackOnTopItem) {
            autoScroll = autoScroll == kSelectedOnTop ? kNoAutoScroll : kSelectedOnTop;
            return true;
        }
    }
    if (mode == kEditMenuContext && command == kRackCommand) {
        switch (index) {
        case kRackMovable:
            movable = !movable;
            return true;
        case kRackHideOnInit:
            hideOnInit = !hideOnInit;
            return true;
        case kRackEmbed:
            // The selected controls get the mask bit of the current unit, not its index: unit 3 is
            // sent as 8.
            if (AM_ViewControl* head = viewMan ? viewMan->getSelectionHead() : nullptr)
                head->selectionMessage(this, kMsgEmbed, static_cast<int32_t>(rackLayerBit(currentLayer)),
                                       nullptr);
            return true;
        case kRackRename:
            // The row holds 31 bytes and the terminator.
            if (viewMan)
                viewMan->beginTextInput(this, kLayerNameSize - 1, layerNames[currentLayer],
                                        layerNames[currentLayer], 0);
            return true;
        default:
            break;
        }
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- painting

void AM_View_Rack::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                             bool withSiblings) {
    // Children scrolled out of the rack stay clipped to it.
    context.pushClipRect();
    context.intersectClipRect(bounds);
    // Siblings are held back here and painted after the pop, otherwise they would be clipped to
    // this rack.
    AM_View_Pane::paintTree(context, dirty, drawSelf, drawMarks, false);
    context.popClipRect();
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl())
            next->paintTree(context, dirty, drawSelf, drawMarks, true);
}

void AM_View_Rack::paint(AM_Context& context) {
    if (graphics[0]) graphics[0]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    // The strip has the width that mouseDown() tests, so what is drawn is also what can be
    // grabbed.
    const AM_Rect strip{bounds.x + bounds.width - kScrollStrip, bounds.y, kScrollStrip, bounds.height};
    if (colours[kScrollBorder]) {
        context.setColour(colours[kScrollBorder]);
        context.strokeRect(strip, 1.0f);
    }
    if (contentTooTall() && colours[kScrollBar]) {
        const float h = bounds.height;
        context.setColour(colours[kScrollBar]);
        // Offset and length are scaled by height / content. With 400, 1000 and an offset of -300
        // the bar starts at 1.5 + 120 below the top and is 397 * 0.4 = 158.8 long.
        // contentTooTall() keeps a content height of 0 out of the division.
        context.fillRect({strip.x + 1.0f, bounds.y + 1.5f - scrollOffset * h / contentHeight, 10.0f,
                          (h - 3.0f) * h / contentHeight});
    }
}

// ---------------------------------------------------------------- script

void AM_View_Rack::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    if (!file) return;
    // Each property starts with its own line break, so it follows the control's line directly. The
    // flags are written only in the state that readProperty() acts on.
    for (int i = 0; i < layerCount; ++i)
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name, i, layerNames[i]);
    if (movable) std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='YES'", name);
    if (hideOnInit) std::fprintf(file, "\nPROPERTY control='%s' name='hideOnInit' id='0' value='YES'", name);
    if (!allowSwapping)
        std::fprintf(file, "\nPROPERTY control='%s' name='allowSwapping' id='0' value='NO'", name);
}

void AM_View_Rack::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_ViewControl::readProperty(propertyName, id, value);
    const std::string_view key = propertyName ? propertyName : "";
    const bool yes = value && std::strcmp(value, "YES") == 0;
    const bool no = value && std::strcmp(value, "NO") == 0;
    if (key == "layer") {
        if (id < 0 || id >= kMaxLayers) {
            AM_printMessage("AM_View_Rack: layer id %d out of range in %s, ignored", id, name);
            return;
        }
        rackCopyName(layerNames[id], value);
        // The count only rises, so lines may come in any order. An id of 4 on an empty rack counts
        // five units, and those not named by the script keep their preset names.
        if (id + 1 > layerCount) setLayerCountValue(id + 1);
    } else if (key == "movable") {
        // Only the exact text "YES" has an effect; any other value, or null, leaves the flag as it
        // was.
        if (yes) movable = true;
    } else if (key == "hideOnInit") {
        if (yes) hideOnInit = true;
    } else if (key == "allowSwapping") {
        if (no) allowSwapping = false;
    }
}
