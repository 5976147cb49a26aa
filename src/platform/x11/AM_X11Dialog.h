// The native dialogs as X11 windows of our own: small transient top-level windows drawn with an
// AGG context, with the captions, labels, edit fields and buttons of each dialog and their item
// numbers. Tab moves between fields, Return presses OK (in a single-line field), Escape Cancel,
// the window manager's close answers 0. GUI thread only.
#pragma once

#include "platform/AM_NativeDialogs.h"
#include "platform/x11/AM_X11Backend.h"

#include <functional>
#include <vector>

namespace AM_X11 {

class X11Dialogs final : public AM_NativeDialogs {
public:
    // The size of every text of the dialogs (pixels).
    static constexpr float kTextSize = 13.0f;
    struct ItemPlace {
        int32_t item;
        int x, y, width, height; // in the dialog window
    };
    std::unique_ptr<AM_NativeDialog> createDialog(int32_t resource, AM_WindowHandle parent,
                                                  std::optional<std::pair<int, int>> place,
                                                  std::function<void(int32_t button)> onButton) override;
    int32_t runModal(int32_t resource, AM_WindowHandle parent) override;

    // Tests: called when a dialog window is shown, with its window and the places of its items.
    static void setShownHook(std::function<void(Window, const std::vector<ItemPlace>&)> hook);
};

} // namespace AM_X11
