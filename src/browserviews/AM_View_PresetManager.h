// The folder tree view: the folders of one preset list below its display root as indented rows
// with expander triangles, optional icons and the folders' names. A click selects a folder (the
// preset list view then shows its presets), the triangle expands or collapses it, a double-click
// can make it the display root; the context menu creates, renames, reveals and deletes folders,
// folders drag out, and presets and folders dropped onto a row go into that folder.
//
// Files: AM_View_PresetManager.cpp (painting, input, timer, messages, properties),
// AM_View_PresetManagerMenu.cpp (context menu, text inputs, drag and drop).
// Threads: editor thread only.
#pragma once

#include "browserviews/PresetViewText.h"
#include "controls/PresetViewDrag.h"
#include "graphics/AM_Point.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"
#include "layout/AM_LayoutResizePolicy.h"
#include "platform/AM_GuiClipboard.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ModulePresetList;
class PresetFolder;

class AM_View_PresetManager : public AM_ViewControl,
                              public AM_Layout::ResizeSetable,
                              public AM_GuiClipboard::Initiator,
                              public AM_DragDrop::Receiver,
                              public PresetListDragSource {
public:
    static constexpr const char* kTypeName = "PresetManager";
    static constexpr float kRowHeight = 16.0f;
    static constexpr float kEdgeZone = 5.28f;
    static constexpr std::size_t kInputBufferSize = 64;
    static constexpr std::size_t kLabelLimit = 62;
    enum Colour : int {
        kBackground,
        kText,
        kHiliteBack,
        kHiliteText,
        kScrollBorder,
        kScrollBar,
        kColourCount
    };
    enum InputKind : int32_t { kCreateFolder = 2, kRenameFolder = 5, kNameAfterDrop = 1000 };
    static constexpr uint32_t kShift = 1, kContext = 2, kControl = 4, kAlt = 8;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    AM_View_PresetManager(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 400.0f, 400.0f});
    ~AM_View_PresetManager() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- the list ----
    void bindList();
    ModulePresetList* getList() const { return list; }
    void setList(ModulePresetList* model) { list = model; }
    const std::string& getListName() const { return listName; }
    void setListName(std::string name) { listName = std::move(name); }
    void setNavigable(bool on) { navigable = on; }
    bool databaseUsable() const;
    bool isDatabaseWasBusy() const { return databaseWasBusy; }

    // ---- geometry ----
    struct Row {
        int32_t level = -1;
        PresetFolder* folder = nullptr;
    };
    Row rowAt(float x, float y);
    void keepSelectionVisible();
    int32_t getFirstRow() const { return firstRow; }
    void setFirstRow(int32_t row) { firstRow = row; }
    int32_t getRowCount() const { return rowCount; }
    int32_t getVisibleRows() const { return visibleRows; }
    const AM_Rect& getTrack() const { return track; }
    const AM_Rect& getThumb() const { return thumb; }
    float getScrollStep() const { return scrollStep; }
    float getRowIndent() const { return rowIndent; }
    float getIconOffset() const { return iconOffset; }
    PresetFolder* getPressedFolder() const { return pressedFolder; }
    PresetFolder* getMenuFolder() const { return menuFolder; }
    PresetFolder* getDropTarget() const { return dropTarget; }
    int32_t getAutoScroll() const { return autoScroll; }
    int32_t getDragMode() const { return dragMode; }
    bool isButtonDown() const { return buttonDown; }
    const std::string& getLabeltext() const { return label.labeltext; }
    const std::string& getPendingFolderPath() const { return pendingFolderPath; }
    int32_t getPendingInput() const { return pendingInput; }
    char* inputBuffer() { return buffer; }
    int32_t getDragStarts() const { return dragStarts; }
    void setClock(Clock clock) { now = std::move(clock); }

    // ---- menu, inputs, drag and drop (AM_View_PresetManagerMenu.cpp) ----
    AM_Menu::Menu buildContextMenu(float x, float y, uint32_t modifiers, PresetFolder* folder);
    void openTextInput(int32_t kind, PresetFolder* folder);
    void textInputEnded(int32_t result);
    void fillDragContent(AM_Clipboard::Content& content);
    bool getDropFeedback(PresetDropInfo& result, PresetViewDrag& drag, AM_Point point);
    bool dropItems(PresetViewDrag& drag, AM_Point point);
    void setDragSource(PresetViewDragOf source) { dragOf = std::move(source); }
    std::filesystem::path promise(PresetDragItem& item, int kind, const std::filesystem::path& targetDir);

    // ---- PresetListDragSource / AM_GuiClipboard::Initiator ----
    std::string sourceName() const override;
    std::string getSourceListName() const override;
    // The dragged folder's icon and name, laid out as one row of the tree.
    AM_Clipboard::DragImage dragImage(const AM_GuiClipboard::Entry& entry) const override;
    void fillContent(AM_GuiClipboard::Clipboard& content, int32_t value, void* manager) override;
    uint32_t getAllowedActions() const override;
    void filesMoved(const std::vector<std::filesystem::path>& paths, bool droppedHere) override;

    // ---- AM_DragDrop::Receiver ----
    void dragEnter(AM_DragDrop::Session& session) override;
    void dragOver(AM_DragDrop::Session& session) override;
    void dragLeave(AM_DragDrop::Session& session) override;
    bool drop(AM_DragDrop::Session& session) override;

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    AM_ViewControl* cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx, float dy) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

private:
    bool clickInTree(float x, float y, uint32_t modifiers);
    void paintScrollBar(AM_Context& context, float rowWidth);
    bool openContextMenu(float x, float y, uint32_t modifiers, PresetFolder* folder);
    void recomputeVisibleRows() { visibleRows = static_cast<int32_t>(bounds.height * 0.0625f); }
    // The tree and every control above it visible. The hidden control the last walk stopped at
    // answers again, without the walk's casts, while it is still above the tree and still hidden.
    bool onScreen() const;

    ModulePresetList* list = nullptr;
    mutable const AM_ViewControl* hiddenAbove = nullptr; // compared as hiddenNode until found above
    mutable const AM_Tree* hiddenNode = nullptr;
    bool databaseWasBusy = false;
    PresetViewLabelSettings label; // labelTextAlignment ... labelTextVOffset in the script
    int32_t rowCount = 0;
    int32_t firstRow = 0;
    int32_t visibleRows = 0;
    int32_t scrollDrag = 0;
    AM_Point scrollAnchor;
    AM_Rect track;
    AM_Rect thumb;
    float scrollStep = 0.0f;
    std::string listName;
    bool navigable = false;
    std::string pendingFolderPath;
    PresetFolder* dropTarget = nullptr;
    PresetFolder* pressedFolder = nullptr;
    PresetFolder* menuFolder = nullptr;
    bool buttonDown = false;
    float rowIndent = 16.0f;
    float iconOffset = 12.0f;
    std::chrono::steady_clock::time_point autoScrollTime;
    int32_t autoScroll = 0;
    std::filesystem::path promisedPath;
    int32_t dragMode = 0;
    std::string pendingCommand;
    int32_t pendingInput = 0;
    int32_t dragStarts = 0;
    // One buffer per view: two editors may ask for names at the same time.
    char buffer[kInputBufferSize] = {};
    PresetViewDragOf dragOf = PresetViewDrags::fromSession;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    bool writingScript = false;
};
