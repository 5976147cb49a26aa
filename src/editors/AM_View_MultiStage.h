// The multi-stage envelope editor ("MultiStage"): up to eight envelopes, each a binary block of one
// MSEGEnvelope record on a data port with its playback position on a phase port. One envelope is
// current and edited; the others that the engine reports active are shaded behind it. Every edit
// publishes the whole record; the edit mode and snaps travel inside the record's mode word.
//
// Files: AM_View_MultiStage.cpp (ports, records, messages, view), AM_View_MultiStageInput.cpp
// (hit tests and gestures), AM_View_MultiStageMenu.cpp (menus), AM_View_MultiStagePaint.cpp.
// Threads: editor thread only.
#pragma once

#include "editors/AM_MSEGEnvelope.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_ViewProperty.h"

class AM_View_MultiStage : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiStage";
    static constexpr int kEnvelopes = 8;
    static constexpr int kPortCount = 16;
    // data: a modulator's name ("MSEG1" .. "MSEG8"); index 1 when it came into use, 0 when it left.
    static constexpr int32_t kMsgModulatorUsage = 35;
    enum Action : int32_t { kNone = 0, kMove, kZoom, kShape, kDraw, kErase, kLoopStart, kLoopEnd };
    enum Colour : int {
        kBackground,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kGrid,
        kSelectLoop,
        kLoopRegion,
        kShadeEnv,
        kLoopPoint,
        kPhaseLine,
        kOffLine,
        kFill,
        kColourCount
    };
    enum Graphic : int { kGraphicBackground, kEnvDrag0, kEnvDrag1, kEnvDrag2, kMultiEnv, kGraphicCount };
    // Menu commands (item id = command x 65536 + 5).
    enum Command : uint32_t {
        kCmdCopy = 1,
        kCmdPaste = 2,
        kCmdHalf = 10,
        kCmdDouble = 11,
        kCmdUpsideDown = 12,
        kCmdTimeSnap = 20,
        kCmdLevelSnap = 21,
        kCmdQuantise = 22,
        kCmdUnitSpacing = 23,
        kCmdEvenSpacing = 24,
        kCmdPointer = 25,
        kCmdRemovePoint = 30,
        kCmdLoopStartHere = 31,
        kCmdLoopEndHere = 32
    };

    AM_View_MultiStage(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 100.0f});
    // A variant that binds other ports (it then maps them to the records itself).
    AM_View_MultiStage(AM_IViewMan* viewMan, const AM_Rect& rect, int portTotal,
                       const AM_ViewPortDescriptor* portList);
    const char* getTypeName() const override { return kTypeName; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float, float, uint32_t, float) override {}
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    virtual void dragTo(AM_Point p, bool publish);

    // ---- model access ----
    static int dataPortOf(int envelope);
    static int phasePortOf(int envelope);
    // The envelope of a data port; -1 for other ports.
    static int envelopeOfPort(int port);
    MSEGEnvelope& envelope(int e) { return envelopes[e]; }
    MSEGEnvelope& current() { return envelopes[currentEnvelope]; }
    int getCurrentEnvelope() const { return currentEnvelope; }
    int getEditMode() const { return editMode; }
    float getTimeSnap() const { return timeSnap; }
    float getLevelSnap() const { return levelSnap; }
    int getPointerMode() const { return pointerMode; }
    float getPointerPosition() const { return pointerPosition; }
    bool isEnvelopeVisible(int e) const { return envelopeVisible[e] != 0; }
    float getViewSpan() const { return viewSpan; }
    float getViewOffset() const { return viewOffset; }
    float getTargetSpan() const { return targetSpan; }
    float getTargetOffset() const { return targetOffset; }
    int32_t getDragAction() const { return dragAction; }
    int getPressedPoint() const { return pressedPoint; }
    int getPressedSegment() const { return pressedSegment; }
    AM_Rect envelopeArea() const;
    AM_Point toScreen(float t, float v) const;
    float timeAt(float sx) const;
    int hitTestPoint(AM_Point p);
    int hitTestSegment(AM_Point p) const;
    void setView(float span, float offset);
    // Shows the first span time units (as a zoom gesture would leave them).
    void showFromStart(float span);
    // Writes the mode word into the current record and publishes it.
    void storeEnvelope();
    virtual void publish();
    // The process-wide copy buffer.
    static bool hasCopiedEnvelope();
    static void forgetCopiedEnvelope();

    int32_t layerOffset = 0;
    float alphaIconOff = 100.0f, lineWidth = 1.0f, dotSize = 5.0f;
    int32_t dotShape = 0;

protected:
    bool portConnected(int port) const {
        return port >= 0 && port < portCount && ports[port].parameter != nullptr;
    }

private:
    void decodeCurrent();
    void makeCurrent(int e);
    void segmentBezier(const MSEGEnvelope& env, int i, AM_Point out[4]) const;
    void openPointMenu(float x, float y, int k);
    void openAreaMenu(float x, float y);
    void paintBackground(AM_Context& context);
    void fillEnvelope(AM_Context& context);
    void strokeEnvelope(AM_Context& context, const MSEGEnvelope& env, int count, int highlighted,
                        AM_Colour* colour);

    MSEGEnvelope envelopes[kEnvelopes];
    int32_t envelopeVisible[kEnvelopes] = {};
    int currentEnvelope = 0;
    int editMode = 1;
    float timeSnap = 0.0f, levelSnap = 0.0f;
    int pointerMode = 1;
    float pointerPosition = -1.0f;
    float viewSpan = 16.0f, viewOffset = 0.0f, targetSpan = 16.0f, targetOffset = 0.0f;
    int32_t dragAction = kNone;
    int pressedPoint = -1, pressedSegment = -1;
    AM_Point grabOffset{};
    bool freeMove = false, shapeAll = false;
    AM_Point shapeStart{};
    uint8_t didMouse = 0;
    AM_Point last{};
    AM_Point lastDrag{};
    bool hasLastDrag = false;
    AM_Rect iconRects[3] = {};
};
