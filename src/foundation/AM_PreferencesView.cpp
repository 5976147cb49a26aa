// The editor's store of preference records: creating and updating them, their change listeners and
// value names, saving to the preference file, and the editor's MIDI assignment map.
#include "foundation/AM_PreferencesView.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<int32_t> liveViews{0};

void copyCut(char (&field)[32], const char* text) {
    // A null text is stored as an empty one.
    std::strncpy(field, text ? text : "", sizeof field - 1);
    field[sizeof field - 1] = '\0';
}

// Decides which list a new record joins: these kinds go to first, the list handed to the file
// writer, and the others to second, which is not saved.
bool isWrittenKind(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 3;
}

// next is a plain pointer, so deleting a record does not delete its followers, and it must be read
// before the delete. Each record frees its value names but not its listeners, which it does not
// own.
void deleteList(AM_PreferenceRecord* r) {
    while (r) {
        AM_PreferenceRecord* next = r->next;
        delete r;
        r = next;
    }
}

} // namespace

AM_PreferencesView::AM_PreferencesView(const char* name) {
    copyCut(viewName, name);
    ++liveViews;
}

AM_PreferencesView::~AM_PreferencesView() {
    // The count is lowered inside the log call's arguments, so this line must stay even if the
    // message is not wanted.
    AM_printMessage("AM_PreferencesView::~AM_PreferencesView(), instanceCount after destruction: %d",
                    --liveViews);
    assignMap.reset();
    deleteList(second);
    deleteList(first);
    // From here on a lookup finds empty lists instead of freed records.
    second = first = nullptr;
    AM_printMessage(
        "AM_PreferencesView::~AM_PreferencesView(), all preference entries in this instance deleted");
    setHost(nullptr);
}

int32_t AM_PreferencesView::getInstanceCount() {
    return liveViews.load();
}

// Group, name and id must all match. Stored texts are cut to 31 characters, so a longer name
// passed here finds nothing; setPreference cuts its texts before calling.
AM_PreferenceRecord* AM_PreferencesView::getSetupPreferences(const char* group, const char* name,
                                                             int32_t id) {
    if (!first) AM_printMessage("AM_PreferencesView::getSetupPreferences: NO PREFS LOADED");
    if (!group || !name) return nullptr;
    for (AM_PreferenceRecord* list : {first, second})
        for (AM_PreferenceRecord* r = list; r; r = r->next)
            if (r->id == id && std::strcmp(r->group, group) == 0 && std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

AM_PreferenceRecord* AM_PreferencesView::setPreference(const char* group, const char* name, const char* value,
                                                       int32_t id, int32_t kind,
                                                       const AM_ProductRecord& product, bool save,
                                                       bool notify) {
    if (!group || !name || !value) return nullptr;
    // The checks and the lookup use the cut texts, because those are what gets stored. A name
    // whose 31st character is a backslash, for instance, ends in that backslash once cut and is
    // refused for a written kind. The copy also lets value point into the record being updated.
    AM_PreferenceRecord probe;
    copyCut(probe.group, group);
    copyCut(probe.name, name);
    copyCut(probe.value, value);
    AM_PreferenceRecord* record = getSetupPreferences(probe.group, probe.name, id);
    // An existing record keeps its kind; the kind argument counts only for a new one.
    int32_t writtenKind = record ? record->kind : kind;
    if (isWrittenKind(writtenKind) &&
        !(AM_Preferences::isStorableText(probe.group) && AM_Preferences::isStorableText(probe.name) &&
          AM_Preferences::isStorableText(probe.value))) {
        // Such a line would come back split wrongly or not at all, and take the lines after it along.
        AM_printMessage(
            "ERROR: AM_PreferencesView::setPreference refuses a text that cannot be read back: '%s'",
            probe.value);
        return nullptr;
    }
    // Saving during a load would rewrite the file from a list that holds only the lines read so
    // far.
    bool write = save && !AM_Preferences::isLoading();
    if (record) {
        // The whole field is copied, including the terminator copyCut placed in probe.
        std::memcpy(record->value, probe.value, sizeof record->value);
        if (write) savePreferences(product, AM_Preferences::getAuthor().c_str());
        if (notify) {
            // A listener may unregister itself while being told.
            std::vector<AM_View_IPreferenceListener*> listeners = record->listeners;
            // Runs over the copy, so changes to record->listeners do not disturb the loop. A
            // listener registered meanwhile is first told at the next change. Listeners are called
            // even when the new value equals the old one.
            for (AM_View_IPreferenceListener* l : listeners)
                l->notifyPreferenceChanged(record->name, record->value);
        }
        return record;
    }
    record = new AM_PreferenceRecord;
    std::memcpy(record->group, probe.group, sizeof record->group);
    std::memcpy(record->name, probe.name, sizeof record->name);
    std::memcpy(record->value, probe.value, sizeof record->value);
    record->id = id;
    record->kind = kind;
    // A reference to the list head, so the assignment below changes the member itself. Records go
    // in at the front: storing A and then B gives B, A.
    AM_PreferenceRecord*& list = isWrittenKind(kind) ? first : second;
    record->next = list;
    list = record;
    // Must come after linking, since the file is written from the list and would otherwise lack
    // the new record. A new record has no listeners yet, so notify has no effect here.
    if (write) savePreferences(product, AM_Preferences::getAuthor().c_str());
    return record;
}

bool AM_PreferencesView::savePreferences(const AM_ProductRecord& product, const char* author) {
    // supportFolder creates the folder when it is missing, so it is called only without an
    // override. An override that holds no folder is passed on as absent, and nothing is written.
    AM_Preferences::Folder folder = folderOverride ? *folderOverride : AM_Preferences::supportFolder(product);
    return AM_Preferences::savePreferences(AM_Preferences::mainFileName(product), first, folder, author);
}

void AM_PreferencesView::registerListenerToPreference(AM_PreferenceRecord* record,
                                                      AM_View_IPreferenceListener* listener) {
    if (!record || !listener) {
        AM_printMessage("AM_PreferencesView::registerListenerToPreference: why are you passing NULLs?");
        return;
    }
    auto& l = record->listeners;
    // A listener entered twice would be told twice per change. The record keeps only the pointer,
    // so a listener must be unregistered before it is destroyed.
    if (std::find(l.begin(), l.end(), listener) == l.end()) l.push_back(listener);
}

void AM_PreferencesView::unregisterListenerToPreference(AM_PreferenceRecord* record,
                                                        AM_View_IPreferenceListener* listener) {
    if (!record || !listener) {
        AM_printMessage("AM_PreferencesView::unregisterListenerToPreference: why are you passing NULLs?");
        return;
    }
    auto& l = record->listeners;
    // Removing a listener that was not registered changes nothing.
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void AM_PreferencesView::attachValueNames(AM_PreferenceRecord* record, const AM_NameSlot* names,
                                          int32_t count) {
    if (!record || !names || count <= 0) return;
    // Replaces any list attached earlier. The names are copied, so the caller may free its own
    // afterwards; the byte copy requires AM_NameSlot to stay trivially copyable.
    record->valueNames.reset(new AM_NameSlot[count]);
    std::memcpy(record->valueNames.get(), names, sizeof(AM_NameSlot) * static_cast<size_t>(count));
    record->valueNameCount = count;
    record->descriptorState = 2;
}

AM_IMidiAssignMap& AM_PreferencesView::getMidiAssignMap(AM_MidiAssignMapFactory create) {
    // Only the first call uses create; later ones return the same map, which the view owns until
    // its destructor. Unlike the engine's getOrCreateMidiAssignMap there is no lock, so calls must
    // not overlap.
    if (!assignMap) assignMap.reset(create());
    return *assignMap;
}

void AM_PreferencesView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Logged only, as in AM_PreferencesAudio; the base class does not see this kind.
    if (kind == 191) {
        AM_printMessage("got the message! Host= %s", getHost() ? getHost()->getName() : "");
        return;
    }
    // The base forgets a dying host (and answers reply requests), so leaving it later is safe.
    AM_Object::receiveMessage(sender, kind, index, data);
}
