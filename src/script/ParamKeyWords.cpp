// The parameter manager's keyword manager: splitting dotted names into module, parameter and field,
// and making the property accessors, method objects and modulator queries that scripts use.
#include "script/ParamKeyWords.h"

#include "foundation/AM_Log.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_PresetReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Answers a script's reads, writes and method calls by dotted name. In get, set and callMethod,
// splitObjectPath first cuts the name into the shared nameParts buffer; part 0 then gives the
// module and part 1 the parameter, and members of complex parameters are passed to the module that
// owns the parameter. Because the parts live in the object, each split overwrites the one before,
// and part() shows only the latest. The manager is held by reference and must outlive the object,
// which is given back through AM_deleteParamKeyWords.
KeyWordMan* AM_createParamKeyWords(AM_ParaMan& manager) {
    return new ParamKeyWords(manager);
}

void AM_deleteParamKeyWords(KeyWordMan* keyWords) {
    delete keyWords;
}

namespace {
bool partIs(const char* part, const char* text) {
    return std::strcmp(part, text) == 0;
}

// "Parameter" followed by decimal digits only; the number saturates above the int range.
bool parseParameterNumber(const char* part, std::int64_t& number) {
    static constexpr char kPrefix[] = "Parameter";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    if (std::strncmp(part, kPrefix, kPrefixLength) != 0) return false;
    const char* digits = part + kPrefixLength;
    // A bare "Parameter" carries no number, so findNamedParameter looks it up as an ordinary name.
    if (*digits == '\0') return false;
    number = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        // Growth stops once the number reaches INT32_MAX: the last step starts from at most
        // 2147483646 and gives at most 21474836469, which fits in 64 bits. Later digits are still
        // checked, so a stray letter after them refuses the part.
        if (number < INT32_MAX) number = number * 10 + (*c - '0');
    }
    return true;
}
} // namespace

ParamKeyWords::ParamKeyWords(AM_ParaMan& manager_) : manager(manager_) {}

std::int32_t ParamKeyWords::getContextLevel() {
    return manager.getStateInfoLevel();
}

void ParamKeyWords::setContextLevel(std::int32_t level) {
    manager.setStateInfoLevel(level);
}

// One reserved flag is enough to refuse. set and callMethod ask this before they touch a
// parameter; get does not, so reserved parameters stay readable.
bool ParamKeyWords::isScriptWritable(const ParameterInfo& info) {
    constexpr std::uint32_t reserved =
        AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored | AM_ParamFlag::kInternal;
    return (info.flags & reserved) == 0 && (info.extraFlags & AM_ParamExtraFlag::kNotScriptWritable) == 0;
}

std::int32_t ParamKeyWords::splitObjectPath(const char* name) {
    // Clearing every part terminates names that are cut short and leaves unused parts as "", so
    // callers can compare nameParts[1] before they look at the part count.
    std::memset(nameParts, 0, sizeof nameParts);
    std::int32_t part = 0, length = 0, dots = 0;
    for (const char* c = name; c && *c; ++c) {
        if (*c != '.') {
            if (length < kPartLength - 1) nameParts[part][length++] = *c;
            continue;
        }
        length = 0;
        if (++dots < kNameParts) {
            ++part;
        } else {
            AM_printMessage("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
            std::memset(nameParts[kNameParts - 1], 0, kPartLength);
        }
    }
    // A null or empty name still counts as one empty part, and "A..B" gives three parts with an
    // empty one in the middle.
    return part + 1;
}

// The numbered form is tried first and is a global id, so moduleIndex matters only for the lookup
// by name. A number at or above the parameter count gives -1, as in "Parameter500" when there are
// 500 parameters.
std::int32_t ParamKeyWords::findNamedParameter(std::int32_t moduleIndex, bool& zero) {
    zero = false;
    std::int64_t number = 0;
    if (parseParameterNumber(nameParts[1], number)) {
        if (number == 0) {
            zero = true;
            return -1;
        }
        return number < manager.getParameterCount() ? static_cast<std::int32_t>(number) : -1;
    }
    return manager.findParameter(moduleIndex, nameParts[1]);
}

// Called only for writes and method calls that are going through, so a refused one leaves the mark
// as it was. The preset reader is told even when the manager has no editable info for the id.
void ParamKeyWords::clearChangeMark(std::int32_t id) {
    if (ParameterInfo* info = manager.getInfoForEdit(id)) info->flags &= ~AM_ParamFlag::kPresetBinaryMark;
    AM_PresetReader::markGiven(id);
}

bool ParamKeyWords::queryModulator(std::int32_t parts, float& out) {
    // Names outside "Modulator" end here with true and out untouched, which is how get answers 0
    // for a name it cannot resolve.
    if (!partIs(nameParts[0], "Modulator")) return true;
    std::int32_t n = 0;
    const ModulationSourceName* names = manager.getSourceNames(n);
    // Tested before the source names, so "count" always means the number of sources.
    if (partIs(nameParts[1], "count")) {
        out = static_cast<float>(n);
        return true;
    }
    if (parts == 2) {
        for (std::int32_t i = 0; i < n; ++i) {
            // The bound keeps the comparison within the name field even if a name fills it without
            // a terminator.
            if (std::strncmp(names[i].name, nameParts[1], sizeof names[i].name) == 0) {
                out = static_cast<float>(i);
                return true;
            }
        }
    }
    std::printf("ERROR: No Modulator with that name: %s\n", nameParts[1]);
    return false;
}

bool ParamKeyWords::get(const char* name, float& out) {
    out = 0.0f;
    const std::int32_t parts = splitObjectPath(name);
    const std::int32_t moduleIndex = manager.findModule(nameParts[0]);
    if (AM_AudioObject* module = manager.getModuleByIndex(moduleIndex)) {
        if (partIs(nameParts[1], "id")) {
            out = static_cast<float>(moduleIndex);
            return true;
        }
        if (partIs(nameParts[1], "NumParameters")) {
            out = static_cast<float>(module->numParameters);
            return true;
        }
        bool zero = false;
        const std::int32_t id = findNamedParameter(moduleIndex, zero);
        if (zero) return false;
        // Id 0 is treated like a failed lookup here, as it is in set.
        const ParameterInfo* info = id > 0 ? manager.getInfo(id) : nullptr;
        if (!info) {
            std::printf("Couldn't find ParameterID\n");
            return queryModulator(parts, out);
        }
        const std::uint32_t kind = info->kind();
        // The module that owns the parameter may differ from the one named in part 0, because
        // "ParameterK" can name any global id.
        AM_AudioObject* owner = manager.getModuleByIndex(info->moduleIndex);
        if (parts < 3) {
            switch (kind) {
            case AM_ParamKind::kInteger:
            case AM_ParamKind::kFloat:
            case AM_ParamKind::kMeta:
            case AM_ParamKind::kReference:
                out = manager.getParameterValue(id, false);
                break;
            case AM_ParamKind::kComplex: {
                // A local takes the answer so that out stays 0 when the owner refuses the member,
                // whatever it wrote.
                float member = 0.0f;
                if (owner && owner->getComplexMember(info->parameterIndex, nameParts, parts, member))
                    out = member;
                break;
            }
            default:
                break;
            }
            return true;
        }
        const char* member = nameParts[2];
        if (partIs(member, "id")) {
            out = static_cast<float>(id);
            return true;
        }
        if (partIs(member, "type")) {
            out = static_cast<float>(info->type);
            return true;
        }
        if (kind == AM_ParamKind::kComplex) {
            float value = 0.0f;
            if (owner && owner->getComplexMember(info->parameterIndex, nameParts, parts, value)) {
                out = value;
                return true;
            }
        } else if (partIs(member, "min")) {
            out = info->minValue;
            return true;
        } else if (partIs(member, "max")) {
            out = info->maxValue;
            return true;
        } else if (partIs(member, "isModSource")) {
            // With kModSource set and kDefaultSelectable clear the answer is 1; any other
            // combination gives 0.
            const bool selector = (info->flags & AM_ParamFlag::kModSource) != 0 &&
                                  (info->flags & AM_ParamFlag::kDefaultSelectable) == 0;
            out = selector ? 1.0f : 0.0f;
            return true;
        }
    }
    return queryModulator(parts, out);
}

bool ParamKeyWords::set(const char* name, float value) {
    const std::int32_t parts = splitObjectPath(name);
    const std::int32_t moduleIndex = manager.findModule(nameParts[0]);
    // A write to an unknown module is ignored without a message, and the script goes on.
    if (!manager.getModuleByIndex(moduleIndex)) return true;
    bool zero = false;
    const std::int32_t id = findNamedParameter(moduleIndex, zero);
    if (zero) return false;
    const ParameterInfo* info = id > 0 ? manager.getInfo(id) : nullptr;
    if (!info || !isScriptWritable(*info)) {
        std::printf("ERROR: Can't find writable Parameter %s in Module %s\n", nameParts[1], nameParts[0]);
        return true;
    }
    const std::uint32_t kind = info->kind();
    if (parts < 3) {
        switch (kind) {
        case AM_ParamKind::kInteger:
            // Rounds toward zero: 2.9 becomes 2 and -2.9 becomes -2.
            value = std::trunc(value);
            break;
        case AM_ParamKind::kFloat:
        case AM_ParamKind::kMeta:
        case AM_ParamKind::kReference:
            break;
        default:
            std::printf("ERROR: Can't write numerical value to  %s.%s\n", nameParts[0], nameParts[1]);
            return false;
        }
        clearChangeMark(id);
        manager.setParameterValue(id, value, 0.0f, true);
        return true;
    }
    AM_AudioObject* owner = manager.getModuleByIndex(info->moduleIndex);
    // The owner gets all the parts, module and parameter included, and picks the member itself. A
    // refusal is only reported; the script still goes on.
    if (kind == AM_ParamKind::kComplex && owner &&
        owner->setComplexMember(info->parameterIndex, nameParts, parts, value))
        clearChangeMark(id);
    else
        std::printf("ERROR: Can't write to %s.%s.%s\n", nameParts[0], nameParts[1], nameParts[2]);
    return true;
}

// Unlike set, every failure here answers false. Part 1 goes straight to the manager's name lookup,
// without the "ParameterK" parsing of findNamedParameter.
bool ParamKeyWords::callMethod(const char* name, const float* arguments, std::int32_t count) {
    const std::int32_t parts = splitObjectPath(name);
    if (parts < 3) return false;
    const std::int32_t moduleIndex = manager.findModule(nameParts[0]);
    if (!manager.getModuleByIndex(moduleIndex)) return false;
    const std::int32_t id = manager.findParameter(moduleIndex, nameParts[1]);
    const ParameterInfo* info = manager.getInfo(id);
    if (!info) {
        std::printf("ERROR: Can't find method for %s in Module %s\n", nameParts[1], nameParts[0]);
        return false;
    }
    if (!isScriptWritable(*info)) {
        std::printf("ERROR: Can't find writable Parameter %s in Module %s\n", nameParts[1], nameParts[0]);
        return false;
    }
    AM_AudioObject* owner = manager.getModuleByIndex(info->moduleIndex);
    if (info->kind() == AM_ParamKind::kComplex && owner &&
        owner->callComplexMethod(info->parameterIndex, nameParts, parts, arguments, count)) {
        clearChangeMark(id);
        return true;
    }
    std::printf("ERROR: No method for %s.%s.%s\n", nameParts[0], nameParts[1], nameParts[2]);
    std::printf("ERROR: No method for %s.%s\n", nameParts[0], nameParts[1]);
    return false;
}
