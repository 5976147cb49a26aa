// The hover tip: a small box under a control with its parameter's name and value (with unit). It
// appears once the pointer has rested on one control for the delay, at once while a control is
// dragged, and follows the value as it moves. The view manager decides the subject and the text
// every tick and paints the box over the controls; this class keeps the state, the delay, the
// placement and the drawing. Editor thread only.
#pragma once

#include "foundation/AM_DropEffect.h" // AM_Rect

#include <string>

class AM_Context;

class AM_HoverTip {
public:
    static constexpr double kDelaySeconds = 0.6;
    static constexpr float kHeight = 18.0f, kPadding = 5.0f, kGap = 3.0f, kFontSize = 11.0f;

    // The pointer rests on subject (nullptr: none) at time now; a new subject restarts the delay.
    void setSubject(const void* subject, double now);
    const void* getSubject() const { return subject; }
    // The pointer has rested on the subject for the delay.
    bool due(double now) const { return subject && now >= since + kDelaySeconds; }
    // Shows text in box; true when either differs from what was shown.
    bool show(const std::string& text, const AM_Rect& box);
    // Hides the tip; true when it was shown.
    bool hide();
    bool isShown() const { return shown; }
    const std::string& getText() const { return text; }
    const AM_Rect& getBox() const { return box; }

    // A box of width under the anchor, centred on it, kept inside area; above the anchor when there
    // is no room below.
    static AM_Rect place(const AM_Rect& anchor, float width, const AM_Rect& area);
    void paint(AM_Context& context) const;

private:
    const void* subject = nullptr;
    double since = 0.0;
    bool shown = false;
    std::string text;
    AM_Rect box;
};
