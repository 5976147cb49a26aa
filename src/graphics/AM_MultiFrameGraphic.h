// A strip of frames shown one at a time by a value: knob and slider films, LEDs, stickers. The
// frames are the children, kept in byte order of their names. "_rot<n>" in the name makes a strip
// whose frames are n degrees apart in all and are blended with a small turn between frames;
// "_LED" makes a cross-fading LED whose frame follows the value set and whose brightness follows
// the drawing value.
#pragma once

#include "graphics/AM_Graphic.h"

class AM_MultiFrameGraphic : public AM_Graphic {
public:
    // In the owner's current theme.
    explicit AM_MultiFrameGraphic(AM_IViewMan* owner);
    AM_MultiFrameGraphic(AM_IViewMan* owner, int32_t theme);

    // 39 only while it has users.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    // The first frame must be a graphic; later ones are inserted by name. Each counts.
    void addChild(AM_Tree* node) override;
    // Reads the "_rot" span and the "_LED" marker from the name.
    virtual void setName(const char* text);
    void addUser() override;
    const char* getTypeName() const override { return "multi"; }
    // The first loaded frame's size, else the stored size.
    float getWidth() const override;
    float getHeight() const override;
    // An LED stores the value and asks for a redraw; the value goes on to the next sibling.
    void setValue(float value) override;
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                   float opacity) override;

    // Unlinks the frame and inserts it before the first frame whose name is greater.
    virtual void insertFrame(AM_Graphic* frame);
    virtual int32_t getFrameCount() const { return frameCount; }
    virtual AM_Graphic* findFrame(const char* text) const;
    virtual int indexOfFrame(const char* text) const;
    // Copies frame index's name (the last frame's beyond the end, "" without frames) into buffer.
    virtual int getFrameName(int index, char* buffer, std::size_t size) const;
    AM_Graphic* getFrame(int index) const;

    float getRotationSpan() const { return rotationSpan; }
    bool isLED() const { return led; }
    float getLEDValue() const { return ledValue; }

private:
    void drawNth(AM_Context& context, int index, const AM_Rect& rect, float value, float degrees,
                 float opacity, bool plain);
    const AM_Graphic* sizeSource() const;

    int32_t frameCount = 0;
    float rotationSpan = 0.0f;
    float ledValue = 0.0f;
    bool led = false;
};
