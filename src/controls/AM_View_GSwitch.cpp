// The graphics switch: a menu to choose the loaded skin (or make it the default), the window size,
// text antialiasing and gamma, through the core's file and scale parameters.
#include "controls/AM_View_GSwitch.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const int32_t kGSwitchFileTypes[] = {0x604};
const int32_t kGSwitchScaleTypes[] = {0};
const AM_ViewPortDescriptor kGSwitchPorts[2] = {{0, "File", 1, kGSwitchFileTypes},
                                                {1, "Scale", 1, kGSwitchScaleTypes}};
constexpr char kGSwitchColourNames[2][32] = {"Background", "Border"};
constexpr char kGSwitchGraphicNames[1][32] = {"GSwitchBackground"};
constexpr uint32_t kGSwitchCheck = 0x20000u, kGSwitchChecked = 0x60000u, kGSwitchSeparator = 0x80000u;
// The kind sits in the low 16 bits of a menu item and tells handleEditCommand which group was
// picked; the upper 16 bits carry the index within that group.
constexpr uint32_t kGSwitchKindSize = 5, kGSwitchKindSkin = 27, kGSwitchKindAntialias = 0x22,
                   kGSwitchKindGamma = 0x23, kGSwitchKindControl = 0x10;
// Shares the skin kind with the real skin indices, so it must stay above any index in the list of
// alternatives.
constexpr uint32_t kGSwitchMakeDefault = 999;
const char* const kGSwitchGammaNames[5] = {"brighter", "bright", "neutral", "dark", "darker"};

// Through the port when it is bound, else straight to the core parameter of that name.
void gswitchSetCore(AM_ViewControl& control, AM_ViewPort& port, int n, const char* parameterName,
                    const void* value) {
    // A bound port takes the value through the control, so the parameter is not looked up by name.
    if (port.parameter) {
        control.setPortValueFromNormalized(n, value);
        return;
    }
    // With no interface, or no core parameter of that name, the value is dropped without a
    // message.
    AM_View_Interface* vi = control.getViewInterface();
    if (const ParameterInfo* info = vi ? vi->findParameterByName("PCore", parameterName) : nullptr)
        vi->view_setParameter(static_cast<int32_t>(info->ParamID), value);
}

// Size item 4, for example, becomes 4 << 16 | 5 = 262149, which handleEditCommand splits back into
// 4 and 5. The kind must fit in 16 bits.
uint32_t gswitchItem(uint32_t index, uint32_t kind) {
    return index << 16 | kind;
}

// Entries with theme 0 match by file name alone, whatever folder the loaded script came from; the
// others need the whole path to be equal.
bool gswitchSameSkin(const AM_ViewAlternative& entry, const std::string& loaded) {
    const std::filesystem::path path(loaded);
    if (entry.theme == 0) return entry.path.filename() == path.filename();
    return entry.path == path;
}

} // namespace

// Binds its own ports by parameter name once they have been set up. If the interface or a
// parameter is not found, that port stays unbound and gswitchSetCore falls back to the lookup by
// name.
AM_View_GSwitch::AM_View_GSwitch(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 2, kGSwitchPorts, 0, nullptr, 2, kGSwitchColourNames, 1, kGSwitchGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_GSwitch>);
    setInstanceName(kTypeName);
    if (AM_View_Interface* vi = getViewInterface()) {
        if (const ParameterInfo* file = vi->findParameterByName("PCore", "GFile"))
            connectParameterPort(0, file);
        if (const ParameterInfo* scale = vi->findParameterByName("PCore", "GScale"))
            connectParameterPort(1, scale);
    }
}

// Builds the menu anew on each press, so the ticks show the state of that moment. Nothing is
// applied here; the chosen item comes back through handleEditCommand.
bool AM_View_GSwitch::mouseDown(float x, float y, uint32_t) {
    auto* vm = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!vm) return false;
    const int32_t menu = vm->createMainMenu(this, x, y, 0);
    int32_t skins = 0;
    for (int32_t k = 0; k < vm->getAlternatives().count(); ++k) {
        const AM_ViewAlternative* entry = vm->getAlternative(k);
        if (!entry) continue;
        const bool loaded = gswitchSameSkin(*entry, vm->getLoadedScriptPath());
        // The item carries k itself, not the count of entries shown, because handleEditCommand
        // passes it to getAlternative. Skipped null entries therefore do not shift the numbering.
        vm->addMenuItem(menu, gswitchItem(static_cast<uint32_t>(k), kGSwitchKindSkin), entry->name.c_str(),
                        nullptr, loaded ? kGSwitchChecked : kGSwitchCheck);
        ++skins;
    }
    // Without a skin in the list, "make default" and its separators are left out.
    if (skins > 0) {
        vm->addMenuItem(menu, 0, "", nullptr, kGSwitchSeparator);
        vm->addMenuItem(menu, gswitchItem(kGSwitchMakeDefault, kGSwitchKindSkin), "make default", nullptr, 0);
        vm->addMenuItem(menu, 0, "", nullptr, kGSwitchSeparator);
    }
    AM_Tree* rootTree = vm->getRootControl();
    auto* root = dynamic_cast<AM_ViewControl*>(rootTree);
    // The titles show the root's size times the factor. A root of 800 x 600 at item 9, factor 1.5,
    // reads "150% - 1200 x 900"; with no root control the size reads 0 x 0.
    const float w = root ? root->getBounds().width : 0.0f, h = root ? root->getBounds().height : 0.0f;
    for (int32_t k = 1; k <= kSizeCount; ++k) {
        const float f = sizeFactor(k);
        char title[64];
        // The percentage is rounded, since a tenth held as a float may fall just below its value
        // and truncation would then print one percent too little.
        std::snprintf(title, sizeof title, "%d%% - %d x %d", static_cast<int>(std::lround(f * 100.0f)),
                      static_cast<int>(w * f), static_cast<int>(h * f));
        // Tenths are not exact in binary, so the scale is compared with a tolerance. The sizes lie
        // 0.1 apart, so at most one gets the tick.
        const bool current = std::fabs(vm->getGuiScale() - f) < 0.001f;
        vm->addMenuItem(menu, gswitchItem(static_cast<uint32_t>(k), kGSwitchKindSize), title, nullptr,
                        current ? kGSwitchChecked : kGSwitchCheck);
    }
    vm->addMenuItem(menu, 0, "", nullptr, kGSwitchSeparator);
    // An unset preference counts as "YES". The toggle in handleEditCommand must read it with the
    // same arguments, or the tick and the switch would disagree.
    const char* antialiasing = vm->readTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    const bool on = antialiasing && std::strcmp(antialiasing, "YES") == 0;
    vm->addMenuItem(menu, kGSwitchKindAntialias, "Text Antialiasing", nullptr,
                    on ? kGSwitchChecked : kGSwitchCheck);
    const int32_t gamma = vm->addSubMenu(menu, "Gamma");
    // The index k is the gamma value itself, 0 for "brighter" to 4 for "darker", and is handed to
    // setGraphicsGamma unchanged.
    for (uint32_t k = 0; k < 5; ++k)
        vm->addMenuItem(gamma, gswitchItem(k, kGSwitchKindGamma), kGSwitchGammaNames[k], nullptr,
                        static_cast<int32_t>(k) == vm->getGraphicsGamma() ? kGSwitchChecked : kGSwitchCheck);
    vm->showPopupMenu();
    return true;
}

// Mode 0 holds the choices from the menu that mouseDown builds, and kEditMenuContext those from
// the edit menu. Whatever is not recognised goes to the base.
bool AM_View_GSwitch::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* pointer) {
    const uint32_t kind = item & 0xFFFFu, id = item >> 16;
    auto* vm = dynamic_cast<AM_ViewMan*>(viewMan);
    if (mode == 0 && chosen && vm) {
        if (kind == kGSwitchKindSize) {
            if (id < 1 || id > static_cast<uint32_t>(kSizeCount)) return false;
            // The scale parameter counts tenths away from 100%, which is item 4. Item 1 (70%)
            // stores -3, item 4 stores 0 and item 14 (200%) stores 10.
            float stored = static_cast<float>(static_cast<int32_t>(id) - 4);
            gswitchSetCore(*this, ports[1], 1, "GScale", &stored);
            vm->setGuiScale(sizeFactor(static_cast<int32_t>(id)));
            return true;
        }
        // This must be tested before the general skin branch, which would take 999 for an index
        // into the alternatives.
        if (kind == kGSwitchKindSkin && id == kGSwitchMakeDefault) {
            vm->makeDefaultTheme();
            return true;
        }
        if (kind == kGSwitchKindSkin) {
            vm->selectAlternative(static_cast<int32_t>(id));
            const AM_ViewAlternative* entry = vm->getAlternative(static_cast<int32_t>(id));
            AM_View_Interface* vi = getViewInterface();
            // The parameter is needed even when the port is unbound, because its maximum gives the
            // room for the name.
            const ParameterInfo* file = ports[0].parameter ? ports[0].parameter
                                        : vi               ? vi->findParameterByName("PCore", "GFile")
                                                           : nullptr;
            if (entry && file) {
                // The text parameter holds maxValue bytes, terminator included.
                std::string text = entry->name;
                const auto capacity = static_cast<std::size_t>(file->maxValue > 1.0f ? file->maxValue : 1.0f);
                // One byte is kept for the terminator: with a capacity of 32, a name of 40
                // characters is cut to 31. A maximum of 1 or less leaves an empty text.
                if (text.size() >= capacity) text.resize(capacity - 1);
                gswitchSetCore(*this, ports[0], 0, "GFile", text.c_str());
            }
            return true;
        }
        if (kind == kGSwitchKindAntialias) {
            const char* value = vm->readTextPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
            // Only the exact text "YES" counts as on, so any other stored value is switched to
            // "YES".
            const bool on = value && std::strcmp(value, "YES") == 0;
            vm->storePreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 0, true);
            vm->redrawAll();
            return true;
        }
        if (kind == kGSwitchKindGamma) {
            vm->setGraphicsGamma(static_cast<int32_t>(id));
            return true;
        }
    }
    // These edit menu items are reported as handled without any action, chosen or not, and do not
    // reach the base.
    if (mode == kEditMenuContext && ((kind == kGSwitchKindSize && id == 1) || kind == kGSwitchKindControl))
        return true;
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_GSwitch::buildEditMenu(float x, float y, bool open) {
    if (open && viewMan) {
        AM_openEditMenu(*this, x, y);
    }
    // The base adds its items with open set to false, so that opening the menu before it and
    // showing it afterwards stay with this method.
    AM_ViewControl::buildEditMenu(x, y, false);
    if (open && viewMan) viewMan->showPopupMenu();
}

void AM_View_GSwitch::paint(AM_Context& context) {
    if (AM_Graphic* g = getGraphic(0)) g->draw(context, bounds, 1.0f);
    if (AM_Colour* background = getColour(0)) {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(1)) {
        context.setColour(border);
        // A one-pixel line is centred on its path, so the half-pixel inset keeps the whole border
        // inside the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
}
