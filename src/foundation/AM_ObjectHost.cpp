// The registry of the live objects of one domain: a growing table of registered objects, their
// removal, and the broadcast of a message to every other object whose message classes match.
#include "foundation/AM_ObjectHost.h"

#include <cstring>

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_Object.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Growth steps: the bigger the table, the bigger the step; none from kMaxGrownCapacity on.
int32_t growthStep(int32_t capacity) {
    if (capacity < 100) return 10;
    if (capacity < 1000) return 100;
    if (capacity < 10000) return 1000;
    if (capacity < AM_ObjectHost::kMaxGrownCapacity) return 10000;
    return 0;
}

} // namespace

AM_ObjectHost::Entry* AM_ObjectHost::allocateTable(int32_t entries) {
    // No block at all for an empty table: the allocator would log a request of 0 bytes.
    if (entries <= 0) return nullptr;
    void* block = AM_TRACKED_ALLOC(sizeof(Entry) * static_cast<std::uint64_t>(entries));
    Entry* first = static_cast<Entry*>(block);
    std::uninitialized_default_construct_n(first, entries);
    return first;
}

AM_ObjectHost::AM_ObjectHost(int32_t initialCapacity)
    : table(allocateTable(initialCapacity)), capacity(std::max(initialCapacity, 0)) {}

AM_ObjectHost::~AM_ObjectHost() {
    for (int32_t i = 0; i < count;) {
        AM_Object* object = table[i].object;
        object->receiveMessage(nullptr, AM_Object::kMsgHostGone, 0, this);
        // An override that swallowed kind 0 must not leave the object pointing at freed memory.
        if (object->host == this) object->host = nullptr;
        AM_printMessage("Object still alive while shutting down: %s", object->getName());
        // An object that unregistered itself meanwhile had the last entry moved into its place:
        // that one is told next rather than skipped.
        if (i < count && table[i].object == object) ++i;
    }
    if (table) AM_TRACKED_FREE(table);
}

bool AM_ObjectHost::grow() {
    const int32_t step = growthStep(capacity);
    if (step == 0) return false;
    std::printf("Number of Objects exceeded %d. Please increase initial size in AM_Host!\n", capacity);
    std::fflush(stdout);
    const int32_t newCapacity = capacity + step;
    Entry* newTable = allocateTable(newCapacity);
    std::copy(table, table + count, newTable);
    if (table) AM_TRACKED_FREE(table);
    table = newTable;
    capacity = newCapacity;
    return true;
}

void AM_ObjectHost::registerObject(AM_Object* object) {
    if (!object) return;
    // The last entry is never filled before the table grows, except when it can grow no more.
    if (count >= capacity - 1 && !grow() && count >= capacity) {
        AM_printMessage("ERROR [AM_ObjectHost::registerObject] table full at %d entries, %s not registered",
                        capacity, object->getName());
        object->host = nullptr;
        return;
    }
    table[count] = Entry{object, object->messageMask};
    ++count;
}

void AM_ObjectHost::unregisterObject(AM_Object* object) {
    if (!object) return;
    for (int32_t i = 0; i < count; ++i) {
        if (table[i].object == object) {
            --count;
            table[i] = table[count];
            table[count] = Entry{};
            break;
        }
    }
    object->host = nullptr;
}

void AM_ObjectHost::broadcast(AM_Object* sender, uint32_t mask, int32_t kind, int32_t index, void* data) {
    // Index and count are read afresh at each step: a receiver may change the table.
    for (int32_t i = 0; i < count; ++i) {
        const Entry entry = table[i];
        if (entry.object == sender) continue;
        if (mask != 0 && (entry.mask & mask) == 0) continue;
        entry.object->receiveMessage(sender, kind, index, data);
    }
}

void AM_ObjectHost::setName(const char* text) {
    if (!text) text = "";
    std::strncpy(name, text, sizeof name - 1);
    name[sizeof name - 1] = 0;
}
