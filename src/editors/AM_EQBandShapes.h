// The stylised band shapes of the EQ views: peak, low and high shelf, low and high pass and band
// pass, each added to a row of curve points (only y changes; screen y grows downward, so a boost
// subtracts). A view is one member of the family: its row length, reference length, scale and the
// way it mirrors the high-pass centre. Every write stays inside the row, whatever the centre.
//
// Also the system's table of EQ filter-type display names (not read by the EQ views).
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Point.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;

struct AM_EQBandShapes {
    // How the high pass mirrors its centre: int(R - centre) or R - int(centre).
    enum class Mirror { kTruncateDifference, kTruncateCentre };

    float reference = 100.0f; // R
    float xS = 1.0f, yS = 1.0f;
    Mirror mirror = Mirror::kTruncateCentre;

    // Every operation takes the row of n points, the centre as a point index, the gain argument G
    // (twice the band gain) and the Q value 0..100.
    void peak(AM_Point* row, int n, float centre, float gain, float q) const;
    void lowShelf(AM_Point* row, int n, float centre, float gain, float q) const;
    void highShelf(AM_Point* row, int n, float centre, float gain, float q) const;
    void lowPass(AM_Point* row, int n, float centre, float gain, float q) const;
    void highPass(AM_Point* row, int n, float centre, float gain, float q) const;
    void bandPass(AM_Point* row, int n, float centre, float gain, float q) const;

    // 0.5 + 0.5 sin(u), the sine by its Taylor polynomial up to the ninth power.
    static float smoothStep(float u);
    // The cubic Hermite segment from a to b with tangents m0, m1 at u in 0..1.
    static float hermite(float a, float b, float m0, float m1, float u);
};

// The frame every EQ view starts its paint with: the background graphic over the bounds, the
// background colour, and the border inset by half a unit, 1 unit wide (each skipped when missing).
void AM_paintEQFrame(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* background,
                     AM_Colour* border);

inline constexpr int kAM_EQFilterTypeCount = 32;
inline constexpr int kAM_EQFilterTypeNameSize = 32;
// "Low Pass", "High Pass", "Band Pass", "Notch", "Peaking", "Low Shelving", "High Shelving",
// "Bell", "Gain", "LP6", "HP6", "Allpass", then empty entries.
extern const char AM_EQFilterTypeNames[kAM_EQFilterTypeCount][kAM_EQFilterTypeNameSize];
