// An invisible control that embosses what its parent container has drawn so far: the alpha channel
// is a height field lit from the upper left, white laid over the sides facing the light and black
// over the others.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_BumpFilter : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "BumpFilter";
    static constexpr int kPropertyCount = 2;

    AM_View_BumpFilter(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 32.0f, 32.0f});
    ~AM_View_BumpFilter() override;
    const char* getTypeName() const override { return kTypeName; }

    virtual AM_Rect getAreaBounds() const;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    // In place, rows top to bottom and each row left to right: a pixel's neighbourhood includes
    // the pixels above and to its left as already changed.
    virtual void applyBump(AM_Context& context);
    int listProperties(AM_ViewProperty* out, int capacity) override;

    float highLight = 1.0f;
    float shade = 1.0f;
};
