// The range slider: a low and a high handle with the bar between them, setting a range that its client
// views follow (zoom and scroll), with automatic sliding, mouse and wheel input, paint and edit menu.
#include "controls/AM_View_RangeSlider.h"

#include "controls/AM_ControlFrame.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Tree.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Turns pointer, wheel, timer and double-click input into a low and a high value, then passes them
// to the connected clients and to the bound parameters. A bound parameter takes precedence over
// the stored field when an end is read, and the handles, hit tests and painting follow from that.
// Paging, wheel and double-click go through setRange, while a drag stores the ends itself. Neither
// path writes zoom and scroll, so the input handlers call updateZoomScroll afterwards. Client
// links are pointers in both directions, kept in step by connectClient and the two destructors.
const int32_t kRangeFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
// The first number is the port index used throughout: 0 and 1 hold the ends, 2 and 3 receive the
// results of updateZoomScroll.
const AM_ViewPortDescriptor kRangePorts[4] = {{0, "Min Value", 1, kRangeFloatTypes},
                                              {1, "Max Value", 1, kRangeFloatTypes},
                                              {2, "Zoom", 1, kRangeFloatTypes},
                                              {3, "Scroll", 1, kRangeFloatTypes}};
// paint fetches colours by their position in this list, and graphics by their position in the
// next, so reordering names changes what is drawn. A name can have at most 31 characters plus the
// terminator.
constexpr char kRangeColourNames[4][32] = {"Background", "Border", "Value", "Bar"};
constexpr char kRangeGraphicNames[3][32] = {"SliderBackground", "SliderMin", "SliderMax"};

// Narrows the address to what %X expects. On a 64-bit platform the upper half is lost, so the
// result serves log messages only.
unsigned rangeAddress(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// The left and top edges belong to the rectangle, the right and bottom edges do not, so an empty
// bar contains no point.
bool rangeContains(const AM_Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

iRangeSliderClient::~iRangeSliderClient() {
    // Clears the slider's slot as well as the back pointer, so tellClients never calls a destroyed
    // client. The disconnect path calls no virtual method of the client, which matters because its
    // derived part is already gone here.
    if (rangeSlider) rangeSlider->connectClient(this, false);
}

AM_View_RangeSlider::AM_View_RangeSlider(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 4, kRangePorts, 0, nullptr, 4, kRangeColourNames, 3, kRangeGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_RangeSlider>);
    setInstanceName(kTypeName);
}

AM_View_RangeSlider::~AM_View_RangeSlider() {
    // Clients may outlive the slider. Their back pointers must be cleared, or their own destructor
    // would call into this destroyed object.
    for (iRangeSliderClient*& client : clients) {
        if (!client) continue;
        if (client->rangeSlider == this) {
            AM_printMessage("disConnect!");
            AM_printMessage("RangeSlider %X -> NULL", rangeAddress(client));
            client->rangeSlider = nullptr;
        }
        client = nullptr;
    }
}

// ---------------------------------------------------------------- values and geometry

float AM_View_RangeSlider::getLow() {
    // The parameter can change without this control, so a bound port is read afresh and the field
    // serves only an unbound one.
    return ports[0].parameter ? getValue(0) : low;
}
float AM_View_RangeSlider::getHigh() {
    return ports[1].parameter ? getValue(1) : high;
}

float AM_View_RangeSlider::lowPosition() {
    if (const ParameterInfo* info = ports[0].parameter) {
        const float span = info->maxValue - info->minValue;
        // The position is a fraction of the parameter's own span: with limits 20 and 120, a value
        // of 45 gives 0.25. An empty span gives 0 instead of a division by zero.
        return span != 0.0f ? std::clamp((getValue(0) - info->minValue) / span, 0.0f, 1.0f) : 0.0f;
    }
    const float span = rangeMax - rangeMin;
    // No minimum is subtracted, which holds only because rangeMin stays 0; refreshLimits sets it
    // so each time.
    return span != 0.0f ? low / span : 0.0f;
}

float AM_View_RangeSlider::highPosition() {
    if (const ParameterInfo* info = ports[1].parameter) {
        const float span = info->maxValue - info->minValue;
        return span != 0.0f ? std::clamp((getValue(1) - info->minValue) / span, 0.0f, 1.0f) : 0.0f;
    }
    const float span = rangeMax - rangeMin;
    return span != 0.0f ? high / span : 0.0f;
}

AM_Rect AM_View_RangeSlider::lowHandle() {
    const float th = triangleHeight, p = lowPosition();
    // Both handles travel the length less two handle widths, and the high one is offset by one
    // width. At equal positions they therefore touch without overlapping.
    if (!vertical) return {bounds.x + p * (bounds.width - 2.0f * th), bounds.y, th, bounds.height};
    // Vertical values grow upwards while y grows downwards, hence 1 - p. With a height of 103 and
    // a handle of 6 the travel is 91, so position 0 puts this handle at y offset 97 and position 1
    // at 6.
    return {bounds.x, bounds.y + th + (1.0f - p) * (bounds.height - 2.0f * th), bounds.width, th};
}

AM_Rect AM_View_RangeSlider::highHandle() {
    const float th = triangleHeight, p = highPosition();
    if (!vertical) return {bounds.x + th + p * (bounds.width - 2.0f * th), bounds.y, th, bounds.height};
    return {bounds.x, bounds.y + (1.0f - p) * (bounds.height - 2.0f * th), bounds.width, th};
}

AM_Rect AM_View_RangeSlider::middleBar() {
    const AM_Rect l = lowHandle(), h = highHandle();
    if (!vertical) {
        // The bar spans the facing edges of the two handles. min and fabs keep its width from
        // going negative if bound parameters put low above high.
        const float a = l.x + l.width, b = h.x;
        return {std::min(a, b), bounds.y, std::fabs(b - a), bounds.height};
    }
    const float a = h.y + h.height, b = l.y;
    return {bounds.x, std::min(a, b), bounds.width, std::fabs(b - a)};
}

// Inverse of the handle geometry, measured from the point where the handles meet. The result is
// not limited to the range, so callers must fit it themselves. For a vertical slider 103 high with
// handles of 6 and a range of 100, y offset 51.5 gives 1 - 45.5 / 91 = 0.5, hence 50.
float AM_View_RangeSlider::valueAtPoint(float x, float y) const {
    const float th = triangleHeight, span = rangeMax - rangeMin;
    if (!vertical) {
        const float travel = bounds.width - 2.0f * th;
        return travel != 0.0f ? span * (x - (bounds.x + th)) / travel : 0.0f;
    }
    const float travel = bounds.height - 2.0f * th;
    return travel != 0.0f ? span * (1.0f - (y - (bounds.y + th)) / travel) : 0.0f;
}

// ---------------------------------------------------------------- range

void AM_View_RangeSlider::store(int port, float& field, float v) {
    // The field is updated even when a parameter takes the value, because tellClients and the drag
    // limits read the fields.
    field = v;
    if (ports[port].parameter) setPortValueFromNormalized(port, &v);
}

void AM_View_RangeSlider::tellClients(const void* except) {
    // The exception is the view that caused the change; skipping it prevents its own change from
    // coming back to it.
    for (iRangeSliderClient* client : clients)
        if (client && static_cast<const void*>(client) != except) client->rangeChanged(low, high);
}

void AM_View_RangeSlider::refreshLimits(iRangeSliderClient* client) {
    // The limits come from this one client and replace those of the previous one; they are not
    // combined over all clients.
    minSpan = client->getMinimumSpan();
    rangeMin = 0.0f;
    rangeMax = client->getMaximum();
    maxLow = rangeMax - minSpan;
    minHigh = minSpan;
}

void AM_View_RangeSlider::setRange(float newLow, float newHigh, void* source) {
    // A client acting as source may have a new length or minimum span, so its limits are read
    // before the range is checked. The match is by address, so a client must pass its
    // iRangeSliderClient pointer.
    for (iRangeSliderClient* client : clients)
        if (client && static_cast<void*>(client) == source) refreshLimits(client);
    if (!std::isfinite(newLow) || !std::isfinite(newHigh)) return;
    if (bothEndsBound()) {
        // With both ends bound the parameters' limits decide, and a range beyond them is refused
        // whole instead of being shifted.
        if (newLow < ports[0].parameter->minValue || newHigh > ports[1].parameter->maxValue) return;
        store(0, low, newLow);
        store(1, high, newHigh);
        tellClients(source);
        return;
    }
    // An overshoot is shifted back with its width kept: in 0..100, a request for -10..30 becomes
    // 0..40.
    if (newLow < rangeMin) newHigh += rangeMin - newLow, newLow = rangeMin;
    if (newHigh > rangeMax) newLow -= newHigh - rangeMax, newHigh = rangeMax;
    // Only a range wider than the whole still fails here: -10..120 is shifted to 0..130, then to
    // -30..100, and is refused with the old range kept.
    if (newLow < 0.0f || newHigh > rangeMax) return;
    low = newLow, high = newHigh;
    tellClients(source);
    invalidate();
}

void AM_View_RangeSlider::updateZoomScroll() {
    const ParameterInfo* scroll = ports[3].parameter;
    // Zoom and scroll describe the range only together, so nothing is written unless both ports
    // are bound.
    if (!ports[2].parameter || !scroll) return;
    const float span = rangeMax - rangeMin;
    if (!(span > 0.0f)) return;
    // The lower limit keeps the logarithm finite for an empty range, and the upper one keeps span
    // - w above zero for the division below.
    const float w = std::min(std::max(high - low, span * 1e-4f), span - 1e-4f);
    if (!(w > 0.0f)) return;
    // Each zoom unit halves the visible width: a width of 25 out of 100 gives 2.
    float zoom = std::log2(span / w);
    // Scroll is the share of the free travel, not of the whole span. With low 30 and width 25 in
    // 100 it is 30 / 75 = 0.4, then mapped onto the scroll parameter's limits.
    float position = low / (span - w) * (scroll->maxValue - scroll->minValue) + scroll->minValue;
    setPortValueFromNormalized(2, &zoom);
    setPortValueFromNormalized(3, &position);
}

// ---------------------------------------------------------------- clients

bool AM_View_RangeSlider::isClient(const iRangeSliderClient* client) const {
    // Free slots hold null, so a null client must be refused before the search or it would count
    // as connected.
    return client && std::find(std::begin(clients), std::end(clients), client) != std::end(clients);
}

void AM_View_RangeSlider::connectClient(iRangeSliderClient* client, bool connect) {
    if (!client) return;
    // Removing the client first serves both directions: it is the whole of a disconnect, and it
    // keeps a repeated connect from filling a second slot.
    for (iRangeSliderClient*& place : clients) {
        if (place != client) continue;
        AM_printMessage("disConnect!");
        place = nullptr;
    }
    if (client->rangeSlider == this) {
        AM_printMessage("RangeSlider %X -> NULL", rangeAddress(client));
        client->rangeSlider = nullptr;
    }
    if (!connect) return;
    // The first free slot is taken. With all slots in use the loop ends and the client stays
    // unconnected.
    for (iRangeSliderClient*& place : clients) {
        if (place) continue;
        AM_printMessage("inConnect! %X", rangeAddress(client));
        // A client follows one slider at a time, so the former slider must drop its slot before
        // the back pointer is overwritten.
        if (client->rangeSlider && client->rangeSlider != this) {
            AM_printMessage("disconnecting");
            client->rangeSlider->connectClient(client, false);
        }
        AM_printMessage("RangeSlider %X", rangeAddress(this));
        client->rangeSlider = this;
        place = client;
        refreshLimits(client);
        // A new client starts with its full range shown. The fields are set directly, so bound
        // parameters are not written here.
        low = rangeMin, high = rangeMax;
        invalidate();
        return;
    }
}

// ---------------------------------------------------------------- automatic slide

void AM_View_RangeSlider::startAutoSlide(float step) {
    AM_printMessage("startAutoSlide %f", static_cast<double>(step));
    slideStep = step;
    // The target is where the high end stops. Moving 70..90 by 20 in a range of 100 stops at 100,
    // so the slide ends at 80..100.
    slideTarget = std::min(getHigh() + step, rangeMax);
    // Near the lower end the low value limits the move: 10..30 with step -20 gets the target 30 -
    // 10 = 20 and ends at 0..20.
    if (getLow() + step < rangeMin) slideTarget = getHigh() + (rangeMin - getLow());
    slideSpan = getHigh() - getLow();
    if (!wantsTimer()) setWantsTimer(true);
}

void AM_View_RangeSlider::stopAutoSlide() {
    if (wantsTimer()) setWantsTimer(false);
}

void AM_View_RangeSlider::autoSlideStep() {
    // Each tick moves 16 percent of the page. A step of 20 advances 3.2 per tick, so a full page
    // lands on the seventh tick.
    const float g = slideStep * 0.16f, next = getHigh() + g;
    if (slideStep > 0.0f ? next > slideTarget : next < slideTarget) {
        stopAutoSlide();
        // The last step is built from the target and the width saved at the start, so rounding
        // from the earlier ticks does not change the width.
        setRange(slideTarget - slideSpan, slideTarget, this);
    } else {
        setRange(getLow() + g, getHigh() + g, this);
    }
    updateZoomScroll();
}

void AM_View_RangeSlider::timer() {
    // A slide of zero would never reach its target.
    if (slideStep == 0.0f)
        stopAutoSlide();
    else
        autoSlideStep();
}

// ---------------------------------------------------------------- pointer

bool AM_View_RangeSlider::mouseDown(float x, float y, uint32_t modifiers) {
    stopAutoSlide();
    // Cleared on each press and set again only by a paging click. onDoubleClick relies on this,
    // since the value remains after a slide has finished.
    slideStep = 0.0f;
    const AM_Rect l = lowHandle(), h = highHandle(), bar = middleBar();
    const float a = vertical ? y : x;
    const float dL = std::fabs(a - (vertical ? l.y + l.height / 2.0f : l.x + l.width / 2.0f));
    const float dH = std::fabs(a - (vertical ? h.y + h.height / 2.0f : h.x + h.width / 2.0f));
    // The nearer handle centre within glueDistance wins, and at equal distance the low handle
    // does.
    if (dH < dL && dH < glueDistance)
        dragPart = kHigh;
    else if (dL <= dH && dL < glueDistance)
        dragPart = kLow;
    else
        dragPart = kNothing;
    const bool inBar = rangeContains(bar, x, y);
    // When the bar can be dragged it takes precedence over a handle within glue distance, but only
    // for points inside the bar.
    if (dragMiddle && inBar) dragPart = kBoth;
    if (slidable && dragPart == kNothing) {
        // A paging click moves by the width of the current range, so the new page adjoins the old
        // one.
        const float s = getHigh() - getLow();
        const bool beforeLow = vertical ? y > l.y + l.height : x < l.x;
        const bool afterHigh = vertical ? y < h.y : x > h.x + h.width;
        if (beforeLow)
            startAutoSlide(-s);
        else if (afterHigh)
            startAutoSlide(s);
    }
    // A press on the bar may begin the double-click that restores the saved range, so only presses
    // elsewhere discard it.
    if (!inBar) zoomSaved = false;
    // mouseDrag works from these start values and the total pointer distance, so errors do not
    // build up over many moves.
    dragStartLow = getLow(), dragStartHigh = getHigh();
    pressX = x, pressY = y;
    fineDrag = (modifiers & kShift) != 0;
    dragging = true;
    return true;
}

void AM_View_RangeSlider::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (dragPart == kNothing) return;
    const float along = vertical ? y : x, start = vertical ? pressY : pressX;
    const float travel = (vertical ? bounds.height : bounds.width) - 2.0f * triangleHeight;
    if (travel == 0.0f) return;
    // The scale is the range less the minimum span. With a range of 100, no minimum span and a
    // travel of 91, moving up 9.1 on a vertical slider raises the value by 10, or by 0.1 in a fine
    // drag.
    const float d = (rangeMax - minHigh) * (start - along) / travel;
    float t = vertical ? d : -d;
    if (fineDrag) t *= 0.01f;
    const bool moveLow = dragPart == kBoth || dragPart == kLow,
               moveHigh = dragPart == kBoth || dragPart == kHigh;
    // The end that leads the movement is limited first, and t is cut to the distance it really
    // moved. Dragging 10..30 by -15 thus gives 0..20, with the width kept.
    if (t < 0.0f) {
        if (moveLow) {
            const float v = std::max(dragStartLow + t, rangeMin);
            t = v - dragStartLow;
            store(0, low, v);
        }
        // The following end is held at least minSpan above the low value just stored, so the order
        // of the two stores matters.
        if (moveHigh) store(1, high, std::max({dragStartHigh + t, low + minSpan, minHigh}));
    } else {
        if (moveHigh) {
            const float v = std::min(dragStartHigh + t, rangeMax);
            t = v - dragStartHigh;
            store(1, high, v);
        }
        if (moveLow) store(0, low, std::min({dragStartLow + t, high - minSpan, maxLow}));
    }
    tellClients(nullptr);
    updateZoomScroll();
    invalidate();
}

void AM_View_RangeSlider::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    dragging = false;
}

void AM_View_RangeSlider::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y;
    zoomSaved = false;
    if (dragging) return;
    // One wheel step is one percent of the range less the minimum span: 0.8 for a range of 100
    // with a minimum span of 20.
    float c = (rangeMax - minHigh) * step / 100.0f;
    if (modifiers & kShift) c *= 0.01f;
    setRange(getLow() + c, getHigh() + c, this);
    updateZoomScroll();
}

void AM_View_RangeSlider::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // This branch answers a double-click beside the handles, where the press started a paging
    // slide. The slide is replaced by a jump that centres the range on the pointer.
    if (slidable && dragPart == kNothing && slideStep != 0.0f) {
        stopAutoSlide();
        const float s = getHigh() - getLow(), v = valueAtPoint(x, y);
        float a = v - s / 2.0f, b = v + s / 2.0f;
        // The centred range is shifted to fit: a width of 20 around 95 gives 85..105, which
        // becomes 80..100.
        if (b > rangeMax) a = rangeMax - s, b = rangeMax;
        if (a < rangeMin) a = rangeMin, b = rangeMin + s;
        setRange(a, b, this);
    } else if (rangeContains(middleBar(), x, y)) {
        // Double-clicks on the bar alternate between showing everything and returning to the range
        // saved before.
        if (zoomSaved) {
            zoomSaved = false;
            setRange(savedLow, savedHigh, this);
        } else {
            savedLow = getLow(), savedHigh = getHigh();
            zoomSaved = true;
            setRange(rangeMin, rangeMax, this);
        }
    }
    updateZoomScroll();
}

// ---------------------------------------------------------------- paint

void AM_View_RangeSlider::paint(AM_Context& context) {
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    AM_paintControlFrame(context, bounds, nullptr, getColour(0), getColour(1));
    if (AM_Colour* bar = getColour(3)) {
        context.setColour(bar);
        context.fillRect(middleBar());
    }
    for (int handle = 0; handle < 2; ++handle) {
        const AM_Rect r = handle == 0 ? lowHandle() : highHandle();
        // Artwork replaces the triangle for its handle alone, so one handle may be drawn and the
        // other painted.
        if (AM_Graphic* art = getGraphic(1 + handle)) {
            art->draw(context, r, 1.0f);
            continue;
        }
        AM_Colour* ink = getColour(2);
        if (!ink) continue;
        const float X = r.x, Y = r.y, W = r.width, H = r.height;
        // Corners by handle, direction and flipTriangles.
        const AM_Point corners[2][2][2][3] = {
            {{{{X, Y}, {X + W, Y + H}, {X + W, Y}}, {{X, Y + H}, {X + W, Y + H}, {X + W, Y}}},
             {{{X + W, Y + H}, {X, Y}, {X + W, Y}}, {{X, Y + H}, {X, Y}, {X + W, Y}}}},
            {{{{X + W, Y}, {X, Y}, {X, Y + H}}, {{X + W, Y + H}, {X, Y}, {X, Y + H}}},
             {{{X + W, Y}, {X, Y + H}, {X + W, Y + H}}, {{X, Y}, {X, Y + H}, {X + W, Y + H}}}}};
        context.setColour(ink);
        // In each shape one full edge faces the middle bar, and flipTriangles moves the right
        // angle to the other end of that edge.
        context.fillPolygon(corners[handle][vertical ? 1 : 0][flipTriangles ? 1 : 0], 3, nullptr);
    }
}

// ---------------------------------------------------------------- menus and script

bool AM_View_RangeSlider::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* pointer) {
    if (chosen && mode == kEditMenuContext && item == kClientCommand && pointer) {
        // The pointer was stored by buildEditMenu as an AM_ViewControl, so it must be cast back to
        // that type before the cross cast to the client interface. Choosing an entry toggles its
        // connection.
        if (auto* client = dynamic_cast<iRangeSliderClient*>(static_cast<AM_ViewControl*>(pointer)))
            connectClient(client, !isClient(client));
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_RangeSlider::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base adds its items without opening the menu, which is shown once at the end when the
    // client list is complete.
    AM_ViewControl::buildEditMenu(x, y, false);
    const int32_t menu = viewMan->addSubMenu(0, "Range Slider Clients");
    int visited = 0, found = 0;
    // Depth first: children before the following siblings.
    AM_Tree* stack[256];
    int depth = 0;
    if (AM_Tree* root = viewMan->getRootControl()) stack[depth++] = root;
    while (depth > 0) {
        AM_Tree* node = stack[--depth];
        // The sibling is pushed before the child so that the child is popped first. The depth
        // checks keep the walk within the fixed stack.
        if (AM_Tree* next = node->getNextSibling(); next && depth < 256) stack[depth++] = next;
        if (AM_Tree* child = node->getFirstChild(); child && depth < 256) stack[depth++] = child;
        auto* control = dynamic_cast<AM_ViewControl*>(node);
        if (!control) continue;
        ++visited;
        auto* client = dynamic_cast<iRangeSliderClient*>(control);
        // Disposed controls get no entry, but their children were already pushed and are still
        // visited.
        if (!client || control->isDisposed()) continue;
        ++found;
        viewMan->addMenuItem(menu, kClientCommand, control->getName(), control,
                             isClient(client) ? 0x60000u : 0x20000u);
    }
    AM_printMessage("RangeSlider_MenuMaker visitied %d controls, found %d sliders", visited, found);
    if (open) viewMan->showPopupMenu();
}

int AM_View_RangeSlider::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty own[6] = {
        AM_ViewProperty::makeFloat("triangle Height", &triangleHeight, 3, 16, 6, 1),
        AM_ViewProperty::makeFloat("Glue Distance", &glueDistance, 3, 24, 6, 1),
        AM_ViewProperty::makeOnOff("Vertical", &vertical, true),
        AM_ViewProperty::makeOnOff("Flip Triangles", &flipTriangles, false),
        AM_ViewProperty::makeOnOff("Drag Middle", &dragMiddle, false),
        AM_ViewProperty::makeOnOff("Slidable", &slidable, false)};
    // Copies no more entries than the caller has room for and returns that number. The entries
    // refer to this control's fields by address.
    const int n = std::min(capacity, 6);
    std::copy(own, own + n, out);
    return n;
}

void AM_View_RangeSlider::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    for (int i = 0; i < kMaxClients; ++i) {
        // Only clients that are also view controls have a name to store.
        auto* control = dynamic_cast<AM_ViewControl*>(clients[i]);
        if (!control) continue;
        AM_printMessage("Name %d %s", i, control->getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", name, i,
                     control->getName());
    }
}

void AM_View_RangeSlider::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && std::string_view(propertyName) == "client" && value && viewMan) {
        AM_Tree* root = viewMan->getRootControl();
        // The client is looked up by name at this moment, so it must already be in the control
        // tree. An unknown name falls through to the base.
        if (AM_Tree* found = root ? root->findByName(value) : nullptr) {
            // The stored id is not used: the client takes the first free slot, and connecting
            // resets the range to full.
            if (auto* client = dynamic_cast<iRangeSliderClient*>(found))
                connectClient(client, true);
            else
                AM_printMessage(
                    "NULL -> iRangeSliderClient* client = dynamic_cast<iRangeSliderClient*>( inClient );");
            return;
        }
    }
    AM_ViewControl::readProperty(propertyName, id, value);
}
