// The parameter manager's table block: a header of pointers and counts followed by the arrays of
// the global table, laid out in one allocation by AM_ParaMan::collectParameters.
#pragma once

#include <cstdint>

struct ParameterInfo;

// One smoothed parameter's ramp. stepsLeft -1 (or 0) is idle.
struct ParameterRamp {
    std::int32_t id = 0;
    float step = 0.0f;
    std::int32_t stepsLeft = -1;
    float target = 0.0f;
};

// One target of a meta control. The offset at meta value +100 is up, at -100 down.
struct MetaTargetSlot {
    std::int32_t targetId = -1;
    float down = 0.0f;
    float up = 0.0f;
    float offset = 0.0f;
};

struct ParameterTable {
    static constexpr int kTouchedMax = 64; // d x e is at most 64
    static constexpr int kHeaderBytes = 400;

    ParameterInfo* infos = nullptr;
    std::int32_t count = 0;                // N
    float* values = nullptr;               // stored value of every id (a ramp's current value)
    void** valuePointers = nullptr;        // the module's variable, nullptr when it keeps none
    std::int32_t activeRampCount = 0;      // -1: the next chunk starts from an empty list
    std::int32_t* rampSlot = nullptr;      // ramp index per id, -1 when not smoothed
    std::int32_t* activeRamps = nullptr;   // ramp indices, first activeRampCount running
    ParameterRamp* ramps = nullptr;        // S
    std::int32_t metaCount = 0;            // d
    std::int32_t targetsPerMeta = 0;       // e
    MetaTargetSlot* metaTargets = nullptr; // d x e
    std::int32_t* changeMarks = nullptr;   // -1, position in changedList, or -3 (meta offset applied)
    std::int32_t* changedList = nullptr;   // ids advanced by ramps in the current chunk
    std::int32_t learnableCount = 0;       // M
    std::int32_t* learnable = nullptr;     // float ids with flag 0x8
    std::int32_t* publishedList = nullptr; // internal ids in published order
    std::int32_t* metaControls = nullptr;  // ids of the meta controls in table order
    std::int32_t touchedTargets[kTouchedMax] = {};
    std::uint8_t refreshLearnable = 0; // next chunk runs updateMetaParameters first
};

static_assert(sizeof(ParameterTable) <= ParameterTable::kHeaderBytes,
              "header must fit its 100 reserved words");
