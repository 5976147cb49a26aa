// The view manager of a real editor: the base manager plus the AGG window context it draws into,
// the editor window's content calls (tick, pointer, keys, drops), double-click detection, the start
// of drags out of the editor, the layout clients' ticks, offscreen contexts and the cursor.
//
// How it meets the window: AM_WindowsWindow calls it through AM_IEditorContent; the manager paints
// its dirty regions into the window context during the tick and the context copies each painted
// region to the window. Without a window (or without a window device) it draws offscreen only.
// Native dialogs, text input, the popup menu and clipboard sessions keep their base slots here.
//
// Threads: GUI thread only; the image loader of the base runs beside it.
#pragma once

#include "gui/AM_ViewMan.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_EditorContent.h"
#include "platform/AM_PopupMenuModel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AM_AGG_Context;
class AM_Graphic;
class AM_NativeDialog;
class AM_NativeDialogs;
namespace AM_X11 {
class EditField;
}
class AM_WindowCursor;
class AM_WindowsWindow;

// A layout client ticks once per window tick before the base tick runs.
class AM_LayoutClient {
public:
    virtual ~AM_LayoutClient() = default;
    virtual void layoutTick() = 0;
};

// The work area of the monitor that shows the editor.
struct AM_MonitorWorkSize {
    int32_t width = 0, height = 0;
    bool valid = false;
};

class AM_AGG_ViewMan;
// The modifier flags of the moment (1 Shift, 2 right button or Super, 4 Control, 8 Alt).
uint32_t AM_View_readModifierKeys(const AM_AGG_ViewMan& manager);

class AM_AGG_ViewMan : public AM_ViewMan, public AM_IEditorContent, public AM_Win::IClipboardSequence {
public:
    using Clock = std::chrono::steady_clock;

    AM_AGG_ViewMan(AM_View_Interface* viewInterface, AM_WindowHandle parentWindow, void* owner);
    ~AM_AGG_ViewMan() override;

    // The built-ins and one more use of the instance record, then the pixel rectangle (x, y, width,
    // height) for the context; no scripts are read (editors built by hand).
    virtual void initialize(const AM_Rect& bounds);
    // The whole start-up (the base's), the context sized to the rectangle it leaves.
    void initialize(AM_Rect& windowRect) override;
    using AM_ViewMan::initialize;
    // Scans the folder's PNG files into graphics of the theme.
    void setImagesPath(const std::filesystem::path& path, int32_t theme) override;
    // Revokes the window's drop target and closes the window, then the base shutdown.
    void beforeDelete() override;
    virtual void setParentWindow(AM_WindowHandle window);
    AM_WindowHandle getParentWindow() const { return parentWindow; }
    // Opens the editor window under the parent window at the pixel rectangle's size; false without
    // a display.
    bool openWindow();
    AM_WindowsWindow* getWindow() const { return window.get(); }
    void closeWindow();

    AM_Context* getContext() override;
    AM_Context* createContext(int width, int height) override;
    AM_Cursor* setCursor(AM_Cursor* cursor) override;
    AM_MonitorWorkSize getMonitorWorkSize() const;
    int32_t getPointerNudges() const { return pointerNudges; }

    // ---- the window-level input ----
    bool handleMouseDown(AM_Point& point, uint32_t flags) override;
    void handleMouseUp(AM_Point& point) override;
    // The drag-start test, then the base drag; whether a drag out of the editor started.
    bool beginDragIfMoved(AM_Point point);
    void onTimer() override;
    // Sends the display chain's head message 63 with the current preset of the list "Presets".
    void announcePresetPath() override;
    // The number of ticks after which the whole editor is redrawn once more (the window sets it).
    void setDeferredRedraw(int32_t count) { deferredRedraw = count; }
    int32_t getDeferredRedraw() const { return deferredRedraw; }
    void addLayoutClient(AM_LayoutClient* client);
    void removeLayoutClient(AM_LayoutClient* client);
    // A drag out of the editor waits for the pointer to move: value is the initiator's.
    void prepareDrag(int32_t initiatorValue);
    int32_t getDragStarts() const { return dragStarts; }
    // The modifier source (AAX) answers the modifier flags; without it the pointer's state does.
    void setModifierSource(std::function<uint32_t()> source) { modifierSource = std::move(source); }
    uint32_t readModifierKeys() const;
    static constexpr int32_t kMsgPresetPath = 63;
    // The process-wide double-click time in milliseconds (400 unless set).
    static void setDoubleClickTime(int32_t ms);
    static int32_t getDoubleClickTime();
    // Stand-in clock for tests; nullptr restores the steady clock.
    static void setClockOverride(std::function<Clock::time_point()> clock);

    // ---- popup menu (AM_AGG_ViewManPopup.cpp) ----
    // Shows the menu table at the pointer (mode & 4: the alternative mode), hands the chosen item
    // number (0 for none) to handleMenuResult and ends the menu; false.
    bool showPopupMenu(int32_t kind, int32_t mode) override;
    using AM_ViewMan::showPopupMenu;
    // Runs the described menu and answers the chosen item's number, 0 for none: the native popup
    // at the pointer, modal. Tests choose in its place.
    virtual int32_t trackPopupMenu(const AM_PopupMenuDescription& description);
    // The window's menus can be sorted: runs between separators by text.
    void sortMenus() override;
    // The visible items in the mode; hidden items keep their numbers.
    AM_PopupMenuDescription describePopupMenu(bool alternativeMode);
    // The graphic drawn 16 x 16 and premultiplied, for a menu item.
    static std::vector<uint32_t> makeMenuItemBitmap(AM_Graphic& graphic);
    // The graphic an item's extra names, when it is one of ours; nullptr otherwise.
    AM_Graphic* findMenuGraphic(const void* extra) const;

    // ---- native dialogs (AM_AGG_ViewManDialogs.cpp) ----
    // Tests give dialogs of their own; nullptr goes back to the X11 windows.
    void setNativeDialogs(AM_NativeDialogs* dialogs);
    // The view interface's dialog parent, else the editor's parent window.
    AM_WindowHandle getDialogParent();
    // The modeless "Save Preset" dialog; OK sets the meta parameters and saves the current sound.
    virtual void showSavePresetDialog(const char* module, const char* presetName, std::intptr_t value);
    // The base's request: the dialog with the current preset of the list "Presets" as name.
    void showSavePresetDialog(const char* module, int32_t value) override;
    // Modal: 1 "Backup + Save", 2 "Overwrite", 0 "Cancel" or closed.
    virtual int32_t askPresetExists();
    // The item's text in buffer, cut so that it and its terminator fit capacity - 1 bytes; true
    // when it was cut. An unreadable item gives an empty buffer and false.
    bool getDialogText(AM_NativeDialog* dialog, int32_t item, char* buffer, std::size_t capacity);
    void setDialogText(AM_NativeDialog* dialog, int32_t item, const char* text);
    AM_NativeDialog* getDialogWindow() const { return dialogWindow.get(); }
    int32_t getDialogResource() const { return dialogResource; }
    void destroyDialogWindow();
    // The native-dialog flag is set while a holder is held; the end also closes the open dialog.
    AM_ModalHolder* setModalHolder(std::unique_ptr<AM_ModalHolder> holder) override;
    void clearModalHolder() override;

    // ---- text input (AM_AGG_ViewManTextInput.cpp) ----
    // The "Enter Text" dialog over the control (single line here); refused while an input is open.
    void* requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                           void* userValue) override;
    void* requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer, void* userValue,
                           bool multiLine);
    // The inline edit field over the control's bounds (1 lower, 3 shorter), its text selected.
    void beginTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer, const char* initialText,
                        int32_t flags) override;
    // Closes the field; without cancel the exchange text goes into the control's buffer (at most
    // maxLength bytes with the NUL, bare line feeds), then the base ends the request (message 67).
    void abortTextInput(bool cancelled) override;
    // Takes the field's text into the exchange buffer when apply, then ends the input.
    void commitTextInput(bool apply);
    void closeTextInput();
    void cancelTextInputIfOpen(int32_t mode) override;
    void commitTextInputIfOpen() override;
    bool isTextInputActive() const { return textInputActive; }
    // The inline field's window; nullptr while none is open.
    AM_WindowHandle getEditWindow() const;
    // The inline field's text as typed so far; empty while none is open.
    std::string getEditText() const;
    // The process-wide exchange buffer's text.
    static const std::string& getExchangeText();

    // ---- clipboard and drag sessions (AM_AGG_ViewManSessions.cpp) ----
    // A new session that writes to the system clipboard.
    std::shared_ptr<AM::Copy::Session> getCopySession() override;
    // A new session over the editor's clipboard, read again from the system clipboard when its
    // sequence number moved.
    std::shared_ptr<AM::Paste::Session> getPasteSession() override;
    // The kinds of the own formats the system clipboard offers.
    std::set<int32_t> getClipboardKinds() override;
    void rememberClipboardSequence(uint64_t sequence) override;
    uint32_t getRememberedSequence() const override;
    void rememberSequence(uint32_t sequence) override;
    // Empties the drag content, keeps the initiator's value and prepares the drag (state 1); the
    // drag itself starts in beginDragIfMoved. The new current session.
    AM_DragDrop::Session* beginDragSession(int32_t initiator);
    // A drop or paste over the given content: the new current session.
    AM_DragDrop::Session* beginDropSession(AM_DragDrop::SessionCore& core);
    bool isDragInProgress() const { return dragInProgress; }
    // Takes every occurrence of the client out; during the clients' tick only after it.
    void removeListener(AM_LayoutClient* client);
    std::size_t getLayoutClientCount() const { return layoutClients.size(); }

    // ---- AM_IEditorContent ----
    AM_AGG_Context& getWindowContext() override { return *context; }
    AM_Rect getRootBounds() const override;
    void takeDirtyRects(std::vector<AM_Rect>& rects) override { rects.clear(); }
    void setRepaintCountdown(int32_t count) override { setDeferredRedraw(count); }
    bool handleMouseDown(float x, float y, int32_t modifiers) override;
    void handleMouseUp(float x, float y) override;
    bool acceptsClickAt(float x, float y, int32_t modifiers) override;
    using AM_ViewMan::acceptsClickAt;
    bool beginDragIfMoved(float x, float y) override;
    void handleMouseWheel(float x, float y, int32_t modifiers, float step) override;
    using AM_ViewMan::handleMouseWheel;
    bool handleKeyEvent(int32_t code, int32_t modifiers) override;
    using AM_ViewMan::handleKeyEvent;
    void pointerLeft() override { AM_ViewMan::pointerLeft(); }
    const AM_WindowCursor* getCurrentCursor() const override;
    AM_DragDrop::SessionCoreWin& getDragCore() override { return dragCore; }
    void toGuiUnits(float& x, float& y) const override;
    void beginDropSession() override;
    uint32_t dragOver() override;
    bool drop() override;
    void endDrop() override;
    void dragSessionFinished(float x, float y) override;

private:
    static Clock::time_point now();
    // ---- native dialogs ----
    AM_NativeDialogs& dialogs();
    void savePresetDialogEnded(int32_t button);
    AM_NativeDialogs* nativeDialogs = nullptr; // not owned; nullptr: the X11 windows
    std::unique_ptr<AM_NativeDialog> dialogWindow;
    int32_t dialogResource = 0;
    std::intptr_t savePresetValue = 0;
    bool dragInProgress = false;
    // ---- text input ----
    std::unique_ptr<AM_X11::EditField> editField;
    bool textInputActive = false;

    std::unique_ptr<AM_AGG_Context> context;
    std::unique_ptr<AM_WindowsWindow> window;
    AM_WindowHandle parentWindow = nullptr;
    AM_Rect pixelRect;
    int32_t deferredRedraw = 0;
    bool inTick = false;
    std::function<uint32_t()> modifierSource;
    std::vector<AM_LayoutClient*> layoutClients;
    bool walkingLayoutClients = false;
    Clock::time_point lastClickTime{};
    AM_Point lastClickPoint{-1.0e9f, -1.0e9f};
    bool hasLastClick = false;
    AM_Point pressPoint;
    Clock::time_point pressTime{};
    AM_DragDrop::SessionCoreWin dragCore;
    int32_t dragInitiator = 0;
    int32_t dragStarts = 0;
    std::unique_ptr<AM_DragDrop::Session> dropSession;
    int32_t pointerNudges = 0;
    // The native side of each shown cursor, rebuilt when the cursor's revision moved on.
    struct ShownCursor {
        uint32_t revision = 0;
        std::unique_ptr<AM_WindowCursor> cursor;
    };
    mutable std::map<const AM_Cursor*, ShownCursor> windowCursors;
};
