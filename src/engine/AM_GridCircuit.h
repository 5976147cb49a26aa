// The effects circuit "FXGrid: FXGrid": effect modules placed in a grid of at most 16 rows by 4
// columns. The layout is the data-block parameter "Grid Structure"; applying it rebuilds the run
// order. Modules run row by row, left to right; a cell's column chooses the channel pair it
// writes, its input selector the pair it reads.
//
// Threads: layout operations (setStructure, setCell, clearGrid, setCellActive, markLoaded) come
// from the parameter manager, the editor and scripts, and are serialised here; their run order
// reaches the audio thread whole (see AM_CircuitObject).
#pragma once

#include "engine/AM_CircuitObject.h"
#include "engine/AM_GridStructure.h"

#include <cstdint>
#include <mutex>
#include <vector>

class AM_IModuleDirectory;

class AM_GridCircuit : public AM_CircuitObject {
public:
    static constexpr std::int32_t kChannels = 8;
    static constexpr std::int32_t kChannelsPerCell = 2;
    static constexpr std::int32_t kMaxModules = 64;

    AM_GridCircuit(AM_AudioObjectOwner* owner, AM_IModuleDirectory* directory = nullptr);

    void addChild(AM_Tree* node) override;
    std::int32_t getVoiceDataSize() override;
    std::int32_t getSharedDataSize() override;
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void* getParameterData(std::int32_t index, std::int32_t* size) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    // A block of exactly 780 bytes is copied and applied; anything else is refused.
    void setParameterComplex(std::int32_t& index, const void* data, std::int32_t length) override;
    bool resetParameterToDefault(std::int32_t index) override;
    AM_ScriptMethod* getMethod(const char* name) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void prepare(AM_ProcessContext& context) override;

    virtual void markSingles();
    void setShortNamesToCurrent();
    // Applies the parameter copy. A block with a bad tag or too many rows or columns is refused
    // with its message and changes nothing (the parameter copy returns to the layout in effect).
    virtual bool setStructure();
    virtual void clearGrid();
    virtual void setCell(std::int32_t column, std::int32_t row, std::int32_t moduleIndex,
                         std::int32_t inputColumn, std::int32_t sideChainColumn, std::int32_t on);
    virtual void markLoaded();
    virtual void setCellActive(std::int32_t row, std::int32_t column, std::int32_t on);

    // The three copies of the layout (non-audio threads; not while a layout operation runs).
    const AM_GridStructure& parameterCopy() const { return param; }
    const AM_GridStructure& currentLayout() const { return current; }
    const AM_GridStructure& defaultLayout() const { return defaults; }
    float moduleState(std::int32_t record) const;
    // The "Bypass" value; nullptr before memory is assigned.
    std::int32_t* bypassValue();
    // Local index of "Grid Structure" (the circuit base's parameters come first).
    std::int32_t structureParameterIndex() const { return getCircuitParameterCount(); }

    static void processModulated(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                 AM_ProcessContext& context);
    static void processPlain(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                             AM_ProcessContext& context);
    // No plan waiting and every effect that runs rests through the chunks (or the grid is
    // bypassed): its chunks only mark the record and let the effects answer for theirs.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    void restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) override;

protected:
    bool isBypassable(AM_AudioObject* child) override;

private:
    // An effect's record for one chunk of record's voice, carrying the bit 0x20 passed on so far.
    static AM_RunRecord childRecord(const AM_RunRecord& own, const AM_RunRecord& record,
                                    std::int32_t carried);
    bool applyLocked();
    void setShortNamesLocked();
    bool lookUpModule(std::int32_t moduleIndex, AM_ModuleRow& out);
    static void run(bool modulated, std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                    AM_ProcessContext& context);

    AM_IModuleDirectory* directory = nullptr;
    std::recursive_mutex layoutMutex;
    AM_GridStructure param;    // the value of "Grid Structure": the layout asked for
    AM_GridStructure current;  // what the modules were placed as
    AM_GridStructure defaults; // saved at prepare
    AM_GridStructure applied;  // the parameter copy as last applied, restored on refusal
    bool loaded = false;
    std::int32_t ownParameterCount = 2;
    float moduleStates[kMaxModules] = {};
    std::vector<ParameterInfo> stateRecords;
};
