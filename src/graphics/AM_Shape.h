// The base of the vector shapes: graphics that draw with the context's paths instead of pixels.
// A shape points to up to 16 of the view manager's named colours (slots, not owned) and offers
// numeric parameters to the shape editor; the base reads those from its inspector property list.
#pragma once

#include "graphics/AM_Graphic.h"

#include <cstddef>
#include <cstdint>

class AM_Colour;
struct AM_Point;

class AM_Shape : public AM_Graphic {
public:
    static constexpr uint32_t kKindShape = 0x400000;
    static constexpr int kColourSlots = 16;
    static constexpr int32_t kMsgColourChanged = 56; // data: the colour that changed
    static constexpr std::size_t kColourNameSize = 64;

    AM_Shape(AM_IViewMan* owner, int32_t theme);
    ~AM_Shape() override;

    // 56: when the colour sits in a slot in use, the controls are told once that the shape changed.
    void receiveMessage(AM_Object* sender, int32_t selector, int32_t index, void* data) override;
    // The graphic's lines, then one "colour" line per slot in use that holds a colour.
    void writeGraphicLines(std::FILE* stream) override;
    // The graphic's properties, then "colour" sets slot id (0..15) to the manager's colour of that name.
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    virtual int getColourCount() const = 0;
    virtual AM_Colour* getColour(int i) const;
    // "Colour %d"; size counts the NUL and is at least 1.
    virtual void getColourName(int i, char* buffer, std::size_t size) const;
    // From the inspector property list.
    virtual int getParamCount();
    // The inspector property's name; "none" out of range.
    virtual const char* getParamName(int i);
    // A float property moves by delta steps within its range; the readout shows the new value.
    virtual void nudgeParam(int i, float delta);
    // -1 when no parameter has the name.
    virtual int findParam(const char* text);
    // The outline polygon written into points (at most capacity); the base has none.
    virtual int makeOutline(AM_Point* points, const AM_Rect& rect, float position, int flags, int capacity);

    void setColour(int i, AM_Colour* colour);

    // The graphic's drawing is the shape's with no overrides.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees,
                   float opacity) final {
        drawFrame(context, rect, position, degrees, opacity, nullptr, nullptr);
    }
    // The shape's drawing: position 0..1 (the control value), rotation unused, opacity 0..1; a
    // non-null first (second) override replaces the first (second) colour slot the shape draws
    // with, for this call only. Subclasses add `using AM_Shape::drawFrame;` for the plain form.
    virtual void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees,
                           float opacity, AM_Colour* first, AM_Colour* second) = 0;

protected:
    // Tells the controls showing the shape to redraw.
    void notifyChanged();
    // Readout record 1 of a shape with its own parameters: owner this, key, "<name>: <value>" with
    // two decimals (key only when name is null), published; then the controls are told.
    void publishOwnReadout(const char* key, const char* parameterName, float value);
    // One "\nGR_PROPERTY graphic='<name>' name='<property>' id='<id>' value='%.2f'" line.
    void writeValueLine(std::FILE* stream, const char* property, int id, float value) const;
    // Reads a script value with "%f" into field; no value or one that is not finite leaves field as it is.
    static void scanValue(const char* text, float& field);
    // readProperty for shapes whose parameters are their inspector list: after the line, a listed
    // float that is not finite gets its value from before back and every other one is held to its
    // inspector range, so a script cannot push a count past what the drawing's buffers hold.
    void readPropertyWithinRanges(const char* propertyName, int32_t id, const char* value);

    AM_Colour* colours[kColourSlots] = {};

private:
    // The inspector list of this shape, rebuilt when another shape asked last.
    struct PropertyCache;
    static PropertyCache& cache();
    const PropertyCache& properties();
};
