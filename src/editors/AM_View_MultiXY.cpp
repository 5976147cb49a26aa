// The multi-XY pad's handles: their states, positions, draw order and hit test, focus, the drags,
// wheel and double click that move them, and the commands sent back for the engine's menu.
#include "editors/AM_View_MultiXY.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace amMultiXY {

const std::int32_t kIntTypes[] = {0};
const std::int32_t kFloatTypes[] = {1};
const std::int32_t kBlockTypes[] = {4};
// The position in this table is the port index: focus first, then the four states, then x and y in
// pairs. It must agree with what statePort, xPort and yPort return, so reordering entries would
// connect handles to the wrong parameters.
const AM_ViewPortDescriptor kPorts[AM_View_MultiXY::kPortCount] = {
    {0, "FocusedXY", 1, kIntTypes},  {1, "XY 1 State", 1, kIntTypes},      {2, "XY 2 State", 1, kIntTypes},
    {3, "XY 3 State", 1, kIntTypes}, {4, "XY 4 State", 1, kIntTypes},      {5, "XY 1 X", 1, kFloatTypes},
    {6, "XY 1 Y", 1, kFloatTypes},   {7, "XY 2 X", 1, kFloatTypes},        {8, "XY 2 Y", 1, kFloatTypes},
    {9, "XY 3 X", 1, kFloatTypes},   {10, "XY 3 Y", 1, kFloatTypes},       {11, "XY 4 X", 1, kFloatTypes},
    {12, "XY 4 Y", 1, kFloatTypes},  {13, "Context Menu", 1, kBlockTypes}, {14, "Command", 1, kBlockTypes}};
constexpr char kColourNames[AM_View_MultiXY::kHandles][32] = {"XY 1 Colour", "XY 2 Colour", "XY 3 Colour",
                                                              "XY 4 Colour"};
// The two backgrounds come first, so the graphic of handle i is at 2 + i.
constexpr char kGraphicNames[2 + AM_View_MultiXY::kHandles][32] = {
    "Background", "Background Focused", "XY 1 Handle", "XY 2 Handle", "XY 3 Handle", "XY 4 Handle"};

// "+" or "-" and the magnitude with one decimal, at least four characters, zero-filled.
std::string signedText(float v) {
    std::ostringstream out;
    out << (v < 0 ? "-" : "+") << std::fixed << std::setprecision(1) << std::setw(4) << std::setfill('0')
        << std::fabs(v);
    return out.str();
}

} // namespace amMultiXY

AM_View_MultiXY::AM_View_MultiXY(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, amMultiXY::kPorts, 0, nullptr, kHandles, amMultiXY::kColourNames,
                            2 + kHandles, amMultiXY::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_MultiXY>);
    setInstanceName(kTypeName);
}

// Hands out pointers to the members themselves, so the view must outlive their use. With a
// capacity of 2 only the first two are written, and the return value says how many.
int AM_View_MultiXY::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {AM_ViewProperty::makeFloat("Handle Radius", &handleRadius, 2, 100, 10, 1),
                                   AM_ViewProperty::makeFloat("Border Offset", &borderOffset, 0, 100, 0, 1),
                                   AM_ViewProperty::makeOnOff("Allow Disable", &allowDisable, false)};
    const int n = std::min<int>(capacity, 3);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

// ---------------------------------------------------------------- states and positions

int AM_View_MultiXY::focusedIndex() {
    if (bound(kFocusPort)) rememberedFocus = static_cast<int>(std::lround(getValue(kFocusPort)));
    return rememberedFocus;
}

int AM_View_MultiXY::handleState(int i) {
    // A handle needs both its x and y ports; with only one bound it counts as absent. An index out
    // of range is absent too, so callers may pass one.
    if (i < 0 || i >= kHandles || !bound(xPort(i)) || !bound(yPort(i))) return kAbsent;
    // An unbound state port means enabled.
    const bool enabled = !(bound(statePort(i)) && std::lround(getValue(statePort(i))) == 0);
    if (!enabled) return allowDisable ? kDisabled : kFocused;
    return focusedIndex() == i ? kFocused : kEnabled;
}

// The result is relative to the view's corner, so hitTestHandle adds bounds.x and bounds.y. The
// margin m keeps the whole handle inside: with width 220, radius 10 and no border, the middle of
// the range lands at 0.5 * 200 + 10 = 110.
AM_Point AM_View_MultiXY::handlePosition(int i) {
    const float m = borderOffset + handleRadius;
    const float xr = getMaxValue(xPort(i)) - getMinValue(xPort(i)),
                yr = getMaxValue(yPort(i)) - getMinValue(yPort(i));
    // A parameter without range would divide by zero, so its handle sits at the left or bottom
    // edge.
    const float u = xr != 0 ? (getValue(xPort(i)) - getMinValue(xPort(i))) / xr : 0.0f;
    const float v = yr != 0 ? (getValue(yPort(i)) - getMinValue(yPort(i))) / yr : 0.0f;
    return {u * (bounds.width - 2 * m) + m, (1 - v) * (bounds.height - 2 * m) + m};
}

std::vector<int> AM_View_MultiXY::drawOrder() {
    std::vector<std::pair<int, int>> keyed;
    for (int i = 0; i < kHandles; ++i)
        if (const int s = handleState(i); s != kAbsent) keyed.push_back({s, i});
    // Sorts by state value, then by falling index, and the last entry is the topmost. Handles 0, 2
    // and 3 in the same state come out as 3, 2, 0, so the lowest index lies on top.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<int> out;
    for (const auto& k : keyed)
        out.push_back(k.second);
    return out;
}

// Walks the draw order backwards so that the topmost handle wins where several overlap. A disabled
// handle can be returned, so callers check its state themselves.
int AM_View_MultiXY::hitTestHandle(float x, float y) {
    const std::vector<int> order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const AM_Point c = handlePosition(*it);
        if (std::hypot(c.x + bounds.x - x, c.y + bounds.y - y) < handleRadius) return *it;
    }
    return -1;
}

void AM_View_MultiXY::setHandleValues(int i, float x, float y) {
    if (i < 0 || i >= kHandles) return;
    x = std::clamp(x, getMinValue(xPort(i)), getMaxValue(xPort(i)));
    y = std::clamp(y, getMinValue(yPort(i)), getMaxValue(yPort(i)));
    // Values are rounded to whole numbers, or to hundredths during a fine drag: 12.346 becomes 12
    // or 12.35.
    const float scale = dragging && fine ? 100.0f : 1.0f;
    x = std::round(x * scale) / scale;
    y = std::round(y * scale) / scale;
    // Despite the function's name, the values passed are in the parameter's own range, not 0 to 1.
    setPortValueFromNormalized(xPort(i), &x);
    setPortValueFromNormalized(yPort(i), &y);
    if (AM_ParameterReadout* info = viewMan ? viewMan->getParameterReadout(0) : nullptr) {
        std::snprintf(info->key, sizeof info->key, "X/Y %d", i + 1);
        const std::string text = amMultiXY::signedText(x) + "/" + amMultiXY::signedText(y);
        std::snprintf(info->text, sizeof info->text, "%s", text.c_str());
        info->reference = this;
        viewMan->publishParameterReadout(0, 1);
    }
}

// Remembering the index first lets focus work without a bound port.
void AM_View_MultiXY::focus(int i) {
    rememberedFocus = i;
    if (bound(kFocusPort)) {
        const float v = static_cast<float>(i);
        setPortValueFromNormalized(kFocusPort, &v);
    }
}

// Focuses a handle only when it is the sole one present. Disabled handles count as present, and
// with none or several the focus stays as it is.
void AM_View_MultiXY::autoFocus() {
    int present = 0, only = -1;
    for (int i = 0; i < kHandles; ++i)
        if (handleState(i) != kAbsent) ++present, only = i;
    if (present == 1) focus(only);
}

// ---------------------------------------------------------------- gestures

bool AM_View_MultiXY::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & 2) {
        // Done before the menu opens, so that a lone handle already has the focus by then.
        autoFocus();
        showContextMenu(x, y);
        return true;
    }
    const int i = hitTestHandle(x, y);
    if (i >= 0 && handleState(i) != kDisabled) {
        focus(i);
        dragging = true;
        // Fixed for the whole gesture, since mouseDrag ignores its modifiers.
        fine = modifiers & 1;
        dragged = i;
        const AM_Point h = handlePosition(i);
        // Drags are measured from this starting state, not from the previous event, so rounding
        // errors do not add up.
        handleX = h.x, handleY = h.y, pressPX = x, pressPY = y;
        startX = getValue(xPort(i)), startY = getValue(yPort(i));
    } else {
        autoFocus();
    }
    invalidate();
    return true;
}

void AM_View_MultiXY::mouseDrag(float x, float y, uint32_t) {
    if (!dragging || dragged < 0) return;
    const int i = dragged;
    if (fine) {
        // One pixel changes the value by 0.01 whatever the range, so 50 pixels give 0.5. Screen y
        // grows downwards, hence the minus.
        setHandleValues(i, startX + (x - pressPX) * 0.01f, startY - (y - pressPY) * 0.01f);
    } else {
        const float m = borderOffset + handleRadius;
        const float w = bounds.width - 2 * m, h = bounds.height - 2 * m;
        const float xmin = getMinValue(xPort(i)), xmax = getMaxValue(xPort(i));
        const float ymin = getMinValue(yPort(i)), ymax = getMaxValue(yPort(i));
        // Reverses handlePosition. Moving the handle by the pointer's travel keeps it from jumping
        // when grabbed off centre. With width 220 and m = 10, a handle at 110 dragged 40 to the
        // right gives 140 / 200 = 0.7, or 70 in a range of 0 to 100. setHandleValues clamps
        // results beyond the edges.
        const float u = w != 0 ? (handleX + (x - pressPX) - m) / w : 0.0f;
        const float v = h != 0 ? (handleY + (y - pressPY) - m) / h : 0.0f;
        setHandleValues(i, xmin + (xmax - xmin) * u, ymin + (ymax - ymin) * (1 - v));
    }
    invalidate();
}

void AM_View_MultiXY::mouseUp(float x, float y, uint32_t modifiers) {
    // Applies the final position while dragging is still set, because setHandleValues needs it to
    // round a fine drag to hundredths.
    mouseDrag(x, y, modifiers);
    dragging = false;
    dragged = -1;
}

void AM_View_MultiXY::onDoubleClick(float x, float y, uint32_t) {
    const int i = hitTestHandle(x, y);
    if (i < 0 || handleState(i) == kDisabled) return;
    focus(i);
    const ParameterInfo* px = ports[xPort(i)].parameter;
    const ParameterInfo* py = ports[yPort(i)].parameter;
    // A port without a parameter falls back to 0, which is then clamped to the port's range.
    setHandleValues(i, px ? px->defaultValue : 0.0f, py ? py->defaultValue : 0.0f);
    invalidate();
}

// Moves the focus to the next enabled handle in the wheel's direction, one per event whatever the
// step size, and leaves it alone if there is none.
void AM_View_MultiXY::mouseWheel(float, float, uint32_t, float step) {
    const int d = step > 0 ? 1 : -1;
    const int from = focusedIndex();
    for (int k = 1; k < kHandles; ++k) {
        // The remainder can be negative in C++, so the count is added and the remainder taken
        // again: from handle 0 backwards, -1 becomes 3.
        const int i = ((from + d * k) % kHandles + kHandles) % kHandles;
        if (handleState(i) == kEnabled) {
            focus(i);
            invalidate();
            return;
        }
    }
}

// The low byte of word is the id and the high 16 bits the argument, so 0x00030005 means id 5 with
// argument 3. Both, like text, serve only the error message here; the port receives the whole
// word.
void AM_View_MultiXY::callCommand(int port, uint32_t word, const std::string& text) {
    const unsigned id = word & 0xffu, argument = word >> 16;
    auto report = [&](const std::string& tail) {
        const std::string line = "ERROR:[callCommand] Control '" + std::string(name) +
                                 "' called for Command " + std::to_string(id) + ":" +
                                 std::to_string(argument) + ":'" + text + "', " + tail;
        AM_printMessage("%s", line.c_str());
    };
    const ParameterInfo* info = port >= 0 && port < portCount ? ports[port].parameter : nullptr;
    if (!info) return report("but port not set.");
    if (info->kind() != AM_ParamKind::kComplex) return report("but connected parameter is not complex.");
    // For a complex parameter the maximum holds the size in bytes. Converting an infinite value to
    // int is undefined, so it becomes -1 and fails the check below.
    const int size = std::isfinite(info->maxValue) ? static_cast<int>(info->maxValue) : -1;
    // The port is given the address of a 32-bit word, so the parameter must be exactly 4 bytes
    // long.
    if (size != 4)
        return report("size of complex parameter is " + std::to_string(size) + ", expected " +
                      std::to_string(4) + ".");
    setPortValueFromNormalized(port, &word);
}
