// The layout editor's rectangle geometry: alignment codes and the eight resize handles.
#include "foundation/AM_DropEffect.h"

namespace {

// Handles one axis, so alignTo can use it for both. Rule 1 puts the rectangle just before the
// target, 2 makes the starts flush, 3 centres it, 4 makes the ends flush and 5 puts it just after;
// any other rule keeps start.
float alignedStart(float start, float size, float targetStart, float targetSize, int rule) {
    switch (rule) {
    case 1:
        return targetStart - size;
    case 2:
        return targetStart;
    case 3:
        return targetStart + (targetSize - size) / 2.0f;
    case 4:
        return targetStart + targetSize - size;
    case 5:
        return targetStart + targetSize;
    default:
        return start;
    }
}

bool inBand(float v, float low, float high) {
    return v >= low && v <= high;
}

} // namespace

// One code packs two rules in base 6: code 15 gives 15 / 6 = 2 for x (left edges flush) and 15 % 6
// = 3 for y (centred).
void AM_Rect::alignTo(const AM_Rect& target, int code) {
    x = alignedStart(x, width, target.x, target.width, code / 6);
    y = alignedStart(y, height, target.y, target.height, code % 6);
}

int AM_Rect::findResizeHandle(float px, float py) const {
    const float s = width > 14.0f && height > 14.0f ? 7.0f : 5.0f;
    const float h = s == 7.0f ? 3.0f : 2.0f;
    if (inBand(px, x + s, x + width - s) && inBand(py, y + s, y + height - s)) return -1;
    const bool left = inBand(px, x, x + s), right = inBand(px, x + width - s, x + width);
    const bool centre = inBand(px, x + width / 2.0f - h, x + width / 2.0f - h + s);
    const bool top = inBand(py, y, y + s), bottom = inBand(py, y + height - s, y + height);
    const bool middle = inBand(py, y + height / 2.0f - h, y + height / 2.0f - h + s);
    // On small rectangles the bands overlap, so test order decides: edge midpoints win over
    // corners.
    if (centre && bottom) return 5;
    if (right && middle) return 3;
    if (left && middle) return 7;
    if (centre && top) return 1;
    if (left && top) return 0;
    if (right && top) return 2;
    if (left && bottom) return 6;
    if (right && bottom) return 4;
    return -1;
}
