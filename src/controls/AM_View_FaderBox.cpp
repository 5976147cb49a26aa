// The fader box: a row of faders, one per parameter port, dragged by the mouse and painted as bars,
// with its edit menu and its direction (vertical or horizontal) kept in the control line.
#include "controls/AM_View_FaderBox.h"

#include "controls/AM_ControlFrame.h"
#include "controls/AM_ValueBar.h"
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

const int32_t kFaderHiliteTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter),
                                     static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kFaderValueTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat),
                                    static_cast<int32_t>(AM_ParamKind::kMeta)};
// Ports carry numbered names, so the table is filled by code. Port 0 is the step to highlight and
// ports 1 to 16 are the faders, so fader i of the arrays belongs to port i + 1 throughout this
// class. The ports keep pointers to the type arrays above, which must live as long as the table.
struct FaderPortTable {
    AM_ViewPortDescriptor ports[AM_View_FaderBox::kFaders + 1];
    FaderPortTable() {
        ports[0] = {0, "Hilite Step", 2, kFaderHiliteTypes};
        for (int i = 1; i <= AM_View_FaderBox::kFaders; ++i) {
            ports[i].index = i;
            std::snprintf(ports[i].name, sizeof ports[i].name, "Value %d", i);
            ports[i].acceptedTypeCount = 2;
            ports[i].acceptedTypes = kFaderValueTypes;
        }
    }
};
const FaderPortTable kFaderPorts;
// The order is the index that paint passes to getColour, and the graphic names below follow
// getGraphic in the same way, so a reordering must change both places.
constexpr char kFaderColourNames[4][32] = {"Background", "Border", "Value", "Hilite"};
constexpr char kFaderGraphicNames[3][32] = {"SliderBackground", "SliderValue", "SliderHandle"};

} // namespace

AM_View_FaderBox::AM_View_FaderBox(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kFaders + 1, kFaderPorts.ports, 0, nullptr, 4, kFaderColourNames, 3,
                            kFaderGraphicNames, true);
    setFactory(&AM_createControl<AM_View_FaderBox>);
    setInstanceName(kTypeName);
}

// The distance from one fader to the next, after a one-pixel border on both sides. At the default
// width of 161 it is (161 - 2) / 16 = 9.9375.
float AM_View_FaderBox::pitch() const {
    return (vertical ? bounds.width - 2.0f : bounds.height - 2.0f) / static_cast<float>(faderCount);
}

// A fader is one pixel narrower than the pitch, and half of that gap goes before the first one,
// hence the 1.5. At the default size fader 0 spans 1.5 to 10.4375 and fader 15 ends at 159.5.
AM_Rect AM_View_FaderBox::faderRect(int i) const {
    const float p = pitch(), at = static_cast<float>(i) * p;
    if (vertical) return {bounds.x + 1.5f + at, bounds.y + 1.0f, p - 1.0f, bounds.height - 2.0f};
    return {bounds.x + 1.0f, bounds.y + 1.5f + at, bounds.width - 2.0f, p - 1.0f};
}

// Looks only at the coordinate along the row. A drag that leaves a vertical box at the top
// therefore still finds its fader, and mouseDrag clamps the value. With a pitch of 9.9375, x = 12
// gives along = 10.5 and fader 1, while x = 11 gives 9.5, which lies in the gap after fader 0.
int AM_View_FaderBox::faderAt(float x, float y) const {
    const float p = pitch();
    // A box no more than two pixels across the row has no pitch to divide by.
    if (p <= 0.0f) return -1;
    const float along = (vertical ? x - bounds.x : y - bounds.y) - 1.5f;
    if (along < 0.0f) return -1;
    const int i = static_cast<int>(std::floor(along / p));
    if (i >= faderCount || along >= static_cast<float>(i) * p + p - 1.0f) return -1;
    return i;
}

// Copies the range that mouseDrag and paint scale by. A null info leaves the last range in place,
// and port 0 has none to store.
void AM_View_FaderBox::connectParameterPort(int port, const ParameterInfo* info) {
    if (port >= 1 && port <= kFaders && info) {
        minimum[port - 1] = info->minValue;
        maximum[port - 1] = info->maxValue;
        defaultValue[port - 1] = info->defaultValue;
    }
    AM_ViewControl::connectParameterPort(port, info);
}

const void* AM_View_FaderBox::getParameterValuePointer(int n) {
    if (n == 0) return &value[0];
    return AM_ViewControl::getParameterValuePointer(n);
}

// Keeps the local copy that paint draws and mouseDrag compares against, then lets the base handle
// every port, including port 0.
void AM_View_FaderBox::setPortValue(int32_t n, const void* v) {
    if (n >= 1 && n <= kFaders && v) std::memcpy(&value[n - 1], v, sizeof(float));
    AM_ViewControl::setPortValue(n, v);
}

bool AM_View_FaderBox::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & 2u) return false;
    mouseDrag(x, y, modifiers);
    return true;
}

// The fader is looked up again on each move, so one sweep across the box sets every fader that a
// reported position hits. In a vertical box 103 high at y = 0, a pointer at 51.5 gives 1 - 50.5 /
// 101 = 0.5, the middle of the range.
void AM_View_FaderBox::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    const int i = faderAt(x, y);
    if (i < 0) return;
    const float g = vertical ? 1.0f - (y - (bounds.y + 1.0f)) / (bounds.height - 2.0f)
                             : (x - (bounds.x + 1.0f)) / (bounds.width - 2.0f);
    // A side of exactly two pixels divides by zero, and std::clamp would let a NaN through.
    if (!std::isfinite(g)) return;
    dragValue = minimum[i] + (maximum[i] - minimum[i]) * std::clamp(g, 0.0f, 1.0f);
    // Only a changed value is sent. It is already scaled to the parameter's own minimum and
    // maximum.
    if (dragValue != value[i]) setPortValueFromNormalized(i + 1, &dragValue);
}

void AM_View_FaderBox::mouseUp(float x, float y, uint32_t modifiers) {
    mouseDrag(x, y, modifiers);
}

// Polls the step parameter and acts only when the whole step changes. A value of 18.7 is cut to 18
// and wraps to step 2; a negative remainder such as -1 matches no fader, so nothing is lit.
void AM_View_FaderBox::timer() {
    if (!ports[0].parameter) return;
    // The qualified call is needed because this class's override answers port 0 with the first
    // fader's value instead of the step.
    const void* current = AM_ViewControl::getParameterValuePointer(0);
    if (!current) return;
    float v = 0.0f;
    std::memcpy(&v, current, sizeof v);
    // Converting a NaN or an infinity to int is undefined, so this check must precede the cast.
    if (!std::isfinite(v)) return;
    const int step = static_cast<int>(v) % faderCount;
    if (step == hiliteStep) return;
    hiliteStep = step;
    setPortValue(0, &v);
}

bool AM_View_FaderBox::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                         void* pointer) {
    // The same number that buildEditMenu gives its "vertical" item: index 1 in the upper 16 bits,
    // command 5 in the lower.
    if (chosen && mode == kEditMenuContext && item == ((1u << 16) | 5u)) {
        vertical = !vertical;
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_FaderBox::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    viewMan->addMenuItem(0, (1u << 16) | 5u, "vertical", nullptr, vertical ? 0x60000u : 0x20000u);
    if (open) viewMan->showPopupMenu();
}

void AM_View_FaderBox::paint(AM_Context& context) {
    AM_paintControlFrame(context, bounds, getGraphic(0), getColour(0), getColour(1));
    AM_Colour* hilite = getColour(3);
    for (int i = 0; i < faderCount; ++i) {
        const AM_Rect r = faderRect(i);
        const float range = maximum[i] - minimum[i];
        // A parameter whose minimum equals its maximum is drawn at position 0 instead of dividing
        // by zero.
        const float m = range != 0.0f ? (value[i] - minimum[i]) / range : 0.0f;
        if (AM_Graphic* valueGraphic = getGraphic(1)) valueGraphic->draw(context, r, m);
        const bool lit = i == hiliteStep && hilite;
        if (AM_Colour* bar = lit ? hilite : getColour(2)) {
            AM_Rect b = AM_zeroBasedBar({r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f}, value[i],
                                        minimum[i], range, vertical);
            // A lit fader near its zero line would vanish, so its bar grows to one pixel around
            // the same centre: y = 50 with height 0.2 becomes y = 49.6 with height 1.
            if (lit && vertical && b.height < 1.0f) b = {b.x, b.y + b.height * 0.5f - 0.5f, b.width, 1.0f};
            context.setColour(bar);
            context.fillRect(b);
        }
        AM_drawHandleGraphic(context, getGraphic(2), r, m, vertical);
    }
}

void AM_View_FaderBox::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                 vertical ? "vertical" : "horizontal");
}

void AM_View_FaderBox::readProperty(const char* propertyName, int32_t id, const char* text) {
    // Any text other than "vertical", null included, turns the box horizontal. The base still sees
    // the property afterwards.
    if (propertyName && std::string_view(propertyName) == "direction")
        vertical = text && std::string_view(text) == "vertical";
    AM_ViewControl::readProperty(propertyName, id, text);
}
