// What the processor offers beyond baseline x86-64, for the kernels that pick a path at load.
#pragma once

namespace AM_CpuFeatures {

// AVX2 (and, for the second, FMA) present. Safe from any initialiser: the answer does not wait
// on the library's own initialisers.
bool hasAvx2();
bool hasAvx2Fma();

} // namespace AM_CpuFeatures
