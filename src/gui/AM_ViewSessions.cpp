// The editor's clipboard, its copy and paste sessions, and the archive receiver it holds.
#include "gui/AM_ViewSessions.h"

#include "browser/AM_ClipboardItem.h"
#include "platform/AM_ClipboardSessions.h"

AM_ViewSessions::AM_ViewSessions() = default;

AM_ViewSessions::~AM_ViewSessions() = default;

// ---------------------------------------------------------------- clipboard

AM_GuiClipboard::Clipboard& AM_ViewSessions::getClipboard() {
    if (!clipboard) clipboard = std::make_shared<AM_GuiClipboard::Clipboard>();
    return *clipboard;
}

std::shared_ptr<AM::Copy::Session> AM_ViewSessions::getCopySession() {
    std::shared_ptr<AM::Copy::Session> live = copySession.lock();
    if (!live) {
        // A new copy replaces what the clipboard held.
        getClipboard().clear();
        live = std::make_shared<AM::Copy::Session>(getClipboard());
        copySession = live;
    }
    return live;
}

std::shared_ptr<AM::Paste::Session> AM_ViewSessions::getPasteSession() {
    std::shared_ptr<AM::Paste::Session> live = pasteSession.lock();
    if (!live) {
        live = std::make_shared<AM::Paste::Session>(getClipboard());
        pasteSession = live;
    }
    return live;
}

std::set<int32_t> AM_ViewSessions::getClipboardKinds() {
    std::set<int32_t> kinds;
    for (const auto& item : getClipboard().items)
        if (item)
            for (const auto& entry : item->getEntries())
                kinds.insert(entry.kind);
    return kinds;
}

// ---------------------------------------------------------------- archive receiver

void AM_ViewSessions::holdArchiveReceiver(AM_ArchiveReceiverPtr receiver) {
    // The old one leaves the idle tasks on its way out; during their walk that takes effect after it.
    AM_ArchiveReceiverPtr old = std::move(archiveReceiver);
    archiveReceiver = std::move(receiver);
}

void AM_ViewSessions::retireArchiveReceiver(const AM_ArchiveReceiver* receiver) {
    if (!receiver || receiver != archiveReceiver.get()) return;
    // Asked from the receiver's own tick: it is destroyed once the idle tasks are walked.
    retiredArchiveReceiver = std::move(archiveReceiver);
}

void AM_ViewSessions::destroyRetired() {
    retiredArchiveReceiver.reset();
}

void AM_ViewSessions::releaseArchiveReceivers() {
    archiveReceiver.reset();
    retiredArchiveReceiver.reset();
}
