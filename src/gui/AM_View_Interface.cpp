// Set-up, parameter routing both ways, the connection table, lookups by name and locks.
#include "gui/AM_View_Interface.h"

#include "engine/AM_IEditorEngine.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "params/AM_IParameterProvider.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Stands between the engine's parameters and the controls bound to them, using a flat table that
// gives each parameter a fixed row of port slots. setViewMan sizes that table, dropping earlier
// bindings, and looks up a few special parameters, so it has to run before connect. A value set by
// a control enters through view_setParameter, which passes it to extern_setParameter, the same
// entry that engine values use; from there it reaches the bound ports. showMovedValues catches up
// on values that changed without such a call, guided by change stamps and a record of what was
// last shown.
const char* const AM_View_Interface::kCategoryNames[16] = {
    "AudioMan",    "AudioObject", "AudioCircuit", "AudioMetaProcess", "AudioModulator", "AudioMixer",
    "AudioEffect", "AudioProxy",  "ViewMan",      "ViewObject",       "ViewControl",    "ViewGraphic",
    "ViewColour",  "ViewSurface", "ViewFilter",   "ViewSceneObject"};

AM_View_Interface::AM_View_Interface() = default;

AM_View_Interface::~AM_View_Interface() {
    // Ports never outlive their controls; the table is dropped first so nothing reaches them.
    connections.clear();
    modulatorNames.clear();
    matrixCache.reset();
    firstParameter.clear();
    modules.clear();
    presetLists.clear();
}

// ---------------------------------------------------------------- engine access

ParameterInfo* AM_View_Interface::getParameterInfo(std::int32_t index, bool automatableOnly) {
    AM_IEditorEngine* engine = getEngine();
    if (!engine) return nullptr;
    // With automatableOnly the index counts automatable parameters, and the engine turns it into
    // the parameter's id before the lookup.
    const std::int32_t id = automatableOnly ? engine->getInternalIndex(index) : index;
    AM_ParaMan* manager = engine->getParameterManager();
    return manager ? manager->getInfoForEdit(id) : nullptr;
}

std::int32_t AM_View_Interface::getNumParameters(bool automatableOnly) {
    AM_IEditorEngine* engine = getEngine();
    if (!engine) {
        std::printf("AM_View_Interface::getNumParameters() failed...\n");
        return 0;
    }
    return engine->getParameterProvider()->getNumParameters(automatableOnly);
}

std::int32_t AM_View_Interface::getNumParametersDefault() {
    return getNumParameters(false);
}

std::int32_t AM_View_Interface::getNumModules() {
    AM_IEditorEngine* engine = getEngine();
    // Without an engine the stored moduleCount answers instead, so module lookups can still work.
    return engine ? engine->getParameterProvider()->getNumModules() : moduleCount;
}

const void* AM_View_Interface::getParameterValue(std::int32_t id) {
    (void)id;
    // This implementation holds no values. Callers cope with nullptr: getParameterFloat gives 0,
    // formatParameterValue writes "void" and extern_setParameter logs and drops the call.
    return nullptr;
}

// Copies sizeof(float) bytes whatever the parameter's type, so the id must belong to a value at
// least that long. Callers here test isNumeric first or use a known numeric id.
float AM_View_Interface::getParameterFloat(std::int32_t id) {
    const void* value = getParameterValue(id);
    if (!value) return 0.0f;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// ---------------------------------------------------------------- modules

const AM_ViewModuleRecord* AM_View_Interface::findModuleByName(const char* name) {
    if (modules.empty() || !name) return nullptr;
    for (const AM_ViewModuleRecord& record : modules)
        if (record.matchesShortName(name)) return &record;
    return nullptr;
}

// Matches the number stored in the record, not its position, so the list may be in any order or
// have gaps.
const AM_ViewModuleRecord* AM_View_Interface::getModuleRecord(std::int32_t number) {
    for (const AM_ViewModuleRecord& record : modules)
        if (record.moduleNumber == number) return &record;
    return nullptr;
}

// ---------------------------------------------------------------- set-up

void AM_View_Interface::setViewMan(AM_IViewInterfaceHost* manager) {
    viewMan = manager;
    comQueueId = -1;
    const std::int32_t n = getNumParametersDefault();
    // Every row has CONNECTIONS_PER_PARAMETER slots, all empty now; ports bound before this call
    // have to be connected again. A negative parameter count gives an empty table.
    connections.assign(static_cast<std::size_t>(std::max(0, n)) * CONNECTIONS_PER_PARAMETER, nullptr);

    // Walking down leaves every module with its lowest parameter index.
    firstParameter.assign(static_cast<std::size_t>(std::max(0, getNumModules())), -1);
    metaParameterCount = 0;
    // If module 2 owns parameters 5, 6 and 7, its entry is written as 7, then 6, then 5. The table
    // must be complete before the findParameterByName calls below, which start their search from
    // it; a module without parameters keeps -1.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        const ParameterInfo* info = getParameterInfo(i, false);
        if (!info) continue;
        if (info->moduleIndex >= 0 && info->moduleIndex < static_cast<std::int32_t>(firstParameter.size()))
            firstParameter[static_cast<std::size_t>(info->moduleIndex)] = i;
        if (info->kind() == AM_ParamKind::kMeta) ++metaParameterCount;
    }

    metaTargetCount = 0;
    if (metaParameterCount > 0) {
        char name[16];
        // Counts upwards and stops at the first gap: with MT11 and MT12 present and MT13 absent
        // the count is 2, even if a later name exists.
        while (metaTargetCount < kMaxMetaTargets) {
            std::snprintf(name, sizeof name, "MT1%d", metaTargetCount + 1);
            if (!findParameterByName("PCore", name)) break;
            ++metaTargetCount;
        }
    }

    // A parameter the engine does not have gets -1. The users of these ids test for that, so the
    // feature behind a missing parameter stays off.
    auto idOf = [this](const char* name) -> std::int32_t {
        const ParameterInfo* info = findParameterByName("PCore", name);
        return info ? static_cast<std::int32_t>(info->ParamID) : -1;
    };
    usageIds[0] = idOf("ModU1");
    usageIds[1] = idOf("ModU2");
    ledId = idOf("LED");
    if (ledId >= 0) AM_printMessage("LEDParam %d", ledId);
    pageId = idOf("PAGE");
    if (pageId >= 0) AM_printMessage("PAGEParam %d", pageId);
    pagesOnId = idOf("PagesOn");
    if (pagesOnId >= 0) AM_printMessage("PagesOn %d", pagesOnId);
}

// ---------------------------------------------------------------- id resolution

std::int32_t AM_View_Interface::getParameterIdSafe(std::int32_t index, bool automatable) {
    if (index < 0) {
        AM_printMessage("AM_View_Interface::getParameterIdSafe with paramID %d", index);
        return -1;
    }
    std::int32_t id = index;
    // An automatable index is a position in a table of ids: with the table 4, 7, 9, index 2 gives
    // id 9. Without automatable the index already is the id.
    if (automatable) {
        if (automatableTable.empty()) {
            AM_printMessage("AM_View_Interface::getParameterIdSafe no automatable table available!");
            return -1;
        }
        // Checked against both the count and the real table size, since the two are kept
        // separately and the read below must stay inside the table.
        if (index >= automatableCount || index >= static_cast<std::int32_t>(automatableTable.size())) {
            AM_printMessage("AM_View_Interface::getParameterIdSafe with numAutomatable paramID %d (>=%d)",
                            index, automatableCount);
            return -1;
        }
        id = automatableTable[static_cast<std::size_t>(index)];
        if (id < 0) {
            AM_printMessage(
                "AM_View_Interface::getParameterIdSafe with paramID %d after resolving to automatable ID",
                id);
            return id;
        }
    }
    // Applies to both routes, so an id taken from the table must also lie below the present
    // parameter count.
    if (id >= getNumParametersDefault()) {
        AM_printMessage("AM_View_Interface::getParameterIdSafe with excessive paramID %d", id);
        return -1;
    }
    return id;
}

// ---------------------------------------------------------------- GUI to engine

void AM_View_Interface::view_setParameter(std::int32_t id, const void* value) {
    // Looked up ahead of the call below; nullptr for an unknown id, which only leaves out the
    // browser refresh.
    const ParameterInfo* info = getParameterInfo(id, false);
    extern_setParameter(id, value, false);
    // Only the port in slot 0 has its control's value text updated here; the ports as a whole get
    // the value through extern_setParameter.
    if (AM_ViewPort* first = getConnection(id, 0); first && first->owner && first->descriptor)
        first->owner->updateValueString(first->descriptor->index, value);
    if (info && (info->flags & AM_ParamFlag::kRefreshesBrowser) && viewMan) {
        AM_IModulePresetList* list = findPresetList("Presets");
        const char* suffix = list ? list->getCurrentSuffix() : "";
        AM_printMessage("AM_View_Interface::view_setParameter 1 currentSuffix %s", suffix ? suffix : "");
        viewMan->requestFullRefresh();
        // Read again because the refresh may have changed the list's suffix; the two log lines
        // show it before and after.
        suffix = list ? list->getCurrentSuffix() : "";
        AM_printMessage("AM_View_Interface::view_setParameter 2 currentSuffix %s", suffix ? suffix : "");
    }
}

// ---------------------------------------------------------------- engine or host to GUI

std::int32_t AM_View_Interface::collectConnectedPorts(std::int32_t index, bool automatable,
                                                      AM_ViewPort** out) {
    // Fills out with the usable ports of one parameter and returns how many. out must have room
    // for CONNECTIONS_PER_PARAMETER pointers; entries past the returned count are not written.
    const std::int32_t id = getParameterIdSafe(index, automatable);
    if (id < 0) {
        AM_printMessage("AM_View_Interface::getConnectedControls didn't successfully resolve paramID %d",
                        index);
        return 0;
    }
    if (!viewMan || viewMan->isAboutToBeDeleted()) {
        AM_printMessage("AM_View_Interface::getConnectedControls: cannot set parameter because ViewMan is "
                        "null or about do be deleted!");
        return 0;
    }
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < CONNECTIONS_PER_PARAMETER; ++k) {
        AM_ViewPort* port = getConnection(id, k);
        // Disconnecting a port leaves a hole in its row, so an empty slot does not mean the end of
        // it.
        if (!port) continue;
        // A port lacking its owner or descriptor ends the walk: the ports found before it are
        // still returned, those after it are not.
        if (!port->owner || !port->descriptor) break;
        out[n++] = port;
    }
    return n;
}

// Shows one value on the controls bound to a parameter: resolve the id, ask for a modulation
// update if it matters there, switch the page or feed the indicator, hand the value to the ports,
// then remember it as shown. A missing or dying view manager ends the call silently; a null value
// or an unresolvable id is logged and dropped.
void AM_View_Interface::extern_setParameter(std::int32_t index, const void* value, bool automatable) {
    if (!viewMan || viewMan->isAboutToBeDeleted()) return;
    if (!value) {
        AM_printMessage("AM_View_Interface::extern_setParameter with NULL value");
        return;
    }
    const std::int32_t id = getParameterIdSafe(index, automatable);
    if (id < 0) {
        AM_printMessage("AM_View_Interface::extern_setParameter didn't successfully resolve paramID %d",
                        index);
        return;
    }
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!info) {
        AM_printMessage("AM_View_Interface::extern_setParameter with inParamInfo NULL %d", id);
        return;
    }
    if (isModulationRelevant(info)) viewMan->requestModulationUpdate(false);
    // The page and indicator values are copied first: value may point into the buffer that
    // getParameterValue refills, and the page switch and each bound port (the pane, the tabs) read
    // other values before the next port reads this one. Other values may be shorter blocks.
    float number = 0.0f;
    if (id == pageId || id == ledId) {
        std::memcpy(&number, value, sizeof number);
        value = &number;
    }
    selectPage(id, value);

    // The ports are collected after selectPage, so they reflect the table as the page switch left
    // it. The array is a copy, and a port that changes the table while it takes the value does not
    // disturb the loop.
    AM_ViewPort* ports[CONNECTIONS_PER_PARAMETER];
    const std::int32_t n = collectConnectedPorts(index, automatable, ports);
    for (std::int32_t k = 0; k < n; ++k)
        ports[k]->owner->setPortValue(ports[k]->descriptor->index, value);
    // What the controls show now is what the sweep compares with. Read back, not from value: a
    // caller may hand in a block shorter than a float.
    if (watchesValues && AM_ShownValues::isNumeric(*info)) shownValues.remember(id, getParameterFloat(id));
}

// Compares a number describing the engine's values with the caller's stamp, then stores the new
// number there. Only inequality counts, so a counter that wraps round does no harm. Each caller
// needs its own stamp and must keep to one setting of withBlocks, because the two settings produce
// different numbers.
bool AM_View_Interface::valuesMovedSince(std::uint64_t& stamp, bool withBlocks) {
    const AM_IEditorEngine* engine = watchesValues ? getEngine() : nullptr;
    const AM_ParaMan* table = engine ? engine->getParameterManager() : nullptr;
    // Used when values are not watched or the engine or its table is absent: each call gets a
    // fresh number, so repeated calls report movement and the caller does its work every time.
    std::uint64_t now = ++unstampedReads;
    if (table) {
        // Cut to 32 bits so that it cannot spill into the block count in the upper half. 10 engine
        // changes and 2 local ones give 12; with 3 blocks the stamp is 3 in the upper half and 12
        // in the lower.
        now = static_cast<std::uint32_t>(table->getValueChangeCount() + localValueChanges);
        if (withBlocks) now |= static_cast<std::uint64_t>(table->getBlockCount()) << 32;
    }
    const bool moved = now != stamp;
    stamp = now;
    return moved;
}

// Brings the controls up to date with values that moved without a call to extern_setParameter. The
// movement test stands before the stale test on purpose: it refreshes the stamp, and with the
// order reversed a stale record would skip that and cause a needless sweep next time.
std::int32_t AM_View_Interface::showMovedValues() {
    if (!watchesValues || !viewMan || viewMan->isAboutToBeDeleted()) return 0;
    // Taken before the reads: a change made during the sweep moves it again for the next one.
    if (!valuesMovedSince(sweptStamp, false) && !shownValues.isStale()) return 0;
    auto read = [this](std::int32_t id) { return getParameterFloat(id); };
    if (shownValues.isStale()) {
        // Only numeric parameters with at least one bound port are worth watching; blocks cannot
        // be compared as one float.
        std::vector<std::int32_t> ids;
        const std::int32_t n = getNumParametersDefault();
        for (std::int32_t i = 0; i < n; ++i) {
            const ParameterInfo* info = getParameterInfo(i, false);
            if (info && AM_ShownValues::isNumeric(*info) && isParameterConnected(i)) ids.push_back(i);
        }
        shownValues.rebuild(ids, n, read, [this](std::int32_t id) { return wantsValueNow(id); });
    }
    // Going through extern_setParameter gives a swept value the same treatment as any other,
    // including the page switch and the note of what is now shown.
    return shownValues.sweep(read, [this](std::int32_t id, float v) { extern_setParameter(id, &v, false); });
}

// True as soon as one bound port needs the value at once; a port without an owner counts as
// needing it. A parameter with no ports gives false.
bool AM_View_Interface::wantsValueNow(std::int32_t id) const {
    for (std::int32_t k = 0; k < CONNECTIONS_PER_PARAMETER; ++k) {
        const AM_ViewPort* port = getConnection(id, k);
        // A port other controls listen to passes the value on, shown or not.
        if (port && (!port->owner || port->listenerCount != 0 || port->owner->wantsValuesNow())) return true;
    }
    return false;
}

void AM_View_Interface::portShownChanged(std::int32_t id, bool shown) {
    if (!watchesValues) return;
    // Done for hiding as well as showing, since wantsValueNow depends on what is visible and its
    // answers are gathered again only when the record is rebuilt.
    shownValues.invalidate();
    // The page and the indicator switch pages: the tick's sweep shows them, never a page being shown.
    if (!shown || id == pageId || id == ledId || !viewMan || viewMan->isAboutToBeDeleted()) return;
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!info || !AM_ShownValues::isNumeric(*info)) return;
    const float now = getParameterFloat(id);
    // A control coming into view may have missed changes while hidden. It is brought up to date
    // now rather than at the next sweep, but only when the value differs from the one last shown.
    if (shownValues.differs(id, now)) extern_setParameter(id, &now, false);
}

// ---------------------------------------------------------------- pages and indicator

void AM_View_Interface::selectPage(std::int32_t id, const void* value) {
    // Only the indicator and page parameters are numbers; any other value may be a short block.
    if (!viewMan || !value || id < 0 || (id != ledId && id != pageId)) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    if (id == ledId) {
        viewMan->forwardIndicatorValue(v);
        return;
    }
    if (id != pageId) return;
    // If the engine has a PagesOn parameter, pages switch only while it is exactly 1. Without one
    // pagesOnId is -1 and switching is always allowed.
    if (pagesOnId >= 0 && getParameterFloat(pagesOnId) != 1.0f) return;
    char name[32];
    // The fraction is cut off, not rounded: both 2.0 and 2.9 select "#page2".
    std::snprintf(name, sizeof name, "#page%d", static_cast<int>(v));
    AM_printMessage("touch selecting page '%s'", name);
    viewMan->showPage(name);
}

// Takes the route of a control's change, so the ports bound to the page parameter see the new
// number too. When there is no such parameter, pageId is -1 and getParameterIdSafe rejects it, so
// no page is shown.
void AM_View_Interface::selectPageByNumber(std::int32_t n) {
    const float v = static_cast<float>(n);
    view_setParameter(pageId, &v);
}

// ---------------------------------------------------------------- connections

AM_ViewPort* AM_View_Interface::getConnection(std::int32_t id, std::int32_t slot) const {
    if (id < 0 || slot < 0 || slot >= CONNECTIONS_PER_PARAMETER) return nullptr;
    // Rows lie one after another: if a row had 8 slots, id 3 and slot 2 would be at 3 * 8 + 2 =
    // 26. The size test below also covers the empty table before setViewMan, which yields nullptr.
    const std::size_t at =
        static_cast<std::size_t>(id) * CONNECTIONS_PER_PARAMETER + static_cast<std::size_t>(slot);
    return at < connections.size() ? connections[at] : nullptr;
}

// Clears at most one slot. That is enough because connect takes a port out of a row before putting
// it in, so a row never lists the same port twice.
void AM_View_Interface::removeFromSlots(AM_ViewPort* port, std::int32_t id) {
    if (id < 0) return;
    const std::size_t base = static_cast<std::size_t>(id) * CONNECTIONS_PER_PARAMETER;
    if (base + CONNECTIONS_PER_PARAMETER > connections.size()) return;
    for (std::size_t k = 0; k < CONNECTIONS_PER_PARAMETER; ++k)
        if (connections[base + k] == port) {
            connections[base + k] = nullptr;
            return;
        }
}

// Moves a port to the row of parameterId, or only takes it out when connectIt is false. The old
// row is found through port->parameter, which is not changed here, so the caller must leave it on
// the old parameter until this returns. Disconnecting succeeds even if the port was in no slot.
bool AM_View_Interface::connect(AM_ViewPort* port, std::int32_t parameterId, bool connectIt) {
    if (!port) return false;
    shownValues.invalidate();
    if (port->parameter) removeFromSlots(port, static_cast<std::int32_t>(port->parameter->ParamID));
    if (!connectIt) return true;
    // A negative id wraps to a huge number here, but the test for it comes first below, so that
    // base is never used.
    const std::size_t base = static_cast<std::size_t>(parameterId) * CONNECTIONS_PER_PARAMETER;
    if (parameterId < 0 || base + CONNECTIONS_PER_PARAMETER > connections.size()) {
        AM_printMessage("Error: AM_View_Interface::connect, parameter %d out of range", parameterId);
        return false;
    }
    removeFromSlots(port, parameterId);
    // The first free slot is taken, including one left by an earlier disconnect, so slot order
    // need not be the order of connecting.
    for (std::size_t k = 0; k < CONNECTIONS_PER_PARAMETER; ++k)
        if (!connections[base + k]) {
            connections[base + k] = port;
            return true;
        }
    const ParameterInfo* info = getParameterInfo(parameterId, false);
    AM_printMessage("Error: AM_View_Interface::connect, no empty slot found to connect parameter. param: %s",
                    info ? info->longName : "");
    // The port has already left its old row by now, so after a failure it is bound to nothing.
    return false;
}

bool AM_View_Interface::isParameterConnected(std::int32_t id) const {
    for (std::int32_t k = 0; k < CONNECTIONS_PER_PARAMETER; ++k)
        if (getConnection(id, k)) return true;
    return false;
}

void AM_View_Interface::reportUnconnectedParameters() {
    // One line per editor: the first names and how many there are in all.
    constexpr std::int32_t kNamed = 8;
    std::string names;
    std::int32_t missing = 0;
    const std::int32_t n = getNumParametersDefault();
    for (std::int32_t i = 0; i < n; ++i) {
        const ParameterInfo* info = getParameterInfo(i, false);
        if (!info || !(info->flags & AM_ParamFlag::kAutomatable) || isParameterConnected(i)) continue;
        // Counting goes on after the names stop: with 10 unconnected parameters the line has 8
        // names, then ", ..." and "(10 in all)".
        if (missing++ >= kNamed) continue;
        const AM_ViewModuleRecord* module = getModuleRecord(info->moduleIndex);
        if (!names.empty()) names += ", ";
        // Bounded by the field's size, so a name that fills its field without a terminator is not
        // read past its end.
        if (module) names.append(module->shortName, strnlen(module->shortName, sizeof module->shortName));
        names += ':';
        names.append(info->shortName, strnlen(info->shortName, sizeof info->shortName));
    }
    if (missing == 0) return;
    if (missing > kNamed) names += ", ...";
    AM_printMessage("WARNING: Automatable Parameter w/o UI Control: %s (%d in all)", names.c_str(),
                    static_cast<int>(missing));
}

// ---------------------------------------------------------------- lookups

bool AM_View_Interface::complexUpdateWaiting() {
    AM_IEditorEngine* engine = getEngine();
    AM_ParaMan* table = engine ? engine->getParameterManager() : nullptr;
    // No engine or no table counts as waiting, so callers must expect true while nothing is
    // attached.
    return !table || table->complexUpdateWaiting();
}

// Finds a parameter by the short names of its module and itself. It relies on the firstParameter
// table that setViewMan builds; before that, or for a module without parameters, it returns
// nullptr.
ParameterInfo* AM_View_Interface::findParameterByName(const char* moduleName, const char* parameterName) {
    if (!moduleName || !parameterName) return nullptr;
    const std::int32_t modulesHere = getNumModules();
    const AM_ViewModuleRecord* module = nullptr;
    // Goes by module number, so if two modules share a short name the lower number wins, whatever
    // the order of the list.
    for (std::int32_t m = 0; m < modulesHere && !module; ++m) {
        const AM_ViewModuleRecord* record = getModuleRecord(m);
        if (record && record->matchesShortName(moduleName)) module = record;
    }
    if (!module || module->moduleNumber < 0 ||
        module->moduleNumber >= static_cast<std::int32_t>(firstParameter.size()))
        return nullptr;
    const std::int32_t first = firstParameter[static_cast<std::size_t>(module->moduleNumber)];
    if (first < 0) return nullptr;
    // The search wraps and visits each index once: with 10 parameters and a first index of 7 it
    // goes 7, 8, 9, 0 and on to 6. A name that does not exist costs the full round.
    const std::int32_t n = getNumParametersDefault();
    // Starts at the module's first parameter: the match is usually a few records away.
    for (std::int32_t visited = 0, i = first; visited < n; ++visited, i = i + 1 < n ? i + 1 : 0) {
        ParameterInfo* info = getParameterInfo(i, false);
        // The walk runs on into other modules' parameters, which may use the same short name, so
        // the module is compared as well.
        if (info && info->moduleIndex == module->moduleNumber && info->matchesShortName(parameterName))
            return info;
    }
    return nullptr;
}

// ---------------------------------------------------------------- refresh and value text

void AM_View_Interface::refreshModuleParameters(std::int32_t moduleNumber) {
    const std::int32_t n = getNumParametersDefault();
    for (std::int32_t i = 0; i < n; ++i) {
        const ParameterInfo* info = getParameterInfo(i, false);
        // A moduleNumber of -1 refreshes all modules.
        if (!info || (moduleNumber != -1 && info->moduleIndex != moduleNumber)) continue;
        // Left out are float blocks, meters, internal parameters and those with no bound port,
        // which would have nothing to show.
        if (info->type == AM_ParamKind::kComplexFloatBlock || info->kind() == AM_ParamKind::kMeter ||
            (info->flags & AM_ParamFlag::kInternal) || !isParameterConnected(i))
            continue;
        // The page is the editor's own: a refresh after a preset load keeps the page the user is on.
        if (i == pageId || getParameterIdSafe(i, false) == pageId) continue;
        extern_setParameter(i, getParameterValue(i), false);
    }
}

// Writes a value as text, taking the current one when value is nullptr. Meta and meter parameters
// get two decimals, so 0.5 becomes "0.50"; other kinds, and ids without a record, are cut to a
// whole number, so 2.7 becomes "2". A value passed in must be at least a float long.
void AM_View_Interface::formatParameterValue(std::int32_t id, const void* value, char* out,
                                             std::size_t outSize) {
    if (!out || outSize == 0) return;
    if (!value) value = getParameterValue(id);
    if (!value) {
        std::snprintf(out, outSize, "void");
        return;
    }
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    const ParameterInfo* info = getParameterInfo(id, false);
    const std::uint32_t kind = info ? info->kind() : AM_ParamKind::kInteger;
    if (kind == AM_ParamKind::kMeta || kind == AM_ParamKind::kMeter)
        std::snprintf(out, outSize, "%.2f", static_cast<double>(v));
    else
        std::snprintf(out, outSize, "%d", static_cast<int>(v));
}

void AM_View_Interface::setStringParameter(const ParameterInfo* record, const char* text) {
    if (!record) return;
    // For a text parameter maxValue is the size of its buffer in bytes, terminator included.
    const std::int32_t size = static_cast<std::int32_t>(record->maxValue);
    if (size <= 0) return;
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    // Copying one byte less than the zero-filled buffer holds keeps the last byte as terminator:
    // with size 8, "Long name" is sent as "Long na". A null text sends an empty string.
    if (text) std::strncpy(buffer.data(), text, buffer.size() - 1);
    // The buffer is gone when this method returns, so a receiver that keeps the text has to copy
    // it.
    view_setParameter(static_cast<std::int32_t>(record->ParamID), buffer.data());
}

// ---------------------------------------------------------------- locks and relevance

void AM_View_Interface::setParameterLocked(ParameterInfo* record, bool lock) {
    if (!record) return;
    const bool locked = (record->flags & AM_ParamFlag::kLocked) != 0;
    // Setting the state it already has sends no message, so the engine hears about real changes
    // only.
    if (locked == lock) return;
    if (lock)
        record->flags |= AM_ParamFlag::kLocked;
    else
        record->flags &= ~AM_ParamFlag::kLocked;
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(record->ParamID));
    sendInterComMessage("PCore,GC1", lock ? "lock Parameter" : "unlock Parameter", id);
}

// Decides whether a change has to refresh the modulation display: integer parameters flagged as
// modulation source, those with the GUI's own flag, and the two usage parameters found by
// setViewMan.
bool AM_View_Interface::isModulationRelevant(const ParameterInfo* record) const {
    if (!record) return false;
    if (record->kind() == AM_ParamKind::kInteger && (record->flags & AM_ParamFlag::kModSource)) return true;
    if (record->flags & AM_ParamFlag::kGuiModSourceLike) return true;
    const std::int32_t id = static_cast<std::int32_t>(record->ParamID);
    // The tests for >= 0 keep a usage parameter the engine lacks, stored as -1, from matching a
    // record whose id is also -1.
    return (usageIds[0] >= 0 && id == usageIds[0]) || (usageIds[1] >= 0 && id == usageIds[1]);
}

void AM_View_Interface::resetViewManSelection() {
    if (viewMan) viewMan->clearKeySelection();
}
