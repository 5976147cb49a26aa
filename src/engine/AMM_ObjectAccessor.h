// The objects through which a running script reaches the instrument: property accessors (a value
// behind a dotted name) and method objects. The keyword manager makes them while a script
// compiles and keeps them on one list until the reading ends; the machine calls them while the
// script runs, after copying the index values of the dotted name's levels into them.
#pragma once

#include <cstdint>

class AM_MachineCompiler;

class AMM_ObjectAccessor {
public:
    static constexpr int kLevels = 8;

    AMM_ObjectAccessor() = default;
    // Deletes the rest of its list as well (iteratively, so a long list cannot exhaust the stack).
    virtual ~AMM_ObjectAccessor();
    AMM_ObjectAccessor(const AMM_ObjectAccessor&) = delete;
    AMM_ObjectAccessor& operator=(const AMM_ObjectAccessor&) = delete;

    virtual std::int32_t getInt(AM_MachineCompiler* /*machine*/) { return 0; }
    virtual float getFloat(AM_MachineCompiler* /*machine*/) { return 0.0f; }
    virtual void setInt(std::int32_t value) { setFloat(static_cast<float>(value)); }
    virtual void setFloat(float /*value*/) {}
    // The object the index values select now (a parameter record, a module); none in the base.
    virtual void* resolve() { return nullptr; }

    AMM_ObjectAccessor* next = nullptr;
    std::uint16_t indexValues[kLevels] = {}; // written by the machine before every use
    std::int8_t indexRegisters[kLevels] = {-1, -1, -1, -1, -1, -1, -1, -1}; // -1: the level has no index
    std::int32_t isInt = 0; // the machine uses the int forms of load and store
    std::uint8_t flag = 1;
};

// Base of the property accessors (a value that scripts read and write).
class AMM_ObjectProperty : public AMM_ObjectAccessor {};
