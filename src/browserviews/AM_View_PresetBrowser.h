// The preset browser container: the layout script builds its children (stacks, buttons, labels, the
// folder tree, the preset list, the inspector, the tag filter, the search field and the database
// indicator); the browser finds them by name, wires them to the list "Presets", lays the three
// panes out side by side, switches between the folder and the search mode, turns the search
// field's text and the tag filter's choice into the current search, shows the database's scan
// state and offers the panes' view menu.
//
// Files: AM_View_PresetBrowser.cpp (children, messages, panes, painting),
// AM_View_PresetBrowserSearch.cpp (the current search and the delegates of the search field and
// the tag filter), AM_View_PresetBrowserMenus.cpp (view menu, display path, indicator).
// Threads: editor thread only; the indicator reads the scan progress without a lock.
#pragma once

#include "browserviews/AM_TagFilterDelegate.h"
#include "controls/AM_StateButton.h"
#include "controls/AM_View_Button.h"
#include "controls/AM_View_TextInput.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AM_View_Label;
class AM_View_PresetInspector;
class AM_View_PresetManager;
class AM_View_PresetSelector;
class AM_View_TagFilter;
class ModulePresetList;
class PresetFolder;
namespace AM_Layout {
class Stack;
}
namespace AM_Presets {
struct SearchItem;
class Database;
} // namespace AM_Presets

class AM_View_PresetBrowser : public AM_ViewControl,
                              public AM_TagFilterDelegate,
                              public AM_TextInputDelegate,
                              public AM_View_MenuDelegate,
                              public AM_StateButton::ProgressSource {
public:
    static constexpr const char* kTypeName = "PresetBrowser";
    static constexpr float kRowHeight = 16.0f;
    static constexpr uint32_t kActionDirectory = 0x70625344; // 'pbSD'
    static constexpr uint32_t kActionSearch = 0x70625353;    // 'pbSS'
    static constexpr uint32_t kActionRestore = 0x72657350;   // 'resP'
    static constexpr uint32_t kContextClick = 2;
    enum Colour : int {
        kBackground,
        kBorder,
        kScanOffBackground,
        kScanOffFrame,
        kScanOffText,
        kScanOffProgress,
        kScanOnBackground,
        kScanOnFrame,
        kScanOnText,
        kScanOnProgress,
        kColourCount
    };
    enum Message : int32_t {
        kMsgPaneChanged = 45,
        kMsgListChanged = 70,
        kMsgContentChanged = 71,
        kMsgFoldersChanged = 72,
        kMsgRestore = 113,
        kMsgSearchesChanged = 114,
        kMsgPastSearchResults = 115,
        kMsgFolderSelected = 116,
        kMsgTagInspectorChanged = 118,
        kMsgDatabaseReady = 120,
        kMsgScanning = 121,
        kMsgScanWriting = 122,
        kMsgFolderMode = 123,
        kMsgSearchMode = 124,
        kMsgSearchModeFresh = 125,
        kMsgTaggerShown = 195,
        kMsgFocusTagGroup = 196,
    };

    // The children in the order of the browser's table.
    enum Child : int {
        kManagerStack,
        kSelectorStack,
        kInspectorStack,
        kManagerFrameStack,
        kTagFilterFrameStack,
        kDisplayRootStack,
        kDirectoryButton,
        kSearchButton,
        kViewMenuButtonPS,
        kViewMenuButtonPI,
        kManagerView,
        kTagFilterView,
        kSelectorView,
        kInspectorView,
        kShowEmptyFoldersButton,
        kShowJunkButton,
        kShowTagInspectorButton,
        kRestoreButton,
        kRestoreLabel,
        kFolderUpButton,
        kClearFolderButton,
        kDisplayPathLabel,
        kSearchTextInput,
        kDatabaseUpdateIndicator,
        kChildCount
    };
    static const char* childName(int child);

    // One pane of the layout: how many column units it takes and its stack.
    struct PaneColumns {
        int32_t columns = 0;
        AM_Layout::Stack* stack = nullptr;
    };
    // The rectangle of every pane (empty for a pane of 0 columns); none when no pane has a column.
    static std::vector<std::optional<AM_Rect>> paneRects(const std::vector<int32_t>& columns,
                                                         const AM_Rect& bounds, float spacing, float marginH,
                                                         float marginV, float rowHeight = kRowHeight);

    AM_View_PresetBrowser(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 100.0f});
    ~AM_View_PresetBrowser() override;
    AM_View_PresetBrowser(const AM_View_PresetBrowser&) = delete;
    AM_View_PresetBrowser& operator=(const AM_View_PresetBrowser&) = delete;
    const char* getTypeName() const override { return kTypeName; }

    // ---- AM_ViewControl ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void timer() override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- delegates ----
    void tagFilterChanged(const std::vector<std::int64_t>& includedTags,
                          const std::vector<std::int64_t>& allInGroup) override;
    void textEntered(AM_View_TextInput& field, const char* text, bool accepted) override;
    void searchTextEntered(AM_View_TextInput& input, const std::string& text, bool cancelled);
    // While the search field is being edited, each change of its text searches at the next tick,
    // as a browser's search box filters as the user types.
    void followSearchTyping();
    // The view menu of the two view-menu buttons; other buttons are left to themselves.
    std::pair<bool, bool> onMouseDown(AM_View_Button& button, float x, float y, uint32_t modifiers) override;
    float progress(AM_StateButton::Control& button) override;
    float scanProgress() const;

    // ---- own operations ----
    void bindChildren();
    void updatePanes();
    void layoutPanes();
    void updateViewMenuButtons();
    void updateJunkButton();
    void updateTagInspectorButton();
    void updateDisplayPath();
    void updateRestoreLabel();
    void updateSearchText();
    void enterSearchMode();
    void enterFolderMode();
    void takeFolderSearch(const char* name);
    void createSearch(const std::string& text, const std::vector<std::int64_t>& included,
                      const std::vector<std::int64_t>& allInGroup, const std::string& folderRestriction);
    // Empty for no restriction: the display root is "/" or the tree's root.
    std::string searchFolderPath() const;
    void clearSearch();
    // The view menu as it would show; none without the list "Presets".
    std::optional<AM_Menu::Menu> buildViewMenu();
    bool showViewMenu(float x, float y, uint32_t modifiers);
    // One entry per ancestor of the display root path, the path itself first.
    std::optional<AM_Menu::Menu> buildDisplayPathMenu();
    void showDisplayPathMenu(float x, float y);
    // The display root path and each of its parents, nearest first, "/" last.
    static std::vector<std::string> displayPathAncestors(const std::string& path);

    // ---- state ----
    ModulePresetList* findList() const;
    // The list's database while it may be searched (scan state 6, 3 or 2).
    AM_Presets::Database* usableDatabase() const;
    AM_ViewControl* child(int n) const { return children[static_cast<std::size_t>(n)]; }
    template <typename T> T* childAs(int n) const { return dynamic_cast<T*>(child(n)); }
    int32_t getColumns() const { return columns; }
    void setColumns(int32_t value) { columns = value; }
    void setSpacing(float value) { spacing = value; }
    void setMargins(float h, float v) { marginH = h, marginV = v; }
    bool inDirectoryMode() const { return directoryMode != 0; }
    bool inSearchMode() const { return searchMode != 0; }
    const std::shared_ptr<AM_Presets::SearchItem>& getSearchItem() const { return searchItem; }
    bool isItemFromFolder() const { return itemFromFolder != 0; }
    const std::vector<PaneColumns>& getPaneColumns() const { return paneColumns; }
    bool isLayoutDirty() const { return layoutDirty != 0; }
    float getLastProgress() const { return lastProgress; }
    int getIndicatorRedraws() const { return indicatorRedraws; }

private:
    AM_Layout::Stack* stack(int n) const;
    AM_View_Button* button(int n) const;
    AM_View_Label* label(int n) const;
    AM_View_PresetManager* managerView() const;
    AM_View_PresetSelector* selectorView() const;
    AM_View_TagFilter* tagFilter() const;
    AM_View_TextInput* searchField() const;
    AM_StateButton::Control* indicator() const;
    void setIndicator(const char* text, std::size_t state);
    void setSearchFieldEnabled(bool on);
    void invalidateTreeStack();
    // Shown unless the display root is the tree's root.
    bool displayBarShown() const;
    // The frames, the display root bar and the view-menu buttons after a pane was shown again.
    void applyChildVisibility();
    void showTagsInFilter(const std::vector<std::int64_t>& included,
                          const std::vector<std::int64_t>& allInGroup);
    bool isOwnList(const void* pointer) const;

    int32_t columns = 1;
    float spacing = 0.0f;
    float marginH = 0.0f, marginV = 0.0f;
    uint8_t directoryMode = 1;
    uint8_t searchMode = 0;
    std::vector<AM_ViewControl*> children = std::vector<AM_ViewControl*>(kChildCount, nullptr); // not owned
    uint8_t layoutDirty = 1;
    std::vector<PaneColumns> paneColumns;
    std::shared_ptr<AM_Presets::SearchItem> searchItem;
    uint8_t itemFromFolder = 0;
    int32_t searchBusy = 0;
    float rowHeight = kRowHeight;
    float lastProgress = -1.0f;
    std::string typedSearch; // the field's text last searched while it was being edited
    int indicatorRedraws = 0;
    // Menus still open when the browser goes do nothing.
    std::shared_ptr<AM_View_PresetBrowser*> menuTarget = std::make_shared<AM_View_PresetBrowser*>(this);
};
