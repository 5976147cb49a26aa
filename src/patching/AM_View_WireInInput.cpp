// The input jack's user input: the list of live jacks, mouse presses and drags on the cable, the
// source and edit menus, the wire-source clones and the raised z-layer of cables.
#include "patching/AM_View_WireIn.h"

#include "foundation/AM_Log.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlUndo.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireLook.h"
#include "patching/AM_WirePath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMenuCheck = 0x20000, kMenuChecked = 0x60000, kMenuSeparator = 0x80000;
constexpr uint32_t kWireModifier = 1, kWireRightButton = 2;
// Also the limit for scans of the z-layer list, so a list without an empty entry is not read
// beyond it.
constexpr int kRaisedListSize = 128;

// The high 16 bits carry the index and the low 16 the kind, which handleEditCommand takes apart
// again; index 52 becomes 0x340000 plus the kind. Neither may need more than 16 bits.
uint32_t wireMenuId(uint32_t kind, uint32_t index) {
    return (index << 16) | kind;
}

// The jacks raised over a cable so far in one cascade: the editor's own, kept in the companion of
// its z-layer list (the first empty entry ends it). Without one there is nothing to raise over.
class RaisedList {
public:
    explicit RaisedList(AM_ViewControl** table) : entries(table) {}
    bool exists() const { return entries != nullptr; }
    int size() const {
        int n = 0;
        while (entries && n < kRaisedListSize && entries[n])
            ++n;
        return n;
    }
    bool contains(const AM_ViewControl* jack) const {
        for (int i = 0; entries && i < kRaisedListSize && entries[i]; ++i)
            if (entries[i] == jack) return true;
        return false;
    }
    void append(AM_ViewControl* jack) {
        if (const int n = size(); entries && n < kRaisedListSize) entries[n] = jack;
    }
    void clear() {
        if (entries) std::fill(entries, entries + kRaisedListSize, nullptr);
    }

private:
    AM_ViewControl** entries;
};

// Every live input jack, so the raising can look at the cables in the z-layer list.
std::vector<AM_View_WireIn*>& liveInputJacks() {
    static std::vector<AM_View_WireIn*> list;
    return list;
}

} // namespace

void AM_wireInputJackLives(AM_View_WireIn* jack, bool alive) {
    auto& list = liveInputJacks();
    if (alive) {
        list.push_back(jack);
        return;
    }
    // Removed first, so the loop reaches only the jacks that live on and may still point to this
    // one.
    std::erase(list, jack);
    for (AM_View_WireIn* other : list)
        other->forgetJack(jack);
}

void AM_wireOutputJackGone(AM_View_WireOut* jack) {
    for (AM_View_WireIn* in : liveInputJacks())
        in->forgetJack(jack);
}

// Clears pointers to a control that is going away, so no later step follows them. Losing the
// upstream jack alone keeps the source. Losing the source clears the whole cable but leaves
// sourceValue as it is and marks it unresolved when non-zero, so the next setUp looks for it
// again.
void AM_View_WireIn::forgetJack(const AM_ViewControl* gone) {
    if (upstreamJack == gone) upstreamJack = nullptr;
    if (sourceJack == gone) {
        // The value still names the source: a jack of that name made later takes the cable again.
        invalidateCable();
        sourceJack = nullptr;
        upstreamJack = nullptr;
        sourceUnresolved = sourceValue != 0;
        pointCount = 0;
        setInZLayer(false, false);
    }
}

void AM_View_WireIn::onDoubleClick(float, float, uint32_t) {
    if (!ports[kPortSource].parameter || !sourceJack) return;
    invalidateCable();
    setInZLayer(false, false);
    sourceJack = nullptr;
    writeSource(0, false);
    applyWireColour(nullptr);
}

// Decides what the drag will be: cloning hands the gesture to the source jack, a connected jack
// has its cable end moved, and an unconnected one pulls a new cable from itself. The flags set
// here steer mouseDrag and mouseUp. Only a jack with an integer source parameter takes the press;
// the right button opens the menu without starting a gesture.
bool AM_View_WireIn::mouseDown(float x, float y, uint32_t modifiers) {
    newFromInput = false;
    dragFromSource = false;
    pressTime = std::chrono::steady_clock::now();
    const ParameterInfo* p = ports[kPortSource].parameter;
    if (!p || p->kind() != AM_ParamKind::kInteger) return false;
    if (modifiers & kWireRightButton) {
        openRunModeMenu(x, y);
        return true;
    }
    AM_wireGesture().active = true;
    pressed = true;
    cloning = false;
    if (sourceJack && (modifiers & kWireModifier)) {
        AM_printMessage("cloning Wire form source");
        cloning = true;
        nextWireColour();
        return sourceJack->mouseDown(x, y, modifiers & ~kWireRightButton);
    }
    if (sourceJack) {
        sourceJack->setWireColour(getColour(kColourWire));
        sourceJack->setColourIndex(colourIndex);
    } else {
        newFromInput = true;
        upstreamJack = nullptr;
        nextWireColour();
    }
    const AM_ViewControl* fixed = this;
    if (newFromInput) {
        setInZLayer(true, false);
    } else {
        // The end that stays put is the upstream jack for a chained cable, or else the source. A
        // new cable stays fixed at this jack.
        fixed = upstreamJack ? static_cast<const AM_ViewControl*>(upstreamJack) : sourceJack;
        dragFromSource = true;
    }
    cableStart = AM_wireJackCentre(*fixed);
    cableEnd = {x, y};
    return true;
}

void AM_View_WireIn::mouseDrag(float x, float y, uint32_t modifiers) {
    if (cloning && sourceJack) {
        sourceJack->mouseDrag(x, y, modifiers);
        return;
    }
    if (!dragFromSource && !newFromInput) return;
    // The first update still sees the old end and the second the new one, so cableEnd must change
    // between them.
    updateCablePath(false);
    cableEnd = {x, y};
    updateCablePath(true);
}

// Ends the gesture in one of three ways: a moved or cloned end is offered to the source jack
// first, a new cable looks for a source or a connected input, and any other press disconnects if
// released outside this jack. Afterwards the boss writes the new links, except after cloning.
void AM_View_WireIn::mouseUp(float x, float y, uint32_t modifiers) {
    const bool movedEnd = dragFromSource;
    dragFromSource = false;
    pressed = false;
    bool endedByCloning = false;
    AM_ViewControl* target = AM_wireControlAt(viewMan, x, y);
    auto* targetIn = dynamic_cast<AM_View_WireIn*>(target);
    if (sourceJack && (movedEnd || cloning)) {
        // The target already has this source, so a moved end dropped there counts as dropped on
        // nothing: the source is not told and the cable is disconnected further down.
        if (targetIn && targetIn != this && targetIn->sourceJack == sourceJack) {
            AM_printMessage("circular, eh?");
            targetIn = nullptr;
        } else {
            sourceJack->mouseUp(x, y, modifiers);
            // Set again after the call into the source jack, because writeWireSequence below
            // removes orphans only while a gesture is active. For the same reason the flag is
            // cleared last.
            AM_wireGesture().active = true;
            endedByCloning = cloning;
        }
        if (endedByCloning) {
            cloning = false;
        } else if (containsPoint(x, y)) {
            // A click: a quick one moves the cable to another of the six colours.
            const auto held = std::chrono::steady_clock::now() - pressTime;
            // Chained cables keep their colour. At most six tries look for an index other than the
            // current one, so the loop ends even if the index does not change.
            if (held < std::chrono::milliseconds(250) && sourceJack && !upstreamJack) {
                const int was = colourIndex;
                for (int i = 0; i < 6 && colourIndex == was; ++i)
                    nextWireColour();
            }
            invalidateCable();
            updateCablePath(true);
            invalidateCable();
        } else {
            if (targetIn && targetIn != this) {
                // In handleMoved the target reads this jack's upstream link, so the message must
                // go out before the cable is disconnected. Followers switch to the target, or
                // disconnect as well when the payload is null.
                sendToHost(kStateIsControl, kMsgMoved, 0, targetIn);
                targetIn->applyWireColourIndex(colourIndex);
            } else {
                sendToHost(kStateIsControl, kMsgMoved, 0, nullptr);
            }
            // The old end goes in the same undo step as the new one.
            invalidateCable();
            disconnect(true);
        }
    } else if (newFromInput) {
        newFromInput = false;
        updateCablePath(true);
        if (auto* targetOut = dynamic_cast<AM_View_WireOut*>(target)) {
            upstreamJack = nullptr;
            readProperty("WireUp!", 0, targetOut->getName());
            applyWireColourIndex(colourIndex);
        } else if (targetIn && targetIn != this) {
            upstreamJack = targetIn;
            // Dropped on an input, the cable joins that jack's source and takes its colour. An
            // input without a source has nothing to pass on, so the link is undone.
            if (targetIn->sourceJack) {
                readProperty("WireUp!", 0, targetIn->sourceJack->getName());
                applyWireColourIndex(targetIn->colourIndex);
            } else {
                upstreamJack = nullptr;
            }
        }
        if (!sourceJack) {
            upstreamJack = nullptr;
            invalidateCable();
            pointCount = 0;
            setInZLayer(false, false);
        }
    } else if (!containsPoint(x, y)) {
        AM_printMessage("we dragged the cable somewhere else... disconnecting");
        disconnect(true);
    }
    if (!endedByCloning && boss) boss->writeWireSequence(this);
    AM_wireGesture().active = false;
}

void AM_View_WireIn::openRunModeMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    const int32_t current = buildSourceMenu(menu);
    const AM_WireLook& look = AM_wireLook();
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
    // Indexes 50 to 54 stand for the weights and 60 to 63 for the transparencies.
    // handleEditCommand subtracts the same bases, so 52 comes back as weight 2.
    for (int i = 0; i < 5; ++i)
        viewMan->addMenuItem(menu, wireMenuId(kKindOwn, 50u + static_cast<uint32_t>(i)),
                             kAM_WireWeightNames[i], nullptr, i == look.weight ? kMenuChecked : kMenuCheck);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
    for (int j = 0; j < 4; ++j)
        viewMan->addMenuItem(menu, wireMenuId(kKindOwn, 60u + static_cast<uint32_t>(j)),
                             kAM_WireTransparencyNames[j], nullptr,
                             j == look.transparency ? kMenuChecked : kMenuCheck);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
    addMidiLearnMenu(menu);
    viewMan->preselectMenuItem(current);
    viewMan->showPopupMenu();
}

// Returns what addMenuItem gave for the first checked entry, used for preselection, or 0 when
// there is none. A source can be listed twice, for example as default and under its own name; both
// are then checked and the first counts.
int32_t AM_View_WireIn::buildSourceMenu(int32_t menu) {
    AM_wireGesture().lastSourceMenuJack = this;
    const ParameterInfo* p = ports[kPortSource].parameter;
    if (!p || !viewMan || valueNames.empty()) return 0;
    int32_t checkedAt = 0;
    auto addSource = [&](int v) {
        // Values below the minimum are refused before the difference is cast to an unsigned type,
        // where they would turn huge. With a minimum of -1, value 3 has index 4, and
        // handleEditCommand adds -1 to get 3 back.
        if (v < selectorMin || static_cast<std::size_t>(v - selectorMin) >= valueNames.size()) return;
        const bool checked = v == sourceValue;
        const int32_t at =
            viewMan->addMenuItem(menu, wireMenuId(kKindSource, static_cast<uint32_t>(v - selectorMin)),
                                 valueNames[static_cast<std::size_t>(v - selectorMin)].c_str(), nullptr,
                                 checked ? kMenuChecked : kMenuCheck);
        if (checked && !checkedAt) checkedAt = at;
    };
    if (menuTable) {
        for (int32_t i = 0; menuTable->items && i < menuTable->count; ++i) {
            const char* text = menuTable->items[i];
            if (!text) continue;
            if (std::strcmp(text, "-") == 0) {
                viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
                continue;
            }
            const int v = std::strcmp(text, "default") == 0 ? selectorDefault : AM_modulationMenuSource(text);
            // The table serves every selector: skip what this one cannot take.
            if (v < selectorMin || v > selectorMax || (p->allowedSourcesValid && !p->allowsSource(v)))
                continue;
            addSource(v);
        }
        return checkedAt;
    }
    // Without the product's table every named value is offered (a wide selector would otherwise
    // offer nothing); "#hidden" values stay reachable by other means only.
    for (std::size_t i = 0; i < valueNames.size() && selectorMin + static_cast<int>(i) <= selectorMax; ++i)
        if (!valueNames[i].empty() && valueNames[i] != "#hidden")
            addSource(selectorMin + static_cast<int>(i));
    return checkedAt;
}

bool AM_View_WireIn::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    if (!chosen) return true;
    const uint32_t kind = item & 0xffffu, index = item >> 16;
    if (mode == kEditMenuContext && item == kCommandCreateClones) {
        createWireSourceClones();
        return true;
    }
    if (mode == 0 && kind == kKindOwn) {
        AM_WireLook& look = AM_wireLook();
        if (index >= 50 && index < 55) {
            look.weight = static_cast<int>(index - 50);
            if (viewMan)
                viewMan->storePreference(kTypeName, "WireWeight", kAM_WireWeightNames[look.weight],
                                         kLookPreferenceKind, 1, true);
        } else if (index >= 60 && index < 64) {
            look.transparency = static_cast<int>(index - 60);
            if (viewMan)
                viewMan->storePreference(kTypeName, "WireTransparency",
                                         kAM_WireTransparencyNames[look.transparency], kLookPreferenceKind, 1,
                                         true);
            if (look.weight == kWireNatural && setUpDone) startCacheUpdater();
        } else {
            return true;
        }
        // Sent after the preference is stored, since each jack reads the preferences again when
        // kMsgLook arrives.
        sendToHost(kStateIsControl, kMsgLook, 0, nullptr);
        invalidateCable();
        return true;
    }
    if (mode == 0 && kind == kKindSource) {
        const ParameterInfo* p = ports[kPortSource].parameter;
        if (!p) return true;
        int value = static_cast<int>(index) + selectorMin;
        // The index has 16 bits, so -1 arrives as 65535 and is turned back here for a parameter of
        // type 5.
        if (p->type == 5 && index == 65535) value = -1;
        if (value != sourceValue) writeSource(value, true);
        if (boss) boss->writeWireSequence(this);
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_WireIn::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
    if (sourceJack) viewMan->addMenuItem(menu, kCommandCreateClones, "Create WireSource clones", nullptr, 0);
    if (open) viewMan->showPopupMenu();
}

// Copies the source jack for each named, non-zero value that has no jack yet; values that have one
// are skipped. Each copy is placed further right by the jack's width plus 4: at a width of 20 the
// offsets are 24, 48 and 72.
void AM_View_WireIn::createWireSourceClones() {
    if (!sourceJack || !viewMan) return;
    float dx = 0.0f;
    for (std::size_t i = 0; i < valueNames.size(); ++i) {
        const int value = selectorMin + static_cast<int>(i);
        if (value == 0 || valueNames[i].empty() || findSourceJack(value)) continue;
        dx += sourceJack->getBounds().width + 4.0f;
        AM_ViewControl* clone = sourceJack->cloneChildren(false, nullptr, dx, 0.0f);
        if (!clone) continue;
        clone->setName(wantedSourceName(value));
        clone->setChildLabelText(valueNames[i].c_str());
    }
}

// The list is changed first, since zLayerChanged checks that the jack is in it. Taking a jack out
// empties the raised list.
void AM_View_WireIn::setInZLayer(bool in, bool cascade) {
    if (!viewMan) return;
    if (in)
        viewMan->setZLayer(this, false);
    else
        viewMan->removeFromZLayers(this);
    zLayerChanged(viewMan->getZLayerList(), viewMan->getZLayerCompanions(), in, cascade);
}

// Looks for the first other connected cable that passes within 20 of either end of this one, and
// moves it to the end of the z-layer list. Jacks already in the raised list are passed over, so
// two cables crossing each other's ends do not keep swapping places.
void AM_View_WireIn::zLayerChanged(AM_ViewControl** list, AM_ViewControl** raisedEntries, bool entering,
                                   bool cascade) {
    RaisedList raised(raisedEntries);
    if (!entering || !viewMan || viewMan->getZLayerIndex(this) < 0) {
        raised.clear();
        return;
    }
    // The chain has come back to a jack it already raised, so it ends here and the list is emptied
    // for the next one.
    if (cascade && raised.contains(this)) {
        raised.clear();
        return;
    }
    if (pointCount < 2 || !raised.exists() || !list) return;
    const AM_Point ends[2] = {points[0], points[pointCount - 1]};
    AM_View_WireIn* found = nullptr;
    int examined = 0;
    for (; examined < kRaisedListSize && list[examined]; ++examined) {
        auto* j = dynamic_cast<AM_View_WireIn*>(list[examined]);
        if (!j || j == this || !j->sourceJack || raised.contains(j)) continue;
        if (AM_pathPassesNear(j->points, j->pointCount, ends[0], 20.0f) ||
            AM_pathPassesNear(j->points, j->pointCount, ends[1], 20.0f)) {
            found = j;
            break;
        }
    }
    if (!found) {
        if (examined >= kRaisedListSize) raised.clear();
        return;
    }
    // At 127 entries the list counts as full, as the last place stays empty to mark the end.
    if (raised.size() >= kRaisedListSize - 1) {
        AM_printMessage("last-swapped-list is full. will clear it and return");
        raised.clear();
        return;
    }
    // Recorded before it is raised, so that the nested zLayerChanged call can recognise it.
    raised.append(found);
    // The end of the list paints last, so on top.
    viewMan->removeFromZLayers(found);
    found->invalidateCable();
    found->setInZLayer(true, true);
}
