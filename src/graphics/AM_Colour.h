// The one colour type of the editor: a named node of the GUI object tree with red, green, blue and
// alpha as floats 0..1 (not premultiplied). A colour with children is a gradient; stop 0 is the
// gradient colour itself, stop i (i >= 1) its i-th child, each placed by its location 0..1.
//
// Colours the view manager owns are written to and read from layout scripts as COLOUR and
// COL_ELEMENT lines. A temporary colour (made without an owner) belongs to its user; the drawing
// context copies such colours instead of keeping a pointer to them.
#pragma once

#include "guibase/AM_GuiObject.h"

#include <cstdint>
#include <cstdio>
#include <optional>

class AM_IViewMan;

// The attributes of one COLOUR or COL_ELEMENT line, as the layout script reader found them.
struct AM_ColourLine {
    const char* name = nullptr;
    const char* parent = nullptr;  // COL_ELEMENT only: the gradient's name
    std::optional<uint32_t> rgba;  // 0xRRGGBBAA
    std::optional<float> location; // the first number of the attribute
    bool builtIn = false;          // made by a script that is not written back: marks A and B
};

class AM_Colour : public AM_GuiObject {
public:
    static constexpr uint32_t kKindColour = 0x2000; // object kind bit; the save pass addresses colours by it
    static constexpr int32_t kMsgWriteLines = 39;   // data: the FILE* of the script being saved

    // A temporary colour: no owner, named "plain colour", opaque black.
    AM_Colour();
    // A null name makes a unique "Colour n", "GRADIENT" a unique "Gradient n"; other names are cut
    // to 31 bytes. Opaque black. Counts in the colour counter.
    AM_Colour(AM_IViewMan* owner, const char* name);
    // The same without the "GRADIENT" rule, coloured from 0xRRGGBBAA.
    AM_Colour(AM_IViewMan* owner, const char* name, uint32_t rgba);
    // Deep copy named "Copy of <name>", with copies of all stops (and theirs). Does not count.
    AM_Colour(const AM_Colour& source, AM_IViewMan* owner);
    AM_Colour(const AM_Colour&) = delete;
    AM_Colour& operator=(const AM_Colour&) = delete;

    // The number the next made-up name starts from (colours built with an owner and a name count).
    static int32_t colourCounter();

    // 39 writes the colour's lines to the FILE* in data when mark B is clear (stops are written by
    // their gradient); otherwise as every GUI object.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;

    bool isGradient() const { return firstChild != nullptr; }
    int getStopCount() const;
    // 0: this colour; i: the i-th child; nullptr past the last stop.
    AM_Colour* getStop(int i) const;

    // Red, green, blue and alpha; with withStops the stop count is made equal to the source's and
    // each stop takes the source stop's channels. Names, locations and flags stay.
    void copyFrom(const AM_Colour& source, bool withStops);
    // A premultiplied pixel word 0xAARRGGBB; a transparent pixel gives transparent black.
    void setARGB32(uint32_t pixel);
    // This colour becomes the gradient's colour at position (negative counts as 0), alpha times opacity.
    void colourAt(const AM_Colour* gradient, float position, float opacity);
    void setLocation(float value) { location = value; }
    float getLocation() const { return location; }
    // Premultiplied pixel bytes blue, green, red, alpha of this gradient at the position.
    void pixelAt(uint8_t out[4], float position) const;
    // Premultiplied pixel bytes of this colour, from the alpha byte.
    void toPixel(uint8_t out[4]) const;

    // The HSV cache: filled by rgbToHsv (which returns the hue), read by hsvToRgb.
    float rgbToHsv();
    void hsvToRgb();
    void shiftHSV(float dHue, float dSaturation, float dValue);
    float getHue() const { return hue; }
    float getSaturation() const { return saturation; }
    float getValue() const { return value; }
    void setHSV(float h, float s, float v) { hue = h, saturation = s, value = v; }

    // Graphic adjustments on the colour and every stop; alpha is kept.
    void applyAdjustments(float exposure, float offset, float gamma, float hueShift, float saturationShift,
                          float valueShift);
    // Mixes the colour towards the reference by the reference's alpha, keeping this colour's
    // brightness; alpha is kept.
    void tintTowards(const AM_Colour& reference);

    void setRGBA8(int r, int g, int b, int a);
    void setRGBA32(uint32_t rgba);
    void setRGBAf(float r, float g, float b, float a) { red = r, green = g, blue = b, alpha = a; }
    void getRGBAf(float out[4]) const;
    // Divides red, green and blue by alpha; alpha 0 gives black.
    void unpremultiply();
    // Alpha times factor, on every stop too.
    void scaleAlpha(float factor);
    // 0xRRGGBBAA as the script writes it.
    uint32_t getRGBA32() const;

    // The colour's line and then its stops' lines (right after it, so a reader meets the gradient
    // first); a stop writes a COL_ELEMENT line naming its gradient. Nothing for a null stream.
    void writeColourLines(std::FILE* stream) const;
    bool hasTransparency(bool withSiblings) const;

    bool isStop() const { return stopFlag; }
    void setStop(bool stop) { stopFlag = stop; }
    bool isTemporary() const { return temporaryFlag; }

    virtual float getRed() const { return red; }
    virtual float getGreen() const { return green; }
    virtual float getBlue() const { return blue; }
    virtual float getAlpha() const { return alpha; }

    // Apply one script line. Return the colour updated or made, nullptr when the line is ignored:
    // a COLOUR line without name or rgba; a COL_ELEMENT line without name, rgba or an existing parent.
    static AM_Colour* readColourLine(AM_IViewMan& owner, const AM_ColourLine& line);
    static AM_Colour* readColourElementLine(AM_IViewMan& owner, const AM_ColourLine& line);

private:
    // "<base> <counter>", then "<base> 1", "<base> 2" ... while the owner already has the name.
    void makeUniqueName(AM_IViewMan* owner, const char* base);
    void initOwned(AM_IViewMan* owner);
    void writeOwnLine(std::FILE* stream) const;

    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    float location = 0.0f;
    bool stopFlag = false;
    bool temporaryFlag = false;
};
