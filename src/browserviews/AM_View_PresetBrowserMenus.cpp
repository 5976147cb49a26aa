// The browser's menus (the panes' view menu, the display path's parents), its clicks on the
// display path and the database indicator's progress.
#include "browserviews/AM_View_PresetBrowser.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetBrowserPrefs.h"
#include "browser/PresetFolder.h"
#include "gui/AM_ViewMan.h"
#include "layout/AM_View_Label.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <cmath>

// The check marks and enabled states are fixed while the menu is built; the actions run later,
// when an entry is chosen. So each action captures the shared menuTarget instead of this, and
// looks the list up again because the one seen here may be gone by then.
std::optional<AM_Menu::Menu> AM_View_PresetBrowser::buildViewMenu() {
    ModulePresetList* list = findList();
    if (!list) return std::nullopt;
    AM_Menu::Menu menu;
    const bool inspectorOn = list->prefs()[PresetBrowserPrefs::kShowPresetInspector].value();
    AM_Menu::Action* info = menu.addAction("Show Preset Info", [owner = menuTarget] {
        AM_View_PresetBrowser* self = *owner;
        ModulePresetList* l = self ? self->findList() : nullptr;
        if (!l) return;
        auto& pref = l->prefs()[PresetBrowserPrefs::kShowPresetInspector];
        // Flips the value found at click time, not the inspectorOn read at build time, so a change
        // made while the menu was open is not overwritten with a stale state.
        pref.set(!pref.value());
        self->updatePanes();
    });
    if (inspectorOn) info->flags |= AM_Menu::kChecked;
    const auto& db = list->sharedDatabase();
    // With no database, or with zero or one tag group, the entry is left out altogether.
    if (db && db->impl().tagModel().groups.size() > 1) {
        AM_Menu::Action* tags = menu.addAction("Show Tags In Preset Info", [owner = menuTarget] {
            AM_View_PresetBrowser* self = *owner;
            ModulePresetList* l = self ? self->findList() : nullptr;
            if (!l) return;
            l->toggleTagInspector();
            self->updatePanes();
        });
        if (list->showTagInspector()) tags->flags |= AM_Menu::kChecked;
        // The tags are shown inside the preset info, so with that pane off the entry stays visible
        // but cannot be chosen.
        tags->setEnabled(inspectorOn);
    }
    return menu;
}

bool AM_View_PresetBrowser::showViewMenu(float x, float y, uint32_t modifiers) {
    std::optional<AM_Menu::Menu> menu = buildViewMenu();
    if (!menu) return false;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    // Only modifier bit 4 is passed on: modifiers 6 gives 4, modifiers 2 gives 0.
    return manager && manager->openMenu(x, y, modifiers & 4u ? 4u : 0u, std::move(*menu));
}

std::pair<bool, bool> AM_View_PresetBrowser::onMouseDown(AM_View_Button& pressed, float x, float y,
                                                         uint32_t modifiers) {
    // Compared by address; a child that was not found is null and so never matches a button.
    if (&pressed != child(kViewMenuButtonPS) && &pressed != child(kViewMenuButtonPI)) return {false, false};
    return {showViewMenu(x, y, modifiers), false};
}

// Accepts both separators. "/a/b" gives "/a/b", "/a", "/"; "C:\x" gives "C:\x", "C:"; an empty
// path gives an empty list.
std::vector<std::string> AM_View_PresetBrowser::displayPathAncestors(const std::string& path) {
    std::vector<std::string> out;
    std::string current = path;
    while (!current.empty()) {
        out.push_back(current);
        // A lone separator is its own parent under the cut below, so without this break the loop
        // would never end.
        if (current == "\\" || current == "/") break;
        const std::size_t cut = current.find_last_of("\\/");
        if (cut == std::string::npos) break;
        // A cut at 0 keeps the separator itself; an empty string would end the loop before the
        // root was listed.
        current = cut == 0 ? current.substr(0, 1) : current.substr(0, cut);
    }
    return out;
}

std::optional<AM_Menu::Menu> AM_View_PresetBrowser::buildDisplayPathMenu() {
    ModulePresetList* list = findList();
    if (!list || !list->rootFolder()) return std::nullopt;
    AM_Menu::Menu menu;
    for (const std::string& path : displayPathAncestors(list->displayRootPath()))
        menu.addAction(path, nullptr, [owner = menuTarget, path] {
            AM_View_PresetBrowser* self = *owner;
            ModulePresetList* l = self ? self->findList() : nullptr;
            PresetFolder* root = l ? l->rootFolder() : nullptr;
            if (!root) return;
            // "/" stands for the root whatever its own tree path is. The path is resolved on
            // click, and a folder no longer found leaves the display root unchanged.
            PresetFolder* folder =
                path == "/" || path == root->treePath() ? root : root->findByPath(path, false);
            if (folder) l->setDisplayRootFolder(folder);
        });
    return menu;
}

void AM_View_PresetBrowser::showDisplayPathMenu(float x, float y) {
    std::optional<AM_Menu::Menu> menu = buildDisplayPathMenu();
    if (!menu) return;
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) manager->openMenu(x, y, 0, std::move(*menu));
}

bool AM_View_PresetBrowser::mouseDown(float x, float y, uint32_t modifiers) {
    AM_View_Label* pathLabel = label(kDisplayPathLabel);
    if (!pathLabel) return false;
    const AM_Rect& r = pathLabel->getBounds();
    // The right and bottom edges are outside: x 10 with width 50 takes 10 up to, but not
    // including, 60.
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) return false;
    if (modifiers & kContextClick) {
        showDisplayPathMenu(x, y);
        return false;
    }
    if (ModulePresetList* list = findList())
        if (PresetFolder* display = list->displayRootFolder(); display && display != list->selectedFolder())
            list->selectFolder(display, true);
    return false;
}

// ---------------------------------------------------------------- indicator

float AM_View_PresetBrowser::scanProgress() const {
    ModulePresetList* list = findList();
    if (!list) return 0.0f;
    if (AM_Presets::Database* db = list->database(0)) return db->impl().progress();
    return 1.0f;
}

float AM_View_PresetBrowser::progress(AM_StateButton::Control& button) {
    (void)button;
    return scanProgress();
}

void AM_View_PresetBrowser::timer() {
    // Must come before the indicator check, or typing would not be followed in a layout without an
    // indicator.
    followSearchTyping();
    AM_StateButton::Control* light = indicator();
    if (!light) return;
    // Only a move by a whole unit of the indicator's width is worth a redraw.
    const float p = std::floor(scanProgress() * light->getBounds().width);
    // At width 50, progress 0.50 and 0.51 both floor to 25 and draw once; 0.52 gives 26 and
    // redraws. The initial -1 makes the first tick draw even at progress 0.
    if (p == lastProgress) return;
    lastProgress = p;
    ++indicatorRedraws;
    light->invalidate();
}
