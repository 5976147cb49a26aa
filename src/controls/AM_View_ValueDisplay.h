// The value display: the current value of a float or meter parameter as its formatter's text
// (with its unit), as a number with fixed decimals, optionally as seconds or milliseconds, or as
// the position of a value graphic. It polls
// its parameter on the timer and redraws only when the value changed. It edits nothing.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"

#include <string>
#include <vector>

class AM_View_ValueDisplay : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "ValueDisplay";
    enum : int32_t { kFormatNone = 0, kFormatSeconds = 1 };
    static constexpr int kMaxDecimalPlaces = 10;

    explicit AM_View_ValueDisplay(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    static AM_GuiObject* create(AM_IViewMan* viewMan);
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; } // the MIDI-learn overlay takes it

    // The text of value with the given decimal places and format.
    static std::string formatNumber(float value, int32_t decimalPlaces, int32_t textFormat);
    // The parameter's current value as text; empty while unbound.
    std::string formatValue();

    // The number at the start of a typed text ("150", "2,5", " -3 dB", "1.2k" = 1200); false
    // when the text starts with no number.
    static bool parseTypedValue(const char* text, float& value);
    // A typed value for the parameter: read, kept in its range, sent with an undo step; false
    // (nothing sent) when the text holds no number or the display takes no typing.
    bool takeTypedValue(const char* text);
    // A double click on a display that takes typing opens a text input on its number.
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item, void* pointer) override;
    void paint(AM_Context& context) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    float getShownValue() const { return shownValue; }
    int32_t getDecimalPlaces() const { return decimalPlaces; }
    void setDecimalPlaces(int32_t places) { decimalPlaces = places; }
    int32_t getTextFormat() const { return textFormat; }
    void setTextFormat(int32_t format) { textFormat = format; }

private:
    bool bound() const { return portCount > 0 && ports[0].parameter != nullptr; }
    bool readCurrent(float& out);
    // Floats the user may change (not meters, display-only or hidden parameters).
    bool takesTyping() const;

    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    float shownValue = 0.0f;
    int32_t decimalPlaces = 0;
    int32_t textFormat = kFormatNone;
    std::vector<char> typed; // the open text input's buffer; empty when none is open
};
