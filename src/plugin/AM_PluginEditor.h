// The editor every format opens in its host's window: the view manager over the format's view
// interface, the skin from the data folder ("Scripts", "Images", "Fonts"; without them the
// manager shows its fallback pane), and the native child window. The format's host drives it:
// tick() from the host's timer (CLAP timer support, VST3 run loop, VST2 effEditIdle), pumpEvents()
// when the host says the X connection has input. GUI (host main) thread only.
#pragma once

#include "graphics/AM_WindowDevice.h"

#include <cstdint>
#include <memory>
#include <string>

class AM_AGG_ViewMan;
class AM_AudioMan;
class AM_View_Interface;
class AM_WindowsWindow;
struct AM_ProductRecord;

class AM_PluginEditor {
public:
    static constexpr std::int32_t kDefaultWidth = 1220, kDefaultHeight = 720;

    AM_PluginEditor();
    ~AM_PluginEditor();
    AM_PluginEditor(const AM_PluginEditor&) = delete;
    AM_PluginEditor& operator=(const AM_PluginEditor&) = delete;

    // Makes the manager over viewInterface (owner: the format's editor object), runs the whole
    // start-up at 1220 x 720 (the skin may change the size) and opens the window under parent.
    // False when no window could be made; the manager stays until close().
    bool open(AM_View_Interface& viewInterface, const AM_ProductRecord& product, AM_WindowHandle parent,
              void* owner);
    // The window first, then the manager (its preset lists cleared first).
    void close();
    bool isOpen() const;

    AM_AGG_ViewMan* getViewMan() const { return manager.get(); }
    // Formats whose host runs the voices on its thread pool: the preferences pages leave out
    // "Number Of Threads", which has no effect then.
    void setHostThreadPool(bool on);
    // A preset the host loaded (state, program, preset-load): the open editor shows its name.
    void showHostPreset(AM_View_Interface& viewInterface);
    AM_WindowsWindow* getWindow() const;
    AM_WindowHandle getHandle() const;
    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }
    // The interval the window would tick at, milliseconds.
    std::uint32_t getTickInterval() const;
    // Gives the window that size, moved nowhere (growParents: the frames around it grow too, for
    // hosts that cannot size them); false without a window.
    bool setSize(std::int32_t width, std::int32_t height, bool growParents = false);

    // The skin's size at scale 1; false before the skin is up.
    bool baseSize(std::uint32_t& width, std::uint32_t& height) const;
    // A size the host offers becomes the size of the largest GUI scale step (0.7 to 2.0 by 0.1)
    // that fits in it, the skin's aspect kept (the smallest step when none fits); nothing changes.
    bool fitScale(std::uint32_t& width, std::uint32_t& height) const;
    // The editor takes the step of fitScale: the manager's scale and window, the instance's
    // "PCore" "GScale" and the user's default "AllViews" "DefaultUISize"; false without a skin.
    bool scaleToFit(std::uint32_t width, std::uint32_t height);

    // The virtual keys both VST formats number alike (return, escape, arrows, F1 to F5) as the
    // GUI's keys; 0 for any other.
    static std::int32_t mapVstKey(std::int32_t virtualKey);
    // Skin editing: KORVANE_SKIN_EDIT=1 in the host's environment, or the user setting
    // "SkinEditing" = "1" under "Software\TAVR\<component>". Off otherwise.
    static bool isSkinEditingRequested(const std::string& component);
    // A key for the view manager (modifiers: 1 Shift, 4 Control, 8 Alt); true when it used it.
    bool handleKey(std::int32_t key, std::uint32_t modifiers);
    // One GUI tick: the native events, the manager's tick, the copy to the screen.
    void tick();
    // The native events waiting; how many there were.
    static int pumpEvents();
    // The X connection's file descriptor while an editor window exists, else -1.
    static int connectionFd();
    // Editors open in this process (tests).
    static std::int32_t openCount();

private:
    std::unique_ptr<AM_AGG_ViewMan> manager;
    std::int32_t width = kDefaultWidth, height = kDefaultHeight;
};
