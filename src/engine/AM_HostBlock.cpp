// Clearing the host block (frame count and channel pointers) without a compiler-made memset.
#include "engine/AM_HostBlock.h"

#include "engine/AM_BlockKernelBodies.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

AM_NO_MEMSET_PATTERN void AM_HostBlock::clear() {
    frames = 0;
#if defined(__SSE2__)
    // Two null pointers (all bits zero here) a store: half the stores of the plain loop.
    static_assert(sizeof(float*) == 8 && kChannels % 2 == 0);
    const __m128i none = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int c = 0; c < kChannels; c += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&outputs[c]), none);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&inputs[c]), none);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&sideChains[c]), none);
    }
#else
    for (int c = 0; c < kChannels; ++c) {
        outputs[c] = nullptr;
        inputs[c] = nullptr;
        sideChains[c] = nullptr;
    }
#endif
}
