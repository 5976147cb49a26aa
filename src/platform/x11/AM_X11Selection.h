// X selections for the clipboard and for XDND: owns a selection with a DataObject and serves other
// clients' conversion requests from it, and reads what another owner offers. One hidden window per
// connection is the owner and the requestor. GUI thread only; reads wait (pumping events) at most
// the given time.
#pragma once

#include "platform/AM_ClipboardFormats.h"
#include "platform/x11/AM_X11Backend.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace AM_X11 {

class Selection {
public:
    explicit Selection(Backend& backend);
    ~Selection();
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    Window window() const { return owner; }
    // This process becomes the owner with data; false when the server gave the selection to no one.
    bool own(Atom selection, AM_Win::DataObject data, Time time = CurrentTime);
    bool owns(Atom selection) const;
    void disown(Atom selection);
    const AM_Win::DataObject* ownedData(Atom selection) const;

    // The targets another owner offers (TARGETS); nothing without an owner or an answer.
    std::optional<std::vector<std::string>> readTargetList(Atom selection, Time time, int timeoutMs);
    // The bytes of one target; nothing when the owner refuses or does not answer.
    std::optional<std::string> readTarget(Atom selection, const std::string& target, Time time,
                                          int timeoutMs);
    // Everything the owner offers of the known formats (the table, the file lists), in its order.
    std::optional<AM_Win::DataObject> read(Atom selection, Time time = CurrentTime, int timeoutMs = 2000);

    // Requests served so far (tests).
    int served() const { return servedCount; }

private:
    bool filter(XEvent& event);
    void serve(const XSelectionRequestEvent& request);

    Backend& backend;
    Window owner = 0;
    int filterId = 0;
    std::map<Atom, AM_Win::DataObject> owned;
    bool waiting = false, notified = false;
    Atom notifiedProperty = None;
    int servedCount = 0;
};

} // namespace AM_X11
