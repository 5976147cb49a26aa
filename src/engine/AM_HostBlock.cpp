// Clearing the host block (frame count and channel pointers) without a compiler-made memset.
#include "engine/AM_HostBlock.h"

#include "engine/AM_BlockKernelBodies.h"

AM_NO_MEMSET_PATTERN void AM_HostBlock::clear() {
    frames = 0;
    for (int c = 0; c < kChannels; ++c) {
        outputs[c] = nullptr;
        inputs[c] = nullptr;
        sideChains[c] = nullptr;
    }
}
