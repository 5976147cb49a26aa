// The name a preset is shown by: the engine names the initial sound "initialize" (or "-- INIT --"
// in older states); every view shows it by the plug-in's title instead, as the frame does.
#pragma once

#include <string>

inline bool AM_isInitialPresetName(const std::string& name) {
    return name.empty() || name == "initialize" || name == "-- INIT --";
}

inline std::string AM_shownPresetName(const std::string& name, const char* title) {
    return AM_isInitialPresetName(name) && title != nullptr && title[0] != '\0' ? std::string(title) : name;
}
