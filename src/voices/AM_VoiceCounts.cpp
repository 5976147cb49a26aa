// AM_computeVoiceCounts: the voices, stack voices and clusters given by the circuit's voice settings.
#include "voices/AM_VoiceCounts.h"

#include "foundation/AM_Log.h"

#include <algorithm>

// Picks a voice count from the settings, bounds it by maxVoices, then divides by the stack size to
// get whole clusters.
AM_VoiceCounts AM_computeVoiceCounts(bool useVoiceCountTable, std::int32_t voicesIndex,
                                     std::int32_t voiceStack, bool continuousEnv, std::int32_t maxVoices) {
    static constexpr std::int32_t kCountTable[8] = {2, 3, 4, 5, 6, 8, 12, 16};
    AM_VoiceCounts c;
    maxVoices = std::max(1, maxVoices);
    if (useVoiceCountTable)
        c.voices = kCountTable[std::clamp(voicesIndex, 0, 7)];
    else
        c.voices = maxVoices >> (2 - std::clamp(voicesIndex, 0, 2));
    const std::int32_t stack = std::max(1, voiceStack);
    // Keeps two voices usable unless maxVoices is 1; c.voices itself stays unbounded.
    const std::int32_t usable = std::min(maxVoices, std::max(2, c.voices));
    c.stack = std::min(usable, stack);
    // The remainder is dropped: 5 usable voices with a stack of 2 give 2 clusters.
    c.clusters = std::max(1, usable / stack);
    if (continuousEnv) {
        c.maxClusters = c.clusters;
    } else {
        // Divides by the requested stack, not c.stack, so one above maxVoices gives 0 here.
        c.maxClusters = maxVoices / stack;
        if (c.maxClusters < 1) {
            AM_printMessage("ALERT: AM_VoiceCircuit::getMaxVoiceClusters() k < 1 - %d / %d", maxVoices,
                            stack);
            c.maxClusters = 1;
        }
    }
    return c;
}
