// Small vector icons of the default theme for the table and tree-graph tools: the tables' scroll
// and delete buttons ("defaultScrollUp", "defaultScrollDown", "defaultDelete", "defaultdeleteRow")
// and the tree graph's eye, empty eye and item icon ("eye", "empty", "GUI_ItemIcon"). A skin that
// brings its own graphic of a name keeps it; the icons are never written into a saved skin.
#pragma once

#include "graphics/AM_View_SVG.h"

class AM_IViewMan;

namespace AM_PatchingIcons {

// A built-in icon: drawn like any SVG graphic, left out of the skin's script.
class Icon : public AM_View_SVG {
public:
    Icon(const char* iconName, const char* svgText, AM_IViewMan* owner);
    void writeGraphicLines(std::FILE* stream) override { (void)stream; }
    void writeSecondPass(std::FILE* stream) override { (void)stream; }
};

// Adds every icon the manager has no graphic of that name for; answers how many were added.
int install(AM_IViewMan& viewMan);

} // namespace AM_PatchingIcons
