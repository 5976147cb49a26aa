// The label's drawing: the short text (truncated or shortened once per text), wrapped long texts,
// line breaking, and the growth of a metaDisplay label towards the height its text needs.
#include "layout/AM_View_Label.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cmath>
#include <cstring>

namespace {

// Tall enough for any wrapped text (the context draws at most 2000 lines).
constexpr float kMeasureHeight = 1.0e6f;

// Bytes after which a line may end. splitLines treats the blank apart from the others: it is
// dropped at a line end, while a comma or hyphen stays with the word before it.
bool isLabelBreakAfter(char c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || c == ':' || c == ';' || c == '/' || c == '\\';
}

// The paragraphs of text between runs of CR and LF.
std::vector<std::string> labelParagraphs(const std::string& text) {
    // A run of CR and LF counts as one separator, so "a\r\n\r\nb" gives "a" and "b" with no empty
    // paragraph between. Breaks at the end add nothing, breaks at the very start give one empty
    // paragraph, and an empty text gives none.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = text.find_first_not_of("\r\n", end);
        if (start == std::string::npos) break;
    }
    return out;
}

// The start of the last character of text (never inside one).
std::size_t lastCharacterStart(const std::string& text) {
    std::size_t i = text.size();
    if (i == 0) return 0;
    --i;
    // UTF-8 continuation bytes have the form 10xxxxxx, so this steps back to the lead byte. In
    // "aé" (three bytes) it goes from index 2 to 1.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u)
        --i;
    return i;
}

} // namespace

void AM_View_Label::splitLines(AM_Context& context) {
    if (!lineBreaking || !lines.empty()) return;
    ++splitCount;
    const std::string source = stringText.empty() ? std::string(text) : stringText;
    // Widths depend on font and size, so both are set before anything is measured.
    context.setFont(font);
    context.setFontSize(fontSize);
    for (const std::string& paragraph : labelParagraphs(source)) {
        if (context.getTextWidthInUnits(paragraph) < bounds.width) {
            lines.push_back(paragraph);
            continue;
        }
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            // Takes the next piece up to a break character. "one two-three" gives "one", "two-"
            // and "three".
            std::size_t end = i;
            while (end < paragraph.size() && !isLabelBreakAfter(paragraph[end]))
                ++end;
            const bool blank = end < paragraph.size() && paragraph[end] == ' ';
            std::string piece = paragraph.substr(i, end - i + ((end < paragraph.size() && !blank) ? 1 : 0));
            // Steps over the break character, whether it was taken into the piece or is a blank.
            // At the end of the paragraph this passes its size and ends the loop.
            i = end + 1;
            const std::string joined = line + piece;
            // The check for an empty line lets a piece wider than the label stand on a line of its
            // own, unbroken.
            if (!line.empty() && !(context.getTextWidthInUnits(joined) < bounds.width)) {
                lines.push_back(line);
                line = piece;
            } else {
                line = joined;
            }
            // The blank is added after the width check, so it counts only when the next piece is
            // tried on the same line.
            if (blank) line += ' ';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    // Blanks that end a line were break points: they are dropped.
    for (std::string& l : lines)
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
}

// The result is kept in truncatedText and the shortened flag marks it as final. Later calls ignore
// maxWidth until the flag is cleared, as setTextTruncation does, so a change of width alone does
// not shorten the text anew.
const std::string& AM_View_Label::pickShortText(AM_Context& context, float maxWidth) {
    if (shortened) return truncatedText;
    if (textTruncation != kTruncateNone) {
        if (truncatedText.empty()) truncatedText = context.fitTextLeft(text, maxWidth);
    } else if (truncatedText.empty()) {
        truncatedText = text;
    }
    // Only a label with a parameter on port 0 gets the dots. Other text that is too wide keeps its
    // length here and is left to the clip in paint.
    if (portBound(0) && context.getTextWidth(truncatedText.c_str()) > maxWidth) {
        ++shortenCount;
        // "..." over the last three characters, moved left a character at a time until it fits.
        std::string head = truncatedText;
        // "Frequency" becomes "Freque...", then "Frequ..." and so on. The loop ends at the latest
        // with an empty head, so the shortest result is "..." even if that is still too wide.
        for (int k = 0; k < 3 && !head.empty(); ++k)
            head.resize(lastCharacterStart(head));
        std::string candidate = head + "...";
        while (!head.empty() && context.getTextWidth(candidate.c_str()) > maxWidth) {
            head.resize(lastCharacterStart(head));
            candidate = head + "...";
        }
        truncatedText = candidate;
    }
    shortened = true;
    return truncatedText;
}

void AM_View_Label::drawAligned(AM_Context& context, const char* line, const AM_Rect& rect) {
    if (verticalAlignment == kAlignTop) {
        context.drawText(line, rect, alignment, false);
    } else if (verticalAlignment == kAlignBottom) {
        // Bottom alignment draws into a strip of 1.25 font sizes at the lower edge: with size 12
        // in a rect at y 100 and 40 high, the strip is 15 high and starts at 125.
        const float h = fontSize * 1.25f;
        context.drawText(line, {rect.x, rect.y + rect.height - h, rect.width, h}, alignment, false);
    } else {
        context.drawText(line, rect, alignment, true);
    }
}

void AM_View_Label::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = getColour(0)) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    // The ink is set after the fill because both use the context's one current colour.
    if (AM_Colour* ink = getColour(1))
        context.setColour(ink);
    else
        context.setColourHex(0x000000FF);

    // The vertical offset moves only the text; background, fill and clip stay on the bounds.
    const AM_Rect textRect{bounds.x, bounds.y + verticalOffset, bounds.width, bounds.height};
    // The clip is half as tall again as the label, so a label 20 high may draw text down to 30.
    const AM_Rect clip{bounds.x, bounds.y, bounds.width, bounds.height * 1.5f};
    // The limit is scaled because pickShortText compares it with getTextWidth, whereas splitLines
    // compares getTextWidthInUnits with the unscaled bounds. Width 100 at scale 2 gives 180.
    const float maxWidth = 0.9f * bounds.width * context.getScale();
    context.pushClipRect();
    context.intersectClipRect(clip);
    // The wrapped line height is cut to a whole number: size 13 gives 19, not 19.5.
    const float wrapHeight = static_cast<float>(static_cast<int>(1.5f * fontSize));

    if (lineBreaking) {
        splitLines(context);
        AM_Rect at{textRect.x, textRect.y, textRect.width, lineHeight};
        for (const std::string& line : lines) {
            drawAligned(context, line.c_str(), at);
            at.y += lineHeight;
        }
    } else if (!usesLongBuffer()) {
        const std::string& shown = pickShortText(context, maxWidth);
        if (fitTextToRect)
            measuredHeight = context.drawTextWrapped(shown.c_str(),
                                                     {textRect.x, textRect.y, textRect.width, kMeasureHeight},
                                                     alignment, wrapHeight) +
                             10.0f;
        else
            drawAligned(context, shown.c_str(), textRect);
    } else {
        // Measured over the whole text; the clip keeps the drawing inside the label.
        const AM_Rect tall{textRect.x, textRect.y, textRect.width, kMeasureHeight};
        measuredHeight = context.drawTextWrapped(getLongText(), tall, alignment, wrapHeight) + 10.0f;
        // Painting is what starts the growth: a height that differs from the bounds puts the label
        // into the timer chain, and the wantsTimer check keeps repaints from asking again while it
        // is there.
        if (measuredHeight != bounds.height && !wantsTimer()) {
            setWantsTimer(true);
            if (viewMan) viewMan->requestTimerChainUpdate();
        }
    }
    context.popClipRect();
}

// Moves the height towards measuredHeight by at most kGrowStep per tick. From 50 to 90 it goes 66,
// 82, 90; a negative delta shrinks it the same way.
void AM_View_Label::timer() {
    const float delta = measuredHeight - bounds.height;
    // Only an information label grows to its text; any other leaves the chain at once.
    if (delta == 0.0f || !metaDisplay) {
        setWantsTimer(false);
        return;
    }
    float step = delta;
    // The rest fits into one step, so the full delta is applied below and the height lands exactly
    // on the target. The timer is switched off first, as no further tick is needed.
    if (std::fabs(delta) <= kGrowStep) {
        setWantsTimer(false);
        if (viewMan) viewMan->requestTimerChainUpdate();
    } else {
        step = delta > 0.0f ? kGrowStep : -kGrowStep;
    }
    AM_ViewControl* up = getParentControl();
    // The parent is invalidated before and after the change, so that both its old and its new area
    // are redrawn.
    if (up) up->invalidate();
    bounds.height += step;
    boundsChanged();
    if (up) {
        AM_Rect grown = up->getBounds();
        // The parent gets the same step as the label, which keeps the space below the label
        // unchanged.
        grown.height += step;
        up->setBounds(grown);
        up->boundsChanged();
        up->invalidate();
    }
    invalidate();
}
