// The radius dial ("RadiusDial"): edits an angle and a radius at once. A ball graphic sits at that
// angle and distance from the centre; dragging the ball sets both, dragging elsewhere turns the
// angle only. A second ball shows two meter parameters the same way.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

// Angle units per unit of vertical pointer movement (before the factor 0.5) for a parameter span.
float AM_radiusDialDragFactor(float span);

class AM_View_RadiusDial : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "RadiusDial";
    static constexpr uint32_t kRightButton = 2;

    explicit AM_View_RadiusDial(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 64.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override { mouseDrag(x, y, modifiers); }
    void mouseWheel(float, float, uint32_t, float) override {}
    void timer() override;
    void paint(AM_Context& context) override;

    // Where a ball of w x h sits for an angle and a radius.
    AM_Rect ballRect(float w, float h, float angleValue, float radiusValue) const;
    float getAngle() const { return angle; }
    float getRadius() const { return radius; }
    float getAngleMeter() const { return angleMeter; }
    float getRadiusMeter() const { return radiusMeter; }
    float getDragFactor() const { return dragFactor; }
    bool isDraggingBall() const { return draggingBall; }

private:
    float wrapAngle(float a) const;

    float angleMin = 0.0f, angleMax = 100.0f, angleDefault = 50.0f;
    float radiusMin = 0.0f, radiusMax = 100.0f, radiusDefault = 50.0f;
    float angle = 50.0f, radius = 50.0f;
    float angleMeter = 0.0f, radiusMeter = 0.0f;
    bool draggingBall = false;
    float dragStartAngle = 0.0f;
    float lastX = 0.0f, lastY = 0.0f;
    float ballX = 0.0f, ballY = 0.0f;
    float dragFactor = 1.0f;
};
