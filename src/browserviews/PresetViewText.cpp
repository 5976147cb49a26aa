// Helpers shared by the preset views: their label settings written and read as properties, the view
// type name, the lookup of a named preset list, its database's scan state and the busy check.
#include "browserviews/PresetViewText.h"

#include "browser/ModulePresetList.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <cctype>

// The label text's key carries no prefix, unlike the other four, and read expects the same names.
// Sizes and offsets keep two decimals, so 10.126 comes back as 10.13.
void PresetViewLabelSettings::write(std::FILE* file, const char* control, const char* prefix) const {
    if (!file) return;
    auto line = [&](const std::string& key, const char* value) {
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s'", control, key.c_str(), 0,
                     value);
    };
    char value[64];
    line("labeltext", labeltext.c_str());
    std::snprintf(value, sizeof value, "%d", alignment);
    line(std::string(prefix) + "Alignment", value);
    std::snprintf(value, sizeof value, "%d", vAlignment);
    line(std::string(prefix) + "VAlignment", value);
    std::snprintf(value, sizeof value, "%.2f", static_cast<double>(size));
    line(std::string(prefix) + "Size", value);
    std::snprintf(value, sizeof value, "%.2f", static_cast<double>(vOffset));
    line(std::string(prefix) + "VOffset", value);
}

// sscanf stores only on a match, so an empty or unreadable number leaves the setting as it was.
// The key still counts as handled and the result is true.
bool PresetViewLabelSettings::read(const std::string& key, const char* value, const std::string& prefix,
                                   std::size_t labelLimit) {
    const char* text = value ? value : "";
    if (key == "labeltext")
        labeltext = std::string(text).substr(0, labelLimit);
    else if (key == prefix + "Alignment")
        std::sscanf(text, "%d", &alignment);
    else if (key == prefix + "VAlignment")
        std::sscanf(text, "%d", &vAlignment);
    else if (key == prefix + "Size")
        std::sscanf(text, "%f", &size);
    else if (key == prefix + "VOffset")
        std::sscanf(text, "%f", &vOffset);
    else
        return false;
    return true;
}

namespace PresetViewText {

std::string typeNameOf(const char* shortName) {
    std::string type = shortName ? shortName : "";
    // Digits and blanks are taken off in any mix, so "Env 2 10" also ends as "Env", and a name of
    // digits alone ends empty. The cast is needed because isdigit is undefined for negative char
    // values.
    while (!type.empty() && (std::isdigit(static_cast<unsigned char>(type.back())) || type.back() == ' '))
        type.pop_back();
    return type;
}

// Null and empty texts give false. Only spaces and tabs count as blank, so a line break alone
// gives true.
bool hasNonBlank(const char* text) {
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t') return true;
    return false;
}

ModulePresetList* findList(const AM_View_Interface* vi, const std::string& name) {
    AM_IModulePresetList* found = vi ? vi->findPresetList(name.c_str()) : nullptr;
    return found ? found->getPresetModel() : nullptr;
}

// A null list gives -1 like a list without a database, and usable accepts -1, so such a view is
// not held back.
int scanState(const ModulePresetList* list) {
    return list && list->sharedDatabase() ? list->sharedDatabase()->impl().scanState() : -1;
}

// A null manager, or one that is not an AM_ViewMan, counts as not busy.
bool systemBusy(AM_IViewMan* viewMan) {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    return manager && (manager->isSoundsetJobRunning() || manager->isPresetScanRunning());
}

} // namespace PresetViewText
