#include "plugin/AM_PluginEditor.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_ProductRecord.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_WindowsWindow.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {
std::int32_t openEditors = 0;
}

std::int32_t AM_PluginEditor::openCount() { return openEditors; }

AM_PluginEditor::AM_PluginEditor() = default;

AM_PluginEditor::~AM_PluginEditor() { close(); }

bool AM_PluginEditor::open(AM_View_Interface& vi, const AM_ProductRecord& product, AM_WindowHandle parent, void* owner) {
    close();
    manager = std::make_unique<AM_AGG_ViewMan>(&vi, parent, owner);
    ++openEditors;
    AM_ViewPluginDescription description;
    description.product = product;
    description.instanceKey = product.product;
    description.productVersion = static_cast<std::uint32_t>(Korvane_AudioMan::kVersion);
    const bool skinEditing = isSkinEditingRequested(product.component);
    description.skinTools = skinEditing;
    manager->setPluginDescription(description);
    manager->setSkinEditing(skinEditing);
    // Only an existing data folder: an editor never creates the product's folders.
    if (auto data = SFindDirectory(0, 0, product.maker, product.component, product.product, kAM_FolderMustExist)) {
        manager->setPath(AM_ViewMan::kPathScripts, (*data / "Scripts").string().c_str());
        manager->setPath(AM_ViewMan::kPathImages, (*data / "Images").string().c_str());
        manager->setPath(AM_ViewMan::kPathFonts, (*data / "Fonts").string().c_str());
        // The skin's own font ("Vera.ttf" there) is the text's fallback when the user has none installed.
        AM_AGG_Context::setFontFolder(*data / "Fonts");
    } else {
        AM_printMessage("AM_PluginEditor::open: no data folder for %s, the editor has no skin", product.component.c_str());
    }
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
    manager->closeWindow();
    if (AM_View_Interface* vi = manager->getViewInterface()) vi->clearPresetLists();
    manager->beforeDelete();
    manager.reset();
    --openEditors;
}

bool AM_PluginEditor::isOpen() const { return getWindow() != nullptr; }

AM_WindowsWindow* AM_PluginEditor::getWindow() const { return manager ? manager->getWindow() : nullptr; }

AM_WindowHandle AM_PluginEditor::getHandle() const {
    AM_WindowsWindow* w = getWindow();
    return w ? w->getHandle() : nullptr;
}

std::uint32_t AM_PluginEditor::getTickInterval() const {
    AM_WindowsWindow* w = getWindow();
    return w && w->getTimerInterval() > 0 ? w->getTimerInterval() : 40;
}

bool AM_PluginEditor::setSize(std::int32_t w, std::int32_t h, bool growParents) {
    AM_WindowsWindow* window = getWindow();
    if (!window || w <= 0 || h <= 0) return false;
    width = w, height = h;
    if (growParents) window->setSize(w, h);
    else window->resize(w, h);
    return true;
}

bool AM_PluginEditor::isSkinEditingRequested(const std::string& component) {
    if (const char* env = std::getenv("KORVANE_SKIN_EDIT"); env && std::string_view(env) == "1") return true;
    const std::optional<std::string> setting =
        AM_readRegistryString(win32::SettingsRoot::CurrentUser, kAM_SettingsKeyPrefix + component, "SkinEditing");
    return setting && *setting == "1";
}

std::int32_t AM_PluginEditor::mapVstKey(std::int32_t virtualKey) {
    switch (virtualKey) {
    case 4: return 13;
    case 6: return 27;
    case 11: return 28;
    case 12: return 30;
    case 13: return 29;
    case 14: return 31;
    case 40: return 'g';
    case 41: return 'c';
    case 42: return 's';
    case 43: return 'i';
    case 44: return 'h';
    default: return 0;
    }
}

bool AM_PluginEditor::handleKey(std::int32_t key, std::uint32_t modifiers) {
    return manager && manager->handleKeyEvent(key, modifiers);
}

void AM_PluginEditor::tick() {
    if (AM_WindowsWindow* w = getWindow()) w->hostTick();
}

void AM_PluginEditor::pumpEvents() { AM_WindowsWindow::pumpEvents(); }

int AM_PluginEditor::connectionFd() { return AM_WindowsWindow::connectionFd(); }
