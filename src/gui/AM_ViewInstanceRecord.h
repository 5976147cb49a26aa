// The per-process bookkeeping that editors of one plug-in instance key share: one record per key
// (its use count and the GUI-side preference store), the table of at most 32 preference stores and
// the preferences name written into saved preference files. Editor thread only; no lock.
#pragma once

#include <cstdint>

class AM_PreferencesView;

struct AM_ViewInstanceRecord {
    static constexpr int32_t kMaxPreferenceViews = 32;
    static constexpr int kPreferencesNameSize = 128;

    char name[32] = {}; // the instance key, at most 31 characters
    int32_t useCount = 0;
    AM_ViewInstanceRecord* next = nullptr;
    AM_PreferencesView* preferences = nullptr; // shared through the table, nullptr when it was full

    // Fills record for name: finds the preference store of that name in the table or makes one in
    // the first free entry (none, with an ERROR line, when all 32 are taken).
    static void create(AM_ViewInstanceRecord& record, const char* name);

    // The record of that key (exact compare); a new one appended at the end of the list when none
    // exists. nullptr for a null key.
    static AM_ViewInstanceRecord* findOrCreate(const char* key);
    // The record of that key; nullptr when there is none.
    static AM_ViewInstanceRecord* find(const char* key);
    static AM_ViewInstanceRecord* first();
    static int32_t count();
    // Deletes every record and destroys the preference stores held in the table. A failure while
    // destroying one is logged and the next one is taken.
    static void deleteAll();

    // The 128-byte per-process preferences name (at most 127 characters kept).
    static const char* getPreferencesName();
    static void setPreferencesName(const char* text);
};
