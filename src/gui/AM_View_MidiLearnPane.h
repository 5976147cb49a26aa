// The MIDI-learn overlay: a pane placed over the whole editor in Z layer 30 and shown while MIDI
// learn is on. It dims what lies below with its "Background" colour, marks every learnable
// control, and turns clicks into learn commands for the parameters behind the clicked control
// (click: learn, double click: unlearn). Layer selectors that allow it and racks stay usable
// through it. It also keeps the editor's copy of the assignment map current when another editor
// writes the assignment file (polled every 25 ticks, and on "MIDI_ASSIGN_MAP_CHANGED").
//
// The collected and forwarded controls are not owned: a control that goes away leaves them.
//
// Threads: editor thread only; the count of assignment-file writes is read under its own lock.
#pragma once

#include "graphics/AM_Colour.h"
#include "gui/AM_View_Pane.h"

#include <vector>

class AM_View_IMidiLearnPane {
public:
    virtual ~AM_View_IMidiLearnPane() = default;
    virtual void setClickThrough(bool on) = 0;
    virtual bool isClickThrough() const = 0;
    virtual AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) = 0;
    virtual int32_t getZLayer() const = 0;
};

class AM_View_MidiLearnPane : public AM_View_Pane, public AM_View_IMidiLearnPane {
public:
    static constexpr const char* kTypeName = "MidiLearnPane";
    static constexpr int32_t kOverlayZLayer = 30;
    static constexpr int kPollInterval = 25;
    static constexpr int32_t kMsgMidiAssignChanged = 191;

    AM_View_MidiLearnPane(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 200.0f});
    ~AM_View_MidiLearnPane() override;

    const char* getTypeName() const override { return kTypeName; }

    // ---- AM_View_IMidiLearnPane ----
    void setClickThrough(bool on) override { clickThrough = on; }
    bool isClickThrough() const override { return clickThrough; }
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override {
        return AM_View_Pane::getControlInPoint(px, py, log, best);
    }
    int32_t getZLayer() const override { return AM_View_Pane::getZLayer(); }

    // The visible controls below the overlay that are topmost at their centre.
    void collectControls();
    // The control under the point below the overlay (never the overlay itself).
    AM_ViewControl* controlBelow(float x, float y);

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void receiveCom(const char* subject, const char* body) override;
    void timer() override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void paint(AM_Context& context) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- state ----
    const std::vector<AM_ViewControl*>& getLearnableControls() const { return learnable; }
    int getRedrawCountdown() const { return redrawCountdown; }
    int getLastMapCount() const { return lastMapCount; }
    int getRebuildCount() const { return rebuildCount; }
    AM_Context* getOverlayContext() const { return overlayContext; }
    AM_Context* getMaskContext() const { return maskContext; }
    AM_ViewControl* getForwardedControl() const { return forwarded; }
    void setPollCounter(int value) { pollCounter = value; }

    float clickThroughAlpha = 0.5f;

private:
    static bool passesThrough(AM_ViewControl* c);
    void rebuildOverlay();
    AM_Context* makeContext(int w, int h);
    void forget(const AM_Object* gone);

    int lastMapCount = -1;
    int pollCounter = 0;
    std::vector<AM_ViewControl*> learnable;
    int redrawCountdown = 0;
    bool overlayState[kOverlayPaneCount] = {};
    AM_ViewControl* forwarded = nullptr;
    AM_Colour markColour;
    AM_Context* maskContext = nullptr;
    AM_Context* overlayContext = nullptr;
    bool rebuild = true;
    int lastSize = 0;
    float lastAlpha = 0.0f;
    int rebuildCount = 0;
};
