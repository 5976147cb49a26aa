// The slider: a modulation client's geometry (travel, handle, insets), its values and readout, its
// preferences, the attached panes and the edit menu; the input and the paint are in files of their own.
#include "controls/AM_View_Slider.h"

#include "controls/AM_ControlOptionTables.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

const int32_t kSliderValueTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat),
                                     static_cast<int32_t>(AM_ParamKind::kMeta),
                                     static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kSliderFeedbackTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const int32_t kSliderSnapTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplex),
                                    static_cast<int32_t>(AM_ParamKind::kComplexText)};
// The counts here must equal the lengths of the type arrays above. Port 0 carries the value, port
// 1 the feedback that needs a timer, port 2 the snapping.
const AM_ViewPortDescriptor kSliderPorts[3] = {{0, "Slider Value", 3, kSliderValueTypes},
                                               {1, "Feedback", 1, kSliderFeedbackTypes},
                                               {2, "Snapping", 2, kSliderSnapTypes}};
constexpr char kSliderColourNames[3][32] = {"Background", "Border", "Value"};
// The order is fixed by use: the geometry code takes the handle's proportions from getGraphic(2).
constexpr char kSliderGraphicNames[3][32] = {"SliderBackground", "SliderValue", "SliderHandle"};
// The checked flag contains the plain check flag's bit, so an item is passed one or the other, not
// both.
constexpr uint32_t kSliderCheck = 0x20000u, kSliderChecked = 0x60000u, kSliderSeparator = 0x80000u;
constexpr uint32_t kSliderToggle = 5, kSliderObjectItem = 16;

// Copies the bytes, so the pointer needs no particular alignment; null reads as 0.
float sliderReadFloat(const void* value) {
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    return v;
}

// Halves away from zero, as the pane layer wants it.
int sliderLayerRound(float x) {
    return static_cast<int>(std::lround(x));
}

} // namespace

AM_View_Slider::AM_View_Slider(AM_IViewMan* manager, const AM_Rect& rect) : AM_View_ModClient(manager, rect) {
    setupColoursAndGraphics(0, 3, kSliderPorts, 0, nullptr, 3, kSliderColourNames, 3, kSliderGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_Slider>);
    setWheelGesturesFlag(true);
    setInstanceName(kTypeName);
}

void AM_View_Slider::setInsets(float left, float top, float right, float bottom) {
    leftInset = left, topInset = top, rightInset = right, bottomInset = bottom;
}

// ---------------------------------------------------------------- geometry

AM_Rect AM_View_Slider::travelRect() const {
    return {bounds.x + leftInset, bounds.y + topInset, bounds.width - leftInset - rightInset,
            bounds.height - topInset - bottomInset};
}

// Where the value lies in its range, from 0 to 1: with a range of -12 to 12, a value of 6 gives
// 0.75, or 0.25 upside down. An empty range counts as position 0 before the flip.
float AM_View_Slider::normalizedPosition() const {
    const float range = maximum - minimum;
    const float p = range != 0.0f ? (value - minimum) / range : 0.0f;
    return upsideDown ? 1.0f - p : p;
}

// Scales the handle to fill the travel's width (its height when horizontal) and keeps the
// graphic's proportions. In a vertical travel of 20 by 100 a graphic of 40 by 20 becomes 10 high;
// at position 0.75 it sits 90 * 0.25 = 22.5 below the top. Without a usable graphic the handle
// rectangle is the whole travel and handleLength keeps its last value.
void AM_View_Slider::layoutHandle() {
    const AM_Rect travel = travelRect();
    AM_Graphic* handle = getGraphic(2);
    if (!handle || handle->getWidth() <= 0.0f || handle->getHeight() <= 0.0f) {
        handleRect = travel;
        return;
    }
    const float p = normalizedPosition();
    if (vertical) {
        const float h = travel.width * handle->getHeight() / handle->getWidth();
        // Inverted because y grows downwards, while the largest value belongs at the top.
        handleRect = {travel.x, travel.y + (travel.height - h) * (1.0f - p), travel.width, h};
        handleLength = h;
    } else {
        const float w = travel.height * handle->getWidth() / handle->getHeight();
        handleRect = {travel.x + (travel.width - w) * p, travel.y, w, travel.height};
        handleLength = w;
    }
}

// Gives the same length as layoutHandle without storing anything, so that the const methods can
// use it. A change of the proportions there has to be made here too.
float AM_View_Slider::handleSpan(const AM_Rect& travel, float d) const {
    float e = 0.0f;
    if (AM_Graphic* handle = getGraphic(2); handle && handle->getWidth() > 0.0f && handle->getHeight() > 0.0f)
        e = vertical ? travel.width * handle->getHeight() / handle->getWidth()
                     : travel.height * handle->getWidth() / handle->getHeight();
    // A handle as long as the travel would leave no travel to divide by.
    return d == e ? d - 1.0f : e;
}

// Turns a point into a value. A stepped slider divides the whole travel into equal bands, one for
// each value; a continuous one puts the middle of the handle under the point, so it undoes what
// layoutHandle does.
float AM_View_Slider::valueAtPoint(float x, float y) const {
    const AM_Rect travel = travelRect();
    const float c = vertical ? y : x;
    const float s = vertical ? travel.y : travel.x;
    const float d = vertical ? travel.height : travel.width;
    const float e = handleSpan(travel, d);
    if (stepped) {
        float g = d != 0.0f ? std::clamp((c - s) / d, 0.0f, 1.0f) : 0.0f;
        if (vertical) g = 1.0f - g;
        if (upsideDown) g = 1.0f - g;
        // The extra 1 gives the last value a band of its own. For 0 to 3 there are four bands: g =
        // 0.5 gives 2, and g = 1 gives 4, which the clamp below brings back to 3.
        const float v = std::trunc((maximum - minimum + 1.0f) * g + minimum);
        return std::clamp(v, minimum, maximum);
    }
    // With a travel of 100 and a handle of 10, a point 50 along gives (50 - 5) / 90 = 0.5. Points
    // within half a handle of either end give the end value.
    float g = d - e != 0.0f ? std::clamp((c - s - e / 2.0f) / (d - e), 0.0f, 1.0f) : 0.0f;
    // The two flips are independent: a vertical slider has its maximum at the top, and upside down
    // turns that round again.
    if (vertical) g = 1.0f - g;
    if (upsideDown) g = 1.0f - g;
    return g * (maximum - minimum) + minimum;
}

bool AM_View_Slider::isInHandle(float x, float y) {
    if (!getGraphic(2)) return false;
    // Laid out afresh, because the value or the bounds may have changed since the handle was last
    // placed. The test above is needed as well: without a graphic the rectangle would cover the
    // whole travel.
    layoutHandle();
    return x >= handleRect.x && x <= handleRect.x + handleRect.width && y >= handleRect.y &&
           y <= handleRect.y + handleRect.height;
}

// Picks a round factor between the range and the t units the handle can move. With t = 100, a
// range of 1000 takes the first rung where 150 * rung reaches it, which is 10; a range of 1 takes
// the first where 150 / rung is no more than 1, which is 200, so the factor is 1/200. From 100 to
// 150 the factor is 1.
float AM_View_Slider::dragScaleFor(float range, float t) {
    // 2, 2.5, 5, 10, 20, 25, 50, 100, ...: 1, 2, 2.5 and 5 times powers of ten, from 2 on.
    auto rung = [](int i) {
        static constexpr float kMantissa[4] = {2.0f, 2.5f, 5.0f, 10.0f};
        // Four rungs to a decade: i = 5 gives 2.5 * 10 = 25.
        return kMantissa[i % 4] * std::pow(10.0f, static_cast<float>(i / 4));
    };
    // A handle longer than its travel leaves nothing to scale by.
    if (!(t > 0.0f) || !std::isfinite(range)) return 1.0f;
    constexpr int kRungs = 48; // up to 10^12
    const float wide = 1.5f * t;
    if (range > wide) {
        for (int i = 0; i < kRungs; ++i)
            if (range <= wide * rung(i)) return rung(i);
        return rung(kRungs - 1);
    }
    if (range < t) {
        for (int i = 0; i < kRungs; ++i)
            if (wide / rung(i) <= range) return 1.0f / rung(i);
        // An empty or negative range passes no test in the loop and ends here with the smallest
        // factor.
        return 1.0f / rung(kRungs - 1);
    }
    return 1.0f;
}

float AM_View_Slider::dragScale() const {
    const AM_Rect travel = travelRect();
    const float d = vertical ? travel.height : travel.width;
    // The handle's own length is taken off, since only the rest of the travel moves the value.
    const float e = handleSpan(travel, d);
    return dragScaleFor(maximum - minimum, d - e);
}

// ---------------------------------------------------------------- values

void AM_View_Slider::connectParameterPort(int port, const ParameterInfo* info) {
    // A null info leaves the last range and names in place.
    if (port == 0 && info) {
        minimum = info->minValue;
        maximum = info->maxValue;
        defaultValue = info->defaultValue;
        stepped = AM_ParamKind::kindOf(info->type) == AM_ParamKind::kInteger;
        // Cleared first in either case, so that a continuous parameter doesn't show the names of a
        // stepped one connected before it.
        valueNames.clear();
        if (stepped) valueNames.build(getViewInterface(), *info);
    }
    if (port == 1 && info) setWantsTimer(true);
    AM_View_ModClient::connectParameterPort(port, info);
}

const void* AM_View_Slider::getParameterValuePointer(int n) {
    if (n == 0) return &value;
    return AM_View_ModClient::getParameterValuePointer(n);
}

// Stores what it is given, neither clamped nor passed on to the panes; setPortValueFromNormalized
// does both.
void AM_View_Slider::setPortValue(int32_t n, const void* v) {
    if (n == 0 && v) value = sliderReadFloat(v);
    AM_View_ModClient::setPortValue(n, v);
}

// For port 0 the number is in the parameter's own units, as the clamp to minimum and maximum
// shows, and not from 0 to 1. The clamped value goes to the base class, and its place in the range
// picks the pane to show.
void AM_View_Slider::setPortValueFromNormalized(int n, const void* v) {
    float x = 0.0f;
    if (n == 0 && v) {
        // The limits are sorted because std::clamp needs the lower one first, and a range may run
        // downwards.
        x = std::clamp(sliderReadFloat(v), std::min(minimum, maximum), std::max(minimum, maximum));
        // Points at the local copy from here on, which lasts only until this method returns.
        v = &x;
        float span = maximum - minimum;
        if (span == 0.0f) span = 1.0f;
        // Spreads the range over the layers: with a highest layer of 3, the middle of the range
        // gives 1.5, rounded to layer 2.
        layerSelection.setLayer(
            sliderLayerRound((x - minimum) / span * static_cast<float>(layerSelection.getHighestLayer())));
        layerSelection.applyLayer();
    }
    AM_View_ModClient::setPortValueFromNormalized(n, v);
    // Comes after the base class call, because valueText formats the member and not x.
    if (n == 0 && stepped && bound()) showReadout();
}

void AM_View_Slider::set(float v) {
    // The clamp further on would let a value that is not a number through, so it is stopped here,
    // along with infinities.
    if (std::isfinite(v)) setPortValueFromNormalized(0, &v);
}

void AM_View_Slider::setDefault() {
    set(convertNormalizedValue(0, 1, defaultValue));
}

void AM_View_Slider::takeFeedbackValue() {
    if (feedbackIsValue && feedbackBound()) set(feedbackValue);
}

// Tries the port's formatter, then the parameter's value names, then a plain whole number. The
// text is emptied first, so the caller has a terminated string even if the formatter writes
// nothing.
void AM_View_Slider::valueText(char* out, std::size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const ParameterInfo* info = ports[0].parameter;
    if (info && ports[0].formatter) {
        ports[0].formatter->format(viewMan ? viewMan->getFormatContext() : nullptr, info, value, out, size);
        return;
    }
    // The names count from the minimum: with a minimum of 1, a value of 3 is entry 2. Without a
    // parameter the entry is -1.
    const int32_t entry = info ? static_cast<int32_t>(std::lround(value - info->minValue)) : -1;
    if (const char* text = valueNames.at(entry))
        std::snprintf(out, size, "%s", text);
    else
        std::snprintf(out, size, "%d", static_cast<int>(value));
}

// Fills the manager's readout and only then publishes it. Without a manager or a bound parameter
// nothing is shown.
void AM_View_Slider::showReadout() {
    const ParameterInfo* info = ports[0].parameter;
    AM_ParameterReadout* readout = viewMan && info ? viewMan->getParameterReadout(0) : nullptr;
    if (!readout) return;
    AM_View_Interface* vi = getViewInterface();
    readout->reference = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    std::snprintf(readout->key, sizeof readout->key, "%s", info->longName);
    valueText(readout->text, sizeof readout->text);
    viewMan->publishParameterReadout(0, 1);
}

// ---------------------------------------------------------------- messages and preferences

void AM_View_Slider::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Answers by adding this slider to the menu whose number is the index, checked if the data is
    // the slider itself. The number also goes into the item's high part. The base class doesn't
    // see this message.
    if (kind == kMsgOfferLink) {
        if (!isDisposed() && viewMan)
            viewMan->addMenuItem(index, (static_cast<uint32_t>(index) << 16) | kSliderObjectItem, name, this,
                                 data == static_cast<AM_ViewControl*>(this) ? kSliderChecked : kSliderCheck);
        return;
    }
    // The layer table must let go of a pane that is leaving, or it would hold a dangling pointer;
    // the repaint follows only if the pane was in the table.
    if (kind == kMsgGone)
        if (auto* gone = dynamic_cast<AM_ViewControl*>(sender); gone && layerSelection.forget(gone))
            invalidate();
    AM_View_ModClient::receiveMessage(sender, kind, index, data);
}

void AM_View_Slider::listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) {
    list.push_back(&AM_sliderIterativeModePreference());
}

void AM_View_Slider::registerPreferences(bool withSiblings, std::vector<const AM_ViewPreferenceItem*>& list) {
    AM_View_ModClient::registerPreferences(withSiblings, list);
    // A new slider follows the stored choice at once, not only at its next change.
    const AM_ViewPreferenceItem& item = AM_sliderIterativeModePreference();
    if (const char* stored = viewMan ? viewMan->readPreference(kTypeName, item.name, item.kind) : nullptr)
        notifyPreferenceChanged(item.name, stored);
}

bool AM_View_Slider::isListeningToPreference(const char* preference) const {
    // Must stay equal to the name of the item in registerPreferences; otherwise the stored choice
    // is turned away by notifyPreferenceChanged.
    return preference && std::strcmp(preference, "Iterative Mode") == 0;
}

void AM_View_Slider::notifyPreferenceChanged(const char* preference, const char* text) {
    if (!isListeningToPreference(preference)) return;
    const std::string_view v = text ? text : "";
    // Any other text, and null, means off.
    iterativeMode = v == "Only Buttons" ? kIterativeOnlyButtons : v == "All" ? kIterativeAll : kIterativeOff;
}

// ---------------------------------------------------------------- menus

bool AM_View_Slider::isFormatter(const void* pointer) const {
    // Compares addresses only and doesn't look into the object, since the pointer may just as well
    // be a pane. It walks from "generic" along the following siblings, the same list buildEditMenu
    // offers, so the two must stay alike.
    AM_ValueToStringObject* first = viewMan ? viewMan->findValueToStringObject("generic") : nullptr;
    if (!pointer || !first) return false;
    if (pointer == first) return true;
    for (AM_Tree* t = first->getNextSibling(); t; t = t->getNextSibling())
        if (pointer == static_cast<const void*>(dynamic_cast<AM_ValueToStringObject*>(t))) return true;
    return false;
}

// Adds the slider's items after those of the base class. Only the call with open set makes the
// menu and shows it; the base class is called with false, so that its items land in the same menu
// and it isn't shown too early.
void AM_View_Slider::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    AM_View_ModClient::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, kSliderSeparator);
    viewMan->addMenuItem(0, (1u << 16) | kSliderToggle, "vertical", nullptr,
                         vertical ? kSliderChecked : kSliderCheck);
    viewMan->addMenuItem(0, (2u << 16) | kSliderToggle, "upsideDown", nullptr,
                         upsideDown ? kSliderChecked : kSliderCheck);
    viewMan->addMenuItem(0, 0, "-", nullptr, kSliderSeparator);
    const int32_t formats = viewMan->addSubMenu(0, "Value To String");
    // Opening the menu also gives a port without a formatter the generic one, which valueText uses
    // from then on.
    if (!ports[0].formatter) {
        ports[0].formatter = viewMan->findValueToStringObject("generic");
        if (!ports[0].formatter)
            AM_printMessage("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", "generic");
    }
    if (AM_ValueToStringObject* first = viewMan->findValueToStringObject("generic")) {
        auto addFormatter = [&](AM_ValueToStringObject* f) {
            viewMan->addMenuItem(formats, kSliderObjectItem, f->getName(), f,
                                 ports[0].formatter == f ? kSliderChecked : kSliderCheck);
        };
        addFormatter(first);
        for (AM_Tree* t = first->getNextSibling(); t; t = t->getNextSibling())
            if (auto* f = dynamic_cast<AM_ValueToStringObject*>(t)) addFormatter(f);
    }
    viewMan->addMenuItem(0, 0, "-", nullptr, kSliderSeparator);
    const int32_t attach = viewMan->addSubMenu(0, "Attach Pane");
    ControlListQuery query;
    // Lets the pane in place 0 be shown as the checked one. The query goes out before the popup,
    // so the sub-menu can be filled first.
    query.checked = layerSelection.getPane(0);
    sendToHost(0, kMsgListContainers, attach, &query);
    if (open) viewMan->showPopupMenu();
}

void AM_View_Slider::attachPane(AM_ViewControl* pane, int place) {
    // A pane set straight into its place is not counted by the table; the slider counts it.
    if (!layerSelection.setClientPane(pane, place)) layerSelection.update();
    invalidate();
}

bool AM_View_Slider::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    if (!chosen) return true;
    const uint32_t command = item & 0xffffu, high = item >> 16;
    if (mode == kEditMenuContext) {
        if (command == kSliderToggle && (high == 1 || high == 2)) {
            if (high == 1)
                vertical = !vertical;
            else
                upsideDown = !upsideDown;
            invalidate();
            return true;
        }
        // Formatters and panes share this command and a high part of 0, so the pointer itself has
        // to tell them apart before it is cast.
        if (command == kSliderObjectItem && high == 0 && pointer) {
            if (isFormatter(pointer))
                ports[0].formatter = static_cast<AM_ValueToStringObject*>(pointer);
            else
                attachPane(static_cast<AM_ViewControl*>(pointer), -1);
            invalidate();
            return true;
        }
        return AM_View_ModClient::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
    if (mode == 0 && command == kSliderToggle) {
        // 200 and 201 are tested first because they would also pass the test for snap points
        // below. A snap item's high part is its index plus 2: 5 means entry 3, and with a range of
        // 0 to 10 a position of 0.25 sets 2.5.
        if (high == 200 && bound() && viewMan)
            viewMan->startMidiLearn(static_cast<int32_t>(ports[0].parameter->ParamID));
        else if (high == 201 && bound() && viewMan)
            viewMan->unlearnMidi(static_cast<int32_t>(ports[0].parameter->ParamID));
        else if (high >= 2 && static_cast<int>(high) - 2 < snapList.size())
            set(minimum + (maximum - minimum) * snapList[static_cast<int>(high) - 2].position);
    }
    return AM_View_ModClient::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- cloning and script

void AM_View_Slider::copySettingsTo(AM_View_Slider& other) const {
    // Only the direction flags are copied here; afterClone runs this before the base class does
    // its part.
    other.vertical = vertical;
    other.upsideDown = upsideDown;
}

void AM_View_Slider::afterClone() {
    if (auto* original = dynamic_cast<AM_View_Slider*>(prototype)) original->copySettingsTo(*this);
    AM_View_ModClient::afterClone();
}

void AM_View_Slider::writeControlLine(std::FILE* file) {
    AM_View_ModClient::writeControlLine(file);
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                 vertical ? "vertical" : "horizontal");
    // Written only when set, so a line that is absent leaves the flag as it is on reading.
    if (upsideDown)
        std::fprintf(file, "\nPROPERTY control='%s' name='order' id='0' value='upsideDown'", name);
}

void AM_View_Slider::writeProperties(std::FILE* file) {
    AM_View_ModClient::writeProperties(file);
    // Panes are stored by name with their place as the id, and readProperty looks them up again by
    // that name.
    for (int i = 0; i < LayerSelectionExtension::kMaxPanes; ++i)
        if (AM_ViewControl* pane = layerSelection.getPane(i))
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'", name, i,
                         pane->getName());
}

// The counterpart of writeControlLine and writeProperties. Any direction other than "vertical"
// means horizontal. The base class gets each property too, including those handled here.
void AM_View_Slider::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    const std::string_view v = text ? text : "";
    if (key == "direction")
        vertical = v == "vertical";
    else if (key == "order")
        upsideDown = v == "upsideDown";
    else if (key == "clientpane" && id >= 0 && id < LayerSelectionExtension::kMaxPanes) {
        // The search starts at the root control, so the pane must already be in the tree when its
        // line is read; if it isn't, the line is logged and the place stays as it was.
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        auto* pane = top ? dynamic_cast<AM_ViewControl*>(findDescendantByName(top, text)) : nullptr;
        if (!pane)
            AM_printMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name,
                            text ? text : "");
        else if (!layerSelection.contains(pane))
            attachPane(pane, id);
    }
    AM_View_ModClient::readProperty(propertyName, id, text);
}

int AM_View_Slider::listProperties(AM_ViewProperty* out, int capacity) {
    // The base class fills the front of the array and the slider's entries follow while there is
    // room; those that don't fit are left out and not counted.
    int n = AM_View_ModClient::listProperties(out, capacity);
    const AM_ViewProperty own[] = {AM_ViewProperty::makeFloat("leftInset", &leftInset, 0, 16, 0, 1),
                                   AM_ViewProperty::makeFloat("rightInset", &rightInset, 0, 16, 0, 1),
                                   AM_ViewProperty::makeFloat("topInset", &topInset, 0, 16, 0, 1),
                                   AM_ViewProperty::makeFloat("bottomInset", &bottomInset, 0, 16, 0, 1),
                                   AM_ViewProperty::makeOnOff("feedbackIsValue", &feedbackIsValue, false),
                                   AM_ViewProperty::makeOnOff("wantRTZ", &wantRTZ, false),
                                   AM_ViewProperty::makeOnOff("enableRelative", &enableRelative, true)};
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}
