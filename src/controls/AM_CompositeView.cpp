// The composite view: shows one of the graphic list's graphics with exposure, offset, gamma, hue,
// saturation and brightness adjustments set through its ports, steps through the graphics, and copies
// the adjustments between views.
#include "controls/AM_CompositeView.h"

#include "controls/AM_View_Slider.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "guibase/AM_CreateControl.h"
#include "layout/AM_CopiedGraphics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

const char kCompositeColours[3][32] = {"CompositeViewBackground", "Text", "Highlight"};
const char kCompositeGraphics[2][32] = {"Alpha", "Shape"};
const std::int32_t kTriggerTypes[] = {0};
const std::int32_t kValueTypes[] = {1};
// Trigger ports come first, then the plain values, then the adjustments from Exposure on. The
// adjustments must keep the row order of kRanges, because a port's number is turned into an
// adjustment index by subtraction.
const AM_ViewPortDescriptor kCompositeListeners[AM_CompositeView::kPortCount] = {
    {0, "Prev Graphic", 1, kTriggerTypes}, {1, "Next Graphic", 1, kTriggerTypes},
    {2, "Background", 1, kValueTypes},     {3, "Value", 1, kValueTypes},
    {4, "Exposure", 1, kValueTypes},       {5, "Offset", 1, kValueTypes},
    {6, "Gamma", 1, kValueTypes},          {7, "Hue", 1, kValueTypes},
    {8, "Saturation", 1, kValueTypes},     {9, "Brightness", 1, kValueTypes}};

// The flag tells copied zeros apart from nothing copied yet, which the values alone could not.
struct CopiedAdjustments {
    float values[AM_CompositeView::kAdjustments] = {};
    bool copied = false;
};
// One set serves all composite views, so adjustments copied in one can be pasted in another.
CopiedAdjustments& copiedAdjustments() {
    static CopiedAdjustments copies;
    return copies;
}

// Null in gives null out. A sibling that is not a graphic also gives null, which ends a walk
// through the list there.
AM_Graphic* graphicOf(AM_Tree* node) {
    return dynamic_cast<AM_Graphic*>(node);
}

AM_Graphic* firstGraphic(AM_IViewMan* viewMan) {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    return manager ? manager->getGraphicList() : nullptr;
}

} // namespace

// Each row starts with minimum, maximum and default, in the order of the adjustment ports. Row 0,
// Exposure, runs from -12 to 12 and starts at 0.
const AM_CompositeView::SliderRange AM_CompositeView::kRanges[kAdjustments] = {
    {-12.0f, 12.0f, 0.0f, 0.01f}, {-50.0f, 50.0f, 0.0f, 1.0f},   {-2.0f, 2.0f, 0.0f, 0.01f},
    {0.0f, 360.0f, 0.0f, 1.0f},   {-100.0f, 100.0f, 0.0f, 1.0f}, {-100.0f, 100.0f, 0.0f, 1.0f}};

AM_CompositeView::AM_CompositeView(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, kPortCount, kCompositeListeners, 3, kCompositeColours, 2,
                            kCompositeGraphics, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_CompositeView>);
}

AM_CompositeView::~AM_CompositeView() = default;

bool AM_CompositeView::hasCopiedAdjustments() {
    return copiedAdjustments().copied;
}

// Clears the values and the flag together, for all views at once, so Paste Adjustments is disabled
// again.
void AM_CompositeView::forgetCopiedAdjustments() {
    copiedAdjustments() = {};
}

AM_Graphic* AM_CompositeView::getCopiedGraphic() const {
    return getCopiedGraphicOf(viewMan);
}

AM_Graphic* AM_CompositeView::getCopiedGraphicOf(const AM_IViewMan* manager) {
    return AM_copiedGraphicOf(manager);
}

bool AM_CompositeView::applySliderRange(AM_ViewControl* control, const SliderRange& range) {
    auto* slider = dynamic_cast<AM_View_Slider*>(control);
    if (!slider) return false;
    // The slider steps by its own rules; only the range and the default carry over.
    slider->setRange(range.minimum, range.maximum, range.defaultValue);
    return true;
}

// ---------------------------------------------------------------- choosing

void AM_CompositeView::chooseGraphic(AM_Graphic* graphic) {
    // Has to be set first, since synchroniseSliders reads the values from currentGraphic. Null is
    // allowed: the sliders then go to their defaults and the label is emptied.
    currentGraphic = graphic;
    synchroniseSliders();
    // Only the first child is looked at, and only if its type name is "Label". A label placed
    // later among the children does not follow the graphic.
    if (AM_ViewControl* label = getFirstChildControl();
        label && label->getTypeName() && std::strcmp(label->getTypeName(), "Label") == 0)
        label->setText(graphic ? graphic->getName() : "");
    invalidate();
}

// Wraps round: with A, B and C in the list, C is followed by A. Without a current graphic it
// starts at the first; an empty list chooses null.
void AM_CompositeView::nextGraphic() {
    AM_Graphic* next = currentGraphic ? graphicOf(currentGraphic->getNextSibling()) : nullptr;
    chooseGraphic(next ? next : firstGraphic(viewMan));
}

void AM_CompositeView::previousGraphic() {
    AM_Graphic* previous = currentGraphic ? graphicOf(currentGraphic->getPrevSibling()) : nullptr;
    // At the first graphic, or without a current one, the walk runs to the end and leaves the last
    // graphic in previous. From A in A, B, C this gives C; an empty list leaves null.
    if (!previous)
        for (AM_Graphic* g = firstGraphic(viewMan); g; g = graphicOf(g->getNextSibling()))
            previous = g;
    chooseGraphic(previous);
}

// Carries values from the graphic to the connected controls, the opposite way to
// listenerValueChanged. Ports with no control connected are skipped.
void AM_CompositeView::synchroniseSliders() {
    for (int k = 0; k < kAdjustments; ++k) {
        AM_ViewPort* port = getExtPortConnection(kFirstAdjustment + k);
        auto* control = port ? dynamic_cast<AM_ViewControl*>(port->owner) : nullptr;
        if (!control) continue;
        // The range goes in before the value, so the value meets the range it belongs to. The
        // result is ignored because a control that is no slider still gets the value.
        applySliderRange(control, kRanges[k]);
        const float v = currentGraphic ? currentGraphic->getAdjustment(k) : kRanges[k].defaultValue;
        control->setPortValue(port->descriptor ? port->descriptor->index : 0, &v);
    }
}

void AM_CompositeView::reapply() {
    if (currentGraphic) currentGraphic->reload(false);
}

// ---------------------------------------------------------------- input

void AM_CompositeView::listenerValueChanged(int n, const void* data) {
    // Missing data reads as 0, which the two trigger ports ignore but the value ports store.
    const float v = data ? *static_cast<const float*>(data) : 0.0f;
    AM_printMessage("AM_CompositeView::listenerValueChanged %d %f", n, static_cast<double>(v));
    switch (n) {
    case kPrevGraphic:
        // Only a non-zero value steps, so a trigger falling back to 0 does not step a second time.
        if (v != 0.0f) {
            AM_printMessage("PREVIOUS Graphic");
            previousGraphic();
        }
        return;
    case kNextGraphic:
        if (v != 0.0f) {
            AM_printMessage("NEXT Graphic");
            nextGraphic();
        }
        return;
    case kBackground:
        backgroundLevel = v;
        invalidate();
        return;
    case kValue:
        value = v;
        invalidate();
        return;
    default:
        // Without a current graphic an adjustment is dropped, not kept for later; the next chosen
        // graphic sends its own values to the sliders.
        if (n < kFirstAdjustment || n >= kPortCount || !currentGraphic) return;
        // Gamma arrives as port 6; less the first adjustment port, 4, that is index 2, matching
        // row 2 of kRanges.
        currentGraphic->setAdjustment(n - kFirstAdjustment, v);
        reapply();
        invalidate();
        return;
    }
}

// Modifiers are ignored here, so a double click steps on even with the bit that makes mouseDown
// open the menu.
void AM_CompositeView::onDoubleClick(float, float, uint32_t) {
    nextGraphic();
}

// Modifier bit 2 opens the menu and gives true; any press without it steps to the next graphic and
// gives false. Without a view manager there is no menu to build.
bool AM_CompositeView::mouseDown(float x, float y, uint32_t modifiers) {
    if (!(modifiers & 2u)) {
        nextGraphic();
        return false;
    }
    if (!viewMan) return false;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    if (AM_Graphic* graphic = currentGraphic) {
        const bool adjusted = graphic->hasAdjustments();
        const uint32_t disabledIfPlain = adjusted ? 0u : AM_ViewMenuItem::kDisabled;
        // The command sits in the upper 16 bits and the code 5 in the lower 16; handleEditCommand
        // splits them the same way. Both sides must change together.
        viewMan->addMenuItem(menu, kCmdCopyGraphic << 16 | 5u, "Copy Graphic", nullptr, 0);
        viewMan->addMenuItem(menu, kCmdEditCopied << 16 | 5u, "Edit Copied", nullptr, 0);
        viewMan->addMenuItem(menu, kCmdCopyAdjustments << 16 | 5u, "Copy Adjustments", nullptr,
                             disabledIfPlain);
        viewMan->addMenuItem(menu, kCmdPasteAdjustments << 16 | 5u, "Paste Adjustments", nullptr,
                             hasCopiedAdjustments() ? 0u : AM_ViewMenuItem::kDisabled);
        viewMan->addMenuItem(menu, kCmdResetAdjustments << 16 | 5u, "Reset Adjustments", nullptr,
                             disabledIfPlain);
        viewMan->addMenuItem(menu, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    }
    // The graphics go in under code 4, for which handleEditCommand takes the item's pointer as the
    // graphic to choose.
    viewMan->addGraphicItems(menu, 4);
    viewMan->showPopupMenu();
    return true;
}

bool AM_CompositeView::handleValueKey(int32_t key, uint32_t) {
    if (key == 28) {
        previousGraphic();
        return true;
    }
    if (key == 29) {
        nextGraphic();
        return true;
    }
    return false;
}

bool AM_CompositeView::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                         void* pointer) {
    // Claims the view's own items in the context mode without running them; the commands
    // themselves run only in mode 0.
    if (mode == kEditMenuContext && chosen && (item & 0xffffu) == 5u) return true;
    if (mode != 0 || !chosen) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    const uint32_t code = item & 0xffffu, id = item >> 16;
    if (code == 4) {
        // The cast from void* is unchecked, so items with code 4 must carry an AM_Graphic pointer.
        // A null one is accepted and leaves the current graphic in place.
        auto* graphic = static_cast<AM_Graphic*>(pointer);
        AM_printMessage("setting EditGraphic: %s", graphic ? graphic->getName() : "");
        if (graphic) chooseGraphic(graphic);
        return true;
    }
    if (code != 5) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    CopiedAdjustments& copies = copiedAdjustments();
    AM_Graphic* graphic = currentGraphic;
    switch (id) {
    case kCmdCopyAdjustments:
        // With no graphic, earlier copies stay available for pasting.
        if (!graphic) break;
        for (int k = 0; k < kAdjustments; ++k)
            copies.values[k] = graphic->getAdjustment(k);
        copies.copied = true;
        break;
    case kCmdPasteAdjustments:
    case kCmdResetAdjustments:
        // Pasting before anything was copied must stop here, or the zeros in the empty store would
        // reset the graphic.
        if (!graphic || (id == kCmdPasteAdjustments && !copies.copied)) break;
        for (int k = 0; k < kAdjustments; ++k)
            graphic->setAdjustment(k, id == kCmdPasteAdjustments ? copies.values[k] : 0.0f);
        // All adjustments are set before the single reload, and the sliders follow last because
        // they read their values back from the graphic.
        reapply();
        synchroniseSliders();
        invalidate();
        break;
    case kCmdCopyGraphic:
        AM_rememberCopiedGraphic(viewMan, graphic);
        break;
    case kCmdEditCopied:
        if (AM_Graphic* remembered = getCopiedGraphic()) chooseGraphic(remembered);
        break;
    default:
        break;
    }
    // Items with code 5 are reported as handled even when the command had nothing to act on, so
    // they do not reach the base class.
    return true;
}

// ---------------------------------------------------------------- drawing

void AM_CompositeView::paint(AM_Context& context) {
    context.setColourRGBA(backgroundLevel, backgroundLevel, backgroundLevel, 1.0f);
    context.fillRect(bounds);
    AM_Graphic* graphic = currentGraphic;
    if (!graphic) return;
    float w = graphic->getWidth(), h = graphic->getHeight();
    // Guards the divisions below and skips graphics without an area; the background is already
    // painted by then.
    if (w <= 0.0f || h <= 0.0f) return;
    // Only shrinks, keeping the proportions; a smaller graphic keeps its own size. A 400 by 200
    // graphic in bounds of 200 by 80 becomes 200 by 100, then 160 by 80. Within each step the
    // other side is scaled first, while the old length is still there to divide by.
    if (w > bounds.width) h *= bounds.width / w, w = bounds.width;
    if (h > bounds.height) w *= bounds.height / h, h = bounds.height;
    w = std::round(w), h = std::round(h);
    // Centres the graphic on whole units. In the example above 40 units are left over in width, so
    // it starts 20 in from the left edge; an odd remainder such as 25 gives 12.5, rounded to 13.
    const float left = bounds.x + std::round((bounds.width - w) * 0.5f);
    const float top = bounds.y + std::round((bounds.height - h) * 0.5f);
    graphic->draw(context, {left, top, w, h}, value);
}
