#include "engine/AM_InstanceRecs.h"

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

AM_InstanceRec* addInstance(std::int32_t pluginId) {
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

} // namespace AM_InstanceRecs
