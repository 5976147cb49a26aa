// What the preset list and folder tree views share: the label settings of their script lines, the
// list type name made from a module parameter, and the busy test of drops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class AM_IViewMan;
class AM_View_Interface;
class ModulePresetList;

struct PresetViewLabelSettings {
    std::string labeltext;
    int32_t alignment = 0;
    int32_t vAlignment = 1; // centred
    float size = 11.0f;
    float vOffset = -2.0f;

    // The five PROPERTY lines; the four settings are named prefix + "Alignment", "VAlignment",
    // "Size" and "VOffset" ("mLabelText" for the list view, "labelText" for the tree).
    void write(std::FILE* file, const char* control, const char* prefix) const;
    // True when the key was one of the five; labeltext is cut to labelLimit bytes.
    bool read(const std::string& key, const char* value, const std::string& prefix, std::size_t labelLimit);
    // What a clone made in edit mode takes over (not the label text).
    void copyLook(PresetViewLabelSettings& to) const {
        to.alignment = alignment, to.vAlignment = vAlignment, to.size = size, to.vOffset = vOffset;
    }
};

namespace PresetViewText {

// The parameter's short name without its trailing digits and blanks ("Osc 2" gives "Osc").
std::string typeNameOf(const char* shortName);
// Whether the text holds something other than blanks and tabs.
bool hasNonBlank(const char* text);
// The browser model of the view interface's list of that name; null when it has none.
ModulePresetList* findList(const AM_View_Interface* vi, const std::string& name);
// The list's database state: -1 without a database, else its scan state (6 ready; 3 and 2 let
// the views show and take input while it scans).
int scanState(const ModulePresetList* list);
inline bool usable(int state) {
    return state < 0 || state == 6 || state == 3 || state == 2;
}
// A soundset job or a preset scan runs (drops wait).
bool systemBusy(AM_IViewMan* viewMan);

} // namespace PresetViewText
