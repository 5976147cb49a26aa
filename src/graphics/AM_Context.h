// The editor's 2-D drawing context: a buffer of 32-bit premultiplied pixels (0xAARRGGBB words, rows
// top to bottom without gaps) with its colour, blend mode, scale, origin and clip state, a registry
// of the lights and primitives of the current paint, compositing into other contexts, and its own
// exact-area anti-aliased polygon fills.
//
// Positions are layout units; a polygon point p lands on the pixel p * scale + origin. The clip
// rectangle is kept in layout units. The window variant fills in the operations that are empty here
// (beginPaint, flushRect, text). Contexts draw on the GUI thread only: the fills share process-wide
// scratch tables.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Point.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AM_BezierSegment;
class AM_Font;
class AM_IPixelShader;
class AM_IViewLight;
class AM_IViewPrimitive;

class AM_Context {
public:
    static constexpr int kMaxClipDepth = 8;
    static constexpr int kMaxLights = 32;
    static constexpr int kMaxPrimitives = 256;
    static constexpr std::size_t kReservedPoints = 4000;
    // Polygons with more edges than this, mostly vertical, go to the column-wise fill.
    static constexpr int kPlainFillMinEdges = 100;

    AM_Context();
    virtual ~AM_Context();
    AM_Context(const AM_Context&) = delete;
    AM_Context& operator=(const AM_Context&) = delete;

    virtual void beginPaint() {}
    virtual void endPaint() {}
    // The clip becomes (0, 0, w, h). The buffer only grows: a smaller size keeps the old buffer and
    // its pixels; a larger one gets a fresh buffer cleared to 0.
    virtual void resize(int w, int h);
    virtual void setOrigin(float x, float y) { originX = x, originY = y; }
    virtual void flushRect(const AM_Rect& /*rect*/, int /*flags*/) {}
    virtual void setScale(float value) { scale = value; }
    virtual float getScale() const { return scale; }
    // 0 keeps the current mode.
    virtual void setBlendMode(int32_t mode) {
        if (mode != 0) blendMode = mode;
    }
    virtual int32_t getBlendMode() const { return blendMode; }

    // Writes the working colour and makes it the paint colour.
    virtual AM_Colour* setColourRGBA(float r, float g, float b, float a);
    // 0xRRGGBBAA.
    virtual void setColourHex(uint32_t rgba);
    // The gradient's colour at the position with alpha times opacity; a null gradient gives black
    // with alpha = opacity.
    virtual void setColourFromGradient(const AM_Colour* gradient, float position, float opacity);
    // Null paints opaque black. A colour a view manager owns becomes the paint colour itself (so
    // gradients paint as gradients and later changes show); a temporary one is copied as plain.
    virtual void setColour(AM_Colour* colour);
    // As setColour, for a temporary colour that its user keeps alive until the next colour is set
    // (a shape's opacity copy): a gradient paints as a gradient.
    void setHeldColour(AM_Colour* colour);
    virtual void setColourReference(AM_Colour* colour) { referenceColour = colour; }
    // A copy of the colour, tinted towards the reference colour when one is set.
    virtual AM_Colour* adjustedColour(const AM_Colour& colour);
    virtual int fillPolygonWithColour(const AM_Point* points, int count, AM_Colour* colour);

    // Anti-aliased fills with exact pixel areas. points: contours separated by the separator
    // point, each closed from its last point to its first; the list is never written.
    // Result 0 when there is no pixel buffer.
    virtual int fillPolygon(const AM_Point* points, int count, AM_IPixelShader* shader);
    // The same fill run column by column, for polygons of many mostly vertical edges.
    virtual int fillPolygonPlain(const AM_Point* points, int count);
    // One closed contour in pixels (plus the origin), accumulated in 256 x 256 tiles; clip, scale
    // and blend mode are not used and the paint colour is taken as plain.
    virtual void fillPolygonByCoverage(const AM_Point* points, int count);

    // Strokes become filled outlines: flat ends, mitred joins, bevels past 120 degrees of turn. The
    // points are only read (the stroke cleans a copy). Closed: the last point joins the first.
    virtual int strokePolyline(const AM_Point* points, int count, float width, bool closed);
    virtual int strokePolylineWithColour(const AM_Point* points, int count, float width, bool closed,
                                         AM_Colour* colour);
    virtual void drawLine(const AM_Point& a, const AM_Point& b, float width);
    virtual void strokeRect(const AM_Rect& rect, float width);
    virtual void fillRect(const AM_Rect& rect);
    virtual void strokeCircle(const AM_Point& centre, float radius, float width);
    virtual void fillCircle(const AM_Point& centre, float radius);
    // Degrees, 0 pointing up, growing clockwise; an inner radius of 0 gives a pie slice.
    virtual void fillArc(const AM_Point& centre, float innerRadius, float outerRadius, float startDegrees,
                         float endDegrees);
    // Each polyline between separators is stroked on its own.
    virtual void strokePolylines(const std::vector<AM_Point>& list, float width, bool closed);
    virtual void fillPoints(const std::vector<AM_Point>& list);
    // Curves: flattened, reduced within 0.125 and stroked (clipped to the clip's columns, one point
    // kept outside each side of an excursion) or filled.
    virtual void strokeCurveClipped(const std::vector<AM_BezierSegment>& segments, float width, bool closed);
    virtual void fillCurve(const std::vector<AM_BezierSegment>& segments);
    // Compacts the list in place: drops points nearer than minDistance to the last kept one, points
    // within minDeviation of the line on to the next, and out-and-back spikes; keeps both ends.
    virtual int optimizePath(AM_Point* points, int count, float minDistance, float minDeviation);

    // Whole-buffer filters: clip, origin, scale and blend mode do not apply; without a pixel buffer
    // they do nothing. Bytes stay premultiplied (a colour byte never above its alpha) where stated.
    virtual void clear();
    // Each byte times trunc(opacity * 255) / 256.
    virtual void fade(float opacity);
    // Over the area both contexts share, by the mask's alpha (or its inverse) times amount.
    virtual void maskWith(const AM_Context& mask, float amount, bool invert);
    virtual void copyAlphaToChannels(const AM_Context& source);
    // Colour bytes become the colour's vector length, at most the pixel's alpha.
    virtual void desaturateByMagnitude();
    virtual void channelToAlpha();
    // One-pole passes, each with its own amount: left to right, right to left, top to bottom,
    // bottom to top (0 skips a pass).
    virtual void blurRecursive(float leftToRight, float rightToLeft, float topToBottom, float bottomToTop);
    // The same with amounts that change linearly from the start to the end of each line.
    virtual void blurRecursiveGraded(float l0, float r0, float t0, float b0, float l1, float r1, float t1,
                                     float b1);
    // selector below 1/3: both directions, below 2/3: vertical only, else horizontal only.
    virtual void blurRecursivePasses(float amount, float selector);
    virtual void adjustBrightnessContrast(float brightness, float contrast);
    virtual void adjustGamma(float gamma);
    // Separable Gaussian; radius below 1 counts as 1, sigma = radius / 3.
    virtual void blurGaussian(float radius);
    virtual void filterRecursiveNegative(float k);
    // The same seed gives the same noise.
    virtual void addNoise(float amount, float seed);
    // Noise that continues from the previous call (shared by every context).
    virtual void addRunningNoise(float amount);
    virtual void colorize(float hue, float saturation);
    virtual void adjustHSV(float hueShift, float saturationShift, float valueShift);

    virtual AM_Point* getPoints() { return sharedPoints.data(); }
    virtual std::vector<AM_Point>& getPointVector() { return sharedPoints; }

    // Text: the window variant measures (pixels) and draws; here nothing is drawn and every text
    // measures 0, so every text fits.
    virtual float getTextWidth(const char* /*text*/) { return 0.0f; }
    // alignment 0 left, 1 centre, 2 right; vCentre centres the line vertically in rect.
    virtual void drawText(const char* /*text*/, const AM_Rect& /*rect*/, int /*alignment*/,
                          bool /*vCentre*/ = false) {}
    float getTextWidthInUnits(const std::string& text);
    // Shortened to width (pixels, 8 kept free) with "..." in the middle, counted in characters;
    // the result lives in the context's buffer until the next call.
    const char* fitTextMiddle(const char* text, float width);
    // Shortened from the front behind "...".
    std::string fitTextLeft(const char* text, float width);
    // Wrapped at blanks (and CR LF / LF CR) into lines of height lineHeight inside rect; returns
    // the height used. At most 2000 lines; the clip is restored.
    float drawTextWrapped(const char* text, const AM_Rect& rect, int alignment, float lineHeight);
    // drawText only for a context without a pixel buffer of its own.
    void drawTextDirect(const char* text, const AM_Rect& rect, int alignment);
    // Null selects the context's default font.
    virtual void setFont(AM_Font* font) { currentFont = font; }
    AM_Font* getFont() const { return currentFont; }
    virtual void setFontSize(float size) { fontSize = size; }
    float getFontSize() const { return fontSize; }
    virtual float getScaledFontSize() const;
    virtual void setTextAntialiasing(bool on) { textAntialiasing = on; }
    bool getTextAntialiasing() const { return textAntialiasing; }

    virtual void setClipRect(const AM_Rect& rect) { clipRect = rect; }
    virtual void intersectClipRect(const AM_Rect& rect);
    virtual AM_Rect getClipRect() const { return clipRect; }
    // The stack holds 8 rectangles. A push beyond is logged and counted without saving, and its pop
    // keeps the clip as it is, so balanced pairs stay balanced.
    virtual void pushClipRect();
    virtual void popClipRect();
    int getClipDepth() const { return clipDepth; }

    // rect: destination pixels relative to the destination's origin; mode 0: the destination's mode.
    virtual void drawContext(AM_Context& destination, const AM_Rect& rect, int32_t mode);
    // Draws this whole buffer stretched to rect into the destination, inside its clip.
    virtual void blendContext(AM_Context& destination, const AM_Rect& rect, int32_t mode);

    virtual uint32_t* getPixels() const { return pixels; }
    virtual int getWidth() const { return width; }
    virtual int getRowLength() const { return rowLength; }
    virtual int getHeight() const { return height; }
    virtual void setDeviceOffset(float x, float y) { deviceOffsetX = x, deviceOffsetY = y; }

    virtual int getLightCount() const { return lightCount; }
    // Up to 32 lights; each is prepared with the two arguments. Later ones are dropped silently.
    virtual void addLight(AM_IViewLight* light, void* first, void* second);
    virtual AM_IViewLight* getLight(int i) const { return lights[i]; }
    virtual void clearLights() { lightCount = 0; }
    virtual int getPrimitiveCount() const { return primitiveCount; }
    // Up to 256 primitives, as addLight.
    virtual void addPrimitive(AM_IViewPrimitive* primitive, void* first, void* second);
    virtual AM_IViewPrimitive* getPrimitive(int i) const { return primitives[i]; }
    virtual void clearPrimitives() { primitiveCount = 0; }

    AM_Colour* getPaintColour() const { return paintColour; }
    AM_Colour* getReferenceColour() const { return referenceColour; }
    float getOriginX() const { return originX; }
    float getOriginY() const { return originY; }
    float getDeviceOffsetX() const { return deviceOffsetX; }
    float getDeviceOffsetY() const { return deviceOffsetY; }
    const char* getName() const { return name; }

protected:
    float fontSize = 9.0f;
    float originX = 0.0f, originY = 0.0f;
    float deviceOffsetX = 0.0f, deviceOffsetY = 0.0f;
    char name[32] = "Context";
    std::vector<AM_Point> sharedPoints;
    std::vector<AM_Point> strokePoints; // the stroke's own copy of its polyline
    char textBuffer[256] = {};
    AM_Font* currentFont = nullptr;       // not owned
    AM_Colour* paintColour = nullptr;     // not owned
    AM_Colour* referenceColour = nullptr; // not owned
    AM_Colour workingColour;
    AM_Colour adjusted;
    int32_t blendMode = 1;
    uint32_t* pixels = nullptr; // owned, tracked
    int width = 0, rowLength = 0, height = 0;
    std::array<AM_IViewLight*, kMaxLights> lights{};
    int lightCount = 0;
    std::array<AM_IViewPrimitive*, kMaxPrimitives> primitives{};
    int primitiveCount = 0;
    int clipDepth = 0; // may exceed kMaxClipDepth: pushes past the stack are counted only
    std::array<AM_Rect, kMaxClipDepth> clipStack{};
    AM_Rect clipRect;
    float scale = 1.0f;
    bool textAntialiasing = false;
};
