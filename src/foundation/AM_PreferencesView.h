// The editor's store of preference records, with change listeners and the editor's own MIDI
// assignment map (made above the foundation, owned through AM_IMidiAssignMap). Used from the
// editor's thread only; writes go to the preference file.
#pragma once

#include "foundation/AM_IMidiAssignMap.h"
#include "foundation/AM_Object.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferenceRecord.h"

#include <memory>

class AM_PreferencesView : public AM_Object {
public:
    explicit AM_PreferencesView(const char* name);
    ~AM_PreferencesView() override;

    // Writes into this folder instead of the product's Support folder; an absent folder means
    // saving logs and writes nothing.
    void setSupportFolder(const AM_Preferences::Folder& folder) { folderOverride = folder; }

    // Creates or updates a record. An update tells the record's listeners when notify is set; a new
    // record goes to the front of its list and tells no one. With save set (and no file being read)
    // the file is written. A text of a written kind that could not be read back is refused with a
    // log line; returns the record, nullptr when refused.
    AM_PreferenceRecord* setPreference(const char* group, const char* name, const char* value, int32_t id,
                                       int32_t kind, const AM_ProductRecord& product, bool save, bool notify);
    // The record with exactly this id, group and name; nullptr when none.
    AM_PreferenceRecord* getSetupPreferences(const char* group, const char* name, int32_t id);
    // Writes the first list to "com.<maker>.<product>.Preferences.txt".
    bool savePreferences(const AM_ProductRecord& product, const char* author);

    void registerListenerToPreference(AM_PreferenceRecord* record, AM_View_IPreferenceListener* listener);
    void unregisterListenerToPreference(AM_PreferenceRecord* record, AM_View_IPreferenceListener* listener);
    // Attaches a copy of a value-name list to a record.
    void attachValueNames(AM_PreferenceRecord* record, const AM_NameSlot* first, int32_t count);

    // Records of kinds 0, 1 and 3 (written to the file), and of the other kinds (memory only).
    AM_PreferenceRecord* firstList() const { return first; }
    AM_PreferenceRecord* secondList() const { return second; }

    // The editor's assignment map, made with create on first use.
    AM_IMidiAssignMap& getMidiAssignMap(AM_MidiAssignMapFactory create);

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    const char* getName() const override { return "Preferences"; }
    const char* getViewName() const { return viewName; }

    static int32_t getInstanceCount();

private:
    char viewName[32] = {};
    std::optional<AM_Preferences::Folder> folderOverride;
    std::unique_ptr<AM_IMidiAssignMap> assignMap;
    AM_PreferenceRecord* first = nullptr;
    AM_PreferenceRecord* second = nullptr;
};
