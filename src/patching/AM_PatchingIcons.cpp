// The built-in vector icons of the default theme for the tables and the tree graph, installed under
// their names unless the skin brings its own.
#include "patching/AM_PatchingIcons.h"

#include "guibase/AM_IViewMan.h"

namespace {

struct PatchingIconText {
    const char* name;
    const char* svg;
};

// 12 x 12 for the table buttons (drawn into their square), 16 x 16 for the tree graph (drawn at
// their own size).
const PatchingIconText kPatchingIcons[] = {
    {"defaultScrollUp", "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='12'>"
                        "<path d='M2 8 L6 3 L10 8 Z' fill='#d0d0d0'/></svg>"},
    {"defaultScrollDown", "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='12'>"
                          "<path d='M2 4 L6 9 L10 4 Z' fill='#d0d0d0'/></svg>"},
    {"defaultDelete",
     "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='12'>"
     "<path d='M3 3 L9 9 M9 3 L3 9' stroke='#e04040' stroke-width='1.5' fill='none'/></svg>"},
    {"defaultdeleteRow",
     "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='12'>"
     "<path d='M3 3 L9 9 M9 3 L3 9' stroke='#e04040' stroke-width='1.5' fill='none'/></svg>"},
    {"eye",
     "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
     "<path d='M1 8 C4 3 12 3 15 8 C12 13 4 13 1 8 Z' fill='#f0f0f0' stroke='#202020' stroke-width='1'/>"
     "<circle cx='8' cy='8' r='2.5' fill='#202020'/></svg>"},
    {"empty",
     "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
     "<path d='M1 8 C4 3 12 3 15 8 C12 13 4 13 1 8 Z' fill='none' stroke='#808080' stroke-width='1'/></svg>"},
    {"GUI_ItemIcon",
     "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
     "<rect x='2' y='3' width='12' height='10' fill='#6080c0' stroke='#203060' stroke-width='1'/>"
     "<rect x='4' y='6' width='8' height='2' fill='#f0f0f0'/></svg>"},
};

} // namespace

namespace AM_PatchingIcons {

Icon::Icon(const char* iconName, const char* svgText, AM_IViewMan* owner) : AM_View_SVG(svgText, owner) {
    setName(iconName);
}

int install(AM_IViewMan& viewMan) {
    int added = 0;
    for (const PatchingIconText& icon : kPatchingIcons) {
        if (viewMan.findGraphicInTheme(icon.name, 0)) continue;
        auto* made = new Icon(icon.name, icon.svg, &viewMan);
        if (viewMan.addGraphic(made))
            ++added;
        else
            delete made; // without a registry nobody would own it
    }
    return added;
}

} // namespace AM_PatchingIcons
