// The editor's tab bar control: binding to a page parameter, switching client panes to a layer, the
// default view, mouse and wheel input, painting the segments, its edit menu and script properties.
#include "gui/AM_View_LayerSelector.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Keeps a bound parameter, a set of client panes and the drawn segments on the same choice. The
// pane in slot 0 is the reference: its layer names, count and current layer drive hit testing,
// painting and the conversion of values, while the other panes are merely switched along. A click
// or wheel step goes through chooseLayer to the panes and then the parameter; an incoming value
// goes through setPortValue to the panes. Without a reference pane the control picks among the
// parameter's own values. A default view is stored by layer name and can be restored at start.
const int32_t kSelectorTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger),
                                  static_cast<int32_t>(AM_ParamKind::kFloat)};
const AM_ViewPortDescriptor kSelectorPorts[1] = {{0, "integer", 2, kSelectorTypes}};
constexpr char kSelectorColourNames[5][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                              "TextHilite"};
constexpr char kSelectorGraphicNames[2][32] = {"SelectorBackground", "SelectorForeGround"};
// The checked value contains the plain check bit: 0x60000 is 0x20000 plus 0x40000.
constexpr uint32_t kSelectorCheck = 0x20000u, kSelectorChecked = 0x60000u, kSelectorSeparator = 0x80000u;
// Menu items pack the command into the low 16 bits and a number into the high 16. The toggle
// numbered 3 is therefore 0x30005.
constexpr uint32_t kSelectorToggle = 5, kSelectorObjectItem = 16;
// Reading and storing must pass the same kind, control name and key to reach the same entry.
constexpr int32_t kSelectorPreferenceKind = 1;
constexpr const char* kDefaultViewKey = "default";

float selectorReadFloat(const void* value) {
    float v = 0.0f;
    // A null pointer reads as 0, and memcpy places no alignment demand on the source.
    if (value) std::memcpy(&v, value, sizeof v);
    return v;
}

// The layer an offset from the minimum selects; -1 for none (negative, huge or not a number), so a
// range without bounds never makes an out-of-range conversion.
int layerIndex(float offset) {
    // The conversion truncates, so callers add 0.5 to round to the nearest layer: an offset of 1.9
    // becomes 2.4 and selects 2.
    return offset >= 0.0f && offset < 65536.0f ? static_cast<int>(offset) : -1;
}

} // namespace

AM_View_LayerSelector::AM_View_LayerSelector(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    // The counts 1, 5 and 2 must match the lengths of the port, colour and graphic tables above.
    setupColoursAndGraphics(0, 1, kSelectorPorts, 0, nullptr, 5, kSelectorColourNames, 2,
                            kSelectorGraphicNames, false);
    setFactory(&AM_createControl<AM_View_LayerSelector>);
    setInstanceName(kTypeName);
}

// ---------------------------------------------------------------- binding and values

void AM_View_LayerSelector::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0 && info) {
        valueNames.clear();
        storedDefaultMode = false;
        // Only an integer parameter supplies a range and value names; a float leaves the range as
        // it was and the names empty.
        if (info->kind() == AM_ParamKind::kInteger) {
            minimum = info->minValue, maximum = info->maxValue, defaultValue = info->defaultValue;
            // A minimum and default of -1 reserve that value for "use the stored default view".
            // For a range of -1 to 3 the minimum becomes 0, so names and layers start at 0 and -1
            // stays outside them.
            if (minimum == -1.0f && defaultValue == -1.0f) {
                minimum = 0.0f;
                storedDefaultMode = true;
            }
            valueNames.build(getViewInterface(), *info, minimum,
                             AM_ValueNameTable::entriesFor(minimum, maximum));
        }
    }
    // Called last, so the base class finds the range, the names and the mode already set.
    AM_ViewControl::connectParameterPort(port, info);
}

bool AM_View_LayerSelector::takesTypedValue() {
    // A bar that switches panes takes no typed number, since its segments stand for layers.
    return !clientPanes[0] && AM_ViewControl::takesTypedValue();
}

void AM_View_LayerSelector::setPortValue(int32_t n, const void* v) {
    if (n != 0) {
        AM_ViewControl::setPortValue(n, v);
        return;
    }
    value = selectorReadFloat(v);
    AM_ViewControl::setPortValue(n, v);
    AM_ViewControl* reference = clientPanes[0];
    // The reserved -1 is replaced by the stored view. On success selectLayerByName has already set
    // a real value, so carrying on would work with the old one.
    if (ports[0].parameter && storedDefaultMode && value == -1.0f && viewMan) {
        if (const char* stored = viewMan->readPreference(name, kDefaultViewKey, kSelectorPreferenceKind)) {
            AM_printMessage("AM_View_LayerSelector %s set to %s", name, stored);
            const std::string text = stored; // the preference store may change below
            if (selectLayerByName(text.c_str()) && reference) return;
        }
    }
    if (!reference) {
        invalidate();
        return;
    }
    // Rounds to the nearest layer. If no stored view was found for -1, the offset is -0.5 after
    // adding 0.5, the floor gives -1 and no pane is switched.
    const int d = layerIndex(std::floor(value - minimum + 0.5f));
    // The layer has to exist in the reference pane and differ from its current one, which avoids
    // switching for a value that changes nothing.
    if (d >= 0 && d < reference->getLayerCount() && d != reference->getCurrentLayer()) {
        AM_printMessage("%s sets pane to layer %d", name, d);
        switchClientPanes(d);
    }
    invalidate();
}

bool AM_View_LayerSelector::selectLayerByName(const char* text) {
    AM_ViewControl* reference = clientPanes[0];
    if (!reference || !text) return false;
    for (int i = 0; i < reference->getLayerCount(); ++i) {
        const char* layer = reference->getLayerName(i);
        if (!layer || std::strcmp(layer, text) != 0) continue;
        // Turns the layer's position into a parameter value: with a minimum of 0 the third layer
        // is value 2. The name must match exactly, case included, and the first match is taken.
        const float v = minimum + static_cast<float>(i);
        AM_printMessage("%s set by name to %s", name, text);
        setPortValueFromNormalized(0, &v);
        return true;
    }
    return false;
}

void AM_View_LayerSelector::switchClientPanes(int layer) {
    // Each attached pane gets the same index, though callers check it against the reference pane
    // alone. Empty slots are skipped.
    for (AM_ViewControl* pane : clientPanes)
        if (pane) pane->selectLayer(layer);
}

void AM_View_LayerSelector::chooseLayer(int layer) {
    // The panes are switched directly, so the bar also works with no parameter bound.
    switchClientPanes(layer);
    if (ports[0].parameter) {
        const float v = static_cast<float>(layer);
        setPortValueFromNormalized(0, &v);
    }
    invalidate();
}

void AM_View_LayerSelector::storeDefaultView() {
    AM_ViewControl* reference = clientPanes[0];
    // Storing the name and not the index keeps the default valid when layers are reordered. A
    // renamed layer no longer matches in selectLayerByName.
    const char* layer = reference ? reference->getLayerName(reference->getCurrentLayer()) : nullptr;
    if (layer && viewMan)
        viewMan->storePreference(name, kDefaultViewKey, layer, kSelectorPreferenceKind, 0, true);
}

void AM_View_LayerSelector::setClientPane(AM_ViewControl* pane, int index) {
    // Slots from 1 up are set directly, but only once a reference pane exists; null empties just
    // that slot. Index 0, -1 or a missing reference falls through to the add-or-remove logic
    // below. The panes are not owned here.
    if (index >= 1 && index < kMaxClientPanes && clientPanes[0]) {
        clientPanes[index] = pane;
        return;
    }
    if (!pane) {
        // Null with no valid secondary slot detaches all panes.
        for (AM_ViewControl*& p : clientPanes)
            p = nullptr;
        invalidate();
        return;
    }
    // Giving a pane that is already attached removes it, which lets the same menu entry attach and
    // detach.
    for (AM_ViewControl*& p : clientPanes)
        if (p == pane) {
            p = nullptr;
            invalidate();
            return;
        }
    for (AM_ViewControl*& p : clientPanes) {
        if (p) continue;
        p = pane;
        AM_ViewControl* reference = clientPanes[0];
        if (reference && ports[0].parameter) {
            // A newly attached pane is brought to the layer of the current value, provided the
            // reference pane has that layer. With all slots taken the loop ends without attaching
            // anything.
            const int c = layerIndex(value - minimum + 0.5f);
            if (c >= 0 && c < reference->getLayerCount() && pane->getCurrentLayer() != c)
                pane->selectLayer(c);
        }
        break;
    }
    invalidate();
}

// ---------------------------------------------------------------- input

int AM_View_LayerSelector::segmentAt(float position, float length) const {
    AM_ViewControl* reference = clientPanes[0];
    if (!reference || length <= 0.0f) return -1;
    const int n = reference->getLayerCount(), cur = reference->getCurrentLayer();
    int g;
    // The selected layer is not drawn, so the others share the length. With four layers, layer 1
    // selected and a length of 300, position 150 gives 150 * 3 / 300 = 1, which moves up to layer
    // 2.
    if (skipSelected && n > 1) {
        g = static_cast<int>(position * static_cast<float>(n - 1) / length);
        if (g >= cur) ++g;
    } else {
        g = static_cast<int>(position * static_cast<float>(n) / length);
        // Reached with at most one layer: a lone selected layer turns 0 into 1, fails the range
        // check and yields -1, so the undrawn segment cannot be hit.
        if (skipSelected && g >= cur) ++g;
    }
    return g >= 0 && g < n ? g : -1;
}

bool AM_View_LayerSelector::mouseDown(float x, float y, uint32_t modifiers) {
    // Position and length run along the bar's axis and leave out one unit of border at each end.
    const float position = vertical ? y - bounds.y - 1.0f : x - bounds.x - 1.0f;
    const float length = (vertical ? bounds.height : bounds.width) - 2.0f;
    if (clientPanes[0]) {
        // The menu is offered only where the user decides the default by hand. With a real
        // parameter, or with alwaysSyncToPrefs storing the view at each choice, the click selects
        // a layer as usual.
        if ((modifiers & 2u) && !boundToRealParameter() && !alwaysSyncToPrefs) {
            if (viewMan) {
                const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
                viewMan->addMenuItem(menu < 0 ? 0 : menu, (1u << 16) | kSelectorToggle, "Set as Default View",
                                     nullptr, 0);
                viewMan->showPopupMenu();
            }
            return false;
        }
        const int g = segmentAt(position, length);
        if (g >= 0) {
            chooseLayer(g);
            if (alwaysSyncToPrefs) storeDefaultView();
        }
        return false;
    }
    if (ports[0].parameter && length > 0.0f) {
        // The length is split into one equal part per whole value. For 0 to 3, position 60 of 100
        // gives 4 * 0.6 = 2.4 and so 2. The clamp is needed at the far end, where the result would
        // be 4.
        float v = std::floor(minimum + (maximum - minimum + 1.0f) * position / length);
        v = v < minimum ? minimum : v > maximum ? maximum : v;
        setPortValueFromNormalized(0, &v);
    }
    return false;
}

void AM_View_LayerSelector::mouseWheel(float, float, uint32_t, float step) {
    AM_ViewControl* reference = clientPanes[0];
    if (!scrolling || !reference) return;
    const int n = reference->getLayerCount();
    if (n <= 0) return;
    // Any step that is not positive goes back by one, and the layer wraps at both ends, so four
    // layers go from 3 to 0.
    int layer = reference->getCurrentLayer() + (step > 0.0f ? 1 : -1);
    if (layer >= n) layer = 0;
    if (layer < 0) layer = n - 1;
    chooseLayer(layer);
}

// ---------------------------------------------------------------- messages

void AM_View_LayerSelector::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == 45 && sender && sender == static_cast<AM_Object*>(clientPanes[0])) invalidate();
    // A pane that goes away is cleared from the slots, otherwise painting and switching would use
    // a dangling pointer.
    if (kind == kMsgGone && sender) {
        bool dropped = false;
        for (AM_ViewControl*& p : clientPanes)
            if (p && static_cast<AM_Object*>(p) == sender) p = nullptr, dropped = true;
        if (dropped) invalidate();
    }
    // A missing payload counts as flag 0. The stored view is then restored unless a real parameter
    // is bound, whose value takes precedence; with another flag this happens only under
    // alwaysSyncToPrefs.
    if (kind == kMsgGuiInitialised && clientPanes[0]) {
        const int32_t* given = AM_messagePayload<const int32_t>(kind, data);
        const int flag = given ? *given : 0;
        if ((flag == 0 || alwaysSyncToPrefs) && !boundToRealParameter() && viewMan)
            if (const char* stored =
                    viewMan->readPreference(name, kDefaultViewKey, kSelectorPreferenceKind)) {
                const std::string text = stored;
                selectLayerByName(text.c_str());
            }
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- drawing

void AM_View_LayerSelector::paintSegments(AM_Context& c, const AM_Rect& box) {
    AM_ViewControl* reference = clientPanes[0];
    int n = 0, cur = 0;
    if (reference)
        n = reference->getLayerCount(), cur = reference->getCurrentLayer();
    else if (!valueNames.empty())
        n = getValueNameCount(), cur = static_cast<int>(value - minimum);
    else
        return;
    // Vertical layout applies only to layers; value names are drawn side by side.
    const bool vert = vertical && reference;
    const int s = skipSelected && n > 1 ? n - 1 : n;
    if (s <= 0 || (skipSelected && n <= 1)) return;
    const float step = (vert ? box.height : box.width) / static_cast<float>(s);
    float at = vert ? box.y : box.x;
    for (int i = 0; i < n; ++i) {
        // Skipping before the position advances closes the gap. Four layers with layer 1 selected
        // fill the box in thirds with 0, 2 and 3, the same order segmentAt assumes.
        if (skipSelected && i == cur) continue;
        const AM_Rect seg = vert ? AM_Rect{box.x, at, box.width, step} : AM_Rect{at, box.y, step, box.height};
        if (i == cur) {
            if (colours[kColourBackgroundHilite]) c.setColour(colours[kColourBackgroundHilite]);
            c.fillRect(seg);
        }
        if (colours[kColourText]) {
            c.setColour(i == cur && colours[kColourTextHilite] ? colours[kColourTextHilite]
                                                               : colours[kColourText]);
            const char* text = reference ? reference->getLayerName(i) : getValueName(i);
            if (text) c.drawText(text, {seg.x, seg.y - 2.0f, seg.width, seg.height}, 1, true);
        }
        // Set again for each segment because the text above may have changed the colour. The line
        // marks the segment's leading edge.
        c.setColour(colours[kColourBorder]);
        if (vert)
            c.drawLine({seg.x, seg.y}, {seg.x + seg.width, seg.y}, 1.0f);
        else
            c.drawLine({seg.x, seg.y}, {seg.x, seg.y + seg.height}, 1.0f);
        at += step;
    }
}

void AM_View_LayerSelector::paint(AM_Context& c) {
    if (AM_Graphic* g = graphics[kGraphicBackground]) g->draw(c, bounds, 1.0f);
    if (colours[kColourBackground]) {
        c.setColour(colours[kColourBackground]);
        c.fillRect(bounds);
    }
    c.setFontSize(9.0f);
    AM_ViewControl* reference = clientPanes[0];
    // The segments and their text depend on a border colour; without one only the graphics and the
    // background appear.
    if (colours[kColourBorder]) {
        const AM_Rect box{bounds.x + 1.5f, bounds.y + 1.5f, bounds.width - 3.0f, bounds.height - 3.0f};
        c.setColour(colours[kColourBorder]);
        c.strokeRect(box, 1.0f);
        paintSegments(c, box);
    }
    if (AM_Graphic* g = graphics[kGraphicForeground]) {
        // The foreground graphic receives a position from 0 to 1: layer 1 of four gives 1 / 3. The
        // divisor is held at 1 or more, so a single layer gives 0 and not a division by zero. With
        // neither pane nor parameter it stays in the middle.
        float position = 0.5f;
        if (reference) {
            const float d = static_cast<float>(reference->getLayerCount() - 1);
            position = static_cast<float>(reference->getCurrentLayer()) / (d < 1.0f ? 1.0f : d);
        } else if (ports[0].parameter) {
            const float d = maximum - minimum;
            position = (value - minimum) / (d < 1.0f ? 1.0f : d);
        }
        g->draw(c, bounds, position);
    }
}

// ---------------------------------------------------------------- menus

void AM_View_LayerSelector::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    if (open) AM_openEditMenu(*this, x, y);
    // Passing false keeps the base class from showing the menu before the entries below are added;
    // showPopupMenu follows once at the end.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, kSelectorSeparator);
    const int32_t attach = viewMan->addSubMenu(0, "Attach Pane");
    ControlListQuery query;
    // Hands over the reference pane as the entry to check. The query is a local object, so it must
    // not be kept beyond this call.
    query.checked = clientPanes[0];
    sendToHost(kStateIsControl, kMsgListContainers, attach, &query);
    viewMan->addMenuItem(0, 0, "-", nullptr, kSelectorSeparator);
    viewMan->addMenuItem(0, (3u << 16) | kSelectorToggle, "scrolling", nullptr,
                         scrolling ? kSelectorChecked : kSelectorCheck);
    viewMan->addMenuItem(0, (2u << 16) | kSelectorToggle, "vertical", nullptr,
                         vertical ? kSelectorChecked : kSelectorCheck);
    viewMan->addMenuItem(0, (1u << 16) | kSelectorToggle, "skip selected", nullptr,
                         skipSelected ? kSelectorChecked : kSelectorCheck);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_LayerSelector::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                              void* pointer) {
    // Item 0x20005 splits into command 5 and number 2, which toggles vertical.
    const uint32_t command = item & 0xffffu, high = item >> 16;
    if (chosen && mode == kEditMenuContext) {
        if (command == kSelectorToggle && high >= 1 && high <= 3) {
            bool& flag = high == 1 ? skipSelected : high == 2 ? vertical : scrolling;
            flag = !flag;
            invalidate();
            return true;
        }
        if (command == kSelectorObjectItem && pointer) {
            // The pointer must be that of an AM_ViewControl, since the cast checks nothing. Index
            // -1 selects the add-or-remove path, so choosing an attached pane detaches it.
            setClientPane(static_cast<AM_ViewControl*>(pointer), -1);
            invalidate();
            return true;
        }
    }
    // "Set as Default View" and "skip selected" share item 0x10005; only the mode tells them
    // apart.
    if (chosen && mode == 0 && command == kSelectorToggle && high == 1) {
        storeDefaultView();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- script

void AM_View_LayerSelector::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    // Slots are written in ascending order because setClientPane honours an id of 1 or more only
    // after slot 0 is filled. Flags below are written only when set.
    for (int i = 0; i < kMaxClientPanes; ++i)
        if (clientPanes[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'", name, i,
                         clientPanes[i]->getName());
    if (skipSelected)
        std::fprintf(file, "\nPROPERTY control='%s' name='skipselected' id='1' value='yes'", name);
    if (vertical) std::fprintf(file, "\nPROPERTY control='%s' name='vertical' id='1' value='yes'", name);
    if (scrolling) std::fprintf(file, "\nPROPERTY control='%s' name='scrolling' id='1' value='yes'", name);
    if (throughMidiLearn)
        std::fprintf(file, "\nPROPERTY control='%s' name='throughMidiLearn' id='0' value='yes'", name);
}

void AM_View_LayerSelector::readProperty(const char* propertyName, int32_t id, const char* text) {
    AM_ViewControl::readProperty(propertyName, id, text);
    const std::string_view key = propertyName ? propertyName : "";
    // Only the exact text "yes" switches a flag on; null or anything else switches it off.
    const bool yes = text && std::string_view(text) == "yes";
    if (key == "clientpane" && id >= 0 && id < kMaxClientPanes) {
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        // The pane is looked up by name at this moment, so it has to be in the control tree before
        // this property is read. Otherwise the attachment is logged and dropped.
        auto* pane = top && text ? dynamic_cast<AM_ViewControl*>(findDescendantByName(top, text)) : nullptr;
        if (!pane)
            AM_printMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name,
                            text ? text : "");
        else
            setClientPane(pane, id);
    } else if (key == "skipselected")
        skipSelected = yes;
    else if (key == "vertical")
        vertical = yes;
    else if (key == "scrolling")
        scrolling = yes;
    else if (key == "throughMidiLearn")
        throughMidiLearn = yes;
}

int AM_View_LayerSelector::listProperties(AM_ViewProperty* out, int capacity) {
    // The entries carry the addresses of this control's own flags, so they must not be used after
    // the control is gone.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeOnOff("throughMidiLearn", &throughMidiLearn, false),
        AM_ViewProperty::makeOnOff("alwaysSyncToPrefs", &alwaysSyncToPrefs, false)};
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}
