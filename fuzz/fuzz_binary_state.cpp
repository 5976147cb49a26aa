// Feeds arbitrary bytes to the parameter manager's binary state reader and to the binary chunk
// validator, as a host's saved project would.
#include "params/AM_BinaryState.h"
#include "params/AM_ParaMan.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RandomState.h"
#include "params/ParameterInfo.h"
#include "foundation/AM_ObjectHost.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Engine : public AM_ParaManEngine {
public:
    AM_ProcessContext* getProcessContext() override { return &context; }
    std::int32_t findParameterId(const AM_AudioObject* m, std::int32_t i) override { return m->parameterOffset + i; }
    const ParameterInfo* getParameterInfo(std::int32_t id, bool) override { return manager->getInfo(id); }
    float getParameterValue(std::int32_t id, bool p) override { return manager->getParameterValue(id, p); }
    void setParameterValue(std::int32_t id, float v, bool) override { manager->setParam(id, v, 0.0f, false); }
    void callHostCallback(std::int32_t, std::int32_t) override {}
    AM_RandomState& getRandomState() override { return random; }
    AM_ParaMan* manager = nullptr;
    AM_ProcessContext context;
    AM_RandomState random;
};

struct Rig {
    Rig() {
        manager = new AM_ParaMan(&engine, 2, 2, 0);
        engine.manager = manager;
        manager->setHost(&host);
        std::int32_t counter = 0;
        host.broadcast(nullptr, 0x2, 14, 0, &counter);
        manager->collectParameters(engine.context);
    }
    Engine engine;
    AM_ObjectHost host{16};
    AM_ParaMan* manager = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig; // the log line of each refused state is the expected outcome
    std::vector<std::uint8_t> copy(data, data + size);
    rig.manager->setBinaryParameterState(copy.data(), static_cast<std::int32_t>(copy.size()));
    rig.manager->processChunk();
    std::int32_t payload = 0;
    for (std::int32_t n = 0; n < 4; ++n) AM_BinaryState::validateBinaryChunks(copy.data(), copy.size(), n, payload, (size & 1) != 0);
    return 0;
}
