// The step editor: a row of up to 128 values in -1..1, kept in one binary-block parameter (512
// bytes for 128 steps), drawn as a staircase, a line or bars, with the step the engine plays.
// Strokes draw freehand, as a straight line (Control) or in the shared Alt-Draw mode (Alt); Shift
// builds a selection that protects the unselected steps. The context menu copies, pastes, shapes
// and transforms the row (AM_View_GenericStepCommands.cpp). With its wave-mode port at 0 the
// control shows one moving value with a fading trail instead.
//
// Files: AM_View_GenericStep.cpp (ports, timer, mouse), AM_View_GenericStepPaint.cpp,
// AM_View_GenericStepCommands.cpp (menu and commands).
//
// Process-wide, shared by every step editor: the Alt-Draw mode, the copy buffer and the state of
// the step randomizer. Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

class AM_View_GenericStep : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "GenericStep";
    static constexpr int kMaxSteps = 128;
    static constexpr int kCountTableSize = 18;
    static constexpr int kFadeTicks = 60;
    enum Port : int {
        kPortSteps = 0,
        kPortMeter,
        kPortNumSteps,
        kPortStepMode,
        kPortWaveMode,
        kPortWaveValue
    };
    enum AltDraw : int32_t { kErase = 0, kScale, kShift, kWarp, kFine };
    enum DragMode : int32_t { kFreehand = 0, kLine, kAltDraw, kSelect, kDeselect };
    enum StepMode : int32_t { kStaircase = 0, kLineMode = 1, kBars = 2 };
    // Mouse flags.
    static constexpr uint32_t kShiftFlag = 1, kContextFlag = 2, kControlFlag = 4, kAltFlag = 8;

    AM_View_GenericStep(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 132.0f, 68.0f});
    const char* getTypeName() const override { return kTypeName; }

    // ---- the class's own operations ----
    struct StepPoint {
        float x = 0.0f, y = 0.0f;
    };
    struct StepHit {
        int step = 0;
        float value = 0.0f;
    };
    virtual StepPoint stepToPoint(int i);
    virtual StepHit pointToStep(float x, float y);
    virtual void prepareWorkbench();
    virtual void commitWorkbench();
    virtual void restoreUnselected();
    virtual void paintDot(AM_Context& context, int i);
    virtual void paintLine(AM_Context& context);
    virtual void paintStaircase(AM_Context& context);
    virtual void paintBars(AM_Context& context);

    // ---- control operations ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    void sendPortValue(int port, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    bool mouseEntered(float x, float y) override;
    void mouseMoved(float x, float y) override;
    void mouseExited() override;
    void timer() override;
    // Its timer has nothing to do while it is hidden; shown, it catches up at once.
    bool needsTimerWhileHidden() const override { return false; }
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // Hover: posts the hovered step's value; true (the event is handled).
    virtual bool handleMouseMoved(float x, float y);
    virtual void handleMouseExited();
    // Builds and shows the context menu; true when it was shown.
    bool showStepMenu(float x, float y);

    // ---- process-wide state ----
    static int32_t getAltDrawMode() { return altDrawMode; }
    static void setAltDrawMode(int32_t mode) { altDrawMode = mode; }
    static bool isCopyBufferFilled() { return copyFilled; }
    // The next number of the step randomizer, in [0, 1).
    static float nextRandom();
    // Load state: randomizer at its start, copy buffer empty, Alt-Draw Erase.
    static void resetSharedState();
    static int32_t countForIndex(int32_t index);

    // ---- state ----
    const float* getSteps() const { return steps; }
    float* editSteps() { return steps; }
    int getStepCount() const { return stepCount; }
    bool isCountFromTable() const { return countFromTable; }
    const int32_t* getSelectedFlags() const { return selected; }
    void setSelectedFlag(int i, bool on) {
        if (i >= 0 && i < kMaxSteps) selected[i] = on ? 1 : 0;
    }
    bool hasStepSelection() const { return hasSelection; }
    void setHasSelection(bool on) { hasSelection = on; }
    int getCurrentStep() const { return currentStep; }
    int getHoverStep() const { return hoverStep; }
    int getStepMode() const { return stepMode; }
    int getWaveMode() const { return waveMode; }
    int getTickCounter() const { return tickCounter; }
    float getStepWidth() const { return stepWidth; }
    int getWorkbenchCount() const { return workbenchCount; }
    AM_Rect getInnerRect() const;
    // Sends the whole row through port 0.
    void sendRow();

private:
    bool portBound(int n) const { return n < portCount && ports[n].parameter != nullptr; }
    bool stepDisplayActive() const { return waveMode != 0 && portBound(kPortSteps); }
    void recomputeStepWidth();
    void postStepInfo(int step);
    void dragStepOnce(float x, float y, bool selectionAtStart);
    void drawFreehandTo(int target, float v);
    void drawLineRange(int cur, float v);
    void altDraw(int cur, float v);
    void warpWorkbench(int cur, float v);
    void clampAll();
    AM_Colour* colourFor(int i, AM_Colour* normal) const;
    void paintWave(AM_Context& context);
    // Commands (AM_View_GenericStepCommands.cpp).
    void buildMenu(int32_t menu);
    void runCommand(uint32_t command);
    void finish();
    void protectAndFinish();
    void fillShape(int k);
    void spectralize();
    void normalize(bool unipolar);
    void recordUndoFor(int port);
    void setNumStepsIndex(int32_t index);

    float steps[kMaxSteps] = {};
    float pressCopy[kMaxSteps] = {};
    int32_t selected[kMaxSteps] = {};
    bool hasSelection = false;
    bool pendingClick = false;
    float workbenchOut[kMaxSteps] = {};
    float workbenchIn[kMaxSteps] = {};
    int workbenchCount = 0;
    int stepCount = 16;
    bool countFromTable = false;
    int currentStep = -1;
    float meterValue = 0.0f;
    float previousMeter = 0.0f;
    int stepMode = kBars;
    int waveMode = 1;
    float waveValue = 0.0f;
    int hoverStep = -1;
    int grabbedStep = -1;
    int pressStep = 0;
    int dragStep = 0;
    float dragValue = 0.0f;
    int rangeLow = 0, rangeHigh = 0;
    float lastPointer[2] = {0.0f, 0.0f};
    int32_t dragMode = kFreehand;
    float stepWidth = 0.0f;
    float innerRect[4] = {};
    float trailX[8] = {}, trailY[8] = {};
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    int32_t dotShape = 0;
    int fadeTicks = kFadeTicks, tickCounter = 0;

    static int32_t altDrawMode;
    static float copyBuffer[kMaxSteps];
    static bool copyFilled;
    static uint32_t randomState, randomAdd;
};
