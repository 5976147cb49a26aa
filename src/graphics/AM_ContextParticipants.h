// What a drawing context asks of the objects it works with during a paint: the lights and shaded
// primitives registered with it, and the shader a polygon fill may call per pixel.
#pragma once

class AM_Colour;

// A light registered for the current paint; prepare derives its values once per paint.
class AM_IViewLight {
public:
    virtual ~AM_IViewLight() = default;
    virtual void prepare(void* first, void* second) = 0;
};

// A shaded primitive registered for the current paint.
class AM_IViewPrimitive {
public:
    virtual ~AM_IViewPrimitive() = default;
    virtual void prepare(void* first, void* second) = 0;
};

// Changes the colour of one pixel of a fill. position: the pixel centre (x, y) less the context's
// origin, in pixels; colour: already set to the paint colour of the row.
class AM_IPixelShader {
public:
    virtual ~AM_IPixelShader() = default;
    virtual void shadePixel(const float position[2], AM_Colour& colour) = 0;
};
