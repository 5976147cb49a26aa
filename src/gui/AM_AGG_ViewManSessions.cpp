// The window's clipboard and drag sessions: copies go to the CLIPBOARD selection, pastes read it
// again only after its owner changed, the kinds on it come from the targets it offers; drags out
// of the editor are prepared here and start once the pointer moved far enough.
#include "gui/AM_AGG_ViewMan.h"

#include "platform/AM_ClipboardKinds.h"

#include <algorithm>

std::shared_ptr<AM::Copy::Session> AM_AGG_ViewMan::getCopySession() {
    // A new copy replaces what the clipboard held.
    getClipboard().clear();
    return std::make_shared<AM_Win::CopySession>(getClipboard(), this);
}

std::shared_ptr<AM::Paste::Session> AM_AGG_ViewMan::getPasteSession() {
    return AM_Win::createPasteSession(getClipboard(), *this);
}

std::set<int32_t> AM_AGG_ViewMan::getClipboardKinds() {
    if (std::optional<std::set<int32_t>> offered = AM_Win::systemClipboardKinds()) return *offered;
    return AM_ViewMan::getClipboardKinds();
}

void AM_AGG_ViewMan::rememberClipboardSequence(uint64_t sequence) {
    AM_ViewMan::rememberClipboardSequence(sequence);
}

uint32_t AM_AGG_ViewMan::getRememberedSequence() const {
    return static_cast<uint32_t>(getClipboardSequence());
}

void AM_AGG_ViewMan::rememberSequence(uint32_t sequence) {
    rememberClipboardSequence(sequence);
}

AM_DragDrop::Session* AM_AGG_ViewMan::beginDragSession(int32_t initiator) {
    dragCore.content.clear();
    dragCore.content.countChange();
    prepareDrag(initiator);
    dropSession = std::make_unique<AM_DragDrop::Session>(dragCore);
    dragInProgress = true;
    return dropSession.get();
}

AM_DragDrop::Session* AM_AGG_ViewMan::beginDropSession(AM_DragDrop::SessionCore& core) {
    dropSession = std::make_unique<AM_DragDrop::Session>(core);
    dragInProgress = true;
    chooseArchiveReceiver(*dropSession);
    return dropSession.get();
}

void AM_AGG_ViewMan::removeListener(AM_LayoutClient* client) {
    if (walkingLayoutClients) {
        // The walk goes on over the list as it is; the tick skips the gaps, which go after it.
        std::replace(layoutClients.begin(), layoutClients.end(), client,
                     static_cast<AM_LayoutClient*>(nullptr));
        return;
    }
    layoutClients.erase(std::remove(layoutClients.begin(), layoutClients.end(), client), layoutClients.end());
}
