// The key and velocity scale editor: the points of the two curves in their packed word, the nearest
// point, dragging it with its hint, the menu, the control line and the paint.
#include "editors/AM_View_Scale4.h"

#include "editors/AM_EditorFrame.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ParameterReadout.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

const std::int32_t kScaleTypes[] = {0x304};
const std::int32_t kScaleMeterTypes[] = {AM_ParamKind::kMeter};
const AM_ViewPortDescriptor kScalePorts[2] = {{0, "Scale", 1, kScaleTypes},
                                              {1, "Meter", 1, kScaleMeterTypes}};
const char* const kScaleNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr float kGrabDistance = 49.0f;   // squared: 7 units
// About 31.6 units. nearestPoint can therefore return a point that lies beyond the 7 units of
// kGrabDistance, and its callers test the distance again.
constexpr float kNearestLimit = 1000.0f; // squared

} // namespace

// Replaces one byte and keeps the other three: point 1 of 0x30405060 set to 100 has shift 16 and
// gives 0x30645060. The clamp keeps the byte's top bit clear, so 200 is stored as 127. i must be 0
// to 3, or the shift leaves the word.
uint32_t ScaleCurves::withPoint(uint32_t word, int i, int value) {
    const int shift = (3 - i) * 8;
    const uint32_t byte = static_cast<uint32_t>(std::clamp(value, 0, 127));
    return (word & ~(0xffu << shift)) | (byte << shift);
}

AM_View_Scale4::AM_View_Scale4(AM_IViewMan* viewMan, const AM_Rect& rect) : AM_ViewControl(viewMan, rect) {
    setupColoursAndGraphics(0, 2, kScalePorts, 0, nullptr, kEditorColourCount, AM_editorColourNames, 1,
                            AM_editorGraphicNames, false);
    setFactory(&AM_createControl<AM_View_Scale4>);
    setInstanceName(kTypeName);
}

int AM_View_Scale4::listProperties(AM_ViewProperty* out, int capacity) {
    return AM_listEditorDotProperties(out, capacity, lineWidth, dotSize, dotShape);
}

// ---------------------------------------------------------------- geometry

AM_View_Scale4::ScalePoint AM_View_Scale4::velocityPoint(uint32_t in, uint32_t out, int i) const {
    // y grows downwards, so the output is inverted: 127 lies on the top edge of the area and 0 on
    // the bottom. In the default 132 unit wide control at x 0 the area is 122 wide, and velocity
    // 64 lands at 64 / 127 * 122 + 5, about 66.5.
    const AM_Rect a = getArea();
    return {static_cast<float>(ScaleCurves::pointOf(in, i)) / 127.0f * a.width + a.x,
            (1.0f - static_cast<float>(ScaleCurves::pointOf(out, i)) / 127.0f) * a.height + a.y};
}

AM_View_Scale4::ScalePoint AM_View_Scale4::keyPoint(uint32_t in, uint32_t out, int i) const {
    const AM_Rect a = getArea();
    // Keys 20 to 110 span the width, and keys outside that range sit on the nearer edge. Key 60
    // gives 40 / 90, about 0.44 of the width.
    const float key = static_cast<float>(std::clamp(ScaleCurves::pointOf(in, i) - 20, 0, 90));
    return {key / 90.0f * a.width + a.x,
            (1.0f - static_cast<float>(ScaleCurves::pointOf(out, i)) / 127.0f) * a.height + a.y};
}

AM_View_Scale4::ScalePoint AM_View_Scale4::pointAt(int i) const {
    return showVelocity ? velocityPoint(curves.velX, curves.velY, i) : keyPoint(curves.keyX, curves.keyY, i);
}

// Compares squared distances, so no root is needed. With no point inside kNearestLimit it returns
// -1 and leaves distance at the limit. The comparison is strict, so of two equally near points the
// lower index wins.
int AM_View_Scale4::nearestPoint(float x, float y, float& distance) const {
    int best = -1;
    distance = kNearestLimit;
    for (int i = 0; i < 4; ++i) {
        const ScalePoint p = pointAt(i);
        const float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (d < distance) distance = d, best = i;
    }
    return best;
}

// ---------------------------------------------------------------- values and hints

void AM_View_Scale4::setPortValue(int32_t port, const void* value) {
    // publish passes the address of curves itself; the pointer test keeps such a value from being
    // copied onto itself.
    if (port == 0 && value && value != &curves && ports[0].parameter) {
        // The parameter's maxValue serves as the size of its block in bytes, held to 0 to 16. A
        // shorter block leaves the later words as they were.
        const float declared =
            std::clamp(ports[0].parameter->maxValue, 0.0f, static_cast<float>(sizeof curves));
        std::memcpy(&curves, value, static_cast<std::size_t>(declared));
        // Only the low 7 bits of each point count.
        for (uint32_t* w : {&curves.keyX, &curves.keyY, &curves.velX, &curves.velY})
            *w &= 0x7f7f7f7fu;
    }
    if (port == 0 || port == 1) AM_ViewControl::setPortValue(port, value);
}

void AM_View_Scale4::sendPortValue(int port, const void* value) {
    AM_ViewControl::sendPortValue(port, value);
    // The hint reads dragInput and dragOutput, so the mouse methods set both before they call
    // publish.
    if (port == 0) showHint(dragInput, dragOutput);
}

void AM_View_Scale4::showHint(int input, int output) {
    if (!viewMan || !ports[0].parameter) return;
    AM_ParameterReadout* info = viewMan->getParameterReadout(0);
    if (!info) return;
    AM_View_Interface* vi = getViewInterface();
    // The record of the module that owns the parameter, or null when the control has no interface.
    info->reference = vi ? vi->getModuleRecord(ports[0].parameter->moduleIndex) : nullptr;
    if (showVelocity) {
        std::snprintf(info->key, sizeof info->key, "%s", "Velocity Scale");
        std::snprintf(info->text, sizeof info->text, "Vel%d -> %d", input, output);
    } else {
        // MIDI key 60 is C4, the piano's lowest key 21 is A0.
        std::snprintf(info->key, sizeof info->key, "%s", "Key Scale");
        // Key 37 gives 37 % 12 = 1 and 37 / 12 - 1 = 2, shown as "C#2". The second modulo keeps
        // the name index within the table even for a negative input.
        std::snprintf(info->text, sizeof info->text, "%s%d -> %d", kScaleNoteNames[((input % 12) + 12) % 12],
                      input / 12 - 1, output);
    }
    viewMan->publishParameterReadout(0, 1);
}

// The record goes out whole, so the curve that is not showing is sent along unchanged.
void AM_View_Scale4::publish() {
    setPortValueFromNormalized(0, &curves);
}

// ---------------------------------------------------------------- mouse

bool AM_View_Scale4::mouseDown(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    lastPointer[0] = x, lastPointer[1] = y;
    float distance = 0.0f;
    const int near = nearestPoint(x, y, distance);
    // A press away from the points is still taken, but dragPoint becomes -1 and the drags that
    // follow do nothing.
    if (near < 0 || distance > kGrabDistance) {
        dragPoint = -1;
        return true;
    }
    dragPoint = near;
    // The drag starts from the point's own position and not from the pointer, so a point grabbed
    // off its centre does not jump.
    dragPosition = pointAt(near);
    dragInput = ScaleCurves::pointOf(inputs(), near);
    dragOutput = ScaleCurves::pointOf(outputs(), near);
    publish();
    return true;
}

void AM_View_Scale4::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (dragPoint < 0) return;
    // The position is kept as an unclamped float. Movements smaller than one step add up instead
    // of being lost to rounding, and a pointer that ran past the edge must come back as far before
    // the point moves again.
    dragPosition.x += x - lastPointer[0];
    dragPosition.y += y - lastPointer[1];
    lastPointer[0] = x, lastPointer[1] = y;
    const AM_Rect a = getArea();
    // Guards the divisions below against an area without size, which a control of 10 units or less
    // has.
    if (a.width <= 0.0f || a.height <= 0.0f) return;
    // Limits the fractions before they are cast to int; the tighter clamps below set the final
    // range.
    const float fx = std::clamp((dragPosition.x - a.x) / a.width, -2.0f, 2.0f);
    const float fy = std::clamp((dragPosition.y - a.y) / a.height, -2.0f, 2.0f);
    // The casts truncate: at half the width a velocity becomes 63 and a key 21 + 44 = 65. Keys
    // stay within 21 to 109.
    const int in = showVelocity ? std::clamp(static_cast<int>(127.0f * fx), 0, 127)
                                : std::clamp(21 + static_cast<int>(88.0f * fx), 21, 109);
    const int out = std::clamp(127 - static_cast<int>(127.0f * fy), 0, 127);
    int values[4][2];
    for (int i = 0; i < 4; ++i)
        values[i][0] = ScaleCurves::pointOf(inputs(), i), values[i][1] = ScaleCurves::pointOf(outputs(), i);
    // Input and output move as a pair. With inputs 48, 64, 80 and 96, dragging point 0 to 70 swaps
    // it with 64 and stops before 80, giving 64, 70, 80, 96 with the dragged point now at index 1.
    // Equal inputs do not swap.
    int at = dragPoint;
    values[at][0] = in, values[at][1] = out;
    // The dragged point keeps the inputs in order by trading places with the points it passes.
    while (at < 3 && values[at + 1][0] < values[at][0])
        std::swap(values[at], values[at + 1]), ++at;
    while (at > 0 && values[at - 1][0] > values[at][0])
        std::swap(values[at], values[at - 1]), --at;
    // The index follows the point to its new place; without this the next drag event would move
    // the neighbour it has just passed.
    dragPoint = at;
    uint32_t& xs = inputs();
    uint32_t& ys = outputs();
    for (int i = 0; i < 4; ++i)
        xs = ScaleCurves::withPoint(xs, i, values[i][0]), ys = ScaleCurves::withPoint(ys, i, values[i][1]);
    dragInput = in, dragOutput = out;
    publish();
}

void AM_View_Scale4::mouseUp(float x, float y, uint32_t modifiers) {
    // Applies the release position as a last drag step. dragPoint keeps its value until the next
    // press or a change of curve.
    mouseDrag(x, y, modifiers);
}

bool AM_View_Scale4::mouseEntered(float x, float y) {
    return handleMouseMoved(x, y);
}

bool AM_View_Scale4::handleMouseMoved(float x, float y) {
    float distance = 0.0f;
    int near = nearestPoint(x, y, distance);
    // The same limit as in mouseDown, so the highlighted point is the one a press would grab.
    if (distance > kGrabDistance) near = -1;
    // Only a change of point updates the hint and repaints; moving about within reach of one point
    // does neither.
    if (near != hoverPoint) {
        hoverPoint = near;
        if (near >= 0) showHint(ScaleCurves::pointOf(inputs(), near), ScaleCurves::pointOf(outputs(), near));
        invalidate();
    }
    return true;
}

void AM_View_Scale4::handleMouseExited() {
    if (hoverPoint == -1) return;
    hoverPoint = -1;
    invalidate();
}

// ---------------------------------------------------------------- menu and script

void AM_View_Scale4::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    // The menu is opened before any item is added and shown after the last one. The base class is
    // therefore called with false in between.
    if (open) AM_openEditMenu(*this, x, y);
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    const uint32_t flags = AM_ViewMenuItem::kCheckable | (showVelocity ? AM_ViewMenuItem::kChecked : 0u);
    // Packs the command above the 5 that handleEditCommand looks for, here 0x10005.
    viewMan->addMenuItem(0, (kSecondaryCommand << 16) | 5u, "secondary", nullptr, flags);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_Scale4::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    if (chosen && mode == kEditMenuContext && (item & 0xffffu) == 5u && (item >> 16) == kSecondaryCommand) {
        showVelocity = showVelocity ? 0 : 1;
        // Both indices referred to the curve that was showing, and would otherwise pick out
        // unrelated points of the other one.
        hoverPoint = dragPoint = -1;
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_Scale4::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    // Only the velocity view is written; a control line without the property leaves the key view
    // it starts with.
    if (file && showVelocity)
        std::fprintf(file, "\nPROPERTY control='%s' name='scaleVal' id='0' value='YES'", name);
}

void AM_View_Scale4::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_ViewControl::readProperty(propertyName, id, value);
    // Only the exact value "YES" has an effect, and no value switches back to the key curve.
    if (propertyName && value && std::strcmp(propertyName, "scaleVal") == 0 && std::strcmp(value, "YES") == 0)
        showVelocity = 1;
}

// ---------------------------------------------------------------- painting

void AM_View_Scale4::paint(AM_Context& context) {
    // Frame, fill, line and dots are drawn in that order, so the dots lie on top. A colour of zero
    // leaves its layer out.
    const AM_Rect a = getArea();
    AM_paintEditorFrame(context, bounds, colours[kEditorBackground], colours[kEditorBorder], graphics[0]);
    ScalePoint p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = pointAt(i);
    if (colours[kEditorFill]) {
        // The first and last outputs are carried level to the sides, then the shape closes along
        // the bottom. This shows that inputs beyond the end points keep the end values.
        const AM_Point shape[8] = {{a.x, p[0].y},
                                   {p[0].x, p[0].y},
                                   {p[1].x, p[1].y},
                                   {p[2].x, p[2].y},
                                   {p[3].x, p[3].y},
                                   {a.x + a.width, p[3].y},
                                   {a.x + a.width, a.y + a.height},
                                   {a.x, a.y + a.height}};
        context.setColour(colours[kEditorFill]);
        context.fillPolygonPlain(shape, 8);
    }
    if (colours[kEditorLine]) {
        context.setColour(colours[kEditorLine]);
        context.drawLine({a.x, p[0].y}, {p[0].x, p[0].y}, lineWidth);
        for (int i = 1; i < 4; ++i)
            context.drawLine({p[i - 1].x, p[i - 1].y}, {p[i].x, p[i].y}, lineWidth);
        context.drawLine({p[3].x, p[3].y}, {a.x + a.width, p[3].y}, lineWidth);
    }
    if (colours[kEditorDot]) {
        context.setColour(colours[kEditorDot]);
        for (int i = 0; i < 4; ++i) {
            const bool hovered = i == hoverPoint;
            if (dotShape == 1) {
                // A hovered circle gains a fixed 1.25 of radius, a hovered square half its side.
                // At the default size of 5 they agree: radius 2.5 becomes 3.75 and side 5 becomes
                // 7.5.
                context.fillCircle({p[i].x, p[i].y}, dotSize * 0.5f + (hovered ? 1.25f : 0.0f));
                continue;
            }
            const float side = dotSize * (hovered ? 1.5f : 1.0f);
            const AM_Rect dot{p[i].x - side * 0.5f, p[i].y - side * 0.5f, side, side};
            if (AM_rectsTouch(dot, bounds)) context.fillRect(dot);
        }
    }
}
