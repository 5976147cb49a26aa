// The editor's end of the soundset jobs: the archive receiver it holds, which takes every drag of
// the window while held, and the "Install Soundset..." command.
#include "gui/AM_ViewMan.h"

#include "gui/AM_ArchiveReceiver.h"
#include "soundsets/AM_ArchiveThreadContext.h"

void AM_ArchiveReceiverDeleter::operator()(AM_ArchiveReceiver* receiver) const {
    delete receiver;
}

// Asks the held receiver and the count of archive threads separately, so a thread that is still
// running counts even when no receiver is held.
bool AM_ViewMan::isSoundsetJobRunning() const {
    const AM_ArchiveReceiver* archiveReceiver = sessions.getArchiveReceiver();
    return (archiveReceiver && archiveReceiver->hasJob()) || AM_FileArchive::runningJobThreads() > 0;
}

void AM_ViewMan::installSoundsetWithFileChooser() {
    AM_ArchiveReceiver::installWithFileChooser(*this);
}

void AM_ViewMan::setArchiveReceiver(AM_ArchiveReceiverPtr receiver) {
    sessions.holdArchiveReceiver(std::move(receiver));
}

// The receiver is retired through the sessions, and onTimer calls their destroyRetired between the
// idle tasks and the timer chain.
void AM_ViewMan::discardArchiveReceiver(const AM_ArchiveReceiver* receiver) {
    sessions.retireArchiveReceiver(receiver);
}

void AM_ViewMan::chooseArchiveReceiver(AM_DragDrop::Session& session) {
    // A receiver whose job thread is running is kept for the new drag. Otherwise each drag starts
    // afresh: with a new receiver if the drag is accepted, with none if it isn't.
    if (AM_ArchiveReceiver* held = sessions.getArchiveReceiver(); !(held && held->isJobThreadRunning())) {
        if (AM_ArchiveReceiver::acceptsDrag(session))
            setArchiveReceiver(AM_ArchiveReceiverPtr(new AM_ArchiveReceiver(this)));
        else
            setArchiveReceiver(nullptr);
    }
    // Asked again because the receiver may have been replaced or dropped just above.
    if (AM_ArchiveReceiver* held = sessions.getArchiveReceiver()) held->dragEnter(session);
}

AM_DragDrop::Receiver* AM_ViewMan::archiveDropReceiver() const {
    return sessions.getArchiveReceiver();
}
