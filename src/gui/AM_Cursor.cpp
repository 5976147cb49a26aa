// Named mouse cursors: the system kinds by name, cursors made from a graphic with a hotspot, and the
// record changes (reset, resize) with their effective size.
#include "gui/AM_Cursor.h"

#include "graphics/AM_Graphic.h"

namespace {

// The index is the kind number, so the order must stay in step with the cases in hasSystemHandle:
// 4 is "NotAllowed", 7 is "PointingHand".
constexpr const char* kKindNames[AM_Cursor::kSystemKinds] = {
    "Arrow",        "DragMove",     "DragCopy",  "DragLink",       "NotAllowed", "ResizeLeftRight",
    "ResizeUpDown", "PointingHand", "Crosshair", "ContextualMenu", "ClosedHand", "OpenHand"};

} // namespace

const char* AM_Cursor::systemKindName(int32_t kind) {
    return kind >= 0 && kind < kSystemKinds ? kKindNames[kind] : "";
}

std::unique_ptr<AM_Cursor> AM_Cursor::createSystem(int32_t kind) {
    if (kind < 0 || kind >= kSystemKinds) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<AM_Cursor> cursor(new AM_Cursor());
    // "System.Arrow" is the name the editor treats as "no special cursor".
    cursor->record.name = std::string("System.") + kKindNames[kind];
    cursor->record.systemKind = kind;
    return cursor;
}

std::unique_ptr<AM_Cursor> AM_Cursor::createFromGraphic(const char* name, AM_Graphic* graphic, float hotspotX,
                                                        float hotspotY, float width, float height) {
    std::unique_ptr<AM_Cursor> cursor(new AM_Cursor());
    Record& r = cursor->record;
    r.name = name ? name : "";
    r.graphic = graphic;
    r.hotspotX = hotspotX, r.hotspotY = hotspotY;
    r.customSize = width > 0.0f || height > 0.0f;
    // Both values are taken as given once either is above 0: width 32 with height 0 gives an
    // effective size of 32 by 0, not the graphic's height.
    if (r.customSize) r.width = width, r.height = height;
    return cursor;
}

void AM_Cursor::reset(Record replacement) {
    record = std::move(replacement);
    // Counts even when the new record equals the old one; the factories fill the record directly,
    // so a new cursor starts at 0.
    ++revision;
}

void AM_Cursor::resize(float width, float height, bool custom) {
    // Kinds such as 1 (DragMove) pass without a graphic, because they have no native cursor.
    if (!record.graphic && hasSystemHandle()) return;
    // Working on a copy keeps the name, graphic, hotspot and kind, which reset would otherwise
    // replace.
    Record next = record;
    next.customSize = custom;
    next.width = custom ? width : 0.0f, next.height = custom ? height : 0.0f;
    reset(std::move(next));
}

float AM_Cursor::getEffectiveWidth() const {
    if (record.customSize) return record.width;
    return record.graphic ? record.graphic->getWidth() : 0.0f;
}

float AM_Cursor::getEffectiveHeight() const {
    if (record.customSize) return record.height;
    return record.graphic ? record.graphic->getHeight() : 0.0f;
}

bool AM_Cursor::hasSystemHandle() const {
    switch (record.systemKind) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return true;
    // Also takes kNotSystem, the kind createFromGraphic leaves in place.
    default:
        return false;
    }
}
