// The six-band fixed EQ view: low shelf, four mids and high shelf, 39 ports ("Freq LowShelf" ..
// "EQ Mode"), image handles "EQ6_ViewHandle1" .. "EQ6_ViewHandle6".
#pragma once

#include "editors/AM_View_EQViewBase.h"

class AM_View_EQ6_View : public AM_View_EQViewBase {
public:
    static constexpr const char* kTypeName = "EQ6_View";
    explicit AM_View_EQ6_View(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 221.0f, 117.0f});
    static const float* getCopyTable();
};
