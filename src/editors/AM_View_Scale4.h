// The key and velocity scale editor: two four-point curves (MIDI key or velocity to 0..127)
// packed into one 16-byte parameter. One curve shows at a time, flat left of its first point and
// right of its last; the points are dragged in input order and the one under the pointer is
// reported as a hint ("C#2 -> 100", "Vel64 -> 127").
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

// Four little-endian words; point i of a word is the byte at bit (3 - i) * 8, 0..127.
struct ScaleCurves {
    uint32_t keyX = 0x30405060u;
    uint32_t keyY = 0x7f7f7f7fu;
    uint32_t velX = 0x30405060u;
    uint32_t velY = 0x7f7f7f7fu;

    static int pointOf(uint32_t word, int i) { return static_cast<int>((word >> ((3 - i) * 8)) & 0x7fu); }
    static uint32_t withPoint(uint32_t word, int i, int value);
};
static_assert(sizeof(ScaleCurves) == 16);

class AM_View_Scale4 : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Scale4";
    static constexpr uint32_t kSecondaryCommand = 1;

    AM_View_Scale4(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 132.0f, 68.0f});
    const char* getTypeName() const override { return kTypeName; }

    void setPortValue(int32_t port, const void* value) override;
    void sendPortValue(int port, const void* value) override;
    bool mouseEntered(float x, float y) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseMoved(float x, float y) override { handleMouseMoved(x, y); }
    void mouseExited() override { handleMouseExited(); }
    virtual bool handleMouseMoved(float x, float y);
    virtual void handleMouseExited();
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    struct ScalePoint {
        float x = 0.0f, y = 0.0f;
    };
    virtual ScalePoint velocityPoint(uint32_t inputs, uint32_t outputs, int i) const;
    virtual ScalePoint keyPoint(uint32_t inputs, uint32_t outputs, int i) const;

    const ScaleCurves& getCurves() const { return curves; }
    bool showsVelocity() const { return showVelocity != 0; }
    void setShowVelocity(bool on) { showVelocity = on ? 1 : 0; }
    int getDragPoint() const { return dragPoint; }
    int getHoverPoint() const { return hoverPoint; }
    AM_Rect getArea() const {
        return {bounds.x + 5.0f, bounds.y + 5.0f, bounds.width - 10.0f, bounds.height - 10.0f};
    }

private:
    ScalePoint pointAt(int i) const;
    int nearestPoint(float x, float y, float& distance) const;
    void showHint(int input, int output);
    void publish();
    uint32_t& inputs() { return showVelocity ? curves.velX : curves.keyX; }
    uint32_t& outputs() { return showVelocity ? curves.velY : curves.keyY; }

    ScaleCurves curves;
    int32_t showVelocity = 0;
    int dragPoint = -1, hoverPoint = -1;
    ScalePoint dragPosition;
    float lastPointer[2] = {0.0f, 0.0f};
    int dragInput = 0, dragOutput = 0;
    float lineWidth = 1.0f, dotSize = 5.0f;
    int32_t dotShape = 0;
};
