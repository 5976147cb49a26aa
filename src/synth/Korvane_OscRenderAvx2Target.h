// The opening of a file that builds a voice render body for AVX2 + FMA: the headers every body
// reads, included as baseline code, then the target pragma under which the including file puts
// its body. That file closes the pragma (pop_options) at its end. Only the render's AVX2 files
// include it, once, first among their includes after Korvane_OscRenderPath.h.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVANE_RENDER_AVX2_FMA 1
#else
#define KORVANE_RENDER_AVX2_FMA 0
#endif

#if KORVANE_RENDER_AVX2_FMA
#include "engine/AM_CircuitContext.h"
#include "engine/AM_Polyphase.h"
#include "params/AM_RunRecord.h"
#include "synth/Korvane_FilterCalibration.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_SeqClock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <initializer_list>
#include <utility>

#if defined(KORVANE_SIMD_NAMESPACE)
#error "the render's kernels must be first included under the target pragma below"
#endif
#define KORVANE_SIMD_AVX2_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
