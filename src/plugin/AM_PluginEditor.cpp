// The editor each format opens in its host's window: the view manager, the skin from the data folder,
// the native child window, sizing steps, file choosers, source menus, the timer tick and events.
#include "plugin/AM_PluginEditor.h"

#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ModulationMenu.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_ProductRecord.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_View_Interface.h"
#include "layout/AM_View_PreferencesMenu.h"
#include "params/ParameterInfo.h"
#include "platform/AM_DesktopDialogs.h"
#include "platform/AM_WindowsWindow.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {
// Runs one plug-in editor inside a host's window: open() builds a view manager over the format's
// view interface, hands it the skin folders and has it make the window, and close() takes both
// apart again. In between, the host's sizes, keys, ticks and presets are passed on to the manager
// or its window, and calls that need one do nothing without it or answer with a fallback. Offered
// sizes are matched to fixed scale steps by one shared search. A process-wide count follows the
// living managers without a lock, so it relies on the GUI thread alone using it.
std::int32_t openEditors = 0;

constexpr std::int32_t kScaleSteps = 14;

// A side at a step as the manager sizes its window: floor of the float product.
std::uint32_t scaledLength(std::int32_t step, std::uint32_t length) {
    return static_cast<std::uint32_t>(
        std::floor(AM_ViewMan::scaleOfEntry(step) * static_cast<float>(length)));
}

// The largest step whose size (as the manager sizes its window) fits in width x height; 0 when none.
std::int32_t stepFitting(std::uint32_t baseWidth, std::uint32_t baseHeight, std::uint32_t width,
                         std::uint32_t height) {
    // Later steps are larger, so the last hit is the best one. With a base of 1220 x 720 and an
    // offer of 1300 x 800, step 3 (scale 1.0) fits and step 4 (1.1) would need a width of about
    // 1342, so the result is 3. Step 0 also stands for "none fits", so the size chosen can exceed
    // the offer.
    std::int32_t best = 0;
    for (std::int32_t i = 0; i < kScaleSteps; ++i) {
        if (scaledLength(i, baseWidth) <= width && scaledLength(i, baseHeight) <= height) best = i;
    }
    return best;
}

} // namespace

std::int32_t AM_PluginEditor::openCount() {
    return openEditors;
}

AM_PluginEditor::AM_PluginEditor() = default;

AM_PluginEditor::~AM_PluginEditor() {
    close();
}

void AM_PluginEditor::setHostThreadPool(bool on) {
    if (!manager) return;
    // A lambda cannot name itself, so it receives itself as self to recurse. A null node ends the
    // walk, which covers the descendants of the top view but not that view itself.
    const auto visit = [on](auto& self, AM_Tree* node) -> void {
        for (AM_Tree* at = node ? node->getFirstChild() : nullptr; at; at = at->getNextSibling()) {
            if (auto* page = dynamic_cast<AM_View_PreferencesMenu*>(at)) {
                page->setHostThreadPool(on);
                page->rebuildGroups();
            }
            // Descending only after rebuildGroups() makes the walk read the page's children as the
            // rebuild left them.
            self(self, at);
        }
    };
    visit(visit, manager->getTopView());
}

bool AM_PluginEditor::open(AM_View_Interface& vi, const AM_ProductRecord& product, AM_WindowHandle parent,
                           void* owner) {
    // Without this, a second open() would replace a living manager without the ordered teardown
    // and count it twice.
    close();
    // The desktop's file choosers for "Install Soundset..." and the other pickers.
    AM_DesktopDialogs::installIfNone();
    manager = std::make_unique<AM_AGG_ViewMan>(&vi, parent, owner);
    // Counted as soon as the manager exists, not when the window does: close() takes one off per
    // manager, so the count balances even after openWindow() fails.
    ++openEditors;
    AM_ViewPluginDescription description;
    description.product = product;
    description.instanceKey = product.product;
    // The jacks' and displays' source menus.
    AM_registerNameTableEntry("ModulationMenu", description.instanceKey.c_str(), &Korvane_modulationMenu());
    description.productVersion = static_cast<std::uint32_t>(Korvane_AudioMan::kVersion);
    description.pluginTitle = "Init";
    const bool skinEditing = isSkinEditingRequested(product.component);
    description.skinTools = skinEditing;
    manager->setPluginDescription(description);
    manager->setSkinEditing(skinEditing);
    // Only an existing data folder: an editor never creates the product's folders.
    if (auto data =
            SFindDirectory(0, 0, product.maker, product.component, product.product, kAM_FolderMustExist)) {
        manager->setPath(AM_ViewMan::kPathScripts, (*data / "Scripts").string().c_str());
        manager->setPath(AM_ViewMan::kPathImages, (*data / "Images").string().c_str());
        manager->setPath(AM_ViewMan::kPathFonts, (*data / "Fonts").string().c_str());
        // The skin's own font ("Vera.ttf" there) is the text's fallback when the user has none installed.
        AM_AGG_Context::setFontFolder(*data / "Fonts");
    } else {
        AM_printMessage("AM_PluginEditor::open: no data folder for %s, the editor has no skin",
                        product.component.c_str());
    }
    // The default size goes in and initialize() may change it through rect, so the stored size is
    // read from rect afterwards, rounded and at least 1 a side.
    AM_Rect rect{0.0f, 0.0f, static_cast<float>(kDefaultWidth), static_cast<float>(kDefaultHeight)};
    manager->initialize(rect);
    width = std::max(1, static_cast<std::int32_t>(std::lround(rect.width)));
    height = std::max(1, static_cast<std::int32_t>(std::lround(rect.height)));
    if (!manager->openWindow()) return false;
    manager->getWindow()->useHostTimer();
    return true;
}

void AM_PluginEditor::close() {
    if (!manager) return;
    // The window goes while its manager is still whole, and the view interface must be fetched
    // before reset() destroys the manager. The early return above lets the destructor call close()
    // again without lowering the count twice.
    manager->closeWindow();
    if (AM_View_Interface* vi = manager->getViewInterface()) vi->clearPresetLists();
    manager->beforeDelete();
    manager.reset();
    --openEditors;
}

bool AM_PluginEditor::isOpen() const {
    // Judged by the window, not the manager, which stays after an open() that failed to make one.
    return getWindow() != nullptr;
}

AM_WindowsWindow* AM_PluginEditor::getWindow() const {
    return manager ? manager->getWindow() : nullptr;
}

AM_WindowHandle AM_PluginEditor::getHandle() const {
    AM_WindowsWindow* w = getWindow();
    return w ? w->getHandle() : nullptr;
}

std::uint32_t AM_PluginEditor::getTickInterval() const {
    AM_WindowsWindow* w = getWindow();
    // 40 ms stands in when there is no window or its interval is 0, so a host timer never gets a
    // zero period.
    return w && w->getTimerInterval() > 0 ? w->getTimerInterval() : 40;
}

bool AM_PluginEditor::baseSize(std::uint32_t& w, std::uint32_t& h) const {
    if (!manager || !manager->getTopView()) return false;
    const AM_Rect base = manager->getRootBounds();
    // Written as a negated "at least 1" so that a NaN side is refused too.
    if (!(base.width >= 1.0f && base.height >= 1.0f)) return false;
    w = static_cast<std::uint32_t>(std::lround(base.width));
    h = static_cast<std::uint32_t>(std::lround(base.height));
    return true;
}

bool AM_PluginEditor::fitScale(std::uint32_t& w, std::uint32_t& h) const {
    std::uint32_t baseWidth = 0, baseHeight = 0;
    if (!baseSize(baseWidth, baseHeight)) return false;
    // The offer is read here before w and h are overwritten. A size already fitted comes back
    // unchanged, because the search and the result use the same rounding.
    const std::int32_t step = stepFitting(baseWidth, baseHeight, w, h);
    w = scaledLength(step, baseWidth);
    h = scaledLength(step, baseHeight);
    return true;
}

bool AM_PluginEditor::scaleToFit(std::uint32_t w, std::uint32_t h) {
    std::uint32_t baseWidth = 0, baseHeight = 0;
    if (!baseSize(baseWidth, baseHeight)) return false;
    const std::int32_t step = stepFitting(baseWidth, baseHeight, w, h);
    const float scale = AM_ViewMan::scaleOfEntry(step);
    // A step already in effect counts as success but skips applyUserScale(), so a host repeating a
    // size causes no further change.
    if (scale == manager->getGuiScale()) return true;
    manager->applyUserScale(step);
    return true;
}

bool AM_PluginEditor::setSize(std::int32_t w, std::int32_t h, bool growParents) {
    AM_WindowsWindow* window = getWindow();
    if (!window || w <= 0 || h <= 0) return false;
    width = w, height = h;
    if (growParents)
        window->setSize(w, h);
    else
        window->resize(w, h);
    return true;
}

bool AM_PluginEditor::isSkinEditingRequested(const std::string& component) {
    // Only the exact value "1" decides here; any other value, even "0", falls through to the user
    // setting and does not switch it off.
    if (const char* env = std::getenv("KORVANE_SKIN_EDIT"); env && std::string_view(env) == "1") return true;
    const std::optional<std::string> setting = AM_readRegistryString(
        win32::SettingsRoot::CurrentUser, kAM_SettingsKeyPrefix + component, "SkinEditing");
    return setting && *setting == "1";
}

std::int32_t AM_PluginEditor::mapVstKey(std::int32_t virtualKey) {
    switch (virtualKey) {
    case 4:
        return 13;
    case 6:
        return 27;
    // The VST order is left, up, right, down, the GUI's is left, right, up, down, hence 12 gives
    // 30 and 13 gives 29.
    case 11:
        return 28;
    case 12:
        return 30;
    case 13:
        return 29;
    case 14:
        return 31;
    case 15:
        return 11; // Page Up
    case 16:
        return 12; // Page Down
    case 40:
        return 'g';
    case 41:
        return 'c';
    case 42:
        return 's';
    case 43:
        return 'i';
    case 44:
        return 'h';
    default:
        return 0;
    }
}

bool AM_PluginEditor::handleKey(std::int32_t key, std::uint32_t modifiers) {
    return manager && manager->handleKeyEvent(key, modifiers);
}

void AM_PluginEditor::tick() {
    if (AM_WindowsWindow* w = getWindow()) w->hostTick();
}

int AM_PluginEditor::pumpEvents() {
    return AM_WindowsWindow::pumpEvents();
}

int AM_PluginEditor::connectionFd() {
    return AM_WindowsWindow::connectionFd();
}

void AM_PluginEditor::showHostPreset(AM_View_Interface& viewInterface) {
    if (!manager) return;
    viewInterface.presentPresetChanged();
    manager->requestFullRefresh();
    manager->announcePresetPath();
}
