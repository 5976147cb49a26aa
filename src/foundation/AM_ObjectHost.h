// The registry of the live objects of one domain (an engine's modules, an editor's objects) and the
// broadcaster of their messages. Used by one thread at a time; no locking.
#pragma once

#include <cstdint>

class AM_Object;

class AM_ObjectHost {
public:
    // The table never grows beyond this; registrations that find it full are refused.
    static constexpr int32_t kMaxGrownCapacity = 100000;

    // capacity is only the starting size: the table grows when it is full.
    explicit AM_ObjectHost(int32_t capacity);
    // Tells every object still registered that the host is gone and logs it; deletes none of them.
    virtual ~AM_ObjectHost();
    AM_ObjectHost(const AM_ObjectHost&) = delete;
    AM_ObjectHost& operator=(const AM_ObjectHost&) = delete;

    // Called by AM_Object::setHost only. Appends one entry with the object's current message mask;
    // an object registered twice has two entries.
    virtual void registerObject(AM_Object* object);
    // Removes the object's first entry by moving the last entry into its place (order is not kept).
    // The object ends without a host whether it was found or not.
    virtual void unregisterObject(AM_Object* object);
    // Delivers to every registered object but the sender: all of them when mask is 0, else those whose
    // stored mask shares a bit with it. Receivers may register or unregister objects meanwhile.
    virtual void broadcast(AM_Object* sender, uint32_t mask, int32_t kind, int32_t index, void* data);

    int32_t getCount() const { return count; }
    int32_t getCapacity() const { return capacity; }
    // Entry i (0 <= i < getCount()) in table order.
    AM_Object* getObject(int32_t i) const { return table[i].object; }
    uint32_t getMask(int32_t i) const { return table[i].mask; }
    const char* getName() const { return name; }
    // Names the host for reports; cut to 31 bytes.
    void setName(const char* text);

private:
    struct Entry {
        AM_Object* object = nullptr;
        uint32_t mask = 0;
    };

    bool grow();
    // capacity entries from the tracked allocator, or nullptr for none.
    static Entry* allocateTable(int32_t capacity);

    Entry* table = nullptr; // owned, tracked
    int32_t count = 0;
    int32_t capacity = 0;
    char name[32] = "ObjectHost";
};
