// X selections for the clipboard and XDND: owning a selection with a data object, serving other
// clients' conversion requests, and reading targets and their data from another owner.
#include "platform/x11/AM_X11Selection.h"

#include "foundation/AM_Log.h"

#include <X11/Xatom.h>

namespace AM_X11 {

namespace {
// Moves data between this program and other X clients through window properties, using one tiny
// InputOnly window as owner and requestor. For outgoing data, own() stores a data object for each
// selection, and the event filter answers requests from that store through serve() until another
// client takes over. For incoming data, read() asks for the target list and then for each known
// target; each request goes through readTarget(), which pumps events until the filter has recorded
// the reply. The waiting and notified fields link those two, so reads must not be nested.
void internTarget(const char* target, void* context) {
    static_cast<Backend*>(context)->atom(target);
}
} // namespace

Selection::Selection(Backend& b) : backend(b) {
    Display* dpy = backend.display();
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    owner =
        XCreateWindow(dpy, backend.root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
    backend.countResource(1);
    AM_Win::registerClipboardFormats(&internTarget, &backend);
    // The filter captures this, so the destructor has to remove it before the object goes away.
    filterId = backend.addEventFilter([this](XEvent& e) { return filter(e); });
}

Selection::~Selection() {
    backend.removeEventFilter(filterId);
    XDestroyWindow(backend.display(), owner);
    backend.countResource(-1);
}

// The server may ignore the request, for instance when time is older than the last change of
// owner, and reports no error. Asking for the owner afterwards is the way to find out; on refusal
// any data kept from before is dropped too.
bool Selection::own(Atom selection, AM_Win::DataObject data, Time time) {
    Display* dpy = backend.display();
    XSetSelectionOwner(dpy, selection, owner, time);
    if (XGetSelectionOwner(dpy, selection) != owner) {
        owned.erase(selection);
        return false;
    }
    owned[selection] = std::move(data);
    return true;
}

// The stored data alone is not enough: another client may have taken the selection while its
// SelectionClear still waits in the queue.
bool Selection::owns(Atom selection) const {
    return owned.count(selection) && XGetSelectionOwner(backend.display(), selection) == owner;
}

// Gives the selection up only while it is still ours, so that a newer owner is not thrown out; the
// stored data goes in either case.
void Selection::disown(Atom selection) {
    if (owns(selection)) XSetSelectionOwner(backend.display(), selection, None, CurrentTime);
    owned.erase(selection);
}

// The pointer leads into the store. It dies with the entry, which disown() or a SelectionClear
// handled by filter() can erase, so it should not be kept across event processing.
const AM_Win::DataObject* Selection::ownedData(Atom selection) const {
    auto it = owned.find(selection);
    return it == owned.end() ? nullptr : &it->second;
}

bool Selection::filter(XEvent& e) {
    if (e.type == SelectionRequest && e.xselectionrequest.owner == owner) {
        serve(e.xselectionrequest);
        return true;
    }
    if (e.type == SelectionClear && e.xselectionclear.window == owner) {
        owned.erase(e.xselectionclear.selection);
        return true;
    }
    if (e.type == SelectionNotify && e.xselection.requestor == owner) {
        // A reply that comes after readTarget() has given up is swallowed without touching the
        // result fields.
        if (waiting) notified = true, notifiedProperty = e.xselection.property;
        return true;
    }
    return false;
}

void Selection::serve(const XSelectionRequestEvent& r) {
    Display* dpy = backend.display();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // None tells the requestor that the conversion was refused. It stays that way unless data is
    // written below, and the reply is sent in both cases so that the other side need not wait for
    // its timeout.
    reply.xselection.property = None;
    const Atom property = r.property != None ? r.property : r.target; // obsolete clients name none
    auto it = owned.find(r.selection);
    if (it != owned.end()) {
        const std::string name = backend.atomName(r.target);
        if (r.target == backend.atom("TARGETS")) {
            std::vector<Atom> targets{backend.atom("TARGETS")};
            for (const auto& f : it->second.all())
                targets.push_back(backend.atom(f.first.c_str()));
            XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()),
                            static_cast<int>(targets.size()));
            reply.xselection.property = property;
        } else if (const std::string* bytes = it->second.get(name)) {
            // Request sizes are counted in units of 4 bytes, and 256 bytes are left for the
            // request's header. The extended size is 0 on servers without big requests, hence the
            // max. A size of 65535 units gives 65535 * 4 - 256 = 261884 bytes.
            const long limit = std::max(XExtendedMaxRequestSize(dpy), XMaxRequestSize(dpy)) * 4 - 256;
            if (static_cast<long>(bytes->size()) > limit) {
                AM_printMessage("ERROR[AM_X11::Selection]: %s is too large to hand over (%d bytes)", name,
                                static_cast<int>(bytes->size()));
            } else {
                XChangeProperty(dpy, r.requestor, property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes->data()),
                                static_cast<int>(bytes->size()));
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
    XFlush(dpy);
    ++servedCount;
}

// Asks the owner to convert and blocks until the reply or the timeout. No value means a timeout, a
// refusal, a failed property read or data sent in parts; an empty string means the target exists
// but holds nothing.
std::optional<std::string> Selection::readTarget(Atom selection, const std::string& target, Time time,
                                                 int timeoutMs) {
    Display* dpy = backend.display();
    const Atom property = backend.atom("KORVANE_SELECTION");
    // Removes what an earlier, abandoned read may have left, so that old data cannot pass for the
    // new answer.
    XDeleteProperty(dpy, owner, property);
    waiting = true, notified = false, notifiedProperty = None;
    XConvertSelection(dpy, selection, backend.atom(target.c_str()), property, owner, time);
    XFlush(dpy);
    const bool answered = backend.waitUntil([this] { return notified; }, timeoutMs);
    waiting = false;
    if (!answered || notifiedProperty == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Passing True deletes the property once it has been read to the end, which tells the owner
    // that the transfer is finished.
    if (XGetWindowProperty(dpy, owner, notifiedProperty, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> out;
    if (type == backend.atom("INCR")) {
        AM_printMessage("ERROR[AM_X11::Selection]: %s arrives in parts, which is not supported", target);
    } else if (data && format == 8) {
        out = std::string(reinterpret_cast<const char*>(data), count);
    } else if (data && format == 32) {
        // 32-bit items arrive as longs.
        out = std::string(reinterpret_cast<const char*>(data), count * sizeof(long));
    } else if (type != None) {
        out = std::string();
    }
    if (data) XFree(data);
    return out;
}

// Undoes the packing of readTarget(), where each atom takes a whole long: with 8-byte longs, 24
// bytes are three atoms. Atoms without a name and TARGETS itself are left out.
std::optional<std::vector<std::string>> Selection::readTargetList(Atom selection, Time time, int timeoutMs) {
    auto bytes = readTarget(selection, "TARGETS", time, timeoutMs);
    if (!bytes) return std::nullopt;
    std::vector<std::string> names;
    const long* atoms = reinterpret_cast<const long*>(bytes->data());
    for (std::size_t i = 0; i < bytes->size() / sizeof(long); ++i) {
        const std::string name = backend.atomName(static_cast<Atom>(atoms[i]));
        if (!name.empty() && name != "TARGETS") names.push_back(name);
    }
    return names;
}

// Our own data is returned as a copy, without a trip through the server. Otherwise the timeout
// applies to each request, not to the whole: two known targets at 500 ms can take 1500 ms with the
// list. A target that fails is skipped, so the object may come back empty.
std::optional<AM_Win::DataObject> Selection::read(Atom selection, Time time, int timeoutMs) {
    if (owns(selection)) return *ownedData(selection);
    if (XGetSelectionOwner(backend.display(), selection) == None) return std::nullopt;
    auto targets = readTargetList(selection, time, timeoutMs);
    if (!targets) return std::nullopt;
    AM_Win::DataObject data;
    for (const std::string& t : *targets) {
        if (!AM_Win::rowForTarget(t) && t != AM_Win::kUriListTarget) continue;
        if (auto bytes = readTarget(selection, t, time, timeoutMs)) data.set(t, std::move(*bytes));
    }
    return data;
}

} // namespace AM_X11
