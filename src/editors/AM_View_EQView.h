// The four-band fixed EQ view: low shelf, two mids and high shelf, 27 ports ("Freq LowShelf" ..
// "EQ Mode"), image handles "EQViewHandle1" .. "EQViewHandle4" and checkable mode entries.
#pragma once

#include "editors/AM_View_EQViewBase.h"

class AM_View_EQView : public AM_View_EQViewBase {
public:
    static constexpr const char* kTypeName = "EQView";
    explicit AM_View_EQView(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 221.0f, 117.0f});
    static const float* getCopyTable();
};
