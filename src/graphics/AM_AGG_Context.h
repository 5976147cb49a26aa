// The window drawing context: an AM_Context whose pixel buffer is its own 32-bit pixel map (rows
// top-down), bound to a native window through the window device. Lines, ring sectors, one-pixel
// rectangle outlines, images and text go through AGG and FreeType; polygons, strokes, shapes and
// filters are the base class's and draw unchanged on the same pixels.
//
// Positions are layout units; a layout x lands on pixel scale * (x - origin x). Paint colours are
// straight RGBA; AGG blends them onto the premultiplied pixels. GUI thread only: the font size,
// font folder and text transform are process-wide.
#pragma once

#include "graphics/AM_Context.h"
#include "graphics/AM_WindowDevice.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

// A pixel map to draw from: 32-bit pixels (bytes blue, green, red, alpha; straight alpha), rows
// top-down, rowLength pixels apart.
class AM_Graphic;

struct AM_PixelMapRef {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0, rowLength = 0;
    bool hasAlpha = false;
};

class AM_AGG_Context : public AM_Context {
public:
    // Glyph modes of the font engine.
    static constexpr int kGlyphsMonochrome = 0; // FreeType's own 1-bit bitmaps
    static constexpr int kGlyphsOutline = 2;    // outlines at four times the size, anti-aliased here
    static constexpr const char* kSystemFontName = "l_10646.ttf";
    static constexpr const char* kFallbackFontName = "Vera.ttf";

    explicit AM_AGG_Context(AM_WindowHandle parentWindow = nullptr);
    // Offscreen, with a pixel map of the given size at origin (0, 0).
    AM_AGG_Context(int pixelWidth, int pixelHeight);
    ~AM_AGG_Context() override;

    // Window and pixel map.
    void setWindow(AM_WindowHandle window) { this->window = window; }
    AM_WindowHandle getWindow() const { return window; }
    void setParentWindow(AM_WindowHandle parent);
    // Width and height in pixels. The map is made anew only when the integer size changes; it is
    // cleared to transparent black in every case, and the clip becomes the whole map.
    void setPixmapRect(const AM_Rect& rect);
    AM_Rect getPixmapRect() const { return {pixmapX, pixmapY, pixmapWidth, pixmapHeight}; }
    void resize(int w, int h) override;
    using AM_Context::setScale;
    // Stores the scale; with both sizes non-zero, resizes to their ceilings in pixels.
    void setScale(float value, float pixelWidth, float pixelHeight);
    void beginPaint() override;
    // Copies the rectangle (layout units) to the window; nothing without a device context. quiet
    // leaves out the warning about rectangles reaching below the map.
    void flushRect(const AM_Rect& rect, int quiet) override;
    AM_Rect toDeviceRect(const AM_Rect& rect) const;
    // AGG's clip box from a layout rectangle, ends inclusive; (1, 1, 0, 0) when nothing is left.
    void setClipDevice(const AM_Rect& rect);
    // The clip box last set: x1, y1, x2, y2.
    std::array<int, 4> getClipDevice() const;

    AM_Colour* setColourRGBA(float r, float g, float b, float a) override;

    // Through AGG.
    void drawLine(const AM_Point& a, const AM_Point& b, float width) override;
    void fillArc(const AM_Point& centre, float innerRadius, float outerRadius, float startDegrees,
                 float endDegrees) override;
    void strokeRectPixels(const AM_Rect& rect);
    void drawContext(AM_Context& destination, const AM_Rect& rect, int32_t mode) override;

    // Images: a map without pixels logs "Graphic is NULL" and draws nothing.
    void drawGraphic(const AM_PixelMapRef& image, const AM_Rect& rect);
    // Turned by degrees about the image centre, its pixels weighted by opacity.
    void drawGraphicRotated(const AM_PixelMapRef& image, const AM_Rect& rect, float degrees, float opacity);
    void blendGraphicUnscaled(const AM_PixelMapRef& image, const AM_Rect& rect);
    void copyGraphicUnscaled(const AM_PixelMapRef& image, const AM_Rect& rect);
    void copyGraphicDoubled(const AM_PixelMapRef& image, const AM_Rect& rect);
    void copyGraphicFiveHalves(const AM_PixelMapRef& image, const AM_Rect& rect);
    void drawPixmap(const AM_PixelMapRef& map, const AM_Rect& rect);
    // The same from a graphic's pixels (its pixel map and has-alpha); an unloaded one draws nothing.
    void drawGraphic(AM_Graphic& graphic, const AM_Rect& rect);
    void drawGraphicRotated(AM_Graphic& graphic, const AM_Rect& rect, float degrees, float opacity);
    void blendGraphicUnscaled(AM_Graphic& graphic, const AM_Rect& rect);
    void copyGraphicUnscaled(AM_Graphic& graphic, const AM_Rect& rect);
    void copyGraphicDoubled(AM_Graphic& graphic, const AM_Rect& rect);
    void copyGraphicFiveHalves(AM_Graphic& graphic, const AM_Rect& rect);

    // Text.
    void setFont(AM_Font* font) override;
    void setFontSize(float size) override;
    void setTextAntialiasing(bool on) override;
    // Width in pixels; 0 when no font loads.
    float getTextWidth(const char* text) override;
    void drawText(const char* text, const AM_Rect& rect, int alignment, bool vCentre = false) override;
    void setTextRendering(float gamma, float weight, float approximationScale, int flag);
    bool loadFont(int glyphMode);
    bool isFontLoaded() const { return fontLoaded; }
    // How often a font file was loaded (successfully or not) by this context.
    int getFontLoadCount() const { return fontLoadCount; }
    // Engine height and contour width the last measure or draw prepared.
    float getEngineHeight() const { return engineHeight; }
    float getContourWidth() const { return contourWidth; }

    // The folder of the fallback font, shared by every context.
    static void setFontFolder(const std::filesystem::path& folder);
    static const std::filesystem::path& getFontFolder();
    // The system fonts folder: the user's data folder's "fonts"; nothing without a data folder.
    static std::optional<std::filesystem::path> systemFontsFolder();
    // The font size last set on any context.
    static float getSharedFontSize();

private:
    struct Agg;
    void attachBuffer();
    void prepareEngine(bool drawing, float t);
    float walkText(const char* text, bool drawing, double x, double y);
    bool imageUsable(const AM_PixelMapRef& image) const;
    void renderImage(const AM_PixelMapRef& image, const double (&matrix)[6], double x0, double y0, double x1,
                     double y1, uint32_t background);

    std::unique_ptr<Agg> agg;
    float pixmapX = 0.0f, pixmapY = 0.0f, pixmapWidth = 0.0f, pixmapHeight = 0.0f;
    AM_WindowHandle parentWindow = nullptr;
    AM_WindowHandle window = nullptr;
    AM_DeviceContext deviceContext = nullptr;
    double paint[4] = {0.0, 0.0, 0.0, 1.0};
    bool kerning = true;
    bool hinting = true;
    float textGamma = 1.3f, textWeight = 0.9f, approximationScale = 0.1f;
    int renderingFlag = 0;
    bool fontLoaded = false;
    bool antialiasingAtLoad = false;
    int fontLoadCount = 0;
    float engineHeight = 0.0f, contourWidth = 0.0f;
    double opacityForImage = 1.0; // weight of the image pixels in renderImage
};
