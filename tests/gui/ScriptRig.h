// What the layout script tests share: a manager with the built-ins and "TestKnob" registered and
// a visible top pane of 400 x 300 to read scripts into.
#pragma once

#include "ViewControlRig.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_ControlsRegistrar.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace kscript {

// A path as the UTF-8 text the manager keeps.
inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

inline AM_ViewMan* openManager(AM_View_Interface* vi) {
    auto* manager = new AM_ViewMan(vi, nullptr, nullptr);
    manager->initialize();
    AM_View_ControlType type;
    std::strncpy(type.scriptName, "TestKnob", sizeof type.scriptName - 1);
    type.factory = &kvc::TestControl::create;
    type.defaultWidth = 40.0f;
    type.defaultHeight = 20.0f;
    AM_View_ControlsRegistrar::instance()->registerControlType(type, 100, 0);
    return manager;
}

inline AM_ViewControl* addTopPane(AM_ViewMan* manager, const char* name) {
    const AM_Rect all{0, 0, 400, 300};
    AM_ViewControl* pane = manager->createControl("Pane", &all);
    pane->setName(name);
    manager->registerControl(pane, nullptr);
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    return pane;
}

} // namespace kscript
