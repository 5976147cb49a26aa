// The value display: a parameter's value as a number or formatted text with its unit, refreshed on the
// timer, and a typed value taken on double click.
#include "controls/AM_View_ValueDisplay.h"

#include "controls/AM_AlignedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IViewMan.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ParameterText.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The port descriptor below repeats the number of kinds, 2, which has to match this array.
const int32_t kValueDisplayTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter),
                                      static_cast<int32_t>(AM_ParamKind::kFloat)};
const AM_ViewPortDescriptor kValueDisplayPorts[1] = {{0, "meter / parameter", 2, kValueDisplayTypes}};
constexpr char kValueDisplayColourNames[3][32] = {"Background", "Border", "Text"};
constexpr char kValueDisplayGraphicNames[2][32] = {"DisplayBackground", "DisplayValue"};
// Indexed by textFormat, which listProperties limits to 0 and 1; the empty entry ends the list.
constexpr char kTextFormatNames[][AM_ViewProperty::kChoiceNameSize] = {"None", "Seconds", ""};

bool isFloatLike(const ParameterInfo& info) {
    return info.kind() == AM_ParamKind::kFloat || info.kind() == AM_ParamKind::kMeta;
}

} // namespace

AM_View_ValueDisplay::AM_View_ValueDisplay(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    setupColoursAndGraphics(0, 1, kValueDisplayPorts, 0, nullptr, 3, kValueDisplayColourNames, 2,
                            kValueDisplayGraphicNames, false);
    setFactory(&AM_createControl<AM_View_ValueDisplay>);
    setInstanceName(kTypeName);
}

// Places are clamped before they reach the format string. In the seconds format values below 1 are
// shown in milliseconds: with one decimal, 0.25 gives "250.0ms" and 1.5 gives "1.5s".
std::string AM_View_ValueDisplay::formatNumber(float value, int32_t places, int32_t format) {
    places = std::clamp(places, 0, kMaxDecimalPlaces);
    const char* unit = "";
    if (format == kFormatSeconds) {
        unit = "s";
        if (value < 1.0f) value *= 1000.0f, unit = "ms";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", static_cast<int>(places), static_cast<double>(value), unit);
    return text;
}

// Returns false and leaves out untouched when the port has no value, so callers keep what they
// had. The bytes are copied because the pointer is untyped.
bool AM_View_ValueDisplay::readCurrent(float& out) {
    const void* current = getParameterValuePointer(0);
    if (!current) return false;
    std::memcpy(&out, current, sizeof out);
    return true;
}

// Picks one of three sources: the parameter's own text when it has a unit and no specific
// formatter, the named formatter, or the plain number. The seconds format skips the first two.
// Unbound or without a value, the result is empty.
std::string AM_View_ValueDisplay::formatValue() {
    float value = 0.0f;
    if (!bound() || !readCurrent(value)) return {};
    // The formatter the skin named for the parameter shows its unit; the plain number is the
    // generic formatter's place, with the display's own decimals.
    AM_ValueToStringObject* formatter = ports[0].formatter;
    const bool generic = !formatter || std::strcmp(formatter->getName(), "generic") == 0;
    // Without a formatter of its own a parameter with a unit shows its own text, the host's.
    if (textFormat == kFormatNone && generic && ports[0].parameter &&
        AM_ParameterText::hasUnit(*ports[0].parameter)) {
        char text[64] = {};
        AM_ParameterText::format(*ports[0].parameter, value, text, sizeof text);
        return text;
    }
    if (textFormat == kFormatNone && !generic) {
        char text[64] = {};
        formatter->format(viewMan ? viewMan->getFormatContext() : nullptr, ports[0].parameter, value, text,
                          sizeof text);
        return text;
    }
    return formatNumber(value, decimalPlaces, textFormat);
}

// Returns the size and also leaves the context set to it; paint relies on that second effect and
// ignores the result. Text that fits, or a display without room, keeps the normal size.
float AM_View_ValueDisplay::fittedFontSize(AM_Context& context, const char* text) {
    context.setFont(font);
    context.setFontSize(fontSize);
    const float room = bounds.width - 1.0f;
    const float wide = context.getTextWidthInUnits(text ? text : "");
    if (!(wide > room) || room <= 0.0f) return fontSize;
    // Glyphs snap to whole pixels: from the proportional guess, a pixel smaller until it fits. Whole
    // device pixels only, so a page uses a handful of sizes (each one a font in the drawing's cache).
    const float scale = context.getScale() > 0.0f ? context.getScale() : 1.0f;
    const float pixel = 1.0f / scale;
    // With font size 12, room 59, text width 80 and scale 2 the guess is 17.7 device pixels,
    // floored to 17, which is 8.5 units. The floor never goes below one device pixel.
    float size = std::max(std::floor(fontSize * room / wide * scale), 1.0f) * pixel;
    context.setFontSize(size);
    // At most eight steps of one device pixel, stopping at two pixels, so very long text may still
    // be wider than the room.
    for (int i = 0; i < 8 && size > 2.0f * pixel && context.getTextWidthInUnits(text) > room; ++i)
        context.setFontSize(size -= pixel);
    return size;
}

// Typing is refused in edit mode, for kinds other than float and meta, for display-only or hidden
// parameters, and where minimum equals maximum.
bool AM_View_ValueDisplay::takesTypedValue() {
    const ParameterInfo* info = bound() && !hasEditFlag() ? ports[0].parameter : nullptr;
    if (!info || info->kind() == AM_ParamKind::kMeter || !isFloatLike(*info)) return false;
    return (info->flags & (AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kHidden)) == 0 && maximum != minimum;
}

bool AM_View_ValueDisplay::takeTypedValue(const char* text) {
    if (!AM_FontControl::takeTypedValue(text)) return false;
    // Reads the value back after the base class has taken it, so the next timer tick finds no
    // difference; hence the explicit redraw.
    readCurrent(shownValue);
    invalidate();
    return true;
}

void AM_View_ValueDisplay::onDoubleClick(float, float, uint32_t) {
    float value = 0.0f;
    if (!takesTypedValue() || !readCurrent(value)) return;
    // The entry starts as a bare number with at least two decimals. With none, 0.25 would be
    // offered as "0", and the seconds format would turn it into "250ms", which is a different
    // number.
    beginValueEntry(formatNumber(value, std::max(decimalPlaces, 2), kFormatNone).c_str());
}

// Range and default are copied for port 0 only, and a null info leaves the old ones in place.
// Starting shownValue at the default gives a value graphic a position before the first tick. The
// timer is needed because the value is polled.
void AM_View_ValueDisplay::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0 && info) {
        minimum = info->minValue;
        maximum = info->maxValue;
        defaultValue = info->defaultValue;
        shownValue = defaultValue;
        setWantsTimer(true);
        if (viewMan) viewMan->requestTimerChainUpdate();
    }
    AM_FontControl::connectParameterPort(port, info);
}

// Hidden or unbound displays do no work. shownText holds the latest formatted value and drawnText
// what paint last drew; comparing them saves redraws.
void AM_View_ValueDisplay::timer() {
    if (!isVisible(false) || !bound()) return;
    float value = 0.0f;
    if (!readCurrent(value) || value == shownValue) return;
    // Stored even if nothing is redrawn, so the next tick compares with the latest value. At one
    // decimal, 0.51 to 0.52 updates this but leaves "0.5" on screen.
    shownValue = value;
    if (!getGraphic(1)) shownText = formatValue();
    // Shown as text, a change the text does not show (a meter's next digits) draws nothing.
    if (!getGraphic(1) && shownText == drawnText) return;
    invalidate();
}

bool AM_View_ValueDisplay::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                             void* pointer) {
    // An item that was not chosen is answered here and does not reach the base class.
    if (!chosen) return true;
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// Layers go from back to front: background graphic, fill colour, border, then either the value
// graphic or the text. An opaque fill therefore covers the background graphic.
void AM_View_ValueDisplay::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = getColour(0)) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(1)) {
        context.setColour(border);
        // Inset by half a unit on each side so that the one-unit line lies wholly inside the
        // bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    if (AM_Graphic* valueGraphic = getGraphic(1)) {
        // A parameter without a range stays at the graphic's first position.
        const float range = maximum - minimum;
        // Maps the value to 0 at the minimum and 1 at the maximum: -15 in a range of -60 to 0
        // gives 45 / 60 = 0.75.
        const float position = range != 0.0f ? (shownValue - minimum) / range : 0.0f;
        valueGraphic->draw(context, bounds, position);
        return;
    }
    if (!bound()) return;
    if (AM_Colour* ink = getColour(2))
        context.setColour(ink);
    else
        context.setColourHex(0x000000FF);
    // Formats the parameter's present value rather than shownValue, and sets both strings so the
    // timer compares against what is really on screen.
    drawnText = shownText = formatValue();
    fittedFontSize(context, drawnText.c_str());
    AM_drawAlignedText(context, drawnText.c_str(), bounds, *this);
}

// Keys handled here return at once; other names, and null arguments, go to the base class. Any
// text format other than "Seconds" selects none.
void AM_View_ValueDisplay::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && value) {
        const std::string_view key = propertyName;
        if (key == "Text Format") {
            textFormat = std::strcmp(value, "Seconds") == 0 ? kFormatSeconds : kFormatNone;
            return;
        }
        if (key == "displayTextAlignment") return setTextAlignment(static_cast<int32_t>(std::atoi(value)));
        if (key == "displayTextVAlignment")
            return setVerticalAlignment(static_cast<int32_t>(std::atoi(value)));
        if (key == "displayTextSize") return setFontSize(std::strtof(value, nullptr));
        if (key == "displayTextVOffset") return setVerticalOffset(std::strtof(value, nullptr));
    }
    AM_FontControl::readProperty(propertyName, id, value);
}

// Font properties come first and each further entry is added only while there is room. The decimal
// limit is the same one formatNumber clamps to.
int AM_View_ValueDisplay::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    if (n < capacity)
        out[n++] = AM_ViewProperty::makeInt("Decimal Places", &decimalPlaces, 0, kMaxDecimalPlaces, 0);
    if (n < capacity)
        out[n++] = AM_ViewProperty::makeInt("Text Format", &textFormat, 0, 1, 0, kTextFormatNames);
    return n;
}
