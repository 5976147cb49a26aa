// Feeds arbitrary bytes to the parameter manager's binary state reader and to the binary chunk
// validator, as a host's saved project would.
#include "foundation/AM_ObjectHost.h"
#include "params/AM_BinaryState.h"
#include "params/AM_ParaMan.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RandomState.h"
#include "params/ParaManHarness.h"
#include "params/ParameterInfo.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ktest::ParaManRig rig(2, 2); // the log line of each refused state is the expected outcome
    std::vector<std::uint8_t> copy(data, data + size);
    rig.manager->setBinaryParameterState(copy.data(), static_cast<std::int32_t>(copy.size()));
    rig.manager->processChunk();
    std::int32_t payload = 0;
    for (std::int32_t n = 0; n < 4; ++n)
        AM_BinaryState::validateBinaryChunks(copy.data(), copy.size(), n, payload, (size & 1) != 0);
    return 0;
}
