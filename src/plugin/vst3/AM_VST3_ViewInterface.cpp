// The VST3 plug-in view and editor side in one object: reference counting, attach and remove in the
// host's X11 window, run-loop event and timer handlers, content scaling and the edits sent to the host.
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_AGG_ViewMan.h"
#include "params/ParameterInfo.h"
#include "plugin/vst3/AM_VST3_Processor.h"
#include "plugin/vst3/AM_VST3_Text.h"

#include <cmath>
#include <cstring>
#include <utility>

using namespace Steinberg;

// The processor is held as a plain pointer without a reference. It has to call processorGone
// before it goes away, after which the null checks in the methods below take over.
AM_VST3_ViewInterface::AM_VST3_ViewInterface(AM_VST3_Processor& p)
    : AM_Base_View_Interface(p.getEngine(), &p.editorChanges()), processor(&p) {}

AM_VST3_ViewInterface::~AM_VST3_ViewInterface() {
    // Removal comes first, because it takes the handlers off the run loop and closes the editor
    // while the frame is still held.
    if (attachedFlag) removed();
    releaseHostMenu();
    if (frame != nullptr) frame->release();
    frame = nullptr;
}

tresult AM_VST3_ViewInterface::queryInterface(const TUID queriedIid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // Each interface is a separate base with its own address, so each needs its own cast. FUnknown
    // is answered with the IPlugView pointer, so the object has one identity for every caller that
    // asks for it.
    if (FUnknown::iid.equals(queriedIid) || IPlugView::iid.equals(queriedIid))
        *obj = static_cast<IPlugView*>(this);
    else if (IPlugViewContentScaleSupport::iid.equals(queriedIid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else if (Linux::IEventHandler::iid.equals(queriedIid))
        *obj = static_cast<Linux::IEventHandler*>(this);
    else if (Linux::ITimerHandler::iid.equals(queriedIid))
        *obj = static_cast<Linux::ITimerHandler*>(this);
    if (*obj == nullptr) return kNoInterface;
    // The caller receives a reference of its own. All four interfaces share the one count.
    addRef();
    return kResultOk;
}

uint32 AM_VST3_ViewInterface::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 AM_VST3_ViewInterface::release() {
    // fetch_sub returns the value before the subtraction, hence the extra -1. The result is kept
    // in a local because the object may be gone by the return.
    const std::int32_t left = refCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return static_cast<uint32>(left);
}

tresult AM_VST3_ViewInterface::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                    : kResultFalse;
}

tresult AM_VST3_ViewInterface::attached(void* parent, FIDString type) {
    // The engine and processor are null after processorGone, so a host that still holds the view
    // can no longer open it.
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue || processor == nullptr ||
        engine == nullptr)
        return kResultFalse;
    // A second attach without a removal in between closes the first window before the new one is
    // made.
    if (attachedFlag) removed();
    // Raised before the editor opens, because extern_setParameter drops values while it is false.
    // The failure branch lowers it again.
    attachedFlag = true;
    x = y = 0.0f;
    if (!editor.open(*this, engine->getPluginInfo(), static_cast<AM_WindowHandle>(parent), this)) {
        AM_printMessage("AM_VST3_ViewInterface::attached: the editor window could not be made");
        editor.close();
        attachedFlag = false;
        return kResultFalse;
    }
    // The size comes from the opened editor, so it is read only after open has succeeded. The
    // frame is then asked for it, and the timer starts last, with the interval the editor gives.
    width = static_cast<float>(editor.getWidth());
    height = static_cast<float>(editor.getHeight());
    presentPresetChanged();
    resizeFrame(editor.getWidth(), editor.getHeight());
    registerWithRunLoop();
    return kResultOk;
}

tresult AM_VST3_ViewInterface::removed() {
    AM_printMessage("AM_VST3_ViewInterface::removed (win)");
    ++removals;
    releaseHostMenu();
    // The handlers go before the editor closes, so the run loop has no timer or descriptor left
    // that leads into a closed editor.
    unregisterFromRunLoop();
    attachedFlag = false;
    editor.close();
    return kResultOk;
}

void AM_VST3_ViewInterface::processorGone() {
    // The removal runs while processor and engine are still set; only then are they cleared. The
    // object itself lives on until the host releases its last reference.
    if (attachedFlag) removed();
    processor = nullptr;
    engine = nullptr;
}

void AM_VST3_ViewInterface::registerWithRunLoop() {
    // Without a frame there is nobody to ask, and setFrame calls this again when one arrives. An
    // existing run loop means the handlers are already registered, so they are not added twice.
    if (frame == nullptr || runLoop != nullptr) return;
    void* loop = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid.bytes, &loop) != kResultOk || loop == nullptr) {
        AM_printMessage("AM_VST3_ViewInterface: the host's frame has no run loop, the editor is drawn once");
        editor.tick();
        return;
    }
    // The reference that queryInterface gave is kept here and returned in unregisterFromRunLoop.
    runLoop = static_cast<Linux::IRunLoop*>(loop);
    const int fd = AM_PluginEditor::connectionFd();
    inputWatch.reset();
    // The two registrations succeed or fail separately and each is remembered, so that only what
    // the host accepted is unregistered later.
    fdRegistered = fd >= 0 && runLoop->registerEventHandler(this, fd) == kResultOk;
    timerRegistered = runLoop->registerTimer(this, editor.getTickInterval()) == kResultOk;
}

void AM_VST3_ViewInterface::unregisterFromRunLoop() {
    if (runLoop == nullptr) return;
    if (fdRegistered) runLoop->unregisterEventHandler(this);
    if (timerRegistered) runLoop->unregisterTimer(this);
    fdRegistered = timerRegistered = false;
    // The run loop is released only after both handlers are off it, and the cleared pointer makes
    // a second call do nothing.
    runLoop->release();
    runLoop = nullptr;
}

void AM_VST3_ViewInterface::stopWatchingInput() {
    if (runLoop == nullptr || !fdRegistered) return;
    AM_printMessage(
        "AM_VST3_ViewInterface: the host's run loop reports input on the X connection that is not "
        "there; its events are read on the timer from now on");
    runLoop->unregisterEventHandler(this);
    fdRegistered = false;
}

void AM_VST3_ViewInterface::onFDIsSet(Linux::FileDescriptor) {
    // The watch is told what pumpEvents returned for each call. onTimer later asks it whether the
    // host keeps calling for input that is not there.
    inputWatch.called(AM_PluginEditor::pumpEvents());
}

void AM_VST3_ViewInterface::onTimer() {
    // Not from inside the host's own call for the descriptor.
    if (fdRegistered && inputWatch.spinning()) stopWatchingInput();
    // Counts down the time in which an onSize still counts as the host's answer to a request made
    // in resizeFrame.
    if (answerTicks > 0) --answerTicks;
    // Sends the correction that onSize left behind. It waits for the timer so that the frame is
    // not asked to resize from inside its own onSize call.
    if (fitWidth > 0 && attachedFlag && frame != nullptr) {
        ViewRect r{0, 0, fitWidth, fitHeight};
        frame->resizeView(this, &r);
    }
    // Cleared even when nothing was sent, so a correction is tried once and not repeated at each
    // tick.
    fitWidth = fitHeight = 0;
    // Tested again after resizeView, since the host may have removed the view during that call.
    if (!attachedFlag) return;
    if (processor != nullptr) processor->viewTick();
    editor.tick();
}

std::int32_t AM_VST3_ViewInterface::mapKey(std::int32_t keyCode) {
    // 128 becomes 48, the ASCII code of '0', and 145 becomes 65, the code of 'A'.
    if (keyCode >= 128) return keyCode - 80; // the key codes of the ASCII range: 128 is '0'
    // Code 7 is the space key in VST3 and is given as the ASCII space, 32. The other codes go
    // through the editor's own table.
    return keyCode == 7 ? 32 : AM_PluginEditor::mapVstKey(keyCode);
}

std::uint32_t AM_VST3_ViewInterface::mapModifiers(std::int32_t modifiers) {
    std::uint32_t m = 0;
    if (modifiers & kShiftKey) m |= 1u;
    // Control and Command end in the same bit, so Shift with either of them gives 1 + 4 = 5.
    if (modifiers & (kControlKey | kCommandKey)) m |= 4u;
    if (modifiers & kAlternateKey) m |= 8u;
    return m;
}

tresult AM_VST3_ViewInterface::onKeyDown(char16, int16 keyCode, int16 modifiers) {
    const std::int32_t key = mapKey(keyCode);
    // A key that maps to 0, or that the editor does not use, is reported as not handled, which
    // lets the host use it for its own shortcuts.
    return key != 0 && editor.handleKey(key, mapModifiers(modifiers)) ? kResultTrue : kResultFalse;
}

tresult AM_VST3_ViewInterface::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    size->left = static_cast<int32>(x);
    size->top = static_cast<int32>(y);
    size->right = static_cast<int32>(x + width);
    size->bottom = static_cast<int32>(y + height);
    return kResultOk;
}

tresult AM_VST3_ViewInterface::checkSizeConstraint(ViewRect* r) {
    if (r == nullptr) return kInvalidArgument;
    if (r->right < r->left || r->bottom < r->top) return kInvalidArgument;
    // The order of the edges was checked above, so the differences cannot turn into huge unsigned
    // values here.
    auto w = static_cast<std::uint32_t>(r->right - r->left),
         h = static_cast<std::uint32_t>(r->bottom - r->top);
    if (!editor.fitScale(w, h)) return kResultOk; // no skin yet: any size
    // fitScale has changed w and h in place. The top left corner stays fixed: if 1000 by 700 at
    // 10,10 is fitted to 960 by 640, the right edge becomes 970 and the bottom edge 650.
    r->right = r->left + static_cast<int32>(w);
    r->bottom = r->top + static_cast<int32>(h);
    return kResultOk;
}

tresult AM_VST3_ViewInterface::onSize(ViewRect* r) {
    if (r == nullptr) return kInvalidArgument;
    if (r->right < r->left || r->bottom < r->top) return kInvalidArgument;
    auto w = static_cast<std::uint32_t>(r->right - r->left),
         h = static_cast<std::uint32_t>(r->bottom - r->top);
    // The size the host gave is saved, because fitScale overwrites w and h below and both are
    // needed for the comparison.
    const auto asked = std::make_pair(w, h);
    const auto sw = static_cast<std::int32_t>(w), sh = static_cast<std::int32_t>(h);
    x = static_cast<float>(r->left);
    y = static_cast<float>(r->top);
    // Any size other than the one the editor last asked for is examined here. If the editor asked
    // for 400 by 300 and a host that cannot shrink answers 800 by 600 in time, that size is
    // remembered and the editor stays at 400 by 300, also when the host repeats it later. Another
    // size, once the wait is over, clears the memory and is followed normally.
    if (sw != ownWidth || sh != ownHeight) {
        if (answerTicks > 0 && sw >= ownWidth && sh >= ownHeight) keptWidth = sw, keptHeight = sh;
        if (keptWidth > 0 && sw == keptWidth && sh == keptHeight)
            return kResultOk; // the editor keeps its size
        keptWidth = keptHeight = answerTicks = 0;
    }
    // The size painted is the step's: getSize reports it, and the frame is asked for it.
    fitWidth = fitHeight = 0;
    if (attachedFlag && editor.fitScale(w, h)) {
        // While this is set, a resizeFrame reached from scaleToFit records the new size but does
        // not ask the frame, which is already in the middle of resizing.
        hostSizing = true;
        editor.scaleToFit(asked.first, asked.second);
        hostSizing = false;
        if (asked == std::make_pair(w, h)) {
            // For 1000 by 700 fitted to 960 by 640, the timer asks the frame for 960 by 640. If
            // the host insists on 1000 by 700, it equals fitAskedFor and no new request is made,
            // so the two cannot go on resizing each other for ever.
            fitAskedFor = {0, 0}; // the frame has the size painted
        } else if (asked != fitAskedFor) {
            fitWidth = static_cast<std::int32_t>(w), fitHeight = static_cast<std::int32_t>(h);
            fitAskedFor = asked;
        }
    }
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    editor.setSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    return kResultOk;
}

tresult AM_VST3_ViewInterface::setContentScaleFactor(float factor) {
    AM_AGG_ViewMan* manager = attachedFlag ? editor.getViewMan() : nullptr;
    // The host's factor is taken only while the scale is exactly 1, so a scale already chosen is
    // not overwritten. A factor that comes before the view is attached is dropped, yet the call
    // still reports success.
    if (manager != nullptr && std::isfinite(factor) && manager->getGuiScale() == 1.0f)
        manager->setGuiScale(factor);
    return kResultOk;
}

tresult AM_VST3_ViewInterface::setFrame(IPlugFrame* f) {
    if (f == frame) return kResultOk;
    // The run loop was obtained from the old frame, so the handlers leave it before that frame is
    // released.
    unregisterFromRunLoop();
    // A frame set before attaching is only stored; attached registers with it later. If the editor
    // is already open, registration follows at once below.
    if (f != nullptr) f->addRef();
    if (frame != nullptr) frame->release();
    frame = f;
    if (attachedFlag) registerWithRunLoop();
    return kResultOk;
}

void AM_VST3_ViewInterface::resizeFrame(std::int32_t w, std::int32_t h) {
    if (frame == nullptr) return;
    if (!hostSizing) {
        // The host's size before this request: the one a host that cannot shrink answers with.
        const std::int32_t oldWidth = keptWidth > 0 ? keptWidth : static_cast<std::int32_t>(width);
        const std::int32_t oldHeight = keptWidth > 0 ? keptHeight : static_cast<std::int32_t>(height);
        // Smaller means that neither side grows and at least one shrinks: 800 by 600 to 400 by 300
        // counts, 800 by 600 to 700 by 650 does not. Only then is a refusal expected and the old
        // size kept for onSize to recognise.
        const bool smaller = w <= oldWidth && h <= oldHeight && (w != oldWidth || h != oldHeight);
        keptWidth = smaller ? oldWidth : 0;
        keptHeight = smaller ? oldHeight : 0;
        answerTicks = smaller ? kAnswerTicks : 0;
        // All of this is stored before resizeView, because the host may call onSize from inside
        // that call and onSize compares against these values.
        ownWidth = w, ownHeight = h;
        ViewRect r{0, 0, w, h};
        frame->resizeView(this, &r);
    }
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    editor.setSize(w, h);
}

void AM_VST3_ViewInterface::setWindowSize(std::int32_t w, std::int32_t h) {
    resizeFrame(w, h);
}

void AM_VST3_ViewInterface::extern_setParameter(std::int32_t index, const void* value, bool automatable) {
    if (attachedFlag) AM_Base_View_Interface::extern_setParameter(index, value, automatable);
}

void AM_VST3_ViewInterface::hostEdit(const ParameterInfo& info, float value) {
    // The handler is fetched from the processor for each edit and may be null, in which case the
    // host is not told. The host knows the parameter by its published index and expects a
    // normalised value.
    Vst::IComponentHandler* handler = processor ? processor->getComponentHandler() : nullptr;
    if (handler == nullptr) return;
    handler->performEdit(static_cast<Vst::ParamID>(info.publishedIndex), normalize(info, value));
}

void AM_VST3_ViewInterface::touchParameter(std::int32_t id, bool begin) {
    const ParameterInfo* info = getParameterInfo(id, false);
    Vst::IComponentHandler* handler = processor ? processor->getComponentHandler() : nullptr;
    // Only automatable parameters are announced. Each beginEdit needs its endEdit, so the caller
    // must pair a true with a later false for the same id.
    if (!info || !(info->flags & AM_ParamFlag::kAutomatable) || handler == nullptr) return;
    const auto published = static_cast<Vst::ParamID>(info->publishedIndex);
    if (begin)
        handler->beginEdit(published);
    else
        handler->endEdit(published);
}

void AM_VST3_ViewInterface::presetLoadedInEditor(const char* name) {
    if (processor != nullptr && name != nullptr) processor->presetLoadedInEditor(name);
}

void AM_VST3_ViewInterface::setStateInfo(const char* text, std::uint32_t bytes, const char* listName) {
    AM_printMessage("AM_VST3_ViewInterface::setStateInfo called! inModuleName %s", listName ? listName : "");
    AM_Base_View_Interface::setStateInfo(text, bytes, listName);
    // Every control the state may have moved, except read-only, hidden, display-only and internal
    // ones, and the page: a loaded sound keeps the page the user is on.
    const std::int32_t n = getNumParametersDefault();
    // The flag is tested in each round, so the loop ends as soon as the view is removed.
    // Parameters without a value are passed over.
    for (std::int32_t i = 0; i < n && attachedFlag; ++i) {
        const ParameterInfo* info = getParameterInfo(i, false);
        if (!info || info->kind() == AM_ParamKind::kMeter || i == pageId) continue;
        if (info->flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kInternal))
            continue;
        if (const void* v = getParameterValue(i)) extern_setParameter(i, v, false);
    }
}

// ---------------------------------------------------------------- the host's context menu

void AM_VST3_ViewInterface::releaseHostMenu() {
    if (hostMenu != nullptr) hostMenu->release();
    hostMenu = nullptr;
}

std::vector<AM_View_Interface::HostMenuItem> AM_VST3_ViewInterface::getHostMenuItems(std::int32_t id) {
    // One menu is held at a time: asking for another parameter's menu drops the earlier one, even
    // if no items come of it.
    releaseHostMenu();
    std::vector<HostMenuItem> items;
    const ParameterInfo* info = getParameterInfo(id, false);
    Vst::IComponentHandler* handler = processor ? processor->getComponentHandler() : nullptr;
    if (!info || !(info->flags & AM_ParamFlag::kAutomatable) || handler == nullptr) return items;
    Vst::IComponentHandler3* menus = nullptr;
    if (handler->queryInterface(Vst::IComponentHandler3::iid.bytes, reinterpret_cast<void**>(&menus)) !=
            kResultOk ||
        menus == nullptr)
        return items;
    const auto published = static_cast<Vst::ParamID>(info->publishedIndex);
    // The menu is kept after this method returns, because runHostMenuItem looks the chosen item up
    // in it again. It is held until an item runs, another menu is asked for or the view is
    // removed.
    hostMenu = menus->createContextMenu(static_cast<IPlugView*>(this), &published);
    menus->release();
    if (hostMenu == nullptr) return items;
    const int32 count = hostMenu->getItemCount();
    for (int32 i = 0; i < count && i < 256; ++i) {
        Vst::IContextMenuItem item{};
        Vst::IContextMenuTarget* target = nullptr;
        HostMenuItem shown;
        // The position in the list is the index that runHostMenuItem expects. An item the host
        // fails to describe therefore stays in as an empty, disabled entry; leaving out item 2
        // would make a click on item 3 run the wrong one.
        if (hostMenu->getItem(i, item, &target) == kResultOk) {
            shown.text = AM_VST3_Text::toUtf8(item.name, 128);
            shown.separator = (item.flags & Vst::IContextMenuItem::kIsSeparator) != 0;
            shown.disabled = (item.flags & Vst::IContextMenuItem::kIsDisabled) != 0;
            shown.checked = (item.flags & Vst::IContextMenuItem::kIsChecked) != 0;
        } else {
            shown.disabled = true; // keeps the numbering of the host's items
        }
        items.push_back(std::move(shown));
    }
    return items;
}

bool AM_VST3_ViewInterface::runHostMenuItem(std::int32_t n) {
    // An index out of range leaves the menu in place, so a valid one can still follow.
    if (hostMenu == nullptr || n < 0 || n >= hostMenu->getItemCount()) return false;
    Vst::IContextMenuItem item{};
    Vst::IContextMenuTarget* target = nullptr;
    const bool found = hostMenu->getItem(n, item, &target) == kResultOk && target != nullptr;
    if (found) target->executeMenuItem(item.tag);
    // One choice uses the menu up, found or not, and a second call returns false. If the item's
    // action already removed the view, the pointer is null by now and this does nothing.
    releaseHostMenu();
    return found;
}
