// The GUI manager of one open editor of one plug-in instance.
//
// How the parts fit. The manager owns the editor's control tree (through its top view), the
// registries the controls look things up in (colours, graphics, cursors, value formatters through
// the process-wide controls registrar), the menu table of the popup menu being built, and the undo
// history. Every GUI object joins the manager's object host "ViewHost", through which broadcasts
// reach them by kind. Editors of one instance key share an AM_ViewInstanceRecord and its
// preference store; the last editor of the process to close deletes the records and the registrar.
// The window-level subclass adds the native window, the drawing context and native menus.
//
// Services with their own state and header: AM_ViewRegistries.h (graphics, colours, cursors,
// control types, formatters and the built-ins), AM_ViewPaintSchedule.h (dirty slots, paint clip,
// input exclusion, z-layer table, redraw hold), AM_ViewSessions.h (clipboard, copy and paste
// sessions, the archive receiver held), AM_ViewMidiLearn.h (MIDI-learn targets and commands),
// AM_ViewPreferences.h (preference descriptors, listening, typed access, scale table, gamma, MIDI
// assignment file), AM_ViewThemes.h (installed themes, the choice of the GUI file, the default
// file, the theme in use), AM_ViewTick.h (timer and display chains, idle tasks, message-box queue),
// AM_ViewInputRouting.h (view origin, tracking and busy guard, wheel target, hover, drop handler,
// key receiver, navigation), AM_ViewDialogs.h (native dialog open, modal holder, the text input's
// request). The manager forwards to them.
//
// Files: AM_ViewMan.cpp (construction, shutdown, instance records, messages, accessors),
// AM_ViewManRegistry.cpp (control creation, the top level, graphic categories and their menu),
// AM_ViewManDefaultControls.cpp (a plain control per parameter of a pane without a layout),
// AM_ViewManControls.cpp (what controls ask beyond the registries), AM_ViewManJoin.cpp (the control
// base's side: creation, selection, edit commands, undo buttons), AM_ViewManMenu.cpp and
// AM_ViewManMenus.cpp (menu table, dispatch, menu models), AM_ViewManUndo.cpp (undo history),
// AM_ViewManTick.cpp (the timer tick around its chains and tasks, readouts, hover tip),
// AM_ViewManImageLoader.cpp (the image loader thread), AM_ViewManPaint.cpp (dirty rectangles, paint,
// z-layers), AM_ViewManPointer.cpp (pointer input, edit-mode selection, drop targets), AM_ViewManKeys.cpp
// (keys, navigation, edit-mode shortcuts), AM_ViewManTextInput.cpp (text input, file opener),
// AM_ViewManInit.cpp (start-up), AM_ViewManThemes.cpp (registering themes, loading and switching skins,
// fallback pane), AM_ViewManPrefs.cpp (preference registration and changes, scale, gamma),
// AM_ViewManCommands.cpp (commands, engine messages), AM_ViewManSetup.cpp (paths, script loading, root
// control, alternatives), AM_ViewManSave.cpp (writing the skin's script back), AM_ViewManSessions.cpp
// (clipboard, copy and paste sessions), AM_ViewManSoundsets.cpp (the archive receiver).
//
// Threads: the editor's (host's main) thread only; nothing here is locked.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "foundation/AM_Object.h"
#include "foundation/AM_PreferenceDescriptors.h"
#include "foundation/AM_PreferenceRecord.h"
#include "foundation/AM_ProductRecord.h"
#include "foundation/AM_TimerClient.h"
#include "graphics/AM_Point.h"
#include "gui/AM_HoverTip.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "gui/AM_ViewAlternatives.h"
#include "gui/AM_ViewDialogs.h"
#include "gui/AM_ViewInputRouting.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_ViewMidiLearn.h"
#include "gui/AM_ViewPaintSchedule.h"
#include "gui/AM_ViewPreferences.h"
#include "gui/AM_ViewRegistries.h"
#include "gui/AM_ViewSessions.h"
#include "gui/AM_ViewThemes.h"
#include "gui/AM_ViewTick.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "params/AM_ValueToStringObject.h"
#include "platform/AM_ViewModalMessageBox.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class AM_ArchiveReceiver;
class AM_SoundsetBrowserHook;
class AM_Context;
class AM_Cursor;
class AM_PixelMap;
class AM_ViewControl;
class AM_RootView;
class AM_ViewScriptReader;
namespace AM_DragDrop {
class Receiver;
}
class AM_GuiObject;
class AM_ObjectHost;
class AM_PreferencesView;
class AM_UndoObject;
class AM_ValueToStringObject;
class AM_View_Interface;
struct AM_NameTableEntry;
struct ParameterInfo;
struct AM_ViewInstanceRecord;
namespace AM_Tags {
class Description;
}
namespace AM_Menu {
class Menu;
}
namespace AM::Copy {
class Session;
}
namespace AM_Clipboard {
class Content;
}
namespace AM_GuiClipboard {
class Clipboard;
}
namespace AM::Paste {
class Session;
}

// What the manager keeps of the plug-in instance's description.
struct AM_ViewPluginDescription {
    AM_ProductRecord product;
    // The plug-in's name: editors with the same key share one instance record.
    std::string instanceKey;
    // The skin-editing shortcuts of the keyboard are on.
    bool skinTools = false;
    // major * 65536 + minor * 256 + patch, as soundsets give their minimum version.
    std::uint32_t productVersion = 0;
    // What an info display shows while no preset is loaded.
    std::string pluginTitle;
    // The module whose "Vers" parameter an info display shows its modes of; empty: none.
    std::string versionModule;
};

class AM_ViewMan : public AM_Object,
                   public AM_View_IPreferenceListener,
                   public AM_IPreferencesStorage,
                   public AM_IViewInterfaceHost,
                   public AM_FormatContext,
                   public AM_IdleTaskList {
public:
    static constexpr int32_t kObjectHostEntries = 10000;
    static constexpr int32_t kUndoLimit = 30;
    static constexpr int32_t kPathCount = 10;
    static constexpr int32_t kDirtySlots = AM_ViewPaintSchedule::kSlots;
    static constexpr uint32_t kObjectFlags = 512;
    static constexpr uint32_t kKindControl = 0x800;
    static constexpr int32_t kMsgHostGone = 0;
    static constexpr int32_t kMsgUserValue = 1;
    static constexpr int32_t kMsgAnswer = 33;
    static constexpr int32_t kMsgRefreshParameters = 70;
    static constexpr int32_t kMsgKeyText = 76;
    static constexpr int32_t kMsgManagerName = 78;
    static constexpr int32_t kMsgFallbackShown = 128;
    static constexpr int32_t kMsgPrepareMenuItem = 36;

    // secondArgument is not used; owner is kept for the window level.
    AM_ViewMan(AM_View_Interface* viewInterface, void* secondArgument, void* owner);
    ~AM_ViewMan() override;
    AM_ViewMan(const AM_ViewMan&) = delete;
    AM_ViewMan& operator=(const AM_ViewMan&) = delete;

    // ---------------------------------------------------------------- lifecycle
    // The part of start-up this layer does: the built-ins, then one more use of the instance record.
    virtual void initialize();
    // Stops the loader, saves the preferences when this is the key's last editor, flushes the undo
    // history, deletes the controls, graphics and colours and leaves the object host. The last
    // manager of the process also deletes the registrar and every instance record.
    virtual void beforeDelete();
    bool isShuttingDown() const { return shuttingDown; }
    // The author name the preference file carries.
    const char* getAuthorName() override { return getPreferencesName(); }
    // Live managers of the process.
    static int32_t getViewManCount();

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    const char* getName() const override { return "ViewMan"; }

    // ---------------------------------------------------------------- instance record, preferences
    virtual void setPluginDescription(const AM_ViewPluginDescription& description);
    const AM_ViewPluginDescription& getPluginDescription() const { return description; }
    // The record of this editor's instance key, made on first use; nullptr before a description is set.
    virtual AM_ViewInstanceRecord* setUpInstanceRecord();
    virtual int32_t getInstanceRecordUseCount();
    virtual AM_PreferencesView* getPreferencesView();
    virtual const char* getPreferencesName();
    // Reads the instance's preference file into the record's store.
    virtual void loadPreferences();

    // AM_IPreferencesStorage: what the preference file reader stores into.
    void setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                       bool save) override;
    const char* readPreference(const char* group, const char* name, int32_t id) override;
    void setAuthor(const char* author) override { setPreferencesName(author); }
    void setPreferencesName(const char* text);

    // AM_View_IPreferenceListener: the manager's own preferences (AM_ViewManPrefs.cpp).
    void notifyPreferenceChanged(const char* name, const char* value) override;

    // ---------------------------------------------------------------- plain accessors
    virtual void setManagerName(const char* name);
    const char* getManagerName() const { return managerName; }
    AM_View_Interface* getViewInterface() override { return viewInterface; }
    void* getOwner() const { return owner; }
    AM_ObjectHost* getObjectHost() const { return objectHost.get(); }
    AM_GuiObject* getTopView() const { return topView; }
    AM_GuiObject* getActiveControl() const { return activeControl; }
    AM_GuiObject* getSelection() const { return selectionHead; }
    void setSelection(AM_GuiObject* control) { selectionHead = control; }
    void setStatusText(const char* text) { statusText = text; }
    const char* getStatusText() const { return statusText; }
    void setNativeDialogOpen(bool open) { dialogs.setNativeDialogOpen(open); }
    bool isNativeDialogOpen() const { return dialogs.isNativeDialogOpen(); }
    // Takes the holder, deleting the one before; answers the new holder.
    virtual AM_ModalHolder* setModalHolder(std::unique_ptr<AM_ModalHolder> holder) {
        return dialogs.setModalHolder(std::move(holder));
    }
    // Deletes the holder.
    virtual void clearModalHolder() { dialogs.clearModalHolder(); }
    AM_ModalHolder* getModalHolder() const { return dialogs.getModalHolder(); }
    // The native dialog, modal holder and text input held (AM_ViewDialogs.h).
    AM_ViewDialogs& getDialogs() { return dialogs; }
    const AM_ViewDialogs& getDialogs() const { return dialogs; }
    float getGuiScale() const override { return guiScale; }
    float getInverseGuiScale() const { return inverseGuiScale; }
    // Writes the last pointer position into out (two floats) and returns out.
    float* getLastPointer(float* out) const;
    int32_t getGuiOpens() const { return guiOpens; }
    // The parameter of a control just pressed joins the ring of the last ten.
    void noteRecentParameter(const ParameterInfo* parameter);
    // i = 1 the newest … 10 the oldest; nullptr where nothing was noted yet.
    const ParameterInfo* getRecentParameter(int32_t i) const override;
    int32_t getUpdateComplexParameter() const { return updateComplexParameter; }
    int32_t getDeferredRescaleCountdown() const { return deferredRescaleCountdown; }

    // Editor flags.
    bool isSkinEditing() const { return skinEditing; }
    bool isEditMode() const override { return editMode; }
    bool getOptionFlag() const { return optionFlag; }
    void setOptionFlag(bool on) { optionFlag = on; }
    bool getFirstClickSelects() const { return firstClickSelects; }
    void setFirstClickSelects(bool on) { firstClickSelects = on; }
    bool isLiveScale() const { return liveScale; }
    void setLiveScale(bool on) { liveScale = on; }
    void setPropagateEdits(bool on) { propagateEdits = on; }
    bool getPropagateEditsFlag() const { return propagateEdits; }
    // False while more than one control is selected, else the propagate-edits flag.
    virtual bool shouldPropagateEdits() const;
    bool getCloneDrag() const { return input.getCloneDrag(); }
    int32_t getCloneModeValue() const { return cloneModeValue; }
    void setCloneModeValue(int32_t value) { cloneModeValue = value; }
    bool getDragSelectSelects() const { return input.getDragSelectSelects(); }

    // Requests served by the next timer tick.
    virtual void requestParameterRefresh() { parameterRefreshRequested = true; }
    virtual bool isParameterRefreshRequested() const { return parameterRefreshRequested; }
    virtual void requestIndicatorRefresh(bool force);
    bool isIndicatorRefreshRequested() const { return indicatorRefreshRequested; }
    bool isIndicatorRefreshForced() const { return indicatorRefreshForce; }
    bool isFallbackMessageShown() const { return fallbackMessagePane != nullptr; }

    // ---------------------------------------------------------------- AM_IViewMan
    int32_t nextRunningNumber() override { return runningCounter++; }
    AM_Colour* findColour(const char* name) override { return registries.findColour(name); }
    void addColour(AM_Colour* colour) override { registries.addColour(colour); }
    bool addGraphic(AM_Graphic* graphic) override { return registries.addGraphic(graphic); }
    AM_Graphic* findGraphicInTheme(const char* name, int32_t theme) override {
        return registries.findGraphicInTheme(name, theme);
    }
    // The graphic in the current theme, else the one of theme 0.
    AM_Graphic* getGraphic(const char* name) override {
        return registries.findGraphic(name, themes.getCurrentTheme());
    }
    int32_t getCurrentTheme() const override { return themes.getCurrentTheme(); }
    void setCurrentTheme(int32_t theme) { themes.setCurrentTheme(theme); }
    AM_ParameterReadout* getParameterReadout(int i) override;

    // ---------------------------------------------------------------- AM_IViewInterfaceHost
    // Engine messages addressed to "ViewMan" (AM_ViewManCommands.cpp).
    void receiveCom(const char* subject, const char* body) override;
    AM_Tree* getRootControl() override;
    void broadcast(uint32_t mask, int32_t kind, int32_t argument, void* pointer) override;
    bool isAboutToBeDeleted() const override { return shuttingDown; }
    void requestFullRefresh() override { requestParameterRefresh(); }
    void requestModulationUpdate(bool force) override { requestIndicatorRefresh(force); }
    void forwardIndicatorValue(float value) override { (void)value; }
    void showPage(const char* pageName) override { (void)pageName; }
    void clearKeySelection() override {}

    // ---------------------------------------------------------------- what controls ask (AM_IViewMan)
    AM_FormatContext* getFormatContext() override { return this; }
    // Controls: creation by type name (placed at rect or at (0, 0) with the default size), entry into
    // the manager, and the edit selection's head.
    AM_ViewControl* createControl(const char* typeName, const AM_Rect* rect) override;
    void registerControl(AM_ViewControl* control, AM_ViewControl* parent) override;
    AM_ViewControl* getSelectionHead() const override;
    void setSelectionHead(AM_ViewControl* control) override;
    int32_t getControlTypeSize(AM_ControlFactory factory) override { return getControlTypeValue(factory); }
    void requestTimerChainUpdate() override { timerChainRequested = true; }
    void countAboveOverlayPane(bool shown) override { aboveOverlayPanes += shown ? 1 : -1; }
    int32_t getAboveOverlayPaneCount() const { return aboveOverlayPanes; }
    void controlDestroyed(AM_ViewControl* control) override;
    bool isTimerChainUpdateRequested() const { return timerChainRequested; }
    bool isFullRefreshPending() const override { return parameterRefreshRequested; }
    // The record joins the pending group (openUndo).
    void addPendingUndo(AM_UndoObject* record) override { openUndo(record); }
    bool isPropagatingEdits() const override { return shouldPropagateEdits(); }
    int32_t getCloningMode() const override { return cloneModeValue; }
    // A menu for control at the point; answers the main menu's index 0.
    int32_t createMainMenu(AM_ViewControl* control, float x, float y, int32_t contextValue) override;
    int32_t addSubMenu(int32_t parent, const char* title) override {
        return addMenuSubMenu(parent, title, nullptr, false);
    }
    // The pointer comes back with the choice as the item's data and extra.
    int32_t addMenuItem(int32_t menu, uint32_t identifier, const char* text, void* pointer,
                        uint32_t flags) override;
    void addGraphicItems(int32_t menu, uint32_t identifier) override {
        addGraphicMenu(menu, static_cast<int32_t>(identifier));
    }
    void preselectMenuItem(int32_t item) override { menuTable.setPreselected(item); }
    bool showPopupMenu() override { return showPopupMenu(0, 0); }
    // Preferences of the instance record's store, addressed by section, name and id (kind).
    void storePreference(const char* section, const char* name, const char* value, int32_t kind,
                         int32_t scope, bool save) override;
    void setPreferenceGUIInfo(const char* section, const char* name, int32_t kind,
                              const AM_ViewPreferenceItem* item) override;
    void registerPreferenceListener(const char* section, const char* name, int32_t kind,
                                    AM_View_IPreferenceListener* listener) override;
    void unregisterPreferenceListener(const char* section, const char* name, int32_t kind,
                                      AM_View_IPreferenceListener* listener) override;
    // The instance's assignment map, made on first use; nullptr without a preference store.
    MidiAssignMap* getMidiAssignMap() override;

    // ---------------------------------------------------------------- AM_FormatContext
    const ParameterInfo* getParameterInfo(int32_t id) override;
    // The module's short name; nullptr without such a module.
    const char* getModuleName(int32_t moduleIndex) override;
    // Fine display follows the active control once controls report it; false until then.
    bool isFineDisplay() override { return false; }

    // ---------------------------------------------------------------- registries (AM_ViewRegistries.h)
    AM_ViewRegistries& getRegistries() { return registries; }
    const AM_ViewRegistries& getRegistries() const { return registries; }
    // A new object of the registered type (exact, case-sensitive name) placed at bounds, or at
    // (0, 0) with the type's default size; nullptr (logged) for an unknown type.
    AM_GuiObject* createControlObject(const char* typeName, const AM_Rect* bounds);
    // Enters a new control: it joins the object host; without a parent it becomes the top view or
    // the top view's last sibling.
    void registerControlObject(AM_GuiObject* control, AM_GuiObject* parent);
    const AM_View_ControlType* getControlTypeList() const { return registries.firstControlType(); }
    virtual int32_t getControlTypeValue(AM_View_ControlType::Factory factory) const {
        return registries.controlTypeSize(factory);
    }
    // Passes the value to the first graphic.
    virtual void forwardToGraphicList(float value);
    AM_Graphic* getGraphicList() const { return registries.firstGraphic(); }
    virtual bool registerValueToStringObject(AM_ValueToStringObject* formatter) {
        return registries.addFormatter(formatter);
    }
    AM_ValueToStringObject* findValueToStringObject(const char* name) override {
        return registries.findFormatter(name);
    }
    AM_ValueToStringObject* getValueToStringList() const { return registries.firstFormatter(); }
    // Default controls (AM_ViewManDefaultControls.cpp): one per parameter of the module, in rows.
    struct DefaultControlLayout {
        float x = 12.0f, y = 12.0f, limit = 0.0f, tallest = 0.0f;
        AM_ViewControl* last[3] = {}; // knob, button, display
    };
    void createControlForParameter(AM_ViewControl* container, int32_t moduleIndex) override;
    virtual void placeDefaultControl(DefaultControlLayout& state, AM_ViewControl* container, int kind,
                                     const AM_View_ControlType& type, const ParameterInfo& parameter);
    // The root view's grid snapping; true when a coordinate was snapped.
    virtual bool snapToGrid(const AM_Point& point, AM_Point& offset);
    void addCursor(std::unique_ptr<AM_Cursor> cursor);
    AM_Cursor* getCursor(const char* name) { return registries.findCursor(name); }
    // Returns the previous cursor.
    virtual AM_Cursor* setCursor(AM_Cursor* cursor) { return registries.setCurrentCursor(cursor); }
    AM_Cursor* getCurrentCursor() const { return registries.getCurrentCursor(); }
    const AM_ViewRegistries::CursorMap& getCursors() const { return registries.getCursors(); }
    // The graphic categories (image folders) 0..9.
    virtual int32_t getPathCount() const { return kPathCount; }
    virtual int32_t getPathIndex(const char* name) const;
    virtual const char* getPathName(int32_t index) const;
    // One sub-menu per category 1..9 under menu (they become menu + 1 … menu + 9), then an item for
    // each graphic with mark A in its category's sub-menu.
    virtual void addGraphicMenu(int32_t menu, int32_t command);
    // The global name table's entry of name for this instance.
    const AM_NameTableEntry* findControlDefault(const char* name);

    // Fills the registries with the built-in colours, control types, formatters and cursors.
    virtual void registerBuiltIns() { registries.registerBuiltIns(this); }

    // ---------------------------------------------------------------- menus
    virtual const char* createMainMenu(void* menuOwner, int32_t x, int32_t y, int32_t value);
    virtual bool isMenuOpen() const { return menuTable.isOpen(); }
    virtual int32_t addMenuItem(int32_t subMenu, int32_t command, const char* text, void* extra,
                                uint32_t flags, void* data);
    virtual int32_t addMenuSubMenu(int32_t parent, const char* text, void* extra, bool copyText);
    void sortMenus() override;
    // createMainMenu (none, position, 0), then showMenuModel.
    virtual void showMenu(int32_t x, int32_t y, int32_t argument, std::unique_ptr<AM_ViewMenuModel> model);
    // Lets the model's items prepare, takes the model over and asks the window to show the menu.
    virtual void showMenuModel(std::unique_ptr<AM_ViewMenuModel> model, int32_t argument);
    // The window's native menu; the base has none.
    virtual bool showPopupMenu(int32_t kind, int32_t argument) {
        (void)kind, (void)argument;
        return false;
    }
    // The chosen item goes to the menu model; true when it took it or when there is no control.
    // Otherwise the control (or, for a selected control and an item flagged for the selection,
    // every selected control) gets the command through dispatchEditCommand.
    // A menu model shown at the point (AM_ViewManMenus.cpp): the table starts afresh, then
    // appendMenuModelAndShow builds the model's entries into it (identifiers from 36), takes the
    // model over (deleting one still held) and shows the popup with the show flags (4 alternate
    // mode). The chosen identifier reaches the model through handleMenuResult; endMenu deletes it.
    bool openMenu(float x, float y, uint32_t showFlags, AM_Menu::Menu&& menu);
    bool appendMenuModelAndShow(AM_Menu::Menu&& menu, uint32_t showFlags);
    virtual bool handleMenuResult(AM_GuiObject* control, int32_t command, int32_t subValue,
                                  int32_t extraValue, const AM_ViewMenuItem* item);
    virtual void endMenu();
    const AM_ViewMenuTable& getMenuTable() const { return menuTable; }
    AM_ViewMenuModel* getMenuModel() const { return menuModel.get(); }

    // ---------------------------------------------------------------- undo
    // The record becomes pending, or the last child of the pending record; it takes its snapshot.
    virtual void openUndo(AM_UndoObject* record);
    // Commits the pending record when it captured a change; discards it otherwise.
    void addUndo() override;
    virtual void undo();
    virtual void redo();
    virtual void flushUndoHistory();
    // "UndoButton" and "RedoButton" under the top view show whether undo and redo are possible.
    virtual void updateUndoButtons();
    bool canUndo() const;
    bool canRedo() const;
    AM_UndoObject* getUndoHistory() const { return undoHistory; }
    AM_UndoObject* getPendingUndo() const { return pendingUndo; }
    void setUndoHold(bool on) { undoHold = on; }
    void setSecondUndoHold(bool on) { secondUndoHold = on; }
    bool isUndoHeld() const { return undoHold || secondUndoHold; }

    // ================================================================ tick, paint, pointer and keys
    // (AM_ViewManTick.cpp, AM_ViewManPaint.cpp, AM_ViewManPointer.cpp, AM_ViewManKeys.cpp)

    // ---- tick ----
    // One window-timer tick: engine messages, deferred work, idle tasks, the timer chain, then the
    // paint of what became dirty.
    virtual void onTimer();
    // The chains, idle tasks and message boxes the tick walks (AM_ViewTick.h).
    AM_ViewTick& getTick() { return tick; }
    void updateTimerChain() override { tick.rebuildTimerChain(topControl()); }
    void updateDisplayChain() override { tick.rebuildDisplayChain(topControl()); }
    AM_ViewControl* getTimerChainHead() const { return tick.getTimerChainHead(); }
    AM_ViewControl* getDisplayChainHead() const { return tick.getDisplayChainHead(); }
    bool isInTimer() const { return inTimer; }
    // The box is shown by a later tick, after the boxes queued before it.
    virtual void queueModal(std::unique_ptr<AM_View_IModalMessageBox> box) {
        tick.queueMessageBox(std::move(box));
    }
    AM_View_IModalMessageBox* getCurrentMessageBox() const { return tick.getCurrentMessageBox(); }
    std::size_t getQueuedModalCount() const { return tick.getQueuedMessageBoxCount(); }
    // The pane "ModalMessageBlockerPane" behind the boxes, made hidden over the whole editor when
    // missing; nullptr without a top control.
    virtual AM_ViewControl* ensureModalBlocker();
    // AM_IdleTaskList.
    void addIdleTask(AM_TimerClient* task) override { tick.addIdleTask(task); }
    void removeIdleTask(AM_TimerClient* task) override { tick.removeIdleTask(task); }
    std::size_t getIdleTaskCount() const { return tick.getIdleTaskCount(); }
    void publishParameterReadout(int i, int32_t state) override;
    // Negative: that many previous presets, positive: next presets, one per tick.
    void setPresetStepCount(int32_t count) { presetStepCount = count; }
    int32_t getPresetStepCount() const { return presetStepCount; }
    // "absolutelyNoDrawing": ticks and presses are refused while it is set.
    void setNoDrawing(bool on) { noDrawing = on; }
    bool isNoDrawing() const { return noDrawing; }
    // A script file read by the next tick.
    void requestScriptFile(int32_t number) { pendingScript = number; }
    int32_t getPendingScript() const { return pendingScript; }
    // Switches to the alternative at that position (AM_ViewManThemes.cpp).
    virtual void readScriptFile(int32_t number);
    // Tells the display chain the preset path; the window level has it.
    virtual void announcePresetPath() {}
    // Applies the GUI scale (0.7 .. 2.0) to the manager, its context and the editor window's size,
    // tells every object (message 75) and repaints everything (AM_ViewManPrefs.cpp).
    virtual void setGuiScale(float scale);
    // The user chose scale entry (0 = 70 % to 13 = 200 %, in the editor or by sizing the host's
    // window): the instance keeps it ("PCore" "GScale"), it becomes the user's default
    // ("AllViews" "DefaultUISize", shown on the Settings page) and the editor takes it.
    void applyUserScale(int32_t entry);
    // The image loader: allowed once the preset database is ready, started by the next tick after a
    // reload request; colour-profile changes unload the graphics first.
    void setImageLoaderAllowed(bool on) { imageLoaderAllowed = on; }
    void requestImageReload() { imageReloadRequested = true; }
    bool isImageReloadRequested() const { return imageReloadRequested; }
    void noteColourProfileUpdate() { ++colourProfileUpdates; }
    int32_t getColourProfileUpdates() const { return colourProfileUpdates; }
    bool isImageLoaderRunning() const { return imageLoaderRunning.load() != 0; }
    int32_t getImageLoaderStarts() const { return imageLoaderStarts; }
    // Clears the running flag and waits for the loader thread; whether it was running.
    virtual bool stopImageLoader();
    // A file the loader decodes: copied on the GUI thread from a graphic still to load.
    struct ImageJob {
        std::filesystem::path path;
        std::string fileName;
        float gamma = 2.2f;
    };

    // ---- dirty rectangles and paint ----
    void redrawArea(const AM_Rect& area) override { invalidateRect(&area); }
    // nullptr: the whole top view.
    virtual void invalidateRect(const AM_Rect* rect);
    bool addDirtyRect(const AM_Rect& area) override;
    // Paints rect at once, or (nullptr) every dirty slot.
    virtual void draw(const AM_Rect* rect);
    virtual void redrawAll();
    // nullptr sets the rectangle to zero.
    virtual void setPaintClipRect(const AM_Rect* rect) { paintSchedule.setPaintClip(rect); }
    virtual void setInputExclusionRect(const AM_Rect* rect) { paintSchedule.setExclusion(rect); }
    const AM_Rect& getInputExclusionRect() const { return paintSchedule.getExclusion(); }
    // The window's drawing context; none in the base.
    virtual AM_Context* getContext() { return nullptr; }
    AM_Rect getDirtySlot(int i) const { return paintSchedule.getSlot(i); }
    // The paint schedule (AM_ViewPaintSchedule.h): dirty slots, clip, exclusion, z-layers, hold.
    AM_ViewPaintSchedule& getPaintSchedule() { return paintSchedule; }
    const AM_ViewPaintSchedule& getPaintSchedule() const { return paintSchedule; }
    void setZLayer(AM_ViewControl* control, bool sorted) override { setZLayer(control, sorted, nullptr); }
    void setZLayer(AM_ViewControl* control, bool sorted, void* extra) {
        paintSchedule.placeInZLayers(control, sorted, extra);
    }
    void removeFromZLayers(AM_ViewControl* control) override { removeFromZLayerTable(control); }
    bool removeFromZLayerTable(const AM_ViewControl* control) {
        return paintSchedule.removeFromZLayers(control);
    }
    int32_t getZLayerIndex(const AM_ViewControl* control) const override {
        return paintSchedule.getZLayerIndex(control);
    }
    AM_ViewControl** getZLayerCompanions() override { return paintSchedule.getZLayerCompanions(); }
    AM_ViewControl** getZLayerList() override { return paintSchedule.getZLayerList(); }
    AM_ViewControl* getZLayerEntry(int i) const { return paintSchedule.getZLayerEntry(i); }
    // Repaints everything when the hold starts or ends.
    virtual void setRedrawHold(bool hold);
    int32_t getRedrawHold() const { return paintSchedule.getHold(); }
    static constexpr int kZLayerEntries = AM_ViewPaintSchedule::kZLayerEntries;

    // ---- pointer ----
    // Points are window pixels on the way in and layout units (written back) on the way out.
    // True when a control tracks the pointer.
    virtual bool handleMouseDown(AM_Point& point, uint32_t flags);
    virtual void handleMouseDrag(AM_Point& point);
    virtual void handleMouseUp(AM_Point& point);
    virtual void handleDoubleClick(AM_Point& point, uint32_t flags);
    virtual void handleMouseWheel(AM_Point& point, uint32_t flags, float amount);
    virtual void handleMouseMove(AM_Point& point);
    virtual bool acceptsClickAt(AM_Point& point, uint32_t flags);
    // Window pixels to layout units: origin off, inverse scale, rounded.
    void toLayoutPoint(AM_Point& point) const { input.toLayoutPoint(point, guiScale, inverseGuiScale); }
    void setViewOrigin(float x, float y) { input.setViewOrigin(x, y); }
    // The window point (x, y) less the top view's position becomes the view origin.
    virtual bool setWindowOrigin(float x, float y);
    AM_Point getViewOrigin() const { return input.getViewOrigin(); }
    // The control keeps the wheel for 20 ticks.
    virtual void setWheelTarget(AM_ViewControl* control) { input.setWheelTarget(control); }
    void setWheelGestureControl(AM_ViewControl* control) override { setWheelTarget(control); }
    AM_ViewControl* getWheelTarget() const { return input.getWheelTarget(); }
    int32_t getWheelTicks() const { return input.getWheelTicks(); }
    virtual void setActiveControl(AM_GuiObject* control);
    void selectControl(AM_ViewControl* control, bool add) override;
    AM_ViewControl* getCurrentControl() const override;
    AM_ViewControl* getHoveredControl() const { return input.getHovered(); }
    // The hover tip over the controls: the parameter's name and value of the control the pointer
    // rests on (after the delay) or drags (at once). The tick updates it.
    const AM_HoverTip& getHoverTip() const { return hoverTip; }
    // The tip's text for a control: "<parameter name>: <value with unit>"; empty for a control
    // whose port 0 takes no value from the user.
    std::string hoverTipText(AM_ViewControl& control);
    // The pointer left the editor's window: no hover tip until it comes back.
    void pointerLeft() { input.pointerLeft(); }
    bool isTracking() const { return input.isTracking(); }
    int32_t getInputPhase() const { return input.getPhase(); }
    uint32_t getLastModifiers() const { return input.getModifiers(); }
    int32_t getPointerPresses() const { return input.getPresses(); }
    bool isInputBusy() const { return input.isBusy(); }
    // Drop target: the receiver under the session's point (layout units) takes the drag. A drop
    // handler, when set, takes every call instead.
    virtual uint32_t dropEnter(AM_DragDrop::Session& session, AM_Point point);
    virtual bool dropPerform(AM_DragDrop::Session& session, AM_Point point);
    virtual void dropLeave(AM_DragDrop::Session& session);
    virtual void dropFinished(AM_DragDrop::Session& session, AM_Point point);
    void setDropHandler(AM_DragDrop::Receiver* handler) { input.setDropHandler(handler); }
    // Where pointer and keys go (AM_ViewInputRouting.h).
    AM_ViewInputRouting& getInputRouting() { return input; }
    const AM_ViewInputRouting& getInputRouting() const { return input; }

    // ---- keys ----
    // The key handler of the editor: text input, undo, skin tools, the active control, navigation,
    // the key receiver.
    virtual bool handleKeyEvent(int32_t code, uint32_t modifiers);
    virtual bool handleTextInputKey(int32_t code, uint32_t modifiers);
    virtual bool passKeyToReceiver(int32_t code, uint32_t modifiers);
    virtual bool isKeyControlEnabled();
    virtual void setKeyControlEnabled(bool on);
    bool hasMultipleSelection() const;
    virtual void setEditMode(bool on);
    AM_ViewControl* getKeyReceiver() const { return input.getKeyReceiver(); }
    AM_ViewControl* getKeyTargetControl() const override { return input.getKeyReceiver(); }
    AM_ViewControl* getNavigationAnchor() const { return input.getNavigationAnchor(); }
    int32_t getNavigationAxis() const { return input.getNavigationAxis(); }
    // 0 none, 1 and 2 single line, 4 multi line; the native text input sets it.
    void setTextInputMode(int32_t mode) { dialogs.setTextInputMode(mode); }
    int32_t getTextInputMode() const { return dialogs.getTextInputMode(); }
    // The native text input's ends; the window level has one.
    virtual void commitTextInputIfOpen() {}
    virtual void cancelTextInputIfOpen(int32_t mode) { (void)mode; }
    // The inspector data the skin tools hand the root control with message 74.
    void setInspectorData(void* data) { inspectorData = data; }

    // ================================================================ start-up and themes
    // (AM_ViewManInit.cpp, AM_ViewManThemes.cpp)

    // ---- start-up ----
    // The whole start-up of an editor: built-ins and preferences, gamma and scale, the themes, the
    // edit root pane and root control, the set-up scripts and the skin (or the fallback pane), the
    // window fitted to the layout, the controls' preferences, message 74 and "COM_VIEW_INITIALIZED".
    // windowRect is the window's pixel rectangle; its size becomes the size the layout needs. The
    // paths 3, 4 and 5 (Scripts, Images, Fonts) are set before.
    virtual void initialize(AM_Rect& windowRect);
    // Sets the path of kind to the Scripts folder joined with fileName, when it is unset and the
    // Scripts folder is known.
    virtual void derivePath(int32_t kind, const char* fileName);
    // The descriptions and choices of the preferences, and the engine asked for its audio ones.
    virtual void setPreferenceUIInfos();
    // The image folder of a theme (0: the skin's own); the window level scans it.
    virtual void setImagesPath(const std::filesystem::path& path, int32_t theme) { (void)path, (void)theme; }
    // Outside skin editing: moves the layout to the origin and sizes the panes and the window to it.
    void fitWindowToLayout(AM_Rect& windowRect);
    // Milliseconds since the manager was made.
    double elapsedMilliseconds() const;
    // The skin's name (the instance key): its GUI script is that name with ".txt".
    const char* getSkinName() const override { return description.instanceKey.c_str(); }
    const char* getPluginTitle() override { return description.pluginTitle.c_str(); }
    const char* getVersionModule() override { return description.versionModule.c_str(); }
    std::string getGuiScriptName() const { return description.instanceKey + ".txt"; }
    std::string getDefaultFileName() const { return description.instanceKey + "default.txt"; }
    static constexpr int32_t kMsgGuiInitialised = 74;
    static constexpr int32_t kMsgObjectSizes = 103;

    // ---- themes ----
    // Registers every folder of the support folder "Themes" whose "Scripts" folder holds the GUI
    // script, numbered from 1 in name order; a folder without "Scripts" gets an empty one.
    virtual void createDataFolders();
    virtual void registerTheme(const std::filesystem::path& script, const char* name, int32_t index,
                               bool editorSetup);
    const AM_ViewAlternative* getGuiFileEntry(int32_t position) const { return getAlternative(position); }
    const AM_ViewAlternative* findGuiFileEntry(const char* name) const { return findAlternative(name); }
    // The installed themes, the choice of the GUI file and the default file (AM_ViewThemes.h).
    AM_ViewThemes& getThemes() { return themes; }
    // The position of the GUI file in use; -1 when none is listed.
    int32_t getCurrentGuiFile() const { return themes.currentPosition(findAlternativeByPath()); }
    virtual void selectGuiFile(int32_t position) { selectAlternative(position); }
    // The pending script becomes position (read by the next tick); the controls leave the preferences.
    virtual void selectAlternative(int32_t position);
    // "GFile", then "DefaultSkin", name an entry: its path and theme; otherwise the default file's name
    // and 0. picked (when given) tells which.
    virtual int32_t chooseGuiFile(std::string& path, bool* picked = nullptr) {
        return themes.choose(path, picked);
    }
    // The entry the default file names; false when it names none (or there is none).
    virtual bool readDefaultThemeName(std::string& name) {
        return themes.readDefaultName(getPathText(kPathScripts), name);
    }
    // The part after the last '/' or '\\'.
    static std::string fileNamePart(const std::string& path) { return AM_ViewThemes::fileNamePart(path); }
    virtual void makeDefaultTheme() {
        themes.makeDefault(getPathText(kPathScripts), getPathText(kPathGuiScript));
    }
    bool isLoadingSkin() const { return themes.isLoadingSkin(); }
    static constexpr const char* kFallbackLinkAddress = "https://tavr.example/faq/no-gui-resources";
    static constexpr const char* kSupportContact = "Support: support@tavr.example";

    // ================================================================ GUI preferences, gamma, MIDI learn
    // (AM_ViewManPrefs.cpp)

    // ---- the manager's preferences ----
    // The preference descriptors, listening, typed access, scale table and gamma (AM_ViewPreferences.h).
    AM_ViewPreferences& getPreferences() { return preferences; }
    // The descriptors offered to the preferences page, in order; "DefaultSkin" only with two or
    // more alternatives.
    virtual void collectPreferences(std::vector<AM_PreferenceDescriptor>& list) {
        AM_ViewPreferences::collect(alternatives, list);
    }
    // "DefaultSkin", "Graphics Gamma" and the audio preferences the collected descriptors carry.
    virtual bool isListeningToPreference(const char* name) { return AM_ViewPreferences::isListening(name); }
    // Stores the defaults of absent preferences, attaches the value names, listens and asks the
    // engine for its audio preferences.
    virtual void registerViewsPreferences();
    virtual void unregisterViewsPreferenceListeners();
    // Typed access: an absent preference stores the default (kind = record kind) and answers it.
    virtual int32_t readIntPreference(const char* section, const char* name, int32_t id, int32_t defaultValue,
                                      int32_t kind) {
        return preferences.readInt(section, name, id, defaultValue, kind);
    }
    virtual float readFloatPreference(const char* section, const char* name, int32_t id, float defaultValue,
                                      int32_t kind) {
        return preferences.readFloat(section, name, id, defaultValue, kind);
    }
    virtual const char* readTextPreference(const char* section, const char* name, int32_t id,
                                           const char* defaultValue, int32_t kind) {
        return preferences.readText(section, name, id, defaultValue, kind);
    }
    virtual void storePreferenceNoSave(const char* section, const char* name, const char* value, int32_t id,
                                       int32_t kind) {
        preferences.storeNoSave(section, name, value, id, kind);
    }
    // A preference the engine owns, stored on the GUI side (kind 3) without telling the engine.
    virtual void setAudioPreference(const char* section, const char* name, const char* value) {
        AM_ViewPreferences::setAudioPreference(getPreferencesView(), description.product, section, name,
                                               value);
    }
    // The choices of a preference's page entry; logs without a record or a preference.
    void setPreferenceGUIInfo(const char* section, const char* name, int32_t kind,
                              const AM_PreferenceDescriptor& descriptor);

    // ---- scale and gamma ----
    static constexpr int32_t kScaleCount = AM_ViewPreferences::kScaleCount;
    static constexpr int32_t kMsgBoundsChanged = 75;
    // Entry i of the scale table (0.7 + 0.1 i); 1.0 outside 0..13.
    static float scaleOfEntry(int32_t i) { return AM_ViewPreferences::scaleOfEntry(i); }
    // The entry of a scale (nearest), -1 outside 0.7 .. 2.0.
    static int32_t entryOfScale(float scale) { return AM_ViewPreferences::entryOfScale(scale); }
    // 0 brighter .. 2 neutral .. 4 darker; bad or absent values are 2 (logged).
    int32_t getGraphicsGamma() const override { return preferences.getGraphicsGamma(); }
    virtual void setGraphicsGamma(int32_t index);

    // ---- MIDI learn ----
    // The targets and commands (AM_ViewMidiLearn.h).
    static constexpr int32_t kMaxMidiLearnTargets = AM_ViewMidiLearn::kMaxTargets;
    AM_ViewMidiLearn& getMidiLearn() { return midiLearn; }
    virtual void clearMidiLearnTargets() { midiLearn.clearTargets(); }
    virtual void setMidiLearnTarget(int32_t id) { midiLearn.setTarget(id); }
    bool isMidiLearnTarget(int32_t id) const override { return midiLearn.isTarget(id); }
    int32_t getMidiLearnTargetCount() const { return midiLearn.getTargetCount(); }
    virtual void cancelMidiLearn() { midiLearn.cancel(); }
    virtual void setMidiLearnParameter(int32_t id) { midiLearn.learn(id); }
    virtual void addMidiLearnParameter(int32_t id) { midiLearn.add(id); }
    virtual void removeMidiAssignment(int32_t id) { midiLearn.remove(id); }
    virtual void clearMidiAssignments() { midiLearn.clearAll(); }
    void startMidiLearn(int32_t parameterIndex) override { setMidiLearnParameter(parameterIndex); }
    void unlearnMidi(int32_t parameterIndex) override { removeMidiAssignment(parameterIndex); }
    // Reads the maker's and product's assignment file into the instance's map.
    virtual void loadMidiAssignFile() {
        preferences.loadMidiAssignFile(getPreferencesView(), description.product);
    }

    // ================================================================ commands and engine messages
    // (AM_ViewManCommands.cpp)

    // Four-character command codes, big-endian ('undo' = 0x756E646F).
    static constexpr uint32_t commandCode(const char (&s)[5]) {
        return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
               static_cast<unsigned char>(s[3]);
    }
    struct CommandRow {
        uint32_t code;
        char text[32];
    };
    static constexpr int32_t kCommandCount = 24;
    // The commands menus of commands list, in order, ended by a row of code 0.
    static const CommandRow* getCommandTable();
    // Runs a command of a button, menu item or key; text is its argument (a preset list's name, an
    // address, a folder), or nullptr. Unknown codes do nothing.
    virtual void handleCommand(uint32_t code, const char* text);
    // The editor's home page, opened by '_web' without a text.
    static constexpr const char* kHomePage = "https://tavr.example/";
    static constexpr int32_t kClipboardTextLimit = 959;
    // The pane behind modal boxes ("ModalMessageBlockerPane"), made on first use; nullptr without
    // a first child of the top view.
    virtual AM_ViewControl* showModalBlocker();
    // Loads "PreferencesMenu.txt" (path 8) under "MainPane" when "preferencesPane" is missing, then
    // shows the pane on layer 1.
    virtual void findPreferencesPane();
    // Copy and paste sessions over the editor's clipboard (AM_ViewManSessions.cpp).
    virtual std::shared_ptr<AM::Copy::Session> getCopySession();
    virtual std::shared_ptr<AM::Paste::Session> getPasteSession();

    // ================================================================ text input and paths
    // (AM_ViewManTextInput.cpp)

    // ---- text input ----
    // One text input at a time over a control's buffer. requestTextInput remembers the request and
    // counts one more nesting level; the window level opens its native field on top of it. The
    // request ends with abortTextInput: the control gets message 67 with the cancelled flag as index
    // and the buffer (the user value without a buffer) as data.
    static constexpr int32_t kMsgTextInputEnded = 67;
    static constexpr int32_t kMaxTextInputLength = AM_ViewDialogs::kMaxTextInputLength;
    virtual void* requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer, void* userValue);
    // Nothing while a text input mode is set; otherwise single-line mode (1) and requestTextInput.
    void beginTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer, const char* initialText,
                        int32_t flags) override;
    virtual void abortTextInput(bool cancelled);
    AM_ViewControl* getTextInputControl() const { return dialogs.getTextInputControl(); }
    int32_t getTextInputMaxLength() const { return dialogs.getTextInputMaxLength(); }
    char* getTextInputBuffer() const { return dialogs.getTextInputBuffer(); }
    void* getTextInputUserValue() const { return dialogs.getTextInputUserValue(); }
    int32_t getTextInputNesting() const { return dialogs.getTextInputNesting(); }
    // The base keeps b as the maximum length and selects the module a names; the window level opens
    // its save dialog instead.
    virtual void showSavePresetDialog(const char* a, int32_t b);

    // ---- paths (the table comes with the set-up loading) ----
    // The path of that kind, or an empty text when it is not set.
    std::string getPathText(int32_t kind) const;
    bool hasPath(int32_t kind) const;
    // The file of that path opened "wb+" (write) or "rb"; nullptr (logged) when the path is unset or
    // the open fails. The caller closes it.
    virtual std::FILE* openFile(int32_t kind, bool write);
    std::optional<std::filesystem::path> getImagesPath() const override;

    // ================================================================ set-up loading, alternatives, saving
    // (AM_ViewManSetup.cpp, AM_ViewManSave.cpp). Scripts of the skin, its INCLUDE files and the
    // editor's own set-up scripts are read through one script reader; nested loads are refused
    // beyond kMaxLoadDepth or when the file is already being loaded.
    static constexpr int32_t kPathScripts = 3, kPathImages = 4, kPathFonts = 5, kPathGuiScript = 6,
                             kPathEditorSetup = 7, kPathPreferencesMenu = 8, kPathInject = 9;
    static constexpr int32_t kMaxLoadDepth = 8;
    static constexpr const char* kPlaceholder = "*placeholder*";

    // The path table (UTF-8 texts by kind 0..9; empty = not set). getPath is false for an unset kind.
    virtual void setPath(int32_t kind, const char* text);
    virtual void clearPath(int32_t kind);
    virtual bool getPath(int32_t kind, std::string& out) const;

    // Runs the script reader over text[0 .. length) (nothing for length < 1).
    virtual void interpretScriptLine(const char* text, int32_t length, bool editable);
    // Loads one script file. mode -1 takes the skin's GUI script (kind 6) and loads it editable;
    // otherwise mode is the editable flag. With a placeholder parent every "*placeholder*" of the
    // text becomes that name and the script path stays as it was.
    virtual void loadSetup(const char* path, int32_t mode, const char* placeholderParent);
    // "Inject.txt" (kind 9) under the named parent.
    virtual void injectSetup(bool editable, const char* parentName);
    virtual void resolvePlaceholder(const char* text, int32_t ignored, bool editable, const char* parentName);
    // Deletes the root control with everything that refers into its tree (undo history, chains,
    // z-layers, active, hovered, wheel and key controls, selection, navigation) and makes a new
    // empty "root" the first child of the edit root pane.
    virtual void createRootControl();
    // Clears the written-back flag on node, its subtree and its following siblings.
    virtual void clearScriptFlags(AM_ViewControl* node);
    // A script of the Scripts folder by name ("default": the GUI file chooseGuiFile picks), loaded
    // editable in skin-editing mode. Names that leave the folder are refused (AM_ViewManThemes.cpp).
    virtual void loadTheme(const char* path);
    // The built-in pane "MsgPane" that shows message instead of the skin, centred in the root when
    // centre is set (AM_ViewManThemes.cpp).
    virtual void writeFallbackScript(const char* message, int32_t centre);
    const std::string& getFallbackMessage() const { return fallbackMessage; }

    // The file a script may name inside folder: a relative name that stays inside it once resolved
    // (symbolic links included); false (nothing written to out) otherwise.
    static bool confineToFolder(const std::filesystem::path& folder, const char* name,
                                std::filesystem::path& out);

    virtual void addAlternative(const char* path, const char* name, int32_t theme, int32_t flags);
    virtual const AM_ViewAlternative* getAlternative(int32_t i) const { return alternatives.get(i); }
    virtual const AM_ViewAlternative* findAlternative(const char* name) const {
        return alternatives.find(name);
    }
    virtual const AM_ViewAlternative* findAlternativeByPath() const;
    AM_ViewAlternatives& getAlternatives() { return alternatives; }

    // Writes the edited skin back to the script path; the old file stays when the save fails.
    virtual void saveScript();
    // Writes control's children as a script of their own beside the skin's, their top parent named
    // "*placeholder*".
    virtual void saveScriptAs(AM_ViewControl* control);

    const std::string& getScriptPath() const { return scriptPath; }
    const std::string& getLoadedScriptPath() const { return loadedScriptPath; }
    void setScriptPath(const std::string& path) { scriptPath = path; }
    AM_RootView* getRootView() const { return rootView; }
    AM_ViewControl* getEditRootPane() const { return editRootPane; }
    void setEditRootPane(AM_ViewControl* pane) { editRootPane = pane; }
    void setSkinEditing(bool on) { skinEditing = on; }
    int32_t getObjectInstance() const { return objectInstance; }
    void setObjectInstance(int32_t number) { objectInstance = number; }
    // A V_PROPERTY line of the layout script: "ObjectInstance", "Author" or "Preference" (id, value).
    virtual void applyValueProperty(const char* name, int32_t id, const char* value);
    // A script line starting with ".": its tokens go to every object of the host but the manager
    // (message 189, the token count as index).
    virtual void sendScriptDotLine(const char* const* tokens, int32_t count);
    AM_ViewScriptReader& getScriptReader();
    int32_t getLoadDepth() const { return static_cast<int32_t>(loading.size()); }

private:
    struct ScriptReaderDeleter {
        void operator()(AM_ViewScriptReader* reader) const;
    };
    bool writeScriptFile(const std::string& path, const std::string& bytes);
    void reportSaveFailure(const std::string& path);
    std::unique_ptr<AM_ViewScriptReader, ScriptReaderDeleter> scriptReader;
    std::string paths[kPathCount];
    std::string scriptPath;
    std::string loadedScriptPath;
    std::string fallbackMessage;
    std::vector<std::filesystem::path> loading; // the files being loaded, outermost first
    AM_ViewAlternatives alternatives;
    AM_RootView* rootView = nullptr;        // in the tree under the edit root pane
    AM_ViewControl* editRootPane = nullptr; // nullptr: the top view
    int32_t objectInstance = 0;

public:
    // ================================================================ clipboard, drag and paste sessions
    // (AM_ViewManSessions.cpp)

    // The clipboard, its sessions and the archive receiver (AM_ViewSessions.h).
    AM_ViewSessions& getSessions() { return sessions; }
    // The editor's clipboard: the items of the last copy or paste, made on first use.
    AM_GuiClipboard::Clipboard& getClipboard();
    // The file kinds of every entry of every item on the clipboard.
    virtual std::set<int32_t> getClipboardKinds();
    // The last system clipboard sequence number seen.
    uint64_t getClipboardSequence() const { return sessions.getClipboardSequence(); }
    virtual void rememberClipboardSequence(uint64_t sequence) { sessions.setClipboardSequence(sequence); }
    // One item per path whose type scan gives a file kind: the path, "DropSource" 0, the scanned
    // sub-product (kind 28) and module type (kind 29) when there are any.
    virtual void pasteItems(const std::vector<std::filesystem::path>& paths, AM_Clipboard::Content& content);
    // Makes sure basePath/name exists and registers it as the path kind; a folder that cannot be
    // made is logged and clears the kind. False then.
    virtual bool createFolder(const std::filesystem::path& basePath, const char* name, int32_t pathKind);
    // ---- soundsets (AM_ViewManSoundsets.cpp)
    // True while the held receiver's job is not finished, or a soundset job of any editor of the
    // process runs.
    bool isSoundsetJobRunning() const override;
    // "Install Soundset...": lets the user choose a soundset archive and installs it.
    virtual void installSoundsetWithFileChooser();
    // At most one archive receiver is held; while one is, it takes every drag of the window.
    AM_ArchiveReceiver* getArchiveReceiver() const { return sessions.getArchiveReceiver(); }
    // Holds receiver (nullptr: none); the one held before is destroyed.
    void setArchiveReceiver(AM_ArchiveReceiverPtr receiver);
    // The receiver's job is done: when it is the one held, it is destroyed after the current
    // tick's idle tasks.
    void discardArchiveReceiver(const AM_ArchiveReceiver* receiver);
    // A drag entered the window: a receiver whose job runs is kept; otherwise a new one is held
    // when the drag carries soundsets, else none. The held one hears the enter.
    void chooseArchiveReceiver(AM_DragDrop::Session& session);
    // The preset browser shown in this editor, which shows an installed soundset; none: the
    // receiver selects it in the list model itself.
    void setSoundsetBrowser(AM_SoundsetBrowserHook* browser) { sessions.setSoundsetBrowser(browser); }
    AM_SoundsetBrowserHook* getSoundsetBrowser() const { return sessions.getSoundsetBrowser(); }
    // False only when the list "Presets" exists and its database reports ready (state 6).
    bool isPresetScanRunning() const override;
    // The tag model of the "Presets" list's database; none without that list or database.
    const AM_Tags::Description* getPresetTagModel();

protected:
    // The menu being built, for window managers that rework it before showing it.
    AM_ViewMenuTable& buildingMenuTable() { return menuTable; }
    // The control base's side of creation, selection, menu commands and the undo buttons.
    virtual void placeCreatedControl(AM_GuiObject* control, const AM_Rect& bounds);
    virtual bool isControlSelected(AM_GuiObject* control) const;
    virtual AM_GuiObject* nextSelected(AM_GuiObject* control) const;
    virtual bool dispatchEditCommand(AM_GuiObject* control, int32_t command, int32_t subValue,
                                     int32_t extraValue, const AM_ViewMenuItem* item);
    virtual void showUndoState(AM_GuiObject* button, AM_Graphic* highlight);
    // Draws the dirty region at once.
    virtual void drawNow();
    // Whether a dirty rectangle waits for the next paint.
    bool hasDirtyRegion() const { return paintSchedule.hasDirtyRegion(); }
    // Whether a dirty slot holds more than a pixel (what draw(nullptr) paints).
    bool anySlotDirty() const { return paintSchedule.anySlotDirty(); }

    bool shuttingDown = false;

private:
    void deleteUndoChain(AM_UndoObject* first);
    void applyUndoStep(AM_UndoObject* record, bool redoing);
    void saveAndReleaseInstanceRecord();

    AM_View_Interface* viewInterface = nullptr; // not owned
    void* owner = nullptr;
    std::unique_ptr<AM_ObjectHost> objectHost;
    AM_ViewRegistries registries;    // its graphics leave the object host before it goes
    AM_GuiObject* topView = nullptr; // owned, with its siblings
    AM_GuiObject* activeControl = nullptr;
    AM_GuiObject* selectionHead = nullptr;
    AM_GuiObject* fallbackMessagePane = nullptr;
    const char* statusText = nullptr;
    AM_ParameterReadout readouts[2];
    const ParameterInfo* recentParameters[10] = {};
    int32_t recentCount = 0; // the slot the next parameter goes into

    AM_ViewPaintSchedule paintSchedule;
    AM_ViewMenuTable menuTable;
    std::unique_ptr<AM_ViewMenuModel> menuModel;

    AM_UndoObject* undoHistory = nullptr; // owned, with its siblings
    AM_UndoObject* pendingUndo = nullptr; // owned
    bool undoHold = false;
    bool secondUndoHold = false;

    char managerName[32] = {};
    AM_ViewPluginDescription description;
    bool hasDescription = false;

    // Editor flags, in the order the layout editor reads them.
    bool skinEditing = false;
    bool editMode = false;
    bool propagateEdits = false;
    bool optionFlag = true;
    bool firstClickSelects = true;
    bool liveScale = false;
    bool parameterRefreshRequested = false;
    bool timerChainRequested = false;
    int32_t aboveOverlayPanes = 0;
    bool indicatorRefreshRequested = false;
    bool indicatorRefreshForce = false;
    AM_ViewDialogs dialogs;
    bool firstDrawPending = true;
    bool inTimer = false;

    int32_t deferredRescaleCountdown = 5;
    int32_t cloneModeValue = 0;
    int32_t runningCounter = 0;
    int32_t pendingScript = -1;
    int32_t guiOpens = 0;
    int32_t updateComplexParameter = 0;
    float guiScale = 1.0f;
    float inverseGuiScale = 1.0f;
    // ---- tick, paint, pointer and keys ----
    // ---- image loader (AM_ViewManImageLoader.cpp) ----
    // The loader decodes the files of graphics still to load into the process-wide image cache and
    // holds one use of each decoded map; the graphics themselves are touched on the GUI thread
    // only, which hands the maps over (message 127) once the loader has finished.
    void startImageLoader();
    void imageLoaderThread();
    void handOverLoadedImages();
    void releaseImageHolds();
    std::vector<ImageJob> imageJobs;      // written before the thread starts, read by it only
    std::vector<AM_PixelMap*> imageHolds; // the maps the loader holds; read after the join
    std::atomic<bool> imagesDecoded{false};
    void paintRegion(AM_Context& context, const AM_Rect& rect, bool given);
    void paintPart(AM_Context& context, const AM_Rect& part, bool given);
    AM_ViewControl* topControl() const;
    AM_ViewControl* activeViewControl() const;
    AM_ViewControl* controlAt(float x, float y) const {
        return AM_ViewInputRouting::controlAt(topControl(), x, y);
    }
    void rebuildSelection(AM_ViewControl* target, bool clear);
    void selectAlone(AM_ViewControl* control);
    bool runShortcut(int32_t code, uint32_t modifiers, bool& commit);
    bool togglePane(const char* paneName);
    bool showToolPane(const char* paneName, bool raiseFirst, bool sendInspector);
    bool navigate(int32_t code, uint32_t modifiers);
    AM_DragDrop::Receiver* receiverOf(AM_GuiObject* control) const;
    // The held archive receiver as a drop receiver; nullptr when none is held.
    AM_DragDrop::Receiver* archiveDropReceiver() const;

    AM_ViewTick tick;
    // After the idle tasks: the archive receiver unregisters itself from them when destroyed.
    AM_ViewSessions sessions;
    bool noDrawing = false;
    int32_t presetStepCount = 0;
    bool imageLoaderAllowed = false;
    bool imageReloadRequested = false;
    int32_t colourProfileUpdates = 0;
    int32_t imageLoaderStarts = 0;
    std::atomic<uint8_t> imageLoaderRunning{0};
    std::thread imageLoader;
    double startSeconds = 0.0;
    AM_ViewInputRouting input;
    AM_HoverTip hoverTip;
    // The clock of the hover delay (seconds); a test may stand in its own.
    virtual double hoverClock() const;
    void updateHoverTip();
    void* inspectorData = nullptr;
    // ---- preferences, gamma, MIDI learn ----
    AM_ViewMidiLearn midiLearn;
    AM_ViewPreferences preferences;
    // ---- start-up and themes ----
    AM_ViewThemes themes;
};
