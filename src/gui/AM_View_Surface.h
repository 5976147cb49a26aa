// A small control inside a pane that tells the pane's drawing how to composite the siblings after
// it: by switching the blend mode (compositing 0), through a buffer of its own that is composited
// with its blend mode (1), or live on the screen after the pane's buffer is flushed (2). Its drawing
// bounds are its parent's.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"
#include "guibase/AM_ViewProperty.h"

class AM_View_Surface : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Surface";
    enum Compositing : int32_t { kSwitchBlendMode = 0, kOffscreenBuffer = 1, kLiveDrawing = 2 };
    static constexpr int kPropertyCount = 3;

    AM_View_Surface(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 32.0f, 32.0f});
    ~AM_View_Surface() override;
    const char* getTypeName() const override { return kTypeName; }

    // A buffer the size of the parent with its origin at minus the parent's position; without a
    // parent only the log line.
    virtual void addOffScreenContext();

    const AM_Rect& getBounds() const override;
    void paint(AM_Context& context) override;
    AM_Context* getOffScreenContext() override { return offscreen; }
    void boundsChanged() override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    int32_t compositing = kSwitchBlendMode;
    int32_t blendMode = 0;
    bool cacheValid = false;
    bool keepCached = true;

private:
    AM_Context* offscreen = nullptr;
};
