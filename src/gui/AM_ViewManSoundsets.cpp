// The editor's end of the soundset jobs: the archive receiver it holds, which takes every drag of
// the window while held, and the "Install Soundset..." command.
#include "gui/AM_ViewMan.h"

#include "gui/AM_ArchiveReceiver.h"
#include "soundsets/AM_ArchiveThreadContext.h"

void AM_ArchiveReceiverDeleter::operator()(AM_ArchiveReceiver* receiver) const {
    delete receiver;
}

bool AM_ViewMan::isSoundsetJobRunning() const {
    return (archiveReceiver && archiveReceiver->hasJob()) || AM_FileArchive::runningJobThreads() > 0;
}

void AM_ViewMan::installSoundsetWithFileChooser() {
    AM_ArchiveReceiver::installWithFileChooser(*this);
}

void AM_ViewMan::setArchiveReceiver(AM_ArchiveReceiverPtr receiver) {
    // The old one leaves the idle tasks on its way out; during their walk that takes effect after it.
    AM_ArchiveReceiverPtr old = std::move(archiveReceiver);
    archiveReceiver = std::move(receiver);
}

void AM_ViewMan::discardArchiveReceiver(const AM_ArchiveReceiver* receiver) {
    if (!receiver || receiver != archiveReceiver.get()) return;
    // Asked from the receiver's own tick: it is destroyed once the idle tasks are walked.
    retiredArchiveReceiver = std::move(archiveReceiver);
}

void AM_ViewMan::chooseArchiveReceiver(AM_DragDrop::Session& session) {
    if (!(archiveReceiver && archiveReceiver->isJobThreadRunning())) {
        if (AM_ArchiveReceiver::acceptsDrag(session))
            setArchiveReceiver(AM_ArchiveReceiverPtr(new AM_ArchiveReceiver(this)));
        else
            setArchiveReceiver(nullptr);
    }
    if (archiveReceiver) archiveReceiver->dragEnter(session);
}

AM_DragDrop::Receiver* AM_ViewMan::archiveDropReceiver() const {
    return archiveReceiver.get();
}
