// The fixed-band EQ views' values, drawing, mouse and menus.
#include "editors/AM_View_EQViewBase.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Runs an EQ view whose bands, names and tables come from a Setup. Value and meter arrays share
// one layout of frequencies, gains, Q values and output gain, so buildCurve can draw either.
// Values arrive through setPortValue, meters also through the timer, and handle drags and menu
// actions go out through storeAndSend. Frequencies are positions from 0 to 100 rather than hertz,
// and both they and the gains are drawn at two units per step, a scale that painting, hit testing
// and dragging have to share.
constexpr char kFixedEQColourNames[4][32] = {"Background", "Border", "Value", "Meter"};
constexpr uint32_t kFixedContextClick = 2;
constexpr uint32_t kFixedAltKey = 8;
constexpr uint32_t kFixedLastOwnCommand = (0x7fffu << 16) | 5u;

const int32_t kFixedFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kFixedMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const int32_t kFixedIntegerTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};

} // namespace

// Fills 6 * bands + 3 entries, which the caller must provide. Names follow from the index: with
// four bands, k = 5 is group 1, band 1, so port 5 is "Gain Mid1" and its meter, 13 places on, is
// "Gain Mid1 M". The mode port comes last, at 26.
void AM_View_EQViewBase::buildPortTable(AM_ViewPortDescriptor* out, int bands) {
    const int values = 3 * bands + 1;
    for (int k = 0; k < values; ++k) {
        char base[24];
        const int band = k % bands, group = k / bands;
        const bool first = band == 0, last = band == bands - 1;
        // Tested first because this index is also a multiple of bands and would otherwise be named
        // as a first band.
        if (k == 3 * bands)
            std::snprintf(base, sizeof base, "Output Gain");
        else if (group == 2 && first)
            std::snprintf(base, sizeof base, "S/Q Low");
        else if (group == 2 && last)
            std::snprintf(base, sizeof base, "S/Q High");
        else {
            const char* word = group == 0 ? "Freq" : group == 1 ? "Gain" : "Q";
            if (first)
                std::snprintf(base, sizeof base, "%s LowShelf", word);
            else if (last)
                std::snprintf(base, sizeof base, "%s HiShelf", word);
            else
                std::snprintf(base, sizeof base, "%s Mid%d", word, band);
        }
        for (int set = 0; set < 2; ++set) {
            AM_ViewPortDescriptor& d = out[k + set * values];
            d.index = k + set * values;
            std::snprintf(d.name, sizeof d.name, "%.24s%s", base, set ? " M" : "");
            d.acceptedTypeCount = 1;
            d.acceptedTypes = set ? kFixedMeterTypes : kFixedFloatTypes;
        }
    }
    AM_ViewPortDescriptor& m = out[2 * values];
    m.index = 2 * values;
    std::snprintf(m.name, sizeof m.name, "EQ Mode");
    m.acceptedTypeCount = 1;
    m.acceptedTypes = kFixedIntegerTypes;
}

// The Setup is copied but its pointers are not followed, so the tables must outlive the view. At
// most kMaxBands bands fit the arrays. Only frequencies get starting values here; gains, Q values
// and output gain start at zero.
AM_View_EQViewBase::AM_View_EQViewBase(AM_IViewMan* manager, const AM_Rect& rect, const Setup& chosen)
    : AM_ViewControl(manager, rect), setup(chosen) {
    const int b = setup.bands;
    setupColoursAndGraphics(0, 6 * b + 3, setup.ports, 0, nullptr, 4, kFixedEQColourNames, b + 2,
                            setup.graphicNames, true);
    setInstanceName(setup.typeName);
    for (int k = 0; k < b; ++k) {
        value[static_cast<std::size_t>(k)] = setup.initialFrequencies[k];
        meter[static_cast<std::size_t>(k)] = setup.initialMeterFrequencies[k];
    }
}

// ---------------------------------------------------------------- values

const void* AM_View_EQViewBase::getParameterValuePointer(int n) {
    // Meter and mode ports yield null, as only the value ports can be read this way.
    return n >= 0 && n < valueCount() ? &value[static_cast<std::size_t>(n)] : nullptr;
}

// Sorts a float into the value array, the meter array or the mode by port range. The base is
// called in every case, also for null or an unknown port.
void AM_View_EQViewBase::setPortValue(int32_t n, const void* v) {
    if (v) {
        float x = 0.0f;
        std::memcpy(&x, v, sizeof x);
        if (n >= 0 && n < valueCount())
            value[static_cast<std::size_t>(n)] = x;
        else if (n >= valueCount() && n < 2 * valueCount())
            meter[static_cast<std::size_t>(n - valueCount())] = x;
        else if (n == modePort() && std::isfinite(x))
            mode = static_cast<int>(std::lround(std::clamp(x, -1.0e6f, 1.0e6f)));
    }
    AM_ViewControl::setPortValue(n, v);
}

// Polls the parameters bound to the meter ports and feeds them through setPortValue, just as if
// they had been sent. Ports without a parameter keep their last meter value.
void AM_View_EQViewBase::timer() {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    for (int k = 0; k < valueCount(); ++k) {
        const int port = meterPort(k);
        if (!ports[port].parameter) continue;
        if (const void* current = vi->getParameterValue(static_cast<int32_t>(ports[port].parameter->ParamID)))
            setPortValue(port, current);
    }
}

// The route for changes made in this view: own array, port record, parameter, repaint. It does not
// touch mode, so a mode change must go through setPortValue as well.
void AM_View_EQViewBase::storeAndSend(int port, float v) {
    if (port >= 0 && port < valueCount()) value[static_cast<std::size_t>(port)] = v;
    if (port >= 0 && port < portCount) ports[port].value = v;
    sendPortValue(port, &v);
    invalidate();
}

// ---------------------------------------------------------------- shapes

namespace {
AM_EQBandShapes fixedBandFamily() {
    return {};
} // R 100, scale 1, R - int(centre)
} // namespace

// This and the five methods below are virtual, so a derived view can replace one shape while
// addShape goes on choosing among them.
void AM_View_EQViewBase::addPeakBand(AM_Point* row, int n, float c, float g, float q) {
    fixedBandFamily().peak(row, n, c, g, q);
}
void AM_View_EQViewBase::addLowShelfBand(AM_Point* row, int n, float c, float g, float q) {
    fixedBandFamily().lowShelf(row, n, c, g, q);
}
void AM_View_EQViewBase::addHighShelfBand(AM_Point* row, int n, float c, float g, float q) {
    fixedBandFamily().highShelf(row, n, c, g, q);
}
void AM_View_EQViewBase::addLowPassBand(AM_Point* row, int n, float c, float g, float q) {
    fixedBandFamily().lowPass(row, n, c, g, q);
}
void AM_View_EQViewBase::addHighPassBand(AM_Point* row, int n, float c, float g, float q) {
    fixedBandFamily().highPass(row, n, c, g, q);
}
void AM_View_EQViewBase::addBandPassBand(AM_Point* row, int n, float c, float g, float q) {
    fixedBandFamily().bandPass(row, n, c, g, q);
}

// Entry k is the shape for band k, and buildCurve draws as many bands as there are entries. Any
// mode outside 0 to 4 falls back to shelves around two peaks, since setPortValue accepts other
// numbers.
std::vector<AM_View_EQViewBase::Shape> AM_View_EQViewBase::layoutOf(int modeValue) const {
    switch (modeValue) {
    case 0:
        if (setup.bands == 6) return {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf};
        return {kLowShelf, kPeak, kPeak, kHighShelf};
    case 1:
        return {kPeak, kPeak, kPeak, kPeak};
    case 2:
        return {kLowPass, kBandPass, kBandPass, kHighPass};
    case 3:
    case 4:
        return {kBandPass, kBandPass, kBandPass, kBandPass};
    default:
        return {kLowShelf, kPeak, kPeak, kHighShelf};
    }
}

void AM_View_EQViewBase::addShape(Shape shape, float centre, float g, float q) {
    AM_Point* row = curve.data();
    switch (shape) {
    case kPeak:
        addPeakBand(row, kRowLength, centre, g, q);
        break;
    case kLowShelf:
        addLowShelfBand(row, kRowLength, centre, g, q);
        break;
    case kHighShelf:
        addHighShelfBand(row, kRowLength, centre, g, q);
        break;
    case kLowPass:
        addLowPassBand(row, kRowLength, centre, g, q);
        break;
    case kHighPass:
        addHighPassBand(row, kRowLength, centre, g, q);
        break;
    case kBandPass:
        addBandPassBand(row, kRowLength, centre, g, q);
        break;
    }
}

// Lays down a flat line and then lets each band's shape work on that same row, so the baseline
// must come first. Points are 2 units apart, which puts 101 of them across 200 units.
void AM_View_EQViewBase::buildCurve(const float* source, bool meterCurve) {
    const int b = setup.bands;
    const float out = source[3 * b];
    // Output gain shows only in the meter curve. In modes 0 and 1 it shifts the whole line: 6 dB
    // raises it by 12 units.
    float baseline = centreLineY() - (meterCurve ? 2.0f * out : 0.0f);
    if (mode > 1) baseline = bounds.y + bounds.height - 10.0f;
    for (int i = 0; i < kRowLength; ++i)
        curve[static_cast<std::size_t>(i)] = {bounds.x + leftMargin + 2.0f * static_cast<float>(i), baseline};
    const std::vector<Shape> shapes = layoutOf(mode);
    // In these modes the baseline stays near the bottom edge, so the output gain is added to each
    // band instead: a band gain of 3 with an output gain of 6 gives a height of 2 * 9 = 18.
    const bool withOutput = meterCurve && mode >= 2 && mode <= 4;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const float g = source[b + static_cast<int>(k)] + (withOutput ? out : 0.0f);
        addShape(shapes[k], source[k], 2.0f * g, source[2 * b + static_cast<int>(k)]);
    }
}

// ---------------------------------------------------------------- drawing

float AM_View_EQViewBase::shownOutputGain() const {
    // Beyond 24 either way the handle jumps to a fixed 28, so a gain of 30 is drawn 56 units from
    // the centre, clearly past the 48 of a gain of 24. The stored value is unchanged.
    const float g = value[static_cast<std::size_t>(3 * setup.bands)];
    if (g > 24.0f) return 28.0f;
    if (g < -24.0f) return -28.0f;
    return g;
}

// Used by both paint and hitHandle, so the gain handle is hit where it is drawn. It sits against
// the right edge; a missing graphic counts as having no size.
AM_Point AM_View_EQViewBase::gainHandleCorner() const {
    const AM_Graphic* g = graphics[setup.bands + 1];
    const float gw = g ? g->getWidth() : 0.0f, gh = g ? g->getHeight() : 0.0f;
    return {bounds.x + bounds.width - gw, centreLineY() - gh / 2.0f - 2.0f * shownOutputGain()};
}

void AM_View_EQViewBase::drawCurve(AM_Context& context, AM_Colour* colour) {
    context.setColour(colour);
    for (int i = 0; i + 1 < kRowLength; ++i)
        context.drawLine(curve[static_cast<std::size_t>(i)], curve[static_cast<std::size_t>(i) + 1], 1.0f);
}

void AM_View_EQViewBase::paint(AM_Context& context) {
    const int b = setup.bands;
    context.pushClipRect();
    context.intersectClipRect(bounds);
    AM_paintEQFrame(context, bounds, graphics[0], colours[kBackground], colours[kBorder]);
    // The meter curve goes first so that the value curve lies over it. Both are built in the one
    // curve array, so each must be drawn before the next is built; with both colours set, getCurve
    // returns the value curve afterwards.
    if (colours[kMeter]) {
        buildCurve(meter.data(), true);
        drawCurve(context, colours[kMeter]);
    }
    if (colours[kValue]) {
        buildCurve(value.data(), false);
        drawCurve(context, colours[kValue]);
    }
    for (int k = 0; k < b; ++k) {
        AM_Graphic* g = graphics[1 + k];
        if (!g) continue;
        const float gw = g->getWidth(), gh = g->getHeight();
        // The graphic is centred on its point: frequency 40 lies 10 + 80 = 90 units from the left
        // edge, and a gain of 6 lies 12 above the centre line.
        g->draw(context,
                {bounds.x + leftMargin - gw / 2.0f + 2.0f * value[static_cast<std::size_t>(k)],
                 centreLineY() - gh / 2.0f - 2.0f * value[static_cast<std::size_t>(b + k)], gw, gh},
                0.0f);
    }
    if (AM_Graphic* g = graphics[b + 1]) {
        const AM_Point corner = gainHandleCorner();
        g->draw(context, {corner.x, corner.y, g->getWidth(), g->getHeight()}, 0.0f);
    }
    context.popClipRect();
}

// ---------------------------------------------------------------- mouse

int AM_View_EQViewBase::hitHandle(float x, float y) {
    const int b = setup.bands;
    // Where handles overlap, the lowest band wins and the gain handle comes last. A band without a
    // graphic cannot be hit.
    for (int k = 0; k < b; ++k) {
        const AM_Graphic* g = graphics[1 + k];
        if (!g) continue;
        const float left =
            bounds.x + leftMargin + 2.0f * value[static_cast<std::size_t>(k)] - g->getWidth() / 2.0f;
        const float top = bounds.y + bounds.height / 2.0f - g->getHeight() / 2.0f -
                          2.0f * value[static_cast<std::size_t>(b + k)];
        if (x >= left && x <= left + g->getWidth() && y >= top && y <= top + g->getHeight()) return k;
    }
    if (const AM_Graphic* g = graphics[b + 1]) {
        const AM_Point corner = gainHandleCorner();
        if (x >= corner.x && x <= corner.x + g->getWidth() && y >= corner.y && y <= corner.y + g->getHeight())
            return b;
    }
    return -1;
}

bool AM_View_EQViewBase::mouseDown(float x, float y, uint32_t modifiers) {
    // Takes over all the meter values as the view's own, output gain included, and starts no drag.
    if (modifiers & kFixedAltKey) {
        for (int k = 0; k < valueCount(); ++k)
            storeAndSend(k, meter[static_cast<std::size_t>(k)]);
        return false;
    }
    rightButtonDrag = (modifiers & kFixedContextClick) ? 1 : 0;
    lastPointerY = y;
    selectedHandle = hitHandle(x, y);
    // A context click on a handle starts a drag instead of opening the menu, which appears only
    // over empty space.
    if (selectedHandle >= 0) return true;
    if (rightButtonDrag) {
        if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
            manager->openMenu(x, y, 0, buildContextMenu());
        else
            AM_printMessage("AM_View_EQViewBase::mouseDown %s: no view manager to show the menu", name);
    }
    return true;
}

void AM_View_EQViewBase::dragStep(float x, float y) {
    const int b = setup.bands;
    if (selectedHandle < 0) return;
    // These two drags are relative to the last pointer position. Upward movement raises the value:
    // output gain by 0.5 per unit within 36 either way, Q by 1 per unit from 0 to 100.
    if (selectedHandle == b || rightButtonDrag) {
        const float dy = y - lastPointerY;
        // mouseUp repeats the step at the release point, so an unchanged position must send
        // nothing.
        if (dy == 0.0f) return;
        lastPointerY = y;
        if (selectedHandle == b) {
            storeAndSend(3 * b,
                         std::clamp(value[static_cast<std::size_t>(3 * b)] - 0.5f * dy, -36.0f, 36.0f));
            return;
        }
        const int port = 2 * b + selectedHandle;
        storeAndSend(port, std::clamp(value[static_cast<std::size_t>(port)] - dy, 0.0f, 100.0f));
        return;
    }
    // A plain drag is absolute and inverts the drawing formula, so the handle's centre goes to the
    // pointer. At the default height of 117 and y 58 below the top, the gain is 24 - 0.5 * 48 = 0.
    storeAndSend(selectedHandle, std::clamp(0.5f * (x - (bounds.x + leftMargin)), 0.0f, 100.0f));
    storeAndSend(b + selectedHandle, std::clamp(24.0f - 0.5f * (y - (bounds.y + 10.0f)), -24.0f, 24.0f));
}

void AM_View_EQViewBase::mouseDrag(float x, float y, uint32_t) {
    dragStep(x, y);
}

void AM_View_EQViewBase::mouseUp(float x, float y, uint32_t) {
    // Applies the release position before the handle is let go, since dragStep does nothing once
    // selectedHandle is -1.
    dragStep(x, y);
    selectedHandle = -1;
}

// ---------------------------------------------------------------- menus

AM_Menu::Menu AM_View_EQViewBase::buildContextMenu() {
    // The actions capture this, so the view must still exist when one is chosen.
    AM_Menu::Menu menu;
    menu.addAction("Copy", [this] {
        for (int k = 0; k < valueCount(); ++k)
            setup.copyTable[k] = value[static_cast<std::size_t>(k)];
    });
    menu.addAction("Paste", [this] {
        for (int k = 0; k < valueCount(); ++k)
            storeAndSend(k, setup.copyTable[k]);
    });
    menu.addSeparator();
    menu.addAction("Clear", [this] {
        for (int k = 0; k < valueCount(); ++k)
            if (const ParameterInfo* info = ports[k].parameter)
                if (info->kind() < AM_ParamKind::kMeter) storeAndSend(k, info->defaultValue);
    });
    const ParameterInfo* modeInfo = ports[modePort()].parameter;
    if (!modeInfo) return menu;
    menu.addSeparator();
    for (int m = 0; m < setup.modeEntryCount; ++m) {
        // Stops at the fifth entry if the bound parameter cannot take the value 4.
        if (m == 4 && modeInfo->maxValue < 4.0f) break; // "Panned BPs" needs a fifth mode
        AM_Menu::Action* action = menu.addAction(setup.modeEntries[m], [this, m] {
            const float v = static_cast<float>(m);
            // Sent to the parameter first and then stored here, because setPortValue is what
            // updates mode.
            sendPortValue(modePort(), &v);
            setPortValue(modePort(), &v);
        });
        // The check mark shows the mode at the time of building, so the menu is built anew for
        // each click.
        if (setup.checkableModes) action->flags |= AM_Menu::kCheckable | (m == mode ? AM_Menu::kChecked : 0u);
    }
    return menu;
}

bool AM_View_EQViewBase::handleEditCommand(float x, float y, int32_t modeArgument, bool chosen, uint32_t item,
                                           void* pointer) {
    // This one command is reported as handled without reaching the base class; others are passed
    // on.
    if (item == kFixedLastOwnCommand) return true;
    return AM_ViewControl::handleEditCommand(x, y, modeArgument, chosen, item, pointer);
}
