// The process-wide table of per-plug-in-id records: finding one, counting instances in and out under
// the table's lock, and clearing the shared lists when the last instance of an id goes.
#include "engine/AM_InstanceRecs.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/CustomParamTable.h"

namespace AM_InstanceRecs {

AM_InstanceRec& at(int i) {
    static AM_InstanceRec records[kCount];
    return records[i];
}

AM_InstanceRec* find(std::int32_t pluginId) {
    if (pluginId == 0) return nullptr;
    for (int i = 0; i < kCount; ++i)
        if (at(i).pluginId == pluginId) return &at(i);
    return nullptr;
}

std::mutex& lock() {
    static std::mutex m;
    return m;
}

AM_InstanceRec* addInstance(std::int32_t pluginId) {
    std::lock_guard<std::mutex> guard(lock());
    if (AM_InstanceRec* r = find(pluginId)) {
        ++r->instanceCount;
        return r;
    }
    for (int i = 0; i < kCount; ++i) {
        AM_InstanceRec& r = at(i);
        if (r.pluginId == 0) {
            r.pluginId = pluginId;
            r.instanceCount = 1;
            return &r;
        }
    }
    return nullptr;
}

bool releaseInstance(AM_InstanceRec& record) {
    std::lock_guard<std::mutex> guard(lock());
    if (--record.instanceCount > 0) return false;
    record.instanceCount = 0;
    AM_printMessage("AM_InstanceRecs[ i ].preferences == NULL: %d", record.preferences == nullptr ? 1 : 0);
    record.clearLists_NoLock();
    // The shared preferences stay for the next instance, their MIDI map does not.
    if (record.preferences != nullptr) record.preferences->releaseMidiAssignMap();
    return true;
}

std::int32_t instanceCount(const AM_InstanceRec& record) {
    std::lock_guard<std::mutex> guard(lock());
    return record.instanceCount;
}

} // namespace AM_InstanceRecs
