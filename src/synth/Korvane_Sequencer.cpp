// The step sequencer module: its parameter table, the pointers into the voice module's block and step
// table, and the process routine that refreshes the editor's meters from the snapshot morph.
#include "synth/Korvane_Sequencer.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_RestRun.h"
#include "params/AM_RunRecord.h"
#include "synth/Korvane_Osc.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

using SeqData = Korvane_SequencerData;

// Builds the sequencer's parameter records once, then serves them by index, together with the
// choice names and the addresses where the values live in the owner module. Those addresses lead
// either into the owner's sequencer data (meters, indicators, step table) or into its parameter
// block (clock and morph controls). reset hands the owner pointer to the process side through the
// shared state, and processSnapshots reads it back from there. That routine then blends two
// snapshots into the meters, guarded by a mark it shares with the voice render so that a position
// is morphed once.
struct SequencerTable {
    std::array<ParameterInfo, Korvane_Sequencer::kParameterCount> records;
    AM_NameSlot timeNames[3] = {};
    AM_NameSlot gateNames[3] = {};

    SequencerTable() {
        constexpr std::uint32_t i = AM_ParamKind::kInteger;
        constexpr std::uint32_t f = AM_ParamKind::kFloat;
        constexpr std::uint32_t meter = AM_ParamKind::kMeter;
        records[0] = Korvane_sectionRecord("Time", "Time", i, 0, 2, 0, 0x4);
        records[1] = Korvane_sectionRecord("Div", "Divide", f, 1, 16, 1, 0x7);
        records[2] = Korvane_sectionRecord("gate", "Gate/Trigger", i, 0, 2, 2, 0x4);
        // Fills records 3 to 6 with Mul1 to Mul4, the same indices getParameterPointer maps to
        // seqMultiply[index - 3].
        for (int k = 0; k < 4; ++k) {
            char shortName[8], longName[16];
            AM_STD::sprintv(shortName, "Mul%d", k + 1);
            AM_STD::sprintv(longName, "Multiply%d", k + 1);
            records[static_cast<std::size_t>(3 + k)] =
                Korvane_sectionRecord(shortName, longName, i, 1, 16, 1, 0x4);
        }
        records[7] = Korvane_sectionRecord("SnMo", "Snapshot Morph", f, 0, 8, 0, 0x207);
        records[8] = Korvane_sectionRecord("SnMS", "Mod: Snapshot S", i, 0, 0, 0, 0x4);
        // The upper bound follows the number of offered sources, so the last selectable value is
        // the last offered index.
        records[8].maxValue = static_cast<float>(Korvane_ModSource::kOffered - 1);
        records[9] = Korvane_sectionRecord("SnMD", "Mod: Snapshot D", f, -8, 8, 0, 0x7);
        records[10] = Korvane_sectionRecord("SnpM", "Snapshot Meter", meter, 0, 8, 0, 0);

        const ParameterInfo meterTemplate =
            Korvane_sectionRecord("SVM", "Seq Value Meter", meter, 0, 1, 0, 0);
        const ParameterInfo valueTemplate = Korvane_sectionRecord("SV", "Seq Value", f, -100, 100, 0, 0);
        char name[16];
        // The remaining records are generated in index order, and the offsets in the names make
        // each group count from 1: n = 11 gives SVM1 and n = 27 gives SRL1.
        for (int n = Korvane_Sequencer::kFirstValueMeter; n < Korvane_Sequencer::kParameterCount; ++n) {
            ParameterInfo p;
            if (n < Korvane_Sequencer::kFirstStepIndicator) {
                p = meterTemplate;
                // Value meters are signed because processSnapshots scales steps of -100 to 100 by
                // 0.01; the step indicators keep the template's 0 to 1.
                p.minValue = -1.0f;
                AM_STD::sprintv(name, "SVM%d", n - 10);
            } else if (n < Korvane_Sequencer::kFirstStep) {
                p = meterTemplate;
                AM_STD::sprintv(name, "SRL%d", n - 26);
            } else {
                p = valueTemplate;
                // Snapshot number first, then step: n = 43 gives V1_1, and n = 170 gives 127 / 16
                // + 1 = 8 and 127 % 16 + 1 = 16, so V8_16.
                AM_STD::sprintv(name, "V%d_%d", (n - 43) / SeqData::kSteps + 1,
                                (n - 43) % SeqData::kSteps + 1);
            }
            p.setNames(name, name);
            records[static_cast<std::size_t>(n)] = p;
        }
        // Runs after all records are in place, since each assignment above replaces a whole
        // record, its ParamID included.
        for (std::size_t n = 0; n < records.size(); ++n)
            records[n].ParamID = static_cast<std::uint32_t>(n);

        const char* time[] = {"1/16", "1/1", "1s"};
        const char* gate[] = {"free", "sync", "gate"};
        // The slot position is the parameter value it names, so the order here must match the
        // values 0 to 2 of Time and Gate/Trigger.
        for (int k = 0; k < 3; ++k) {
            AM_fillNameSlot(timeNames[k], time[k]);
            AM_fillNameSlot(gateNames[k], gate[k]);
        }
    }
};

// Built on the first call, once per process; the guard of a function-local static makes the
// first call from several threads safe.
const SequencerTable& sequencerTable() {
    static const SequencerTable table;
    return table;
}

} // namespace

Korvane_Sequencer::Korvane_Sequencer(AM_AudioObjectOwner* audioMan, Korvane_Osc* owner)
    : Korvane_SectionModule(audioMan, "Seq1: Sequencer1", owner, 0, kParameterCount, "Sequencer %d") {}

const ParameterInfo* Korvane_Sequencer::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &sequencerTable().records[static_cast<std::size_t>(index)];
}

std::int32_t Korvane_Sequencer::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    switch (index) {
    case 0:
        names = sequencerTable().timeNames;
        return 3;
    case 2:
        names = sequencerTable().gateNames;
        return 3;
    case 8:
        return sourceNames(names);
    default:
        names = nullptr;
        return 0;
    }
}

void* Korvane_Sequencer::getParameterPointer(std::int32_t index) {
    if (!ownerModule) return nullptr;
    // Meters, indicators and steps are resolved from the owner itself, before block() is asked
    // for, so their addresses are available even when there is no block.
    SeqData& d = ownerModule->sequencer;
    if (index == kParamSnapshotMeter) return &d.snapshotMeter;
    if (index >= kFirstValueMeter && index < kFirstStepIndicator)
        return &d.morphedSteps[index - kFirstValueMeter];
    if (index >= kFirstStepIndicator && index < kFirstStep)
        return &d.stepIndicators[index - kFirstStepIndicator];
    if (index >= kFirstStep && index < kParameterCount) {
        // Must split the index as the names do: index 60 gives k = 17, hence stepTable[1][1], the
        // record named V2_2.
        const std::int32_t k = index - kFirstStep;
        return &d.stepTable[k / SeqData::kSteps][k % SeqData::kSteps];
    }
    Korvane_OscParams* p = block();
    if (!p) return nullptr;
    switch (index) {
    case 0:
        return &p->seqTime;
    case 1:
        return &p->seqDivide;
    case 2:
        return &p->seqGateTrigger;
    case 3:
    case 4:
    case 5:
    case 6:
        return &p->seqMultiply[index - 3];
    case 7:
        return &p->snapshotMorph;
    case 8:
        return &p->selectors[Korvane_OscSelector::kSnapshotModSource];
    case 9:
        return &p->snapshotModDepth;
    default:
        return nullptr;
    }
}

AM_ProcessRoutine Korvane_Sequencer::getProcessRoutine(AM_ProcessContext&) {
    // restsThrough compares a record's routine with this same function, so the two must change
    // together.
    return &Korvane_Sequencer::processSnapshots;
}

void Korvane_Sequencer::reset() {
    // Copies the pointer itself, not the object it points to; processSnapshots and restsThrough
    // read the same bytes back.
    if (sharedState) std::memcpy(sharedState, &ownerModule, sizeof ownerModule);
}

bool Korvane_Sequencer::restsThrough(const AM_RunRecord& record, const AM_RestRun&,
                                     const AM_ProcessContext&) {
    Korvane_Osc* owner = nullptr;
    if (record.routine != &Korvane_Sequencer::processSnapshots || record.parameterBlock == nullptr)
        return false;
    std::memcpy(&owner, record.parameterBlock, sizeof owner);
    // A null owner is refused because processSnapshots would then leave before storing a mark, and
    // later chunks could not rely on one.
    return owner != nullptr;
}

void Korvane_Sequencer::restChunks(AM_RunRecord& record, const AM_RestRun&, AM_ProcessContext& context) {
    // The chunks start at unit 0 and the position stands in a block: the first chunk's routine,
    // after the displayed voice's (which may have covered the position), leaves the mark where
    // the others return at once.
    std::int32_t start = 0, length = AM_RestRun::kFullUnits;
    processSnapshots(start, length, record, context);
}

void Korvane_Sequencer::processSnapshots(std::int32_t& chunkStart, std::int32_t&, AM_RunRecord& record,
                                         AM_ProcessContext& context) {
    Korvane_Osc* owner = nullptr;
    if (record.parameterBlock) std::memcpy(&owner, record.parameterBlock, sizeof owner);
    if (!owner) {
        AM_printMessage("no controller...");
        return;
    }
    const std::int64_t position = context.samplePosition;
    // Position 100 with chunkStart 0 gives mark 92. Positions up to 8 give 0, which the unsigned
    // comparison below treats as already covered, so no morph is done for them.
    const std::uint64_t mark = position > 8 ? static_cast<std::uint64_t>(position - 8 + chunkStart) : 0;
    SeqData& d = owner->sequencer;
    // The displayed voice's render (or an earlier chunk) has done the morph for this position.
    if (d.morphMark.load(std::memory_order_relaxed) >= mark) return;
    // Stored ahead of the parameter check, so a position counts as covered even if there are no
    // parameters to morph from.
    d.morphMark.store(mark, std::memory_order_relaxed);

    const Korvane_OscParams* p = owner->getParams();
    if (!p) return;
    const float m = AM_Relaxed::load(p->snapshotMorph);
    const float whole = std::trunc(m);
    const auto n = static_cast<std::int32_t>(whole);
    // The masks wrap both snapshots within the table's eight: a morph of 7.5 blends snapshot 7
    // with 0, and the maximum of 8 gives a = 0, b = 1, f = 0, the same as a morph of 0.
    const std::int32_t a = n & 7;
    const std::int32_t b = (n + 1) & 7;
    const float f = m - whole;
    for (std::int32_t s = 0; s < SeqData::kSteps; ++s) {
        const float ta = AM_Relaxed::load(d.stepTable[a][s]);
        const float tb = AM_Relaxed::load(d.stepTable[b][s]);
        // With ta = -40, tb = 40 and f = 0.25 the blend is -20, stored as -0.2.
        AM_Relaxed::store(d.morphedSteps[s], (ta + (tb - ta) * f) * 0.01f);
    }
    // Uses the wrapped index, so a morph of 8 shows as 0 on the meter.
    AM_Relaxed::store(d.snapshotMeter, static_cast<float>(a) + f);
}
