// The engine's top circuit "main: Main Output". Besides what every circuit does it publishes the
// four global controller sources (ModWhl, PitchW, CtrlA, CtrlB) fed from MIDI events and smoothed
// per the "SmoothMidiCtrls" preference, runs its children from its active list, holds the master
// output level and the patch randomiser, and keeps the registry of parameter modulators.
#pragma once

#include "engine/AM_CircuitObject.h"
#include "engine/AM_ParaModPool.h"

#include <cstdint>
#include <memory>
#include <vector>

class AM_ParaMan;

class AM_MainLoopCircuit : public AM_CircuitObject {
public:
    static constexpr std::int32_t kOwnParameters = 3;
    static constexpr std::int32_t kControllerSources = 4;
    // Below this distance a controller snaps onto its target (the float with bits 0x38800200).
    static constexpr float kSnapDistance = 6.103888e-05f;

    enum Source { kModWheel = 0, kPitchWheel = 1, kControlA = 2, kControlB = 3 };

    struct Controller {
        float target;
        float current;
        float slope; // change per value step (one value per 4 frames)
        float spare;
    };
    struct MainShared {
        float random;           // "Random", percent
        std::int32_t randomize; // "Randomize"
        std::int32_t firstSource;
    };
    // Filled by the product: the parameter modulators and the voice circuit's per-voice parameter
    // interface.
    struct ModulatorRegistry {
        std::vector<AM_AudioObject*> modulators;
        void* voiceParameterInterface = nullptr;
        AM_ParaModPool* pool = nullptr;            // takes the host's per-note modulation; not owned
        std::unique_ptr<AM_ParaModPool> ownedPool; // the product's pool, when the registry keeps it
    };

    AM_MainLoopCircuit(AM_AudioObjectOwner* owner, std::int32_t channels);

    std::int32_t getVoiceDataSize() override;
    std::int32_t getSharedDataSize() override;
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    void prepare(AM_ProcessContext& context) override;
    // MIDI input (audio thread, between chunks): pitch bend, mod wheel, Control A and B set their
    // source's target and clear its slope.
    void receiveMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                          std::int32_t timestamp) override;

    virtual std::int32_t getOwnParameterCount() { return kOwnParameters; }
    virtual void setRoutineSelector(std::int32_t selector) { routineSelector = selector; }
    // Percent; 100 while the full-level override is set.
    virtual float getOutputLevel() { return fullLevelOverride ? 100.0f : outputLevel; }
    virtual void setFullLevelOverride(bool on) { fullLevelOverride = on; }
    virtual ModulatorRegistry& getModulatorRegistry() { return registry; }

    // The controller state (voice 0); nullptr before memory is assigned. Defined here so that
    // the MIDI path inlines them (a function of the library's own could be interposed).
    Controller* controllers() {
        auto* v = static_cast<VoiceState*>(voiceState);
        return v ? static_cast<Controller*>(v->subclassVoice) : nullptr;
    }
    MainShared* mainShared() {
        SharedState* s = getCircuitState();
        return s ? static_cast<MainShared*>(s->subclassData) : nullptr;
    }

    // Between two chunks of a standing child (a voice circuit whose silent voice stands), whether
    // anything else may have written what its stand compares: the count moves with every chunk in
    // which the controllers moved, a modulation slot ran, a plan was taken, a value changed or a
    // block ended (the manager's counts) or another child ran that publishes sources, writes all of them,
    // runs modulated or crossfading, or is a circuit with children running. Audio thread alone.
    std::uint32_t standBreakCount() const { return standBreaks; }
    // Of those, the breaks the blocks' ends alone made (no value changed meanwhile).
    std::uint32_t blockEndBreakCount() const { return blockEndBreaks; }
    // The child left out of that count (audio thread; the last caller wins).
    void setStandingChild(const AM_AudioObject* child) { standingChild = child; }
    // The engine's parameter manager, whose value and block counts the chunk watches (start-up thread).
    void watchValueChanges(const AM_ParaMan* manager) { valueManager = manager; }
    // That manager's count of value changes (0 without one): it moves with every value set from
    // any thread, after the set.
    std::uint32_t valueChangeCount() const;

    // After a block's first chunk (audio thread): where every child that runs rests through the
    // block's other chunks (run) and nothing of this circuit's own chunk would move, each child
    // answers for them at once and true is returned; false: nothing was done, the chunks run.
    bool restBlock(AM_RunRecord& record, const AM_RestRun& run, AM_CircuitContext& context);
    // Off: every chunk runs (for tests: the output is the same). Chunks rested so (inspection).
    void setBlockRest(bool on) { blockRest = on; }
    std::int64_t chunksRestedInBlocks() const { return blockRestedChunks; }

    static void processStandard(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                AM_ProcessContext& context);
    static void processSimple(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                              AM_ProcessContext& context);

private:
    float outputLevel = 0.0f;
    std::int32_t routineSelector = 1;
    bool fullLevelOverride = false;
    ModulatorRegistry registry;
    // See standBreakCount.
    static bool leavesStandAlone(AM_AudioObject* module);
    void noteValueChanges();
    std::uint32_t standBreaks = 0, blockEndBreaks = 0;
    std::uint32_t valueChangesSeen = 0, blocksSeen = 0;
    const AM_AudioObject* standingChild = nullptr;
    const AM_ParaMan* valueManager = nullptr;
    bool blockRest = true;
    std::int64_t blockRestedChunks = 0;
    // What processStandard's own part of a chunk would leave as it is (restBlock).
    bool ownChunkRests(const AM_CircuitContext& context);
    bool controllersSettled = false; // the last chunk's windows held the controllers' targets
};
