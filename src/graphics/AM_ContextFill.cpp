// The polygon fills of the drawing context: an exact-area scan-line fill run row by row
// (fillPolygon) or column by column (fillPolygonPlain), and a tiled coverage fill.
//
// Each edge adds, per pixel, its signed coverage (direction x the area of the pixel right of the
// edge, so that the running sum along a scan line gives full cover between edges); a pixel's
// coverage is the absolute sum, clamped to 1. Opposite contours cut holes; same-direction ones
// cover once.
#include "graphics/AM_Context.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_ContextParticipants.h"
#include "graphics/AM_PixelOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// One edge in scan coordinates: v runs along the scan direction (y for rows, x for columns), u
// along the scan line. "top" is the end with the smaller v.
struct FillEdge {
    float topU = 0, topV = 0, botU = 0, botV = 0;
    float direction = 0; // +1 drawn towards larger v, -1 back
    float currentU = 0;  // where the edge crosses the start of the scan line being worked
    bool vertical = false;
    bool active = false;
    bool finished = false;
};

// Process-wide scratch of the fills (GUI thread only). The tables grow when a polygon or a context
// needs more and are then reused: no allocation per fill once grown.
struct FillScratch {
    std::vector<FillEdge> rowEdges;
    std::vector<FillEdge> columnEdges;
    std::vector<float> area;
    std::vector<float> cover;
    std::vector<float> grid; // coverage fill: 256 rows of 258 cells (columns -1 .. 256 of a tile)
    std::vector<std::pair<int, int>> touched;
    FillScratch() {
        touched.reserve(16384);
        rowEdges.reserve(16384);
        columnEdges.reserve(16384);
        area.assign(4096, 0.0f);
        cover.assign(4096, 0.0f);
    }
    void reserveLine(int n) {
        if (area.size() < static_cast<std::size_t>(n)) {
            area.resize(static_cast<std::size_t>(n), 0.0f);
            cover.resize(static_cast<std::size_t>(n), 0.0f);
        }
    }
};

FillScratch& scratch() {
    // One per thread: the cable painter fills its own contexts beside the GUI thread.
    thread_local FillScratch instance;
    return instance;
}

// A double made safe for int arithmetic on pixel indices.
inline int toIndex(double x) {
    constexpr double kLimit = 1 << 30;
    if (!(x > -kLimit)) return -(1 << 30);
    if (x > kLimit) return 1 << 30;
    return static_cast<int>(x);
}

inline bool finite(float x) {
    return std::isfinite(x);
}

struct Box {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;
};

Box boundingBox(const AM_Point* points, int count) {
    Box box;
    for (int i = 0; i < count; ++i) {
        const AM_Point& p = points[i];
        if (AM_isSeparator(p) || !finite(p.x) || !finite(p.y)) continue;
        if (box.empty) {
            box = {p.x, p.y, p.x, p.y, false};
            continue;
        }
        box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

struct EdgeSums {
    double horizontal = 0;
    double height = 0;
};

// Builds the edge table of the polygon in pixels; every contour, the last included, is closed from
// its last point to its first without writing into the point list.
template <bool Columns>
void buildEdges(const AM_Point* points, int count, float s, float ox, float oy, std::vector<FillEdge>& edges,
                EdgeSums& sums) {
    edges.clear();
    int contourStart = 0;
    for (int i = 0; i < count; ++i) {
        if (AM_isSeparator(points[i])) {
            contourStart = i + 1;
            continue;
        }
        const AM_Point& pa = points[i];
        const bool closes = i + 1 >= count || AM_isSeparator(points[i + 1]);
        const AM_Point& pb = closes ? points[contourStart] : points[i + 1];
        const float ax = pa.x * s + ox, ay = pa.y * s + oy;
        const float bx = pb.x * s + ox, by = pb.y * s + oy;
        const float au = Columns ? ay : ax, av = Columns ? ax : ay;
        const float bu = Columns ? by : bx, bv = Columns ? bx : by;
        if (av == bv) {
            sums.horizontal += std::fabs(au - bu);
            continue;
        }
        FillEdge e;
        e.direction = av < bv ? 1.0f : -1.0f;
        e.topU = av < bv ? au : bu, e.topV = av < bv ? av : bv;
        e.botU = av < bv ? bu : au, e.botV = av < bv ? bv : av;
        const float h = e.botV - e.topV;
        if (std::isnan(h)) {
            AM_printMessage("numSegments %d", static_cast<int>(edges.size()));
            AM_printMessage("i %d", i);
            AM_printMessage("A.x %.7f", ax);
            AM_printMessage("A.y %.7f", ay);
            AM_printMessage("B.x %.7f", bx);
            AM_printMessage("B.y %.7f", by);
            AM_printMessage("height NaN");
        }
        if (!(h > 0)) AM_printMessage("height %f", h);
        // An edge that is not a number cannot be placed (and would break the sort): left out.
        if (!finite(ax) || !finite(ay) || !finite(bx) || !finite(by)) continue;
        sums.horizontal += std::fabs(e.topU - e.botU);
        sums.height += h;
        if (h < 1.0f && std::floor(e.topV) == std::floor(e.botV)) {
            // Within one scan line: moved to start at the line so that it is picked up there.
            const float offset = e.topV - std::floor(e.topV);
            e.topV = std::floor(e.topV);
            e.botV -= offset;
        }
        e.vertical = e.botU == e.topU;
        edges.push_back(e);
    }
}

struct ScanSetup {
    uint32_t* pixels = nullptr;
    int rowLength = 0;
    int lineBegin = 0, lineEnd = 0; // scan lines [begin, end)
    int span = 0;                   // accumulator entries along a line (W)
    int spanClip = 0;               // first index along the line that may be painted
    int fullSpan = 0;               // pixels of a whole line (blend mode 11)
    float boxTop = 0, boxExtent = 1;
    const AM_Colour* paint = nullptr;
    int32_t mode = 1;
    AM_IPixelShader* shader = nullptr;
    float originX = 0, originY = 0;
};

// Adds one part of an edge inside a scan line: from u0 to u1 with the signed cover c.
struct LineAccumulator {
    float* area;
    float* cover;
    int W;
    std::vector<std::pair<int, int>>* touched; // column ranges written; between them coverage is constant
    double startValue = 0;
    float largestRight = -std::numeric_limits<float>::infinity();
    bool covered = false;

    void addPart(float u0, float u1, float height, float direction, bool vertical) {
        if (!(height >= 0.000001f) || W <= 0) return;
        const double c = static_cast<double>(direction) * height;
        const float left = std::min(u0, u1), right = std::max(u0, u1);
        largestRight = std::max(largestRight, right);
        if (left >= static_cast<float>(W)) return;
        covered = true;
        if (right < 0.0f) {
            startValue += c; // wholly left of the first pixel: counts for the whole line
            return;
        }
        const int lc = toIndex(std::floor(left));
        const int rc = toIndex(std::floor(right));
        if (vertical || right == left) {
            area[lc] += static_cast<float>((1.0 - (left - lc)) * c);
            cover[lc] += static_cast<float>(c);
            touched->emplace_back(lc, lc);
            return;
        }
        // A ramp rising from 0 at left to c at right: column k receives its exact area within
        // [k, k + 1); the columns after the last receive c through the running sum.
        const double slope = c / (static_cast<double>(right) - left);
        auto F = [slope](double t) { return 0.5 * t * (t * slope); };
        const int e = std::min(rc, W - 1);
        for (int k = std::max(lc, 0); k <= e; ++k) {
            const double t1 = static_cast<double>(k) + 1.0 - left;
            const double t0 = std::max(static_cast<double>(k) - left, 0.0);
            area[k] += static_cast<float>(F(t1) - F(t0));
        }
        if (e == rc) {
            const double w1 = 1.0 - (static_cast<double>(right) - rc);
            area[e] -= static_cast<float>(0.5 * w1 * (w1 * slope));
        }
        cover[e] += static_cast<float>(c);
        touched->emplace_back(std::max(lc, 0), e);
    }
};

// NaN (coverage of a shape at coordinates far beyond any float range) counts as none.
inline uint8_t clampByte(double v) {
    return v > 0.0 ? static_cast<uint8_t>(std::min(v, 255.0)) : 0;
}

// The premultiplied source of coverage-weighted alpha v (0..255) and channels 0..1, each truncated.
inline uint32_t sourceWord(double v, double r, double g, double b) {
    return (uint32_t{clampByte(v)} << 24) | (uint32_t{clampByte(v * r)} << 16) |
           (uint32_t{clampByte(v * g)} << 8) | uint32_t{clampByte(v * b)};
}

// Source over with k = 255 - source alpha. For a source made by sourceWord no byte carries into
// the next, so the modulo-256 sum is a plain add.
inline uint32_t sourceOver(uint32_t D, uint32_t k, uint32_t S) {
    return AM_scaleBytes(D, k) + S;
}

template <bool Columns> void scanFill(std::vector<FillEdge>& edges, const ScanSetup& setup) {
    FillScratch& fs = scratch();
    const int W = std::max(setup.span, 0);
    fs.reserveLine(std::max(W, setup.fullSpan));
    float* area = fs.area.data();
    float* cover = fs.cover.data();
    std::fill(area, area + W, 0.0f);
    std::fill(cover, cover + W, 0.0f);

    std::sort(edges.begin(), edges.end(), [](const FillEdge& a, const FillEdge& b) {
        return a.topV < b.topV || (a.topV == b.topV && a.botV < b.botV);
    });
    const float first = static_cast<float>(setup.lineBegin);
    for (FillEdge& e : edges) {
        const float p = (e.topV - first) * (e.botV - first);
        if (p <= 0.0f && e.topV != e.botV) {
            e.currentU = e.botU + (e.topU - e.botU) * (e.botV - first) / (e.botV - e.topV);
            e.active = true;
            e.finished = false;
        } else {
            e.active = false;
            e.finished = first > e.botV;
        }
    }

    AM_Colour rowColour;
    const bool maskMode = !Columns && setup.mode == AM_BlendMode::kAlpha;
    std::size_t windowStart = 0;
    for (int line = setup.lineBegin; line < setup.lineEnd; ++line) {
        while (windowStart < edges.size() && edges[windowStart].finished)
            ++windowStart;
        fs.touched.clear();
        LineAccumulator acc{area, cover, W, &fs.touched};
        const float y = static_cast<float>(line), yb = y + 1.0f;
        for (std::size_t n = windowStart; n < edges.size(); ++n) {
            FillEdge& e = edges[n];
            if (e.topV > yb) break; // sorted by top: the rest start further down
            if (e.finished) continue;
            if (!e.active && e.botV < y) {
                e.finished = true;
                continue;
            }
            const float ft = e.topV - yb, fb = e.botV - yb;
            const bool crosses = ft * fb <= 0.0f && ft != fb;
            const float crossU =
                crosses ? e.botU + (e.topU - e.botU) * (e.botV - yb) / (e.botV - e.topV) : 0.0f;
            if (e.active && crosses) {
                acc.addPart(e.currentU, crossU, 1.0f, e.direction, e.vertical);
            } else if (crosses) {
                acc.addPart(e.topU, crossU, yb - e.topV, e.direction, e.vertical);
            } else if (e.active) {
                acc.addPart(e.currentU, e.botU, e.botV - y, e.direction, e.vertical);
                e.finished = true;
            } else if (yb > e.botV) {
                e.finished = true;
            }
            e.active = crosses;
            if (crosses) e.currentU = crossU;
        }

        uint32_t* linePixels = Columns ? setup.pixels + line
                                       : setup.pixels + static_cast<std::ptrdiff_t>(line) * setup.rowLength;
        const std::ptrdiff_t step = Columns ? setup.rowLength : 1;
        if (!acc.covered) {
            if (maskMode) std::fill(linePixels, linePixels + setup.fullSpan, 0u);
            continue;
        }
        const float position = Columns ? 0.0f : (y - setup.boxTop) / setup.boxExtent;
        rowColour.colourAt(setup.paint, position, 1.0f);
        const double a255 = std::clamp(rowColour.getAlpha(), 0.0f, 1.0f) * 255.0;
        const int Q = std::min(W, toIndex(std::floor(static_cast<double>(acc.largestRight))) + 1);
        double sum = acc.startValue;

        if (maskMode) {
            for (int i = 0; i < setup.fullSpan; ++i) {
                double v = 0;
                if (i < Q) {
                    v = std::min(std::fabs(sum + area[i]), 1.0) * a255;
                    sum += cover[i];
                    area[i] = cover[i] = 0.0f;
                }
                uint32_t& px = linePixels[i];
                if (v >= 1.0 && i >= setup.spanClip && i < Q) {
                    const uint32_t k = static_cast<uint32_t>(v);
                    uint32_t out = 0;
                    for (int shift = 0; shift <= 24; shift += 8)
                        out |= ((((px >> shift) & 0xFFu) * k + 127) >> 8) << shift;
                    px = out;
                } else {
                    px = 0;
                }
            }
            continue;
        }

        const double r = std::clamp(rowColour.getRed(), 0.0f, 1.0f);
        const double g = std::clamp(rowColour.getGreen(), 0.0f, 1.0f);
        const double b = std::clamp(rowColour.getBlue(), 0.0f, 1.0f);
        const bool inline1 = setup.mode == AM_BlendMode::kNormal && !setup.shader;
        // Fully covered pixels all take the same source: worked out once per line.
        const uint32_t fullSource = sourceWord(a255, r, g, b);
        const uint32_t fullK = 255 - (fullSource >> 24);
        auto pixel = [&](int i, double coverage) {
            uint32_t& px = linePixels[i * step];
            if (inline1 && coverage >= 1.0) {
                px = fullK == 0 ? fullSource : sourceOver(px, fullK, fullSource);
                return;
            }
            const double v = std::min(coverage, 1.0) * a255;
            if (v < 1.0) return;
            if (inline1) {
                const uint32_t source = sourceWord(v, r, g, b);
                px = sourceOver(px, 255 - (source >> 24), source);
                return;
            }
            double sr = r, sg = g, sb = b;
            if (setup.shader) {
                AM_Colour& shaded = rowColour;
                shaded.colourAt(setup.paint, position, 1.0f);
                const float at[2] = {
                    Columns ? y + 0.5f - setup.originX : static_cast<float>(i) + 0.5f - setup.originX,
                    Columns ? static_cast<float>(i) + 0.5f - setup.originY : y + 0.5f - setup.originY};
                setup.shader->shadePixel(at, shaded);
                sr = std::clamp(shaded.getRed(), 0.0f, 1.0f);
                sg = std::clamp(shaded.getGreen(), 0.0f, 1.0f);
                sb = std::clamp(shaded.getBlue(), 0.0f, 1.0f);
            }
            AM_blendPixel(&px, sourceWord(v, sr, sg, sb), setup.mode);
        };
        // Pixels [from, to) between written columns share one coverage.
        auto run = [&](int from, int to, double coverage) {
            from = std::max(from, setup.spanClip);
            if (from >= to) return;
            if (!inline1) {
                for (int i = from; i < to; ++i)
                    pixel(i, coverage);
                return;
            }
            const double v = std::min(coverage, 1.0) * a255;
            if (v < 1.0) return;
            const uint32_t source = coverage >= 1.0 ? fullSource : sourceWord(v, r, g, b);
            const uint32_t k = 255 - (source >> 24);
            uint32_t* px = linePixels + from * step;
            if (k == 0) {
                for (int i = from; i < to; ++i, px += step)
                    *px = source;
            } else {
                for (int i = from; i < to; ++i, px += step)
                    *px = sourceOver(*px, k, source);
            }
        };
        std::sort(fs.touched.begin(), fs.touched.end());
        int next = 0;
        for (auto [lo, hi] : fs.touched) {
            hi = std::min(hi, Q - 1);
            if (hi < next) continue;
            lo = std::max(lo, next);
            run(next, lo, std::fabs(sum));
            for (int i = lo; i <= hi; ++i) {
                const double coverage = std::fabs(sum + area[i]);
                sum += cover[i];
                area[i] = cover[i] = 0.0f;
                if (i >= setup.spanClip) pixel(i, coverage);
            }
            next = hi + 1;
        }
        run(next, Q, std::fabs(sum));
    }
}

struct PixelClip {
    int L, T, R, B;
};

PixelClip pixelClip(const AM_Rect& clip, float s) {
    return {toIndex(std::trunc(clip.x * s)), toIndex(std::trunc(clip.y * s)),
            toIndex(std::ceil((clip.x + clip.width) * s)), toIndex(std::ceil((clip.y + clip.height) * s))};
}

} // namespace

int AM_Context::fillPolygon(const AM_Point* points, int count, AM_IPixelShader* shader) {
    uint32_t* buffer = getPixels();
    if (!buffer) return 0;
    if (!paintColour) {
        AM_printMessage("PaintColour is NULL");
        setColour(&workingColour);
    }
    if (!points || count < 2) return 1;
    const float s = scale, ox = originX, oy = originY;
    const PixelClip clip = pixelClip(clipRect, s);
    const Box box = boundingBox(points, count);
    if (box.empty) return 1;
    const float yTop = box.minY * s + oy;
    const float yBottom = box.maxY * s + oy;

    std::vector<FillEdge>& edges = scratch().rowEdges;
    EdgeSums sums;
    buildEdges<false>(points, count, s, ox, oy, edges, sums);
    if (static_cast<int>(edges.size()) > kPlainFillMinEdges && sums.height > 2.0 * sums.horizontal &&
        !shader && !paintColour->isGradient())
        return fillPolygonPlain(points, count);

    const int w = getWidth(), h = getHeight();
    const int top = toIndex(std::floor(static_cast<double>(yTop)));
    const int bottom = toIndex(std::ceil(static_cast<double>(yBottom)));
    if (top >= clip.B || bottom < clip.T) return 1;
    ScanSetup setup;
    setup.pixels = buffer;
    setup.rowLength = getRowLength();
    setup.lineBegin = std::max({top, clip.T, 0});
    setup.lineEnd = std::min({clip.B, bottom, h});
    setup.span = std::min(w, clip.R);
    setup.spanClip = clip.L;
    setup.fullSpan = w;
    setup.boxTop = yTop;
    setup.boxExtent = (box.maxY - box.minY) * s;
    setup.paint = paintColour;
    setup.mode = blendMode;
    setup.shader = shader;
    setup.originX = ox, setup.originY = oy;
    if (blendMode == AM_BlendMode::kAlpha) {
        // Everything outside the polygon's rows becomes transparent.
        const int upper = std::clamp(setup.lineBegin, 0, h);
        const int lower = std::clamp(setup.lineEnd, 0, h);
        std::fill(buffer, buffer + static_cast<std::ptrdiff_t>(upper) * setup.rowLength, 0u);
        std::fill(buffer + static_cast<std::ptrdiff_t>(lower) * setup.rowLength,
                  buffer + static_cast<std::ptrdiff_t>(h) * setup.rowLength, 0u);
    }
    if (setup.lineBegin < setup.lineEnd) scanFill<false>(edges, setup);
    return 1;
}

int AM_Context::fillPolygonPlain(const AM_Point* points, int count) {
    uint32_t* buffer = getPixels();
    if (!buffer) return 0;
    if (!paintColour) {
        AM_printMessage("PaintColour is NULL");
        setColour(&workingColour);
    }
    if (!points || count < 2) return 1;
    const float s = scale, ox = originX, oy = originY;
    const PixelClip clip = pixelClip(clipRect, s);
    const Box box = boundingBox(points, count);
    if (box.empty) return 1;
    const float xLeft = box.minX * s + ox;
    const float xRight = box.maxX * s + ox;

    std::vector<FillEdge>& edges = scratch().columnEdges;
    EdgeSums sums;
    buildEdges<true>(points, count, s, ox, oy, edges, sums);

    const int w = getWidth(), h = getHeight();
    const int left = toIndex(std::floor(static_cast<double>(xLeft)));
    const int right = toIndex(std::ceil(static_cast<double>(xRight)));
    if (left >= clip.R || right < clip.L) return 1;
    ScanSetup setup;
    setup.pixels = buffer;
    setup.rowLength = getRowLength();
    setup.lineBegin = std::max({left, clip.L, 0});
    setup.lineEnd = std::min({clip.R, right, w});
    setup.span = std::min(h, clip.B);
    setup.spanClip = clip.T;
    setup.fullSpan = h;
    setup.paint = paintColour;
    setup.mode = blendMode;
    if (setup.lineBegin < setup.lineEnd) scanFill<true>(edges, setup);
    return 1;
}

namespace {

constexpr int kTile = 256;
constexpr int kGridColumns = kTile + 2; // -1 .. 256

// Adds one piece of an edge that lies within cell column c of row r: the area right of the piece
// to the cell, the rest of its height to the next cell.
inline void addCell(float* grid, int r, int c, double area, double dy) {
    float* row = grid + static_cast<std::ptrdiff_t>(r) * kGridColumns;
    if (c < 0) {
        row[0] += static_cast<float>(dy); // left of the tile: all of it before column 0
        return;
    }
    if (c >= kTile + 1) return;
    row[c + 1] += static_cast<float>(area);
    if (c + 1 <= kTile) row[c + 2] += static_cast<float>(dy - area);
}

// Accumulates the edge a -> b (tile coordinates) into the grid.
void accumulateEdge(float* grid, double ax, double ay, double bx, double by) {
    if (ay == by) return;
    if (ax >= kTile + 2 && bx >= kTile + 2) return;
    const double sign = ay < by ? -1.0 : 1.0;
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    const double y0 = std::max(ay, 0.0), y1 = std::min(by, static_cast<double>(kTile));
    if (!(y0 < y1)) return;
    const double dxdy = (bx - ax) / (by - ay);
    for (int r = static_cast<int>(std::floor(y0)); r < kTile && r < y1; ++r) {
        const double ya = std::max(y0, static_cast<double>(r));
        const double yb = std::min(y1, static_cast<double>(r) + 1.0);
        if (!(yb > ya)) continue;
        double xa = ax + (ya - ay) * dxdy;
        double xb = ax + (yb - ay) * dxdy;
        const double dy = yb - ya;
        if (xa > xb) std::swap(xa, xb);
        // Walk the cells the piece crosses, splitting at column boundaries.
        const double span = xb - xa;
        double cursor = xa;
        while (true) {
            double cellD = -1.0, end = 0.0;
            int c = -1;
            if (cursor < 0.0) {
                end = std::min(xb, 0.0); // folds into column -1 at once
            } else if (cursor >= kTile + 1) {
                break;
            } else {
                cellD = std::floor(cursor);
                c = static_cast<int>(cellD);
                end = std::min(xb, cellD + 1.0);
            }
            const double part = span > 0.0 ? dy * (end - cursor) / span : dy;
            const double area = part * (cellD + 1.0 - 0.5 * (cursor + end));
            addCell(grid, r, c, sign * area, sign * part);
            if (end >= xb || span <= 0.0) break;
            cursor = end;
        }
    }
}

} // namespace

void AM_Context::fillPolygonByCoverage(const AM_Point* points, int count) {
    uint32_t* buffer = getPixels();
    if (!buffer || !points || count < 2) return;
    if (!paintColour) {
        AM_printMessage("PaintColour is NULL");
        setColour(&workingColour);
    }
    std::vector<float>& grid = scratch().grid;
    if (grid.size() < static_cast<std::size_t>(kTile) * kGridColumns)
        grid.resize(static_cast<std::size_t>(kTile) * kGridColumns);
    const double a255 = std::clamp(paintColour->getAlpha(), 0.0f, 1.0f) * 255.0;
    const double r = std::clamp(paintColour->getRed(), 0.0f, 1.0f);
    const double g = std::clamp(paintColour->getGreen(), 0.0f, 1.0f);
    const double b = std::clamp(paintColour->getBlue(), 0.0f, 1.0f);
    const int w = getWidth(), h = getHeight(), row = getRowLength();
    for (int tx = 0; tx < w; tx += kTile) {
        for (int ty = 0; ty < h; ty += kTile) {
            std::fill(grid.begin(), grid.end(), 0.0f);
            for (int i = 0; i < count; ++i) {
                const AM_Point& p = points[i];
                const AM_Point& q = points[(i + 1) % count];
                if (!finite(p.x) || !finite(p.y) || !finite(q.x) || !finite(q.y)) continue;
                accumulateEdge(grid.data(), p.x + originX - tx, p.y + originY - ty, q.x + originX - tx,
                               q.y + originY - ty);
            }
            for (int rr = 0; rr < kTile && ty + rr < h; ++rr) {
                const float* cells = grid.data() + static_cast<std::ptrdiff_t>(rr) * kGridColumns;
                double m = cells[0];
                uint32_t* out = buffer + static_cast<std::ptrdiff_t>(ty + rr) * row + tx;
                for (int c = 0; c < kTile && tx + c < w; ++c) {
                    m += cells[c + 1];
                    const double v = std::min(std::fabs(m * a255), 255.0);
                    if (v < 1.0) continue;
                    const uint32_t source = sourceWord(v, r, g, b);
                    const uint32_t result = sourceOver(out[c], 255 - (source >> 24), source);
                    out[c] = result;
                }
            }
        }
    }
}
