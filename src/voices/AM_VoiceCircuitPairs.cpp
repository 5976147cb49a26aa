// The voice circuit's groups: which voices of a chunk go together through one call of the voice
// module's group routine (renderGroup itself and the voices' pair check, pairsWith, lie beside
// renderCluster, whose pieces they share).
// The first voice renders in the circuit's context as alone; each other one in a context of its
// own, prepared from the one before as a cluster's is, whose children after the module mix onto
// the channels as the voice before left them. Voice after voice
// each child still runs in the serial order for the shared state it keeps (a channel's glide
// pitches and controller slopes in the set-ups, the module's catch phases inside its group
// routine, ended voices' stamps at the chains' ends).
#include "voices/AM_VoiceCircuit.h"

#include "engine/AM_CircuitContext.h"
#include "synth/Korvane_OscRenderPath.h"

AM_VoiceCircuit::GroupPlan AM_VoiceCircuit::planGroups(std::int32_t /*length*/, AM_CircuitContext& ctx) {
    GroupPlan plan;
    SharedState* shared = getCircuitState();
    if (voicePairing == VoicePairing::kOff || shared == nullptr || groupContexts[0] == nullptr ||
        settings == nullptr)
        return plan;
    // Per-note modulation and slots write shared parameter blocks voice by voice.
    if (circuitModulated || ctx.hasModulationSlots() || !voicesRenderApart(ctx)) return plan;
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        const std::int32_t index = shared->runOrder[pos];
        const AM_RunRecord& base = shared->runRecords[index];
        if (base.module == nullptr || base.routine == nullptr) continue;
        const Korvane_OscRenderPath::GroupRoutine group = Korvane_OscRenderPath::groupRoutineOf(base.routine);
        if (group == nullptr) continue;
        // A fading, inactive, modulated or unheard module runs voice by voice.
        if (base.crossfading || !(base.flags & 1) || (childRoute[index] & kRouteInputs) ||
            unheardSource[index] == kSkipUnheard)
            return plan;
        // Its channels (scratch the mixers after it read) lie outside the circuit's, which each voice
        // takes over from the one before only after the module.
        if (base.outputChannel + 1 >= baseChannel && base.outputChannel < baseChannel + channelCount)
            return plan;
        plan.modulePos = pos;
        plan.routine = group;
        return plan;
    }
    return plan;
}
