// The hover tip's state and drawing: its subject and text, showing and hiding, its placement under
// the anchor within the window, and its paint.
#include "gui/AM_HoverTip.h"

#include "graphics/AM_Context.h"

#include <algorithm>

// Remembers when the pointer came to rest on a subject, which repeated calls with the same subject
// don't restart, and keeps the text and box that paint draws until hide is called.
void AM_HoverTip::setSubject(const void* s, double now) {
    if (s == subject) return;
    subject = s;
    since = now;
}

bool AM_HoverTip::show(const std::string& t, const AM_Rect& b) {
    const bool changed =
        !shown || t != text || b.x != box.x || b.y != box.y || b.width != box.width || b.height != box.height;
    shown = true;
    text = t;
    box = b;
    return changed;
}

bool AM_HoverTip::hide() {
    const bool was = shown;
    shown = false;
    return was;
}

AM_Rect AM_HoverTip::place(const AM_Rect& anchor, float width, const AM_Rect& area) {
    // Cutting the width to the area first keeps the upper bound of the clamp below from falling
    // under its lower bound, which std::clamp doesn't allow.
    width = std::min(width, area.width);
    float x = anchor.x + (anchor.width - width) * 0.5f;
    x = std::clamp(x, area.x, area.x + area.width - width);
    float y = anchor.y + anchor.height + kGap;
    // With an area from 0 to 100 and an anchor at 80, 15 high, the box would span 98 to 116, so it
    // moves up to 80 - 3 - 18 = 59.
    if (y + kHeight > area.y + area.height) y = anchor.y - kGap - kHeight;
    // The max covers an area lower than the box, which then starts at the area's top.
    y = std::clamp(y, area.y, std::max(area.y, area.y + area.height - kHeight));
    return {x, y, width, kHeight};
}

void AM_HoverTip::paint(AM_Context& context) const {
    if (!shown) return;
    context.setColourHex(0x1c1f24f0u);
    context.fillRect(box);
    context.setColourHex(0x8a93a0ffu);
    context.strokeRect(box, 1.0f);
    context.setFont(nullptr);
    context.setFontSize(kFontSize);
    context.setColourHex(0xf2f4f7ffu);
    const AM_Rect inner{box.x + kPadding, box.y, box.width - 2.0f * kPadding, box.height};
    context.drawText(text.c_str(), inner, 1, true);
}
