// Zelk_Ramp as a child of a standing silent voice (see AM_StandingChild): its voice state is all
// clock, and moving the clock is its render.
#include "effects/Zelk_Ramp.h"

#include "engine/AM_CircuitContext.h"
#include "params/AM_RunRecord.h"

bool Zelk_Ramp::mayStand(const AM_RunRecord& record, const AM_ProcessContext&, Reads&) {
    const auto* p = static_cast<const Zelk_RampParams*>(record.parameterBlock);
    return record.module == this && record.voiceState != nullptr && p != nullptr &&
           (record.routine == &Zelk_Ramp::processFree || record.routine == &Zelk_Ramp::processSynced) &&
           p->outputIndex > 0 && p->outputIndex < AM_CircuitContext::kMaxSources &&
           firstOutput == p->outputIndex && numOutputs == 1;
}
