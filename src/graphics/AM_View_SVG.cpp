// The SVG vector graphic: parsing SVG text into shapes of colours, stroke widths and cubic paths,
// recolouring by the adjustments, and drawing them scaled into the target rectangle.
#include "graphics/AM_View_SVG.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "foundation/AM_STD_Scan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_SvgReader.h"
#include "guibase/AM_IViewMan.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <string>

namespace {

// Builds a solid colour directly; a gradient becomes its first stop, with the remaining stops
// added as children in document order. A gradient without stops keeps the default state of a new
// AM_Colour.
std::unique_ptr<AM_Colour> svgColourOf(const AM_SvgPaint& paint) {
    auto colour = std::make_unique<AM_Colour>();
    auto setRgb = [](AM_Colour& c, uint32_t rgb) {
        c.setRGBA8(static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
                   static_cast<int>(rgb & 0xff), 255);
    };
    switch (paint.type) {
    case AM_SvgPaint::kColour:
        setRgb(*colour, paint.rgb);
        break;
    case AM_SvgPaint::kLinearGradient:
    case AM_SvgPaint::kRadialGradient:
        if (paint.stops.empty()) break;
        setRgb(*colour, paint.stops[0].rgb);
        colour->setLocation(paint.stops[0].offset);
        for (std::size_t i = 1; i < paint.stops.size(); ++i) {
            auto* stop = new AM_Colour();
            setRgb(*stop, paint.stops[i].rgb);
            stop->setLocation(paint.stops[i].offset);
            stop->setStop(true);
            colour->addChild(stop);
        }
        break;
    case AM_SvgPaint::kNone:
        // The result is never null, even for an absent paint; hasFill and hasStroke in the record
        // tell drawing to skip it.
        colour->setRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        break;
    }
    return colour;
}

bool sameSvgColour(const AM_Colour* a, const AM_Colour* b) {
    if (!a || !b) return a == b;
    return a->getRed() == b->getRed() && a->getGreen() == b->getGreen() && a->getBlue() == b->getBlue() &&
           a->getAlpha() == b->getAlpha();
}

// The signed area sum over the segment ends, closing from the last point to the first.
bool svgIsClockwise(const std::vector<AM_Point>& p) {
    // Positive means clockwise with y pointing up. Segment ends (0,0), (0,1), (1,1), (1,0) add (1
    // + 1) * (1 - 0) = 2 on the second edge and 0 on the others, so the answer is true; the
    // reverse order gives -2. Control points are ignored, so strongly bent curves are judged by
    // their chords.
    if (p.empty()) return false;
    const std::size_t n = p.size();
    double sum = 0.0;
    if (p[0].x != p[n - 1].x || p[0].y != p[n - 1].y)
        sum += (static_cast<double>(p[0].y) + p[n - 1].y) * (static_cast<double>(p[0].x) - p[n - 1].x);
    for (std::size_t k = 3; k < n; k += 3)
        sum += (static_cast<double>(p[k - 3].y) + p[k].y) * (static_cast<double>(p[k].x) - p[k - 3].x);
    return sum > 0.0;
}

// A straight line written as a cubic, with its control points at one and two thirds: from x = 0 to
// x = 9 they lie at 3 and 6.
void addSvgLineSegment(std::vector<AM_BezierSegment>& out, AM_Point a, AM_Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    out.push_back({a.x, a.y, a.x + dx / 3.0f, a.y + dy / 3.0f, a.x + 2.0f * dx / 3.0f, a.y + 2.0f * dy / 3.0f,
                   b.x, b.y});
}

// A segment with all coordinates at the separator value marks the end of a path, so one list can
// carry several paths to a single fill or stroke call.
void addSvgSeparator(std::vector<AM_BezierSegment>& out) {
    const float s = kAM_PointSeparator;
    out.push_back({s, s, s, s, s, s, s, s});
}

// Segments from the first count points (0..3, 3..6, ...), mapped into the target; a closed path
// whose ends differ gets its closing line.
void addSvgPathSegments(std::vector<AM_BezierSegment>& out, const AM_Point* p, std::size_t count, bool closed,
                        float ax, float ay, float ox, float oy) {
    // One cubic needs four points, and each further one adds three, sharing its start with the
    // previous end. Seven points give two segments; an eighth would be left over and ignored.
    if (count < 4) return;
    auto map = [&](AM_Point q) { return AM_Point{ax * q.x + ox, ay * q.y + oy}; };
    // Marks where this path begins in the shared list, so that dropping it leaves the segments of
    // earlier paths in place.
    const std::size_t first = out.size();
    std::size_t last = 0;
    for (std::size_t k = 0; k + 3 < count; k += 3) {
        const AM_Point a = map(p[k]), b = map(p[k + 1]), c = map(p[k + 2]), d = map(p[k + 3]);
        // An extreme image size can scale points past float range: such a path is not drawn.
        for (const AM_Point& q : {a, b, c, d})
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
                out.resize(first);
                return;
            }
        out.push_back({a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y});
        last = k + 3;
    }
    // Closes from the end of the last complete segment rather than from the last point, because
    // leftover points were not drawn. The ends are compared before mapping, so scaling and
    // rounding cannot affect the decision.
    if (closed && (p[last].x != p[0].x || p[last].y != p[0].y))
        addSvgLineSegment(out, map(p[last]), map(p[0]));
}

// The context paints only owned colours as gradients; a working gradient paints as its colour at
// the start (its alpha already carries the opacity).
void paintSvgColour(AM_Context& context, AM_Colour* colour) {
    if (colour->isGradient())
        context.setColourFromGradient(colour, 0.0f, 1.0f);
    else
        context.setColour(colour);
}

} // namespace

AM_View_SVG::AM_View_SVG(std::string_view text, AM_IViewMan* owner) : AM_Shape(owner, 0) {
    setName("tmp");
    parseText(text);
    unnamed = true;
}

AM_View_SVG::~AM_View_SVG() = default;

void AM_View_SVG::clearShapes() {
    records.clear();
}

// Replaces the current shapes: the reader's output is turned into records, equal neighbours are
// merged, and morph shapes are prepared last, once their path lists are final.
void AM_View_SVG::parseText(std::string_view text) {
    clearShapes();
    // A string_view need not end in a zero, so the logged part is copied into a string for %s.
    // Text shorter than the limit is simply taken whole.
    AM_printMessage("SVG %s", std::string(text.substr(0, kLoggedTextSize)).c_str());
    AM_SvgImage image;
    // The result needs no check here: rejected text leaves the image without shapes or size, which
    // gives no records and makes drawFrame return early.
    AM_SvgReader::parse(text, image);
    AM_printMessage("SVG size: %f x %f", image.width, image.height);
    for (AM_SvgShape& s : image.shapes) {
        AM_printMessage("Shape %s", s.id.c_str());
        Record r;
        // The number is the count of records so far, so unnamed neighbours normally get different
        // names and are not merged below.
        if (s.id.empty())
            AM_STD::sprintv(r.name, "SVG Shape %d", static_cast<int>(records.size()));
        else
            AM_STD::sprintv(r.name, "%s", s.id.c_str());
        r.fill = svgColourOf(s.fill);
        r.stroke = svgColourOf(s.stroke);
        r.hasFill = s.fill.isPaint();
        r.hasStroke = s.stroke.isPaint();
        // The untouched copies are what updateColours starts from each time; without them,
        // adjustments and opacity would pile up on the working colours.
        r.pristineFill = std::make_unique<AM_Colour>(*r.fill, nullptr);
        r.pristineStroke = std::make_unique<AM_Colour>(*r.stroke, nullptr);
        r.strokeWidth = s.strokeWidth;
        r.opacity = s.opacity;
        r.evenOdd = s.evenOdd;
        AM_printMessage("shape->fillRule %d", s.evenOdd ? 1 : 0);
        for (const AM_SvgPath& sp : s.paths) {
            Path path;
            path.closed = sp.closed;
            path.points.reserve(sp.points.size() / 2);
            float minX = 0, minY = 0, maxX = 0, maxY = 0;
            // Coordinates come as a flat x, y list; the i + 1 test ignores an unpaired value at
            // the end.
            for (std::size_t i = 0; i + 1 < sp.points.size(); i += 2) {
                const AM_Point q{sp.points[i], sp.points[i + 1]};
                // The first point seeds the bounds, otherwise the origin would always be counted
                // in. They serve only the log line below.
                if (path.points.empty()) minX = maxX = q.x, minY = maxY = q.y;
                minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
                minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
                path.points.push_back(q);
            }
            path.clockwise = svgIsClockwise(path.points);
            AM_printMessage("Path %d points (%f/%f) (%f/%f) - CW %d Closed %d",
                            static_cast<int>(path.points.size()), minX, minY, maxX, maxY,
                            path.clockwise ? 1 : 0, path.closed ? 1 : 0);
            r.paths.push_back(std::move(path));
        }
        // Only the directly preceding record is a candidate, so merging never changes the painting
        // order. The name must match too, which lets neighbouring shapes with one id become the
        // layers of a single morph shape.
        if (!records.empty()) {
            Record& prev = records.back();
            if (prev.strokeWidth == r.strokeWidth && prev.opacity == r.opacity && prev.hasFill == r.hasFill &&
                prev.hasStroke == r.hasStroke && prev.evenOdd == r.evenOdd &&
                std::strcmp(prev.name, r.name) == 0 && sameSvgColour(prev.fill.get(), r.fill.get()) &&
                sameSvgColour(prev.stroke.get(), r.stroke.get())) {
                AM_printMessage("omitting shape creation, adding paths to existing shape");
                for (Path& p : r.paths)
                    prev.paths.push_back(std::move(p));
                continue;
            }
        }
        records.push_back(std::move(r));
    }
    setWidth(image.width);
    setHeight(image.height);
    for (const Record& r : records)
        AM_printMessage("Shape %s - %d paths", r.name, static_cast<int>(r.paths.size()));
    // Any name containing "morph", in lower case, makes the paths layers to blend between instead
    // of parts drawn together. Layers are blended point by point, so the shortest sets the count:
    // 13, 10 and 16 points give 10.
    for (Record& r : records) {
        if (!std::strstr(r.name, "morph")) continue;
        AM_printMessage("Shape %s morphs!", r.name);
        r.morph = true;
        r.morphPointCount = r.paths.empty() ? 0 : static_cast<int32_t>(r.paths[0].points.size());
        for (const Path& p : r.paths)
            if (static_cast<int32_t>(p.points.size()) != r.morphPointCount) {
                AM_printMessage("WARNING: %s has morph layer with paths of different size - some poinst will "
                                "be discarted",
                                r.name);
                r.morphPointCount = std::min(r.morphPointCount, static_cast<int32_t>(p.points.size()));
            }
    }
    // Makes the next drawFrame recolour the new records with the current opacity and adjustments.
    dirty = true;
}

bool AM_View_SVG::reload(bool withSiblings) {
    dirty = true;
    notifyChanged();
    return AM_Graphic::reload(withSiblings);
}

// Each shape takes two slots, stroke then fill, up to the fixed number of slots: two shapes give
// 4.
int AM_View_SVG::getColourCount() const {
    return std::min(2 * shapeCount(), kColourSlots);
}

void AM_View_SVG::getColourName(int i, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    const int k = i / 2;
    // The sign of i is tested separately because -1 / 2 is 0 in C++ and would otherwise pass as
    // the first shape.
    if (i < 0 || k >= shapeCount()) return;
    const Record& r = records[static_cast<std::size_t>(k)];
    char cut[23] = {};
    // At most 22 characters are copied into the zeroed buffer, so the terminating zero survives
    // however long the name is.
    std::memcpy(cut, r.name, std::min(std::strlen(r.name), sizeof cut - 1));
    const bool stroke = i % 2 == 0;
    const bool has = stroke ? r.hasStroke : r.hasFill;
    // Even indices are strokes and odd ones fills, as drawFrame reads the slots: 5 is the fill of
    // the third shape. The asterisk marks a paint that the SVG itself supplies.
    AM_STD::sprintv(buffer, size, has ? "%s %s*" : "%s %s", cut, stroke ? "stroke" : "fill");
}

const char* AM_View_SVG::getParamName(int i) {
    return i >= 0 && i < kParamCount ? kParamNames[i] : "none";
}

void AM_View_SVG::nudgeParam(int i, float delta) {
    if (i < 0 || i >= kParamCount) return;
    // One unit of delta is a hundredth, so a delta of 5 moves 0.40 to 0.45; the result stays
    // within 0 to 1.
    paramValues[i] = std::clamp(paramValues[i] + delta * 0.01f, 0.0f, 1.0f);
    if (!viewMan) return;
    if (AM_ParameterReadout* readout = viewMan->getParameterReadout(1)) {
        readout->reference = this;
        AM_STD::sprintv(readout->key, "%s", "RRParam");
        AM_STD::sprintv(readout->text, "%s: %.2f", kParamNames[i], paramValues[i]);
        viewMan->publishParameterReadout(1, 0);
    }
    notifyChanged();
}

void AM_View_SVG::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    AM_Shape::writeGraphicLines(stream);
    // Each parameter is written under the name that readProperty compares against, so changing a
    // name breaks reading of lines already saved. Two decimals are kept: 0.333 comes back as 0.33.
    for (int i = 0; i < kParamCount; ++i)
        std::fputs(fmt::format("\nGR_PROPERTY graphic='{}' name='{}' id='0' value='{:.2f}'", name,
                               kParamNames[i], paramValues[i])
                       .c_str(),
                   stream);
}

void AM_View_SVG::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_Shape::readProperty(propertyName, id, value);
    if (!propertyName) return;
    for (int i = 0; i < kParamCount; ++i)
        if (std::strcmp(propertyName, kParamNames[i]) == 0) {
            float v = 0.0f;
            // A null value, text without a number and a number that is not finite all set the
            // parameter to 0.
            if (!value || AM_STD::SScanf(value, "%f", &v) != 1 || !std::isfinite(v)) v = 0.0f;
            paramValues[i] = v;
        }
}

void AM_View_SVG::updateColours() {
    const bool inEffect = hasAdjustments();
    // The adjusted flag remembers the previous pass, so when the last adjustment is removed this
    // runs once more and restores the original colours; after that, calls return here.
    if (!inEffect && !adjusted) return;
    const float a[6] = {getAdjustment(0), getAdjustment(1), getAdjustment(2),
                        getAdjustment(3), getAdjustment(4), getAdjustment(5)};
    auto recolour = [&](std::unique_ptr<AM_Colour>& working, std::unique_ptr<AM_Colour>& pristine) {
        if (!working) return;
        if (!pristine) pristine = std::make_unique<AM_Colour>(*working, nullptr);
        // The order matters: restore, adjust, then scale alpha. Starting from the pristine colour
        // keeps repeated passes from compounding; an opacity of 0.5 applied twice would otherwise
        // leave a quarter of the alpha.
        working->copyFrom(*pristine, true);
        working->applyAdjustments(a[0], a[1], a[2], a[3], a[4], a[5]);
        working->scaleAlpha(lastOpacity);
    };
    for (Record& r : records) {
        recolour(r.fill, r.pristineFill);
        recolour(r.stroke, r.pristineStroke);
    }
    adjusted = inEffect;
}

void AM_View_SVG::drawFrame(AM_Context& context, const AM_Rect& rect, float value, float /*degrees*/,
                            float opacity, AM_Colour*, AM_Colour*) {
    // Recolouring is done only after a change. Setting adjusted gets updateColours past its early
    // return even with no adjustments in effect, and lastOpacity must be stored first because
    // updateColours reads it.
    if (dirty || opacity != lastOpacity) {
        adjusted = true;
        lastOpacity = opacity;
        updateColours();
        dirty = false;
    }
    const float U = getWidth(), V = getHeight();
    // Written as a negated comparison so that a NaN size also returns, before the divisions below.
    if (!(U > 0.0f) || !(V > 0.0f) || records.empty()) return;
    const float bx = paramValues[kBorderX], by = paramValues[kBorderY];
    const float sx0 = paramValues[kShiftX], sy0 = paramValues[kShiftY], fr = paramValues[kFlexRatio];
    // The border parameters enlarge the box that must fit the rectangle: with by = 1, V = 100 and
    // a height of 100, ky is 100 / 200 = 0.5.
    const float ky = rect.height / ((by + 1.0f) * V);
    const float kx = rect.width / ((bx + 1.0f) * U);
    const float k = std::min(kx, ky);
    // A flex ratio of exactly 0 keeps the proportions by using the smaller scale on both axes; any
    // other value stretches each axis to its own scale.
    const float ax = fr == 0.0f ? k : kx;
    const float ay = fr == 0.0f ? k : ky;
    float oy = rect.y - ky * by + ky * sy0;
    float ox = rect.x - kx * bx + kx * sx0;
    // The slack centres the image, and its border term cancels the one subtracted from the offset.
    // With by = 1, V = 100, a height of 100, ay = 0.5 and no shift, oy starts at rect.y - 0.5 and
    // ry is 1 + 100 - 50 = 51; adding half gives rect.y + 25, centring an image 50 high.
    const float ry = ky * by * 2.0f + rect.height - ay * V;
    const float rx = kx * bx * 2.0f + rect.width - ax * U;
    if (rx > 0.0f) ox += rx / 2.0f;
    if (ry > 0.0f) oy += ry / 2.0f;
    context.setColourHex(0xffffffff);

    // A value outside 0..1 would pick a layer past the last.
    const float t = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    std::vector<AM_BezierSegment> segments;
    std::vector<AM_Point> blended;
    for (std::size_t s = 0; s < records.size(); ++s) {
        const Record& r = records[s];
        segments.clear();
        bool closed = true;
        if (r.morph && r.paths.size() >= 2) {
            // The value runs across the gaps between layers: with three paths and t = 0.75, p is
            // 1.5, so i = 1, j = 2 and f = 0.5, halfway between the second and third. At t = 1
            // both indices name the last layer.
            const float p = static_cast<float>(r.paths.size() - 1) * t;
            const std::size_t last = r.paths.size() - 1;
            const std::size_t i = std::min(static_cast<std::size_t>(std::floor(p)), last);
            const float f = p - static_cast<float>(i);
            const std::size_t j = t < 1.0f ? std::min(i + 1, last) : i;
            const Path& a = r.paths[i];
            const Path& b = r.paths[j];
            // Limiting the count by both layers' own sizes as well keeps the indexing below within
            // each point list.
            const std::size_t count = std::min<std::size_t>(
                {static_cast<std::size_t>(std::max(r.morphPointCount, 0)), a.points.size(), b.points.size()});
            blended.resize(count);
            for (std::size_t q = 0; q < count; ++q)
                blended[q] = {a.points[q].x + (b.points[q].x - a.points[q].x) * f,
                              a.points[q].y + (b.points[q].y - a.points[q].y) * f};
            closed = a.closed && b.closed;
            addSvgPathSegments(segments, blended.data(), count, closed, ax, ay, ox, oy);
            addSvgSeparator(segments);
        } else {
            for (const Path& path : r.paths) {
                addSvgPathSegments(segments, path.points.data(), path.points.size(), path.closed, ax, ay, ox,
                                   oy);
                addSvgSeparator(segments);
                // One open path makes the whole shape count as open for the stroke call, which
                // takes a single flag for all its paths.
                closed = closed && path.closed;
            }
        }
        // Only separators: nothing to draw.
        if (std::all_of(segments.begin(), segments.end(), [](const AM_BezierSegment& g) {
                return g.x0 == kAM_PointSeparator && g.y0 == kAM_PointSeparator;
            }))
            continue;
        // Only the first eight shapes have colour slots; later ones use the SVG's own colours. A
        // filled slot replaces the document's paint, even where the document has none.
        AM_Colour* fillSlot = s < 8 ? colours[2 * s + 1] : nullptr;
        AM_Colour* strokeSlot = s < 8 ? colours[2 * s] : nullptr;
        if (fillSlot) {
            // Slot colours receive the opacity here, whereas the record's own colours already had
            // it multiplied into their alpha by updateColours.
            context.setColourFromGradient(fillSlot, 0.0f, opacity);
            context.fillCurve(segments);
        } else if (r.hasFill) {
            paintSvgColour(context, r.fill.get());
            context.fillCurve(segments);
        }
        // The stroke follows the fill so that it lies on top. Its width uses the smaller scale k
        // even when the shape is stretched: scales of 2 and 3 turn a width of 1.5 into 3.
        if (strokeSlot) {
            context.setColourFromGradient(strokeSlot, 0.0f, opacity);
            context.strokeCurveClipped(segments, k * r.strokeWidth, closed);
        } else if (r.hasStroke) {
            paintSvgColour(context, r.stroke.get());
            context.strokeCurveClipped(segments, k * r.strokeWidth, closed);
        }
    }
}
