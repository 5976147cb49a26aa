// The arpeggiator's time-ordered note store: the two fixed node pools of note events and held notes,
// and putting, moving, counting and clearing their nodes.
#include "voices/note_scheduler.h"

#include "foundation/AM_Log.h"

#include <cstring>

// Two lists run through fixed node arrays, and nodes are emptied and refilled in place, so an
// empty node is simply one whose key is -1. The constructor has to link both pools before reset,
// because reset starts from the list heads. Notes come in through putEvent: a note-on fills an
// empty event node, while a note-off first looks for a held note of its key and then weighs the
// stored events to decide whether it is recorded.
note_scheduler::note_scheduler() {
    initList(heldList, heldPool, kHeldNodes);
    initList(eventList, eventPool, kEventNodes);
    reset();
}

void note_scheduler::initList(List& list, Node* pool, int count) {
    for (int i = 0; i < count; ++i) {
        pool[i].previous = i > 0 ? &pool[i - 1] : nullptr;
        pool[i].next = i + 1 < count ? &pool[i + 1] : nullptr;
    }
    list.head = &pool[0];
    list.tail = &pool[count - 1];
}

// Leaves next and previous alone, so an emptied node keeps its place in its list.
void note_scheduler::clearNode(Node& n) {
    n.key = -1;
    n.velocity = 0;
    n.time = 0xFFFFFFFFu;
    n.inUse = -1;
}

void note_scheduler::walkTail(List& list, int limit, const char* message) {
    Node* n = list.head;
    int steps = 0;
    while (n != nullptr && n->next != nullptr) {
        // An intact list of 64 nodes takes 63 steps, so passing the limit means the links form a
        // loop.
        if (++steps > limit) {
            AM_printMessage("%s", message);
            break;
        }
        n = n->next;
    }
    list.tail = n;
}

void note_scheduler::reset() {
    std::memset(slots, 0, sizeof slots);
    std::memset(counters, 0, sizeof counters);
    for (Node& n : heldPool)
        clearNode(n);
    for (Node& n : eventPool)
        clearNode(n);
    clearNode(spare);
    // Both ends are closed before the walks below, which stop at a null next.
    if (eventList.head) eventList.head->previous = nullptr;
    if (eventList.tail) eventList.tail->next = nullptr;
    if (heldList.head) heldList.head->previous = nullptr;
    if (heldList.tail) heldList.tail->next = nullptr;
    walkTail(eventList, kEventNodes, "circular queue - tweak for thread safety");
    walkTail(heldList, kHeldNodes, "circular, again! -");
    pedal = 0;
    std::memset(heldPerKey, 0, sizeof heldPerKey);
    std::memset(secondPerKey, 0, sizeof secondPerKey);
    std::memset(pressCount, 0, sizeof pressCount);
}

void note_scheduler::moveToFront(List& list, Node* node) {
    if (list.head == node) {
        AM_printMessage("self referencing insert_before...\n");
        return;
    }
    // Unlink, then put before the head.
    if (node->previous) node->previous->next = node->next;
    // The neighbours and the tail are mended while node still has its old links.
    if (node->next) node->next->previous = node->previous;
    if (list.tail == node) list.tail = node->previous;
    node->previous = nullptr;
    node->next = list.head;
    if (list.head) list.head->previous = node;
    list.head = node;
}

std::int32_t note_scheduler::countEvents() const {
    std::int32_t n = 0;
    for (const Node* node = eventList.head; node != nullptr; node = node->next)
        if (node->key != -1) ++n;
    return n;
}

void note_scheduler::putEvent(std::int32_t key, std::int32_t velocity, std::uint32_t time) {
    // A time that goes backwards is reported, but the event is still handled.
    if (time < lastTimeSlice)
        AM_printMessage("note_scheduler::putEvent lastTimeSlice %d > inTimeStamp %d",
                        static_cast<int>(lastTimeSlice), static_cast<int>(time));
    lastTimeSlice = time;
    if (key < 0 || key > 127) return; // the per-key tables have 128 entries
    std::uint32_t t = time + static_cast<std::uint32_t>(timeOffset);
    busy = 1;

    Node* freeNode = nullptr;
    for (Node* n = eventList.head; n != nullptr; n = n->next) {
        // Nodes marked to be freed are emptied first, so this same pass can offer them; the last
        // empty node in the list is the one used.
        if (n->inUse == 0) clearNode(*n);
        if (n->key == -1) freeNode = n;
    }

    if (velocity != 0) {
        ++pressCount[key];
        // The old links are passed on so the node stays in the list; with no empty node the
        // note-on is not stored.
        if (freeNode) *freeNode = Node{key, velocity, t, -1, freeNode->next, freeNode->previous};
        busy = 0;
        return;
    }

    if (pressCount[key] != 0) --pressCount[key];
    std::int32_t h = 0;
    Node* heldNode = nullptr;
    for (Node* n = heldList.head; n != nullptr; n = n->next)
        if (n->key == key) {
            if (h == 0 && n->inUse == -1) heldNode = n;
            ++h;
        }
    // e starts at 1 for this release itself. With one stored note-on and no held note, the first
    // release gives 1 <= 1 and is recorded; a second gives 2 > 1 and is ignored.
    std::int32_t e = 1, c = 0;
    Node* latestOn = nullptr;
    for (Node* n = eventList.head; n != nullptr; n = n->next) {
        if (n->key != key || n->time > t) continue;
        if (n->velocity == 0) {
            ++e;
        } else {
            ++c;
            if (!latestOn || n->time > latestOn->time) latestOn = n;
        }
    }
    // A note-on at 1000 released at 1050 ends at 1128. The difference cannot wrap, since events
    // later than t were skipped above.
    if (latestOn && t - latestOn->time < kMinimumLength) t = latestOn->time + kMinimumLength;

    if (heldNode) {
        // Releasing a held note empties its node and stores no note-off event.
        clearNode(*heldNode);
        moveToFront(heldList, heldNode);
        if (heldPerKey[key & 0x7F] != 0) --heldPerKey[key & 0x7F];
    } else if (e <= c + h && (h > 0 || c > 0)) {
        Node* target = freeNode;
        // With the pool full, the release removes its note-on instead, so neither of the two stays
        // stored.
        if (!target && latestOn) {
            clearNode(*latestOn);
        } else if (!target) {
            for (Node* n = eventList.head; n != nullptr && !target; n = n->next)
                if (n->key != -1 && n->velocity != 0) target = n;
            if (!target) AM_printMessage("You have to play slower for me!");
        }
        if (target) {
            target->key = key;
            target->velocity = 0;
            target->time = t;
            target->inUse = -1;
        }
    }
    busy = 0;
}
