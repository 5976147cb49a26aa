// An invisible control that replaces the colours its parent container has drawn so far by fractal
// Perlin noise, keeping each pixel's alpha: grey, or through the "NoiseGradient" colour.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_PNoise : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "PNoise";
    static constexpr int kColourGradient = 0;
    static constexpr int kPropertyCount = 6;

    AM_View_PNoise(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 32.0f, 32.0f});
    ~AM_View_PNoise() override;
    const char* getTypeName() const override { return kTypeName; }

    // The parent's bounds while "ParentBounds" is on and there is a parent, else its own.
    virtual AM_Rect getAreaBounds() const;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    int32_t octaves = 8;
    float alpha = 2.0f;
    bool parentBounds = true;
    float beta = 2.0f;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
};
