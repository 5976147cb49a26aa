// An invisible control that gives what its parent container has drawn so far a drop shadow, and
// optionally a highlight and a shade along the edges that face towards or away from its angle.
// It keeps a one-byte-per-pixel mask between paints and replaces it only when the size changes.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_Shadow : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Shadow";
    static constexpr int kColourHighlight = 0;
    static constexpr int kPropertyCount = 10;

    AM_View_Shadow(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 32.0f, 32.0f});
    ~AM_View_Shadow() override;
    AM_View_Shadow(const AM_View_Shadow&) = delete;
    AM_View_Shadow& operator=(const AM_View_Shadow&) = delete;
    const char* getTypeName() const override { return kTypeName; }

    // The parent's bounds while "ParentBounds" is on and there is a parent, else its own.
    virtual AM_Rect getAreaBounds() const;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    // The mask from the context's alpha, smeared along the direction (a fraction of a turn).
    virtual void buildReliefMask(AM_Context& context, float direction);
    // Four one-pole passes (rows both ways, then columns both ways), each output times gain.
    virtual void blurMask(float coefficient, float gain);
    virtual void paintShadow(AM_Context& context);
    int listProperties(AM_ViewProperty* out, int capacity) override;

    const uint8_t* getMask() const { return mask; }
    int getMaskWidth() const { return maskWidth; }
    int getMaskHeight() const { return maskHeight; }

    float angle = 45.0f;
    float distance = 3.0f;
    float blur = 0.5f;
    float alpha = 0.8f;
    bool inside = false; // listed and written; it changes no pixel
    bool parentBounds = true;
    float highLight = 0.0f;
    float shade = 0.0f;
    float depth = 0.0f;
    float softness = 0.0f;

private:
    void smearLine(uint8_t* start, int count, int stride, float c1, float c2);

    uint8_t* mask = nullptr; // tracked
    int maskWidth = 0, maskHeight = 0;
};
