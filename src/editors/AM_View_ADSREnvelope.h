// The ADSR envelope editor ("ADSREnvelope"): the multi-stage editor drawing one envelope module's
// contour from its own parameters (attack, decay, sustain, fall/rise, release), bound as knobs are.
// Dragging a point sets the parameters behind it, which the host then sees change. Each stage's
// length is its knob's travel (0..1) times kStageUnits; the held sustain is drawn kHoldUnits long,
// its end level showing the fall or rise.
// Threads: editor thread only.
#pragma once

#include "editors/AM_View_MultiStage.h"

class AM_View_ADSREnvelope : public AM_View_MultiStage {
public:
    static constexpr const char* kTypeName = "ADSREnvelope";
    enum StagePort : int { kAttack, kDecay, kSustain, kFallRise, kRelease, kStagePortCount };
    static constexpr float kStageUnits = 4.0f;
    static constexpr float kHoldUnits = 2.0f;
    // The level the held sustain gains (or loses) over its drawn length at full rise (or fall).
    static constexpr float kFallRiseLevel = 0.5f;
    // Decay and release fall exponentially, as the engine's segments do: a bend towards the bottom.
    static constexpr float kFallBend = -0.6f;

    AM_View_ADSREnvelope(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 100.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    void timer() override {}
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    // Turns the edited points back into the stage parameters and sends those that changed.
    void publish() override;

    // The contour for the stages' knob travels (0..1; fall/rise -1..1).
    static MSEGEnvelope shapeOf(const float travel[kStagePortCount]);
    // The knob travels a contour's points stand for; false when it no longer has the ADSR's five points.
    static bool travelsOf(const MSEGEnvelope& env, float travel[kStagePortCount]);
    // The knob travel of a stage port's parameter value (0..1, fall/rise -1..1); 0 when unbound.
    float travelOf(int port) const;

private:
    void rebuild();
    float valueForTravel(int port, float travel);
};
