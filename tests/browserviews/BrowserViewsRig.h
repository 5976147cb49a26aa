// The browser views over a real preset list: a library of native presets in "Local" and "User"
// folders scanned into a real database (eight favourite marks and Junk in its tag model), shown
// by the list "Presets", and a control rig whose view interface hands that list to the views.
// Pictures are drawn on real offscreen contexts with DejaVu Sans.
#pragma once

#include "browser/PresetListRig.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "gui/ViewControlRig.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "presetdb/PresetScanSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kbv {

namespace fs = std::filesystem;

// Marks 0 (Junk) and 1..8, then the groups of the shared definition.
inline std::string definitionWithEightMarks() {
    const std::string shared = ktest::kTagDefinition;
    return "Favourites: 9\n" + shared.substr(shared.find('\n') + 1);
}

// "Local" with Pads (padCount presets, "Pad 000"...), Pads/Soft, Leads (leadCount, "Lead 000"...),
// Keys (keyCount) and Bass; "User" with Mine. Every preset holds the same engine state; the names
// tell them apart. Junk is shown.
struct ViewsLibrary : ktest::TagFiles {
    fs::path localDir = dir / "Presets" / "Solo";
    fs::path userDir = dir / "UserPresets" / "Solo";
    fs::path dbFile = dir / "Solo_Presets.presetsdb";
    std::shared_ptr<AM_Presets::Database> db;
    std::unique_ptr<ktest::RigList> main;
    std::string state;

    explicit ViewsLibrary(int padCount, int leadCount = 0, int keyCount = 0) {
        writeDefinition(definitionWithEightMarks());
        writeMap();
        fs::create_directories(localDir);
        fs::create_directories(userDir);
        main = std::make_unique<ktest::RigList>(localDir, userDir);
        state = main->vm.presetWith("VCC", "Porta", 17.0f);
        char name[32];
        for (int i = 0; i < padCount; ++i) {
            std::snprintf(name, sizeof name, "Pad %03d.vkp", i);
            ktest::writeFile(localDir / "Pads" / name, state);
        }
        for (int i = 0; i < leadCount; ++i) {
            std::snprintf(name, sizeof name, "Lead %03d.vkp", i);
            ktest::writeFile(localDir / "Leads" / name, state);
        }
        for (int i = 0; i < keyCount; ++i) {
            std::snprintf(name, sizeof name, "Keys %03d.vkp", i);
            ktest::writeFile(localDir / "Keys" / name, state);
        }
        ktest::writeFile(localDir / "Pads" / "Soft" / "Air.vkp", state);
        ktest::writeFile(localDir / "Bass" / "Sub.vkp", state);
        ktest::writeFile(localDir / "Bass" / "Deep.vkp", state);
        ktest::writeFile(userDir / "Mine" / "Mine One.vkp", state);
        ktest::writeFile(userDir / "Mine" / "Mine Two.vkp", state);
        db = std::make_shared<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        db->addScanRoot("\\Local", localDir);
        db->addScanRoot("\\User", userDir);
        db->open(definition, nksMap, false, false, false);
        ktest::waitForScan(db->impl());
        main->attach(db);
        main->list.setNameLimit(64);
        main->list.prefs()[PresetBrowserPrefs::kShowJunk].set(true);
    }
    ~ViewsLibrary() { main.reset(); }
    ModulePresetList& list() { return main->list; }
    AM_Presets::Database::Impl& impl() { return db->impl(); }
    PresetFolder* folder(const std::string& treePath) { return main->folder(treePath); }
    void select(const std::string& treePath) {
        list().selectFolder(folder(treePath), false);
        list().clearSelection();
    }
    fs::path pad(int i) const { return numbered("Pads", "Pad", i); }
    fs::path lead(int i) const { return numbered("Leads", "Lead", i); }
    fs::path numbered(const char* folderName, const char* stem, int i) const {
        char name[32];
        std::snprintf(name, sizeof name, "%s %03d.vkp", stem, i);
        return localDir / folderName / name;
    }
};

// The control side: a view manager with the selector's and the tree's colours, a "PCore" module
// with the preset format parameter, and the list "Presets" handed to the views.
struct ViewsRig {
    klabel::FallbackFont font;
    kvc::ControlRig rig{[](ktest::TestEngine& e) {
        e.addModule(new ktest::TestModule(
            &e, "PCore: Core",
            {ParameterInfo("PForm", "Preset Format", AM_ParamKind::kInteger, 0, 1, 0, "")}));
    }};
    kvc::TestControl* root = rig.makeRoot();

    explicit ViewsRig(ModulePresetList* list, bool withColours = true) {
        if (withColours) {
            rig.viewMan.addNamedColour("defaultPresetSelectorBackground", 0xFFFFFFFFu);
            rig.viewMan.addNamedColour("defaultPresetManagerBackground", 0xFFFFFFFFu);
            rig.viewMan.addNamedColour("defaultText", 0x202020FFu);
            rig.viewMan.addNamedColour("defaultHiliteBack", 0x3060C0FFu);
            rig.viewMan.addNamedColour("defaultHiliteText", 0xFFFFFFFFu);
            rig.viewMan.addNamedColour("defaultScrollBorder", 0x808080FFu);
            rig.viewMan.addNamedColour("defaultScrollBar", 0x404040FFu);
            rig.viewMan.addNamedColour("defaultFavText", 0x805000FFu);
            rig.viewMan.addNamedColour("defaultFavHiliteText", 0xFFFF00FFu);
            rig.viewMan.addNamedColour("defaultFavBack", 0xFFE0A0FFu);
            rig.viewMan.addNamedColour("defaultFavHiliteBack", 0xC08000FFu);
            rig.viewMan.addNamedColour("defaultJunkText", 0x606060FFu);
            rig.viewMan.addNamedColour("defaultJunkHiliteText", 0xE0E0E0FFu);
            rig.viewMan.addNamedColour("defaultJunkBack", 0xD0D0D0FFu);
            rig.viewMan.addNamedColour("defaultJunkHiliteBack", 0x505050FFu);
        }
        rig.viewMan.addNamedColour("black", 0x000000FFu);
        if (list) rig.vi.addList("Presets", 0)->model = list;
    }
    template <typename View> View* add(const AM_Rect& rect) {
        auto* view = new View(&rig.viewMan, rect);
        root->addChild(view, AM_ViewControl::kAllLayers, false);
        view->setScriptPersistent(false);
        view->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, nullptr);
        return view;
    }
    AM_View_PresetSelector* selector(const AM_Rect& rect = {0, 0, 216, 160}) {
        return add<AM_View_PresetSelector>(rect);
    }
    AM_View_PresetManager* manager(const AM_Rect& rect = {0, 0, 216, 160}) {
        auto* m = add<AM_View_PresetManager>(rect);
        m->setListName("Presets");
        m->bindList();
        return m;
    }
};

// An offscreen context of the view's size (plus its position) painted once.
inline std::unique_ptr<AM_AGG_Context> paintOf(AM_ViewControl& view, int width = 400, int height = 300) {
    auto context = std::make_unique<AM_AGG_Context>(width, height);
    view.paint(*context);
    return context;
}

// 0xAARRGGBB of the pixel; the colour records above are 0xRRGGBBAA.
inline std::uint32_t pixel(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}
inline std::uint32_t argbOf(std::uint32_t rgba) {
    return (rgba & 0xFFu) << 24 | rgba >> 8;
}

// The titles of a menu's entries in order ("---" for a separator, "[x]" before a checked entry,
// "(off)" after a disabled one).
inline std::vector<std::string> menuTitles(const AM_Menu::Menu& menu) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < menu.getCount(); ++i) {
        const AM_Menu::Item* item = menu.getItem(i);
        const auto* action = dynamic_cast<const AM_Menu::Action*>(item);
        if (!action && !dynamic_cast<const AM_Menu::Menu*>(item)) {
            out.push_back("---");
            continue;
        }
        std::string t = item->getTitle();
        if (action && (action->flags & AM_Menu::kChecked)) t = "[x]" + t;
        if (action && (action->flags & AM_Menu::kDisabled)) t += "(off)";
        out.push_back(t);
    }
    return out;
}
inline AM_Menu::Action* actionNamed(AM_Menu::Menu& menu, const std::string& title) {
    for (std::size_t i = 0; i < menu.getCount(); ++i)
        if (auto* a = dynamic_cast<AM_Menu::Action*>(menu.getItem(i)); a && a->getTitle() == title) return a;
    return nullptr;
}
// A program launcher for win32::setProgramLauncher that keeps each program's last argument.
inline int recordLaunch(const std::vector<std::string>& argv, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(argv.empty() ? std::string() : argv.back());
    return 0;
}

// Builds the menu into a table and runs the entry as a chosen item would.
inline bool choose(AM_Menu::Menu& menu, const std::string& title) {
    AM_ViewMenuTable table;
    menu.buildTopLevelInto(table);
    AM_Menu::Action* a = actionNamed(menu, title);
    return a && menu.invoke(a->getCommandId());
}

} // namespace kbv
