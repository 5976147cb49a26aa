// The drag session core of an editor window: the landed core plus the dragged content and the
// window's drop target, and the flag set while this window's own drag loop runs.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_WindowDevice.h"
#include "platform/AM_GuiClipboard.h"

class AM_IEditorContent;
class CDropTarget;

namespace AM_DragDrop {

class SessionCoreWin : public SessionCore {
public:
    // Also empties the content.
    void reset() override {
        SessionCore::reset();
        content.clear();
    }

    // A drag out of the editor: the initiator fills the content, which goes on the drag, and the
    // platform's drag loop runs until the drop (modal). Files the target reports moved go back to
    // the initiator unless they were promised; promised files are removed when the loop ends.
    // False when nothing could be dragged.
    bool startDragSession(AM_WindowHandle window, int32_t value, AM_IEditorContent* manager);

    AM_GuiClipboard::Clipboard content;
    CDropTarget* dropTarget = nullptr; // set by the window
    bool dragLoopRunning = false;
};

} // namespace AM_DragDrop
