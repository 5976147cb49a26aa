// The view manager's own preferences (descriptors, registration, change handling), the typed
// preference access, the GUI scale and graphics gamma, and the MIDI assignment file (the MIDI-learn
// commands are AM_ViewMidiLearn's).
#include "gui/AM_ViewMan.h"

#include "engine/AM_IEditorEngine.h"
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
#include "voices/AM_MidiAssignMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <type_traits>

namespace {

AM_PreferenceDescriptor makeDescriptor(const char* group, const char* key, int32_t kind,
                                       const AM_NameSlot* names, int32_t count, const char* defaultValue) {
    return AM_makePreferenceDescriptor(group, key, kind, 1, names, count, defaultValue);
}

// The descriptors after "DefaultSkin", in the order the preferences page lists them.
const std::vector<AM_PreferenceDescriptor>& fixedDescriptors() {
    static const std::vector<AM_PreferenceDescriptor> all = [] {
        const AM_NameSlotArray& cc = AM_MidiControllerChoices();
        return std::vector<AM_PreferenceDescriptor>{
            makeDescriptor("AudioPrefs", "BaseLatencyBuffer16", 3, AM_PrefYesNoNames, 2, "YES"),
            makeDescriptor("AudioPrefs", "SmoothMidiCtrls", 3, AM_PrefSmoothingNames, 3, "LIGHT"),
            makeDescriptor("AudioPrefs", "Control A Default", 3, cc.first(), cc.count(), "None"),
            makeDescriptor("AudioPrefs", "Control B Default", 3, cc.first(), cc.count(), "None"),
            makeDescriptor("AllViews", "Graphics Gamma", 1, AM_PrefGammaNames, AM_PrefGammaNameCount,
                           "neutral"),
            makeDescriptor("All", "MouseWheel Raster", 1, AM_PrefYesNoNames, 2, "YES"),
            makeDescriptor("AllViews", "DefaultUISize", 1, AM_PrefUISizeNames, 14, "100%"),
            makeDescriptor("AllViews", "KeyControl", 1, AM_PrefYesNoNames, 2, "NO"),
            makeDescriptor("AllViews", "Text Antialiasing", 1, AM_PrefYesNoNames, 2, "YES"),
            makeDescriptor("AudioPrefs", "NKS Auto Map", 3, AM_PrefYesNoNames, 2, "NO"),
            makeDescriptor("AudioPrefs", "NKS Colour Fit", 3, AM_PrefYesNoNames, 2, "NO"),
        };
    }();
    return all;
}

bool sameText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

// ---------------------------------------------------------------- descriptors and listening

void AM_ViewMan::collectPreferences(std::vector<AM_PreferenceDescriptor>& list) {
    appendSkinDescriptor(list);
    const auto& fixed = fixedDescriptors();
    list.insert(list.end(), fixed.begin(), fixed.end());
}

bool AM_ViewMan::isListeningToPreference(const char* name) {
    if (sameText(name, "DefaultSkin") || sameText(name, "Graphics Gamma")) return true;
    for (const AM_PreferenceDescriptor& d : fixedDescriptors())
        if (d.kind == 3 && sameText(d.key, name)) return true;
    return false;
}

void AM_ViewMan::registerViewsPreferences() {
    AM_PreferencesView* view = getPreferencesView();
    if (!view) return;
    viewsPreferencesRegistered = true;
    std::vector<AM_PreferenceDescriptor> list;
    collectPreferences(list);
    // Defaults fill only the keys nobody stored, and the file is written once for all of them.
    bool added = false;
    for (const AM_PreferenceDescriptor& d : list) {
        if (sameText(d.key, "DefaultSkin")) {
            if (!readPreference("AllViews", "DefaultSkin", 0)) {
                const std::string value = defaultSkinValue();
                storePreference("AllViews", "DefaultSkin", value.c_str(), d.id, d.kind, false);
                added = true;
            }
        } else if (!readPreference(d.group, d.key, d.id)) {
            if (d.kind == 3)
                view->setPreference(d.group, d.key, d.defaultValue, 0, 3, description.product, false, false);
            else
                setPreference(d.group, d.key, d.defaultValue, d.id, d.kind, false);
            added = true;
        }
        AM_PreferenceRecord* record = view->getSetupPreferences(d.group, d.key, d.id);
        if (!record) {
            AM_printMessage("AM_PreferencesView::setPreferenceUIInf: can't set description because "
                            "preference is null: %s",
                            d.key);
        } else if (d.valueNames && d.valueNameCount > 0) {
            view->attachValueNames(record, d.valueNames, d.valueNameCount);
        }
        if (record && (isListeningToPreference(d.key) || d.kind == 3))
            view->registerListenerToPreference(record, this);
        if (d.kind == 3 && viewInterface)
            viewInterface->sendInterComMessage("AudioMan", "COM_REQUEST_AUDIO_PREF", d.key);
    }
    if (added && !AM_Preferences::isLoading())
        view->savePreferences(description.product, AM_Preferences::getAuthor().c_str());
}

void AM_ViewMan::unregisterViewsPreferenceListeners() {
    AM_printMessage("AM_ViewMan::unregisterViewsPreferenceListeners");
    viewsPreferencesRegistered = false;
    std::vector<AM_PreferenceDescriptor> list;
    collectPreferences(list);
    for (const AM_PreferenceDescriptor& d : list) {
        if (!isListeningToPreference(d.key) && d.kind != 3) continue;
        AM_printMessage("unregister %s:%s:'%s' from prefs", getName(), d.group, d.key);
        unregisterPreferenceListener(d.group, d.key, d.id, this);
    }
}

void AM_ViewMan::notifyPreferenceChanged(const char* name, const char* value) {
    if (!name) return;
    if (sameText(name, "DefaultSkin")) {
        defaultSkinChanged(value);
        return;
    }
    if (sameText(name, "Graphics Gamma")) {
        if (AM_Graphic* graphics = registries.firstGraphic()) graphics->reload(true);
        if (!AM_Preferences::isLoading()) redrawAll();
        return;
    }
    for (const AM_PreferenceDescriptor& d : fixedDescriptors()) {
        if (d.kind != 3 || !sameText(d.key, name)) continue;
        std::string body = std::string(name) + ":" + (value ? value : "");
        if (viewInterface) viewInterface->sendInterComMessage("AudioMan", "COM_SET_AUDIO_PREF", body.c_str());
    }
}

// ---------------------------------------------------------------- typed access

namespace {

// The stored text read with format, or the default stored (written with format) and answered.
template <typename T>
T readNumberPreference(AM_ViewMan& m, const char* section, const char* name, int32_t id, T defaultValue,
                       int32_t kind, const char* format) {
    if (const char* text = m.readPreference(section, name, id)) {
        T value{};
        return std::sscanf(text, format, &value) == 1 ? value : defaultValue;
    }
    char text[48];
    if constexpr (std::is_same_v<T, float>)
        std::snprintf(text, sizeof text, format, static_cast<double>(defaultValue));
    else
        std::snprintf(text, sizeof text, format, defaultValue);
    m.setPreference(section, name, text, id, kind, true);
    return defaultValue;
}

} // namespace

int32_t AM_ViewMan::readIntPreference(const char* section, const char* name, int32_t id, int32_t defaultValue,
                                      int32_t kind) {
    return readNumberPreference<int>(*this, section, name, id, defaultValue, kind, "%d");
}

float AM_ViewMan::readFloatPreference(const char* section, const char* name, int32_t id, float defaultValue,
                                      int32_t kind) {
    return readNumberPreference<float>(*this, section, name, id, defaultValue, kind, "%f");
}

const char* AM_ViewMan::readTextPreference(const char* section, const char* name, int32_t id,
                                           const char* defaultValue, int32_t kind) {
    if (const char* text = readPreference(section, name, id)) return text;
    setPreference(section, name, defaultValue ? defaultValue : "", id, kind, true);
    const char* stored = readPreference(section, name, id);
    return stored ? stored : defaultValue;
}

void AM_ViewMan::storePreferenceNoSave(const char* section, const char* name, const char* value, int32_t id,
                                       int32_t kind) {
    setPreference(section, name, value, id, kind, false);
}

void AM_ViewMan::setAudioPreference(const char* section, const char* name, const char* value) {
    AM_PreferencesView* view = getPreferencesView();
    if (!view) {
        AM_printMessage("no Inst rec to provide for prefs");
        return;
    }
    // The engine names some values in its own case ("none" for the list's "None"): the list's
    // spelling is what the page shows and checks.
    if (const AM_PreferenceRecord* record = view->getSetupPreferences(section, name, 0); record && value)
        for (int32_t i = 0; record->valueNames && i < record->valueNameCount; ++i)
            if (strcasecmp(record->valueNames[i], value) == 0) value = record->valueNames[i];
    // The engine told us (or owns) the value: listeners are not told, so nothing goes back to it.
    view->setPreference(section, name, value, 0, 3, description.product, true, false);
}

void AM_ViewMan::setPreferenceGUIInfo(const char* section, const char* name, int32_t kind,
                                      const AM_PreferenceDescriptor& d) {
    AM_ViewPreferenceItem item;
    item.choices = d.valueNames;
    item.choiceCount = d.valueNameCount;
    setPreferenceGUIInfo(section, name, kind, &item);
}

// ---------------------------------------------------------------- scale

float AM_ViewMan::scaleOfEntry(int32_t i) {
    return i >= 0 && i < kScaleCount ? 0.7f + 0.1f * static_cast<float>(i) : 1.0f;
}

int32_t AM_ViewMan::entryOfScale(float scale) {
    if (!(scale >= 0.695f && scale <= 2.005f)) return -1;
    return static_cast<int32_t>(std::lround((scale - 0.7f) * 10.0f));
}

void AM_ViewMan::setGuiScale(float scale) {
    // Hosts and skins hand in anything; 1/s must stay finite and the window sane.
    if (!std::isfinite(scale)) scale = 1.0f;
    scale = std::fmin(std::fmax(scale, 0.7f), 2.0f);
    guiScale = scale;
    inverseGuiScale = 1.0f / scale;
    const auto* top = dynamic_cast<const AM_ViewControl*>(topView);
    const AM_Rect bounds = top ? top->getBounds() : AM_Rect{};
    const auto w = static_cast<int32_t>(std::floor(scale * bounds.width));
    const auto h = static_cast<int32_t>(std::floor(scale * bounds.height));
    if (AM_Context* context = getContext()) {
        context->setScale(scale);
        if (w > 0 && h > 0) context->resize(w, h);
    }
    if (viewInterface && w > 0 && h > 0) viewInterface->setWindowSize(w, h);
    if (objectHost) objectHost->broadcast(this, 0, kMsgBoundsChanged, 0, nullptr);
    redrawAll();
}

void AM_ViewMan::applyUserScale(int32_t entry) {
    if (entry < 0 || entry >= kScaleCount) return;
    if (const ParameterInfo* gScale =
            viewInterface ? viewInterface->findParameterByName("PCore", "GScale") : nullptr) {
        const float value = static_cast<float>(entry - 3); // 0 is 100 %: no override
        viewInterface->view_setParameter(static_cast<int32_t>(gScale->ParamID), &value);
    }
    setPreference("AllViews", "DefaultUISize", AM_PrefUISizeNames[entry], 0, 1, true);
    setGuiScale(scaleOfEntry(entry));
}

// ---------------------------------------------------------------- gamma

int32_t AM_ViewMan::getGraphicsGamma() const {
    const char* text = const_cast<AM_ViewMan*>(this)->readPreference("AllViews", "Graphics Gamma", 0);
    if (!text) {
        AM_printMessage("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined");
        return 2;
    }
    const int32_t named = AM_findGammaIndex(text);
    if (named >= 0) return named;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && number >= 0 && number <= 4) return static_cast<int32_t>(number);
    AM_printMessage("ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value");
    return 2;
}

void AM_ViewMan::setGraphicsGamma(int32_t index) {
    if (index > 4 || index < 0) {
        AM_printMessage("inGamma %d", index);
        index = 2;
    }
    const char* wanted = AM_PrefGammaNames[index];
    if (sameText(readPreference("AllViews", "Graphics Gamma", 0), wanted)) {
        AM_printMessage("inGamma == graphicsGamma - %d", index);
        return;
    }
    setPreference("AllViews", "Graphics Gamma", wanted, 0, 1, true);
    AM_printMessage("graphics Gamma %s", wanted);
    if (AM_Graphic* graphics = registries.firstGraphic()) {
        AM_printMessage("RELOAD INITIATED");
        graphics->reload(true);
    }
}

// ---------------------------------------------------------------- MIDI assignment file

void AM_ViewMan::loadMidiAssignFile() {
    const AM_ProductRecord& p = description.product;
    const auto path = MidiAssignMap::getFilePath(p.maker.c_str(), p.component.c_str(), p.product.c_str());
    AM_PreferencesView* view = getPreferencesView();
    if (!path || !view) {
        AM_printMessage("ERROR: Can't load MIDI assign file.");
        return;
    }
    MidiAssignMap::readFile(*path, MidiAssignMap::obtain(*view),
                            viewInterface && viewInterface->getEngine()
                                ? viewInterface->getEngine()->getParameterProvider()
                                : nullptr);
}

// ---------------------------------------------------------------- "DefaultSkin"

void AM_ViewMan::appendSkinDescriptor(std::vector<AM_PreferenceDescriptor>& list) {
    const int32_t count = alternatives.count();
    if (count < 2) return;
    // One process-wide table of names; filled each time, as editors of other skins share it.
    const int32_t used = std::min<int32_t>(count, 20);
    for (int32_t i = 0; i < 20; ++i)
        AM_fillNameSlot(AM_PrefSkinNames[i], i < used ? getAlternative(i)->name.c_str() : "");
    list.push_back(makeDescriptor("AllViews", "DefaultSkin", 1, AM_PrefSkinNames, used, AM_PrefSkinNames[0]));
}

std::string AM_ViewMan::defaultSkinValue() {
    std::string path;
    bool picked = false;
    chooseGuiFile(path, &picked);
    if (picked) {
        for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i) {
            const std::u8string text = entry->path.u8string();
            if (std::string(text.begin(), text.end()) == path) return entry->name;
        }
        return {};
    }
    std::string named;
    if (readDefaultThemeName(named)) return named;
    return getGuiScriptName();
}

void AM_ViewMan::defaultSkinChanged(const char* value) {
    if (alternatives.count() < 2 || !value) return;
    for (int32_t i = 0; const AM_ViewAlternative* entry = getAlternative(i); ++i) {
        if (entry->name != value) continue;
        if (const ParameterInfo* gFile =
                viewInterface ? viewInterface->findParameterByName("PCore", "GFile") : nullptr) {
            const std::u8string text = entry->path.u8string();
            std::string path(text.begin(), text.end());
            const auto capacity = static_cast<std::size_t>(std::max(1.0f, gFile->maxValue));
            if (path.size() >= capacity) path.resize(capacity - 1);
            viewInterface->view_setParameter(static_cast<int32_t>(gFile->ParamID), path.c_str());
        }
        selectAlternative(i);
        return;
    }
}
