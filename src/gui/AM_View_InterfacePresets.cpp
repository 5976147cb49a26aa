// The owned preset lists, the current preset's name, the state text of one module, the module
// selection and the XML patch export.
#include "gui/AM_View_Interface.h"

#include "engine/AM_IEditorEngine.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewPresetList.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Creates and owns the preset lists, recovers the current preset's name from the engine state,
// reads and writes module state and exports the patch as XML. Lists are found by name, and the
// first with that name answers. State transfer for a module list goes in three steps:
// selectModuleOfList writes the module number to "SelMod", the engine reads or writes its text,
// and clearModuleSelection sets the parameter back to 0. The module chosen by selectModule is held
// in members of its own and does not touch "SelMod".
constexpr const char* kPlaceholder = "...";
constexpr const char* kInitialize = "initialize";
// Upper bound on the characters read from the engine's text, which keeps the scan finite if no
// terminator turns up.
constexpr std::size_t kPresetNameLimit = 255;

std::string beforeSlash(const char* text) {
    // "Osc/2" gives "Osc"; text without a slash comes back whole.
    const char* slash = std::strchr(text, '/');
    return slash ? std::string(text, static_cast<std::size_t>(slash - text)) : std::string(text);
}

} // namespace

// ---------------------------------------------------------------- preset lists

std::unique_ptr<AM_IModulePresetList> AM_View_Interface::createPresetList(const char* name,
                                                                          const char* shortName,
                                                                          std::int32_t kind,
                                                                          std::uint64_t count) {
    // The list needs the concrete AM_ViewMan, so any other host, or none, yields null. The caller
    // owns the result, which is not yet in presetLists.
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager || !name) return nullptr;
    return AM_ViewPresetList::create(*this, *manager, name, shortName ? shortName : "", kind, count);
}

void AM_View_Interface::releasePresetListsOf(const AM_IViewInterfaceHost* manager) {
    const auto* owner = dynamic_cast<const AM_ViewMan*>(manager);
    // Erasing destroys the lists, so pointers to them obtained from addModulePresetList or
    // findPresetList must not be used afterwards.
    std::erase_if(presetLists, [owner](const std::unique_ptr<AM_IModulePresetList>& list) {
        const auto* made = dynamic_cast<const AM_ViewPresetList*>(list.get());
        return made && made->belongsTo(owner);
    });
}

AM_IModulePresetList* AM_View_Interface::addModulePresetList(const char* name, const char* shortName,
                                                             std::int32_t kind, std::uint64_t count) {
    std::unique_ptr<AM_IModulePresetList> list = createPresetList(name, shortName, kind, count);
    if (!list) return nullptr;
    // The interface keeps ownership. The returned pointer survives growth of the vector, because
    // only the unique_ptr moves and not the list. Names are not checked for duplicates.
    presetLists.push_back(std::move(list));
    return presetLists.back().get();
}

AM_IModulePresetList* AM_View_Interface::findPresetList(const char* name) const {
    if (!name || !*name) return nullptr;
    for (const auto& list : presetLists)
        if (list && list->getName() && std::strcmp(list->getName(), name) == 0) return list.get();
    return nullptr;
}

void AM_View_Interface::pollPresetLists(const char* name) {
    if (!name || !*name) return;
    // Unlike findPresetList this does not stop at the first hit: every list of that name is
    // polled.
    for (const auto& list : presetLists)
        if (list && list->getName() && std::strcmp(list->getName(), name) == 0) list->pollDatabase();
}

void AM_View_Interface::addTuningMenuItem(char* out, std::size_t outSize, const ParameterInfo* tuning) {
    if (!out || outSize == 0) return;
    // A "Tuning" list that already exists is reused, so building the menu again adds no second
    // one.
    if (AM_IModulePresetList* list = findPresetList("Tuning")) {
        std::snprintf(out, outSize, "%s", list->getName());
        return;
    }
    // A missing tuning parameter or a maximum of zero or less gives a count of 0, which also keeps
    // a negative float out of the unsigned conversion.
    const std::uint64_t count =
        tuning && tuning->maxValue > 0.0f ? static_cast<std::uint64_t>(tuning->maxValue) : 0;
    std::unique_ptr<AM_IModulePresetList> list =
        createPresetList("Tuning", "Tuning", AM_IModulePresetList::kKindTuning, count);
    if (!list) {
        std::snprintf(out, outSize, "not applicable");
        return;
    }
    // The tuning's table follows its name: a tuning file's values go there.
    if (tuning) list->setBoundParameter(static_cast<std::int32_t>(tuning->ParamID) + 1);
    // The name has to be copied out before the move below, which leaves the local pointer empty.
    std::snprintf(out, outSize, "%s", list->getName());
    presetLists.push_back(std::move(list));
}

// ---------------------------------------------------------------- current preset

std::string AM_View_Interface::getPresetnameFromState() {
    const ParameterInfo* file = findParameterByName("PCore", "PFile");
    // This parameter's value is text, so the untyped pointer is read as characters and copied at
    // once. A missing parameter or null text gives an empty name.
    const char* text =
        file ? static_cast<const char*>(getParameterValue(static_cast<std::int32_t>(file->ParamID)))
             : nullptr;
    std::string name = text ? std::string(text, strnlen(text, kPresetNameLimit)) : std::string();
    AM_printMessage("AM_View_Interface::getPresetnameFromState %s", name.c_str());
    // Only the last extension goes: "Lead.v2.vkp" becomes "Lead.v2". Names of four characters or
    // fewer stay whole, so ".vkp" is not cut down to nothing.
    if (name.size() > 4)
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

void AM_View_Interface::presentPresetChanged() {
    AM_IModulePresetList* list = findPresetList("Presets");
    const char* shown = list ? list->getCurrentPresetName() : nullptr;
    if (!shown || !*shown) {
        AM_printMessage("AM_View_Interface::presentPresetChanged - NULL");
        return;
    }
    AM_printMessage("AM_View_Interface::presentPresetChanged - '%s'", shown);
    const bool initialize = std::strcmp(shown, kInitialize) == 0;
    // A real preset name needs no help. Only the placeholder leads on to the stored name;
    // "initialize" gets as far as the log and then returns.
    if (!initialize && std::strcmp(shown, kPlaceholder) != 0) return;
    const std::string stored = getPresetnameFromState();
    if (stored.empty()) return;
    AM_printMessage("AM_View_Interface::presentPresetChanged stored preset: '%s'", stored.c_str());
    if (initialize) {
        AM_printMessage("would normally return here... wrong?");
        return;
    }
    // The stored name may carry a folder with either kind of separator: "Bass/Lead" is handed on
    // as "Lead".
    const std::size_t folder = stored.find_last_of("/\\");
    const std::string bare = folder == std::string::npos ? stored : stored.substr(folder + 1);
    AM_printMessage("AM_View_Interface::presentPresetChanged settingpreset to '%s'", bare.c_str());
    list->setPendingCurrentPreset(bare.c_str(), ".vkp");
}

// ---------------------------------------------------------------- module state

const ParameterInfo* AM_View_Interface::selectModuleOfList(const char* listName) {
    AM_IModulePresetList* list = findPresetList(listName);
    // Null tells the caller that nothing was selected, and clearModuleSelection then does nothing.
    // That covers an unknown list, a list of another kind, an unknown module and a missing
    // "SelMod".
    if (!list || list->getKind() != AM_IModulePresetList::kKindModule) return nullptr;
    const AM_ViewModuleRecord* module = findModuleByLongName(list->getName());
    const ParameterInfo* select = nullptr;
    if (!module) {
        std::printf("getStateInfo Module not found: %s/n", list->getName());
    } else if (!(select = findParameterByName("PCore", "SelMod"))) {
        std::printf("findParameter ( PCore, SelMod ) FAILED\n");
    } else {
        // The number comes from the module record and is not the record's position in the module
        // list.
        const float number = static_cast<float>(module->moduleNumber);
        view_setParameter(static_cast<std::int32_t>(select->ParamID), &number);
        std::printf("setting ModuleSelect %f - %s\n", static_cast<double>(number), list->getName());
    }
    return select;
}

void AM_View_Interface::clearModuleSelection(const ParameterInfo* select) {
    if (!select) return;
    const float all = 0.0f;
    view_setParameter(static_cast<std::int32_t>(select->ParamID), &all);
}

std::vector<char> AM_View_Interface::getStateInfo(const char* listName) {
    const ParameterInfo* select = selectModuleOfList(listName);
    std::vector<char> state;
    if (AM_IEditorEngine* engine = getEngine()) {
        try {
            std::int32_t length = 0;
            const char* text = engine->getStateInfo(&length, 0, nullptr);
            // The text is copied while the module is still selected, and the engine's buffer is
            // not freed here. The vector holds exactly length bytes with no terminator added. No
            // engine, no text or a caught exception leaves it empty.
            if (text && length > 0) state.assign(text, text + length);
        } catch (const std::exception& e) {
            AM_printMessage("AM_View_Interface::getStateInfo %s", e.what());
        }
    }
    // Placed after the handler so that a caught exception does not leave the module selected for
    // the next state transfer.
    clearModuleSelection(select);
    return state;
}

void AM_View_Interface::setStateInfo(const char* text, std::uint32_t bytes, const char* listName) {
    AM_IEditorEngine* engine = getEngine();
    // Checked before the selection, so this early return leaves nothing to undo.
    if (!engine || !text || bytes == 0) return;
    // A module list's state holds one module's section: the reader puts it into the selected module.
    const ParameterInfo* select = selectModuleOfList(listName);
    try {
        engine->setStateInfo(text, static_cast<std::int32_t>(bytes), 0);
    } catch (const std::exception& e) {
        AM_printMessage("AM_View_Interface::setStateInfo %s", e.what());
    }
    clearModuleSelection(select);
}

// ---------------------------------------------------------------- module selection

void AM_View_Interface::selectModule(const char* name, std::intptr_t tag) {
    if (!name) {
        selectedModuleName.clear();
        selectionTag = 0;
        selectedModule = -1;
        return;
    }
    // Set before the lookup: an unknown module clears the name and number but keeps the new tag,
    // while a null name resets the tag as well.
    selectionTag = tag;
    const AM_ViewModuleRecord* module = findModuleByLongName(name);
    if (!module) {
        selectedModuleName.clear();
        selectedModule = -1;
        return;
    }
    selectedModuleName = beforeSlash(name);
    AM_printMessage("module selected: %s as %s", name, selectedModuleName.c_str());
    selectedModule = module->moduleNumber;
}

// ---------------------------------------------------------------- export

bool AM_View_Interface::exportPatchXml(std::string& out) {
    const std::vector<ExportRow> rows = getExportRows();
    out.clear();
    // An estimate that saves reallocations while the rows are appended; it sets no limit.
    out.reserve(rows.size() * 200 + 4000);
    char line[512];
    std::snprintf(line, sizeof line,
                  "<?xml version=\"1.0\"?>\n<JukeboxPatch version=\"1.0\">\n\t<DeviceNameInEnglish>\n\t\t%s\n"
                  "\t</DeviceNameInEnglish>\n\t<Properties deviceProductID=\"%s\" deviceVersion=\"0.0\">\n"
                  "\t\t<Object name=\"custom_properties\">\n",
                  getExportDeviceName(), getExportProductId());
    out += line;

    // A missing parameter loses its row only: the document is closed either way, and the caller
    // learns that the export is incomplete.
    bool complete = true;
    for (const ExportRow& row : rows) {
        // A row with a null or empty module name ends the table, and rows after it are not
        // exported.
        if (!row.module || !*row.module) break;
        const ParameterInfo* info = findParameterByName(row.module, row.parameter);
        if (!info) {
            AM_printMessage("can't find %s:%s", row.module, row.parameter ? row.parameter : "");
            complete = false;
            continue;
        }
        const float value = getParameterFloat(static_cast<std::int32_t>(info->ParamID));
        if (info->kind() == AM_ParamKind::kInteger) {
            // Integers are written as their distance from the minimum. The 0.1 guards against
            // truncation: a value of 3 stored as 2.9999 with minimum -2 gives 5.0999 and so 5, not
            // 4.
            const int whole = static_cast<int>(value - info->minValue + 0.1f);
            std::snprintf(line, sizeof line,
                          "\t\t\t<Value property=\"%s\"  type=\"number\" >\n\t\t\t\t%d\n\t\t\t</Value>\n",
                          row.property, whole);
            out += line;
        } else if (info->kind() == AM_ParamKind::kFloat) {
            // Floats are written as a fraction of their range: 6 in -12 to 12 gives 18 / 24 =
            // 0.75. An empty range gives 0 and avoids a division by zero. Parameters of other
            // kinds produce no row and do not make the export incomplete.
            const float range = info->maxValue - info->minValue;
            const float normal =
                range == 0.0f ? 0.0f : std::clamp((value - info->minValue) / range, 0.0f, 1.0f);
            std::snprintf(line, sizeof line,
                          "\t\t\t<Value property=\"%s\"  type=\"number\" >\n\t\t\t\t%.6f\n\t\t\t</Value>\n",
                          row.property, static_cast<double>(normal));
            out += line;
        }
    }
    out += "\t\t</Object>\n\t</Properties>\n</JukeboxPatch>";
    AM_printMessage("%s", out.c_str());
    return complete;
}
