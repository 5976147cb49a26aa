// The twelve yes/no preferences of the section "PresetBrowser" that every preset list reads, each
// kept in step with the editor's preference records.
#pragma once

#include "foundation/AM_PreferenceRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class AM_PresetListViewMan;

struct PreferenceDefinition {
    const char* section;
    const char* key;
    const char* defaultValue;
    std::int32_t first; // the value range; first is also the record's id
    std::int32_t second;
    bool flag;
    const char* const* valueNames; // "NO", "YES"
    std::int32_t valueNameCount;
};

// One boolean preference: true exactly when the stored text is "YES".
class PreferencesSyncedValue : public AM_View_IPreferenceListener {
public:
    using Handler = std::function<void(bool)>;
    PreferencesSyncedValue(AM_PresetListViewMan* viewMan, const PreferenceDefinition* definition,
                           Handler handler = {});
    ~PreferencesSyncedValue() override;
    PreferencesSyncedValue(const PreferencesSyncedValue&) = delete;
    PreferencesSyncedValue& operator=(const PreferencesSyncedValue&) = delete;

    bool value() const { return value_; }
    const PreferenceDefinition& definition() const { return *definition_; }
    // Stores "YES" or "NO" (saved), then calls the handler.
    void set(bool value);
    bool isListeningToPreference(const char* key) const;
    void notifyPreferenceChanged(const char* key, const char* value) override;

private:
    AM_PresetListViewMan* viewMan_;
    const PreferenceDefinition* definition_;
    bool value_ = false;
    Handler handler_;
    AM_PreferenceRecord* record_ = nullptr; // the record listened to, if any
};

class PresetBrowserPrefs {
public:
    enum Index : std::size_t {
        kShowJunk,
        kShowEmptyFolders,
        kShowTagInspector,
        kShowPresetInspector,
        kAlwaysSaveIntoUserFolder,
        kGenerationalSave,
        kDuplicateNamesFolder,
        kScanOnStartup,
        kProfilePresetScan,
        kSlowPresetScan,
        kShowFolderIcons,
        kConsolidateLibrary,
        kCount
    };
    // The twelve definitions in this order.
    static const std::array<PreferenceDefinition, kCount>& definitions();

    PresetBrowserPrefs(AM_PresetListViewMan* viewMan, PreferencesSyncedValue::Handler onShowJunkChanged);

    PreferencesSyncedValue& operator[](Index index) { return *values_[index]; }
    const PreferencesSyncedValue& operator[](Index index) const { return *values_[index]; }
    // By key; null for a key of no preference here.
    const PreferencesSyncedValue* find(const std::string& key) const;

private:
    std::array<std::unique_ptr<PreferencesSyncedValue>, kCount> values_;
};
