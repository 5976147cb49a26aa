// Pointers to objects that someone else owns and may delete at any time (a skin reload, a delete
// in edit mode): the designer tools keep stacks, nodes, graphics and controls this way. A watched
// pointer clears itself when its object announces its end; graphics, view nodes and controls do so
// from their destructors.
//
// Threads: editor thread only (the list of watched pointers is process-wide and unguarded).
#pragma once

#include "foundation/AM_Tree.h"

class AM_WatchedLink {
public:
    // Clears every watched pointer to object. Called by the destructors of the watched kinds.
    static void objectDestroyed(const AM_Tree* object);

    AM_WatchedLink(const AM_WatchedLink&) = delete;
    AM_WatchedLink& operator=(const AM_WatchedLink&) = delete;

protected:
    AM_WatchedLink() = default;
    ~AM_WatchedLink() { bind(nullptr); }
    // Joins the list while a target is held, leaves it without one.
    void bind(const AM_Tree* object);
    virtual void targetGone() = 0;

    const AM_Tree* target = nullptr;

private:
    AM_WatchedLink* previous = nullptr;
    AM_WatchedLink* next = nullptr;
};

template <class T> class AM_Watched final : public AM_WatchedLink {
public:
    AM_Watched() = default;
    AM_Watched(T* object) { *this = object; }
    AM_Watched& operator=(T* object) {
        pointer = object;
        bind(object ? static_cast<const AM_Tree*>(object) : nullptr);
        return *this;
    }
    AM_Watched(const AM_Watched& other) : AM_WatchedLink() { *this = other.pointer; }
    AM_Watched& operator=(const AM_Watched& other) { return *this = other.pointer; }

    T* get() const { return pointer; }
    T* operator->() const { return pointer; }
    operator T*() const { return pointer; }

private:
    void targetGone() override { pointer = nullptr; }
    T* pointer = nullptr;
};
