// ParamKeyWords: turning a script's dotted names into accessors and method objects while the
// script compiles. Modules are addressed by long name; a part followed by an index in the script
// arrives marked with a trailing '@' ("Env[2].Attack" is "Env@.Attack").
#include "script/ParamKeyWords.h"

#include "engine/AM_AudioObjectMethod.h"
#include "foundation/AM_Log.h"
#include "params/AM_AudioObject.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "script/AM_BoundedPrint.h"
#include "script/AM_ParamProperty.h"

#include <cstring>
#include <memory>

namespace {
// Upper limit for the names findSeries counts on each indexed level, which bounds its probing.
constexpr std::int32_t kMaxSeries = 256;

// One name part with its index mark taken off: "Env@" becomes the name "Env" with indexed set,
// while "Env" keeps indexed false.
struct NamePart {
    char name[KeyWordMan::kPartLength] = {};
    bool indexed = false;

    explicit NamePart(const char* part) {
        AM_Script::boundedCopy(name, sizeof name, part);
        const std::size_t length = std::strlen(name);
        if (length > 0 && name[length - 1] == '@') {
            name[length - 1] = '\0';
            indexed = true;
        }
    }
    // The index state must match as well as the text, so "Module" and "Module[i]" are different
    // names to the callers.
    bool is(const char* text, bool withIndex) const {
        return indexed == withIndex && std::strcmp(name, text) == 0;
    }
};

// The parameter names of a series: A i " " B j, each index only where its part carries one.
struct SeriesNames {
    const NamePart& a;
    const NamePart* b; // none for a one-part series
    // Room for two parts of 31 characters, the space, two numbers of up to 11 characters and the
    // terminator: 86 of the 96 bytes.
    char buffer[2 * KeyWordMan::kPartLength + 32] = {};

    // With the parts "Op@" and "Level@", name(2, 3) gives "Op2 Level3"; with only the first
    // indexed it gives "Op2 Level", and j is ignored. The result lies in the shared buffer and
    // lasts only until the next call.
    const char* name(std::int32_t i, std::int32_t j) {
        if (!b) {
            if (a.indexed)
                AM_Script::boundedPrint(buffer, sizeof buffer, "%s%d", a.name, i);
            else
                AM_Script::boundedCopy(buffer, sizeof buffer, a.name);
        } else if (a.indexed && b->indexed) {
            AM_Script::boundedPrint(buffer, sizeof buffer, "%s%d %s%d", a.name, i, b->name, j);
        } else if (a.indexed) {
            AM_Script::boundedPrint(buffer, sizeof buffer, "%s%d %s", a.name, i, b->name);
        } else if (b->indexed) {
            AM_Script::boundedPrint(buffer, sizeof buffer, "%s %s%d", a.name, b->name, j);
        } else {
            AM_Script::boundedPrint(buffer, sizeof buffer, "%s %s", a.name, b->name);
        }
        return buffer;
    }
};
} // namespace

// Turns name part 0 into the modules an accessor covers. On true the selection has at least one
// entry; its first index is -1 only for Module[], which callers must tell apart through
// allModules.
bool ParamKeyWords::selectModules(const char* part, AM_ModuleSelection& selection, bool& allModules) {
    const NamePart first(part);
    allModules = false;
    selection = AM_ModuleSelection{};
    if (first.is("Module", true)) {
        allModules = true;
        selection.count = 1; // modules[0] stays -1: every module, 0-based
        return true;
    }
    if (first.indexed) {
        char name[KeyWordMan::kPartLength + 16];
        for (std::int32_t k = 1; k <= AM_ModuleSelection::kMaxModules; ++k) {
            AM_Script::boundedPrint(name, sizeof name, "%s%d", first.name, k);
            const std::int32_t module = manager.findModuleByName(name);
            // Numbering starts at 1 and ends at the first gap: with Env1, Env2 and Env4 present,
            // "Env[i]" covers the first two only.
            if (module < 0) break;
            selection.modules[selection.count++] = module;
        }
        if (selection.count == 0) return false;
        AM_printMessage("found Object Array: %s\n", first.name);
        return true;
    }
    const std::int32_t module = manager.findModuleByName(first.name);
    if (module < 0 || !manager.getModuleByIndex(module)) return false;
    selection.modules[0] = module;
    selection.count = 1;
    return true;
}

// Works from the most general form to the most specific: Global, then module fields, then
// parameters by number, and last parameters by name through resolveParameter. An accessor is
// registered only once its fields are filled in, so a name that fails leaves nothing on the
// accessor list.
AMM_ObjectAccessor* ParamKeyWords::resolveProperty(const char* dottedName) {
    if (!dottedName) return nullptr;
    const std::int32_t parts = splitObjectPath(dottedName);
    AM_ModuleSelection selection;
    bool allModules = false;
    // Global is considered only after the module lookup fails, so a module with that long name
    // would take precedence.
    if (!selectModules(nameParts[0], selection, allModules)) {
        if (NamePart(nameParts[0]).is("Global", false)) return resolveGlobal(parts);
        return nullptr;
    }
    if (parts < 2) return nullptr;
    const NamePart second(nameParts[1]);
    const bool byNumber = second.is("Parameter", true);
    if (parts == 4 && (allModules || byNumber)) {
        AM_printMessage("Cannot directly access parameters of Module[] or Parameter[]/n");
        return nullptr;
    }
    // These field names win over a parameter of the same name in the module, and they work for a
    // single module, a series and Module[] alike.
    if (parts == 2 && !second.indexed) {
        using Which = AM_AnyModuleProperty::Which;
        const struct {
            const char* name;
            Which which;
        } kModuleFields[] = {
            {"id", Which::kIndex}, {"active", Which::kActive}, {"numParameters", Which::kParameterCount}};
        for (const auto& f : kModuleFields)
            if (std::strcmp(second.name, f.name) == 0) {
                auto* property = new AM_AnyModuleProperty(manager, f.which);
                property->selection = selection;
                registerAccessor(property);
                return property;
            }
    }
    if (byNumber) {
        AM_ParamField field = AM_ParamField::kValue;
        if (parts == 3 && !AM_paramFieldFromName(nameParts[2], field)) return nullptr;
        auto* property = new AM_AnyParamProperty(manager);
        property->selection = selection;
        property->field = field;
        // No particular parameter is known while the script compiles, so the int flag is settled
        // from the field alone.
        property->isInt = AM_paramFieldIsInt(nullptr, field) ? 1 : 0;
        registerAccessor(property);
        return property;
    }
    // Module[] has no fixed module in which to look up a parameter name, so beyond this point the
    // selection holds real module indices.
    if (allModules) {
        if (parts >= 3) AM_printMessage("Cannot directly access parameters of Module[]/n");
        return nullptr;
    }
    return resolveParameter(parts, selection);
}

// Handles the two counts and Parameter[i] with an optional field. The provider is passed on as it
// stands, and is null until setParameterProvider has been called.
AMM_ObjectAccessor* ParamKeyWords::resolveGlobal(std::int32_t parts) {
    const NamePart second(nameParts[1]);
    if (parts == 2 && second.is("numModules", false)) {
        auto* property = new AM_GlobalProperty(AM_GlobalProperty::Which::kModules, provider, manager);
        registerAccessor(property);
        return property;
    }
    if (parts == 2 && second.is("numParameters", false)) {
        auto* property = new AM_GlobalProperty(AM_GlobalProperty::Which::kParameters, provider, manager);
        registerAccessor(property);
        return property;
    }
    if (!second.is("Parameter", true) || parts > 3) return nullptr;
    AM_ParamField field = AM_ParamField::kValue;
    if (parts == 3 && !AM_paramFieldFromName(nameParts[2], field)) return nullptr;
    auto* property = new AM_ParamProperty(manager);
    // Direct access with base 0: no module is selected and no series is searched for.
    property->direct = 1;
    property->bases[0] = 0;
    property->field = field;
    property->isInt = AM_paramFieldIsInt(nullptr, field) ? 1 : 0;
    registerAccessor(property);
    return property;
}

AMM_ObjectAccessor* ParamKeyWords::resolveParameter(std::int32_t parts, const AM_ModuleSelection& selection) {
    // Owned here until it is registered, so the early returns below free it.
    auto property = std::make_unique<AM_ParamProperty>(manager);
    bool series = false;
    if (parts == 3) {
        // A third part that is no field name is taken as the second half of the parameter name:
        // "Osc.Level.max" asks for a field, "Osc.Op[i].Level[j]" for a series. Field names
        // therefore win over name halves.
        series = !AM_paramFieldFromName(nameParts[2], property->field);
    } else if (parts == 4) {
        AM_printMessage("woah, numStrings == 4\n");
        series = true;
        if (!AM_paramFieldFromName(nameParts[3], property->field)) return nullptr;
    } else if (parts != 2) {
        AM_printMessage("woah, numStrings = %d\n", parts);
        return nullptr;
    }
    if (series) AM_printMessage("%s must be subparametized\n", nameParts[1]);
    if (!findSeries(selection, series ? 2 : 1, *property)) return nullptr;
    // The first parameter of the first module decides the type for the whole series.
    property->isInt = AM_paramFieldIsInt(manager.getInfo(property->bases[0]), property->field) ? 1 : 0;
    AMM_ObjectAccessor* accessor = property.release();
    registerAccessor(accessor);
    return accessor;
}

// The parameter (or series) that name parts 1 (and 2) give, in every module of the selection:
// the bases, counts and strides of the property.
bool ParamKeyWords::findSeries(const AM_ModuleSelection& selection, std::int32_t nameLevels,
                               AM_ParamProperty& property) {
    const NamePart a(nameParts[1]);
    // With one name level, part 2 is empty or a field name, so b is left out of the names.
    const NamePart b(nameParts[2]);
    SeriesNames names{a, nameLevels == 2 ? &b : nullptr};
    if (nameLevels == 1 && a.indexed) AM_printMessage("found Object Param Array: %s\n", a.name);

    const std::int32_t first = selection.modules[0];
    // The series must start at number 1 in the first module; without that parameter nothing
    // resolves.
    const std::int32_t base = manager.findParameter(first, names.name(1, 1));
    if (base < 0) return false;
    char baseName[sizeof names.buffer];
    // The probing below reuses the names buffer, so the first name is copied for the lookups in
    // the other modules.
    AM_Script::boundedCopy(baseName, sizeof baseName, names.buffer);

    // Each indexed level counts the names that exist and steps by the distance of the first two.
    auto level = [&](bool indexed, bool outer, std::int32_t& count, std::int32_t& stride) {
        count = 1;
        stride = 0;
        if (!indexed) return;
        while (count < kMaxSeries &&
               manager.findParameter(first, outer ? names.name(count + 1, 1) : names.name(1, count + 1)) >= 0)
            ++count;
        if (count > 1)
            stride = manager.findParameter(first, outer ? names.name(2, 1) : names.name(1, 2)) - base;
    };
    level(a.indexed, true, property.parameterCount, property.parameterStride);
    if (nameLevels == 2) level(b.indexed, false, property.subCount, property.subStride);

    property.moduleCount = 0;
    for (std::int32_t k = 0; k < selection.count && k < AM_ParamProperty::kMaxModules; ++k) {
        const std::int32_t id = k == 0 ? base : manager.findParameter(selection.modules[k], baseName);
        if (id < 0) break; // the series ends at the first module without the parameter
        property.bases[k] = id;
        ++property.moduleCount;
    }
    AM_AudioObject* module = manager.getModuleByIndex(first);
    AM_printMessage("found %d x %s, striding %d [%d x %d], in %d * %s\n", property.parameterCount, baseName,
                    property.parameterStride, property.subCount, property.subStride, property.moduleCount,
                    module ? module->getName() : "");
    return true;
}

// The first module of the selection supplies the method object, which then serves every module of
// the series; the others are not asked for one. Module[] is refused because it names no module to
// ask.
AM_AudioObjectMethod* ParamKeyWords::resolveMethod(const char* dottedName) {
    if (!dottedName) return nullptr;
    const std::int32_t parts = splitObjectPath(dottedName);
    AM_ModuleSelection selection;
    bool allModules = false;
    if (parts < 2 || !selectModules(nameParts[0], selection, allModules) || allModules) return nullptr;
    AM_AudioObject* module = manager.getModuleByIndex(selection.modules[0]);
    AM_ScriptMethod* made = module ? module->getMethod(nameParts[1]) : nullptr;
    // A method object of another type cannot take targets, so it is deleted here and the name
    // counts as unresolved.
    auto* method = dynamic_cast<AM_AudioObjectMethod*>(made);
    if (!method) {
        delete made;
        return nullptr;
    }
    // Any targets the object came with are dropped, since the loop adds the first module along
    // with the rest.
    method->targetCount = 0;
    for (std::int32_t k = 0; k < selection.count; ++k) {
        AM_AudioObject* target = manager.getModuleByIndex(selection.modules[k]);
        if (!target) continue;
        AM_printMessage("Adding to AM_AudioObjectMethod: '%s'\n", target->getName());
        method->addTarget(target);
    }
    registerAccessor(method);
    return method;
}
