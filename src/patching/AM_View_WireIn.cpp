// The input jack of a patch cable: creation, binding to its source-selector parameter, finding and
// connecting to the output jack its value names, disconnecting, and its preferences and properties.
#include "patching/AM_View_WireIn.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ValueNameTable.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireKey.h"
#include "patching/AM_WireKeyValueMap.h"
#include "patching/AM_WireLook.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int32_t kWireSelectorTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kWireTextTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
// The numbers 0, 1 and 2 must stay equal to kPortSource, kPortSequence and kPortColourMap, because
// the port handlers below tell the ports apart by those constants.
const AM_ViewPortDescriptor kWireInPorts[3] = {{0, "Wire Param", 1, kWireSelectorTypes},
                                               {1, "WireSeqText", 1, kWireTextTypes},
                                               {2, "WireColourText", 1, kWireTextTypes}};
// The order is that of kColourRing to kColourWire: setWireColour sets colour 3, which is "Wire"
// here.
constexpr char kWireInColours[4][32] = {"Ring", "Inner", "Outer", "Wire"};
constexpr char kWireInGraphics[1][32] = {"WirePlug"};
constexpr const char* kWireSourcePrefix = "Wire@";
// Each table ends with an empty entry.
constexpr char kWeightChoices[6][32] = {"thick", "slim", "line", "hair", "natural", ""};
constexpr char kTransparencyChoices[5][32] = {"solid", "see thru", "x-ray", "ghosted", ""};

// The item takes the choices table by pointer, so the table must outlive it. The count leaves out
// the closing empty entry: 5 for the six rows of kWeightChoices.
AM_ViewPreferenceItem makeWirePreference(const char* name, const char* value, const char (*choices)[32],
                                         int count) {
    AM_ViewPreferenceItem item;
    std::snprintf(item.group, sizeof item.group, "%s", AM_View_WireIn::kTypeName);
    std::snprintf(item.name, sizeof item.name, "%s", name);
    std::snprintf(item.defaultValue, sizeof item.defaultValue, "%s", value);
    item.kind = AM_View_WireIn::kLookPreferenceKind;
    item.scope = AM_ViewPreferenceItem::kScopeControlType;
    item.choices = choices;
    item.choiceCount = count;
    return item;
}

// A float range end as a selector value: NaN is 0, and the ends are held to +-1e9 so every
// difference of two of them fits an int.
int selectorBound(float v) {
    // NaN is unequal to itself, which is what this test detects; converting it to int would be
    // undefined.
    if (!(v == v)) return 0;
    // Clamping comes before the cast because a float outside the int range cannot be converted.
    // The widest span is 2,000,000,000, still below the int limit of 2,147,483,647.
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

const AM_ViewPreferenceItem kWireWeightPreference =
    makeWirePreference("WireWeight", "slim", kWeightChoices, 5);
const AM_ViewPreferenceItem kWireTransparencyPreference =
    makeWirePreference("WireTransparency", "see thru", kTransparencyChoices, 4);

} // namespace

AM_View_WireIn::AM_View_WireIn(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 3, kWireInPorts, 0, nullptr, 4, kWireInColours, 1, kWireInGraphics, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_WireIn>);
    AM_wireInputJackLives(this, true);
}

// Takes the jack out of every place that may still hold its address: the list of live jacks, the
// boss's table, the jacks that have it as boss, the shared gesture state, the cache updater and
// the z-layer list.
AM_View_WireIn::~AM_View_WireIn() {
    AM_wireInputJackLives(this, false);
    // The two texts belong together, so a jack that was bound to just one of them is logged when
    // it goes.
    if (haveColourMapText && !haveSequenceText) AM_printMessage("ALERT! Wire missmatch! 1 - %s", getName());
    if (haveSequenceText && !haveColourMapText) AM_printMessage("ALERT! Wire missmatch! 2 - %s", getName());
    // Nobody may keep pointing at a jack that is gone.
    if (boss && boss != this)
        for (BossEntry& e : boss->bossTable)
            if (e.jack == this) e = BossEntry{};
    // A jack listed here may have taken another boss since, so its pointer is cleared only if it
    // still leads to this one.
    for (BossEntry& e : bossTable)
        if (e.jack && e.jack != this && e.jack->boss == this) e.jack->boss = nullptr;
    if (getLastSourceMenuJack() == this) AM_wireGesture().lastSourceMenuJack = nullptr;
    // The updater is stopped before its jobs are removed: they work on the cache member, which
    // dies with this object.
    stopCacheUpdater();
    AM_WireCacheUpdater::instance().removeJobsOf(&cache);
    if (viewMan) viewMan->removeFromZLayers(this);
}

AM_View_WireIn* AM_View_WireIn::getLastSourceMenuJack() {
    return static_cast<AM_View_WireIn*>(AM_wireGesture().lastSourceMenuJack);
}

// Answers null unless the selector is a modulation source whose maximum is above 10. A range of 0
// to 10 gets no product menu, while 0 to 11 can have one.
const AM_ModulationMenuTexts* AM_View_WireIn::findModulationMenu(const ParameterInfo& info) {
    // Values of a selectable-range selector count the selectable sources, not the engine's list.
    if (!(info.flags & AM_ParamFlag::kModSource) || (info.flags & AM_ParamFlag::kRangeSelectable) ||
        info.maxValue <= 10.0f)
        return nullptr;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    const AM_NameTableEntry* entry =
        manager ? manager->findControlDefault("ModulationMenu") : AM_findNameTableEntry("ModulationMenu", "");
    return entry ? static_cast<const AM_ModulationMenuTexts*>(entry->payload) : nullptr;
}

// The answer is 0 when there is no selector or no interface. A module without a record still gives
// a hash, made with an empty module name.
uint32_t AM_View_WireIn::keyHash() const {
    const ParameterInfo* p = ports[kPortSource].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (!p || !vi) return 0;
    const AM_ViewModuleRecord* module = vi->getModuleRecord(p->moduleIndex);
    return AM_wireKeyHash(p->shortName, module ? module->shortName : "");
}

// For the source port, the range and the value names are prepared before the base class binds the
// parameter. The text ports are set up after it, once the binding is known to have succeeded.
void AM_View_WireIn::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == kPortSource && info && info->kind() == AM_ParamKind::kInteger) {
        valueNames.clear();
        selectorMin = selectorBound(info->minValue);
        selectorMax = selectorBound(info->maxValue);
        selectorDefault = selectorBound(info->defaultValue);
        menuTable = findModulationMenu(*info);
        // Names only for a range the shared table bound allows; a wider one shows no names.
        const int32_t count = AM_ValueNameTable::entriesFor(info->minValue, info->maxValue);
        AM_View_Interface* vi = getViewInterface();
        for (int32_t i = 0; vi && i < count; ++i) {
            char text[AM_ValueNameTable::kEntrySize] = {};
            // Entry i of valueNames stands for the value selectorMin + i. With a minimum of 1, the
            // value 3 is found at index 2; wantedSourceName and readProperty count on this offset.
            const float value = static_cast<float>(selectorMin + i);
            vi->formatParameterValue(static_cast<int32_t>(info->ParamID), &value, text, sizeof text);
            valueNames.emplace_back(text);
        }
    }
    AM_ViewControl::connectParameterPort(port, info);
    // Goes on only for the two text ports, and only if the base class really stored this parameter
    // on the port.
    if (!info || port < kPortSequence || port > kPortColourMap || ports[port].parameter != info) return;
    // The parameter's maximum serves as the text's capacity and is held to at least 1. cutText
    // keeps one character less, so a maximum of 4096 admits 4095 characters.
    const std::size_t capacity = static_cast<std::size_t>(std::max(1.0f, info->maxValue));
    if (port == kPortSequence) {
        sequenceCapacity = capacity;
        sequenceText.clear();
        haveSequenceText = true;
        setWantsTimer(true);
    } else {
        AM_printMessage("wireColourMap initialized");
        colourMap = std::make_unique<AM_WireKeyValueMap>(128);
        colourMapCapacity = capacity;
        colourMapText.clear();
        haveColourMapText = true;
    }
}

// Gives an empty string for a value outside the range or without a name, as when the range was too
// wide for names; findSourceJack then answers null without searching.
std::string AM_View_WireIn::wantedSourceName(int value) const {
    if (value < selectorMin || value > selectorMax ||
        static_cast<std::size_t>(value - selectorMin) >= valueNames.size())
        return {};
    return kWireSourcePrefix + valueNames[static_cast<std::size_t>(value - selectorMin)];
}

// Searches the whole view tree from the root by instance name. An object that has the name but is
// not an output jack also gives null, through the dynamic_cast.
AM_View_WireOut* AM_View_WireIn::findSourceJack(int value) const {
    const std::string wanted = wantedSourceName(value);
    if (wanted.empty() || !viewMan) return nullptr;
    return dynamic_cast<AM_View_WireOut*>(
        AM_GuiObject::findDescendantByName(viewMan->getRootControl(), wanted.c_str()));
}

namespace {

// A text port's value, cut to capacity - 1 characters.
std::string cutText(const void* value, std::size_t capacity) {
    if (!value) return {};
    const char* text = static_cast<const char*>(value);
    // A capacity of 0 must not be reduced by one, since the unsigned result would wrap to a huge
    // limit. strnlen reads no further than the limit, so a longer text is simply cut.
    const std::size_t limit = capacity > 0 ? capacity - 1 : 0;
    return std::string(text, strnlen(text, limit));
}

} // namespace

// A new source value moves the cable at once. A new text is stored first and then acted on only if
// it was changed from outside or a gesture is running.
void AM_View_WireIn::setPortValue(int32_t n, const void* value) {
    AM_ViewControl::setPortValue(n, value);
    const bool gesture = AM_wireGesture().active;
    if (n == kPortSource) {
        if (!value) return;
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // Adding 0.5 before the truncation rounds to the nearest value, so 2.9996 selects source 3
        // and not 2.
        connectTo(static_cast<int>(v + 0.5f));
    } else if (n == kPortSequence && haveSequenceText) {
        std::string text = cutText(value, sequenceCapacity);
        // The engine's echo of what the boss wrote changes nothing.
        const bool same = text == sequenceText && !text.empty();
        sequenceText = std::move(text);
        // While the texts are being written, the new one is kept but starts nothing. During a
        // gesture even an unchanged sequence goes on to the orphan check; an empty sequence does
        // not count as unchanged.
        if (AM_wireGesture().writingTexts || (same && !gesture)) return;
        if (sequenceText.empty()) AM_printMessage("empty wire sequence set");
        if (gesture)
            removeOrphanWires();
        else
            resequencePending = true;
    } else if (n == kPortColourMap && haveColourMapText) {
        std::string text = cutText(value, colourMapCapacity);
        const bool same = text == colourMapText;
        colourMapText = std::move(text);
        // An empty text replaces the stored one but leaves the parsed map as it was.
        if (colourMapText.empty() || same || AM_wireGesture().writingTexts) return;
        for (const BossEntry& e : bossTable)
            if (e.jack) AM_WireCacheUpdater::instance().removeQueuedJobsOf(&e.jack->cache);
        if (colourMap) colourMap->parse(colourMapText);
        if (!gesture) resequencePending = true;
    }
}

// Stores the value and looks up its output jack, then brings path, colour and z-layer into line.
// The jack may not be found: a value other than 0 then sets sourceUnresolved, and the cable is
// treated as absent.
void AM_View_WireIn::connectTo(int value) {
    sourceValue = value;
    sourceJack = findSourceJack(value);
    sourceUnresolved = !sourceJack && value != 0;
    // Invalidated here while the old path still stands and again at the end with the new one, so
    // that both areas are redrawn.
    invalidateCable();
    if (AM_wireLook().weight == kWireNatural && setUpDone) startCacheUpdater();
    updateCablePath(true);
    if (value != 0 && sourceJack) {
        if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) {
            setWireColour(c);
            // A chained cable starts at another input jack, so it leaves the output jack's colour
            // alone.
            if (!upstreamJack) sourceJack->setWireColour(c);
        }
        setInZLayer(true, false);
    } else {
        setInZLayer(false, false);
        upstreamJack = nullptr;
    }
    invalidateCable();
}

// Does nothing without a bound selector. The undo entry is made before the write, while the port
// still has its old value.
void AM_View_WireIn::writeSource(int value, bool withUndo) {
    if (!ports[kPortSource].parameter) return;
    if (withUndo && viewMan)
        viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, kPortSource, this));
    const float v = static_cast<float>(value);
    setPortValueFromNormalized(kPortSource, &v);
    // The engine echoes the value back later; the cable follows now.
    if (sourceValue != value) connectTo(value);
}

// The jack pointers are cleared here because writeSource skips connectTo when the value is already
// 0. The null colour at the end makes the boss handle the removal of this cable's colour.
void AM_View_WireIn::disconnect(bool withUndo) {
    sourceJack = nullptr;
    upstreamJack = nullptr;
    writeSource(0, withUndo);
    applyWireColour(nullptr);
}

void AM_View_WireIn::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && std::strcmp(propertyName, "WireUp!") == 0) {
        if (value && std::strlen(value) >= 5) {
            // Skips the five characters of "Wire@": "Wire@Env" looks for the value name "Env". If
            // that is entry 3 and selectorMin is 0, value 3 is written, with undo. With duplicate
            // names the first one wins.
            const char* wanted = value + 5;
            for (std::size_t i = 0; i < valueNames.size(); ++i) {
                if (valueNames[i] == wanted) {
                    writeSource(selectorMin + static_cast<int>(i), true);
                    break;
                }
            }
        }
        // The boss rewrites the texts even if no name matched and the source stayed the same.
        if (boss) boss->writeWireSequence(this);
        return;
    }
    if (propertyName && std::strcmp(propertyName, "WireColor") == 0) {
        applyWireColour(value);
        return;
    }
    AM_ViewControl::readProperty(propertyName, id, value);
}

void AM_View_WireIn::applyWireColourIndex(int index) {
    // Twelve bytes hold the longest int, "-2147483648", with its terminator.
    char text[12];
    std::snprintf(text, sizeof text, "%d", index);
    applyWireColour(text);
}

// A null text means that the colour is removed, which is left to the boss. Any other text is read
// as a number, shown on the cable and, once set-up is done, stored by the boss. A jack without a
// boss starts an election instead.
void AM_View_WireIn::applyWireColour(const char* text) {
    if (!text) {
        if (boss)
            boss->notifyBossAboutWireColourRemoval(this);
        else
            AM_printMessage("ALERT! %s inValue is NULL for %s", getName(), "WireColor");
        return;
    }
    // Brings the number into 0 to 5: "8" gives 2, "-7" gives 1, and a text that is not a number
    // gives 0.
    colourIndex = std::abs(std::atoi(text)) % 6;
    if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) {
        setWireColour(c);
        if (sourceJack && !upstreamJack) sourceJack->setWireColour(c);
    }
    if (AM_wireLook().weight == kWireNatural && setUpDone) startCacheUpdater();
    invalidateCable();
    if (!boss)
        electBoss();
    else if (setUpDone)
        boss->storeWireColour(this);
}

void AM_View_WireIn::nextWireColour() {
    colourIndex = AM_nextWireColourIndex();
    const AM_WireKeyValueMap* map = boss ? boss->colourMap.get() : colourMap.get();
    // Until set-up is done, a colour already saved under this jack's key takes precedence over the
    // next one in turn. The boss's map is asked first, and the jack's own if it has no boss.
    if (!setUpDone && map && map->count(key)) colourIndex = std::abs(std::atoi(map->get(key).c_str())) % 6;
    // With a source the colour goes through applyWireColourIndex and so can reach the boss's
    // store. Without one it is just shown on this jack.
    if (sourceJack) {
        if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) sourceJack->setWireColour(c);
        applyWireColourIndex(colourIndex);
    } else if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) {
        setWireColour(c);
    }
}

void AM_View_WireIn::readLookPreferences() {
    if (!viewMan) return;
    // The look is shared by the jacks, so reading the preferences through one of them changes it
    // for the others too. The position of the name becomes the stored value; an unknown name
    // leaves the earlier setting.
    AM_WireLook& look = AM_wireLook();
    if (const char* w = viewMan->readPreference(kTypeName, "WireWeight", kLookPreferenceKind))
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(w, kAM_WireWeightNames[i]) == 0) look.weight = i;
    if (const char* t = viewMan->readPreference(kTypeName, "WireTransparency", kLookPreferenceKind))
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(t, kAM_WireTransparencyNames[i]) == 0) look.transparency = i;
}

void AM_View_WireIn::listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) {
    // The list receives pointers to constants that live as long as the program, so whoever takes
    // it must not delete them.
    list.push_back(&kWireWeightPreference);
    list.push_back(&kWireTransparencyPreference);
}

bool AM_View_WireIn::isListeningToPreference(const char* preference) const {
    return preference &&
           (std::strcmp(preference, "WireWeight") == 0 || std::strcmp(preference, "WireTransparency") == 0);
}

int AM_View_WireIn::listProperties(AM_ViewProperty* out, int capacity) {
    // The properties point straight into the shared shading, so editing them on one jack alters
    // the shading used for the others.
    AM_WireShading& s = AM_wireLook().shading;
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeFloat("AmbientLightOffset", &s.ambientLightOffset, 0, 1, 0.05f, 0.01f),
        AM_ViewProperty::makeFloat("Roundness", &s.roundness, 0, 1, 0.35f, 0.01f),
        AM_ViewProperty::makeFloat("LightNShadow", &s.lightNShadow, 0, 1, 0.35f, 0.01f),
        AM_ViewProperty::makeFloat("HighLight", &s.highLight, 0, 1, 0.18f, 0.01f)};
    // At most capacity entries are written, and the answer is the number written: a capacity of 2
    // yields the first two.
    const int n = std::min(capacity, 4);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}
