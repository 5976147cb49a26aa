#include "platform/AM_DragSessionWin.h"

#include "foundation/AM_Log.h"
#include "platform/AM_ClipboardFormats.h"
#include "platform/AM_DragDropWin.h"
#include "platform/AM_EditorContent.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11DragSource.h"

namespace AM_DragDrop {

bool SessionCoreWin::startDragSession(AM_WindowHandle window, int32_t value, AM_IEditorContent* manager) {
    droppedHere = false;
    if (content.initiator) {
        content.initiator->fillContent(content, value, manager);
        content.allowedActions = content.initiator->getAllowedActions();
    }
    allowedEffects = content.allowedActions;
    state = kPlatformDrag;
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend || !window) {
        AM_printMessage("ERROR[startDragSession]: data object could not be created: %s", "no X connection");
        return false;
    }
    AM_Win::DataObject data;
    std::filesystem::path promiseFolder;
    std::vector<std::filesystem::path> paths;
    if (!AM_Win::addItemsToDataObject(data, content, promiseFolder, paths)) {
        AM_printMessage("ERROR[startDragSession]: couldn't create items on clipboard.");
        return false;
    }
    dragLoopRunning = true;
    const AM_X11::DragResult result =
        AM_X11::runDragLoop(*backend, AM_X11::toWindow(window), data, AM_Win::sourceEffects(content.allowedActions));
    dragLoopRunning = false;
    if (result.dropped && result.performed == AM_Win::kEffectMove && !paths.empty() && promiseFolder.empty() &&
        content.initiator)
        content.initiator->filesMoved(paths, droppedHere);
    if (!promiseFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(promiseFolder, ec); // failures do not matter here
    }
    if (manager) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(backend->display(), backend->root(), AM_X11::toWindow(window), result.rootX,
                              result.rootY, &x, &y, &child);
        manager->dragSessionFinished(static_cast<float>(x), static_cast<float>(y));
    }
    droppedHere = false;
    reset();
    return true;
}

} // namespace AM_DragDrop
