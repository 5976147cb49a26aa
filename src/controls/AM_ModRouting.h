// The modulation routings of one source in the engine's "MM" slot modules ("Source", "Via",
// "Dest1", "Dest2", "Depth1", "Depth2"), as the modulation assigner claims, hashes and publishes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class AM_IViewMan;
struct AM_ModMatrixSlotEntry;
class AM_View_Interface;
struct ParameterInfo;

// The "Dest" record of a free destination for the source, claiming a fresh slot (with the undo
// record "Change Modulation Source") when no slot of the source has room; null when none is free.
const ParameterInfo* AM_findMatrixTarget(AM_View_Interface& vi, AM_IViewMan* viewMan, int32_t sourceIndex);

// Routes the source to the destination parameter in one undo step; false when no slot is free.
bool AM_assignModulation(AM_View_Interface& vi, AM_IViewMan* viewMan, int32_t sourceIndex,
                         const ParameterInfo& destination);

// h = d2 + d1 * 1012051 + h * 2045010153 over the slots routing the source (32-bit wrap-around).
int32_t AM_routingHash(AM_View_Interface& vi, int32_t sourceIndex);

// Calls back with (destination id, depth record) for every routing of the source.
void AM_forEachRouting(AM_View_Interface& vi, int32_t sourceIndex,
                       const std::function<void(int32_t, const ParameterInfo*)>& visit);

// A "remove modulation" item: "<source> (<slot>:<n + 1>)" with bySource, else
// "<destination module> <destination parameter> (<slot>:<n + 1>)".
std::string AM_routingMenuLabel(AM_View_Interface& vi, const AM_ModMatrixSlotEntry& routing, bool bySource);

// Resets the routing's slot with one "Change Parameter" record per parameter it resets.
void AM_clearRoutingWithUndo(const AM_ModMatrixSlotEntry& routing, AM_IViewMan* viewMan);
