// The control types every layout script can create, in the order they are registered. A control
// class adds its row when it lands: script name, factory, default size, label bits, group (the
// "create control" list's place, 0..6) and its size measure. There are no placeholder rows.
#pragma once

#include "gui/AM_View_ControlsRegistrar.h"

#include <cstdint>
#include <span>

struct AM_ViewBuiltInType {
    const char* name;
    AM_View_ControlType::Factory factory;
    float width;
    float height;
    uint32_t labelBits;
    int32_t group;
    int32_t sizeMeasure;
};

std::span<const AM_ViewBuiltInType> AM_viewBuiltInTypes();
