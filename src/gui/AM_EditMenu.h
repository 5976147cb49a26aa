// The start of every edit-mode menu a control opens itself.
#pragma once

#include <cstdint>

class AM_ViewControl;

// Opens the control's own edit-mode menu at the point with the control's name as its title item;
// answers the menu (0, the main menu).
int32_t AM_openEditMenu(AM_ViewControl& control, float x, float y);
