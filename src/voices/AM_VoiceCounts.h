// How many voices, stack voices and clusters the circuit's Voices, Voice Stack and ContinuousEnv
// settings give. The voices of cluster c are c x stack .. c x stack + stack - 1; only the first
// voice of a cluster takes part in allocation decisions.
#pragma once

#include <cstdint>

struct AM_VoiceCounts {
    std::int32_t voices = 0;      // what the Voices setting allows
    std::int32_t stack = 1;       // voices per cluster
    std::int32_t clusters = 1;    // clusters the Voices setting allows
    std::int32_t maxClusters = 1; // clusters that allocation searches
};

// voicesIndex: with the count table an index into {2, 3, 4, 5, 6, 8, 12, 16}, else 0..2 for
// maxVoices / 4, / 2, / 1. A stack below 1 counts as 1 (a zeroed settings block divides by nothing);
// indices outside their range are clamped.
AM_VoiceCounts AM_computeVoiceCounts(bool useVoiceCountTable, std::int32_t voicesIndex,
                                     std::int32_t voiceStack, bool continuousEnv, std::int32_t maxVoices);
