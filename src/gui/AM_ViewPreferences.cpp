// The editor's preference descriptors, listening, typed access, scale table, gamma and MIDI
// assignment file.
#include "gui/AM_ViewPreferences.h"

#include "engine/AM_IEditorEngine.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferencesView.h"
#include "gui/AM_ViewAlternatives.h"
#include "gui/AM_View_Interface.h"
#include "voices/AM_MidiAssignMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <type_traits>

namespace {

// Fixes the fourth argument at 1 for the whole page, so the table below states only what differs
// between preferences.
AM_PreferenceDescriptor makeDescriptor(const char* group, const char* key, int32_t kind,
                                       const AM_NameSlot* names, int32_t count, const char* defaultValue) {
    return AM_makePreferenceDescriptor(group, key, kind, 1, names, count, defaultValue);
}

// The descriptors after "DefaultSkin", in the order the preferences page lists them.
const std::vector<AM_PreferenceDescriptor>& fixedDescriptors() {
    // Built on the first call and then shared by the whole process. Kind 3 marks the audio
    // preferences: isListening, registerAll, unregisterAll and tellEngine all branch on it, so a
    // new row of kind 3 is listened to and sent to the engine without further code, while one of
    // kind 1 is only stored and shown.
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

// A null on either side compares as different, even two nulls. storeGraphicsGamma relies on this:
// an absent stored value never equals the wanted name and so gets written.
bool samePreferenceText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// The stored text read with format, or the default stored (written with format) and answered.
template <typename T>
T readNumberPreference(AM_IPreferencesStorage& store, const char* section, const char* name, int32_t id,
                       T defaultValue, int32_t kind, const char* format) {
    // Stored text that does not start with a number gives the default but is left in the store as
    // it is. Trailing characters are ignored: "12abc" read with "%d" gives 12.
    if (const char* text = store.readPreference(section, name, id)) {
        T value{};
        return std::sscanf(text, format, &value) == 1 ? value : defaultValue;
    }
    // 48 bytes hold the longest "%f" text of a float: a sign, 39 digits, the point, 6 decimals and
    // the terminator make exactly 48.
    char text[48];
    if constexpr (std::is_same_v<T, float>)
        std::snprintf(text, sizeof text, format, static_cast<double>(defaultValue));
    else
        std::snprintf(text, sizeof text, format, defaultValue);
    // The caller gets the default itself, while later calls read back this text, which for a float
    // carries six decimals.
    store.setPreference(section, name, text, id, kind, true);
    return defaultValue;
}

} // namespace

// Only the pointers are kept, so both objects must outlive this one or be replaced by another
// attach. The registered flag is not touched.
void AM_ViewPreferences::attach(AM_IPreferencesStorage* store, AM_View_Interface* viewInterface) {
    storage = store;
    vi = viewInterface;
}

// ---------------------------------------------------------------- descriptors and listening

void AM_ViewPreferences::collect(const AM_ViewAlternatives& alternatives,
                                 std::vector<AM_PreferenceDescriptor>& list) {
    // With fewer than two alternatives the shared skin name table is not written, and the list
    // receives the fixed descriptors alone.
    if (const int32_t count = alternatives.count(); count >= 2) {
        // One process-wide table of names; filled each time, as editors of other skins share it.
        const int32_t used = std::min<int32_t>(count, 20);
        // All 20 entries are written so that no name of a longer, earlier skin list survives: 3
        // alternatives fill entries 0 to 2 and blank 3 to 19. With 25, the first 20 are offered.
        for (int32_t i = 0; i < 20; ++i)
            AM_fillNameSlot(AM_PrefSkinNames[i], i < used ? alternatives.get(i)->name.c_str() : "");
        list.push_back(
            makeDescriptor("AllViews", "DefaultSkin", 1, AM_PrefSkinNames, used, AM_PrefSkinNames[0]));
    }
    const auto& fixed = fixedDescriptors();
    // Appends without clearing, so collecting twice into the same list would double the entries.
    list.insert(list.end(), fixed.begin(), fixed.end());
}

// The two names tested first are not of kind 3 and would be missed by the loop, which finds the
// audio ones. "KeyControl", for example, passes both and answers false.
bool AM_ViewPreferences::isListening(const char* name) {
    if (samePreferenceText(name, "DefaultSkin") || samePreferenceText(name, "Graphics Gamma")) return true;
    for (const AM_PreferenceDescriptor& d : fixedDescriptors())
        if (d.kind == 3 && samePreferenceText(d.key, name)) return true;
    return false;
}

void AM_ViewPreferences::registerAll(AM_PreferencesView& view,
                                     const std::vector<AM_PreferenceDescriptor>& list,
                                     AM_View_IPreferenceListener* listener, const AM_ProductRecord& product,
                                     const std::function<std::string()>& defaultSkin) {
    registered = true;
    // Defaults fill only the keys nobody stored, and the file is written once for all of them.
    bool added = false;
    for (const AM_PreferenceDescriptor& d : list) {
        if (samePreferenceText(d.key, "DefaultSkin")) {
            // An existing choice is kept. The descriptor's own default, the first alternative's
            // name, is not used here; the callback decides.
            if (storage && !storage->readPreference("AllViews", "DefaultSkin", 0)) {
                const std::string value = defaultSkin ? defaultSkin() : std::string();
                // The record's id is the descriptor's; its kind is left 0.
                storage->setPreference("AllViews", "DefaultSkin", value.c_str(), d.id, 0, false);
                added = true;
            }
        } else if (storage && !storage->readPreference(d.group, d.key, d.id)) {
            // Audio defaults go through the view, which also takes the product, and the others
            // straight to the storage. Without a storage neither branch is reached and no default
            // is added.
            if (d.kind == 3)
                view.setPreference(d.group, d.key, d.defaultValue, 0, 3, product, false, false);
            else
                storage->setPreference(d.group, d.key, d.defaultValue, d.id, d.kind, false);
            added = true;
        }
        // Looked up after the default was stored, so that a key absent until now has a record to
        // carry the names and the listener. Without a record both are skipped, but the request to
        // the engine below is still sent.
        AM_PreferenceRecord* record = view.getSetupPreferences(d.group, d.key, d.id);
        if (!record) {
            AM_printMessage("AM_PreferencesView::setPreferenceUIInf: can't set description because "
                            "preference is null: %s",
                            d.key);
        } else if (d.valueNames && d.valueNameCount > 0) {
            view.attachValueNames(record, d.valueNames, d.valueNameCount);
        }
        // The second test covers audio descriptors in list that are not in the fixed table, which
        // isListening cannot find. unregisterAll uses the same condition negated; change both
        // together, or listeners stay registered.
        if (record && listener && (isListening(d.key) || d.kind == 3))
            view.registerListenerToPreference(record, listener);
        if (d.kind == 3 && vi) vi->sendInterComMessage("AudioMan", "COM_REQUEST_AUDIO_PREF", d.key);
    }
    // While preferences are being loaded no file is written, and the added defaults are then only
    // in the store.
    if (added && !AM_Preferences::isLoading())
        view.savePreferences(product, AM_Preferences::getAuthor().c_str());
}

void AM_ViewPreferences::unregisterAll(const std::vector<AM_PreferenceDescriptor>& list,
                                       const char* listenerName,
                                       const std::function<void(const AM_PreferenceDescriptor&)>& stop) {
    // Cleared even when the list is empty or stop is not set.
    registered = false;
    for (const AM_PreferenceDescriptor& d : list) {
        if (!isListening(d.key) && d.kind != 3) continue;
        AM_printMessage("unregister %s:%s:'%s' from prefs", listenerName ? listenerName : "", d.group, d.key);
        // The actual removal of the listener is left to the callback; without one, this method
        // only logs and clears the flag.
        if (stop) stop(d);
    }
}

// The keys of the fixed table differ, so at most one message goes out. "SmoothMidiCtrls" with
// "LIGHT" sends the body "SmoothMidiCtrls:LIGHT"; a null value leaves nothing after the colon. A
// null name matches no key.
void AM_ViewPreferences::tellEngine(const char* name, const char* value) const {
    for (const AM_PreferenceDescriptor& d : fixedDescriptors()) {
        if (d.kind != 3 || !samePreferenceText(d.key, name)) continue;
        std::string body = std::string(name) + ":" + (value ? value : "");
        if (vi) vi->sendInterComMessage("AudioMan", "COM_SET_AUDIO_PREF", body.c_str());
    }
}

// ---------------------------------------------------------------- typed access

int32_t AM_ViewPreferences::readInt(const char* section, const char* name, int32_t id, int32_t defaultValue,
                                    int32_t kind) {
    if (!storage) return defaultValue;
    return readNumberPreference<int>(*storage, section, name, id, defaultValue, kind, "%d");
}

float AM_ViewPreferences::readFloat(const char* section, const char* name, int32_t id, float defaultValue,
                                    int32_t kind) {
    if (!storage) return defaultValue;
    return readNumberPreference<float>(*storage, section, name, id, defaultValue, kind, "%f");
}

// Stores an absent default and then reads it back, so the caller normally gets the store's text
// and not its own argument. If the second read finds nothing, defaultValue is answered, which may
// be null.
const char* AM_ViewPreferences::readText(const char* section, const char* name, int32_t id,
                                         const char* defaultValue, int32_t kind) {
    if (!storage) return defaultValue;
    if (const char* text = storage->readPreference(section, name, id)) return text;
    storage->setPreference(section, name, defaultValue ? defaultValue : "", id, kind, true);
    const char* stored = storage->readPreference(section, name, id);
    return stored ? stored : defaultValue;
}

void AM_ViewPreferences::storeNoSave(const char* section, const char* name, const char* value, int32_t id,
                                     int32_t kind) {
    if (storage) storage->setPreference(section, name, value, id, kind, false);
}

// Names are compared without regard to case before storing, and a match is replaced by the list's
// spelling. A value that matches no name, or one whose record is absent, is stored as it came.
void AM_ViewPreferences::setAudioPreference(AM_PreferencesView* view, const AM_ProductRecord& product,
                                            const char* section, const char* name, const char* value) {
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
    view->setPreference(section, name, value, 0, 3, product, true, false);
}

// ---------------------------------------------------------------- scale and gamma

float AM_ViewPreferences::scaleOfEntry(int32_t i) {
    // Entry 3 is 1.0 and entry 13 is 2.0; the fallback for a bad index is thus the unscaled size.
    return i >= 0 && i < kScaleCount ? 0.7f + 0.1f * static_cast<float>(i) : 1.0f;
}

int32_t AM_ViewPreferences::entryOfScale(float scale) {
    // The limits lie 0.005 outside the table so that float rounding of 0.7 or 2.0 is not rejected.
    // The negated form also turns NaN away.
    if (!(scale >= 0.695f && scale <= 2.005f)) return -1;
    // 1.26 gives 5.6, rounded to entry 6, which is 1.3. At the limits the products are about -0.05
    // and 13.05, so the result stays within 0 to 13.
    return static_cast<int32_t>(std::lround((scale - 0.7f) * 10.0f));
}

int32_t AM_ViewPreferences::getGraphicsGamma() const {
    const char* text = storage ? storage->readPreference("AllViews", "Graphics Gamma", 0) : nullptr;
    if (!text) {
        AM_printMessage("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined");
        return 2;
    }
    // A name is tried first and a plain number second, so a store holding "3" still works. "3x"
    // fails the end test and "7" the range test; both fall back to 2.
    const int32_t named = AM_findGammaIndex(text);
    if (named >= 0) return named;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && number >= 0 && number <= 4) return static_cast<int32_t>(number);
    AM_printMessage("ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value");
    return 2;
}

bool AM_ViewPreferences::storeGraphicsGamma(int32_t index) {
    if (index > 4 || index < 0) {
        AM_printMessage("inGamma %d", index);
        // Replaced before the name table is indexed, which keeps the access below within its
        // entries.
        index = 2;
    }
    const char* wanted = AM_PrefGammaNames[index];
    // The comparison is by name, so a stored "3" counts as different from that entry's name and is
    // rewritten as the name. Without a storage nothing is written, but the answer is still true.
    if (storage && samePreferenceText(storage->readPreference("AllViews", "Graphics Gamma", 0), wanted)) {
        AM_printMessage("inGamma == graphicsGamma - %d", index);
        return false;
    }
    if (storage) storage->setPreference("AllViews", "Graphics Gamma", wanted, 0, 1, true);
    AM_printMessage("graphics Gamma %s", wanted);
    return true;
}

// ---------------------------------------------------------------- MIDI assignment file

void AM_ViewPreferences::loadMidiAssignFile(AM_PreferencesView* view, const AM_ProductRecord& p) const {
    const auto path = MidiAssignMap::getFilePath(p.maker.c_str(), p.component.c_str(), p.product.c_str());
    if (!path || !view) {
        AM_printMessage("ERROR: Can't load MIDI assign file.");
        return;
    }
    // Without a view interface or an engine the file is still read, with a null parameter
    // provider.
    MidiAssignMap::readFile(*path, MidiAssignMap::obtain(*view),
                            vi && vi->getEngine() ? vi->getEngine()->getParameterProvider() : nullptr);
}
