// Whether the processor offers AVX2 (and FMA), for the kernels that pick a code path at load.
#include "foundation/AM_CpuFeatures.h"

namespace AM_CpuFeatures {

bool hasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init(); // may run before the library's own initialisers
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool hasAvx2Fma() {
#if defined(__x86_64__) || defined(__i386__)
    return hasAvx2() && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

} // namespace AM_CpuFeatures
