// The CLAP GUI extension on X11: the editor is made under an unmapped hidden window, moves into
// the host's window at set_parent, and runs from the host's timer (at the window's rate) and the
// host's watch of the X connection, since a Linux host delivers no window messages to plug-ins.
#include "plugin/clap/AM_CLAP_Plugin.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_AGG_ViewMan.h"
#include "platform/AM_HiddenWindow.h"
#include "platform/AM_WindowsWindow.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_View_Interface.h"

#include <cstring>

// Runs the editor's life for the host: guiCreate builds it in a hidden window, guiSetParent moves
// it into the host's window, and guiDestroy takes it down. Optional host extensions are looked up
// in guiCreate and kept as pointers, null meaning the host lacks them, so later methods test a
// pointer before calling. Between creation and destruction a host timer and a registered file
// descriptor drive the editor. Sizes flow both ways: guiSetSize brings the host's wish in,
// resizeEditorWindow takes the editor's wish out, and the hostSizing flag keeps the two from
// answering each other.
bool AM_CLAP_Plugin::guiIsApiSupported(const char* api, bool floating) const {
    return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating;
}

bool AM_CLAP_Plugin::guiCreate(const char* api, bool floating) {
    if (!guiIsApiSupported(api, floating)) return false;
    // A second create without a destroy between starts from nothing, with the old timer and
    // descriptor registrations given back first.
    guiDestroy();
    if (hostGui == nullptr) {
        hostGui = static_cast<const clap_host_gui_t*>(hostExtension(CLAP_EXT_GUI));
        // An extension that lacks a function used here is treated as absent, which lets the other
        // methods check just the pointer.
        if (hostGui != nullptr && hostGui->request_resize == nullptr) hostGui = nullptr;
        hostFd = static_cast<const clap_host_posix_fd_support_t*>(hostExtension(CLAP_EXT_POSIX_FD_SUPPORT));
        if (hostFd != nullptr && (hostFd->register_fd == nullptr || hostFd->unregister_fd == nullptr))
            hostFd = nullptr;
        hostMenu = static_cast<const clap_host_context_menu_t*>(hostExtension(CLAP_EXT_CONTEXT_MENU));
        // Hosts that know the context menu under its compatibility id are asked a second time with
        // that id.
        if (hostMenu == nullptr)
            hostMenu =
                static_cast<const clap_host_context_menu_t*>(hostExtension(CLAP_EXT_CONTEXT_MENU_COMPAT));
        if (hostMenu != nullptr && (hostMenu->populate == nullptr || hostMenu->perform == nullptr))
            hostMenu = nullptr;
    }
    hiddenWindow = std::make_unique<AM_HiddenWindow>(static_cast<std::int32_t>(kEditorWidth),
                                                     static_cast<std::int32_t>(kEditorHeight));
    if (hiddenWindow->getHandle() == nullptr) {
        AM_printMessage("%s", "Registering temporary window class failed!");
        hiddenWindow.reset();
        return false;
    }
    // The view interface must exist before the editor opens, because open receives a reference to
    // it; guiDestroy releases them in the opposite order.
    viewInterface = std::make_unique<AM_CLAP_View_Interface>(*this);
    editor = std::make_unique<AM_PluginEditor>();
    if (!editor->open(*viewInterface, engine->getPluginInfo(), hiddenWindow->getHandle(), this)) {
        AM_printMessage("%s", "AM_CLAP_Plugin::guiCreate: the editor window could not be made");
        // Cleans up the half-built state; stopGuiDelivery inside it finds nothing registered and
        // just resets its fields.
        guiDestroy();
        return false;
    }
    editor->setHostThreadPool(engine->hasThreadPoolRequest());
    viewInterface->presentPresetChanged();
    // Comes last because the timer needs the open editor's tick interval.
    startGuiDelivery();
    return true;
}

void AM_CLAP_Plugin::markStateDirty() {
    if (hostState != nullptr) hostState->mark_dirty(host);
}

void AM_CLAP_Plugin::showPresetInEditor() {
    if (!editor || !editor->getViewMan() || !viewInterface) return;
    viewInterface->presentPresetChanged();
    viewInterface->nativePresetChanged();
}

bool AM_CLAP_Plugin::guiSetParent(const clap_window_t* window) {
    // The x11 member belongs to a union in clap_window_t, so it is read after the api string has
    // matched.
    if (!editor || !editor->isOpen() || window == nullptr || window->api == nullptr ||
        std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;
    const auto parent = reinterpret_cast<AM_WindowHandle>(static_cast<std::uintptr_t>(window->x11));
    AM_WindowsWindow* w = editor->getWindow();
    // On refusal the hidden window is kept, so the editor still has a parent and the host may try
    // another window.
    if (!w->moveToParent(parent)) {
        AM_printMessage("AM_CLAP_Plugin::guiSetParent: window 0x%lx refused the editor", window->x11);
        return false;
    }
    editor->getViewMan()->setParentWindow(parent);
    // Raising and focusing are niceties: a failure is logged, and the call still succeeds because
    // the editor is already in place.
    if (!w->raise()) AM_printMessage("%s", "Failed bringing window on top!");
    if (!w->takeFocus()) AM_printMessage("%s", "Failed setting focus to window!");
    // Released after the move, since destroying an X window also destroys the children still
    // inside it.
    hiddenWindow.reset();
    return true;
}

void AM_CLAP_Plugin::guiDestroy() {
    stopGuiDelivery();
    editor.reset(); // the window, then the manager
    viewInterface.reset();
    hiddenWindow.reset();
}

// A scale of exactly 1.0 counts as no choice by the user. The answer is true even without an
// editor or when the host's value is passed over.
bool AM_CLAP_Plugin::guiSetScale(double scale) {
    AM_AGG_ViewMan* manager = editor ? editor->getViewMan() : nullptr;
    // The user's own choice of scale wins over the host's.
    if (manager != nullptr && manager->getGuiScale() == 1.0f) manager->setGuiScale(static_cast<float>(scale));
    return true;
}

bool AM_CLAP_Plugin::guiGetSize(std::uint32_t* width, std::uint32_t* height) {
    if (width == nullptr || height == nullptr) return false;
    // The signs are tested before the casts: -1 would otherwise reach the host as 4294967295.
    if (editor && editor->isOpen() && editor->getWidth() >= 0 && editor->getHeight() >= 0) {
        *width = static_cast<std::uint32_t>(editor->getWidth());
        *height = static_cast<std::uint32_t>(editor->getHeight());
    } else {
        *width = kEditorWidth;
        *height = kEditorHeight;
    }
    return true;
}

// The editor is resizable when it can name a base size; the numbers themselves are not needed
// here.
bool AM_CLAP_Plugin::guiCanResize() const {
    std::uint32_t w = 0, h = 0;
    return editor && editor->baseSize(w, h);
}

// Allows both directions but with a fixed aspect ratio, given by the base size: a base of 800 by
// 600 makes the host keep 4:3.
bool AM_CLAP_Plugin::guiResizeHints(clap_gui_resize_hints_t* hints) const {
    std::uint32_t w = 0, h = 0;
    if (hints == nullptr || !editor || !editor->baseSize(w, h)) return false;
    *hints = clap_gui_resize_hints_t{true, true, true, w, h};
    return true;
}

bool AM_CLAP_Plugin::guiAdjustSize(std::uint32_t* width, std::uint32_t* height) const {
    if (width == nullptr || height == nullptr || !editor) return false;
    return editor->fitScale(*width, *height);
}

bool AM_CLAP_Plugin::guiSetSize(std::uint32_t width, std::uint32_t height) {
    if (!editor) return false;
    // fitScale overwrites its arguments, so copies go in and the host's original numbers stay
    // available for scaleToFit and for the branch without a skin.
    std::uint32_t w = width, h = height;
    if (!editor->fitScale(w, h)) // no skin: the window as asked
        return editor->setSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    // While this is set, resizeEditorWindow applies a size without calling request_resize, so the
    // host is not asked about a resize it is itself making.
    hostSizing = true;
    editor->scaleToFit(width, height);
    hostSizing = false;
    return editor->setSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
}

void AM_CLAP_Plugin::resizeEditorWindow(std::int32_t width, std::int32_t height) {
    if (!editor || width < 0 || height < 0) return;
    // A smaller picture would leave the old one in the window's rest: it shrinks whatever the host says.
    const bool shrinks = width <= editor->getWidth() && height <= editor->getHeight();
    // Growth needs the host's consent. From 800 by 600, a refused 1000 by 750 leaves the window
    // alone, while a refused 600 by 450 is still applied; 900 by 500 does not count as shrinking,
    // because one side grows. Without a host GUI extension, or inside guiSetSize, the size is
    // applied directly.
    if (!hostSizing && hasHostGui() && !requestGuiResize(width, height) && !shrinks) return;
    editor->setSize(width, height);
}

bool AM_CLAP_Plugin::guiShow() {
    // Without the host's timer the editor is drawn once here.
    if (editor && !guiTimerRegistered) editor->tick();
    return true;
}

AM_WindowHandle AM_CLAP_Plugin::editorWindowHandle() const {
    return editor ? editor->getHandle() : nullptr;
}

// Needs an existing editor. Either registration may fail without failing guiCreate; the fields
// record what succeeded, so that stopGuiDelivery undoes exactly that.
void AM_CLAP_Plugin::startGuiDelivery() {
    if (hostTimerSupport != nullptr) {
        clap_id id = CLAP_INVALID_ID;
        guiTimerRegistered = hostTimerSupport->register_timer(host, editor->getTickInterval(), &id);
        guiTimerId = guiTimerRegistered ? id : CLAP_INVALID_ID;
    }
    const int fd = AM_PluginEditor::connectionFd();
    if (hostFd != nullptr && fd >= 0 &&
        hostFd->register_fd(host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
        registeredFd = fd;
}

// Can be called repeatedly: the fields return to their unregistered values, so a second call
// reaches the host for nothing.
void AM_CLAP_Plugin::stopGuiDelivery() {
    if (guiTimerRegistered && hostTimerSupport != nullptr)
        hostTimerSupport->unregister_timer(host, guiTimerId);
    guiTimerRegistered = false;
    guiTimerId = CLAP_INVALID_ID;
    if (registeredFd >= 0 && hostFd != nullptr) hostFd->unregister_fd(host, registeredFd);
    registeredFd = -1;
}

bool AM_CLAP_Plugin::populateHostMenu(clap_id param, const clap_context_menu_builder_t* builder) const {
    if (hostMenu == nullptr || builder == nullptr) return false;
    const clap_context_menu_target_t target{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, param};
    return hostMenu->populate(host, &target, builder);
}

bool AM_CLAP_Plugin::performHostMenu(clap_id param, clap_id action) const {
    if (hostMenu == nullptr) return false;
    const clap_context_menu_target_t target{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, param};
    return hostMenu->perform(host, &target, action);
}

// Descriptors other than the one registered by startGuiDelivery are ignored.
void AM_CLAP_Plugin::onFd(int fd, std::uint32_t) {
    if (fd == registeredFd) AM_PluginEditor::pumpEvents();
}

// Asks the host to call paramsFlush, which lets waiting edits travel while no block is being
// processed.
void AM_CLAP_Plugin::requestParamsFlush() const {
    if (hostParams != nullptr) hostParams->request_flush(host);
}

bool AM_CLAP_Plugin::requestGuiResize(std::int32_t width, std::int32_t height) const {
    // False also covers a missing extension and negative sizes, which would turn into huge
    // unsigned ones.
    if (hostGui == nullptr || width < 0 || height < 0) return false;
    return hostGui->request_resize(host, static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height));
}

// Tells the host that its cached values are stale, without announcing any change to names, ranges
// or flags.
void AM_CLAP_Plugin::rescanParamValues() const {
    if (hostParams != nullptr) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}
