// The value display: the current value of a float or meter parameter as its formatter's text
// (with its unit), as a number with fixed decimals, optionally as seconds or milliseconds, or as
// the position of a value graphic. It polls
// its parameter on the timer and redraws only when the value changed. It edits nothing.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"

#include <string>

class AM_View_ValueDisplay : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "ValueDisplay";
    enum : int32_t { kFormatNone = 0, kFormatSeconds = 1 };
    static constexpr int kMaxDecimalPlaces = 10;

    explicit AM_View_ValueDisplay(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; } // the MIDI-learn overlay takes it

    // The text of value with the given decimal places and format.
    static std::string formatNumber(float value, int32_t decimalPlaces, int32_t textFormat);
    // The parameter's current value as text; empty while unbound.
    std::string formatValue();
    // The font size at which text fits the display's width whole: its own size, or smaller for a
    // longer text (a unit is never cut off). Leaves the context's font and size set for it.
    float fittedFontSize(AM_Context& context, const char* text);

    // Floats the user may change (not meters, display-only or hidden parameters).
    bool takesTypedValue() override;
    // A typed value, as every control takes it; the display then shows it at once.
    bool takeTypedValue(const char* text) override;
    // A double click on a display that takes typing opens a text input on its number.
    void onDoubleClick(float x, float y, uint32_t modifiers) override;

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void timer() override;
    bool needsTimerWhileHidden() const override { return false; }
    bool needsValuesWhileHidden() const override { return false; }
    bool timerFollowsEngine() const override { return true; }
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    float getShownValue() const { return shownValue; }
    // The text the display shows now (what the next paint writes); empty while it shows a graphic.
    const char* getText() const override { return shownText.c_str(); }
    int32_t getDecimalPlaces() const { return decimalPlaces; }
    void setDecimalPlaces(int32_t places) { decimalPlaces = places; }
    int32_t getTextFormat() const { return textFormat; }
    void setTextFormat(int32_t format) { textFormat = format; }

private:
    bool bound() const { return portCount > 0 && ports[0].parameter != nullptr; }
    bool readCurrent(float& out);

    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    float shownValue = 0.0f;
    std::string drawnText; // what the last paint wrote
    std::string shownText; // what the display shows with its value now
    int32_t decimalPlaces = 0;
    int32_t textFormat = kFormatNone;
};
