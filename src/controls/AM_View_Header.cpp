// The section header: a collapsible title line with a triangle that opens or closes the section below,
// marking the parent's layout, with its text, alignment, paint and properties.
#include "controls/AM_View_Header.h"

#include "controls/AM_AlignedText.h"
#include "controls/AM_ControlBackground.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Menu.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IntersectRect.h"
#include "guibase/AM_ViewProperty.h"
#include "layout/AM_LayoutLineFlow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The constructor passes the sizes 6 and 4 of this table and the next as plain numbers, so a name
// added or removed here needs the count changed there too.
constexpr char kHeaderColourNames[6][32] = {
    "Background", "Background disabled", "Text", "Text disabled", "Triangle", "Line"};
constexpr char kHeaderGraphicNames[4][32] = {"Background", "Background disabled", "Triangle enflated",
                                             "Triangle deflated"};
// The property stores a choice as its position in the list, so the ranges in listProperties (0 to
// 1 here, 0 to 2 for the triangle) must grow with these lists, and reordering entries changes the
// meaning of stored numbers.
constexpr char kTruncationChoices[][AM_ViewProperty::kChoiceNameSize] = {"none", "left", ""};
constexpr char kRenderStyleChoices[][AM_ViewProperty::kChoiceNameSize] = {"none", "undeline", ""};
constexpr char kTriangleChoices[][AM_ViewProperty::kChoiceNameSize] = {"none", "left", "right", ""};

void markLayout(AM_ViewControl* control) {
    AM_Layout::Base::invalidateIfLayout(control);
}

} // namespace

AM_View_Header::AM_View_Header(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 6, kHeaderColourNames, 4, kHeaderGraphicNames, false);
    if (viewMan) colours[kText] = viewMan->findColour("defaultText") ? viewMan->findColour("black") : nullptr;
    setFactory(&AM_createControl<AM_View_Header>);
    setInstanceName(kTypeName);
}

void AM_View_Header::markParentLayout() {
    markLayout(getParentControl());
}

// The argument is the new collapsed state, so true closes the section. Repeating the current state
// does nothing, which also stops a listener that sets the same state again from recursing.
void AM_View_Header::setOpen(bool collapsedNow) {
    if (collapsedNow == collapsed) return;
    // Stored before the listener runs, so the listener already sees the new state.
    collapsed = collapsedNow;
    // A closed section's body must not draw over the sections below.
    if (AM_ViewControl* body = getFirstChildControl()) body->setVisible(!collapsed, kAllLayers, false);
    markParentLayout();
    if (collapseListener) collapseListener(*this);
}

// Derives the total height from the bar and the body, and places an open body directly under the
// bar at full header width. With y 100, a bar of 20 and a body 80 high, the body goes to y 120 and
// the header becomes 100 high; closed or without a body it is 20.
void AM_View_Header::updateHeight() {
    AM_ViewControl* body = getFirstChildControl();
    if (collapsed || !body) {
        bounds.height = barHeight;
        return;
    }
    const AM_Rect& b = body->getBounds();
    const float y = bounds.y + barHeight;
    // This runs on each paint as well as in layout, so the body is moved and marked only when its
    // place or width really differs; otherwise every paint would request a new layout.
    if (b.x != bounds.x || b.y != y || b.width != bounds.width) {
        AM_Layout::setChildBounds(body, {bounds.x, y, bounds.width, b.height});
        markLayout(body);
    }
    bounds.height = body->getBounds().height + barHeight;
}

void AM_View_Header::clearText() {
    labelText.clear();
    truncatedText.clear();
    invalidate();
}

void AM_View_Header::setText(const char* value) {
    labelText = value ? value : "";
    // paint prefers the shortened text whenever there is one, so a stale copy would hide the new
    // label.
    truncatedText.clear();
    invalidate();
}

void AM_View_Header::addAlignmentItems(AM_Menu::Menu& menu) {
    const std::pair<const char*, int32_t> items[] = {
        {"align left", kAlignLeft}, {"align center", kAlignCenter}, {"align right", kAlignRight}};
    for (const auto& [title, value] : items) {
        // A plain copy for the lambda to capture by value: the items array is gone by the time the
        // user picks an entry.
        const int32_t chosen = value;
        AM_Menu::Action* action = menu.addAction(title, [this, chosen] {
            setTextAlignment(chosen);
            truncatedText.clear();
            invalidate();
        });
        action->flags |= AM_Menu::kCheckable | (alignment == value ? AM_Menu::kChecked : 0u);
    }
}

bool AM_View_Header::layout(AM_Context& context, const AM_Rect& dirty) {
    // The nested layout goes first because it may change the body's height, which updateHeight
    // then adds to the bar. Without a child the cast gives null and is skipped.
    if (auto* nested = dynamic_cast<AM_Layout::ILayouter*>(getFirstChildControl()))
        nested->layout(context, dirty);
    updateHeight();
    return true;
}

float AM_View_Header::measure() {
    AM_ViewControl* body = getFirstChildControl();
    if (!body) return 0.0f;
    const AM_Rect& b = body->getBounds();
    AM_Layout::setChildBounds(body, {bounds.x, bounds.y + barHeight, b.width, b.height});
    if (auto* nested = dynamic_cast<AM_Layout::ILayouter*>(body)) nested->measure();
    // The result is the bottom edge, y plus height, not the height alone.
    return bounds.y + bounds.height;
}

// The square has the bar's height as its side. With x 10, width 200 and a bar of 20, the right one
// spans 190 to 210. Any other position gives the left square, so callers check first that a
// triangle is wanted.
AM_Rect AM_View_Header::triangleSquare() const {
    if (trianglePosition == kTriangleRight)
        return {bounds.x + bounds.width - barHeight, bounds.y, barHeight, barHeight};
    return {bounds.x, bounds.y, barHeight, barHeight};
}

bool AM_View_Header::mouseDown(float x, float y, uint32_t modifiers) {
    if ((modifiers & kContextClick) && rightClickHook) {
        // The hook answers twice: whether it dealt with the click, and if so what to return. When
        // it did not, the click goes on to the triangle test.
        const auto [handled, taken] = rightClickHook(*this, x, y, modifiers);
        if (handled) return taken;
    }
    if (trianglePosition == kTriangleLeft || trianglePosition == kTriangleRight) {
        const AM_Rect square = triangleSquare();
        // Left and top edges count as inside, right and bottom edges do not.
        if (x >= square.x && x < square.x + square.width && y >= square.y && y < square.y + square.height) {
            setOpen(!collapsed);
            invalidate();
            if (AM_ViewControl* up = getParentControl()) {
                markLayout(up);
                up->invalidate();
            }
        }
    }
    // A click that toggled the section also returns false.
    return false;
}

void AM_View_Header::paint(AM_Context& context) {
    updateHeight();
    context.setFont(font);
    context.setFontSize(fontSize);
    const bool on = isEnabled();
    AM_paintStateBackground(context, *this, kGraphicBackground, kGraphicBackgroundDisabled, kBackground,
                            kBackgroundDisabled);
    if (AM_Colour* ink = on ? getColour(kText) : getColour(kTextDisabled))
        context.setColour(ink);
    else
        context.setColourHex(0x000000FF);

    if (AM_ViewControl* body = getFirstChildControl()) {
        const AM_Rect& b = body->getBounds();
        // updateHeight returns early for a closed section, so this keeps a hidden body under the
        // bar when the header moves. Its size stays as it is.
        if (b.x != bounds.x || b.y != bounds.y + barHeight)
            AM_Layout::setChildBounds(body, {bounds.x, bounds.y + barHeight, b.width, b.height});
        if (dynamic_cast<AM_Layout::LineFlow*>(body)) markLayout(body);
    }

    // The triangle's square is taken off the title: a 200 wide header with a bar of 20 leaves 180.
    AM_Rect title{bounds.x, bounds.y, bounds.width, barHeight};
    if (trianglePosition == kTriangleLeft)
        title.x += barHeight, title.width -= barHeight;
    else if (trianglePosition == kTriangleRight)
        title.width -= barHeight;
    // Half a bar taller than the title, so text shifted down by verticalOffset is not cut at the
    // bar's edge.
    AM_Rect clip{title.x, title.y, title.width, barHeight * 1.5f};
    AM_intersectRect(clip, context.getClipRect());
    if (textTruncation != kTruncateNone && truncatedText.empty() && !labelText.empty()) {
        // The fit leaves a tenth of the width free and works in scaled units: a title of 180 at
        // scale 2 gives 324. The result is kept until something empties truncatedText.
        truncatedText = context.fitTextLeft(labelText.c_str(), 0.9f * title.width * context.getScale());
        ++truncationCount;
    }
    const std::string& shown = truncatedText.empty() ? labelText : truncatedText;
    context.pushClipRect();
    context.setClipRect(clip);
    AM_drawAlignedText(context, shown.c_str(), {title.x, title.y + verticalOffset, title.width, title.height},
                       *this);
    context.popClipRect();

    // The square still reacts to clicks when no picture is set.
    if (trianglePosition == kTriangleLeft || trianglePosition == kTriangleRight)
        if (AM_Graphic* triangle = getGraphic(collapsed ? kGraphicDeflated : kGraphicEnflated))
            triangle->draw(context, triangleSquare(), 1.0f);
    if (AM_Colour* line = getColour(kLine)) {
        context.setColour(line);
        const float y = bounds.y + barHeight - 3.0f;
        context.drawLine({bounds.x, y}, {bounds.x + bounds.width, y}, 1.0f);
    }
}

void AM_View_Header::writeProperties(std::FILE* file) {
    // A text from the script goes back into it; texts set by code are the creator's.
    if (file && textFromScript)
        std::fprintf(file, "\nPROPERTY control='%s' name='labeltext' id='0' value='%s'", name,
                     labelText.c_str());
    AM_FontControl::writeProperties(file);
}

void AM_View_Header::readProperty(const char* propertyName, int32_t id, const char* value) {
    // The base class sees every property first, even with null arguments, which only the code
    // below rejects.
    AM_FontControl::readProperty(propertyName, id, value);
    if (!propertyName || !value) return;
    const std::string_view key = propertyName;
    if (key == "labeltext")
        setText(value), textFromScript = true;
    else if (key == "labelTextAlignment")
        setTextAlignment(static_cast<int32_t>(std::atoi(value)));
    else if (key == "labelTextVAlignment")
        setVerticalAlignment(static_cast<int32_t>(std::atoi(value)));
    else if (key == "displayTextSize")
        setFontSize(std::strtof(value, nullptr));
    else if (key == "displayTextVOffset")
        setVerticalOffset(std::strtof(value, nullptr));
}

// Returns the number of entries written, never writing past capacity. The entries hold addresses
// of this header's members, so they must not outlive it.
int AM_View_Header::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeInt("text truncation", &textTruncation, 0, 1, kTruncateLeft, kTruncationChoices),
        AM_ViewProperty::makeInt("render style", &renderStyle, 0, 1, 0, kRenderStyleChoices),
        AM_ViewProperty::makeInt("triangle position", &trianglePosition, 0, 2, 0, kTriangleChoices)};
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    // The resize properties are added only when all of them fit, while the header's own are cut
    // off one by one.
    if (capacity - n >= kPropertyCount) n += describeProperties(out + n);
    return n;
}
