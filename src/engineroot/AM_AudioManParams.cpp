// The engine root's parameter access: the parameter provider, lookups by name, value and text
// conversions, complex values, modulation sources, and the editing operations the product runs
// from adjustParameters. Lookups are linear scans meant for set-up and GUI paths.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_MainLoopCircuit.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_StackTrace.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstring>

namespace {

// text equals name, or with alternatives one of the zero-separated names ended by an empty one.
bool namesMatch(const char* names, std::size_t field, bool alternatives, const char* text) {
    // The text must be shorter than the field. Otherwise strncmp, which stops at the field's end,
    // would accept a longer text that merely begins with the name.
    if (!alternatives) return strncmp(names, text, field) == 0 && strnlen(text, field) < field;
    std::size_t at = 0;
    // With "Env" and "Envelope" stored one after the other, the names start at 0 and 4, and the
    // empty name at 13 ends the scan. An empty text matches nothing here.
    while (at < field && names[at] != '\0') {
        // The length is bounded by what is left of the field, so a last name without a terminator
        // cannot lead the scan past its end.
        const std::size_t n = strnlen(names + at, field - at);
        if (std::strlen(text) == n && std::memcmp(names + at, text, n) == 0) return true;
        at += n + 1;
    }
    return false;
}

// By short name (or one of its alternatives) only: a long name may equal another parameter's
// short name.
bool parameterMatches(const ParameterInfo& info, const char* name) {
    return namesMatch(info.shortName, sizeof info.shortName, info.hasAlternativeNames != 0, name);
}

constexpr const char* kSourceAliases[][2] = {
    {"ArpModulator", "ArpMod"}, {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"}, {"Voice", "StackVoice"},
    {"ADSR1", "Env1"},          {"ADSR2", "Env2"},      {"ADSR3", "Env3"},       {"ADSR4", "Env4"}};

} // namespace

bool AM_AudioMan::nameMatches(const AM_ModuleInfo& info, const char* name) const {
    // Modules follow the same rule as parameters, so a module is found under any of its
    // alternative names.
    return namesMatch(info.shortName, sizeof info.shortName, info.hasAlternativeNames != 0, name);
}

// ---------------------------------------------------------------- AM_IParameterProvider

const ParameterInfo* AM_AudioMan::getParameterInfo(std::int32_t index, bool published) {
    // The index is checked against the count of its own numbering, published or internal, before
    // it is translated. Without a parameter manager the count is 0 and every index fails.
    if (paraMan && index >= 0 && index < getNumParameters(published)) {
        const std::int32_t id = published ? getInternalIndex(index) : index;
        if (const ParameterInfo* info = paraMan->getInfo(id)) return info;
    }
    AM_printMessage("ALERT! Something is requesting unknown ParamInfo %d (773)", index);
    AM_STD::printStackTrace();
    return nullptr;
}

std::int32_t AM_AudioMan::getNumParameters(bool published) {
    if (!paraMan) return 0;
    // The two numberings have different counts: a loop must pass the same flag here as to the
    // calls that use its index.
    return published ? paraMan->getPublishedCount() : paraMan->getParameterCount();
}

std::int32_t AM_AudioMan::getNumParametersDefault() {
    // Counts in the internal numbering, like getNumParameters with published false.
    return paraMan ? paraMan->getParameterCount() : 0;
}

std::int32_t AM_AudioMan::getNumModules() {
    return static_cast<std::int32_t>(moduleInfos.size());
}

const AM_ModuleInfo* AM_AudioMan::findModuleInfo(const char* name) {
    if (!name) return nullptr;
    // The first matching record wins. The pointer refers into moduleInfos, so it lasts no longer
    // than that element stays in place.
    for (const AM_ModuleInfo& info : moduleInfos)
        if (nameMatches(info, name)) return &info;
    return nullptr;
}

const AM_ModuleInfo* AM_AudioMan::getModuleInfo(std::int32_t moduleIndex) {
    // The argument is a position in moduleInfos, not the moduleIndex stored in a record.
    if (moduleIndex < 0 || moduleIndex >= getNumModules()) return nullptr;
    return &moduleInfos[static_cast<std::size_t>(moduleIndex)];
}

float AM_AudioMan::getParameterValue(std::int32_t index, bool published) {
    if (!paraMan || index < 0 || index >= getNumParameters(published)) {
        AM_printMessage(
            "ALERT! AM_AudioMan::getParameterValue - Something is requesting unknown ParamInfo %d", index);
        // A caller cannot tell this 0 from a real value of 0; only the log shows the difference.
        return 0.0f;
    }
    // Unlike in setParameterValue, the index goes on untranslated together with its flag.
    return paraMan->getParameterValue(index, published);
}

void AM_AudioMan::setParameterValue(std::int32_t index, float value, bool published) {
    if (!paraMan || index < 0 || index >= getNumParameters(published)) {
        AM_printMessage(
            "ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo %d", index);
        return;
    }
    // From here on everything uses the internal id, which is why the later calls pass false.
    const std::int32_t id = published ? getInternalIndex(index) : index;
    const ParameterInfo* info = paraMan->getInfo(id);
    if (!info) return;
    const std::uint32_t kind = info->kind();
    // Meters are outputs, so a set is dropped silently.
    if (kind == AM_ParamKind::kMeter) return;
    // Rounds to the nearest whole number, halves upwards: 2.5 becomes 3 and -2.5 becomes -2.
    // Rounding comes before the comparison below, so a small change that rounds to the old value
    // counts as no change.
    if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) value = std::floor(value + 0.5f);
    // Recorded even when the value turns out to be unchanged.
    lastHostParameter.store(id, std::memory_order_relaxed);
    // The table's value is behind while sets wait for the next chunk: then every set goes on.
    if (!paraMan->hasWaitingSets() && paraMan->getParameterValue(id, false) == value) return;
    // Without a context the sample rate is passed as 0.
    paraMan->setParam(id, value, context ? context->sampleRate : 0.0f, false);
}

// ---------------------------------------------------------------- access

void AM_AudioMan::setParameterNormalized(std::int32_t index, float x, bool published) {
    const std::int32_t id = published ? getInternalIndex(index) : index;
    const ParameterInfo* info = paraMan ? paraMan->getInfo(id) : nullptr;
    if (!info) {
        // Passes the caller's own index, not id, because setParameterValue translates published
        // indexes itself.
        setParameterValue(index, 0.0f, published); // logs the unknown index
        return;
    }
    // Linear over the range: 0.25 in -12 to 12 gives -6. An empty range gives the minimum for
    // every x.
    const float v = info->maxValue == info->minValue ? info->minValue
                                                     : info->minValue + (info->maxValue - info->minValue) * x;
    // Goes through the plain setter, so rounding for integers and the refusal of meters apply here
    // too.
    setParameterValue(index, v, published);
}

std::int32_t AM_AudioMan::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names,
                                                 bool published) {
    // Cleared first, so the caller holds null instead of an old list when there is no parameter
    // manager.
    names = nullptr;
    if (!paraMan) return 0;
    return paraMan->getValueNames(published ? getInternalIndex(index) : index, names);
}

const char* AM_AudioMan::getParameterValueText(std::int32_t index, bool published) {
    if (!paraMan) return "n/a";
    const AM_NameSlot* names = nullptr;
    const std::int32_t n = getParameterValueNames(index, names, published);
    const std::int32_t id = published ? getInternalIndex(index) : index;
    const ParameterInfo* info = paraMan->getInfo(id);
    // "n/a" serves for all failures, so the caller always gets a printable text.
    if (!info || !names || n <= 0) return "n/a";
    // Names are counted from the minimum: with a minimum of 1, the value 3 shows entry 2.
    const float offset = paraMan->getParameterValue(id, false) - info->minValue;
    // The negated test also catches NaN. Both limits are checked before the cast, since converting
    // a float that does not fit an integer is undefined.
    if (!(offset >= 0.0f) || offset >= static_cast<float>(n)) return "n/a";
    // A fraction is cut off, so a value between two names shows the lower one.
    const std::int32_t entry = static_cast<std::int32_t>(offset);
    // A copy per calling thread (host and editor threads ask at the same time); valid until that
    // thread asks again. The list stays the module's.
    thread_local AM_NameSlot valueText = {};
    AM_fillNameSlot(valueText, names[entry]);
    return valueText;
}

float AM_AudioMan::getValueForValueString(std::int32_t index, const char* text, bool published) {
    if (!paraMan) return 0.0f;
    const AM_NameSlot* names = nullptr;
    const std::int32_t n = getParameterValueNames(index, names, published);
    // Returns 0 like the failure at the end, so a caller that must tell it from a valid 0 has to
    // check for names first.
    if (!names || n <= 0) {
        AM_printMessage("ALERT: AM_AudioMan::getValueForValueString Param %d has no value strings", index);
        return 0.0f;
    }
    const ParameterInfo* info = paraMan->getInfo(published ? getInternalIndex(index) : index);
    // The reverse of getParameterValueText: the position plus the whole part of the minimum. With
    // a minimum of 1, the third name gives 3. A null text skips the loop and ends in the alert.
    for (std::int32_t i = 0; text && i < n; ++i)
        if (strncmp(names[i], text, kNameSlotSize) == 0)
            return static_cast<float>(static_cast<std::int32_t>(info ? info->minValue : 0.0f) + i);
    AM_printMessage("ALERT: AM_AudioMan::getValueForValueString Param %d has no value %s", index,
                    text ? text : "");
    return 0.0f;
}

const void* AM_AudioMan::getParameterValueComplex(std::int32_t index, bool published) {
    if (!paraMan || index < 0 || index >= getNumParameters(published)) {
        AM_printMessage(
            "ALERT! AM_AudioMan::getParameterValueComplex - Something is requesting unknown ParamInfo %d",
            index);
        return nullptr;
    }
    const ParameterInfo* info = paraMan->getInfo(published ? getInternalIndex(index) : index);
    // Values of other kinds are plain floats and are read through getParameterValue.
    if (!info || info->kind() != AM_ParamKind::kComplex) return nullptr;
    AM_AudioObject* module = getModuleByIndex(info->moduleIndex);
    if (!module) return nullptr;
    // The module's own variable is preferred; getParameterData is asked when there is none. The
    // size it reports is dropped, so the caller must know the layout of the data.
    if (void* variable = module->getParameterPointer(info->parameterIndex)) return variable;
    std::int32_t size = 0;
    return module->getParameterData(info->parameterIndex, &size);
}

void AM_AudioMan::setParameterValueComplex(std::int32_t index, const void* data, std::int32_t length) {
    // This setter takes internal indexes alone, unlike the matching getter, which can translate
    // published ones.
    if (!paraMan || index < 0 || index >= getNumParameters(false)) {
        AM_printMessage(
            "ALERT! AM_AudioMan::setParameterValueComplex - Something is requesting unknown ParamInfo %d",
            index);
        return;
    }
    paraMan->setParameterValueComplex(index, data, length);
    requestModulationRebuild(); // the next block refreshes the active modules
}

std::int32_t AM_AudioMan::getPublishedIndex(std::int32_t internalIndex) {
    const ParameterInfo* info = paraMan ? paraMan->getInfo(internalIndex) : nullptr;
    // -1 stands for an unknown parameter.
    return info ? info->publishedIndex : -1;
}

std::int32_t AM_AudioMan::getInternalIndex(std::int32_t publishedIndex) {
    const std::int32_t* list = paraMan ? paraMan->getPublishedList() : nullptr;
    // Gives -1 for an index outside the list. Several callers translate before they check, so this
    // result must stay an index that belongs to no parameter.
    if (!list || publishedIndex < 0 || publishedIndex >= paraMan->getPublishedCount()) return -1;
    return list[publishedIndex];
}

void AM_AudioMan::importStateInfo() {
    AM_printMessage("Call to deprecated method AM_AudioMan::importStateInfo()");
}

// ---------------------------------------------------------------- lookups

std::int32_t AM_AudioMan::findParameterId(const AM_AudioObject* module, std::int32_t localIndex) {
    // A negative offset counts as a module without a place in the parameter table.
    if (!module || module->parameterOffset < 0 || localIndex < 0 || localIndex >= module->numParameters)
        return -1;
    // A module's parameters lie in one run, so no scan is needed: offset 40 and local index 3 give
    // 43.
    const std::int32_t id = module->parameterOffset + localIndex;
    // The sum is checked against the table too, in case the module announces more parameters than
    // the table holds.
    return paraMan && id < paraMan->getParameterCount() ? id : -1;
}

std::int32_t AM_AudioMan::findParameterIndex(std::int32_t moduleIndex, std::int32_t parameterIndex) {
    if (!paraMan) return -1;
    // Scans the whole table for the pair. findParameterId is the direct way when the module object
    // is at hand.
    for (std::int32_t i = 0; i < paraMan->getParameterCount(); ++i) {
        const ParameterInfo* info = paraMan->getInfo(i);
        if (info->moduleIndex == moduleIndex && info->parameterIndex == parameterIndex) return i;
    }
    return -1;
}

ParameterInfo* AM_AudioMan::findParameterByName(const char* name) {
    if (!paraMan || !name) return nullptr;
    // Searches across all modules and returns the first hit, so a short name used by several
    // modules needs findParameter with its module. The record is editable: changes through it go
    // straight into the table.
    for (std::int32_t i = 0; i < paraMan->getParameterCount(); ++i)
        if (parameterMatches(*paraMan->getInfo(i), name)) return paraMan->getInfoForEdit(i);
    return nullptr;
}

std::int32_t AM_AudioMan::findModuleId(const char* module) {
    const AM_ModuleInfo* info = findModuleInfo(module);
    // This is the index parameters refer to in their own moduleIndex, which lets findParameter and
    // hideModuleParameters compare the two.
    return info ? info->moduleIndex : -1;
}

ParameterInfo* AM_AudioMan::findParameter(const char* module, const char* parameter) {
    const std::int32_t moduleIndex = findModuleId(module);
    // An unknown module or a null name returns without a message here; the alert below concerns a
    // missing parameter alone.
    if (moduleIndex < 0 || !paraMan || !parameter) return nullptr;
    for (std::int32_t i = 0; i < paraMan->getParameterCount(); ++i) {
        const ParameterInfo* info = paraMan->getInfo(i);
        // The module is compared as well as the name, so an equal short name in another module is
        // not taken.
        if (info->moduleIndex == moduleIndex && parameterMatches(*info, parameter))
            return paraMan->getInfoForEdit(i);
    }
    AM_printMessage("ALERT! AM_AudioMan::findParameter can't find %s:%s", module, parameter);
    return nullptr;
}

ParameterInfo* AM_AudioMan::findParameter(std::int32_t moduleIndex, const char* parameter) {
    // For callers that already know the module's index, such as setParameterDefault with a module
    // object; it saves the scan over the module names.
    if (moduleIndex < 0 || !paraMan || !parameter) return nullptr;
    for (std::int32_t i = 0; i < paraMan->getParameterCount(); ++i) {
        const ParameterInfo* info = paraMan->getInfo(i);
        if (info->moduleIndex == moduleIndex && parameterMatches(*info, parameter))
            return paraMan->getInfoForEdit(i);
    }
    AM_printMessage("ALERT! AM_AudioMan::findParameter can't find Module ID %d:%s", moduleIndex, parameter);
    return nullptr;
}

std::int32_t AM_AudioMan::getParameter(const char* module, const char* parameter) {
    // Returns the record's ParamID, not the position at which the scan found it.
    if (const ParameterInfo* info = findParameter(module, parameter))
        return static_cast<std::int32_t>(info->ParamID);
    AM_printMessage("ALERT: can't find param %s %s", module ? module : "", parameter ? parameter : "");
    return -1;
}

std::int32_t AM_AudioMan::findModSource(const char* name) {
    std::int32_t n = 0;
    const ModulationSourceName* table = paraMan ? paraMan->getSourceNames(n) : nullptr;
    if (!name) name = "";
    if (!table || n <= 0) {
        AM_printMessage("can't not find modSource %s yet", name);
        // 0 is also the answer for a name that is not found, so callers cannot tell a failure from
        // the first source.
        return 0;
    }
    // Captures the table and its size. As in namesMatch, a text as long as the field or longer is
    // refused, so a cut-off comparison cannot pass.
    auto lookup = [&](const char* text) -> std::int32_t {
        for (std::int32_t i = 0; i < n; ++i)
            if (strncmp(table[i].name, text, sizeof table[i].name) == 0 &&
                std::strlen(text) < sizeof table[i].name)
                return i;
        return -1;
    };
    // The name as given goes first; an alias is tried only when the table does not hold it.
    if (const std::int32_t found = lookup(name); found >= 0) return found;
    // Legacy names, translated once, each pair both ways; names longer than 31 characters match none.
    char work[32];
    const std::size_t length = strnlen(name, sizeof work);
    if (length >= sizeof work) return 0;
    // The extra byte copies the terminator, which is known to fit after the length test.
    std::memcpy(work, name, length + 1);
    for (const auto& pair : kSourceAliases) {
        if (std::strcmp(work, pair[0]) == 0) {
            // The break is essential: without it the next test would see the new name and
            // translate it straight back. The aliases are far shorter than work, so the copy fits.
            std::strcpy(work, pair[1]);
            break;
        }
        if (std::strcmp(work, pair[1]) == 0) {
            std::strcpy(work, pair[0]);
            break;
        }
    }
    const std::int32_t found = lookup(work);
    return found >= 0 ? found : 0;
}

AM_AudioObject* AM_AudioMan::findModule(const char* name) {
    if (!name || !mainCircuit) return nullptr;
    // As long as there are no module records, the circuit is asked directly by name.
    if (moduleInfos.empty()) return mainCircuit->findModuleByName(name);
    // Unlike findModuleInfo, this accepts the long name as well as the short one and its
    // alternatives.
    for (const AM_ModuleInfo& info : moduleInfos)
        if (strncmp(info.longName, name, sizeof info.longName) == 0 || nameMatches(info, name))
            return mainCircuit->findModuleByIndex(info.moduleIndex);
    return nullptr;
}

const char* AM_AudioMan::getModuleName(std::int32_t moduleIndex) {
    // The name comes from the live module, so without a main circuit the result is null even if a
    // record exists.
    AM_AudioObject* module = mainCircuit ? mainCircuit->findModuleByIndex(moduleIndex) : nullptr;
    return module ? module->getName() : nullptr;
}

AM_AudioObject* AM_AudioMan::getModuleByRecord(std::int32_t record) {
    if (record < 0 || record >= getNumModules()) return nullptr;
    // The way from a record to its module is the long name, not the record's index.
    return findModule(moduleInfos[static_cast<std::size_t>(record)].longName);
}

// ---------------------------------------------------------------- AM_IModuleDirectory

bool AM_AudioMan::getModuleInfo(std::int32_t moduleIndex, AM_ModuleRow& out) {
    // Here the index is a position in moduleRows, and the row is copied. On failure out is left
    // untouched.
    if (moduleIndex < 0 || moduleIndex >= static_cast<std::int32_t>(moduleRows.size())) return false;
    out = moduleRows[static_cast<std::size_t>(moduleIndex)];
    return true;
}

bool AM_AudioMan::findModuleInfo(const char* shortName, AM_ModuleRow& out) {
    const AM_ModuleInfo* info = findModuleInfo(shortName);
    // The record is found by name, but the row is then fetched with the record's moduleIndex, so
    // moduleRows must be in module index order.
    return info ? getModuleInfo(info->moduleIndex, out) : false;
}

void AM_AudioMan::recomputeModUsage(bool resetUnused) {
    if (paraMan) paraMan->recomputeModUsage(resetUnused);
}

// ---------------------------------------------------------------- editing

void AM_AudioMan::adjustParameters(ParameterInfo*, std::int32_t) {
    // Both arguments are ignored; this overload just forwards to the one without any.
    adjustParameters();
}

void AM_AudioMan::makeParameterPresetOnly(const char* module, const char* parameter) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("ALERT! AM_AudioMan::makeParameterPresetOnly couldn't find %s %s", module, parameter);
        return;
    }
    // Automation and MIDI learn are taken away, but kHidden is not set: that is the difference
    // from hideParameter. The edit acts on the record in the table itself.
    p->flags &= ~(AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable);
    p->flags |= AM_ParamFlag::kNoMidiLearn | AM_ParamFlag::kInternal;
}

void AM_AudioMan::hideParameter(const char* module, const char* parameter) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("ALERT! AM_AudioMan::hideParameter couldn't hide %s %s", module, parameter);
        return;
    }
    // Besides hiding, this bars the parameter from markHostModulation, which asks for both flags
    // cleared here.
    p->flags &= ~(AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable);
    p->flags |= AM_ParamFlag::kHidden | AM_ParamFlag::kNoMidiLearn;
}

void AM_AudioMan::hideParameterFromHostModulation(const char* module, const char* parameter) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("ALERT! AM_AudioMan::hideParameterFromHostModulation couldn't hide %s %s", module,
                        parameter);
        return;
    }
    // Only reported; clearing a flag that is not set changes nothing.
    if (!(p->extraFlags & AM_ParamExtraFlag::kHostModulatable))
        AM_printMessage("Trying to make %s:%s not host modulatable, but it wasn't anyway", module, parameter);
    // markHostModulation sets this flag again for parameters that qualify, so a call made before
    // it has no lasting effect on those.
    p->extraFlags &= ~AM_ParamExtraFlag::kHostModulatable;
}

void AM_AudioMan::hideParameterFromMIDILearn(const char* module, const char* parameter) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("ALERT! AM_AudioMan::hideParameterFromMIDILearn couldn't hide %s %s", module,
                        parameter);
        return;
    }
    // Automation stays possible. If this runs before markHostModulation, the parameter also gets
    // no host modulation, because that needs kMidiLearnable.
    p->flags &= ~AM_ParamFlag::kMidiLearnable;
    p->flags |= AM_ParamFlag::kNoMidiLearn;
}

void AM_AudioMan::makeParameterInternal(const char* module, const char* parameter, bool keepMidiLearn) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("ALERT! AM_AudioMan::makeParameterInternal couldn't find %s %s", module, parameter);
        return;
    }
    p->flags &= ~AM_ParamFlag::kAutomatable;
    // With keepMidiLearn the flag stays as it was; it is not switched on for a parameter that
    // lacked it. Either way kNoMidiLearn is left alone.
    if (!keepMidiLearn) p->flags &= ~AM_ParamFlag::kMidiLearnable;
    p->flags |= AM_ParamFlag::kHidden | AM_ParamFlag::kInternal;
}

void AM_AudioMan::makeParameterInternal(const char* module, const char* parameter) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("ALERT! AM_AudioMan::makeParameterInternal couldn't find %s %s", module, parameter);
        return;
    }
    // This overload sets a single flag and leaves automation and MIDI learn as they are, so it is
    // not the same as passing false for keepMidiLearn.
    p->flags |= AM_ParamFlag::kHidden;
}

void AM_AudioMan::hideModuleParameters(const char* module) {
    const std::int32_t moduleIndex = findModuleId(module);
    // An unknown module changes nothing, and no message is printed here.
    if (moduleIndex < 0 || !paraMan) return;
    for (std::int32_t i = 0; i < paraMan->getParameterCount(); ++i) {
        ParameterInfo* p = paraMan->getInfoForEdit(i);
        if (p->moduleIndex != moduleIndex) continue;
        // Applies to every parameter of the module. kNoMidiLearn is not set, in contrast to
        // hideParameter.
        p->flags &= ~(AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable);
        p->flags |= AM_ParamFlag::kHidden;
    }
}

void AM_AudioMan::setParameterRevision(const char* module, const char* parameter, std::uint32_t revision) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("Couldn't find parameter %s on module %s.", parameter, module);
        return;
    }
    // Replaces the revision without the messages makeAutomatable prints for 0.
    p->revision = revision;
}

void AM_AudioMan::setParameterRange(const char* module, const char* parameter, float minimum, float maximum,
                                    float defaultValue) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("AM_AudioMan::setParameterRange couldn't find %s %s", module, parameter);
        return;
    }
    // The three fields are replaced together without comparing them, so the caller must pass a
    // minimum, maximum and default that fit each other. The current value is not touched here.
    p->minValue = minimum;
    p->maxValue = maximum;
    p->defaultValue = defaultValue;
}

void AM_AudioMan::makeAutomatable(const char* module, const char* parameter, std::uint32_t revision) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("AM_AudioMan::makeAutomatable Couldn't find param object %s %s", module, parameter);
        return;
    }
    // Zero gets a message in both cases but is still stored below; the wording depends on whether
    // a revision would be lost.
    if (revision == 0) {
        const std::int32_t old = static_cast<std::int32_t>(p->revision);
        if (old != 0)
            AM_printMessage("DANGER: makeAutomatable implicitly sets the revision of parameter %s of module "
                            "%s to 0 but it "
                            "was %d before!!!. See FRAME-2049 for details.",
                            parameter, module, old);
        else
            AM_printMessage("WARNING: makeAutomatable implicitly sets the revision of parameter %s of module "
                            "%s to 0 but it "
                            "was 0 anyways. See FRAME-2049 for details.",
                            parameter, module, old);
    }
    // Adds the one flag. A parameter hidden earlier keeps kHidden and does not get kMidiLearnable
    // back.
    p->flags |= AM_ParamFlag::kAutomatable;
    p->revision = revision;
}

void AM_AudioMan::setDefaultModulation(const char* module, const char* parameter, const char* source) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("AM_AudioMan::setDefaultModulation Couldn't find param object %s %s", module,
                        parameter);
        return;
    }
    // The default of a source selector is the source's position in the name table. Legacy names
    // work through findModSource, and an unknown name makes the default 0.
    p->defaultValue = static_cast<float>(findModSource(source));
}

void AM_AudioMan::increaseMaxValue(const char* module, const char* parameter, std::int32_t amount) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("AM_AudioMan::increaseMaxValue Couldn't find param object %s %s", module, parameter);
        return;
    }
    // Adds to the present maximum, so repeated calls pile up and a negative amount shrinks the
    // range: 10 plus 2 twice gives 14. The default is not adjusted.
    p->maxValue += static_cast<float>(amount);
}

void AM_AudioMan::setParameterDefault(const char* module, const char* parameter, float value) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("AM_AudioMan::setParameterDefault Couldn't find param object %s %s", module,
                        parameter);
        return;
    }
    // Changes the default alone; the value now in use stays, and the default is not checked
    // against the range.
    p->defaultValue = value;
}

void AM_AudioMan::setParameterDefault(AM_AudioObject* module, const char* parameter, float value) {
    // A null module takes the same way out as an unknown parameter, and the message then shows an
    // empty module name.
    ParameterInfo* p = module ? findParameter(module->moduleIndex, parameter) : nullptr;
    if (!p) {
        AM_printMessage("AM_AudioMan::setParameterDefault Couldn't find param object %s %s",
                        module ? module->getName() : "", parameter);
        return;
    }
    p->defaultValue = value;
}

void AM_AudioMan::setParameterMaximum(const char* module, const char* parameter, float value) {
    ParameterInfo* p = findParameter(module, parameter);
    if (!p) {
        AM_printMessage("AM_AudioMan::setParameterDefault Couldn't find param object %s %s", module,
                        parameter);
        return;
    }
    // Sets an absolute limit, whereas increaseMaxValue adds to the old one.
    p->maxValue = value;
}

void AM_AudioMan::markHostModulation() {
    if (!paraMan) return;
    // Starts at 1, so the parameter with index 0 is never marked.
    for (std::int32_t i = 1; i < paraMan->getParameterCount(); ++i) {
        ParameterInfo* p = paraMan->getInfoForEdit(i);
        const std::uint32_t kind = p->kind();
        // Both flags are required, so parameters that lost either one beforehand are passed over.
        // Flags already set in extraFlags are not removed here, so edits that should keep a
        // parameter out belong before this call.
        if (!(p->flags & AM_ParamFlag::kAutomatable) || !(p->flags & AM_ParamFlag::kMidiLearnable)) continue;
        // Integers, references, meters and complex values are left out.
        if (kind != AM_ParamKind::kFloat && kind != AM_ParamKind::kMeta) continue;
        p->extraFlags |= AM_ParamExtraFlag::kHostModulatable;
        AM_AudioObject* module = getModuleByIndex(p->moduleIndex);
        // Modulation per key or per channel is offered only where the module has more than one
        // voice; a module with one voice keeps the plain flag.
        if (module && module->voices > 1)
            p->extraFlags |= AM_ParamExtraFlag::kHostModPerKey | AM_ParamExtraFlag::kHostModPerChannel;
    }
}
