// Copy and paste with the X11 CLIPBOARD selection: publishing copied content, reading it for a
// paste, and the owner-change count that decides whether a paste reads again.
#include "platform/AM_ClipboardSessions.h"

#include "foundation/AM_Log.h"
#include "platform/AM_ClipboardFormats.h"
#include "platform/x11/AM_X11Selection.h"

namespace AM_Win {

namespace {

// Lets the owner changes reported so far arrive.
AM_X11::Backend* syncedBackend() {
    AM_X11::Backend* b = AM_X11::Backend::instance();
    if (b) {
        XSync(b->display(), False);
        b->dispatchPending();
    }
    return b;
}

} // namespace

uint32_t clipboardSequence() {
    AM_X11::Backend* b = syncedBackend();
    return b ? b->clipboardOwnerChanges() : 0;
}

void CopySession::writeToSystemClipboard() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend) {
        AM_printMessage("ERROR[CopySession::writeToSystemClipboard]: Create Data Object failed.");
        return;
    }
    DataObject data;
    std::filesystem::path promiseFolder;
    std::vector<std::filesystem::path> paths;
    if (!addItemsToDataObject(data, content, promiseFolder, paths)) {
        AM_printMessage("ERROR[CopySession::writeToSystemClipboard]: adding items to Data Object failed.");
        return;
    }
    auto& selection = backend->service<AM_X11::Selection>();
    // Every target is rendered now, so the data stays what was copied.
    if (!selection.own(backend->atom("CLIPBOARD"), std::move(data))) {
        AM_printMessage("ERROR[CopySession::writeToSystemClipboard]: set Data Object to Clipboard failed.");
        return;
    }
    if (manager) manager->rememberSequence(clipboardSequence());
}

void PasteSession::readFromSystemClipboard() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend) return;
    auto data = backend->service<AM_X11::Selection>().read(backend->atom("CLIPBOARD"));
    if (data) readItemFromDataObject(*data, content);
}

std::shared_ptr<PasteSession> createPasteSession(AM_GuiClipboard::Clipboard& content,
                                                 IClipboardSequence& manager) {
    auto session = std::make_shared<PasteSession>(content);
    const uint32_t now = clipboardSequence();
    if (now != manager.getRememberedSequence()) {
        session->readFromSystemClipboard();
        manager.rememberSequence(now);
    }
    return session;
}

} // namespace AM_Win
