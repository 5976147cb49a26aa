// The meter: polls its parameter and the engine's level records on the timer and shows them as frames of
// a graphic strip, a bar or a running light (or refreshes its module), with menus, cloning, control line.
#include "controls/AM_View_Meter.h"

#include "controls/AM_ControlFrame.h"
#include "controls/AM_ValueBar.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Polls up to three ports on the timer, keeps copies of what they last held, and paints from those
// copies. Port 0 is a single float, while ports 1 and 2 are byte records read on a countdown. The
// timer compares new data with the stored copy and asks for a redraw when the picture would
// differ. In module update mode a changed value resends the module's parameters instead. The four
// mode switches are shared by menu, cloning and control line.
const int32_t kMeterValueTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const int32_t kMeterRecordTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexFloatBlock)};
const AM_ViewPortDescriptor kMeterPorts[3] = {{0, "Meter Value", 1, kMeterValueTypes},
                                              {1, "MultiMeter", 1, kMeterRecordTypes},
                                              {2, "SurroundVU", 1, kMeterRecordTypes}};
constexpr char kMeterColourNames[10][32] = {"Background", "Border", "Value",  "Value2", "Value3",
                                            "Value4",     "Value5", "Value6", "Value7", "Value8"};
constexpr char kMeterGraphicNames[3][32] = {"MeterBackground", "MeterValue", "MeterHandle"};
// The low 16 bits of a menu item carry this code and the high 16 bits the switch number, 1 to 4.
// buildEditMenu packs them and handleEditCommand takes them apart.
constexpr uint32_t kMeterSwitch = 5;
// Parameters a module refresh leaves alone besides meters.
constexpr uint32_t kMeterRefreshSkipFlags = 0x10000500u;

} // namespace

AM_View_Meter::AM_View_Meter(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 3, kMeterPorts, 0, nullptr, 10, kMeterColourNames, 3, kMeterGraphicNames,
                            true);
    setFactory(&AM_createControl<AM_View_Meter>);
    setInstanceName(kTypeName);
}

bool AM_View_Meter::inWindow(float x) const {
    // The upper end is excluded so that neighbouring lamps don't both light. With step 0 and range
    // 0.25, a value of 0.25 belongs to the next lamp.
    const float offset = x - runningStep;
    return offset >= 0.0f && offset < runningRange;
}

void AM_View_Meter::connectParameterPort(int port, const ParameterInfo* info) {
    // The range is copied when a parameter is bound; a null info keeps the last one, so paint
    // still has a scale.
    if (port == 0 && info) {
        minimum = info->minValue;
        maximum = info->maxValue;
        defaultValue = info->defaultValue;
    }
    AM_ViewControl::connectParameterPort(port, info);
}

const void* AM_View_Meter::getParameterValuePointer(int n) {
    // Port 0 answers the stored value, not the live one. The timer therefore calls the base
    // version by name to read the live value; through this override it would compare value with
    // itself.
    if (n == 0) return &value;
    return AM_ViewControl::getParameterValuePointer(n);
}

void AM_View_Meter::setPortValue(int32_t n, const void* v) {
    if (n == 0 && v) std::memcpy(&value, v, sizeof value);
    AM_ViewControl::setPortValue(n, v);
}

// ---------------------------------------------------------------- polling

const uint8_t* AM_View_Meter::pollRecord(int n, int32_t& delay, std::size_t bytes, bool& missing) {
    missing = false;
    // The countdown is at -1 when a read happens, and the caller sets it again. From 4, four ticks
    // are skipped and the fifth reads. A missing record leaves it negative, so the next tick tries
    // again.
    if (--delay >= 0) return nullptr;
    // For a record parameter maxValue is used as the record's size in bytes. It is checked against
    // the bytes the caller wants before the pointer is handed out.
    const ParameterInfo* info = ports[n].parameter;
    const void* record = AM_ViewControl::getParameterValuePointer(n);
    if (!record) {
        AM_printMessage("AM_MultiMeterRecord* mr = (AM_MultiMeterRecord*) is NULL");
        missing = true;
        return nullptr;
    }
    // The record comes from the engine: it must be as large as what is read of it.
    if (!info || !(info->maxValue >= static_cast<float>(bytes))) {
        AM_printMessage("meter record of %s is too small", info ? info->longName : "?");
        // An undersized record waits out the long delay, which also spaces out the message. Since
        // missing stays false, the timer carries on with the other ports.
        delay = kRecordReadDelay;
        return nullptr;
    }
    return static_cast<const uint8_t*>(record);
}

bool AM_View_Meter::pollLevels(int n, int32_t& delay, uint8_t (&stored)[8], bool withDivisor) {
    bool missing = false;
    const uint8_t* record =
        pollRecord(n, delay, withDivisor ? sizeof(AM_MultiMeterRecord) : sizeof stored, missing);
    // No record means either that the countdown is still running, which is fine, or that the
    // record is missing, which makes the timer stop this tick.
    if (!record) return !missing;
    if (withDivisor) {
        // The divisor is compared apart from the levels, because a new full scale moves the lines
        // even when the eight bytes are the same.
        int32_t d = 0;
        std::memcpy(&d, record + offsetof(AM_MultiMeterRecord, divisor), sizeof d);
        if (d != divisor) {
            divisor = d;
            delay = 0;
            invalidate();
        }
    }
    if (std::memcmp(stored, record, sizeof stored) == 0) {
        // A delay of 0 means the divisor has just changed, so the next tick reads again. Still
        // negative means nothing changed, and the long delay starts.
        if (delay < 0) delay = kRecordReadDelay;
        return true;
    }
    std::memcpy(stored, record, sizeof stored);
    // Moving levels are read on every tick: 0 drops to -1 at the next call.
    delay = 0;
    invalidate();
    return true;
}

void AM_View_Meter::refreshModule(const ParameterInfo& meter) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    const int32_t count = vi->getNumParameters(false);
    bool inModule = false;
    for (int32_t i = 0; i < count; ++i) {
        const ParameterInfo* info = vi->getParameterInfo(i, false);
        if (!info) continue;
        if (info->moduleIndex != meter.moduleIndex) {
            // The module's parameters are expected to stand together in the list, so the first one
            // of another module after them ends the search. Parameters of the module placed later
            // would not be resent.
            if (inModule) break;
            continue;
        }
        inModule = true;
        if (info->kind() == AM_ParamKind::kMeter || (info->flags & kMeterRefreshSkipFlags)) continue;
        // Sends the parameter its own current value again; a parameter without a value is passed
        // over.
        if (const void* current = vi->getParameterValue(i)) vi->extern_setParameter(i, current, false);
    }
}

void AM_View_Meter::timer() {
    // The records come before the single value, and a hidden meter reads none of them, so their
    // countdowns also stand still.
    const bool shown = isVisible(false);
    // A missing record ends the tick.
    if (ports[1].parameter && shown && !pollLevels(1, pollDelay, levels, true)) return;
    if (ports[2].parameter && shown && !pollLevels(2, surroundDelay, surroundLevels, false)) return;
    if (!ports[0].parameter || !shown) return;
    const void* current = AM_ViewControl::getParameterValuePointer(0);
    if (!current) return;
    float d = 0.0f;
    std::memcpy(&d, current, sizeof d);
    if (runningLight) {
        if (d == value) return;
        const bool was = inWindow(value), is = inWindow(d);
        value = d;
        // A lamp passes the value on when it goes on or off, or when it dims inside its window.
        // With a window from 0.2 to 0.3, going from 0.05 to 0.1 does nothing, while 0.1 to 0.25
        // lights it.
        if ((is && dimming) || is != was) setPortValue(0, &d);
        return;
    }
    // Here the value serves as a change signal: any difference refreshes the module, and the meter
    // itself asks for no redraw.
    if (moduleUpdate) {
        if (d == value) return;
        value = d;
        refreshModule(*ports[0].parameter);
        return;
    }
    bool redraw = false;
    AM_Graphic* strip = getGraphic(1);
    const uint32_t frames = strip ? strip->countChildren() : 0;
    if (frames > 0) {
        const float last = static_cast<float>(frames - 1);
        // Compares rounded frame numbers, not values. With 11 frames, 0.42 and 0.44 both give
        // frame 4 and draw nothing, while 0.46 gives frame 5.
        redraw = std::floor(last * d + 0.5f) != std::floor(last * value + 0.5f);
    } else {
        // Below or above the scale the bar stays as drawn: a level jittering in silence draws nothing.
        const float lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
        redraw = std::fabs(std::clamp(d, lo, hi) - std::clamp(value, lo, hi)) > 0.01f;
    }
    value = d;
    if (redraw) invalidate();
}

// ---------------------------------------------------------------- painting

void AM_View_Meter::paint(AM_Context& context) {
    // The ends are sorted first because std::clamp needs low before high, and the range may run
    // backwards. From 1 down to 0, a value of 0.25 then gives p = 0.75.
    value = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    const float range = maximum - minimum;
    const float p = range != 0.0f ? std::min((value - minimum) / range, 1.0f) : 0.0f;
    AM_paintControlFrame(context, bounds, getGraphic(0), getColour(0), getColour(1));
    if (ports[0].parameter) {
        if (AM_Graphic* strip = getGraphic(1)) {
            if (runningLight) {
                // A lamp with a strip shows its last or first position and nothing else: the
                // return leaves out the colour fill, the handle and the records.
                strip->draw(context, bounds, inWindow(value) ? 1.0f : 0.0f);
                return;
            }
            strip->draw(context, bounds, p);
        }
        // An unlit lamp without a strip stops at the frame painted above.
        if (runningLight && !inWindow(value)) return;
        const AM_Rect inner{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
        if (AM_Colour* lamp = getColour(2)) {
            if (runningLight) {
                // A dimming lamp is strongest at the start of its window and fades towards the
                // end. With step 0.2 and range 0.4, a value of 0.3 gives 1 - 0.1 / 0.4 = 0.75,
                // which scales the colour's alpha.
                const float strength =
                    dimming && runningRange != 0.0f ? 1.0f - (value - runningStep) / runningRange : 1.0f;
                float rgba[4] = {};
                lamp->getRGBAf(rgba);
                context.setColourRGBA(rgba[0], rgba[1], rgba[2], rgba[3] * strength);
                context.fillRect(inner);
            } else {
                context.setColour(lamp);
                context.fillRect(AM_zeroBasedBar(inner, value, minimum, range, vertical));
            }
        }
        // The handle comes after the bar so that it lies on top.
        AM_drawHandleGraphic(context, getGraphic(2), bounds, p, vertical);
    }
    paintRecords(context);
}

void AM_View_Meter::paintRecords(AM_Context& context) {
    if (ports[1].parameter) {
        // Until a divisor of at least 1 has been read, 254 is the full scale, the highest level
        // left once 255 means off.
        float s = 1.0f / 254.0f;
        if (divisor >= 1)
            s = 1.0f / static_cast<float>(divisor);
        else
            AM_printMessage("div not set - %d", static_cast<int>(divisor));
        for (int i = 0; i < 8; ++i) {
            // Channel 0 uses colour 2, the same as the bar, and channel 7 uses colour 9, the last
            // in the table. A channel without a colour is skipped.
            AM_Colour* ink = getColour(i + 2);
            if (levels[i] == 255 || !ink) continue;
            const float l = static_cast<float>(levels[i]);
            context.setColour(ink);
            // The line is 1 thick, so full scale spans the size less 1. At height 101, level 127
            // of 254 lands 50 below the top; level 0 lies on the bottom row.
            if (vertical)
                context.fillRect(
                    {bounds.x, bounds.y + (1.0f - l * s) * (bounds.height - 1.0f), bounds.width, 1.0f});
            else
                context.fillRect({bounds.x + l * s * (bounds.width - 1.0f), bounds.y, 1.0f, bounds.height});
        }
    }
    AM_Graphic* strip = getGraphic(1);
    if (!ports[2].parameter || !strip) return;
    // Cells have whole sizes: the width is rounded up and the height down. A width of 103 gives 13
    // per cell, so eight cells take 104.
    const float cellWidth = static_cast<float>(static_cast<int>((bounds.width + 7.0f) / 8.0f));
    const float cellHeight = static_cast<float>(static_cast<int>(bounds.height / 2.0f));
    for (int i = 0; i < 8; ++i) {
        const float x = bounds.x + static_cast<float>(i) * cellWidth;
        // The high four bits fill the upper row and the low four the lower one. A byte of 0xF0
        // draws 1.0 above and 0.0 below.
        strip->draw(context, {x, bounds.y, cellWidth, cellHeight},
                    static_cast<float>(surroundLevels[i] >> 4) / 15.0f);
        strip->draw(context, {x, bounds.y + cellHeight, cellWidth, cellHeight},
                    static_cast<float>(surroundLevels[i] & 15) / 15.0f);
    }
}

// ---------------------------------------------------------------- menus, cloning, script

bool AM_View_Meter::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                      void* pointer) {
    const uint32_t high = item >> 16;
    if (chosen && mode == kEditMenuContext && (item & 0xffffu) == kMeterSwitch && high >= 1 && high <= 4) {
        // This order must match the switches array in buildEditMenu. Item 0x20005 has 2 in its
        // high half and so toggles moduleUpdate.
        bool* flags[4] = {&vertical, &moduleUpdate, &dimming, &runningLight};
        *flags[high - 1] = !*flags[high - 1];
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_Meter::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base is told not to open the menu, because it was opened above if wanted and is shown
    // once, after the switches are added.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    const struct {
        const char* title;
        bool on;
    } switches[4] = {{"vertical", vertical},
                     {"ModuleUpdate", moduleUpdate},
                     {"Dimming", dimming},
                     {"RunningLight", runningLight}};
    for (uint32_t i = 0; i < 4; ++i)
        viewMan->addMenuItem(0, ((i + 1) << 16) | kMeterSwitch, switches[i].title, nullptr,
                             switches[i].on ? 0x60000u : 0x20000u);
    if (open) viewMan->showPopupMenu();
}

void AM_View_Meter::copySettingsTo(AM_View_Meter& other) const {
    other.vertical = vertical;
    other.dimming = dimming;
    if (!runningLight) return;
    // Cloning a lamp makes the next lamp of the chain.
    if (ports[0].parameter) other.connectParameterPort(0, ports[0].parameter);
    other.runningLight = true;
    // The copy's window begins where this one ends: step 0.2 and range 0.1 give a next step of
    // 0.3, so repeated cloning builds a row of lamps.
    other.runningStep = runningStep + runningRange;
    other.runningRange = runningRange;
}

void AM_View_Meter::afterClone() {
    // The copy pulls the settings from its prototype before the base finishes the clone. A
    // prototype of another type is ignored.
    if (auto* original = dynamic_cast<AM_View_Meter*>(prototype)) original->copySettingsTo(*this);
    AM_ViewControl::afterClone();
}

void AM_View_Meter::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                 vertical ? "vertical" : "horizontal");
    // The switches are written just when they are on, because readProperty turns them on by name
    // without looking at the text.
    if (moduleUpdate)
        std::fprintf(file, "\nPROPERTY control='%s' name='ModuleUpdate' id='0' value='Yes'", name);
    if (dimming) std::fprintf(file, "\nPROPERTY control='%s' name='Dimming' id='0' value='Yes'", name);
    if (runningLight) {
        std::fprintf(file, "\nPROPERTY control='%s' name='RunningLight' id='0' value='Yes'", name);
        std::fprintf(file, "\nPROPERTY control='%s' name='runningStep' id='0' value='%.2f'", name,
                     static_cast<double>(runningStep));
        std::fprintf(file, "\nPROPERTY control='%s' name='runningRange' id='0' value='%.2f'", name,
                     static_cast<double>(runningRange));
    }
}

void AM_View_Meter::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    if (key == "direction")
        vertical = text && std::string_view(text) == "vertical";
    else if (key == "ModuleUpdate")
        moduleUpdate = true;
    else if (key == "Dimming")
        dimming = true;
    else if (key == "RunningLight")
        runningLight = true;
    else if (key == "runningStep" && text)
        runningStep = std::strtof(text, nullptr);
    else if (key == "runningRange" && text)
        runningRange = std::strtof(text, nullptr);
    else
        AM_ViewControl::readProperty(propertyName, id, text);
}
