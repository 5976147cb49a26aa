// A manager-only engine for parameter-manager tests: the manager is the main circuit, test
// modules follow it as siblings, and engage numbers the modules and collects the table.
#pragma once

#include "ModuleFakes.h"
#include "foundation/AM_ObjectHost.h"
#include "params/AM_ParaMan.h"
#include "params/AM_ProcessContext.h"

#include <string>
#include <vector>

namespace ktest {

// Id lookups are answered from module offsets, and parameter reads and writes go back through
// manager, which starts null and has to be set before they are called.
class ParaManTestEngine : public AM_ParaManEngine {
public:
    AM_ProcessContext* getProcessContext() override { return &context; }
    std::int32_t findParameterId(const AM_AudioObject* module, std::int32_t i) override {
        // A negative offset means the module has no ids yet; adding i to -1 would give another
        // module's id, for example 2 for i = 3.
        return module->parameterOffset < 0 ? -1 : module->parameterOffset + i;
    }
    const ParameterInfo* getParameterInfo(std::int32_t id, bool) override { return manager->getInfo(id); }
    float getParameterValue(std::int32_t id, bool published) override {
        return manager->getParameterValue(id, published);
    }
    void setParameterValue(std::int32_t id, float value, bool) override {
        manager->setParam(id, value, 0.0f, false);
    }
    void callHostCallback(std::int32_t kind, std::int32_t value) override {
        // Kind 2 with value 7 is stored as 2007; kind is widened before the multiplication, so the
        // product cannot overflow 32 bits.
        callbacks.push_back(std::int64_t{kind} * 1000 + value);
    }
    AM_RandomState& getRandomState() override { return random; }
    std::int32_t getModulationSourceCount() override { return sources; }
    std::int32_t getOutputCount() override { return outputs; }
    const char* getHostName() override { return hostName.c_str(); }
    void midiLearnCommand(std::int32_t command, std::int32_t argument) override {
        midiCommands.push_back(std::int64_t{command} * 1000 + argument);
    }

    AM_ParaMan* manager = nullptr;
    AM_ProcessContext context;
    AM_RandomState random;
    // kind * 1000 + value, widened so that any value a fuzzed state carries fits.
    std::vector<std::int64_t> callbacks, midiCommands;
    std::int32_t sources = 1, outputs = 2;
    std::string hostName;
};

// Owns the manager and, through the sibling chain, the modules passed in, so a test allocates them
// with new and does not delete them. The destructor body runs before engine and host are
// destroyed, so both outlive the manager.
struct ParaManRig {
    explicit ParaManRig(std::int32_t d = 0, std::int32_t e = 0, std::vector<AM_AudioObject*> modules = {}) {
        manager = new AM_ParaMan(&engine, d, e, 0);
        engine.manager = manager;
        manager->setHost(&host);
        for (AM_AudioObject* m : modules) {
            manager->appendSibling(m);
            m->setHost(&host);
        }
        std::int32_t counter = 0;
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberModules, 0, &counter);
        manager->collectParameters(engine.context);
    }
    ~ParaManRig() {
        delete manager; // and the following siblings
    }
    // A copy would delete the same manager twice.
    ParaManRig(const ParaManRig&) = delete;
    ParaManRig& operator=(const ParaManRig&) = delete;

    void chunks(int n) {
        for (int i = 0; i < n; ++i)
            manager->processChunk();
    }
    // Global id of parameter i of module m.
    std::int32_t id(AM_AudioObject* m, std::int32_t i) const { return m->parameterOffset + i; }

    ParaManTestEngine engine;
    AM_ObjectHost host{64};
    AM_ParaMan* manager = nullptr;
};

// Copies the four raw bytes of slot i, which avoids reading the storage through a pointer of
// another type.
inline float variableFloat(TestModule* m, int i) {
    float f;
    std::memcpy(&f, &m->values[static_cast<std::size_t>(i)], 4);
    return f;
}
// The same bytes taken as an integer, with no conversion: a slot holding 1.0f would read
// 1065353216.
inline std::int32_t variableInt(TestModule* m, int i) {
    std::int32_t v;
    std::memcpy(&v, &m->values[static_cast<std::size_t>(i)], 4);
    return v;
}

} // namespace ktest
