// Painting a patch cable: thin strokes, shaded strands, or a filled outline with the lit-tube
// shader. Direct painting runs on the GUI thread; the fill with the shader also on the painter
// thread (into its own context).
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_ContextParticipants.h"
#include "graphics/AM_Point.h"
#include "patching/AM_WireLook.h"

class AM_Colour;
class AM_Context;

// Lights the cable as a tube from a light at (500, 1240).
class WireShader : public AM_IPixelShader {
public:
    WireShader(const AM_Point* points, int count, float radius, const AM_WireShading& shading)
        : points(points), count(count), radius(radius), shading(shading) {}
    void shadePixel(const float position[2], AM_Colour& colour) override { shade(position, colour); }
    void shade(const float position[2], AM_Colour& colour) const;

private:
    const AM_Point* points;
    int count;
    float radius;
    AM_WireShading shading;
};

// The direct painter: picks the method by the look's weight; draws only near the dirty rectangle.
void AM_paintWire(AM_Context& context, const AM_Rect& dirty, const AM_Point* points, int count,
                  const AM_Colour* colour, const AM_WireLook& look);

// The filled-outline painter, with or without the tube shader.
void paintWireUsingFillPath(AM_Context& context, const AM_Point* points, int count, const AM_Colour* colour,
                            bool useShader, float thickness, const AM_WireLook& look);
