// The "PresetBrowser" preferences: definitions, reading, storing and following changes.
#include "browser/PresetBrowserPrefs.h"

#include "browser/AM_PresetListViewMan.h"
#include "foundation/AM_PreferencesView.h"

#include <cstring>
#include <memory>

namespace {

// Keeps booleans in step with preferences that are stored as text. A PreferencesSyncedValue starts
// from its definition's default, lets a stored text override it and then listens to the preference
// record. Later changes come in through set(), which also stores them, or through
// notifyPreferenceChanged(), and both end at the handler. PresetBrowserPrefs builds one such value
// for each row of the definition table, and its Index enum picks the row.
const char* const kYesNo[] = {"NO", "YES"};

// The order of the names matters: readers take valueNames[1], "YES", as true, and set() uses the
// bool as the index.
constexpr PreferenceDefinition yesNo(const char* key, const char* defaultValue) {
    return {"PresetBrowser", key, defaultValue, 0, 1, true, kYesNo, 2};
}

} // namespace

const std::array<PreferenceDefinition, PresetBrowserPrefs::kCount>& PresetBrowserPrefs::definitions() {
    // The rows must stand in the order of the Index enum, since the same number picks the
    // definition and the value. The table is static because each value keeps a pointer to its row.
    static const std::array<PreferenceDefinition, kCount> kDefinitions{{
        yesNo("ShowJunk", "NO"),
        yesNo("ShowEmptyFolders", "NO"),
        yesNo("ShowTagInspector", "YES"),
        yesNo("ShowPresetInspector", "YES"),
        yesNo("Always Save Into User Folder", "YES"),
        yesNo("Generational Save", "YES"),
        yesNo("Duplicate Names Folder", "NO"),
        yesNo("Scan On Startup", "YES"),
        yesNo("Profile Preset Scan", "NO"),
        yesNo("Slow Preset Scan", "NO"),
        yesNo("Show Folder Icons", "YES"),
        yesNo("Consolidate Library", "NO"),
    }};
    return kDefinitions;
}

PreferencesSyncedValue::PreferencesSyncedValue(AM_PresetListViewMan* viewMan,
                                               const PreferenceDefinition* definition, Handler handler)
    : viewMan_(viewMan), definition_(definition), handler_(std::move(handler)) {
    // The default stands when there is no view manager or nothing is stored. The handler isn't
    // called for this starting value.
    std::string text = definition_->defaultValue;
    if (viewMan_)
        if (auto stored =
                viewMan_->readPreference(definition_->section, definition_->key, definition_->first))
            text = *stored;
    value_ = text == definition_->valueNames[1];
    if (AM_PreferencesView* store = viewMan_ ? viewMan_->preferences() : nullptr) {
        record_ = store->getSetupPreferences(definition_->section, definition_->key, definition_->first);
        // Registration comes last, when value_ and handler_ are ready for a notification.
        if (record_) store->registerListenerToPreference(record_, this);
    }
}

PreferencesSyncedValue::~PreferencesSyncedValue() {
    // The handler goes first, so a notification during the unregistering can't call out any more.
    // viewMan_ is used here once more and must outlive this object.
    handler_ = nullptr;
    if (AM_PreferencesView* store = record_ && viewMan_ ? viewMan_->preferences() : nullptr)
        store->unregisterListenerToPreference(record_, this);
}

// Calls the handler even when the value stays the same, unlike notifyPreferenceChanged().
void PreferencesSyncedValue::set(bool value) {
    if (viewMan_)
        viewMan_->storePreference(definition_->section, definition_->key,
                                  definition_->valueNames[value ? 1 : 0], definition_->first,
                                  definition_->second, true);
    value_ = value;
    if (handler_) handler_(value);
}

bool PreferencesSyncedValue::isListeningToPreference(const char* key) const {
    return key && std::strcmp(key, definition_->key) == 0;
}

void PreferencesSyncedValue::notifyPreferenceChanged(const char* key, const char* value) {
    if (!isListeningToPreference(key)) return;
    // A null text counts as "NO".
    const bool now = value && std::strcmp(value, definition_->valueNames[1]) == 0;
    // Stops the echo of a value that is already held, so the handler runs only on a real change.
    if (now == value_) return;
    value_ = now;
    if (handler_) handler_(now);
}

PresetBrowserPrefs::PresetBrowserPrefs(AM_PresetListViewMan* viewMan,
                                       PreferencesSyncedValue::Handler onShowJunkChanged) {
    const auto& defs = definitions();
    // The handler is moved in a single pass, the one for kShowJunk; the other values get an empty
    // one, which is tested before each call.
    for (std::size_t i = 0; i < kCount; ++i)
        values_[i] = std::make_unique<PreferencesSyncedValue>(
            viewMan, &defs[i],
            i == kShowJunk ? std::move(onShowJunkChanged) : PreferencesSyncedValue::Handler{});
}

const PreferencesSyncedValue* PresetBrowserPrefs::find(const std::string& key) const {
    for (const auto& v : values_)
        if (key == v->definition().key) return v.get();
    return nullptr;
}
