// The drag session core of an editor window: the landed core plus the dragged content and the
// window's drop target, and the flag set while this window's own drag loop runs.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "layout/AM_GuiClipboard.h"

class CDropTarget;

namespace AM_DragDrop {

class SessionCoreWin : public SessionCore {
public:
    // Also empties the content.
    void reset() override {
        SessionCore::reset();
        content.clear();
    }

    AM_GuiClipboard::Clipboard content;
    CDropTarget* dropTarget = nullptr; // set by the window
    bool dragLoopRunning = false;
};

} // namespace AM_DragDrop
