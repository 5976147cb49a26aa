// The preset list view: the presets of one preset list's selected folder as rows, in one column
// block that scrolls by rows (vertical) or in columns of a fixed row count that scroll sideways
// (horizontal). A click loads a preset, Command and Shift select, the context menu marks, renames,
// duplicates, converts, copies, pastes and trashes, and selected presets drag out as files (or as
// one zip file with Shift and Command held).
//
// Files: AM_View_PresetSelector.cpp (geometry, painting, input, script properties, messages),
// AM_View_PresetSelectorMenu.cpp (context menu, drag out, drops, packing).
// Threads: editor thread only; the list's broadcasts arrive inside its own calls.
#pragma once

#include "browserviews/PresetViewText.h"
#include "controls/PresetViewDrag.h"
#include "graphics/AM_Point.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"
#include "layout/AM_LayoutResizePolicy.h"
#include "platform/AM_GuiClipboard.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ModulePresetList;
class PresetListItem;

class AM_View_PresetSelector : public AM_ViewControl,
                               public AM_Layout::ResizeSetable,
                               public AM_GuiClipboard::Initiator,
                               public AM_DragDrop::Receiver,
                               public PresetListDragSource {
public:
    static constexpr const char* kTypeName = "PresetSelector";
    static constexpr float kRowHeight = 16.0f;
    // Colour slots.
    enum Colour : int {
        kBackground,
        kText,
        kHiliteBack,
        kHiliteText,
        kScrollBorder,
        kScrollBar,
        kFavText,
        kFavHiliteText,
        kFavBack,
        kFavHiliteBack,
        kJunkText,
        kJunkHiliteText,
        kJunkBack,
        kJunkHiliteBack,
        kColourCount
    };
    enum Graphic : int { kBackgroundGraphic = 0, kJunkIcon = 1, kFirstFavIcon = 2, kGraphicCount = 10 };
    enum ScrollType : int32_t { kVertical = 0, kHorizontal = 1, kAuto = 2 };
    // Modifier bits of mouse and key events.
    static constexpr uint32_t kShift = 1, kContext = 2, kControl = 4, kCommand = 8;
    // Key codes.
    static constexpr int32_t kKeyLeft = 28, kKeyRight = 29, kKeyUp = 30, kKeyDown = 31;
    static constexpr int32_t kRenameKind = 1;
    static constexpr std::size_t kRenameBufferSize = 64;

    AM_View_PresetSelector(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 400.0f, 400.0f});
    ~AM_View_PresetSelector() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- the list ----
    ModulePresetList* getList() const { return list; }
    void setList(ModulePresetList* model) { list = model; }
    const std::string& getListName() const { return listName; }
    void setListName(std::string name) { listName = std::move(name); }
    // Looks the list up by its name through the view interface; null when it has none.
    ModulePresetList* findList() const;
    // Whether the list may be used: no database, or one in scan state 6, 3 or 2.
    bool databaseUsable() const;
    // No database, or one in scan state 6.
    bool databaseReady() const;

    // ---- geometry ----
    // The index of the entry under the point; -1 for none.
    int hitTest(float x, float y) const;
    void updateVisibleRows();
    void makeCurrentPresetVisible();
    int32_t getScrollPos() const { return scrollPos; }
    void setScrollPos(int32_t pos) { scrollPos = pos; }
    int32_t getVisibleRows() const { return visibleRows; }
    int32_t getRowsTotal() const { return rowsTotal; }
    int32_t getColumns() const { return columns; }
    void setColumns(int32_t count);
    int32_t getScrollType() const { return scrollType; }
    void setScrollType(int32_t type);
    bool isHorizontal() const { return horizontal != 0; }
    const AM_Rect& getTrack() const { return track; }
    const AM_Rect& getThumb() const { return thumb; }
    float getScrollStep() const { return scrollStep; }
    const PresetListItem* getHitEntry() const { return hitEntry; }
    const PresetListItem* getMenuEntry() const { return menuEntry; }
    void setMenuEntry(const PresetListItem* entry) { menuEntry = entry; }
    uint32_t getDragModifiers() const { return dragModifiers; }
    int32_t getDragState() const { return dragState; }
    // The name being renamed (this view's own buffer).
    const char* getRenameBuffer() const { return renameBuffer; }
    // The saver pane's name field that follows the loaded preset; none by default. owner names the
    // control behind the field; it is compared, never used.
    void setCompanion(std::function<void(const std::string&)> nameField, const void* owner = nullptr) {
        companion = std::move(nameField);
        companionOwner = owner;
    }
    const void* getCompanionOwner() const { return companionOwner; }
    int32_t getPendingInput() const { return pendingInput; }
    // The number of drag sessions begun (also where no window can start one).
    int32_t getDragStarts() const { return dragStarts; }

    // ---- context menu, drag and drop (AM_View_PresetSelectorMenu.cpp) ----
    // The menu for the entry (null: none) as it would show at the point.
    AM_Menu::Menu buildContextMenu(float x, float y, uint32_t modifiers, const PresetListItem* entry);
    // The entries a menu for the entry acts on.
    std::vector<const PresetListItem*> menuTargets(const PresetListItem* entry) const;
    // The drag items of the selection (or one zip file with Shift and Command at the press).
    void fillDragContent(AM_Clipboard::Content& content);
    // Writes the files into a new zip archive at zipPath, each under its own name.
    static bool packSelection(const std::filesystem::path& zipPath,
                              const std::vector<std::filesystem::path>& paths);
    void dragEnded(const std::vector<std::filesystem::path>& paths, bool flag);
    bool getDropFeedback(PresetDropInfo& result, PresetViewDrag& drag);
    bool dropPresets(PresetViewDrag& drag);
    void setDragSource(PresetViewDragOf source) { dragOf = std::move(source); }

    // ---- PresetListDragSource / AM_GuiClipboard::Initiator ----
    std::string sourceName() const override;
    std::string getSourceListName() const override;
    void fillContent(AM_GuiClipboard::Clipboard& content, int32_t value, void* manager) override;
    uint32_t getAllowedActions() const override { return 55; }
    void filesMoved(const std::vector<std::filesystem::path>& paths, bool droppedHere) override {
        dragEnded(paths, droppedHere);
    }

    // ---- AM_DragDrop::Receiver ----
    void dragEnter(AM_DragDrop::Session& session) override { dragOver(session); }
    void dragOver(AM_DragDrop::Session& session) override;
    void dragLeave(AM_DragDrop::Session& session) override;
    bool drop(AM_DragDrop::Session& session) override;

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleValueKey(int32_t key, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    AM_ViewControl* cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx, float dy) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) override;
    bool isListeningToPreference(const char* preference) const override;

    // What paint drew last ("updating database...", "folder empty" or "rows"), for tests.
    const std::string& getPaintState() const { return paintState; }

private:
    void paintVertical(AM_Context& context);
    void paintHorizontal(AM_Context& context);
    void paintCell(AM_Context& context, const AM_Rect& row, float width, const PresetListItem& entry,
                   bool selected);
    void clearSelectionAndBroadcast();
    bool clickEntry(int index, uint32_t modifiers);
    void selectRange(const PresetListItem& clicked);
    void setCompanionName(const std::string& name);
    bool scrollInTrack(float x, float y);
    void scrollToIndex(int index);
    int entryCount() const;
    int32_t selectedInList() const;
    void renameEnded(int32_t cancelled);

    ModulePresetList* list = nullptr;
    PresetViewLabelSettings label; // mLabelTextAlignment ... mLabelTextVOffset in the script
    int32_t dragState = -1;
    AM_Point dragStart;
    AM_Rect track;
    AM_Rect thumb;
    float scrollStep = 0.0f;
    int32_t scrollType = kVertical;
    int32_t horizontal = 0;
    int32_t scrollPos = 0;
    int32_t columns = 1;
    int32_t rowsTotal = 0;
    int32_t visibleRows = 0;
    std::string listName = "Presets";
    const PresetListItem* hitEntry = nullptr;
    const PresetListItem* menuEntry = nullptr;
    float rowHeight = kRowHeight;
    uint32_t dragModifiers = 0;
    int32_t dragStarts = 0;
    // One buffer per view: two editors may rename at the same time.
    char renameBuffer[kRenameBufferSize] = {};
    std::string paintState;
    PresetViewDragOf dragOf = PresetViewDrags::fromSession;
    bool writingScript = false;
    int32_t pendingInput = 0;         // the kind of the open text input
    std::filesystem::path renamePath; // the preset being renamed
    std::function<void(const std::string&)> companion;
    const void* companionOwner = nullptr;
};
