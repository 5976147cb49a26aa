// The preset browser over the tagged library of the tag views (a real scanned database and its tag
// model): an offscreen window-level view manager whose view interface hands out the list
// "Presets", the model's broadcasts bridged into the editor's controls, and the browser with all of
// its 24 named children built by a layout script through the real reader.
#pragma once

#include "PresetListStub.h"
#include "TagModelFixture.h"
#include "browser/PresetSearchFolder.h"
#include "browserviews/AM_View_PresetBrowser.h"
#include "browserviews/AM_View_PresetInspector.h"
#include "browserviews/AM_View_TagFilter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/ViewManRig.h"
#include "layout/AM_LayoutStack.h"
#include "layout/AM_View_Label.h"
#include "presetdb/AM_DatabaseSearchLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kpb {

// Menus stay in the table and the model for the test to read; no popup is shown.
class PresetBrowserRigViewMan : public AM_AGG_ViewMan {
public:
    using AM_AGG_ViewMan::AM_AGG_ViewMan;
    bool showPopupMenu(std::int32_t, std::int32_t) override {
        ++menusShown;
        return false;
    }
    using AM_AGG_ViewMan::showPopupMenu;
    int menusShown = 0;
};

// Hands what the model broadcasts in its own engine to the editor's controls.
class PresetBrowserRigBridge : public AM_Object {
public:
    explicit PresetBrowserRigBridge(AM_ViewControl& guiTop) : top(guiTop) {}
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind != kMsgHostGone && kind != kMsgReplyAsked) top.sendToHost(0, kind, index, data);
        AM_Object::receiveMessage(sender, kind, index, data);
    }
    AM_ViewControl& top;
};

// Theme colours (the views' "default..." names) and the browser with its children. The panes'
// stacks lay their children out top to bottom; the flexible views fill what is left.
inline std::string presetBrowserScript(int columns) {
    std::string s = "COLOUR name='defaultBackground' rgba='e8e8ecff'\n"
                    "COLOUR name='defaultBorder' rgba='505060ff'\n"
                    "COLOUR name='defaultScan Off:Background' rgba='c0e0c0ff'\n"
                    "COLOUR name='defaultScan Off:Frame' rgba='408040ff'\n"
                    "COLOUR name='defaultScan Off:Text' rgba='103010ff'\n"
                    "COLOUR name='defaultScan Off:Progress' rgba='80c080ff'\n"
                    "COLOUR name='defaultScan On :Background' rgba='f0d0a0ff'\n"
                    "COLOUR name='defaultScan On :Frame' rgba='a06020ff'\n"
                    "COLOUR name='defaultScan On :Text' rgba='402000ff'\n"
                    "COLOUR name='defaultScan On :Progress' rgba='e0a040ff'\n"
                    "COLOUR name='defaultPresetSelectorBackground' rgba='ffffffff'\n"
                    "COLOUR name='defaultPresetManagerBackground' rgba='f8f8f0ff'\n"
                    "COLOUR name='defaultText' rgba='202020ff'\n"
                    "COLOUR name='defaultHiliteBack' rgba='3060c0ff'\n"
                    "COLOUR name='defaultHiliteText' rgba='ffffffff'\n"
                    "COLOUR name='defaultScrollBorder' rgba='808080ff'\n"
                    "COLOUR name='defaultScrollBar' rgba='404040ff'\n"
                    "COLOUR name='defaultTag Background On' rgba='3060c0ff'\n"
                    "COLOUR name='defaultTag Background Off' rgba='d8d8e0ff'\n"
                    "COLOUR name='defaultTag Text On' rgba='ffffffff'\n"
                    "COLOUR name='defaultTag Text Off' rgba='202020ff'\n"
                    "COLOUR name='defaultHeader Background' rgba='b0b8c8ff'\n"
                    "COLOUR name='defaultHeader Text' rgba='101010ff'\n"
                    "COLOUR name='black' rgba='000000ff'\n"
                    "CONTROL type='PresetBrowser' name='Browser' bounds='0 0 400 300' parent='root'\n";
    s += "PROPERTY control='Browser' name='columns' id='0' value='" + std::to_string(columns) + "'\n";
    s += "PROPERTY control='Browser' name='spacing' id='0' value='10'\n"
         "PROPERTY control='Browser' name='margin H' id='0' value='5'\n"
         "PROPERTY control='Browser' name='margin V' id='0' value='4'\n"
         // left pane: the display root bar, the tree or the tag filter, the mode buttons
         "CONTROL type='Layout-Stack' name='_PresetManagerStack' bounds='5 4 90 288' parent='Browser'\n"
         "CONTROL type='Layout-Stack' name='_DisplayRootStack' bounds='0 0 90 16' "
         "parent='_PresetManagerStack'\n"
         "PROPERTY control='_DisplayRootStack' name='orientation' id='0' value='horizontal'\n"
         "CONTROL type='Button On-Off' name='_FolderUpButton' bounds='0 0 16 16' parent='_DisplayRootStack'\n"
         "CONTROL type='Label' name='_DisplayPathLabel' bounds='0 0 58 16' parent='_DisplayRootStack'\n"
         "CONTROL type='Button On-Off' name='_ClearFolderButton' bounds='0 0 16 16' "
         "parent='_DisplayRootStack'\n"
         "CONTROL type='Layout-Stack' name='_PresetManagerFrameStack' bounds='0 0 90 240' "
         "parent='_PresetManagerStack'\n"
         "PROPERTY control='_PresetManagerFrameStack' name='Resize Type V' id='0' value='Flexible'\n"
         "PROPERTY control='_PresetManagerFrameStack' name='Resize Type H' id='0' value='Flexible'\n"
         "CONTROL type='PresetManager' name='_PresetManagerView' bounds='0 0 90 240' "
         "parent='_PresetManagerFrameStack'\n"
         "CONTROL type='Layout-Stack' name='_TagFilterFrameStack' bounds='0 0 90 240' "
         "parent='_PresetManagerStack'\n"
         "PROPERTY control='_TagFilterFrameStack' name='Resize Type V' id='0' value='Flexible'\n"
         "PROPERTY control='_TagFilterFrameStack' name='Resize Type H' id='0' value='Flexible'\n"
         "CONTROL type='TagFilter' name='_TagFilterView Main' bounds='0 0 90 240' "
         "parent='_TagFilterFrameStack'\n"
         "PROPERTY control='_TagFilterView Main' name='Resize Type V' id='0' value='Flexible'\n"
         "PROPERTY control='_TagFilterView Main' name='Resize Type H' id='0' value='Flexible'\n"
         "CONTROL type='Layout-Stack' name='ModeRow' bounds='0 0 90 16' parent='_PresetManagerStack'\n"
         "PROPERTY control='ModeRow' name='orientation' id='0' value='horizontal'\n"
         "CONTROL type='Button On-Off' name='_DirectoryButton' bounds='0 0 18 16' parent='ModeRow'\n"
         "CONTROL type='Button On-Off' name='_SearchButton' bounds='0 0 18 16' parent='ModeRow'\n"
         "CONTROL type='Button On-Off' name='_ShowEmptyFoldersButton' bounds='0 0 18 16' parent='ModeRow'\n"
         "CONTROL type='Button On-Off' name='_ShowJunkButton' bounds='0 0 18 16' parent='ModeRow'\n"
         "CONTROL type='Button On-Off' name='_ShowTagInspectorButton' bounds='0 0 18 16' parent='ModeRow'\n"
         // middle pane: search field, indicator, the list, the restore row
         "CONTROL type='Layout-Stack' name='_PresetSelectorStack' bounds='105 4 190 288' parent='Browser'\n"
         "CONTROL type='Layout-Stack' name='SearchRow' bounds='0 0 190 16' parent='_PresetSelectorStack'\n"
         "PROPERTY control='SearchRow' name='orientation' id='0' value='horizontal'\n"
         "CONTROL type='TextInput' name='_SearchTextInput' bounds='0 0 120 16' parent='SearchRow'\n"
         "CONTROL type='StateButton' name='_DatabaseUpdateIndicator' bounds='0 0 50 16' parent='SearchRow'\n"
         "CONTROL type='Button On-Off' name='_ViewMenuButtonPS' bounds='0 0 16 16' parent='SearchRow'\n"
         "CONTROL type='PresetSelector' name='_PresetSelectorView' bounds='0 0 190 240' "
         "parent='_PresetSelectorStack'\n"
         "PROPERTY control='_PresetSelectorView' name='ScrollType' id='0' value='auto'\n"
         "CONTROL type='Layout-Stack' name='RestoreRow' bounds='0 0 190 16' parent='_PresetSelectorStack'\n"
         "PROPERTY control='RestoreRow' name='orientation' id='0' value='horizontal'\n"
         "CONTROL type='Button On-Off' name='_RestoreButton' bounds='0 0 50 16' parent='RestoreRow'\n"
         "CONTROL type='Label' name='_RestoreLabel' bounds='0 0 140 16' parent='RestoreRow'\n"
         // right pane: the inspector
         "CONTROL type='Layout-Stack' name='_PresetInspectorStack' bounds='305 4 90 288' parent='Browser'\n"
         "CONTROL type='Button On-Off' name='_ViewMenuButtonPI' bounds='0 0 16 16' "
         "parent='_PresetInspectorStack'\n"
         "CONTROL type='PresetInspector' name='_PresetInspectorView' bounds='0 0 90 270' "
         "parent='_PresetInspectorStack'\n";
    return s;
}

struct PresetBrowserRig {
    klabel::FallbackFont font; // before the editor, so that its texts have a face
    kbv::TaggedLibrary lib;
    kbvstub::PresetListStub presets{lib.list()};
    kbvstub::PresetListInterface vi;
    std::unique_ptr<PresetBrowserRigViewMan> manager;
    std::unique_ptr<PresetBrowserRigBridge> bridge;
    AM_ViewControl* top = nullptr;
    AM_View_PresetBrowser* browser = nullptr;

    // With a parent window the manager can open the editor window under it.
    explicit PresetBrowserRig(int columns = 4, bool inspectorOn = true,
                              const std::string& definition = kbv::kTagModelDefinition,
                              AM_WindowHandle parentWindow = nullptr)
        : lib(definition) {
        vi.list = &presets;
        // The tree's two search folders, as the tree builder adds them.
        for (int kind : {1, 0}) {
            auto* folder = static_cast<PresetSearchFolder*>(
                lib.list().rootFolder()->adoptChild(makeSearchFolder(lib.db, kind)));
            folder->rebuildItems();
        }
        lib.list().prefs()[PresetBrowserPrefs::kShowPresetInspector].set(inspectorOn);
        manager = std::make_unique<PresetBrowserRigViewMan>(&vi, parentWindow, nullptr);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "preset-browser-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 400.0f, 300.0f});
        const AM_Rect all{0, 0, 400, 300};
        top = manager->createControl("Pane", &all);
        top->setName("root");
        manager->registerControl(top, nullptr);
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        const std::string script = presetBrowserScript(columns);
        manager->interpretScriptLine(script.c_str(), static_cast<std::int32_t>(script.size()), false);
        browser = find<AM_View_PresetBrowser>("Browser");
        bridge = std::make_unique<PresetBrowserRigBridge>(*top);
        bridge->setHost(&lib.model().host);
        if (!browser) return;
        browser->setScriptPersistent(false);
        browser->setVisible(true, AM_ViewControl::kAllLayers, false);
        // The GUI was loaded: every view binds.
        top->sendToHost(0, AM_ViewControl::kMsgGuiInitialised, 0, nullptr);
    }
    ~PresetBrowserRig() {
        if (bridge) bridge->setHost(nullptr);
        manager->beforeDelete();
        manager.reset();
    }
    PresetBrowserRig(const PresetBrowserRig&) = delete;
    PresetBrowserRig& operator=(const PresetBrowserRig&) = delete;

    template <typename T = AM_ViewControl> T* find(const char* name) {
        return dynamic_cast<T*>(AM_GuiObject::findDescendantByName(top, name));
    }
    ModulePresetList& list() { return lib.list(); }
    AM_Presets::Database::Impl& impl() { return lib.impl(); }
    AM_Presets::SearchHistory& history() { return impl().searchLists()->history; }
    AM_View_TextInput* field() { return find<AM_View_TextInput>("_SearchTextInput"); }
    AM_View_TagFilter* filter() { return find<AM_View_TagFilter>("_TagFilterView Main"); }
    AM_StateButton::Control* indicator() { return find<AM_StateButton::Control>("_DatabaseUpdateIndicator"); }
    AM_View_PresetSelector* selector() { return find<AM_View_PresetSelector>("_PresetSelectorView"); }
    // Types into the search field and confirms, as the edit box would hand the text back.
    void type(const std::string& text) { browser->searchTextEntered(*field(), text, false); }
    // The names of the entries the list shows now.
    std::vector<std::string> shownNames() {
        std::vector<std::string> out;
        for (const PresetListItem& e : list().entries())
            out.push_back(e.record().name);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The whole editor painted into the manager's offscreen context.
    AM_AGG_Context& paint() {
        for (int i = 0; i < 3; ++i)
            manager->draw(nullptr); // layouts settle over a few passes
        return manager->getWindowContext();
    }
    // The menu model the manager holds now (opened by the last openMenu).
    AM_Menu::Menu* openMenu() { return dynamic_cast<AM_Menu::Menu*>(manager->getMenuModel()); }
};

} // namespace kpb
