// What a range slider drives: an object with a range from 0 to getMaximum and a smallest span,
// told of every new (low, high). A client is connected to at most one range slider.
#pragma once

class AM_View_RangeSlider;

class iRangeSliderClient {
public:
    // Disconnects the client from its range slider.
    virtual ~iRangeSliderClient();
    virtual float getMinimum() = 0;
    virtual float getMaximum() = 0;
    virtual float getMinimumSpan() = 0;
    virtual void rangeChanged(float low, float high) = 0;

    AM_View_RangeSlider* rangeSlider = nullptr;
};
