// AM_ParaMan: what the preset text reader and writer need beyond the parameter interface: the
// module table and the ramp list around a state load. Called on the thread that applies or
// writes the state.
#include "params/AM_ParaMan.h"
#include "params/AM_ParaManHostTable.h"

#include "params/AM_RelaxedAccess.h"

AM_AudioObject* AM_ParaMan::getModuleByIndex(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(modules.size())
               ? modules[static_cast<std::size_t>(index)]
               : nullptr;
}

void AM_ParaMan::stopRamps() {
    if (!table) return;
    HostTable hold(*this);
    drainPending(); // the audio thread's waiting sets come before the state
    for (std::int32_t k = 0; k < table->activeRampCount; ++k) {
        ParameterRamp& ramp = table->ramps[table->activeRamps[k]];
        const std::int32_t id = ramp.id;
        ramp.stepsLeft = -1;
        ramp.step = 0.0f;
        AM_Relaxed::store(table->values[id], ramp.target);
        if (void* variable = table->valuePointers[id]) {
            const std::uint32_t kind = infos[id].kind();
            if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference)
                AM_Relaxed::storeInt(variable, static_cast<std::int32_t>(ramp.target));
            else
                AM_Relaxed::storeFloat(variable, ramp.target);
        }
    }
    if (table->activeRampCount > 0) table->activeRampCount = 0;
    noteValueChange();
}

void AM_ParaMan::restartRamps() {
    if (!table) return;
    // A module may have set a smoothed value while it was told of the load (message 89): that
    // ramp would be dropped with the list, leaving its variable behind its value. Finish it.
    stopRamps();
    HostTable hold(*this);
    table->activeRampCount = -1;
    markChunkWork();
}
