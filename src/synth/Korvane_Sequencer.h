// Korvane_Sequencer, "Seq1: Sequencer1": the step sequencer's 171 parameters. The clock and
// morph controls live in the voice module's parameter block, the step table (8 snapshots by 16
// steps) and the editor's meters in the voice module itself; the stepping runs inside the voice
// render. The module's own process routine only refreshes the meters from Snapshot Morph for a
// position no voice has covered.
//
// Unlike the other sections it is added to the engine (its main circuit), not to the voice
// module; its shared state is one word, the owner pointer that reset writes and the process
// routine reads.
#pragma once

#include "synth/Korvane_SectionModule.h"

struct AM_ProcessContext;
struct AM_RunRecord;

class Korvane_Sequencer : public Korvane_SectionModule {
public:
    static constexpr std::int32_t kParameterCount = 171;
    static constexpr std::int32_t kParamSnapshotMorph = 7;
    static constexpr std::int32_t kParamSnapshotMeter = 10;
    static constexpr std::int32_t kFirstValueMeter = 11;    // "SVM1" .. "SVM16"
    static constexpr std::int32_t kFirstStepIndicator = 27; // "SRL1" .. "SRL16"
    static constexpr std::int32_t kFirstStep = 43;          // "V1_1" .. "V8_16"

    // "Seq1: Sequencer1" with 171 parameters, owner the voice module, index 0, display
    // "Sequencer 1". The caller adds it to the engine (AM_AudioMan::addModule).
    Korvane_Sequencer(AM_AudioObjectOwner* audioMan, Korvane_Osc* owner);

    std::int32_t getSharedDataSize() override { return 8; }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    // Writes the owner pointer into the shared state; the process routine works only after it.
    void reset() override;

    // Audio thread, once per chunk: the morph of the step table at Snapshot Morph into the
    // owner's meters, unless the morph mark shows the position covered already.
    static void processSnapshots(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                 AM_ProcessContext& context);
    // A block's chunks: the first one's morph (none where the position is covered), then none.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    void restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) override;
};
