// The window's cursors: the system cursor table by type and name, cursor records made from a
// graphic with a clamped hotspot, resizing, and the cursor picture drawn for the backend.
#include "platform/AM_WindowCursor.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "platform/x11/AM_X11Cursors.h"

#include <X11/cursorfont.h>
#include <algorithm>
#include <cmath>

namespace {

// Builds cursor records and hands out the picture a native cursor is made from. A graphic is drawn
// once into an off-screen context, and its pixels are kept in the record beside the graphic
// pointer. System types only copy a name and a glyph number from the table. Each change of cursor
// builds a complete new record and swaps it in through reset, which destroys the old one.
// pictureFor reads a record without changing it and goes back to the graphic when the stored
// picture is too big.
struct SystemCursor {
    const char* name;
    int32_t shape; // -1: no platform cursor
};

// The platform's nearest cursors; the drag and hand-grab cursors have none of their own.
constexpr SystemCursor kSystemCursors[AM_WindowCursor::kSystemTypes] = {
    {"Arrow", XC_left_ptr},
    {"DragMove", -1},
    {"DragCopy", -1},
    {"DragLink", -1},
    {"NotAllowed", XC_X_cursor},
    {"ResizeLeftRight", XC_sb_h_double_arrow},
    {"ResizeUpDown", XC_sb_v_double_arrow},
    {"PointingHand", XC_hand2},
    {"Crosshair", XC_crosshair},
    {"ContextualMenu", -1},
    {"ClosedHand", -1},
    {"OpenHand", -1},
};

// Fills in name, graphic and hotspot before the early returns, so a record without pixels can
// still be rebuilt by resize. The floored hotspot may lie outside the picture here (-0.5 becomes
// -1) and is clamped only in pictureFor.
std::unique_ptr<AM_WindowCursorRecord> recordFromGraphic(const std::string& name, AM_Graphic* graphic,
                                                         float hx, float hy,
                                                         std::optional<std::pair<float, float>> size) {
    auto r = std::make_unique<AM_WindowCursorRecord>();
    r->graphic = graphic, r->name = name;
    r->hotspotX = std::floor(hx), r->hotspotY = std::floor(hy);
    if (size) r->hasSize = true, r->width = size->first, r->height = size->second;
    if (!graphic) return r;
    const float w = size ? size->first : graphic->getWidth();
    const float h = size ? size->second : graphic->getHeight();
    const int pw = static_cast<int>(std::lround(w)), ph = static_cast<int>(std::lround(h));
    // Sides are checked after rounding: 1024.4 gives 1024 and passes, 1024.5 gives 1025 and leaves
    // the record without pixels, so hasNative is false.
    if (pw <= 0 || ph <= 0 || pw > AM_WindowCursor::kMaxSide || ph > AM_WindowCursor::kMaxSide) return r;
    AM_AGG_Context context(pw, ph);
    // Drawn as controls draw it (first frame), so that every kind of graphic yields its picture.
    graphic->draw(context, AM_Rect{0.0f, 0.0f, w, h}, 0.0f);
    // The context is local, so its pixels must be copied before it goes. The pixel sizes are set
    // only together with the pixels.
    if (const uint32_t* p = context.getPixels()) {
        r->pixels.assign(p, p + static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph));
        r->pixelWidth = pw, r->pixelHeight = ph;
    }
    return r;
}

// Cuts the fraction and keeps the result in 0..side-1: with side 32, 40 becomes 31 and -1 becomes
// 0. The inner max keeps the upper bound from falling below the lower one, which std::clamp
// requires.
int32_t windowCursorClampHotspot(float value, int32_t side) {
    return std::clamp(static_cast<int32_t>(value), 0, std::max(side - 1, 0));
}

} // namespace

// The backend gets the record's address while the members still exist, as they are destroyed only
// after this body.
AM_WindowCursorRecord::~AM_WindowCursorRecord() {
    AM_X11::forgetCursor(this);
}

AM_WindowCursor::~AM_WindowCursor() = default;

// Returns an empty string, not null, for a type out of range, because createSystem assigns the
// result to a std::string.
const char* AM_WindowCursor::systemName(int32_t type) {
    return type >= 0 && type < kSystemTypes ? kSystemCursors[type].name : "";
}

void AM_WindowCursor::createFromGraphic(const std::string& name, AM_Graphic* graphic, float hotspotX,
                                        float hotspotY, std::optional<std::pair<float, float>> size) {
    reset(recordFromGraphic(name, graphic, hotspotX, hotspotY, size));
}

void AM_WindowCursor::createSystem(int32_t type) {
    auto r = std::make_unique<AM_WindowCursorRecord>();
    r->name = systemName(type);
    // A type out of range keeps both fields at -1. "DragMove" gets systemType 1 but shape -1, so
    // hasNative is false for it too.
    if (type >= 0 && type < kSystemTypes) r->systemType = type, r->systemShape = kSystemCursors[type].shape;
    reset(std::move(r));
}

void AM_WindowCursor::resize(float width, float height) {
    // A system cursor with a glyph is left alone: it has no graphic to draw at another size.
    if (!record || (record->graphic == nullptr && record->hasNative())) return;
    // The new record is complete before reset destroys the old one, whose name is passed by
    // reference. The hotspot keeps its pixel position and does not scale with the size.
    reset(recordFromGraphic(record->name, record->graphic, record->hotspotX, record->hotspotY,
                            std::make_pair(width, height)));
}

// Destroys the previous record, so a pointer taken from getRecord earlier is no longer valid after
// this.
void AM_WindowCursor::reset(std::unique_ptr<AM_WindowCursorRecord> r) {
    record = std::move(r);
}

AM_WindowCursorPicture AM_WindowCursor::pictureFor(const AM_WindowCursorRecord& record, int32_t maxWidth,
                                                   int32_t maxHeight) {
    AM_WindowCursorPicture picture;
    if (record.pixels.empty() || record.pixelWidth <= 0 || record.pixelHeight <= 0) return picture;
    const int32_t w = record.pixelWidth, h = record.pixelHeight;
    // The tighter limit wins: 64x32 into 32x32 gives 0.5 from the width, so the result is 32x16.
    double factor = 1.0;
    if (maxWidth > 0 && w > maxWidth) factor = std::min(factor, static_cast<double>(maxWidth) / w);
    if (maxHeight > 0 && h > maxHeight) factor = std::min(factor, static_cast<double>(maxHeight) / h);
    // Without a graphic there is nothing to draw again, so the stored picture goes out whole even
    // when it exceeds the limits.
    if (factor >= 1.0 || !record.graphic) {
        picture.pixels = record.pixels;
        picture.width = w, picture.height = h;
        picture.hotspotX = windowCursorClampHotspot(record.hotspotX, w);
        picture.hotspotY = windowCursorClampHotspot(record.hotspotY, h);
        return picture;
    }
    // The server refuses a cursor above its best size: the same picture, smaller.
    const int32_t sw = std::max(1, static_cast<int32_t>(w * factor));
    // Cutting the fraction keeps the side within its limit, and the minimum of 1 saves thin
    // pictures: 200x1 at factor 0.5 becomes 100x1, not 100x0.
    const int32_t sh = std::max(1, static_cast<int32_t>(h * factor));
    AM_AGG_Context context(sw, sh);
    record.graphic->draw(context, AM_Rect{0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh)}, 0.0f);
    const uint32_t* p = context.getPixels();
    if (!p) return picture;
    picture.pixels.assign(p, p + static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    picture.width = sw, picture.height = sh;
    picture.hotspotX = windowCursorClampHotspot(static_cast<float>(record.hotspotX * factor), sw);
    picture.hotspotY = windowCursorClampHotspot(static_cast<float>(record.hotspotY * factor), sh);
    return picture;
}
