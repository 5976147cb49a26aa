// The real editor's view manager: the window and its AGG context, cursors, the window's pointer, key
// and drop calls, double-click timing, drags out of the editor and the layout clients' timer ticks.
#include "gui/AM_AGG_ViewMan.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_ImageFolderScan.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ScopedValue.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_NativeDialogs.h"
#include "platform/AM_WindowCursor.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11EditField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Process-wide, GUI thread only.
int32_t doubleClickTimeMs = 400;
// Empty means the steady clock. Once set, now() answers from it, so the double-click window and
// the hold time of a drag both follow it.
std::function<AM_AGG_ViewMan::Clock::time_point()> clockOverride;

} // namespace

AM_AGG_ViewMan::AM_AGG_ViewMan(AM_View_Interface* vi, AM_WindowHandle parent, void* ownerObject)
    : AM_ViewMan(vi, nullptr, ownerObject), context(std::make_unique<AM_AGG_Context>(parent)),
      parentWindow(parent) {}

// Tears down from the outside in: the image loader stops first, then the dialog, the text input
// and the window close while the context they may still use exists. The base shutdown runs here
// unless shutdown has already begun. The context goes last, because the closing window hands its
// handle back to it.
AM_AGG_ViewMan::~AM_AGG_ViewMan() {
    AM_printMessage("AM_AGG_ViewMan::~AM_AGG_ViewMan()");
    stopImageLoader();
    destroyDialogWindow();
    closeTextInput();
    closeWindow();
    dropSession.reset();
    windowCursors.clear();
    if (!isShuttingDown()) AM_ViewMan::beforeDelete();
    context.reset();
}

void AM_AGG_ViewMan::setDoubleClickTime(int32_t ms) {
    doubleClickTimeMs = ms;
}
int32_t AM_AGG_ViewMan::getDoubleClickTime() {
    return doubleClickTimeMs;
}
void AM_AGG_ViewMan::setClockOverride(std::function<Clock::time_point()> clock) {
    clockOverride = std::move(clock);
}
AM_AGG_ViewMan::Clock::time_point AM_AGG_ViewMan::now() {
    return clockOverride ? clockOverride() : Clock::now();
}

void AM_AGG_ViewMan::initialize(const AM_Rect& bounds) {
    AM_ViewMan::initialize();
    pixelRect = bounds;
    context->setPixmapRect(bounds);
    context->setScale(getGuiScale());
}

// The rectangle is applied twice because the base start-up takes it by reference and may change
// it. The first pass gives the context a size while the base runs, the second adopts the result.
// The scale is read only afterwards.
void AM_AGG_ViewMan::initialize(AM_Rect& windowRect) {
    pixelRect = windowRect;
    context->setPixmapRect(windowRect);
    AM_ViewMan::initialize(windowRect);
    pixelRect = windowRect;
    context->setPixmapRect(windowRect);
    context->setScale(getGuiScale());
}

void AM_AGG_ViewMan::setImagesPath(const std::filesystem::path& path, int32_t theme) {
    AM_ImageFolderScan(*this).loadImages(path, theme);
}

void AM_AGG_ViewMan::beforeDelete() {
    // The drop target is revoked while the window still exists, and the window is gone before the
    // base starts taking down the views.
    if (window) window->revokeDropTarget();
    closeWindow();
    AM_ViewMan::beforeDelete();
}

void AM_AGG_ViewMan::setParentWindow(AM_WindowHandle parent) {
    parentWindow = parent;
    context->setParentWindow(parent);
}

bool AM_AGG_ViewMan::openWindow() {
    // An earlier window is closed first, so two windows never share the one context.
    closeWindow();
    // The pixel size may be fractional and is rounded to the nearest whole pixel: 799.6 becomes
    // 800.
    const auto w = static_cast<int32_t>(std::lround(pixelRect.width));
    const auto h = static_cast<int32_t>(std::lround(pixelRect.height));
    window = std::make_unique<AM_WindowsWindow>(w, h, parentWindow, this);
    // A window that failed to open is dropped at once, so a non-null window elsewhere in this
    // class means one that did open.
    if (!window->isOpen()) {
        window.reset();
        return false;
    }
    return true;
}

void AM_AGG_ViewMan::closeWindow() {
    window.reset(); // the window hands the context its handle back
}

AM_Context* AM_AGG_ViewMan::getContext() {
    return context.get();
}

AM_Context* AM_AGG_ViewMan::createContext(int width, int height) {
    // Negative sizes become 0. The manager keeps no pointer to the new context.
    return new AM_AGG_Context(std::max(width, 0), std::max(height, 0));
}

AM_Rect AM_AGG_ViewMan::getRootBounds() const {
    // The top view's bounds are already in layout units. Without such a view the pixel rectangle
    // is scaled back: 1200 pixels at a GUI scale of 2 give a width of 600.
    if (const auto* top = dynamic_cast<const AM_ViewControl*>(getTopView())) return top->getBounds();
    const float inv = getInverseGuiScale();
    return {0.0f, 0.0f, pixelRect.width * inv, pixelRect.height * inv};
}

AM_Cursor* AM_AGG_ViewMan::setCursor(AM_Cursor* cursor) {
    AM_Cursor* previous = AM_ViewMan::setCursor(cursor);
    const int32_t phase = getInputPhase();
    // The base call is qualified because this class's own getCurrentCursor() would build the
    // native cursor. The nudge is left out in input phases 3, 4 and 5 and when the cursor stays
    // the same; it is counted even without a window.
    if (AM_ViewMan::getCurrentCursor() != previous && phase != 3 && phase != 4 && phase != 5) {
        ++pointerNudges;
        if (window) window->nudgePointer();
    }
    return previous;
}

const AM_WindowCursor* AM_AGG_ViewMan::getCurrentCursor() const {
    const AM_Cursor* cursor = AM_ViewMan::getCurrentCursor();
    if (!cursor) return nullptr;
    ShownCursor& shown = windowCursors[cursor];
    // The native cursor is built on first use and kept until the cursor's revision differs from
    // the one it was built from. A change to a cursor must therefore move its revision on to
    // become visible.
    if (!shown.cursor || shown.revision != cursor->getRevision()) {
        // Replacing the record frees the native cursor of the old one.
        if (!shown.cursor) shown.cursor = std::make_unique<AM_WindowCursor>();
        shown.revision = cursor->getRevision();
        std::optional<std::pair<float, float>> size;
        if (cursor->hasCustomSize()) size = std::make_pair(cursor->getWidth(), cursor->getHeight());
        // Kind 0 is a system cursor too; only negative kinds use the graphic. The custom size
        // applies to the graphic alone.
        if (cursor->getSystemKind() >= 0)
            shown.cursor->createSystem(cursor->getSystemKind());
        else
            shown.cursor->createFromGraphic(cursor->name(), cursor->getGraphic(), cursor->getHotspotX(),
                                            cursor->getHotspotY(), size);
    }
    return shown.cursor.get();
}

AM_MonitorWorkSize AM_AGG_ViewMan::getMonitorWorkSize() const {
    AM_MonitorWorkSize size;
    size.valid = AM_WindowsWindow::monitorWorkArea(parentWindow, size.width, size.height);
    return size;
}

uint32_t AM_View_readModifierKeys(const AM_AGG_ViewMan& manager) {
    return manager.readModifierKeys();
}

void AM_AGG_ViewMan::announcePresetPath() {
    AM_ViewControl* head = getDisplayChainHead();
    AM_View_Interface* vi = getViewInterface();
    AM_IModulePresetList* list = vi ? vi->findPresetList("Presets") : nullptr;
    if (!head || !list) return;
    // The message takes a non-const pointer, hence the cast; a receiver must treat the name as
    // read-only.
    head->receiveMessage(this, kMsgPresetPath, 0, const_cast<char*>(list->getCurrentPresetName()));
}

uint32_t AM_AGG_ViewMan::readModifierKeys() const {
    if (modifierSource) return modifierSource();
    return AM_WindowsWindow::pointerModifiers();
}

// ---------------------------------------------------------------- input

bool AM_AGG_ViewMan::handleMouseDown(AM_Point& point, uint32_t flags) {
    // A press elsewhere takes the focus from the inline field: its text is accepted.
    if (isTextInputActive()) {
        AM_Point layout = point;
        toLayoutPoint(layout);
        const AM_Rect& field = getInputExclusionRect();
        const bool inside = layout.x >= field.x && layout.y >= field.y && layout.x < field.x + field.width &&
                            layout.y < field.y + field.height;
        if (!inside) commitTextInputIfOpen();
    }
    const Clock::time_point t = now();
    const auto sinceLast = std::chrono::duration_cast<std::chrono::milliseconds>(t - lastClickTime).count();
    // Only two left presses make a double click: a right press after a left one opens its menu.
    const bool right = (flags & 2u) != 0;
    // The second press must hit exactly the same point, and the time limit is inclusive: with 400
    // ms, a press after 400 ms counts and one after 401 ms does not. A double click returns before
    // the press records below are updated.
    if (!right && hasLastClick && point.x == lastClickPoint.x && point.y == lastClickPoint.y &&
        sinceLast <= doubleClickTimeMs) {
        handleDoubleClick(point, flags);
        return false;
    }
    AM_Point layout = point;
    toLayoutPoint(layout);
    // The drag test measures in layout units, so its press point is stored converted, while the
    // double-click test compares the raw point.
    pressPoint = layout;
    pressTime = t;
    lastClickPoint = point;
    lastClickTime = t;
    hasLastClick = !right;
    return AM_ViewMan::handleMouseDown(point, flags);
}

void AM_AGG_ViewMan::handleMouseUp(AM_Point& point) {
    AM_ViewMan::handleMouseUp(point);
    // The base sees the release first, while the drag state is still there; then whatever drag was
    // prepared is dropped.
    dragCore.reset();
    dragInitiator = 0;
    dragInProgress = false;
}

void AM_AGG_ViewMan::prepareDrag(int32_t initiatorValue) {
    dragInitiator = initiatorValue;
    dragCore.state = initiatorValue ? AM_DragDrop::SessionCore::kGuiDrag : AM_DragDrop::SessionCore::kIdle;
}

bool AM_AGG_ViewMan::beginDragIfMoved(AM_Point point) {
    AM_Point layout = point;
    toLayoutPoint(layout);
    bool started = false;
    if (dragInitiator != 0) {
        const auto* top = dynamic_cast<const AM_ViewControl*>(getTopView());
        const AM_Rect b = top ? top->getBounds() : getRootBounds();
        const bool inside =
            b.x <= layout.x && layout.x <= b.x + b.width && b.y <= layout.y && layout.y <= b.y + b.height;
        const double held = std::chrono::duration<double>(now() - pressTime).count();
        const float moved = std::fabs(layout.x - pressPoint.x) + std::fabs(layout.y - pressPoint.y);
        // Inside the view a drag starts only after 0.25 s and 10 units of horizontal plus vertical
        // movement. A move by (6, 5) counts as 11 and starts it after 0.3 s, but not after 0.1 s.
        // Outside the view it starts without waiting.
        const bool wait = inside && (held < 0.25 || moved < 10.0f);
        if (!wait && dragCore.state == AM_DragDrop::SessionCore::kGuiDrag) {
            ++dragStarts;
            const int32_t value = dragInitiator;
            // Cleared before the session starts, so further moves skip this test until
            // prepareDrag() is called again.
            dragInitiator = 0;
            started = dragCore.startDragSession(window ? window->getHandle() : nullptr, value, this);
        }
    }
    handleMouseDrag(point);
    return started;
}

void AM_AGG_ViewMan::onTimer() {
    // A tick that arrives while another is still running is ignored.
    if (inTick) return;
    AM_ScopedValue<bool> scope(inTick, true, false);
    walkingLayoutClients = true;
    // Walked by index with the size read anew each time, because a client may add others during
    // its tick; those are ticked in the same walk. Clients removed meanwhile leave a null entry,
    // which is erased after the walk.
    for (std::size_t i = 0; i < layoutClients.size(); ++i)
        if (layoutClients[i]) layoutClients[i]->layoutTick();
    walkingLayoutClients = false;
    layoutClients.erase(std::remove(layoutClients.begin(), layoutClients.end(), nullptr),
                        layoutClients.end());
    // The redraw comes when the countdown reaches 1: a count of 3 redraws on the second tick and
    // is used up on the third.
    if (deferredRedraw != 0 && --deferredRedraw == 1) redrawAll();
    AM_ViewMan::onTimer();
}

void AM_AGG_ViewMan::addLayoutClient(AM_LayoutClient* client) {
    // Null and clients already listed are ignored, so a client ticks once per walk.
    if (client && std::find(layoutClients.begin(), layoutClients.end(), client) == layoutClients.end())
        layoutClients.push_back(client);
}

void AM_AGG_ViewMan::removeLayoutClient(AM_LayoutClient* client) {
    auto it = std::find(layoutClients.begin(), layoutClients.end(), client);
    if (it == layoutClients.end()) return;
    // Erasing during the walk would shift the later clients and make the loop skip one, so the
    // entry is only cleared.
    if (walkingLayoutClients)
        *it = nullptr;
    else
        layoutClients.erase(it);
}

// ---------------------------------------------------------------- AM_IEditorContent

bool AM_AGG_ViewMan::handleMouseDown(float x, float y, int32_t modifiers) {
    // The window's calls from here on wrap their coordinates in a local point, since the overloads
    // take it by reference; changes they make to it do not reach the window.
    AM_Point p{x, y};
    return handleMouseDown(p, static_cast<uint32_t>(modifiers));
}

bool AM_AGG_ViewMan::acceptsClickAt(float x, float y, int32_t modifiers) {
    AM_Point p{x, y};
    return acceptsClickAt(p, static_cast<uint32_t>(modifiers));
}

void AM_AGG_ViewMan::handleMouseUp(float x, float y) {
    AM_Point p{x, y};
    handleMouseUp(p);
}

bool AM_AGG_ViewMan::beginDragIfMoved(float x, float y) {
    return beginDragIfMoved(AM_Point{x, y});
}

void AM_AGG_ViewMan::handleMouseWheel(float x, float y, int32_t modifiers, float step) {
    AM_Point p{x, y};
    handleMouseWheel(p, static_cast<uint32_t>(modifiers), step);
}

bool AM_AGG_ViewMan::handleKeyEvent(int32_t code, int32_t modifiers) {
    return handleKeyEvent(code, static_cast<uint32_t>(modifiers));
}

void AM_AGG_ViewMan::toGuiUnits(float& x, float& y) const {
    AM_Point p{x, y};
    toLayoutPoint(p);
    x = p.x, y = p.y;
}

void AM_AGG_ViewMan::beginDropSession() {
    beginDropSession(dragCore);
}

uint32_t AM_AGG_ViewMan::dragOver() {
    // A drag can arrive before any session was begun, so one is opened on demand. The position
    // comes from the drag core, which must be up to date before this call and before drop().
    if (!dropSession) beginDropSession();
    return dropEnter(*dropSession, AM_Point{dragCore.x, dragCore.y});
}

bool AM_AGG_ViewMan::drop() {
    // Without a session nothing is dropped. The session outlives the drop and is released in
    // endDrop().
    if (!dropSession) return false;
    return dropPerform(*dropSession, AM_Point{dragCore.x, dragCore.y});
}

void AM_AGG_ViewMan::endDrop() {
    if (dropSession) dropLeave(*dropSession);
    dropSession.reset();
}

void AM_AGG_ViewMan::dragSessionFinished(float x, float y) {
    // A temporary session over the drag core reports the end of an outgoing drag, leaving the
    // current drop session untouched.
    AM_DragDrop::Session session(dragCore);
    dropFinished(session, AM_Point{x, y});
}
