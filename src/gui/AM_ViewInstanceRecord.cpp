// The per-process records of plug-in instance keys shared by their editors: use counts, the table
// of preference stores and the preferences name.
#include "gui/AM_ViewInstanceRecord.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_PreferencesView.h"

#include <cstdint>
#include <cstring>
#include <exception>

namespace {

// Head of a singly linked list that findOrCreate extends at the end, so the records stand in order
// of creation.
AM_ViewInstanceRecord* instanceRecords = nullptr;
// A null entry is a free slot. Records point to these stores, and records with equal stored names
// can share one.
AM_PreferencesView* preferenceViews[AM_ViewInstanceRecord::kMaxPreferenceViews] = {};
int32_t preferenceViewsMade = 0;
char preferencesName[AM_ViewInstanceRecord::kPreferencesNameSize] = {};

// Only addresses are compared and the view is never read, so a pointer to a store already deleted
// can be looked up and gives -1 once its slot is cleared.
int tableIndexOf(const AM_PreferencesView* view) {
    if (!view) return -1;
    for (int i = 0; i < AM_ViewInstanceRecord::kMaxPreferenceViews; ++i)
        if (preferenceViews[i] == view) return i;
    return -1;
}

// Releases the store but not the record, which deleteAll frees afterwards. A shared store goes
// with the first record destroyed; for the next one the table lookup fails and nothing is deleted
// twice.
void destroyRecord(AM_ViewInstanceRecord* record) {
    AM_printMessage("~AM_ViewInstanceRecord for %s", record->name);
    const int entry = tableIndexOf(record->preferences);
    if (entry >= 0) {
        AM_printMessage("AM_PreferencesView::destroy instance destroyed");
        preferenceViews[entry] = nullptr;
        delete record->preferences; // its preference records take their listener lists along
    }
    record->preferences = nullptr;
}

} // namespace

void AM_ViewInstanceRecord::create(AM_ViewInstanceRecord& record, const char* name) {
    std::memset(record.name, 0, sizeof record.name);
    // Copying one byte less than the zeroed field keeps the terminator. A longer name is cut, and
    // the cut name is the one compared with the stores below.
    std::strncpy(record.name, name ? name : "", sizeof record.name - 1);
    AM_PreferencesView* view = nullptr;
    for (AM_PreferencesView* candidate : preferenceViews)
        if (candidate && std::strcmp(candidate->getViewName(), record.name) == 0) {
            AM_printMessage("found existing AM_PreferencesView");
            view = candidate;
            break;
        }
    if (!view) {
        // The loop variable refers to the slot itself, so the assignment fills the table and view
        // together. Slots emptied by destroyRecord are used again.
        for (AM_PreferencesView*& entry : preferenceViews) {
            if (entry) continue;
            entry = view = new AM_PreferencesView(record.name);
            AM_printMessage("new instance of AM_PreferencesView created for %s # %d, %d", record.name,
                            ++preferenceViewsMade,
                            static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(view)));
            // Making a new store empties the preferences name; finding an existing one leaves it
            // alone.
            std::memset(preferencesName, 0, sizeof preferencesName);
            break;
        }
        if (!view)
            AM_printMessage("ERROR more than %d %s AM_PreferencesView instances!", kMaxPreferenceViews,
                            record.name);
    }
    // With the table full this is null, so code using the record must allow for a record without
    // preferences.
    record.preferences = view;
    record.useCount = 0;
    record.next = nullptr;
}

AM_ViewInstanceRecord* AM_ViewInstanceRecord::findOrCreate(const char* key) {
    if (!key) return nullptr;
    // The link points at the pointer to be followed, first the list head and then each next field.
    // At the end it is the null one to fill, so an empty list needs no special case.
    AM_ViewInstanceRecord** link = &instanceRecords;
    for (; *link; link = &(*link)->next)
        if (std::strcmp((*link)->name, key) == 0) return *link;
    auto* record = new AM_ViewInstanceRecord;
    create(*record, key);
    *link = record;
    return record;
}

AM_ViewInstanceRecord* AM_ViewInstanceRecord::find(const char* key) {
    if (!key) return nullptr;
    for (AM_ViewInstanceRecord* r = instanceRecords; r; r = r->next)
        if (std::strcmp(r->name, key) == 0) return r;
    return nullptr;
}

AM_ViewInstanceRecord* AM_ViewInstanceRecord::first() {
    return instanceRecords;
}

int32_t AM_ViewInstanceRecord::count() {
    int32_t n = 0;
    for (const AM_ViewInstanceRecord* r = instanceRecords; r; r = r->next)
        ++n;
    return n;
}

void AM_ViewInstanceRecord::deleteAll() {
    while (AM_ViewInstanceRecord* record = instanceRecords) {
        // The record is unlinked before it is destroyed, so the loop moves on even when
        // destroyRecord throws, and one failure does not keep the remaining records from being
        // released.
        instanceRecords = record->next;
        try {
            destroyRecord(record);
        } catch (const std::exception& e) {
            AM_printMessage("ERROR destroying the instance record %s: %s", record->name, e.what());
        } catch (...) {
            AM_printMessage("ERROR destroying the instance record %s", record->name);
        }
        // Deleting comes after the handlers because they still read the record's name.
        delete record;
    }
}

// The answer points at the shared buffer, so its text changes with a later setPreferencesName or
// when create makes a new store.
const char* AM_ViewInstanceRecord::getPreferencesName() {
    return preferencesName;
}

// Null gives an empty name, and a text longer than the buffer is cut with its terminator kept.
void AM_ViewInstanceRecord::setPreferencesName(const char* text) {
    std::memset(preferencesName, 0, sizeof preferencesName);
    std::strncpy(preferencesName, text ? text : "", sizeof preferencesName - 1);
}
