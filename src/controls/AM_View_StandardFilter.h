// An invisible control that post-processes what its parent container has drawn so far: brightness
// and contrast, gamma, a Gaussian blur, noise, hue/saturation/value, a coloured overlay in its own
// blend mode and a fade. Siblings after it are drawn on top of the result.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_StandardFilter : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "StandardFilter";
    static constexpr int kColourOverlay = 0;
    static constexpr int kPropertyCount = 10;

    AM_View_StandardFilter(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 32.0f, 32.0f});
    ~AM_View_StandardFilter() override;
    const char* getTypeName() const override { return kTypeName; }

    // The parent's bounds; its own without a parent.
    virtual AM_Rect getAreaBounds() const;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // Runs the filter on the context's pixels.
    void applyTo(AM_Context& context);

    float brightness = 0.0f;
    float contrast = 0.0f;
    float gamma = 1.0f;
    float noise = 0.0f;
    float gauss = 1.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    float alpha = 1.0f;
    int32_t colourBlendMode = 4; // overlay
};
