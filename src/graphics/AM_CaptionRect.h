// A rounded rectangle with a caption band: slot 1 fills the band down to the caption height,
// slot 0 the body below it, slot 2 strokes the border and, when set, slot 3 strokes its right and
// bottom half (split at the middle of the bottom-left and top-right corners). Opacity is not
// applied.
#pragma once

#include "graphics/AM_RoundRect.h"

class AM_CaptionRect : public AM_RoundRect {
public:
    static constexpr int kCaption = 2;

    // Named "Captioned Rect n".
    AM_CaptionRect(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "captioned rect"; }
    int getColourCount() const override { return 4; }
    int getParamCount() override { return 3; }
    // "border", "radius", "caption"; "none" otherwise.
    const char* getParamName(int i) override;
    // caption: +1 per step within 5..100.
    void nudgeParam(int i, float delta) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void writeGraphicLines(std::FILE* stream) override;

    // first replaces the body colour (slot 0), second the caption band (slot 1).
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;
    using AM_Shape::drawFrame;

    float caption = 12.0f;

private:
    void drawRounded(AM_Context& context, const AM_Rect& rect, float r, float b, AM_Colour* body,
                     AM_Colour* band);
    void drawSquare(AM_Context& context, const AM_Rect& rect, float b, AM_Colour* body, AM_Colour* band);
    // The top and left sides in the current colour, the bottom and right ones in second.
    static void strokeSplitBorder(AM_Context& context, const AM_Rect& edge, float b, AM_Colour* second);
};
