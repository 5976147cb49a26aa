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
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_EditorContent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AM_AGG_Context;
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

class AM_AGG_ViewMan : public AM_ViewMan, public AM_IEditorContent {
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

    // ---- AM_IEditorContent ----
    AM_AGG_Context& getWindowContext() override { return *context; }
    AM_Rect getRootBounds() const override;
    void takeDirtyRects(std::vector<AM_Rect>& rects) override { rects.clear(); }
    void setRepaintCountdown(int32_t count) override { setDeferredRedraw(count); }
    bool handleMouseDown(float x, float y, int32_t modifiers) override;
    void handleMouseUp(float x, float y) override;
    bool beginDragIfMoved(float x, float y) override;
    void handleMouseWheel(float x, float y, int32_t modifiers, float step) override;
    using AM_ViewMan::handleMouseWheel;
    bool handleKeyEvent(int32_t code, int32_t modifiers) override;
    using AM_ViewMan::handleKeyEvent;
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
    mutable std::map<const AM_Cursor*, std::unique_ptr<AM_WindowCursor>> windowCursors;
};
