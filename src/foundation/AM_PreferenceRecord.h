// One preference of the editor's store, and the interface of whatever receives preferences read
// from a file.
#pragma once

#include "foundation/AM_NameSlot.h"

#include <cstdint>
#include <memory>
#include <vector>

class AM_View_IPreferenceListener;

struct AM_PreferenceRecord {
    char group[32] = {}; // texts are cut to 31 characters
    char name[32] = {};
    char value[32] = {};
    int32_t id = 0;
    int32_t kind = 0; // 0 editor, 1 editor from a descriptor, 3 audio; others are kept in memory only
    AM_PreferenceRecord* next = nullptr;
    int32_t descriptorState = -1; // 2 once a value-name list is attached
    int32_t valueNameCount = 0;
    std::vector<AM_View_IPreferenceListener*> listeners; // each at most once
    std::unique_ptr<AM_NameSlot[]> valueNames;           // owned copy of the attached list
};

class AM_IPreferencesStorage {
public:
    virtual ~AM_IPreferencesStorage() = default;
    virtual void setPreference(const char* group, const char* name, const char* value, int32_t id,
                               int32_t kind, bool save) = 0;
    // The stored value text, or nullptr.
    virtual const char* readPreference(const char* group, const char* name, int32_t id) = 0;
    virtual void setAuthor(const char* author) = 0;
};

// What the editor's preference records tell their listeners.
class AM_View_IPreferenceListener {
public:
    virtual ~AM_View_IPreferenceListener() = default;
    virtual void notifyPreferenceChanged(const char* name, const char* value) = 0;
};
