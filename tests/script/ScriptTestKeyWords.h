// A small keyword manager for script tests, benchmarks and the fuzz target: dotted names over a
// few test values and one method object.
//   Test.value (float), Test.count (int), Test.meter (float, read-only)
//   Bank[i].level (float, i from 0 to 3; other indices read 0 and ignore writes)
//   Grid.add(float, int) -> float, the sum; Grid.clear() -> int, counts the calls
#pragma once

#include "engine/AMM_ObjectAccessor.h"
#include "engine/AM_AudioObjectMethod.h"
#include "script/KeyWordMan.h"

#include <cstring>
#include <string>

namespace ktest {

// The accessors below keep raw pointers or a reference into this struct, so it must outlive them
// and stay at one address.
struct ScriptTestValues {
    float value = 0.0f;
    std::int32_t count = 0;
    float meter = 0.25f;
    float bank[4] = {};
    int addCalls = 0;
    int clearCalls = 0;
    // Stays -1 until a method runs; both call paths then store their targetNumber here.
    int lastTarget = -1;
};

class ScriptTestFloat : public AMM_ObjectProperty {
public:
    ScriptTestFloat(float* target_, bool writable_) : target(target_), writable(writable_) {}
    float getFloat(AM_MachineCompiler*) override { return *target; }
    std::int32_t getInt(AM_MachineCompiler*) override { return static_cast<std::int32_t>(*target); }
    void setFloat(float v) override {
        // A write to a read-only property is dropped without a sign: setFloat(1) on Test.meter
        // leaves 0.25.
        if (writable) *target = v;
    }

private:
    float* target;
    bool writable;
};

class ScriptTestInt : public AMM_ObjectProperty {
public:
    explicit ScriptTestInt(std::int32_t* target_) : target(target_) { isInt = 1; }
    float getFloat(AM_MachineCompiler*) override { return static_cast<float>(*target); }
    std::int32_t getInt(AM_MachineCompiler*) override { return *target; }
    void setInt(std::int32_t v) override { *target = v; }
    // Truncates towards zero, so 2.9 stores 2 and -2.9 stores -2; the value has to fit 32 bits.
    void setFloat(float v) override { *target = static_cast<std::int32_t>(v); }

private:
    std::int32_t* target;
};

// The level of bank entry indexValues[0].
class ScriptTestBank : public AMM_ObjectProperty {
public:
    explicit ScriptTestBank(float* bank_) : bank(bank_) {}
    float getFloat(AM_MachineCompiler*) override {
        // The index is looked up at each access, so one object serves all four entries; for index
        // 4 or above element() gives null, which reads as 0 here and drops the write in setFloat.
        const float* e = element();
        return e ? *e : 0.0f;
    }
    void setFloat(float v) override {
        if (float* e = element()) *e = v;
    }

private:
    float* element() const { return indexValues[0] < 4 ? bank + indexValues[0] : nullptr; }
    float* bank;
};

class ScriptTestMethod : public AM_AudioObjectMethod {
public:
    ScriptTestMethod(ScriptTestValues& values_, const char* letters, bool add_)
        : AM_AudioObjectMethod(nullptr, letters), values(values_), add(add_) {}
    std::int32_t call() override {
        // Counts first, so the first call returns 1.
        ++values.clearCalls;
        values.lastTarget = targetNumber;
        return values.clearCalls;
    }
    float callFloat() override {
        ++values.addCalls;
        values.lastTarget = targetNumber;
        float f = 0.0f;
        // Slot 1 carries the bits of a float, so they are copied rather than converted; slot 2 is
        // a plain integer. With 1.5 and 2 the sum is 3.5.
        std::memcpy(&f, &arguments[1], sizeof f);
        return add ? f + static_cast<float>(arguments[2]) : 0.0f;
    }

private:
    ScriptTestValues& values;
    bool add;
};

class ScriptTestKeyWords : public KeyWordMan {
public:
    ScriptTestValues values;

    // Each successful lookup creates and registers a new accessor, so two lookups of one name give
    // two objects over the same value. An unknown name returns null and registers nothing.
    AMM_ObjectAccessor* resolveProperty(const char* name) override {
        AMM_ObjectAccessor* a = nullptr;
        const std::string n(name);
        if (n == "Test.value")
            a = new ScriptTestFloat(&values.value, true);
        else if (n == "Test.meter")
            a = new ScriptTestFloat(&values.meter, false);
        else if (n == "Test.count")
            a = new ScriptTestInt(&values.count);
        else if (n == "Bank@.level")
            a = new ScriptTestBank(values.bank);
        if (a) registerAccessor(a);
        return a;
    }
    AM_AudioObjectMethod* resolveMethod(const char* name) override {
        AM_AudioObjectMethod* m = nullptr;
        const std::string n(name);
        // Both the plain and the @ spelling lead to the same kind of method. The letters give the
        // result first and then the parameters: FFI is a float made from a float and an int.
        if (n == "Grid.add" || n == "Grid@.add")
            m = new ScriptTestMethod(values, "FFI", true);
        else if (n == "Grid.clear")
            m = new ScriptTestMethod(values, "I", false);
        if (m) registerAccessor(m);
        return m;
    }
    std::int32_t getContextLevel() override { return 0; }
    void setContextLevel(std::int32_t) override {}
    // Access by name is refused and get leaves its output untouched, so script code reaches the
    // values only through resolved accessors.
    bool set(const char*, float) override { return false; }
    bool get(const char*, float&) override { return false; }
};

} // namespace ktest
