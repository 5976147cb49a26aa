// The VST2 editor: opened in the host's window at effEditOpen (an X11 window id as the pointer),
// ticked by effEditIdle, closed at effEditClose. It keeps the editor rectangle the host reads with
// effEditGetRect, passes keys to the view manager and asks the host for its size. Main thread.
#pragma once

#include "plugin/AM_PluginEditor.h"
#include "sdk/vst2/vst2_types.h"

#include <cstdint>
#include <memory>

class AM_VST_Edit;
class AM_VST_View_Interface;

class AM_VST_Editor {
public:
    explicit AM_VST_Editor(AM_VST_Edit& plugin);
    ~AM_VST_Editor();
    AM_VST_Editor(const AM_VST_Editor&) = delete;
    AM_VST_Editor& operator=(const AM_VST_Editor&) = delete;

    bool getRect(ERect** rect);
    bool open(void* parent);
    void close();
    bool isOpen() const { return opened; }
    void idle();
    // The VST virtual key (character for codes above 57) to the GUI's key; 0: not ours.
    static std::int32_t mapKey(std::int32_t character, std::int32_t virtualKey);
    bool onKeyDown(std::int32_t character, std::int32_t virtualKey);
    bool handleKeyEvent(std::int32_t key);
    // The rectangle, the host's frame (when it can resize) and the window.
    void sizeWindow(std::int32_t width, std::int32_t height);

    AM_VST_Edit& getEffect() { return plugin; }
    AM_PluginEditor& getCore() { return core; }
    AM_VST_View_Interface* getViewInterface() const { return viewInterface.get(); }
    std::int32_t getTicks() const { return ticks; }

private:
    AM_VST_Edit& plugin;
    std::unique_ptr<AM_VST_View_Interface> viewInterface;
    AM_PluginEditor core;
    ERect rect{};
    bool opened = false;
    std::int32_t ticks = 100;
};
