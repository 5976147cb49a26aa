// The preset saver in tests: an engine with a format parameter (a value left out before a shown
// one), two modules of one kind ("Osc 1", "Osc 2"), one of another ("Env 1") and two
// tuning modules, one with "MTunT" and one without; editors over it in a control rig (menus
// recorded) or in a real window-level view manager without a window, whose system clipboard is the
// editor's own and whose popup menus are answered by title; and a module preset list over files.
#pragma once

#include "BrowserViewsRig.h"
#include "browser/BrowserTestSupport.h"
#include "browser/PresetFileFolder.h"
#include "browserviews/AM_View_PresetSaver.h"
#include "foundation/AM_NameSlot.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/ScriptedNativeDialogs.h"
#include "gui/ViewManRig.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ksaver {

namespace fs = std::filesystem;

inline constexpr float kNameMax = 15.0f; // text parameters of 16 bytes

// A module whose text parameters have storage of their own and whose first parameter may have
// value names.
class SaverModule : public ktest::TestModule {
public:
    SaverModule(AM_AudioObjectOwner* owner, const char* moduleName, std::vector<ParameterInfo> table,
                const std::vector<const char*>& names = {})
        : ktest::TestModule(owner, moduleName, std::move(table)),
          nameCount(static_cast<std::int32_t>(names.size())),
          valueNames(std::make_unique<AM_NameSlot[]>(names.size() + 1)) {
        for (std::size_t i = 0; i < names.size(); ++i)
            AM_fillNameSlot(valueNames[i], names[i]);
        texts.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            if (AM_ParamKind::isText(records[i].type))
                texts[i].assign(static_cast<std::size_t>(records[i].maxValue) + 1, '\0');
    }
    void* getParameterPointer(std::int32_t i) override {
        if (i >= 0 && i < static_cast<std::int32_t>(texts.size()) &&
            !texts[static_cast<std::size_t>(i)].empty())
            return texts[static_cast<std::size_t>(i)].data();
        return ktest::TestModule::getParameterPointer(i);
    }
    std::int32_t getParameterValueNames(std::int32_t i, const AM_NameSlot*& names) override {
        names = i == 0 && nameCount ? valueNames.get() : nullptr;
        return names ? nameCount : 0;
    }
    std::int32_t nameCount = 0;
    std::unique_ptr<AM_NameSlot[]> valueNames;
    std::vector<std::vector<char>> texts;
};

inline ParameterInfo saverText(const char* shortName, const char* longName, float maximum = kNameMax) {
    return ParameterInfo(shortName, longName, AM_ParamKind::kComplexText, 0, maximum, 0, "");
}

inline ParameterInfo learnable(ParameterInfo p) {
    p.flags |= AM_ParamFlag::kMidiLearnable;
    return p;
}

// A format parameter whose "nksf" sits between "native" and "fxp": a format menu that counts its
// items finds the wrong value (the engine's own "PForm" has no value names here).
inline void buildSaverEngine(ktest::TestEngine& e) {
    e.addModule(new SaverModule(&e, "Fmt: Formats",
                                {ParameterInfo("Form", "Preset Format", AM_ParamKind::kInteger, 0, 4, 2, "")},
                                {"native", "nksf", "fxp", "nksfx", "vstpreset"}));
    for (const char* osc : {"Osc1: Osc 1", "Osc2: Osc 2"})
        e.addModule(new SaverModule(&e, osc,
                                    {saverText("OPre", osc + 6),
                                     ParameterInfo("Lvl", "Level", AM_ParamKind::kFloat, 0, 1, 0.5f, "")}));
    e.addModule(new SaverModule(
        &e, "Env1: Env 1",
        {saverText("EPre", "Env 1"), ParameterInfo("Dec", "Decay", AM_ParamKind::kFloat, 0, 100, 10, "")}));
    e.addModule(
        new SaverModule(&e, "Tun1: Tuner",
                        {saverText("Tun", "Tuning", 63),
                         learnable(ParameterInfo("MTunT", "Table", AM_ParamKind::kFloat, 0, 1, 0, ""))}));
    e.addModule(new SaverModule(&e, "Tun2: Tuner 2", {saverText("Tun", "Tuning", 63)}));
}

// One editor over the control rig: menus and undo steps are recorded by its view manager.
struct SaverEditor {
    klabel::FallbackFont font;
    kvc::ControlRig rig{buildSaverEngine};
    kvc::TestControl* root = rig.makeRoot();

    // Port 0 bound to the module's parameter; module null: a whole-sound saver.
    AM_View_PresetSaver* saver(const char* module = nullptr, const char* parameter = nullptr,
                               const AM_Rect& rect = {0, 0, 80, 16}) {
        auto* s = new AM_View_PresetSaver(&rig.viewMan, rect);
        root->addChild(s, AM_ViewControl::kAllLayers, false);
        s->setScriptPersistent(false);
        if (module) s->connectParameterPort(AM_View_PresetSaver::kPortPreset, rig.param(module, parameter));
        return s;
    }
    kgui::TestPresetList* list(const char* listName) {
        return static_cast<kgui::TestPresetList*>(rig.vi.findPresetList(listName));
    }
    std::string text(const char* module, const char* parameter) {
        return static_cast<const char*>(rig.vi.getParameterValue(rig.vi.idOf(module, parameter)));
    }
    void setText(const char* module, const char* parameter, const std::string& value) {
        rig.vi.view_setParameter(rig.vi.idOf(module, parameter), value.c_str());
    }
    float value(const char* module, const char* parameter) { return rig.value(module, parameter); }
    void setValue(const char* module, const char* parameter, float v) {
        rig.vi.view_setParameter(rig.vi.idOf(module, parameter), &v);
    }
    // The last menu's titles ("---" separators, "[x]" checked, "(off)" disabled).
    std::vector<std::string> menu() const {
        std::vector<std::string> out;
        for (const kvc::MenuItem& item : rig.viewMan.items) {
            if (item.flags & AM_ViewMenuItem::kSeparator) {
                out.push_back("---");
                continue;
            }
            std::string t = item.text;
            if (item.flags & AM_ViewMenuItem::kChecked) t = "[x]" + t;
            if (item.flags & AM_ViewMenuItem::kDisabled) t += "(off)";
            out.push_back(t);
        }
        return out;
    }
    const kvc::MenuItem* item(const std::string& title) const { return rig.viewMan.item(title); }
    // Sends the item's command back as the manager would after the choice.
    bool choose(AM_View_PresetSaver* s, const std::string& title) {
        const kvc::MenuItem* i = item(title);
        return i && s->handleEditCommand(0, 0, rig.viewMan.menuContext, true, i->id, i->pointer);
    }
};

// Module presets in a folder, listed by a module list of the browser model (kind 2) whose loads go
// to an engine of its own ("ENV1" "Dec" tells them apart).
struct ModulePresets {
    ktest::TempDir dir;
    ktest::EngineViewMan vm;
    ModulePresetList list;
    PresetFolder* local = nullptr;

    explicit ModulePresets(const std::string& listName, const std::vector<std::pair<std::string, int>>& files,
                           int kind = 2, const char* moduleName = "Osc")
        : list(&vm, "Solo", listName, moduleName, kind) {
        for (const auto& [file, decay] : files)
            ktest::writeFile(dir / file, "#AM=Korvane\n#cm=ENV1\nDec=" + std::to_string(decay) + ".00\n");
        auto* top = static_cast<PresetFolder*>(list.createRootFolder());
        local = top->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
        list.setNameLimit(16);
        list.selectFolder(local, false);
    }
    float decay() { return vm.engine.value("ENV1", "Dec"); }
    // A drag of the files as this list's own items (with product and module type).
    void dragInto(AM_DragDrop::SessionCoreWin& core, const std::vector<fs::path>& paths,
                  std::uint32_t allowed) {
        AM_Clipboard::Content items;
        list.toClipboardItems(paths, items);
        core.reset();
        PresetViewDrags::toWindowContent(items, core.content);
        core.allowedEffects = allowed;
    }
};

// The system clipboard is the editor's own: a copy lands in it, a paste reads it.
class SaverLoopCopy : public AM::Copy::Session {
public:
    explicit SaverLoopCopy(AM_GuiClipboard::Clipboard& into) : AM::Copy::Session(into), target(into) {}
    void writeToSystemClipboard() override {
        target.items = content.items;
        target.countChange();
    }
    AM_GuiClipboard::Clipboard& target;
};

class SaverWindowViewMan : public AM_AGG_ViewMan {
public:
    using AM_AGG_ViewMan::AM_AGG_ViewMan;
    std::shared_ptr<AM::Copy::Session> getCopySession() override {
        return std::make_shared<SaverLoopCopy>(getClipboard());
    }
    std::set<int32_t> getClipboardKinds() override {
        std::set<int32_t> kinds;
        for (const auto& item : getClipboard().items)
            for (const AM_GuiClipboard::Entry& e : item->getEntries())
                kinds.insert(e.kind);
        return kinds;
    }
    // Records the titles and chooses the item titled `answer` (none when empty).
    bool showPopupMenu(int32_t kind, int32_t mode) override {
        (void)kind, (void)mode;
        const AM_ViewMenuTable& table = getMenuTable();
        shown.clear();
        int32_t chosen = 0;
        for (int32_t i = 1; i <= table.getItemCount(); ++i) {
            const AM_ViewMenuItem& item = table.getItem(i);
            std::string t = item.text ? item.text : "";
            if (item.flags & AM_ViewMenuItem::kDisabled) t += "(off)";
            shown.push_back(t);
            if (!answer.empty() && item.text && answer == item.text &&
                !(item.flags & AM_ViewMenuItem::kDisabled))
                chosen = i;
        }
        const AM_ViewMenuItem& item = table.getItem(chosen);
        handleMenuResult(static_cast<AM_ViewControl*>(table.getOwner()), item.value, table.getItem(0).value,
                         chosen, &item);
        endMenu();
        return false;
    }
    std::vector<std::string> shown;
    std::string answer;
};

// The format side over the engine for a window-level manager, which attaches itself.
class SaverWindowInterface : public kvc::TouchingViewInterface {
public:
    using kvc::TouchingViewInterface::TouchingViewInterface;
    void prepare() {
        moduleCount = engine.getNumModules();
        for (std::int32_t m = 0; m < moduleCount; ++m)
            if (const AM_ModuleInfo* info = engine.getModuleInfo(m)) modules.emplace_back(*info);
        automatableCount = engine.getNumParameters(true);
        for (std::int32_t i = 0; i < automatableCount; ++i)
            automatableTable.push_back(engine.getInternalIndex(i));
        values.assign(static_cast<std::size_t>(engine.getNumParameters(false)), 0.0f);
        ready = true;
    }
    void externSetPresetName(const char* presetName) override { names.emplace_back(presetName); }
    void setPresetExtension(const char* extension) { presetExtension = extension; }
    std::vector<std::string> names;
};

// One editor on a real window-level manager (no window), with scripted dialogs.
struct SaverWindow {
    klabel::FallbackFont font;
    ktest::TestEngine engine;
    SaverWindowInterface vi{engine};
    ktest::ScriptedNativeDialogs dialogs;
    SaverWindowViewMan* manager = nullptr;
    AM_ViewControl* root = nullptr;

    explicit SaverWindow(const char* product) {
        engine.build = buildSaverEngine;
        engine.engage();
        vi.prepare();
        manager = new SaverWindowViewMan(&vi, nullptr, nullptr);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.product.component = product;
        d.instanceKey = product;
        manager->setPluginDescription(d);
        manager->createRootControl();
        manager->setNativeDialogs(&dialogs);
        root = dynamic_cast<AM_ViewControl*>(manager->getRootControl());
    }
    ~SaverWindow() { kviewman::closeEditor(manager); }
    AM_View_PresetSaver* saver() {
        auto* s = new AM_View_PresetSaver(manager, {0, 0, 80, 16});
        root->addChild(s, AM_ViewControl::kAllLayers, false);
        s->setScriptPersistent(false);
        return s;
    }
    std::string text(const char* module, const char* parameter) {
        return static_cast<const char*>(vi.getParameterValue(vi.idOf(module, parameter)));
    }
    void setText(const char* module, const char* parameter, const std::string& value) {
        vi.view_setParameter(vi.idOf(module, parameter), value.c_str());
    }
    float value(const char* module, const char* parameter) {
        return engine.getParameterValue(vi.idOf(module, parameter), false);
    }
    void setValue(const char* module, const char* parameter, float v) {
        vi.view_setParameter(vi.idOf(module, parameter), &v);
    }
    // The saver's secondary click with the menu answered by title.
    void chooseFormatItem(AM_View_PresetSaver* s, const std::string& title) {
        manager->answer = title;
        s->mouseDown(2, 2, AM_View_PresetSaver::kSecondary);
        manager->answer.clear();
    }
};

} // namespace ksaver
