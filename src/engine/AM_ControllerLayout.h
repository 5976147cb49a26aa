// The controller layout the engine offers to hosts that show pages of controllers (NKS, CLAP
// quick controls): pages of named sections, each a list of parameters or empty places.
#pragma once

#include <string>
#include <vector>

struct ParameterInfo;

struct AM_ControllerLayoutParameter {
    std::string name;
    // The controlled parameter; nullptr for an empty place.
    const ParameterInfo* info = nullptr;
};

struct AM_ControllerLayoutPageSection {
    std::string name;
    std::vector<AM_ControllerLayoutParameter> parameters;
};

struct AM_ControllerLayoutPage {
    std::string name;
    std::vector<AM_ControllerLayoutPageSection> sections;
};
