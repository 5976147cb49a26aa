// How every patch cable looks: weight, transparency and the lit-tube shading values. One set for
// the whole process, changed on the GUI thread; the painter thread works on copies.
#pragma once

enum AM_WireWeight { kWireThick = 0, kWireSlim = 1, kWireLine = 2, kWireHair = 3, kWireNatural = 4 };
enum AM_WireTransparency { kWireSolid = 0, kWireSeeThru = 1, kWireXRay = 2, kWireGhosted = 3 };

struct AM_WireShading {
    float ambientLightOffset = 0.05f;
    float roundness = 0.35f;
    float lightNShadow = 0.35f;
    float highLight = 0.18f;
};

struct AM_WireLook {
    int weight = kWireSlim;
    int transparency = kWireSeeThru;
    AM_WireShading shading;

    // Layout units across the cable.
    float thickness() const;
    // 1 for "solid".
    float alpha() const;
};

float AM_wireThickness(int weight);
float AM_wireTransparencyAlpha(int transparency);

// The process-wide settings the jacks read and write (GUI thread).
AM_WireLook& AM_wireLook();

inline constexpr const char* kAM_WireWeightNames[] = {"thick", "slim", "line", "hair", "natural"};
inline constexpr const char* kAM_WireTransparencyNames[] = {"solid", "see thru", "x-ray", "ghosted"};

// The six-colour cycle shared by every jack: each call moves it on by one.
int AM_nextWireColourIndex();
// Where the cycle stands, without moving it on.
int AM_currentWireColourIndex();

// A cable gesture under way (GUI thread).
struct AM_WireGesture {
    bool active = false;
    bool cloning = false;
    bool newFromInput = false;
    // The boss is writing its texts: their echoes only update the copies.
    bool writingTexts = false;
    // The input jack that last built a source menu (an AM_View_WireIn).
    void* lastSourceMenuJack = nullptr;
};
AM_WireGesture& AM_wireGesture();
