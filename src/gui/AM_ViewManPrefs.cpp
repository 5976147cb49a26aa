// The view manager's side of its preferences (AM_ViewPreferences holds them): registration over the
// instance record's store, the reaction to changes, the GUI scale and graphics gamma.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferencesView.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- listening

void AM_ViewMan::registerViewsPreferences() {
    AM_PreferencesView* view = getPreferencesView();
    if (!view) return;
    std::vector<AM_PreferenceDescriptor> list;
    collectPreferences(list);
    // The skin default is passed as a function and worked out from the script path when
    // registerAll calls it.
    preferences.registerAll(*view, list, this, description.product,
                            [this] { return themes.defaultSkinValue(getPathText(kPathScripts)); });
}

void AM_ViewMan::unregisterViewsPreferenceListeners() {
    AM_printMessage("AM_ViewMan::unregisterViewsPreferenceListeners");
    // The list is built anew rather than kept, so collectPreferences must give the same groups,
    // keys and ids as at registration; otherwise a listener stays registered.
    std::vector<AM_PreferenceDescriptor> list;
    collectPreferences(list);
    preferences.unregisterAll(list, getName(), [this](const AM_PreferenceDescriptor& d) {
        unregisterPreferenceListener(d.group, d.key, d.id, this);
    });
}

void AM_ViewMan::notifyPreferenceChanged(const char* name, const char* value) {
    if (!name) return;
    if (std::strcmp(name, "DefaultSkin") == 0) {
        // Position 0 is a valid skin; a negative one means there is nothing to switch to.
        if (const int32_t position = themes.pickDefaultSkin(value); position >= 0)
            selectAlternative(position);
        return;
    }
    if (std::strcmp(name, "Graphics Gamma") == 0) {
        if (AM_Graphic* graphics = registries.firstGraphic()) graphics->reload(true);
        // The graphics are reloaded in either case, but the redraw is left out while preferences
        // are still loading.
        if (!AM_Preferences::isLoading()) redrawAll();
        return;
    }
    preferences.tellEngine(name, value);
}

void AM_ViewMan::setPreferenceGUIInfo(const char* section, const char* name, int32_t kind,
                                      const AM_PreferenceDescriptor& d) {
    // The item lives on the stack, so the pointer passed on is valid only until the other overload
    // returns.
    AM_ViewPreferenceItem item;
    item.choices = d.valueNames;
    item.choiceCount = d.valueNameCount;
    setPreferenceGUIInfo(section, name, kind, &item);
}

// ---------------------------------------------------------------- scale

void AM_ViewMan::setGuiScale(float scale) {
    // Hosts and skins hand in anything; 1/s must stay finite and the window sane.
    if (!std::isfinite(scale)) scale = 1.0f;
    // 0.5 becomes 0.7 and 3 becomes 2. Infinity has already been turned into 1 above, so it does
    // not end up at the upper limit.
    scale = std::fmin(std::fmax(scale, 0.7f), 2.0f);
    guiScale = scale;
    inverseGuiScale = 1.0f / scale;
    const auto* top = dynamic_cast<const AM_ViewControl*>(topView);
    const AM_Rect bounds = top ? top->getBounds() : AM_Rect{};
    // Rounded down to whole pixels: a width of 333 at scale 1.5 is 499.5 and gives 499. Without a
    // top view the sizes are not positive, so the scale is stored but nothing is resized.
    const auto w = static_cast<int32_t>(std::floor(scale * bounds.width));
    const auto h = static_cast<int32_t>(std::floor(scale * bounds.height));
    if (AM_Context* context = getContext()) {
        context->setScale(scale);
        if (w > 0 && h > 0) context->resize(w, h);
    }
    if (viewInterface && w > 0 && h > 0) viewInterface->setWindowSize(w, h);
    // Sent after the context and the window have their new size, so controls that react to it
    // already work with the new scale.
    if (objectHost) objectHost->broadcast(this, 0, kMsgBoundsChanged, 0, nullptr);
    redrawAll();
}

void AM_ViewMan::applyUserScale(int32_t entry) {
    // The entry indexes AM_PrefUISizeNames below, so the range has to be checked first.
    if (entry < 0 || entry >= kScaleCount) return;
    if (const ParameterInfo* gScale =
            viewInterface ? viewInterface->findParameterByName("PCore", "GScale") : nullptr) {
        // The parameter counts from the middle: entry 1 gives -2, entry 3 gives 0.
        const float value = static_cast<float>(entry - 3); // 0 is 100 %: no override
        viewInterface->view_setParameter(static_cast<int32_t>(gScale->ParamID), &value);
    }
    setPreference("AllViews", "DefaultUISize", AM_PrefUISizeNames[entry], 0, 1, true);
    setGuiScale(scaleOfEntry(entry));
}

// ---------------------------------------------------------------- gamma

void AM_ViewMan::setGraphicsGamma(int32_t index) {
    // When the index is not stored, the reload is skipped as well.
    if (!preferences.storeGraphicsGamma(index)) return;
    if (AM_Graphic* graphics = registries.firstGraphic()) {
        AM_printMessage("RELOAD INITIATED");
        graphics->reload(true);
    }
}
