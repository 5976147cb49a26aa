// The scope object of the script compiler: counts the scopes entered through it; the compiler
// keeps one current scope per machine.
#pragma once

#include <cstdint>

class AM_MachineCompiler;

class ExpScope {
public:
    ExpScope(ExpScope* parent_, AM_MachineCompiler* machine_) : parent(parent_), machine(machine_) {}
    virtual ~ExpScope() = default;
    ExpScope(const ExpScope&) = delete;
    ExpScope& operator=(const ExpScope&) = delete;

    virtual std::uint8_t flagByte() const { return flag; }
    virtual void enter() { ++counter; }
    // True while the scope is still entered.
    virtual bool leave() { return --counter > 0; }
    virtual bool isMarked() const { return marker != 0; }

    ExpScope* parent = nullptr;
    AM_MachineCompiler* machine = nullptr;
    std::int32_t counter = 0;
    std::int32_t marker = 0;
    std::uint8_t flag = 1;
};
