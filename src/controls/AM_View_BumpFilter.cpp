// The bump filter: lights the parent's pixels as a relief whose height is their alpha, each normal taken
// from the triangles of the 3 x 3 neighbourhood, and blends white or black over them.
#include "controls/AM_View_BumpFilter.h"

#include "controls/AM_ViewFilterSupport.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Embosses the parent's offscreen pixels just before this control paints itself. applyBump reads
// alpha as a height, sums the unit normals of the eight triangles around a pixel and takes the
// cosine between that sum and a fixed light. A cosine of zero or more lays white over the pixel
// through bumpOver, a negative one black, each scaled by its own property. Pixels are rewritten in
// the buffer being read, so the scan order shapes the result.
struct BumpVec {
    double x, y, z;
};

BumpVec bumpSub(const BumpVec& a, const BumpVec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

BumpVec bumpCross(const BumpVec& a, const BumpVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The eight triangles around the centre of the 3 x 3 neighbourhood, corners numbered row by row.
constexpr int kBumpTriangles[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                                      {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};

// Source-over for premultiplied channels: white adds a to each channel, black to alpha alone. With
// c = 200 and a = 51, (200 * 204 + 127) >> 8 is 159, so white gives 210 and black 159. For a from
// 0 to 255 the sum stays within 255.
uint32_t bumpOver(uint32_t pixel, int a, bool white) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = static_cast<int>((pixel >> shift) & 0xFFu);
        int v = (c * (255 - a) + 127) >> 8;
        if (white || shift == 24) v += a;
        out |= static_cast<uint32_t>(v & 0xFF) << shift;
    }
    return out;
}

} // namespace

AM_View_BumpFilter::AM_View_BumpFilter(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateFilter, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                            false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_BumpFilter>);
}

AM_View_BumpFilter::~AM_View_BumpFilter() = default;

AM_Rect AM_View_BumpFilter::getAreaBounds() const {
    return AM_ViewFilter::parentArea(*this);
}

void AM_View_BumpFilter::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                                   bool withSiblings) {
    // The filter works on the parent's offscreen, not on the context passed in, and must come
    // before the base call so that this pass leaves the control's own drawing alone.
    if (AM_ViewFilter::shouldRun(*this, getAreaBounds(), dirty))
        if (AM_Context* target = AM_ViewFilter::parentOffscreen(*this)) applyBump(*target);
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, withSiblings);
}

void AM_View_BumpFilter::applyBump(AM_Context& context) {
    AM_ViewFilter::Pixels px(context);
    if (!px.data) {
        AM_printMessage("Bump on NULL");
        return;
    }
    AM_printMessage("start bump");
    const double inv = 1.0 / std::sqrt(2.0);
    const BumpVec light{-inv, -inv, 0.0};
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            BumpVec p[9];
            for (int k = 0; k < 9; ++k) {
                const int dx = k % 3 - 1, dy = k / 3 - 1;
                p[k] = {static_cast<double>(dx), static_cast<double>(dy),
                        (px.at(x + dx, y + dy) >> 24) / 255.0};
            }
            BumpVec sum{0.0, 0.0, 0.0};
            for (const auto& t : kBumpTriangles) {
                // The corner order in the table gives each cross product a z of 1, so flat alpha
                // yields (0, 0, 1); a triangle listed the other way round would cancel its
                // neighbours.
                const BumpVec n = bumpCross(bumpSub(p[t[1]], p[t[2]]), bumpSub(p[t[0]], p[t[1]]));
                const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                if (len > 0.0) sum = {sum.x + n.x / len, sum.y + n.y / len, sum.z + n.z / len};
            }
            const double len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
            // The light has no z part, so flat areas give 0. Where the left column reads alpha 0
            // and the other two 255, d is about 0.27, and highLight 1 makes a = 69.
            const double d = len > 0.0 ? (sum.x * light.x + sum.y * light.y + sum.z * light.z) / len : 0.0;
            uint32_t& pixel = px.ref(x, y);
            if (d >= 0.0) {
                const int a = static_cast<int>(std::min(d * highLight, 1.0) * 255.0);
                pixel = bumpOver(pixel, a, true);
            } else {
                const int a = static_cast<int>(std::min(-d * shade, 1.0) * 255.0);
                pixel = bumpOver(pixel, a, false);
            }
        }
    }
    AM_printMessage("finish bump");
}

int AM_View_BumpFilter::listProperties(AM_ViewProperty* out, int capacity) {
    if (!out || capacity < kPropertyCount) return 0;
    out[0] = AM_ViewProperty::makeFloat("highLight", &highLight, 0.0f, 10.0f, 0.5f, 0.01f);
    out[1] = AM_ViewProperty::makeFloat("shade", &shade, 0.0f, 10.0f, 0.5f, 0.01f);
    return kPropertyCount;
}
