// What GUI objects ask of the view manager that owns them: the running number, the colour
// registry, and what graphics need (their registry, the graphics gamma, edit mode, offscreen
// contexts, the Images folder and the skin's name). Controls add the rest: their view interface and
// formatters, registration and redraw requests, z-layers and chains, the undo history, the edit
// selection and edit settings, menus and text input, control creation, preferences and MIDI learn.
// The view manager implements it; tests implement it with real colour and graphic trees and a real
// undo list. Editor thread only.
#pragma once

#include "guibase/AM_ParameterReadout.h"

#include <cstdint>
#include <filesystem>
#include <optional>

class AM_Colour;
class AM_Context;
class AM_FormatContext;
class AM_GuiObject;
class AM_IViewMan;
class AM_Graphic;
class AM_Tree;
class AM_UndoObject;
class AM_ValueToStringObject;
class AM_View_IPreferenceListener;
class AM_View_Interface;
class AM_ViewControl;
class MidiAssignMap;
struct AM_Rect;
struct AM_ViewPreferenceItem;
struct ParameterInfo;

// The create function of a registered control type.
using AM_ControlFactory = AM_GuiObject* (*)(AM_IViewMan* viewMan);

class AM_IViewMan {
public:
    virtual ~AM_IViewMan() = default;
    // Returns the running counter and adds 1.
    virtual int32_t nextRunningNumber() = 0;
    // nullptr gives the colour root; otherwise the first colour of that name, depth first over the
    // colour list and every gradient's stops; nullptr when there is none.
    virtual AM_Colour* findColour(const char* name) = 0;
    // Registers the colour with the manager's object host and appends it to the colour list
    // (it becomes the root of an empty list). The list owns it from then on.
    virtual void addColour(AM_Colour* colour) = 0;

    // Registers the graphic with the manager's object host and appends it to the graphic list,
    // which owns it from then on. Without a registry the caller keeps it.
    virtual bool addGraphic(AM_Graphic* graphic) {
        (void)graphic;
        return false;
    }
    // The graphic of that name and theme; nullptr when there is none.
    virtual AM_Graphic* findGraphicInTheme(const char* name, int32_t theme) {
        (void)name, (void)theme;
        return nullptr;
    }
    // The graphic of that name in the current theme.
    virtual AM_Graphic* getGraphic(const char* name) { return findGraphicInTheme(name, getCurrentTheme()); }
    virtual int32_t getCurrentTheme() const { return 0; }
    // The editor's GUI scale (1 = 100 %).
    virtual float getGuiScale() const { return 1.0f; }
    // The "Graphics Gamma" preference index: 0 brighter .. 2 neutral .. 4 darker.
    virtual int32_t getGraphicsGamma() const { return 2; }
    // The layout editor is open (skin editing).
    virtual bool isEditMode() const { return false; }
    // A new offscreen context of the size in pixels, owned by the caller; nullptr when the manager
    // makes none (the caller then makes its own).
    virtual AM_Context* createContext(int width, int height) {
        (void)width, (void)height;
        return nullptr;
    }
    // The data folder's "Images" folder, when one is set.
    virtual std::optional<std::filesystem::path> getImagesPath() const { return std::nullopt; }
    // The skin's (GUI's) name; folders of other skins are not scanned.
    virtual const char* getSkinName() const { return ""; }
    // Readout record i (0 or 1) for the caller to fill; nullptr when the manager keeps none.
    virtual AM_ParameterReadout* getParameterReadout(int i) {
        (void)i;
        return nullptr;
    }
    // Stores the state into record i and passes the record on to the display chain.
    virtual void publishParameterReadout(int i, int32_t state) { (void)i, (void)state; }
    // ---- what controls ask ----

    // The editor's view interface, through which controls reach the plug-in.
    virtual AM_View_Interface* getViewInterface() { return nullptr; }
    // The formatter of that name (logs when unknown); nullptr when there is none.
    virtual AM_ValueToStringObject* findValueToStringObject(const char* name) {
        (void)name;
        return nullptr;
    }
    // What formatters are handed when a control writes its value hint.
    virtual AM_FormatContext* getFormatContext() { return nullptr; }
    // Controls take default graphics ("default<slot>") only while this is true.
    virtual bool providesDefaultGraphics() const { return true; }

    // Gives the control the manager's object host, puts a control without parent into the
    // top-level list and updates the timer and display chains as the control's state asks.
    virtual void registerControl(AM_ViewControl* control, AM_ViewControl* parent) {
        (void)control, (void)parent;
    }
    // The first top-level control; searches of controls by name start there.
    virtual AM_Tree* getRootControl() { return nullptr; }
    // A control of the registered type (default size when rect is nullptr); nullptr when unknown.
    virtual AM_ViewControl* createControl(const char* typeName, const AM_Rect* rect) {
        (void)typeName, (void)rect;
        return nullptr;
    }
    // Creates the default controls of a module's parameters inside the container.
    virtual void createControlForParameter(AM_ViewControl* container, int32_t moduleIndex) {
        (void)container, (void)moduleIndex;
    }
    // The object size the controls registrar keeps for the type made by factory; 0 when none.
    virtual int32_t getControlTypeSize(AM_ControlFactory factory) {
        (void)factory;
        return 0;
    }

    // Redraws the area (editor coordinates) at the next paint.
    virtual void redrawArea(const AM_Rect& area) { (void)area; }
    // Offers the area to the controls of the z-layer list that overlap it; true when one took it.
    virtual bool addDirtyRect(const AM_Rect& area) {
        (void)area;
        return false;
    }
    // The control's place in the z-layer list, -1 when absent.
    virtual int32_t getZLayerIndex(const AM_ViewControl* control) const {
        (void)control;
        return -1;
    }
    virtual void setZLayer(AM_ViewControl* control, bool on) { (void)control, (void)on; }
    virtual void removeFromZLayers(AM_ViewControl* control) { (void)control; }
    // The companion of the z-layer list (as long, the same one joinZLayer hands out; the first
    // empty entry ends what it holds); nullptr before a control first joined. A destroyed control
    // leaves it.
    virtual AM_ViewControl** getZLayerCompanions() { return nullptr; }
    // The z-layer list itself (128 entries, the first empty one ends it); nullptr before the first join.
    virtual AM_ViewControl** getZLayerList() { return nullptr; }
    // The timer chain is rebuilt at the next tick.
    virtual void requestTimerChainUpdate() {}
    // Panes over the overlays count themselves in (shown) and out (hidden) while visible.
    virtual void countAboveOverlayPane(bool shown) { (void)shown; }
    // The control is being destroyed: the manager forgets every reference it holds to it.
    virtual void controlDestroyed(AM_ViewControl* control) { (void)control; }
    // Rebuild the chains now.
    virtual void updateTimerChain() {}
    virtual void updateDisplayChain() {}
    // The text a pressed control publishes as the editor's touch selection (a selector's value name).
    virtual void setTouchSelection(const char* text) { (void)text; }
    // Keeps the control as the wheel-gesture target for a few ticks, then ends its gesture.
    virtual void setWheelGestureControl(AM_ViewControl* control) { (void)control; }
    // The next tick reads every parameter into its controls again.
    virtual void requestFullRefresh() {}
    // A full refresh waits for the next tick (value hints are not written meanwhile).
    virtual bool isFullRefreshPending() const { return false; }

    // The pending group of the current gesture takes the record, which the manager owns from then
    // on. Without a history the record is deleted at once.
    virtual void addPendingUndo(AM_UndoObject* record);
    // Ends the gesture: the pending group captures and stays in the history when a record changed.
    virtual void addUndo() {}

    // The edit selection chain's first control; nullptr when nothing is selected.
    virtual AM_ViewControl* getSelectionHead() const { return nullptr; }
    virtual void setSelectionHead(AM_ViewControl* control) { (void)control; }
    // Selects the control for layout editing, added to the selection or replacing it.
    virtual void selectControl(AM_ViewControl* control, bool add) { (void)control, (void)add; }
    // The control last touched or under the pointer in edit mode.
    virtual AM_ViewControl* getCurrentControl() const { return nullptr; }
    // The control the keyboard edits (outside layout editing).
    virtual AM_ViewControl* getKeyTargetControl() const { return nullptr; }
    // Colour, graphic and size edits repeat on the controls that name the edited one as prototype.
    virtual bool isPropagatingEdits() const { return false; }
    // 0 clones keep their parameters, 1..16 shift them by that many, 17 take the next module's.
    virtual int32_t getCloningMode() const { return 0; }
    // Layout editing offers the eight resize handles.
    virtual bool showsResizeHandles() const { return true; }
    // Snaps an editor point to the layout grid.
    virtual void snapPoint(float& x, float& y) { (void)x, (void)y; }
    // The control marked as template for "style from" and "size from".
    virtual AM_ViewControl* getTemplateControl() const { return nullptr; }
    virtual void setTemplateControl(AM_ViewControl* control) { (void)control; }

    // Menus: createMainMenu opens a menu for the control (its title item included) and answers
    // the top menu's handle; the chosen item later reaches the control's handleEditCommand with
    // contextValue (0 standard menus, 0x7fffffff edit menus). Identifier: command in the low 16
    // bits, index in the high 16. Flags: 0x20000 check item, 0x60000 checked, 0x80000 separator,
    // 0x400000 disabled. addMenuItem answers the item count (0 for a dropped item).
    virtual int32_t createMainMenu(AM_ViewControl* control, float x, float y, int32_t contextValue) {
        (void)control, (void)x, (void)y, (void)contextValue;
        return -1;
    }
    virtual int32_t addSubMenu(int32_t parent, const char* title) {
        (void)parent, (void)title;
        return -1;
    }
    virtual int32_t addMenuItem(int32_t menu, uint32_t identifier, const char* text, void* pointer,
                                uint32_t flags) {
        (void)menu, (void)identifier, (void)text, (void)pointer, (void)flags;
        return 0;
    }
    // One item per graphic the manager knows, with the command (and the index in its high bits).
    virtual void addGraphicItems(int32_t menu, uint32_t identifier) { (void)menu, (void)identifier; }
    // The item (as addMenuItem answered it) the menu opens with highlighted; 0 for none.
    virtual void preselectMenuItem(int32_t item) { (void)item; }
    // Sorts the items of every menu built since createMainMenu by their texts, each run between
    // separators on its own; the highlighted item stays highlighted.
    virtual void sortMenus() {}
    // Shows the menu built since createMainMenu; the chosen item goes to the menu's control.
    // Answers the window's result (false from the native menu).
    virtual bool showPopupMenu() { return false; }
    // A text input over the control editing buffer in place (at most maxLength characters); when
    // it ends the control gets message 67 with the buffer.
    virtual void beginTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                const char* initialText, int32_t flags) {
        (void)control, (void)maxLength, (void)buffer, (void)initialText, (void)flags;
    }

    // Preferences, addressed by section, name and kind.
    virtual const char* readPreference(const char* section, const char* name, int32_t kind) {
        (void)section, (void)name, (void)kind;
        return nullptr;
    }
    virtual void storePreference(const char* section, const char* name, const char* value, int32_t kind,
                                 int32_t scope, bool save) {
        (void)section, (void)name, (void)value, (void)kind, (void)scope, (void)save;
    }
    virtual void setPreferenceGUIInfo(const char* section, const char* name, int32_t kind,
                                      const AM_ViewPreferenceItem* item) {
        (void)section, (void)name, (void)kind, (void)item;
    }
    virtual void registerPreferenceListener(const char* section, const char* name, int32_t kind,
                                            AM_View_IPreferenceListener* listener) {
        (void)section, (void)name, (void)kind, (void)listener;
    }
    virtual void unregisterPreferenceListener(const char* section, const char* name, int32_t kind,
                                              AM_View_IPreferenceListener* listener) {
        (void)section, (void)name, (void)kind, (void)listener;
    }

    // MIDI learn: the editor's assignment map (made on first use; nullptr without one), whether the
    // parameter is a current learn target, and learning or unlearning one parameter.
    virtual MidiAssignMap* getMidiAssignMap() { return nullptr; }
    virtual bool isMidiLearnTarget(int32_t parameterIndex) const {
        (void)parameterIndex;
        return false;
    }
    virtual void startMidiLearn(int32_t parameterIndex) { (void)parameterIndex; }
    // The user's author name for new presets (may be empty) and the plug-in's title text.
    virtual const char* getAuthorName() { return ""; }
    virtual const char* getPluginTitle() { return ""; }
    // The module whose "Vers" an info display binds; empty for none.
    virtual const char* getVersionModule() { return ""; }
    // A soundset install job runs; the "Presets" list's database scans.
    virtual bool isSoundsetJobRunning() const { return false; }
    virtual bool isPresetScanRunning() const { return false; }
    // The i-th most recently used parameter (1 the newest … 10); nullptr where there is none.
    virtual const ParameterInfo* getRecentParameter(int32_t i) const {
        (void)i;
        return nullptr;
    }
    virtual void unlearnMidi(int32_t parameterIndex) { (void)parameterIndex; }
};
