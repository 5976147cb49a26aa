// The Cephes sine and cosine, evaluated on four SSE lanes.
#include "engine/AM_FastMath.h"

#include <emmintrin.h>

namespace AM_math {
namespace {

void sinCosLanes(const float* angles, float* sines, float* cosines) {
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    __m128 x = _mm_loadu_ps(angles);
    __m128 signSin = _mm_and_ps(x, signMask);
    x = _mm_andnot_ps(signMask, x);

    // Octant j from |x| * 4/pi, rounded up to even.
    __m128 y = _mm_mul_ps(x, _mm_set1_ps(1.27323954473516f));
    __m128i j = _mm_cvttps_epi32(y);
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    y = _mm_cvtepi32_ps(j);

    const __m128 swapSignSin = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(j, _mm_set1_epi32(4)), 29));
    // Lanes where the sine comes from the sine polynomial (octant bit 2 clear).
    const __m128 polyMask =
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_setzero_si128()));
    const __m128 signCos = _mm_castsi128_ps(
        _mm_slli_epi32(_mm_andnot_si128(_mm_sub_epi32(j, _mm_set1_epi32(2)), _mm_set1_epi32(4)), 29));
    signSin = _mm_xor_ps(signSin, swapSignSin);

    // x - j * pi/4 in three parts, so the reduction keeps float precision.
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(0.78515625f)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(2.4187564849853515625e-4f)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(3.77489497744594108e-8f)));
    const __m128 z = _mm_mul_ps(x, x);

    // cos on [-pi/4, pi/4]
    __m128 c = _mm_set1_ps(2.443315711809948e-5f);
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(-1.388731625493765e-3f));
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(4.166664568298827e-2f));
    c = _mm_mul_ps(_mm_mul_ps(c, z), z);
    c = _mm_sub_ps(c, _mm_mul_ps(z, _mm_set1_ps(0.5f)));
    c = _mm_add_ps(c, _mm_set1_ps(1.0f));

    // sin on [-pi/4, pi/4]
    __m128 s = _mm_set1_ps(-1.9515295891e-4f);
    s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(8.3321608736e-3f));
    s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(-1.6666654611e-1f));
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), x), x);

    const __m128 sinValue = _mm_or_ps(_mm_and_ps(polyMask, s), _mm_andnot_ps(polyMask, c));
    const __m128 cosValue = _mm_or_ps(_mm_and_ps(polyMask, c), _mm_andnot_ps(polyMask, s));
    _mm_storeu_ps(sines, _mm_xor_ps(sinValue, signSin));
    _mm_storeu_ps(cosines, _mm_xor_ps(cosValue, signCos));
}

} // namespace

void sinCos4(float* sines, float* cosines, const float* angles, const int* count) {
    if (!count || *count <= 0) return;
    const int n = *count;
    int i = 0;
    for (; i + 4 <= n; i += 4)
        sinCosLanes(angles + i, sines + i, cosines + i);
    if (i < n) {
        float a[4] = {}, s[4], c[4];
        for (int k = 0; i + k < n; ++k)
            a[k] = angles[i + k];
        sinCosLanes(a, s, c);
        for (int k = 0; i + k < n; ++k) {
            sines[i + k] = s[k];
            cosines[i + k] = c[k];
        }
    }
}

} // namespace AM_math
