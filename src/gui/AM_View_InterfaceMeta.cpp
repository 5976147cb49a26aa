// Meta targets of "PCore" ("MT", "ML", "MR" per meta and slot), the modulator names and the usage
// indicators of "ModU1" / "ModU2", and the module marks they drive.
#include "gui/AM_View_Interface.h"

#include "foundation/AM_Log.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Assigns parameters to meta slots, builds the table of modulator names and turns the engine's
// usage bits into marks on the module records. The meta methods compose parameter names from
// indices, then read and write those parameters through the view interface. createModulatorList
// has to run before updateModulationIndicators, which returns at once while the name table or the
// module list is empty. For a changed usage bit, the modulator's text selects the module record,
// kGuiMark is set or cleared there, and the change is broadcast; isModuleMarked reads the same
// flag.
constexpr std::int32_t kMsgModulatorUsage = 35; // framework message: a modulator came into use or left it
constexpr std::uint32_t kControlsMask = 0x800;
constexpr const char* kNoMeta = "NoMeta";

// A usage word: the engine keeps the bits in the mantissa of a float in [1, 2), so that they survive
// every float path; a plain whole number is taken as it is.
std::int32_t usageWord(float value) {
    // 1.5f has the raw bits 0x3fc00000, so the mask leaves 0x400000, bit 22 alone. 5.0f lies
    // outside the range and gives 5, bits 0 and 2. The memcpy reads the bits without breaking the
    // aliasing rules.
    if (value >= 1.0f && value < 2.0f) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        return static_cast<std::int32_t>(raw & 0x7fffffu);
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

// ---------------------------------------------------------------- module marks

const AM_ViewModuleRecord* AM_View_Interface::findModuleByLongName(const char* text) {
    if (modules.empty() || !text) return nullptr;
    // Only the text before the first slash counts, so "Osc/2" finds a record named "Osc".
    const char* slash = std::strchr(text, '/');
    const std::size_t n = slash ? static_cast<std::size_t>(slash - text) : std::strlen(text);
    // Comparing lengths first keeps a mere prefix from matching: "Osc" does not find "Osc1".
    // strnlen stops at the array's end, so a name that fills longName completely needs no
    // terminator. The first match wins.
    for (const AM_ViewModuleRecord& record : modules)
        if (strnlen(record.longName, sizeof record.longName) == n &&
            std::strncmp(record.longName, text, n) == 0)
            return &record;
    return nullptr;
}

const AM_ViewModuleRecord* AM_View_Interface::setModuleMarkByName(const char* name, bool on) {
    // The lookup hands out a const record; the cast is needed to change its flags in place. An
    // unknown name changes nothing and returns null.
    auto* record = const_cast<AM_ViewModuleRecord*>(findModuleByName(name));
    if (record)
        record->flags = on ? record->flags | AM_ViewModuleRecord::kGuiMark
                           : record->flags & ~AM_ViewModuleRecord::kGuiMark;
    return record;
}

const AM_ViewModuleRecord* AM_View_Interface::setModuleMarkByLongName(const char* text, bool on) {
    auto* record = const_cast<AM_ViewModuleRecord*>(findModuleByLongName(text));
    if (record)
        record->flags = on ? record->flags | AM_ViewModuleRecord::kGuiMark
                           : record->flags & ~AM_ViewModuleRecord::kGuiMark;
    return record;
}

bool AM_View_Interface::isModuleMarked(const char* name) {
    const AM_ViewModuleRecord* record = findModuleByName(name);
    return record && (record->flags & AM_ViewModuleRecord::kGuiMark) != 0;
}

// ---------------------------------------------------------------- meta targets

std::int32_t AM_View_Interface::beginMetaIteration() {
    // nextMetaName steps before it looks, so the search starts at parameter 1 and reaches
    // parameter 0 last. With three parameters the order is 1, 2, 0.
    metaCursor = 0;
    return metaParameterCount;
}

const char* AM_View_Interface::nextMetaName() {
    const std::int32_t n = getNumParametersDefault();
    if (n <= 0) return kNoMeta;
    // The cursor wraps, so the walk has no natural end; the limit of n tries stops it after one
    // full round when no parameter is a meta.
    for (std::int32_t tries = 0; tries < n; ++tries) {
        metaCursor = metaCursor + 1 < n ? metaCursor + 1 : 0;
        const ParameterInfo* info = getParameterInfo(metaCursor, false);
        if (info && info->kind() == AM_ParamKind::kMeta) return info->longName;
    }
    return kNoMeta;
}

std::int32_t AM_View_Interface::getMetaTarget(std::int32_t meta, std::int32_t slot) {
    char name[32];
    // Indices count from 0 and names from 1: meta 0, slot 1 reads "MT12". A slot whose parameter
    // does not exist returns -1, the same value that marks a free slot.
    std::snprintf(name, sizeof name, "MT%d%d", meta + 1, slot + 1);
    const ParameterInfo* info = findParameterByName("PCore", name);
    if (!info) return -1;
    return static_cast<std::int32_t>(getParameterFloat(static_cast<std::int32_t>(info->ParamID)));
}

void AM_View_Interface::getMidiLearnLabel(std::int32_t meta, std::int32_t parameterId, std::int32_t slot) {
    std::int32_t p = parameterId;
    // Slot -1 asks for a slot to be chosen. With the slots holding -1, 40, -1, assigning 40 finds
    // it in slot 1 and clears that slot, while assigning 50 takes slot 0.
    if (slot == -1 && p >= 1 && p <= 65534) {
        std::int32_t chosen = -1, lowestFree = -1;
        // Counting down leaves the lowest free slot in lowestFree. If nothing is free and the
        // parameter is not held, slot stays -1, the name below ends in 0 as in "MT10", and the
        // method returns unless "PCore" has a parameter of that name.
        for (std::int32_t k = metaTargetCount - 1; k >= 0; --k) {
            const std::int32_t held = getMetaTarget(meta, k);
            if (held == p) {
                chosen = k;
                break;
            }
            if (held == -1) lowestFree = k;
        }
        if (chosen >= 0)
            p = -1; // the same parameter twice clears its slot
        else
            chosen = lowestFree;
        slot = chosen;
    }
    char targetName[32], upName[32], downName[32];
    std::snprintf(targetName, sizeof targetName, "MT%d%d", meta + 1, slot + 1);
    std::snprintf(upName, sizeof upName, "ML%d%d", meta + 1, slot + 1);
    std::snprintf(downName, sizeof downName, "MR%d%d", meta + 1, slot + 1);
    const ParameterInfo* targetSlot = findParameterByName("PCore", targetName);
    if (!targetSlot) return;
    // These two are not const because their ranges are rewritten in place below. Either may be
    // missing without stopping the assignment.
    ParameterInfo* up = findParameterByName("PCore", upName);
    ParameterInfo* down = findParameterByName("PCore", downName);

    // Both -1 and 65535 mean no target and are stored as -1, the value getMetaTarget reports for a
    // free slot.
    const float assigned = p == -1 || p == 65535 ? -1.0f : static_cast<float>(p);
    view_setParameter(static_cast<std::int32_t>(targetSlot->ParamID), &assigned);

    const ParameterInfo* target = assigned >= 0.0f ? getParameterInfo(p, false) : nullptr;
    if (viewMan) {
        if (AM_ParameterReadout* hint = viewMan->getParameterReadout(0)) {
            hint->reference = getModuleRecord(targetSlot->moduleIndex);
            std::snprintf(hint->key, sizeof hint->key, "%s", targetSlot->longName);
            const std::string text = assigned >= 0.0f ? std::string(targetSlot->longName) + " -> " +
                                                            (target ? target->longName : "")
                                                      : std::string(targetSlot->longName) + " unassigned";
            std::snprintf(hint->text, sizeof hint->text, "%s", text.c_str());
            viewMan->publishParameterReadout(0, 1);
        }
    }

    float minimum = -100.0f, maximum = 100.0f, value = 0.0f;
    if (target) {
        minimum = target->minValue;
        maximum = target->maxValue;
        value = getParameterFloat(p);
    }
    // The full width of the target bounds both directions. For a target from 0 to 10 that stands
    // at 3, d is 10, the upward travel 7 and the downward travel -3. Each range is set before its
    // value is written, so the range already spans the new travel.
    const float d = maximum - minimum;
    // The travel above and below the value at assignment time, in the target's own units.
    if (up) {
        up->minValue = -d;
        up->maxValue = d;
        up->defaultValue = 0.0f;
        const float travel = maximum - value;
        view_setParameter(static_cast<std::int32_t>(up->ParamID), &travel);
    }
    if (down) {
        down->minValue = -d;
        down->maxValue = d;
        down->defaultValue = 0.0f;
        const float travel = minimum - value;
        view_setParameter(static_cast<std::int32_t>(down->ParamID), &travel);
    }
}

// ---------------------------------------------------------------- modulators

void AM_View_Interface::buildModulatorNames(const ParameterInfo* selector) {
    if (!selector) return;
    const std::int32_t low = static_cast<std::int32_t>(selector->minValue);
    const std::int32_t high = static_cast<std::int32_t>(selector->maxValue);
    const std::int32_t count = std::max(0, high - low + 1);
    // One zeroed entry more than there are values: a selector from 0 to 3 gets five entries, the
    // last an empty string. An inverted range leaves that entry alone.
    modulatorNames.assign(static_cast<std::size_t>(count + 1) * kModulatorNameSize, '\0');
    for (std::int32_t v = low; v <= high; ++v) {
        const float value = static_cast<float>(v);
        char* text = modulatorNames.data() + static_cast<std::size_t>(v - low) * kModulatorNameSize;
        formatParameterValue(static_cast<std::int32_t>(selector->ParamID), &value, text, kModulatorNameSize);
    }
}

void AM_View_Interface::createModulatorList(const ParameterInfo* selector) {
    if (!selector) return;
    // Counts from 0 whatever the selector's minimum is; with a minimum of 0 it equals the number
    // of names without the blank entry at the end.
    modulatorCount = static_cast<std::int32_t>(selector->maxValue) + 1;
    if (!modulatorNames.empty()) {
        AM_printMessage("Warning: AM_View_Interface::createModulatorList probably called multiple times ( "
                        "ModSourceString != nullptr )");
        modulatorNames.clear();
    }
    buildModulatorNames(selector);
}

const char* AM_View_Interface::getModulatorName(std::int32_t i) const {
    const std::size_t n = modulatorNames.size() / kModulatorNameSize;
    // The pointer leads into the shared table and becomes invalid when createModulatorList
    // rebuilds it.
    if (i < 0 || static_cast<std::size_t>(i) >= n) return nullptr;
    return modulatorNames.data() + static_cast<std::size_t>(i) * kModulatorNameSize;
}

std::int32_t AM_View_Interface::findModuleIndex(const char* name, std::int32_t currentIndex) const {
    // An index already in range is returned without looking at the name; the search runs only for
    // a negative or outdated one.
    if (currentIndex >= modulatorCount) currentIndex = -1;
    if (currentIndex >= 0) return currentIndex;
    if (!name) return -1;
    for (std::int32_t i = 0; i < modulatorCount; ++i) {
        const char* text = getModulatorName(i);
        if (!text) break;
        if (std::strncmp(text, name, kModulatorNameSize) == 0) return i;
    }
    return -1;
}

void AM_View_Interface::updateModulationIndicators(bool force) {
    if (modules.empty() || modulatorNames.empty()) return;
    // A word without a usage parameter stays -1, all bits set, so its modulators count as in use.
    std::int32_t words[2] = {-1, -1};
    for (int q = 0; q < 2; ++q)
        if (usageIds[q] >= 1) words[q] = usageWord(getParameterFloat(usageIds[q]));
    for (int q = 0; q < 2; ++q) {
        // Entry 0 of the name table has no usage bit, hence the -1 here and the 1 + below. With
        // five modulators, bits 0 to 3 stand for entries 1 to 4, provided one pass holds that
        // many.
        const std::int32_t bits = std::min(modulatorCount - 1 - kUsageBitsPerPass * q, kUsageBitsPerPass);
        if (bits <= 0) continue;
        const std::uint32_t now = static_cast<std::uint32_t>(words[q]);
        for (std::int32_t i = 0; i < bits; ++i) {
            const bool on = (now >> i & 1u) != 0;
            const bool was = (lastUsageMasks[q] >> i & 1u) != 0;
            // Without force only changed bits are handled. Force applies and broadcasts the others
            // too, which brings the marks back in line with the words.
            if (!force && on == was) continue;
            const char* name = getModulatorName(1 + kUsageBitsPerPass * q + i);
            if (!name) continue;
            setModuleMarkByLongName(name, on);
            if (viewMan)
                viewMan->broadcast(kControlsMask, kMsgModulatorUsage, on ? 1 : 0, const_cast<char*>(name));
        }
    }
    // Stored only after both passes, since the comparison above needs the previous state.
    lastUsageMasks[0] = static_cast<std::uint32_t>(words[0]);
    lastUsageMasks[1] = static_cast<std::uint32_t>(words[1]);
}
