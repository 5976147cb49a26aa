// The VST2 editor window: the rectangle for effEditGetRect, opening in the host's X11 window, the idle
// tick, closing, key mapping for the view manager and asking the host for a new size.
#include "plugin/vst2/AM_VST_Editor.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_AGG_ViewMan.h"
#include "plugin/vst2/AM_VST_Edit.h"
#include "plugin/vst2/AM_VST_View_Interface.h"

#include <cstring>

AM_VST_Editor::AM_VST_Editor(AM_VST_Edit& p) : plugin(p) {
    // Hosts size their frame from the rectangle before they open the editor.
    rect.right = static_cast<VstInt16>(AM_PluginEditor::kDefaultWidth);
    rect.bottom = static_cast<VstInt16>(AM_PluginEditor::kDefaultHeight);
}

AM_VST_Editor::~AM_VST_Editor() {
    close();
}

bool AM_VST_Editor::getRect(ERect** out) {
    if (out) *out = &rect;
    return true;
}

bool AM_VST_Editor::open(void* parent) {
    AM_printMessage("AM_VST_Editor::open");
    close();
    viewInterface = std::make_unique<AM_VST_View_Interface>(plugin, *this);
    AM_printMessage("Before ViewMan->initialize()");
    const bool made = core.open(*viewInterface, plugin.getEngine()->getPluginInfo(), parent, this);
    AM_printMessage("After ViewMan->initialize()");
    if (!made) {
        AM_printMessage("AM_VST_Editor::open: the editor window could not be made");
        close();
        viewInterface.reset();
        return false;
    }
    AM_printMessage("created.");
    rect.top = rect.left = 0;
    rect.right = static_cast<VstInt16>(core.getWidth());
    rect.bottom = static_cast<VstInt16>(core.getHeight());
    viewInterface->presentPresetChanged();
    opened = true;
    sizeWindow(core.getWidth(), core.getHeight());
    AM_printMessage("/ AM_VST_Editor::open");
    return true;
}

void AM_VST_Editor::close() {
    const bool wasOpen = opened;
    opened = false;
    core.close(); // the window and the manager before the view interface
    viewInterface.reset();
    if (wasOpen) AM_printMessage("closed editor.");
}

void AM_VST_Editor::idle() {
    if (!opened) return;
    ++ticks;
    core.tick();
}

std::int32_t AM_VST_Editor::mapKey(std::int32_t character, std::int32_t virtualKey) {
    if (virtualKey > 57) return character;
    return virtualKey == 22 ? 8 : AM_PluginEditor::mapVstKey(virtualKey); // delete: backspace
}

bool AM_VST_Editor::onKeyDown(std::int32_t character, std::int32_t virtualKey) {
    const std::int32_t key = mapKey(character, virtualKey);
    if (key != 0 && handleKeyEvent(key)) {
        AM_printMessage("key handled by tavr plugin");
        return true;
    }
    AM_printMessage(
        "tavr plugin doesn't use key, returns false (VST) or jumps to default key handler (WindowProc)");
    return false;
}

bool AM_VST_Editor::handleKeyEvent(std::int32_t key) {
    if (!core.getViewMan()) return false;
    AM_printMessage("AM_VST_Editor::handleKeyEvent %d", key);
    return core.handleKey(key, 0u);
}

void AM_VST_Editor::sizeWindow(std::int32_t width, std::int32_t height) {
    rect.right = static_cast<VstInt16>(rect.left + width);
    rect.bottom = static_cast<VstInt16>(rect.top + height);
    if (AM_AGG_ViewMan* manager = core.getViewMan()) manager->redrawArea(manager->getRootBounds());
    char canDo[] = "sizeWindow";
    if (plugin.canHostDo(canDo) == 1) {
        // Hosts that size their frame may still answer 0 (Ardour does): the window takes the size
        // either way, so that what effEditGetRect reports is what the window is and paints.
        plugin.sizeWindow(width, height);
        // Orion cannot grow its frames: the window grows them.
        const char* host = plugin.getEngine()->getHostName();
        core.setSize(width, height, host && std::strcmp(host, "Orion") == 0);
        return;
    }
    core.setSize(width, height, true);
}
