// The editor window's XDND drop target: enter, position, leave and drop messages turned into the
// drag steps of the editor content, with the offered actions and the replies to the source.
#include "platform/x11/AM_X11DropTarget.h"

#include "foundation/AM_Log.h"
#include "platform/AM_ClipboardFormats.h"
#include "platform/AM_DragDropWin.h"
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_EditorContent.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11Selection.h"

#include <X11/Xatom.h>

// Speaks the target's half of XDND for one window and turns it into the drag steps of the editor
// content. An enter message records the source and its types, the first position fetches the data
// and runs dragEnter(), positions are answered with XdndStatus and a drop with XdndFinished.
// source ties the messages to the current drag, and entered tells whether the content has been
// told of it. The state of the content's drag core decides whether a new drag fills that core or
// joins the one it already holds.
CDropTarget::CDropTarget(AM_WindowsWindow& w, AM_X11::Backend& b, unsigned long x)
    : window(w), backend(b), xwindow(x) {
    const long version = kXdndVersion;
    XChangeProperty(backend.display(), xwindow, backend.atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    if (AM_IEditorContent* content = window.getContent()) content->getDragCore().dropTarget = this;
}

CDropTarget::~CDropTarget() {
    if (AM_IEditorContent* content = window.getContent())
        if (content->getDragCore().dropTarget == this) content->getDragCore().dropTarget = nullptr;
}

void CDropTarget::handleEvent(XEvent& e) {
    if (e.type != ClientMessage || e.xclient.format != 32) return;
    // Reading the data in onPosition() can dispatch further messages into this method. They are
    // copied and kept in order, so that a leave or drop is not handled halfway through the entry.
    if (busy) {
        deferred.push_back(e);
        return;
    }
    const Atom type = e.xclient.message_type;
    if (type == backend.atom("XdndEnter"))
        onEnter(e.xclient);
    else if (type == backend.atom("XdndPosition"))
        onPosition(e.xclient);
    else if (type == backend.atom("XdndLeave"))
        onLeave(e.xclient);
    else if (type == backend.atom("XdndDrop"))
        onDrop(e.xclient);
    // Each message leaves the queue before it is handled, because the nested call runs this same
    // loop and may drain the rest or, during another read, add to it.
    while (!busy && !deferred.empty()) {
        XEvent next = deferred.front();
        deferred.erase(deferred.begin());
        handleEvent(next);
    }
}

void CDropTarget::onEnter(const XClientMessageEvent& m) {
    if (entered) dragLeave(); // a new drag without a leave for the old one
    source = static_cast<unsigned long>(m.data.l[0]);
    types.clear();
    // Bit 0 says that the source has more than three types and lists them in a property on its
    // window. Otherwise they sit in the longs 2 to 4, where 0 marks an unused slot.
    if (m.data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(backend.display(), source, backend.atom("XdndTypeList"), 0, 1024, False,
                               XA_ATOM, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                types.push_back(backend.atomName(static_cast<Atom>(reinterpret_cast<const long*>(data)[i])));
        if (data) XFree(data);
    } else {
        for (int i = 2; i < 5; ++i)
            if (m.data.l[i]) types.push_back(backend.atomName(static_cast<Atom>(m.data.l[i])));
    }
}

// Joins the action asked for in the position with those in the source's list. A source without a
// list still offers its one action; copy asked for with copy and move listed gives both.
uint32_t CDropTarget::offeredEffects(unsigned long action) {
    uint32_t effects = AM_Win::effectFromActionName(backend.atomName(action));
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(backend.display(), source, backend.atom("XdndActionList"), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            effects |= AM_Win::effectFromActionName(
                backend.atomName(static_cast<Atom>(reinterpret_cast<const long*>(data)[i])));
    if (data) XFree(data);
    return effects;
}

// XDND positions carry no key state, so the server is asked for it. Mod1 is taken as Alt.
uint32_t CDropTarget::pointerModifiers() {
    Window r = 0, c = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(backend.display(), backend.root(), &r, &c, &rx, &ry, &wx, &wy, &mask);
    uint32_t m = 0;
    if (mask & ShiftMask) m |= AM_DragModifier::kShift;
    if (mask & ControlMask) m |= AM_DragModifier::kControl;
    if (mask & Mod1Mask) m |= AM_DragModifier::kAlt;
    return m;
}

void CDropTarget::onPosition(const XClientMessageEvent& m) {
    if (static_cast<unsigned long>(m.data.l[0]) != source || !window.getContent()) return;
    // Undoes the source's packing: 19661000 gives x 300 from the high half and y 200 from the low.
    const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
    const int rootY = static_cast<int>(m.data.l[2] & 0xFFFF);
    const Time time = static_cast<Time>(m.data.l[3]);
    if (!entered) {
        AM_DragDrop::SessionCoreWin& core = window.getContent()->getDragCore();
        std::optional<AM_Win::DataObject> data;
        // If the core is not idle it already holds a drag, so nothing is read and dragEnter() gets
        // null.
        if (core.state == AM_DragDrop::SessionCore::kIdle) {
            // Read once, now: XDND hands data over only with the time of a position.
            busy = true;
            AM_X11::Selection& selection = backend.service<AM_X11::Selection>();
            data.emplace();
            for (const std::string& t : types)
                if (AM_Win::rowForTarget(t) || t == AM_Win::kUriListTarget)
                    if (auto bytes = selection.readTarget(backend.atom("XdndSelection"), t, time, 2000))
                        data->set(t, std::move(*bytes));
            busy = false;
        }
        // Set once the read is over. A leave that came meanwhile waits in deferred, so it finds
        // entered true and undoes the dragEnter() below.
        entered = true;
        dragEnter(data ? &*data : nullptr, offeredEffects(static_cast<unsigned long>(m.data.l[4])));
    }
    const uint32_t effect = dragOver(rootX, rootY, pointerModifiers());
    const char* action = AM_Win::effectActionName(effect);
    // Bit 0 accepts and bit 1 asks for further positions, so the answer is 3 or 2. A refusal is
    // sent as well, because a source may hold back its next position until it hears a status.
    sendToSource("XdndStatus", effect != AM_Win::kEffectNone ? 1 | 2 : 2, 0, 0,
                 *action ? static_cast<long>(backend.atom(action)) : 0);
}

void CDropTarget::onLeave(const XClientMessageEvent& m) {
    if (static_cast<unsigned long>(m.data.l[0]) != source) return;
    if (entered) dragLeave();
    source = 0;
    types.clear();
}

void CDropTarget::onDrop(const XClientMessageEvent& m) {
    if (static_cast<unsigned long>(m.data.l[0]) != source) return;
    // A drop without a position before it never reached the content. It is still answered, as
    // failed, so that the source can end its drag.
    const uint32_t effect = entered ? drop() : AM_Win::kEffectNone;
    const char* action = AM_Win::effectActionName(effect);
    sendToSource("XdndFinished", effect != AM_Win::kEffectNone ? 1 : 0,
                 *action ? static_cast<long>(backend.atom(action)) : 0, 0, 0);
    // Cleared after the reply, since sendToSource() needs it; later messages naming the old source
    // are then ignored.
    source = 0;
    types.clear();
}

void CDropTarget::sendToSource(const char* type, long l1, long l2, long l3, long l4) {
    if (!source) return;
    backend.sendClientMessage(source, type, xwindow, l1, l2, l3, l4);
}

uint32_t CDropTarget::dragEnter(const AM_Win::DataObject* data, uint32_t offered) {
    AM_IEditorContent* content = window.getContent();
    if (!content) return AM_Win::kEffectNone;
    AM_DragDrop::SessionCoreWin& core = content->getDragCore();
    core.droppedHere = false;
    entered = true;
    // Only an idle core is reset and filled. The content and the allowed actions must be in place
    // before beginDropSession(), and a drag already under way keeps its own.
    if (core.state == AM_DragDrop::SessionCore::kIdle) {
        core.reset();
        if (data) AM_Win::readItemFromDataObject(*data, core.content);
        core.state = AM_DragDrop::SessionCore::kPlatformDrag;
        core.content.allowedActions = AM_Win::allowedActionsFromEffects(offered);
        core.allowedEffects = core.content.allowedActions;
        content->beginDropSession();
    }
    return AM_Win::entryEffect(core.currentDropInfo.dropEffect);
}

uint32_t CDropTarget::dragOver(int rootX, int rootY, uint32_t modifiers) {
    AM_IEditorContent* content = window.getContent();
    if (!content) return AM_Win::kEffectNone;
    AM_DragDrop::SessionCoreWin& core = content->getDragCore();
    int x = rootX, y = rootY;
    Window child = 0;
    // Turns root pixels into window pixels; toGuiUnits() then brings them to the units of the
    // content. While the window is not open the root values stand.
    if (window.isOpen())
        XTranslateCoordinates(backend.display(), backend.root(), xwindow, rootX, rootY, &x, &y, &child);
    float gx = static_cast<float>(x), gy = static_cast<float>(y);
    content->toGuiUnits(gx, gy);
    core.x = gx, core.y = gy;
    core.modifiers = modifiers;
    // The content reads its position and modifiers from the core, so these are stored before the
    // call.
    const uint32_t chosen = content->dragOver();
    const uint32_t effect = AM_DragDrop::mapActionToDropEffect(chosen);
    // The flag is taken back before the rebuild, so the description is written once per change and
    // not on each move.
    if (core.descriptionChanged) {
        core.descriptionChanged = false;
        setDescription();
    }
    return effect;
}

void CDropTarget::dragLeave() {
    AM_IEditorContent* content = window.getContent();
    // Cleared even when there is no content, so that the next position starts a new entry.
    entered = false;
    if (!content) return;
    AM_DragDrop::SessionCoreWin& core = content->getDragCore();
    // A drag begun inside the editor that leaves it becomes a drag for other programs.
    if (core.content.initiator && core.state == AM_DragDrop::SessionCore::kGuiDrag)
        core.startDragSession(window.getHandle(), 0, content);
    content->endDrop();
    // While a drag loop of this process runs, the core still serves that drag, and a reset here
    // would wipe its state.
    if (!core.dragLoopRunning) core.reset();
    clearDescription();
}

uint32_t CDropTarget::drop() {
    AM_IEditorContent* content = window.getContent();
    entered = false;
    if (!content) return AM_Win::kEffectNone;
    AM_DragDrop::SessionCoreWin& core = content->getDragCore();
    // Worked out before the reset below, since it comes from the core's drop info. A drop that the
    // content turns down reports no effect.
    const uint32_t effect = content->drop()
                                ? AM_DragDrop::mapActionToDropEffect(core.currentDropInfo.dropEffect)
                                : AM_Win::kEffectNone;
    core.droppedHere = true;
    content->endDrop();
    if (!core.dragLoopRunning) core.reset();
    clearDescription();
    return effect;
}

// Needs a content: it is called from dragOver(), which has already tested for one.
void CDropTarget::setDescription() {
    const AM_DragDrop::SessionCoreWin& core = window.getContent()->getDragCore();
    description = AM_Win::buildDropDescription(AM_Win::dropImageType(core.currentDropInfo.dropEffect),
                                               core.currentDropInfo.message, core.currentDropInfo.insert);
    ++writes;
}

void CDropTarget::clearDescription() {
    // Replaces the last block with one of the invalid image type. The clear is counted even if no
    // description was written during the drag.
    description = AM_Win::buildDropDescription(AM_Win::kImageInvalid, "", "");
    ++clears;
}
