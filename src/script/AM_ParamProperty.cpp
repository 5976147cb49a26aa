// The property accessors of the parameter keyword manager: the fields of a parameter or a series of
// them, a module's parameters by number, module properties and engine counts, read and set by scripts.
#include "script/AM_ParamProperty.h"

#include "foundation/AM_Log.h"
#include "params/AM_AudioObject.h"
#include "params/AM_IParameterProvider.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_PresetReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr std::uint32_t kScriptBarredFlags =
    AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored | AM_ParamFlag::kInternal;

// A 1-based index of a level that holds count entries (0 selects the first); -1 beyond the count.
std::int32_t levelEntry(std::uint16_t index, std::int32_t count) {
    const std::int32_t k = index == 0 ? 0 : index - 1;
    return k < count ? k : -1;
}

// An immediate set; a preset reading then counts the parameter as given, so the defaults it
// applies at its end leave the script's value alone.
void setFromScript(AM_ParaMan& manager, std::int32_t id, float value) {
    if (ParameterInfo* info = manager.getInfoForEdit(id)) info->flags &= ~AM_ParamFlag::kPresetBinaryMark;
    AM_PresetReader::markGiven(id);
    manager.setParam(id, value, 0.0f, true);
}

std::int32_t truncated(float value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}
} // namespace

bool AM_paramFieldFromName(const char* part, AM_ParamField& field) {
    static constexpr struct {
        const char* name;
        AM_ParamField field;
    } kFields[] = {{"type", AM_ParamField::kType},         {"id", AM_ParamField::kId},
                   {"min", AM_ParamField::kMin},           {"max", AM_ParamField::kMax},
                   {"moduleID", AM_ParamField::kModuleId}, {"modSource", AM_ParamField::kModSource}};
    for (const auto& f : kFields)
        if (std::strcmp(part, f.name) == 0) {
            field = f.field;
            return true;
        }
    return false;
}

bool AM_isScriptBarred(const ParameterInfo& info) {
    return (info.flags & kScriptBarredFlags) != 0 ||
           (info.extraFlags & AM_ParamExtraFlag::kNotScriptWritable) != 0;
}

std::int32_t AM_readParamFieldInt(AM_ParaMan& manager, const ParameterInfo& info, AM_ParamField field) {
    switch (field) {
    case AM_ParamField::kValue:
        return truncated(manager.getParameterValue(static_cast<std::int32_t>(info.ParamID), false));
    case AM_ParamField::kType:
        return static_cast<std::int32_t>(info.kind());
    case AM_ParamField::kId:
        return static_cast<std::int32_t>(info.ParamID);
    case AM_ParamField::kMin:
        return truncated(info.minValue);
    case AM_ParamField::kMax:
        return truncated(info.maxValue);
    case AM_ParamField::kModuleId:
        return info.moduleIndex;
    case AM_ParamField::kModSource: {
        constexpr std::uint32_t kKeptOut = AM_ParamFlag::kDefaultSelectable | AM_ParamFlag::kDefaultFlagged;
        const bool selector = info.kind() == AM_ParamKind::kInteger &&
                              (info.flags & AM_ParamFlag::kModSource) != 0 && (info.flags & kKeptOut) == 0;
        return selector ? 1 : 0;
    }
    }
    return 0;
}

float AM_readParamField(AM_ParaMan& manager, const ParameterInfo& info, AM_ParamField field) {
    switch (field) {
    case AM_ParamField::kValue:
        return manager.getParameterValue(static_cast<std::int32_t>(info.ParamID), false);
    case AM_ParamField::kMin:
        return info.minValue;
    case AM_ParamField::kMax:
        return info.maxValue;
    default:
        return static_cast<float>(AM_readParamFieldInt(manager, info, field));
    }
}

bool AM_paramFieldIsInt(const ParameterInfo* info, AM_ParamField field) {
    switch (field) {
    case AM_ParamField::kType:
    case AM_ParamField::kId:
    case AM_ParamField::kModuleId:
    case AM_ParamField::kModSource:
        return true;
    case AM_ParamField::kValue:
        return info && (info->kind() == AM_ParamKind::kInteger || info->kind() == AM_ParamKind::kReference);
    default:
        return false;
    }
}

// ---------------------------------------------------------------- AM_ParamProperty

AM_ParamProperty::AM_ParamProperty(AM_ParaMan& manager_) : manager(manager_) {}

std::int32_t AM_ParamProperty::resolveId() const {
    std::int32_t id = -1;
    if (direct) {
        id = indexValues[1];
    } else {
        std::int32_t module = 0, parameter = 0, sub = 0;
        if (moduleCount > 1 &&
            (module = levelEntry(indexValues[0], std::min(moduleCount, kMaxModules))) < 0) {
            AM_printMessage("ModuleIndex %d!\n", static_cast<std::int32_t>(indexValues[0]));
            return -1;
        }
        if (parameterCount > 1 && (parameter = levelEntry(indexValues[1], parameterCount)) < 0) {
            AM_printMessage("ParamIndex %d!\n", static_cast<std::int32_t>(indexValues[1]));
            return -1;
        }
        if (subCount > 1 && (sub = levelEntry(indexValues[2], subCount)) < 0) {
            AM_printMessage("SubParamIndex %d!\n", static_cast<std::int32_t>(indexValues[2]));
            return -1;
        }
        if (bases[module] < 0) return -1;
        id = bases[module] + parameter * parameterStride + sub * subStride;
    }
    return id >= 0 && id < manager.getParameterCount() ? id : -1;
}

void* AM_ParamProperty::resolve() {
    return const_cast<ParameterInfo*>(manager.getInfo(resolveId()));
}

std::int32_t AM_ParamProperty::getInt(AM_MachineCompiler*) {
    const ParameterInfo* info = manager.getInfo(resolveId());
    return info ? AM_readParamFieldInt(manager, *info, field) : 0;
}

float AM_ParamProperty::getFloat(AM_MachineCompiler*) {
    const ParameterInfo* info = manager.getInfo(resolveId());
    return info ? AM_readParamField(manager, *info, field) : 0.0f;
}

void AM_ParamProperty::setFloat(float value) {
    if (field != AM_ParamField::kValue) return;
    const std::int32_t id = resolveId();
    const ParameterInfo* info = manager.getInfo(id);
    if (!info) return;
    const std::uint32_t kind = info->kind();
    if (kind == AM_ParamKind::kMeter || kind == AM_ParamKind::kComplex) return;
    if (kind == AM_ParamKind::kReference) {
        // A reference may only name a float parameter that references may point at.
        const float limited =
            std::isfinite(value) ? std::clamp(value, info->minValue, info->maxValue) : info->minValue;
        const ParameterInfo* target = manager.getInfo(truncated(limited));
        if (!target || target->kind() != AM_ParamKind::kFloat ||
            (target->flags & AM_ParamFlag::kMidiLearnable) == 0)
            return;
    }
    if (AM_isScriptBarred(*info)) return;
    AM_printMessage("setting Parameter %d (%s) to %.2f\n", id, info->longName, value);
    setFromScript(manager, id, value);
}

// ---------------------------------------------------------------- module selection

std::int32_t AM_ModuleSelection::select(const AM_ParaMan& manager, std::uint16_t index) const {
    if (count <= 0) return -1;
    std::int32_t module = -1;
    if (all()) {
        module = index;
    } else {
        const std::int32_t k = levelEntry(index, std::min(count, kMaxModules));
        module = k < 0 ? -1 : modules[k];
    }
    return manager.getModuleByIndex(module) ? module : -1;
}

// ---------------------------------------------------------------- AM_AnyParamProperty

AM_AnyParamProperty::AM_AnyParamProperty(AM_ParaMan& manager_) : manager(manager_) {}

const ParameterInfo* AM_AnyParamProperty::resolveInfo() const {
    AM_AudioObject* module = manager.getModuleByIndex(selection.select(manager, indexValues[0]));
    if (!module) return nullptr;
    const std::int32_t number = indexValues[1];
    const std::int32_t count = module->countParameters(false);
    if (number >= count || module->parameterOffset < 0) return nullptr;
    const ParameterInfo* info = manager.getInfo(module->parameterOffset + number);
    if (info)
        AM_printMessage("Module '%s' has %d Params, %d is '%s'\n", module->getName(), count, number,
                        info->longName);
    return info;
}

void* AM_AnyParamProperty::resolve() {
    return const_cast<ParameterInfo*>(resolveInfo());
}

std::int32_t AM_AnyParamProperty::getInt(AM_MachineCompiler*) {
    const ParameterInfo* info = resolveInfo();
    return info ? AM_readParamFieldInt(manager, *info, field) : 0;
}

float AM_AnyParamProperty::getFloat(AM_MachineCompiler*) {
    const ParameterInfo* info = resolveInfo();
    return info ? AM_readParamField(manager, *info, field) : 0.0f;
}

void AM_AnyParamProperty::setFloat(float value) {
    if (field != AM_ParamField::kValue) return;
    const ParameterInfo* info = resolveInfo();
    if (!info) return;
    const std::uint32_t kind = info->kind();
    if (kind == AM_ParamKind::kMeter || kind == AM_ParamKind::kComplex) return;
    // By number a script reaches every parameter, internal ones too: the same barriers hold.
    if (AM_isScriptBarred(*info)) return;
    setFromScript(manager, static_cast<std::int32_t>(info->ParamID), value);
}

// ---------------------------------------------------------------- AM_AnyModuleProperty

AM_AnyModuleProperty::AM_AnyModuleProperty(AM_ParaMan& manager_, Which which_)
    : which(which_), manager(manager_) {
    isInt = 1;
}

void* AM_AnyModuleProperty::resolve() {
    return manager.getModuleByIndex(selection.select(manager, indexValues[0]));
}

std::int32_t AM_AnyModuleProperty::getInt(AM_MachineCompiler*) {
    const std::int32_t index = selection.select(manager, indexValues[0]);
    AM_AudioObject* module = manager.getModuleByIndex(index);
    if (!module) {
        AM_printMessage("NO MODULE FOUND! %d\n", static_cast<std::int32_t>(indexValues[0]));
        return 0;
    }
    switch (which) {
    case Which::kIndex:
        return index;
    case Which::kActive:
        return module->isActive(-1) == 1 ? 1 : 0;
    case Which::kParameterCount:
        return module->countParameters(false);
    }
    return 0;
}

// ---------------------------------------------------------------- AM_GlobalProperty

AM_GlobalProperty::AM_GlobalProperty(Which which_, AM_IParameterProvider* provider_,
                                     const AM_ParaMan& manager_)
    : which(which_), provider(provider_), manager(manager_) {
    isInt = 1;
}

std::int32_t AM_GlobalProperty::getInt(AM_MachineCompiler*) {
    if (which == Which::kModules) return provider ? provider->getNumModules() : manager.getModuleCount();
    return provider ? provider->getNumParameters(false) : manager.getParameterCount();
}
