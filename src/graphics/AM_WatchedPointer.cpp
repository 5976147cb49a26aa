// The process-wide list of watched pointers: a link binds to an object and is cleared when that
// object announces its destruction.
#include "graphics/AM_WatchedPointer.h"

namespace {
AM_WatchedLink* gWatchedHead = nullptr;
}

void AM_WatchedLink::bind(const AM_Tree* object) {
    const bool listed = target != nullptr;
    target = object;
    if (listed == (object != nullptr)) return;
    if (object) {
        next = gWatchedHead;
        previous = nullptr;
        if (gWatchedHead) gWatchedHead->previous = this;
        gWatchedHead = this;
    } else {
        if (previous)
            previous->next = next;
        else
            gWatchedHead = next;
        if (next) next->previous = previous;
        previous = next = nullptr;
    }
}

void AM_WatchedLink::objectDestroyed(const AM_Tree* object) {
    if (!object) return;
    for (AM_WatchedLink* link = gWatchedHead; link;) {
        AM_WatchedLink* following = link->next;
        if (link->target == object) {
            link->bind(nullptr);
            link->targetGone();
        }
        link = following;
    }
}
