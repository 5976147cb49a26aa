// The editor window's drop target: XDND (version 5) messages from other clients (and from this
// process's own drags) become the enter, over, leave and drop steps of a drag into the editor. The
// content is read once, when the first position arrives (XDND hands data over only with a time);
// the drop description becomes the status text the editor draws, and its block is kept.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

class AM_WindowsWindow;

namespace AM_X11 {
class Backend;
}

namespace AM_Win {
class DataObject;
}

class CDropTarget {
public:
    static constexpr long kXdndVersion = 5;

    CDropTarget(AM_WindowsWindow& window, AM_X11::Backend& backend, unsigned long xwindow);
    ~CDropTarget();
    CDropTarget(const CDropTarget&) = delete;
    CDropTarget& operator=(const CDropTarget&) = delete;

    void handleEvent(XEvent& event);

    // The steps of a drag over the window. data: what the drag offers (read when the drag comes
    // from outside); offered: the platform effects the source allows. Each answers an effect.
    uint32_t dragEnter(const AM_Win::DataObject* data, uint32_t offered);
    // Root-window pixels; modifiers as AM_DragModifier bits.
    uint32_t dragOver(int rootX, int rootY, uint32_t modifiers);
    void dragLeave();
    uint32_t drop();

    // The description blocks written (only when changed) and cleared, and the last one.
    int descriptionWrites() const { return writes; }
    int descriptionClears() const { return clears; }
    const std::string& lastDescription() const { return description; }
    // A drag of this window's is over it now (tests).
    bool isDragOver() const { return entered; }

private:
    void onEnter(const XClientMessageEvent& m);
    void onPosition(const XClientMessageEvent& m);
    void onLeave(const XClientMessageEvent& m);
    void onDrop(const XClientMessageEvent& m);
    void sendToSource(const char* type, long l1, long l2, long l3, long l4);
    uint32_t offeredEffects(unsigned long action);
    uint32_t pointerModifiers();
    void setDescription();
    void clearDescription();

    AM_WindowsWindow& window;
    AM_X11::Backend& backend;
    unsigned long xwindow = 0;
    unsigned long source = 0;       // the XDND source of the drag now over the window
    std::vector<std::string> types; // what it offers
    bool entered = false;           // the first position arrived: dragEnter ran
    bool busy = false;              // reading the drag's data; messages meanwhile wait
    std::vector<XEvent> deferred;
    int writes = 0, clears = 0;
    std::string description;
};
