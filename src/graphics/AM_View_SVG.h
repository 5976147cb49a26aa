// A vector graphic made from SVG text: every SVG shape becomes a record of fill and stroke colours
// (kept pristine for recolouring by the graphic adjustments), stroke width and cubic paths, drawn
// scaled into the target rectangle with the context's curve fill and stroke. Shapes named with
// "morph" interpolate between their paths (layers) by the drawing value; five morph parameters
// place the image in the rectangle.
#pragma once

#include "graphics/AM_Point.h"
#include "graphics/AM_Shape.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UnoSpline {
struct Array;
}

class AM_View_SVG : public AM_Shape {
public:
    static constexpr int kParamCount = 5;
    enum Param : int { kBorderX = 0, kBorderY, kShiftX, kShiftY, kFlexRatio };
    static constexpr std::size_t kShapeNameSize = 64;
    // The longest SVG text echoed to the log: pasted text may be large.
    static constexpr std::size_t kLoggedTextSize = 1000;

    struct Path {
        std::vector<AM_Point> points; // start, then three per cubic
        bool closed = false;
        bool clockwise = false;
    };
    struct Record {
        char name[kShapeNameSize] = {};
        std::unique_ptr<AM_Colour> fill, stroke;                 // working colours
        std::unique_ptr<AM_Colour> pristineFill, pristineStroke; // as parsed
        float strokeWidth = 1.0f;
        float opacity = 1.0f;
        bool hasFill = false, hasStroke = false;
        bool evenOdd = false;
        bool morph = false;
        int32_t morphPointCount = 0;
        std::vector<Path> paths;
    };

    // Named "tmp", no owner unless given (the owner receives the parameter readout).
    explicit AM_View_SVG(std::string_view text, AM_IViewMan* owner = nullptr);
    ~AM_View_SVG() override;

    // Replaces the shapes with those of the text; text that cannot be read gives none.
    void parseText(std::string_view text);

    const char* getTypeName() const override { return "scalable vector graphic"; }
    // Colours are recomputed at the next draw; the controls are asked to redraw.
    bool reload(bool withSiblings) override;
    // The colour overrides are not used.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;
    using AM_Shape::drawFrame;
    void writeGraphicLines(std::FILE* stream) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    int getColourCount() const override;
    // Shape k = i / 2: its name cut to 22 bytes, " stroke" (even i) or " fill" (odd), "*" when the
    // shape has that paint.
    void getColourName(int i, char* buffer, std::size_t size) const override;
    int getParamCount() override { return kParamCount; }
    const char* getParamName(int i) override;
    // Value i moves by delta hundredths within 0..1.
    void nudgeParam(int i, float delta) override;
    // Working colours from the pristine ones, adjusted and scaled by the last opacity.
    virtual void updateColours();

    int shapeCount() const { return static_cast<int>(records.size()); }
    const Record& shape(int k) const { return records[static_cast<std::size_t>(k)]; }
    float getParamValue(int i) const { return i >= 0 && i < kParamCount ? paramValues[i] : 0.0f; }
    bool coloursDirty() const { return dirty; }

    // The shapes as one curve: a first shape "Curve" or "Segments" gives its first path, a second
    // "Segments" adds its first path; any other document merges every path of every shape. Points
    // are mapped from the drawing's height onto the curve's square, sorted and numbered.
    UnoSpline::Array toBezierCurves() const;

private:
    void clearShapes();

    static constexpr const char* kParamNames[kParamCount] = {"borderX", "borderY", "shiftX", "shiftY",
                                                             "flexRatio"};
    float paramValues[kParamCount] = {};
    std::vector<Record> records;
    bool dirty = true;
    bool adjusted = false;
    float lastOpacity = 1.0f;
    bool unnamed = true;
};

// A curve from SVG text (a pasted image, a shape file): parses it, logs its shapes and paths and
// converts them with toBezierCurves. Text that is not SVG, or holds no path, gives an empty curve.
UnoSpline::Array AM_loadBezierCurvesFromSvg(std::string svgText);
