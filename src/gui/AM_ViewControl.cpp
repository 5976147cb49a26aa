// Construction and set-up, ports and their binding, the value path between control and plug-in,
// the curve conversion, listener ports, modulation sources and the control's messages.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_StackTrace.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_WatchedPointer.h"
#include "gui/AM_PageWords.h"
#include "gui/AM_ViewControlMenus.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_MessagePayload.h"
#include "params/AM_ParameterText.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The payload types of the queries the controls answer.
template <> struct AM_PayloadTypeOf<AM_ViewControl::SizeChange> {
    static constexpr AM_PayloadType value = AM_PayloadType::kSizeChange;
};
template <> struct AM_PayloadTypeOf<AM_ViewControl::ColourMenuQuery> {
    static constexpr AM_PayloadType value = AM_PayloadType::kColourMenuQuery;
};
template <> struct AM_PayloadTypeOf<AM_ViewControl::ProviderQuery> {
    static constexpr AM_PayloadType value = AM_PayloadType::kProviderQuery;
};
template <> struct AM_PayloadTypeOf<AM_ViewControl::ControlListQuery> {
    static constexpr AM_PayloadType value = AM_PayloadType::kControlListQuery;
};

char AM_ViewControl::typedText[16] = {};
// Static, so one typing state serves all controls; constructing any control sets it back to false.
bool AM_ViewControl::typing = false;
uint32_t AM_ViewControl::selectionOverlay = 0;

namespace {

// Compares the whole type word, not just the kind in its low byte. A descriptor without a list of
// accepted types accepts nothing.
bool acceptsType(const AM_ViewPortDescriptor* descriptor, uint32_t type) {
    if (!descriptor || !descriptor->acceptedTypes) return false;
    for (int32_t i = 0; i < descriptor->acceptedTypeCount; ++i)
        if (static_cast<uint32_t>(descriptor->acceptedTypes[i]) == type) return true;
    return false;
}

// The kinds whose value is copied into a port's own float. The 0xff that portTypeLowByte gives for
// an unbound port falls outside, as do kinds 3 and 4.
bool isNumericKind(uint32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 5;
}

// Copies bytes, so the pointer needs no particular alignment; null reads as 0.
float readFloat(const void* p) {
    float v = 0.0f;
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}

// The modulator index of a source: a given index within the count wins, then the source's name.
int32_t sourceIndex(AM_View_Interface* vi, const char* sourceName, const int32_t* indexRecord) {
    // Without an interface no source can be resolved. Most callers give up on a negative index,
    // but findPortForParameter goes on with it.
    if (!vi) return -1;
    const int32_t given = indexRecord ? *indexRecord : -1;
    return vi->findModuleIndex(sourceName, given);
}

// A parameter without a valid source list admits every source. info must not be null.
bool admitsSource(const ParameterInfo* info, int32_t source) {
    if (!info->allowedSourcesValid) return true;
    return info->allowsSource(source);
}

} // namespace

// ---------------------------------------------------------------- construction

AM_ViewControl::AM_ViewControl(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_GuiObject(manager), bounds(rect) {
    messageMask |= kStateIsControl;
    typing = false;
    setInstanceName("Control");
}

// Sizes the slot arrays from the control class's tables. The name and descriptor tables are kept
// as pointers, not copied, so they must outlive the control.
void AM_ViewControl::setupColoursAndGraphics(uint32_t stateBits, int portTotal,
                                             const AM_ViewPortDescriptor* portDescriptors, int listenerTotal,
                                             const AM_ViewPortDescriptor* listenerPortDescriptors,
                                             int colourTotal, const char (*colourTable)[32], int graphicTotal,
                                             const char (*graphicTable)[32], bool timerCalls) {
    // Counts are held to 0..kMaxSlots: a negative total becomes 0 and table rows past the limit
    // get no slot.
    auto clampCount = [](int n) { return static_cast<uint8_t>(n < 0 ? 0 : (n > kMaxSlots ? kMaxSlots : n)); };
    messageMask |= stateBits;
    if (timerCalls) messageMask |= kStateWantsTimer;

    colourCount = clampCount(colourTotal);
    colourNames = colourTable;
    delete[] colours;
    colours = colourCount ? new AM_Colour*[colourCount]() : nullptr;
    char defaultName[48];
    for (int i = 0; i < colourCount; ++i) {
        // A slot named "Text" looks up "defaultText". The longest result is 7 + 31 characters and
        // the NUL, 39 bytes, so the 48-byte buffer cuts nothing.
        std::snprintf(defaultName, sizeof defaultName, "default%s", colourNames[i]);
        colours[i] = viewMan ? viewMan->findColour(defaultName) : nullptr;
    }

    graphicCount = clampCount(graphicTotal);
    graphicNames = graphicTable;
    delete[] graphics;
    graphics = graphicCount ? new AM_Graphic*[graphicCount]() : nullptr;
    // A container starts with empty graphic slots, and so does a control whose manager offers no
    // default graphics.
    const bool defaults = viewMan && viewMan->providesDefaultGraphics() && !container;
    for (int i = 0; i < graphicCount && defaults; ++i) {
        std::snprintf(defaultName, sizeof defaultName, "default%s", graphicNames[i]);
        graphics[i] = viewMan->getGraphic(defaultName);
        if (graphics[i]) graphics[i]->addUser();
    }

    portCount = clampCount(portTotal);
    delete[] ports;
    ports = portCount ? new AM_ViewPort[portCount]() : nullptr;
    for (int i = 0; i < portCount; ++i) {
        ports[i].descriptor = &portDescriptors[i];
        // The way back from a port to its control: setExtPortConnection and the kMsgPortValue and
        // kMsgGone handlers read it.
        ports[i].owner = this;
    }

    listenerPortCount = clampCount(listenerTotal);
    delete[] listenerPorts;
    // These are pointers to ports of other controls, all null at first; setExtPortConnection fills
    // them and keeps the followed side's count.
    listenerPorts = listenerPortCount ? new AM_ViewPort*[listenerPortCount]() : nullptr;
    listenerDescriptors = listenerPortDescriptors;
}

AM_ViewControl::~AM_ViewControl() {
    AM_WatchedLink::objectDestroyed(this);
    AM_View_Interface* vi = getViewInterface();
    for (int i = 0; i < portCount; ++i) {
        // The connection table holds the port's address, so each port has to leave it before the
        // array is freed below.
        if (vi) vi->connect(&ports[i], -1, false);
        ports[i].parameter = nullptr;
    }
    if (isDisposed()) {
        if (messageMask & kStateWantsTimer) {
            // Cleared before the call, so updateTimerChain runs when this control no longer asks
            // for the timer. The display chain below follows the same order.
            messageMask &= ~kStateWantsTimer;
            std::printf("%s ViewMan->updateTimerChain();\n", name);
            if (viewMan) viewMan->updateTimerChain();
        }
        if (messageMask & kStateDisplayChain) {
            messageMask &= ~kStateDisplayChain;
            std::printf("%s ViewMan->updateDisplayChain();\n", name);
            if (viewMan) viewMan->updateDisplayChain();
        }
        // Has to go out while the ports still exist: a control that followed one of them answers
        // with setExtPortConnection(i, nullptr), which reads the old port's owner and descriptor.
        sendToHost(0, kMsgGone, 0, nullptr);
    }
    if (viewMan) {
        // The selection is a singly linked list through nextSelected, so removal either moves the
        // head or finds the predecessor and links it past this control.
        AM_ViewControl* head = viewMan->getSelectionHead();
        if (head == this)
            viewMan->setSelectionHead(nextSelected);
        else
            for (AM_ViewControl* c = head; c; c = c->nextSelected)
                if (c->nextSelected == this) {
                    c->nextSelected = nextSelected;
                    break;
                }
        if (zLayer > 0) viewMan->removeFromZLayers(this);
        // The manager would otherwise keep a pointer to a destroyed template control.
        if (viewMan->getTemplateControl() == this) viewMan->setTemplateControl(nullptr);
        viewMan->controlDestroyed(this);
    }
    delete[] graphics;
    delete[] colours;
    delete[] ports;
    delete[] listenerPorts;
}

// ---------------------------------------------------------------- accessors

AM_View_Interface* AM_ViewControl::getViewInterface() const {
    return viewMan ? viewMan->getViewInterface() : nullptr;
}
// Like the three accessors below, gives null both for a missing relative and for one that is not a
// control. The recursive walks over the tree end at either.
AM_ViewControl* AM_ViewControl::getParentControl() const {
    return dynamic_cast<AM_ViewControl*>(parent);
}
AM_ViewControl* AM_ViewControl::getFirstChildControl() const {
    return dynamic_cast<AM_ViewControl*>(firstChild);
}
AM_ViewControl* AM_ViewControl::getNextSiblingControl() const {
    return dynamic_cast<AM_ViewControl*>(nextSibling);
}
AM_ViewControl* AM_ViewControl::getPrevSiblingControl() const {
    return dynamic_cast<AM_ViewControl*>(prevSibling);
}

// n is not range-checked here or in isPortNumeric; callers check it first. An unbound port gives
// 0xff, which equals none of the kinds tested in this code.
uint32_t AM_ViewControl::portTypeLowByte(int n) const {
    const ParameterInfo* info = ports[n].parameter;
    return info ? AM_ParamKind::kindOf(info->type) : 0xffu;
}

bool AM_ViewControl::isPortNumeric(int n) const {
    return ports[n].parameter && isNumericKind(portTypeLowByte(n));
}

// ---------------------------------------------------------------- binding

void AM_ViewControl::connectParameterPort(int n, const ParameterInfo* info) {
    // Binding runs in a fixed order: type check, connection table, then port.parameter. The port
    // takes the new parameter after the table has accepted it, so the two agree on what is bound.
    // Null info releases the port from both.
    if (n < 0 || n >= portCount) return;
    AM_ViewPort& port = ports[n];
    AM_View_Interface* vi = getViewInterface();
    if (!info) {
        if (vi) vi->connect(&port, -1, false);
        port.parameter = nullptr;
        return;
    }
    // A refused type returns before anything changes, so the port keeps its earlier parameter.
    if (!acceptsType(port.descriptor, info->type)) {
        std::printf("trying to connect wrong parameter type! %s %d %s\n", name, n, info->longName);
        return;
    }
    port.owner = this;
    // Meters are not entered in the connection table; getValue reads their current value when
    // asked.
    if (info->type != AM_ParamKind::kMeter) {
        if (!vi || !vi->connect(&port, static_cast<int32_t>(info->ParamID), true)) {
            AM_printMessage(
                "Error: AM_ViewControl::connectParameterPort failed to connect the parameter, will simply "
                "return. param: %s",
                info->longName);
            // The failed attempt took the port out of its old slots: keep it bound where it was.
            if (vi && port.parameter && port.parameter->type != AM_ParamKind::kMeter &&
                !vi->connect(&port, static_cast<int32_t>(port.parameter->ParamID), true))
                port.parameter = nullptr;
            return;
        }
    }
    port.parameter = info;
    const uint32_t kind = AM_ParamKind::kindOf(info->type);
    // A formatter that connectParameter has already set stays. Kinds other than 1 and 2 get none
    // here, and without one updateValueString shows nothing.
    if (!port.formatter && (kind == 1 || kind == 2) && viewMan)
        port.formatter = viewMan->findValueToStringObject("generic");
    // Takes over the engine's present value at once. setPortValue informs listeners and redraws
    // but sends nothing back to the engine.
    if (info->type != AM_ParamKind::kMeter && info->type != AM_ParamKind::kComplexFloatBlock && vi)
        if (const void* current = vi->getParameterValue(static_cast<int32_t>(info->ParamID)))
            setPortValue(n, current);
    // The label follows the lowest bound port. Binding port 1 while port 0 is bound leaves the
    // text alone; binding port 0 later replaces what port 1 had set.
    bool earlierBound = false;
    for (int i = 0; i < n; ++i)
        earlierBound = earlierBound || ports[i].parameter;
    if (!earlierBound) setChildLabelText(info->longName);
}

void AM_ViewControl::reassignPortsToModule(int32_t moduleIndex, bool withSiblings) {
    // Moves each bound port to the parameter with the same short name in the given module. A port
    // whose parameter has no counterpart there keeps its binding, and an unknown module leaves
    // every port as it is.
    AM_View_Interface* vi = getViewInterface();
    const AM_ViewModuleRecord* module = vi ? vi->getModuleRecord(moduleIndex) : nullptr;
    for (int i = 0; i < portCount && module; ++i) {
        const ParameterInfo* old = ports[i].parameter;
        if (!old) continue;
        const ParameterInfo* found = vi->findParameterByName(module->shortName, old->shortName);
        if (!found) continue;
        std::printf("%s port %d reassigned to %s:%s\n", name, i, module->shortName, found->longName);
        // Releasing first clears port.parameter, so if the second call fails the port stays
        // unbound instead of going back to the old parameter.
        connectParameterPort(i, nullptr);
        connectParameterPort(i, found);
    }
    // Children are called with true so that the whole subtree is covered; withSiblings false keeps
    // this control's own siblings out of it.
    if (AM_ViewControl* child = getFirstChildControl()) child->reassignPortsToModule(moduleIndex, true);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->reassignPortsToModule(moduleIndex, true);
}

void AM_ViewControl::connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                      const char* formatterName) {
    AM_ViewPort* port = findPortByName(portName);
    if (!port) {
        AM_printMessage("AM_ViewControl::connectParameter wrong port!\n");
        return;
    }
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* info = vi ? vi->findParameterByName(moduleName, parameterName) : nullptr;
    if (!info) {
        AM_printMessage("AM_ViewControl::connectParameter no target -> '%s' '%s'!!!\n",
                        moduleName ? moduleName : "", parameterName ? parameterName : "");
        return;
    }
    // Has to come before connectParameterPort, which fills an empty formatter with "generic". An
    // unknown formatter name leaves the port's present one in place.
    if (formatterName && viewMan)
        if (AM_ValueToStringObject* formatter = viewMan->findValueToStringObject(formatterName))
            port->formatter = formatter;
    // findPortByName returns an address inside the ports array, so the difference is the port's
    // index.
    connectParameterPort(static_cast<int>(port - ports), info);
}

// ---------------------------------------------------------------- port access

AM_ViewPort* AM_ViewControl::findPortByName(const char* text) {
    if (!text) return nullptr;
    for (int i = 0; i < portCount; ++i)
        if (ports[i].descriptor && std::strncmp(ports[i].descriptor->name, text, 32) == 0) return &ports[i];
    return nullptr;
}

AM_ViewPort* AM_ViewControl::getPort(int n) {
    return n >= 0 && n < portCount ? &ports[n] : nullptr;
}

// The count decides whether setPortValue sends a message, so each add needs its matching removal;
// setExtPortConnection makes both calls.
void AM_ViewControl::countPortListener(int n, bool add) {
    if (n < 0 || n >= portCount) return;
    ports[n].listenerCount += add ? 1 : -1;
}

const void* AM_ViewControl::getParameterValuePointer(int n) {
    if (n < 0 || n >= portCount || !ports[n].parameter) return nullptr;
    AM_View_Interface* vi = getViewInterface();
    return vi ? vi->getParameterValue(static_cast<int32_t>(ports[n].parameter->ParamID)) : nullptr;
}

// The opposite case to getParameterValuePointer: a port bound to a parameter gives null here, an
// unbound one its own float.
const float* AM_ViewControl::getLocalPortValue(int n) {
    if (n < 0 || n >= portCount || ports[n].parameter) return nullptr;
    return &ports[n].value;
}

float AM_ViewControl::getValue(int n) {
    // The cast covers negative numbers too: -1 becomes 4294967295, which exceeds any port count.
    if (static_cast<unsigned>(n) >= portCount) {
        AM_printMessage("AM_ViewControl::getValue( %d ) exceeds port in %s", n, name);
        AM_STD::printStackTrace();
        return 0.0f;
    }
    // Meter values are read from the plug-in on each call. Other ports return the float they last
    // stored.
    if (ports[n].parameter && ports[n].parameter->type == AM_ParamKind::kMeter)
        if (const void* current = getParameterValuePointer(n)) ports[n].value = readFloat(current);
    return ports[n].value;
}

float AM_ViewControl::getMinValue(int n) {
    if (static_cast<unsigned>(n) >= portCount) {
        AM_printMessage("AM_ViewControl::getMinValue( %d ) exceeds port in %s", n, name);
        AM_STD::printStackTrace();
        return 0.0f;
    }
    const ParameterInfo* info = getParamInfo(n);
    return info ? info->minValue : 0.0f;
}

float AM_ViewControl::getMaxValue(int n) {
    if (static_cast<unsigned>(n) >= portCount) {
        AM_printMessage("AM_ViewControl::getMaxValue( %d ) exceeds port in %s", n, name);
        AM_STD::printStackTrace();
        return 0.0f;
    }
    const ParameterInfo* info = getParamInfo(n);
    // Together with getMinValue this gives an unbound port the range 0 to 1.
    return info ? info->maxValue : 1.0f;
}

const ParameterInfo* AM_ViewControl::getParamInfo(int n) {
    if (static_cast<unsigned>(n) >= portCount) {
        AM_printMessage("AM_ViewControl::getParamInfo( %d ) exceeds port in %s", n, name);
        AM_STD::printStackTrace();
        return nullptr;
    }
    return ports[n].parameter;
}

// Renews the readout text for port 0 alone; the port's stored value and the engine are left
// untouched. Kinds other than 0 and 1 and display-only parameters are passed over.
void AM_ViewControl::refreshFromParameter() {
    if (portCount == 0 || !ports[0].parameter) return;
    const ParameterInfo* info = ports[0].parameter;
    const uint32_t kind = AM_ParamKind::kindOf(info->type);
    if ((kind != 0 && kind != 1) || (info->flags & AM_ParamFlag::kDisplayOnly)) return;
    if (const void* current = getParameterValuePointer(0)) updateValueString(0, current);
}

// ---------------------------------------------------------------- the value path

float AM_ViewControl::convertNormalizedValue(int n, int direction, float x) {
    // x is in the parameter's own units, not 0..1: it is scaled to t, bent by the curve and scaled
    // back. With range 0 to 100, curvation 0.25 and direction 0, x = 50 gives t = 0.5, s = 0.25, k
    // = 4 and d = 0.5 / (1.5 + 0.5) = 0.25, so 25 comes out. An unbound port returns x unchanged.
    if (n < 0 || n >= portCount || !ports[n].parameter) return x;
    const ParameterInfo* info = ports[n].parameter;
    const float c = info->curvation;
    const float m = std::fabs(c);
    // shape maps 0.5 to s, and shape with 1 - s is its exact inverse. In the example above any
    // other direction uses s = 0.75 and takes 25 back to 50.
    const float s = direction == 0 ? m : 1.0f - m;
    const float lo = info->minValue, hi = info->maxValue;
    float t = 0.0f;
    // With equal bounds t stays 0, which avoids the division by zero; the result is then lo.
    if (hi != lo) {
        t = (x - lo) / (hi - lo);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    // A shape outside (0, 1) has a pole inside the range (or divides by zero): such curves are
    // taken as linear so that no inf or NaN reaches the engine.
    auto shape = [s](float u) {
        if (!(s > 0.0f && s < 1.0f)) return u;
        const float k = 1.0f / s;
        return u / ((1.0f - k) * (u - 1.0f) + u);
    };
    // A negative curvation bends each half on its own, mirrored about the middle. With -0.25 and
    // direction 0, t = 0.75 gives 0.5 * 0.25 + 0.5 = 0.625 and t = 0.25 gives 0.5 * (1 - 0.25) =
    // 0.375.
    float d = t;
    if (c >= 0.0f)
        d = shape(t);
    else if (t > 0.5f)
        d = 0.5f * shape(2.0f * t - 1.0f) + 0.5f;
    else
        d = 0.5f * (1.0f - shape(1.0f - 2.0f * t));
    float value = hi == lo ? lo : lo + (hi - lo) * d;
    const uint32_t kind = AM_ParamKind::kindOf(info->type);
    // Kinds 0 and 5 take whole values. Halves go upward: 2.5 becomes 3 and -2.5 becomes -2.
    if (kind == 0 || kind == 5) value = std::floor(value + 0.5f);
    // Rounds the magnitude to hundredths and puts the sign back, so both signs round alike: -0.126
    // becomes -0.13.
    const float rounded = std::round(std::fabs(value) * 100.0f) * 0.01f;
    return value < 0.0f ? -rounded : rounded;
}

void AM_ViewControl::setPortValueFromNormalized(int n, const void* value) {
    if (n < 0 || n >= portCount) return;
    float x = readFloat(value);
    const void* used = value;
    if (ports[n].parameter) {
        // The data of kind 4 is not a single float, so it goes on as it came, without the curve.
        if (portTypeLowByte(n) == 4)
            sendPortValue(n, value);
        else {
            x = convertNormalizedValue(n, 0, x);
            // The engine and the port get the same converted value. x is a local that lives until
            // the setPortValue call below has returned.
            used = &x;
            sendPortValue(n, used);
        }
    }
    setPortValue(n, used);
}

// Writes to the engine and renews the readout but leaves the port's stored value alone, which is
// why setPortValueFromNormalized calls setPortValue afterwards.
void AM_ViewControl::sendPortValue(int n, const void* value) {
    if (n < 0 || n >= portCount || !ports[n].parameter) return;
    if (AM_View_Interface* vi = getViewInterface())
        vi->view_setParameter(static_cast<int32_t>(ports[n].parameter->ParamID), value);
    updateValueString(n, value);
}

void AM_ViewControl::setPortValue(int32_t n, const void* value) {
    if (n < 0 || n >= portCount) return;
    // Just a bound numeric port stores the value here. For an unbound port, another kind or a null
    // value, the listener message and the redraw still follow.
    if (ports[n].parameter && isNumericKind(portTypeLowByte(n)) && value) ports[n].value = readFloat(value);
    // Skipped when nobody follows the port. Listening controls pick it up in receiveMessage and
    // find the port by its sender and index.
    if (ports[n].listenerCount != 0) sendToHost(kStateIsControl, kMsgPortValue, n, const_cast<void*>(value));
    invalidate();
}

void AM_ViewControl::updateValueString(int32_t n, const void* value) {
    if (n < 0 || n >= portCount || !ports[n].parameter || !ports[n].formatter || !viewMan) return;
    // While a full refresh is pending, value changes leave the readout as it is.
    if (viewMan->isFullRefreshPending()) return;
    AM_ParameterReadout* hint = viewMan->getParameterReadout(0);
    if (!hint) return;
    const ParameterInfo* info = ports[n].parameter;
    AM_View_Interface* vi = getViewInterface();
    hint->reference = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    // The name box says what the page and the host say: the page's caption, the parameter's own text.
    const AM_PageWords page = AM_pageWords(*this);
    std::snprintf(hint->key, sizeof hint->key, "%s",
                  page.caption.empty() ? info->longName : page.caption.c_str());
    const float v = readFloat(value);
    // A parameter with a unit is written by the shared text code, others by the port's formatter.
    // The check at the top applies to both, so a port without a formatter shows no readout even
    // when its parameter has a unit.
    if (AM_ParameterText::hasUnit(*info))
        AM_ParameterText::format(*info, v, hint->text, sizeof hint->text);
    else
        ports[n].formatter->format(viewMan->getFormatContext(), info, v, hint->text, sizeof hint->text);
    viewMan->publishParameterReadout(0, 1);
}

void AM_ViewControl::notifyAncestor(AM_ViewControl* origin, int32_t kind, void* data) {
    (void)origin;
    // Each level passes itself as the origin, so an ancestor that overrides this sees its direct
    // child on the path, not the control where the notice began.
    if (AM_ViewControl* up = getParentControl()) up->notifyAncestor(this, kind, data);
}

void AM_ViewControl::collectLearnableParameters(std::vector<const ParameterInfo*>& list) {
    // Appends to the list without clearing it or looking for duplicates: a parameter bound to two
    // ports is added twice.
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info) continue;
        const uint32_t kind = AM_ParamKind::kindOf(info->type);
        if (kind == 3 || kind == 4 || kind == 5) continue;
        if (info->flags & (AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNoMidiLearn | AM_ParamFlag::kHidden))
            continue;
        // A parameter with equal bounds has no range a controller could move it through.
        if (info->minValue == info->maxValue) continue;
        list.push_back(info);
    }
}

// Visits this control, its subtree and then its later siblings, so a call on one control reaches
// beyond its own children.
void AM_ViewControl::collectControlsOfType(const char* typeName, std::vector<AM_ViewControl*>& list) {
    const char* own = getTypeName();
    if (own && typeName && std::strcmp(own, typeName) == 0) list.push_back(this);
    if (AM_ViewControl* child = getFirstChildControl()) child->collectControlsOfType(typeName, list);
    if (AM_ViewControl* next = getNextSiblingControl()) next->collectControlsOfType(typeName, list);
}

// ---------------------------------------------------------------- listener ports

int AM_ViewControl::findExtPortByName(const char* text) const {
    if (!text) return -1;
    for (int i = 0; i < listenerPortCount; ++i)
        if (std::strncmp(listenerDescriptors[i].name, text, 32) == 0) return i;
    return -1;
}

AM_ViewPort* AM_ViewControl::getExtPortConnection(int n) const {
    return n >= 0 && n < listenerPortCount ? listenerPorts[n] : nullptr;
}

void AM_ViewControl::setExtPortConnection(int n, AM_ViewPort* port) {
    // Keeps each followed port's listenerCount equal to its followers: the old owner counts down,
    // then the new one counts up. Setting the same port again nets to zero. The old port must
    // still exist at this point.
    if (n < 0 || n >= listenerPortCount) return;
    auto ownerOf = [](AM_ViewPort* p) { return dynamic_cast<AM_ViewControl*>(p->owner); };
    auto indexOf = [](AM_ViewPort* p) { return p->descriptor ? p->descriptor->index : 0; };
    if (AM_ViewPort* old = listenerPorts[n])
        if (AM_ViewControl* owner = ownerOf(old)) owner->countPortListener(indexOf(old), false);
    listenerPorts[n] = port;
    if (port)
        if (AM_ViewControl* owner = ownerOf(port)) owner->countPortListener(indexOf(port), true);
}

// ---------------------------------------------------------------- modulation sources

bool AM_ViewControl::canAssignModule(int32_t kind, const char* sourceName, const int32_t* indexRecord) {
    // True when some port has a learnable parameter that admits the source. Kinds other than 1 and
    // unknown sources are refused.
    if (kind != 1) return false;
    const int32_t source = sourceIndex(getViewInterface(), sourceName, indexRecord);
    if (source < 0) return false;
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (info && (info->flags & AM_ParamFlag::kMidiLearnable) && admitsSource(info, source)) return true;
    }
    return false;
}

const ParameterInfo* AM_ViewControl::findPortForParameter(int32_t kind, const char* sourceName,
                                                          const int32_t* indexRecord) {
    if (kind != 1) return nullptr;
    const int32_t source = sourceIndex(getViewInterface(), sourceName, indexRecord);
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info || !(info->flags & AM_ParamFlag::kMidiLearnable)) continue;
        // Unlike canAssignModule, an unresolved source does not end the search: the first
        // learnable parameter is returned then.
        if (source < 0 || admitsSource(info, source)) return info;
    }
    return nullptr;
}

void AM_ViewControl::handleMidiLearnMessage(int32_t kind, const char* sourceName,
                                            const int32_t* indexRecord) {
    if (kind != 0) return;
    AM_View_Interface* vi = getViewInterface();
    const int32_t source = sourceIndex(vi, sourceName, indexRecord);
    // A source of 0 or more also proves that vi is not null, since sourceIndex gives -1 without an
    // interface; the write below relies on that.
    if (source < 0) return;
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info || !admitsSource(info, source)) continue;
        // The first admitted port with either flag ends the search. kModSource is tested first,
        // and its parameter takes the source's index as its value, so source 3 is sent as 3.0.
        if (info->flags & AM_ParamFlag::kModSource) {
            const float v = static_cast<float>(source);
            vi->view_setParameter(static_cast<int32_t>(info->ParamID), &v);
            return;
        }
        if (info->flags & AM_ParamFlag::kMidiLearnable) {
            AM_printMessage("%s doesn't know how to actually handle %s", name, sourceName ? sourceName : "");
            return;
        }
    }
}

bool AM_ViewControl::acceptsModuleSelection(int32_t kind, const char* sourceName,
                                            const int32_t* indexRecord) {
    if (kind != 0) return false;
    AM_View_Interface* vi = getViewInterface();
    int32_t source = -1;
    // A given index of 0 or more is taken as it is and needs no interface. Otherwise the name must
    // match a modulator's name exactly, and the first match counts.
    if (indexRecord && *indexRecord >= 0)
        source = *indexRecord;
    else {
        if (!vi || !sourceName) return false;
        for (int32_t i = 0; i < vi->getModulatorCount(); ++i)
            if (const char* modulator = vi->getModulatorName(i);
                modulator && std::strcmp(modulator, sourceName) == 0) {
                source = i;
                break;
            }
        if (source < 0) return false;
    }
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (info && (info->flags & AM_ParamFlag::kModSource) && admitsSource(info, source)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- messages

void AM_ViewControl::applyParameterOffset(int32_t baseIndex, int32_t offset) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    for (int i = 0; i < portCount; ++i) {
        AM_ViewPort& port = ports[i];
        if (!port.parameter) continue;
        // ParamID less the present offset is the port's base. A port on parameter 12 with offset 2
        // has base 10; a message for base 10 with offset 5 moves it to 15, and as 15 - 5 is 10
        // again, later messages still find it.
        if (static_cast<int32_t>(port.parameter->ParamID) - port.indexOffset != baseIndex ||
            port.indexOffset == offset)
            continue;
        const ParameterInfo* target = vi->getParameterInfo(baseIndex + offset, false);
        if (!target) continue;
        if (!vi->connect(&port, baseIndex + offset, true)) {
            port.parameter = nullptr; // the connection table no longer holds it
            continue;
        }
        // Offset and parameter change together, after the connection has succeeded, because the
        // base is worked out from both.
        port.indexOffset = offset;
        port.parameter = target;
        if (const void* current = vi->getParameterValue(baseIndex + offset)) setPortValue(i, current);
    }
}

void AM_ViewControl::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Null when the sender is not a control; the cases that depend on a sending control test it.
    auto* from = dynamic_cast<AM_ViewControl*>(sender);
    switch (kind) {
    case kMsgPortValue:
        // Compares owner and port index, and does not stop at the first match: a control that
        // follows the same port through several listener slots gets one call for each.
        for (int i = 0; i < listenerPortCount && from; ++i)
            if (AM_ViewPort* followed = listenerPorts[i]; followed && followed->owner == from &&
                                                          followed->descriptor &&
                                                          followed->descriptor->index == index)
                listenerValueChanged(i, data);
        return;
    case kMsgGone:
        if (!from) return;
        // A control whose prototype goes away moves on to that prototype's own prototype, so the
        // chain closes over the gap.
        if (from == prototype) prototype = from->prototype;
        for (int i = 0; i < listenerPortCount; ++i)
            if (listenerPorts[i] && listenerPorts[i]->owner == from) setExtPortConnection(i, nullptr);
        return;
    case kMsgDisposed:
        // The destructor sends kMsgGone again for a disposed control; receivers that let go here
        // have nothing left to clear by then.
        if (isDisposed()) sendToHost(0, kMsgGone, 0, nullptr);
        return;

    case kMsgParameterOffset:
        if (data)
            if (const auto* offset = AM_messagePayload<const int32_t>(kind, data))
                applyParameterOffset(index, *offset);
        return;
    case kMsgPortProviders:
        if (auto* query = AM_messagePayload<ProviderQuery>(kind, data); from && query && name[0] == '_')
            editMenus().answerPortProviders(from, index, *query);
        return;
    case kMsgWriteControlLines:
        // Disposed controls and those without the edit flag stay out of the written script; the
        // properties case below has the same condition.
        if (!isDisposed() && hasEditFlag()) writeControlLine(AM_messagePayload<std::FILE>(kind, data));
        return;
    case kMsgWriteProperties:
        if (!isDisposed() && hasEditFlag()) writeProperties(AM_messagePayload<std::FILE>(kind, data));
        return;
    case kMsgPrototypeSize:
        // A relaying control ignores its prototype's changes of size, graphic and colour; being
        // selected blocks the size alone.
        if (const auto* change = AM_messagePayload<const SizeChange>(kind, data);
            from && from == prototype && !isSelected() && change && !relaying) {
            growBy(change->left, change->top, change->right, change->bottom, false);
        }
        return;
    case kMsgPrototypeGraphic:
        if (from && from == prototype && !relaying)
            setGraphic(AM_messagePayload<AM_Graphic>(kind, data), index);
        return;
    case kMsgPrototypeColour:
        if (from && from == prototype && !relaying)
            setColour(AM_messagePayload<AM_Colour>(kind, data), index);
        return;
    case kMsgGraphicChanged:
        // data serves purely as an address to compare. One match is enough, since a single
        // invalidate redraws the control.
        for (int i = 0; i < graphicCount; ++i)
            if (data && graphics[i] == data) {
                invalidate();
                break;
            }
        return;
    case kMsgColourChanged:
        for (int i = 0; i < colourCount; ++i)
            if (data && colours[i] == data) {
                invalidate();
                break;
            }
        return;
    case kMsgGuiInitialised: {
        // Each listed preference with a stored value is applied on its own; one without keeps what
        // it has. preferencesReloaded then runs once, even when nothing was stored or there is no
        // manager.
        std::vector<const AM_ViewPreferenceItem*> list;
        listPreferences(list);
        if (viewMan)
            for (const AM_ViewPreferenceItem* item : list)
                if (const char* stored = viewMan->readPreference(item->group, item->name, item->kind))
                    notifyPreferenceChanged(item->name, stored);
        preferencesReloaded();
        return;
    }
    case kMsgBoundsChanged:
        boundsChanged();
        return;
    case kMsgIsShown:
        if (bool* shown = AM_messagePayload<bool>(kind, data)) *shown = isShown();
        return;
    case kMsgObjectSize:
        // Adds to the number the sender supplied, so one message passed through many controls
        // builds a total.
        if (int32_t* size = AM_messagePayload<int32_t>(kind, data); size && viewMan)
            *size += viewMan->getControlTypeSize(factory);
        return;
    case kMsgReplyIfSelected:
        // index carries the message kind the sender wants as its answer, and the answer's own
        // index names this query.
        if (isSelected() && sender) sender->receiveMessage(this, index, kMsgReplyIfSelected, data);
        return;
    case kMsgListContainers:
    case kMsgListOfType:
    case kMsgListAllContainers: {
        if (isDisposed() || !viewMan) return;
        const auto* query = AM_messagePayload<const ControlListQuery>(kind, data);
        bool wanted = false;
        // The three queries share one path: containers with at least two layers, all containers,
        // or controls of exactly the queried type name. A missing query still works for the
        // container lists but matches no type.
        if (kind == kMsgListContainers)
            wanted = isContainer() && layerCount >= 2;
        else if (kind == kMsgListAllContainers)
            wanted = isContainer();
        else
            wanted =
                query && query->typeName && getTypeName() && std::strcmp(getTypeName(), query->typeName) == 0;
        if (wanted) {
            const bool checked = query && query->checked == this;
            // The two flag values differ by 0x40000, which is set for the control that equals
            // query->checked.
            viewMan->addMenuItem(index, 16, name, this, checked ? 0x60000u : 0x20000u);
        }
        return;
    }
    case kMsgColourAnswer:
        if (auto* query = AM_messagePayload<ColourMenuQuery>(kind, data))
            editMenus().replyColourAnswer(dynamic_cast<AM_Colour*>(sender), *query);
        return;
    case kMsgTextInputEnded:
        // An open value entry gets the ended text first; a rename is finished when endValueEntry
        // declines it and this is the control being renamed.
        if (endValueEntry(index)) return;
        if (this == AM_ViewControlMenus::getRenamedControl() && hasEditFlag())
            editMenus().finishRename(AM_messagePayload<const char>(kind, data));
        return;
    case kMsgColourChosen:
        setColour(AM_messagePayload<AM_Colour>(kind, data), index);
        showColourAndGraphicRiders();
        return;
    default:
        // Kinds not handled above go to the base class, so a new case here takes that message away
        // from it.
        AM_GuiObject::receiveMessage(sender, kind, index, data);
    }
}
