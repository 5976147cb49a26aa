#include "gui/AM_Cursor.h"

namespace {

constexpr const char* kKindNames[AM_Cursor::kSystemKinds] = {
    "Arrow",           "DragMove",     "DragCopy",    "DragLink",  "NotAllowed",     "ResizeLeftRight",
    "ResizeUpDown",    "PointingHand", "Crosshair",   "ContextualMenu", "ClosedHand", "OpenHand"};

} // namespace

const char* AM_Cursor::systemKindName(int32_t kind) {
    return kind >= 0 && kind < kSystemKinds ? kKindNames[kind] : "";
}

std::unique_ptr<AM_Cursor> AM_Cursor::createSystem(int32_t kind) {
    if (kind < 0 || kind >= kSystemKinds) return nullptr;
    std::unique_ptr<AM_Cursor> cursor(new AM_Cursor());
    // "System.Arrow" is the name the editor treats as "no special cursor".
    cursor->name_ = std::string("System.") + kKindNames[kind];
    cursor->systemKind = kind;
    return cursor;
}

std::unique_ptr<AM_Cursor> AM_Cursor::createFromGraphic(const char* name, AM_Graphic* graphic, float hotspotX,
                                                        float hotspotY, float width, float height) {
    std::unique_ptr<AM_Cursor> cursor(new AM_Cursor());
    cursor->name_ = name ? name : "";
    cursor->graphic = graphic;
    cursor->hotspotX = hotspotX;
    cursor->hotspotY = hotspotY;
    cursor->width = width;
    cursor->height = height;
    return cursor;
}

bool AM_Cursor::hasSystemHandle() const {
    switch (systemKind) {
    case 0: case 4: case 5: case 6: case 7: case 8: return true;
    default: return false;
    }
}
