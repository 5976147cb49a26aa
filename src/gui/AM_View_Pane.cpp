// The pane's construction, layers, visibility, messages and script lines.
#include "gui/AM_View_Pane.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_RoundRect.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Keeps a pane's layers, its children's visibility and its script lines in step with one current
// layer. Requests to change layer, whether from selectLayer, a name message or a child that wants
// to be seen, pass through setPortValue into applyLayer, while a meter bound to port 0 reaches
// applyLayer from timer. applyLayer settles collapsing, hides the old layer's children, moves
// currentLayer and shows the new ones, in that order. Layers are numbered from 0 here, and a
// child's mask has one bit per layer. readProperty takes back the lines that writeControlLine puts
// out, growing the layer count as it goes.
const int32_t kPaneLayerTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger),
                                   static_cast<int32_t>(AM_ParamKind::kMeter)};
const AM_ViewPortDescriptor kPanePorts[1] = {{0, "LayerMem", 2, kPaneLayerTypes}};
constexpr char kPaneColourNames[4][32] = {"Background", "Border", "BackHighlight", "Tint"};
constexpr char kPaneGraphicNames[1][32] = {"PaneBackground"};

// Copies text into a layer-name row, never past its 31 characters (and never half a character).
void copyLayerName(char (&row)[AM_View_Pane::kLayerNameSize], const char* text) {
    if (!text) text = "";
    std::size_t n = std::strlen(text);
    // The loop looks at the first byte that is dropped. While that is a UTF-8 continuation byte,
    // the cut would split a character, so it moves back to the lead byte. With a two-byte
    // character in bytes 30 and 31, n goes from 31 to 30 and the whole character is left out.
    if (n > AM_View_Pane::kLayerNameSize - 1) {
        n = AM_View_Pane::kLayerNameSize - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    }
    // memmove rather than memcpy, because text may point into the same row.
    std::memmove(row, text, n);
    row[n] = '\0';
}

// layer must be 0 to 31, as a wider shift of a 32-bit value is undefined. The unsigned 1 keeps bit
// 31 valid for the last layer.
uint32_t layerBit(int layer) {
    return 1u << static_cast<unsigned>(layer);
}

} // namespace

AM_View_Pane::AM_View_Pane(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 1, kPanePorts, 0, nullptr, 4, kPaneColourNames, 1, kPaneGraphicNames, false);
    setInstanceName("Pane");
    setContainer(true);
    // The count is set before the index because a pane has at least layer 0, and the index must
    // lie below the count.
    setLayerCountValue(1);
    setCurrentLayerIndex(0);
    // All 32 rows get a default name now, "Layer 1" for index 0 up to "Layer 32", so createLayer
    // only has to raise the count.
    for (int i = 0; i < kMaxLayers; ++i)
        std::snprintf(layerNames[i], kLayerNameSize, "Layer %d", i + 1);
    if (viewMan)
        for (int i = 0; i < 4; ++i) {
            // The manager's default colours are looked up as "defaultBackground", "defaultBorder",
            // "defaultBackHighlight" and "defaultTint". Without a manager the slots stay as the
            // setup call left them.
            const std::string key = std::string("default") + kPaneColourNames[i];
            colours[i] = viewMan->findColour(key.c_str());
        }
    setFactory(&AM_createControl<AM_View_Pane>);
}

AM_View_Pane::~AM_View_Pane() {
    // The pane owns its offscreen buffer; graphics are shared and are not deleted here.
    delete offscreen;
}

AM_GuiObject* AM_View_Pane::createCollapsible(AM_IViewMan* manager) {
    auto* pane = new AM_View_Pane(manager);
    pane->makeCollapsible();
    // Replaces the factory set by the constructor, which would make a plain pane.
    pane->setFactory(&createCollapsible);
    return pane;
}

// Rounded panes share one graphic, found under the name "defaultRoundRect". It is built only when
// the manager does not have it yet, with slot 0 as fill and slot 1 as outline. Without a manager
// the pane is returned with no graphic.
AM_GuiObject* AM_View_Pane::createRounded(AM_IViewMan* manager) {
    auto* pane = new AM_View_Pane(manager);
    pane->setFactory(&createRounded);
    if (!manager) return pane;
    AM_Graphic* shared = manager->getGraphic("defaultRoundRect");
    if (!shared) {
        auto* made = new AM_RoundRect(manager, manager->getCurrentTheme());
        made->setName("defaultRoundRect");
        made->border = 0.1f;
        made->radius = 0.1f;
        if (AM_Colour* fill = manager->findColour("defaultBackground")) {
            made->setColour(0, fill);
            pane->sendToHost(kStateIsControl, kMsgGraphicChanged, 0, made);
        }
        if (AM_Colour* outline = manager->findColour("defaultBorder")) {
            made->setColour(1, outline);
            pane->sendToHost(kStateIsControl, kMsgGraphicChanged, 0, made);
        }
        if (!manager->addGraphic(made))
            AM_printMessage("AM_View_Pane: defaultRoundRect was not taken by the manager");
        shared = made;
    }
    pane->graphics[0] = shared;
    // Counts this pane as a user of the graphic, whether it was found or has just been made.
    shared->addUser();
    return pane;
}

void AM_View_Pane::makeCollapsible() {
    collapsible = true;
    setWantsTimer(true);
}

// ---------------------------------------------------------------- layers

const char* AM_View_Pane::getLayerName(int layer) const {
    // The limit is the 32 rows, not layerCount, so the default name of a layer that does not exist
    // yet can be read too.
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    return layerNames[layer];
}

void AM_View_Pane::setLayerName(int layer, const char* text) {
    if (layer < 0 || layer >= kMaxLayers) {
        AM_printMessage("AM_View_Pane::setLayerName layer %d out of range in %s, ignored", layer, name);
        return;
    }
    copyLayerName(layerNames[layer], text);
    // The name itself can decide whether the pane is collapsed, so renaming the current layer has
    // to run the collapse rule again.
    if (layer == currentLayer) applyLayer(layer);
}

void AM_View_Pane::createLayer() {
    if (layerCount >= kMaxLayers) {
        AM_printMessage("AM_View_Pane::createLayer %s already has %d layers", name, kMaxLayers);
        return;
    }
    const int old = layerCount;
    // The count goes up first, since applyLayer turns an index outside the count into 0. With one
    // layer, old is 1: the count becomes 2 and index 1 is selected.
    setLayerCountValue(old + 1);
    selectLayer(old);
}

// A layer named "-" stands for the collapsed state, and the parent gives up or regains the pane's
// height. Take a parent at y 0 with height 300 and a pane at y 200 with height 100. Collapsing
// finds 295 < 300 and shrinks the parent to 200; expanding finds 295 > 200 and grows it back to
// 300. The 5 units are tolerance for a pane that does not end exactly at the parent's edge.
void AM_View_Pane::applyCollapseRule(int index) {
    if (!collapsible) return;
    AM_ViewControl* up = getParentControl();
    const float bottom = bounds.y + bounds.height;
    if (std::strcmp(layerNames[index], "-") == 0) {
        // The collapsed flag keeps the parent from being resized twice when the same state is
        // applied again. The flag is set even without a parent, as paint relies on it.
        if (!collapsed && up) {
            const AM_Rect& outer = up->getBounds();
            if (bottom - 5.0f < outer.y + outer.height) {
                // Invalidated before shrinking, while the bounds still include the strip that is
                // given up; when growing, the call comes after the resize for the same reason.
                up->invalidate();
                up->setBounds({outer.x, outer.y, outer.width, outer.height - bounds.height});
            }
        }
        collapsed = true;
    } else {
        if (collapsed && up) {
            const AM_Rect& outer = up->getBounds();
            if (bottom - 5.0f > outer.y + outer.height) {
                up->setBounds({outer.x, outer.y, outer.width, outer.height + bounds.height});
                up->invalidate();
            }
        }
        collapsed = false;
    }
}

void AM_View_Pane::applyLayer(int index) {
    if (index < 0 || index >= layerCount) index = 0;
    // Runs while currentLayer still holds the old index, so it must get its layer by parameter.
    applyCollapseRule(index);
    AM_ViewControl* child = getFirstChildControl();
    // Hides the old layer's children before the index moves, because the mask comes from
    // currentLayer. A child on both layers is hidden here and shown again below.
    if (child && index != currentLayer) child->setVisible(false, layerBit(currentLayer), true);
    setCurrentLayerIndex(index);
    // A hidden pane changes layer too, but its children then stay hidden.
    if (child) child->setVisible(visible != 0, layerBit(index), true);
    sendToHost(kStateIsControl, kMsgLayerChanged, index, nullptr);
    invalidate();
}

void AM_View_Pane::selectLayer(int layer) {
    const float value = static_cast<float>(layer);
    const ParameterInfo* bound = ports[0].parameter;
    // A parameter on the port is set through the interface so that it follows the layer. A meter
    // is only read, so it is not written. The port value is set in both cases, and that is what
    // switches the layer.
    if (bound && !layerPortIsMeter)
        if (AM_View_Interface* vi = getViewInterface())
            vi->view_setParameter(static_cast<int32_t>(bound->ParamID), &value);
    setPortValue(0, &value);
}

void AM_View_Pane::setPortValue(int32_t n, const void* value) {
    AM_ViewControl::setPortValue(n, value);
    if (n != 0 || !value) return;
    // The fraction is cut off, so 2.9 gives layer 2, whereas timer rounds a meter's value to the
    // nearest layer. A null value never gets this far.
    applyLayer(static_cast<int>(*static_cast<const float*>(value)));
}

void AM_View_Pane::connectParameterPort(int port, const ParameterInfo* info) {
    AM_ViewControl::connectParameterPort(port, info);
    if (port != 0 || !ports[0].parameter) return;
    layerPortIsMeter = ports[0].parameter->kind() == AM_ParamKind::kMeter;
    // Forgets the last meter reading, so the first tick after connecting applies the layer even if
    // the number is the same as before.
    meterLayerValid = false;
    setWantsTimer(collapsible || layerPortIsMeter);
}

// Follows a meter by polling. The value is rounded, 2.6 giving layer 3, and applyLayer is called
// directly, so nothing is written back to the port.
void AM_View_Pane::timer() {
    if (!layerPortIsMeter || !ports[0].parameter) return;
    const int layer = static_cast<int>(std::floor(getValue(0) + 0.5f));
    if (meterLayerValid && layer == lastMeterLayer) return;
    meterLayerValid = true;
    // Keeps the number as read, before applyLayer limits it. A steady reading of 40 therefore
    // selects layer 0 once and not on every tick.
    lastMeterLayer = layer;
    applyLayer(layer);
}

void AM_View_Pane::setGraphic(AM_Graphic* graphic, int n) {
    (void)n;
    // Layer 0 uses the common slot, which paint also falls back on for layers without a graphic of
    // their own. The slot number passed in plays no part.
    if (currentLayer == 0)
        graphics[0] = graphic;
    else
        layerGraphics[currentLayer] = graphic;
    if (graphic) graphic->addUser();
    invalidate();
}

// ---------------------------------------------------------------- tree and visibility

void AM_View_Pane::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    if (!child) return;
    // A child added for all layers is put on the current layer only; to appear on several layers
    // it needs an explicit mask.
    if (mask == kAllLayers) mask = layerBit(currentLayer);
    AM_ViewControl::addChild(child, mask, relative);
    // The child's own visible state must agree with the pane's at once, because the next
    // applyLayer may be far off.
    if (!(visible && (mask & layerBit(currentLayer)))) child->setVisible(false, kAllLayers, false);
}

void AM_View_Pane::setVisible(bool on, uint32_t mask, bool withSiblings) {
    if (hideOnInit && withSiblings) {
        // Reached from an ancestor: such a pane is only ever shown by a direct call.
        if (visible) invalidate();
        visible = 0;
        if (AM_ViewControl* child = getFirstChildControl()) child->setVisible(false, kAllLayers, true);
        // The siblings get the caller's wish unchanged; only this pane and what hangs below it
        // stay hidden.
        if (AM_ViewControl* next = getNextSiblingControl()) next->setVisible(on, mask, true);
        return;
    }
    // The mask refers to the parent's layers, so the pane changes its state only if it lies on one
    // of them. Its children are then set by the pane's own current layer, whatever the mask was.
    if (layerMask & mask) {
        const bool was = visible != 0;
        // Reported only on a real change, so that repeated calls with the same state do not shift
        // the manager's count.
        if (aboveOverlays && was != on)
            if (viewMan) viewMan->countAboveOverlayPane(on);
        if (was && !on) invalidate();
        controlFlags &= ~kSelected;
        visible = on ? 1 : 0;
    }
    if (AM_ViewControl* child = getFirstChildControl()) {
        // Hiding has to come first. A child on layers 0 and 2, with layer 0 current, matches both
        // masks: it is hidden through bit 2 and then shown through bit 0. The other way round it
        // would end up hidden.
        child->setVisible(false, ~layerBit(currentLayer), true);
        child->setVisible(visible != 0, layerBit(currentLayer), true);
    }
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->setVisible(on, mask, true);
    invalidate();
}

AM_ViewControl* AM_View_Pane::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    AM_ViewControl* hit = AM_ViewControl::getControlInPoint(px, py, log, best);
    // Only a hit on the pane's own area is let through; children can still be hit. In edit mode
    // the pane answers as usual, so that it can be selected.
    if (hit == this && clickThrough && !(viewMan && viewMan->isEditMode())) return nullptr;
    return hit;
}

AM_ViewControl* AM_View_Pane::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                            float dy) {
    AM_ViewControl* made = AM_ViewControl::cloneChildren(withSiblings, newParent, dx, dy);
    auto* clone = dynamic_cast<AM_View_Pane*>(made);
    if (!clone) return made;
    for (int i = 0; i < layerCount; ++i) {
        // The clone starts with one layer, so the rest are added here. createLayer selects the new
        // layer while it still has its default name, and copyLayerName does not apply it again, so
        // copying a "-" collapses nothing.
        if (i > 0) clone->createLayer();
        copyLayerName(clone->layerNames[i], layerNames[i]);
    }
    clone->rackMember = rackMember;
    if (collapsible) clone->makeCollapsible();
    return made;
}

void AM_View_Pane::notifyAncestor(AM_ViewControl* origin, int32_t kind, void* data) {
    if (origin) revealChild(origin);
    // Passes itself on as the origin, since its mask, not the child's, refers to the parent's
    // layers. That way each pane on the path upwards can bring its own branch into view.
    if (AM_ViewControl* up = getParentControl()) up->notifyAncestor(this, kind, data);
}

// ---------------------------------------------------------------- messages

void AM_View_Pane::revealChild(AM_ViewControl* child) {
    if (!child) return;
    const uint32_t mask = child->getLayerMask();
    if (mask & layerBit(currentLayer)) return;
    // The lowest layer in the mask wins: a mask of 6 covers layers 1 and 2 and leads to layer 1.
    // If no existing layer matches, it is layer 0.
    int target = 0;
    for (int i = 0; i < layerCount; ++i)
        if (mask & layerBit(i)) {
            target = i;
            break;
        }
    // Climbs from the current control to the ancestor directly below this pane, as only that one's
    // mask refers to this pane's layers. If it is not on the target layer, the switch is refused.
    for (AM_ViewControl* c = viewMan ? viewMan->getCurrentControl() : nullptr; c; c = c->getParentControl()) {
        if (c->getParentControl() != this) continue;
        if (!(c->getLayerMask() & layerBit(target))) {
            AM_printMessage("Can not switch layer because current control would become invisible");
            return;
        }
        break;
    }
    selectLayer(target);
}

void AM_View_Pane::handleSelectByName(bool on, const char* text) {
    if (!text) return;
    bool matched = false;
    // With a highlight colour, a match sets the highlight, and for layers above 0 also switches to
    // the layer; switching off clears the highlight but leaves the layer as it is. Without that
    // colour the pane needs two layers or more and reacts only to switching on. The loops run to
    // the end, so among equal names above layer 0 the last one stays selected.
    if (colours[kColourHighlight]) {
        for (int i = 0; i < layerCount; ++i) {
            if (std::strcmp(layerNames[i], text) != 0) continue;
            matched = true;
            if (on && i > 0) {
                highlightLayer = i;
                if (currentLayer != i) selectLayer(i);
            } else {
                highlightLayer = on ? 1 : kNoHighlight;
            }
            if (visible) invalidate();
        }
    } else if (layerCount >= 2 && on) {
        for (int i = 0; i < layerCount; ++i) {
            if (std::strcmp(layerNames[i], text) != 0) continue;
            matched = true;
            if (currentLayer != i) selectLayer(i);
        }
    }
    // A hidden pane asks its parent to reveal it; a parent pane answers this message with
    // revealChild.
    if (matched && !visible)
        if (AM_ViewControl* up = getParentControl()) {
            bool shown = false;
            up->receiveMessage(this, kMsgIsShown, 0, &shown);
        }
}

void AM_View_Pane::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgEmbed: {
        auto* control = dynamic_cast<AM_ViewControl*>(sender);
        AM_printMessage("AM_Message_PaneEmbedToLayerReply from %s", control ? control->getName() : "?");
        // A selected pane does not take the control, and neither does a pane that is asked to
        // embed itself.
        if (!control || control == this || isSelected()) break;
        const float oldX = control->getBounds().x;
        control->invalidate();
        control->unlinkFromTree();
        // index holds a layer mask here, not a layer number: 4 puts the control on layer 2. The
        // control has to leave its old tree before this call links it into the new one.
        addChild(control, static_cast<uint32_t>(index), false);
        AM_printMessage("AM_Message_PaneEmbedToLayerReply %s - %f %f", control->getName(),
                        static_cast<double>(oldX), static_cast<double>(control->getBounds().x));
        break;
    }
    case kMsgTextInputEnded:
        // Compares addresses, not text: the input worked directly on this row, so the name is
        // already changed and a redraw is enough. The base does not see the message in this case.
        if (data == layerNames[currentLayer]) {
            invalidate();
            return;
        }
        break;
    case kMsgGuiInitialised:
        if (hideOnInit) AM_ViewControl::setVisible(false, kAllLayers, false);
        break;
    case kMsgSelectByName:
        handleSelectByName(index != 0, AM_messagePayload<const char>(kind, data));
        break;
    case kMsgIsShown:
        revealChild(dynamic_cast<AM_ViewControl*>(sender));
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- script

void AM_View_Pane::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    if (!file) return;
    for (int i = 0; i < layerCount; ++i) {
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name, i, layerNames[i]);
        // Starts at layer 1, because layer 0's graphic lies in graphics[0] and not in this array.
        if (i > 0 && layerGraphics[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", name, i,
                         layerGraphics[i]->getName());
    }
    const struct {
        bool on;
        const char* key;
    } flags[] = {{movable, "movable"},
                 {hideOnInit, "hideOnInit"},
                 {rackMember, "RackMember"},
                 {clickThrough, "clickThrough"},
                 {disableStandardMenu, "disableStandardMenu"}};
    // Only flags that are on get a line; readProperty likewise takes a "YES" and leaves the flag
    // alone for anything else.
    for (const auto& f : flags)
        if (f.on) std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='YES'", name, f.key);
}

void AM_View_Pane::readProperty(const char* propertyName, int32_t id, const char* value) {
    const std::string_view key = propertyName ? propertyName : "";
    // Id 0 goes on to the base, as that graphic is in the common slot. Higher ids end here;
    // "none", a null value or a missing manager clears the layer's entry.
    if (key == "graphics" && id > 0) {
        if (id >= kMaxLayers) {
            AM_printMessage("AM_View_Pane: graphics id %d out of range in %s, ignored", id, name);
            return;
        }
        const bool none = !value || std::strcmp(value, "none") == 0;
        layerGraphics[id] = none || !viewMan ? nullptr : viewMan->getGraphic(value);
        if (layerGraphics[id]) layerGraphics[id]->addUser();
        return;
    }
    AM_ViewControl::readProperty(propertyName, id, value);
    const bool yes = value && std::strcmp(value, "YES") == 0;
    const bool no = value && std::strcmp(value, "NO") == 0;
    if (key == "layer") {
        if (id < 0 || id >= kMaxLayers) {
            AM_printMessage("AM_View_Pane: layer id %d out of range in %s, ignored", id, name);
            return;
        }
        // Lines may skip ids: a first line with id 3 makes four layers, and those in between keep
        // their default names.
        if (id + 1 > layerCount) setLayerCountValue(id + 1);
        copyLayerName(layerNames[id], value);
        if (collapsible && id == currentLayer) applyCollapseRule(id);
        const ParameterInfo* bound = ports[0].parameter;
        // The parameter may already have named a layer that did not exist, which applyLayer turned
        // into 0. With a value of 2 and one layer the pane shows layer 0; once the line for id 2
        // is read, the value is applied again and now holds. A fractional value such as 2.5
        // matches no id.
        if (bound && !layerPortIsMeter)
            if (const void* current = getParameterValuePointer(0)) {
                const float v = *static_cast<const float*>(current);
                if (static_cast<int>(v) == id && v == static_cast<float>(id)) setPortValue(0, &v);
            }
    } else if (key == "movable") {
        if (yes) movable = true;
    } else if (key == "hideOnInit") {
        if (yes) hideOnInit = true;
    } else if (key == "RackMember") {
        if (yes) rackMember = true;
    } else if (key == "clickThrough") {
        if (yes) clickThrough = true;
    } else if (key == "disableStandardMenu") {
        if (yes) disableStandardMenu = true;
    } else if (key == "OScache") {
        // These two are on by default, so here it is "NO" that counts.
        if (no) keepCached = false;
    } else if (key == "FxOnback") {
        if (no) filtersOnBackground = false;
    }
}

int AM_View_Pane::listProperties(AM_ViewProperty* out, int capacity) {
    // All or nothing: with room for fewer than ten entries none is written and 0 is returned. The
    // entries refer to the pane's own fields, and a new one needs kPropertyCount raised as well.
    if (!out || capacity < kPropertyCount) return 0;
    out[0] = AM_ViewProperty::makeInt("BlendMode", &blendMode, 0.0f, 12.0f, 0.0f, AM_blendModeNames);
    out[1] = AM_ViewProperty::makeFloat("Inset", &inset, 0.0f, 10.0f, 0.0f, 1.0f);
    out[2] = AM_ViewProperty::makeFloat("Radius", &radius, 0.0f, 30.0f, 0.0f, 0.1f);
    out[3] = AM_ViewProperty::makeOnOff("useOffscreen", &useOffscreen, false);
    out[4] = AM_ViewProperty::makeOnOff("keepOffscreenCached", &keepCached, true);
    out[5] = AM_ViewProperty::makeOnOff("filtersOnBackground", &filtersOnBackground, true);
    out[6] = AM_ViewProperty::makeOnOff("isAboveOverlays", &aboveOverlays, true);
    out[7] = AM_ViewProperty::makeInt("Z Layer", &zLayer, 0.0f, 127.0f, 0.0f);
    out[8] = AM_ViewProperty::makeOnOff("clickThrough", &clickThrough, false);
    out[9] = AM_ViewProperty::makeOnOff("disableStandardMenu", &disableStandardMenu, false);
    return kPropertyCount;
}
