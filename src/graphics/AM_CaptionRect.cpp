// The rounded rectangle with a caption band: its parameters and script lines, and the drawing of
// body, band and border, rounded or square, with the border split in two halves when asked.
#include "graphics/AM_CaptionRect.h"

#include "foundation/AM_STD_Print.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"

#include <algorithm>
#include <cstring>

// Draws a panel whose caption band lies above its body, and keeps the band's height as an extra
// parameter next to those of the rounded rectangle. drawFrame gets the radius and border width,
// then passes to the rounded or the square form. Both fill band and body up to a common line and
// stroke the border last, over the edges of the fills. A null colour leaves out its part; without
// colours[2] there is no border, whatever colours[3] holds. When both are set, the border is split
// between bottom left and top right.
AM_CaptionRect::AM_CaptionRect(AM_IViewMan* owner, int32_t theme) : AM_RoundRect(owner, theme) {
    char text[40];
    AM_STD::sprintv(text, "%s %d", "Captioned Rect", instanceNumber);
    setName(text);
}

const char* AM_CaptionRect::getParamName(int i) {
    return i == kCaption ? "caption" : AM_RoundRect::getParamName(i);
}

// The range 5 to 100 is applied to nudged values here; readProperty does not apply it, so the
// drawing methods bound the caption against the rectangle themselves.
void AM_CaptionRect::nudgeParam(int i, float delta) {
    if (i != kCaption) {
        AM_RoundRect::nudgeParam(i, delta);
        return;
    }
    caption = std::clamp(caption + delta, 5.0f, 100.0f);
    publishOwnReadout("RRParam", "caption", caption);
}

// The base class sees every property first, the caption included. The name must stay the one
// writeGraphicLines writes.
void AM_CaptionRect::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_RoundRect::readProperty(propertyName, id, value);
    if (propertyName && std::strcmp(propertyName, "caption") == 0) scanValue(value, caption);
}

void AM_CaptionRect::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    AM_RoundRect::writeGraphicLines(stream);
    writeValueLine(stream, "caption", 0, caption);
}

// first and second replace the body and band colours only; the border colours always come from the
// graphic.
void AM_CaptionRect::drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float,
                               AM_Colour* first, AM_Colour* second) {
    float r = 0.0f, b = 0.0f;
    cornerAndBorder(rect, r, b);
    AM_Colour* body = first ? first : colours[0];
    AM_Colour* band = second ? second : colours[1];
    if (AM_truncClamped(r, 0, 1) != 0)
        drawRounded(context, rect, r, b, body, band);
    else
        drawSquare(context, rect, b, body, band);
}

void AM_CaptionRect::drawRounded(AM_Context& context, const AM_Rect& rect, float r, float b, AM_Colour* body,
                                 AM_Colour* band) {
    // The outline is the border's centre line, so a stroke of width b stays inside rect: r = 10
    // and b = 4 give a radius of 8 on a rectangle inset by 2.
    const float rr = r - b / 2.0f;
    const AM_Rect inset = {rect.x + b / 2.0f, rect.y + b / 2.0f, rect.width - b, rect.height - b};
    AM_Point outline[kAM_RoundRectOutlineMax];
    const int n = AM_makeRoundRectOutline(outline, inset, rr);
    if (n == 4) {
        // The corner form runs down the left side first; the halves below need top, then bottom.
        std::swap(outline[1], outline[3]);
    }
    // Points per corner. The first 2k form the top of the outline, the rest the bottom.
    const int k = n / 4;
    if (body || band) {
        // Distance from the end of the top arcs to the dividing line. The arcs already use rr of
        // the caption: caption 20, rr 8 and height 60 give 12. It is at least 1, even for a
        // caption smaller than the radius.
        const float A = std::max(1.0f, std::min(rect.height - rr, caption - rr));
        AM_Point part[kAM_RoundRectOutlineMax + 2];
        const AM_Point lineRight = {outline[2 * k - 1].x, outline[2 * k - 1].y + A};
        const AM_Point lineLeft = {outline[0].x, outline[0].y + A};
        if (band) {
            std::copy(outline, outline + 2 * k, part);
            part[2 * k] = lineRight;
            part[2 * k + 1] = lineLeft;
            context.setColour(band);
            context.fillPolygon(part, 2 * k + 2, nullptr);
        }
        if (body) {
            part[0] = lineLeft;
            part[1] = lineRight;
            std::copy(outline + 2 * k, outline + n, part + 2);
            context.setColour(body);
            context.fillPolygon(part, 2 * k + 2, nullptr);
        }
    }
    AM_Colour* first = colours[2];
    if (!first) return;
    context.setColour(first);
    AM_Colour* second = colours[3];
    if (!second) {
        context.strokePolyline(outline, n, b, true);
        return;
    }
    if (n == 4) {
        // Four corners have no arcs to split: the two halves of a square border.
        strokeSplitBorder(context, inset, b, second);
        return;
    }
    // Start at the middle of the bottom-left arc: its second half goes in front.
    const int half = k / 2;
    // Holds n + half points. With k = 8 and n = 32, half is 4: the first stroke takes points 0 to
    // 16, the second 16 to 32. They share point 16, in the top-right arc, and point 32 repeats
    // point 0, so the ring closes.
    AM_Point turned[kAM_RoundRectOutlineMax + 32];
    std::copy(outline + n - half, outline + n, turned);
    std::copy(outline, outline + n, turned + half);
    context.strokePolyline(turned, 2 * k + 1, b, false);
    context.setColour(second);
    context.strokePolyline(turned + 2 * k, 2 * k + 1, b, false);
}

void AM_CaptionRect::drawSquare(AM_Context& context, const AM_Rect& rect, float b, AM_Colour* body,
                                AM_Colour* band) {
    const AM_Rect inner = {rect.x + b, rect.y + b, rect.width - 2.0f * b, rect.height - 2.0f * b};
    // The band gets at most the inner height. With caption 20 and inner height 12 it takes all 12
    // and the body is skipped.
    const float D = std::min(caption, inner.height);
    if (band) {
        context.setColour(band);
        context.fillRect({inner.x, inner.y, inner.width, D});
    }
    if (body && inner.height - D > 0.0f) {
        context.setColour(body);
        context.fillRect({inner.x, inner.y + D, inner.width, inner.height - D});
    }
    AM_Colour* first = colours[2];
    if (!first) return;
    const AM_Rect edge = {rect.x + b / 2.0f, rect.y + b / 2.0f, rect.width - b, rect.height - b};
    context.setColour(first);
    AM_Colour* second = colours[3];
    if (!second) {
        context.strokeRect(edge, b);
        return;
    }
    strokeSplitBorder(context, edge, b, second);
}

// Expects the first border colour to be selected already and leaves the second one selected. Both
// lines run from bottom left to top right, so they meet at those corners.
void AM_CaptionRect::strokeSplitBorder(AM_Context& context, const AM_Rect& edge, float b, AM_Colour* second) {
    const AM_Point bottomLeft = {edge.x, edge.y + edge.height}, topLeft = {edge.x, edge.y};
    const AM_Point topRight = {edge.x + edge.width, edge.y},
                   bottomRight = {edge.x + edge.width, edge.y + edge.height};
    const AM_Point upper[3] = {bottomLeft, topLeft, topRight};
    const AM_Point lower[3] = {bottomLeft, bottomRight, topRight};
    context.strokePolyline(upper, 3, b, false);
    context.setColour(second);
    context.strokePolyline(lower, 3, b, false);
}
