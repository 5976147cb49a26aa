// The confirmation before the init state: "OK" loads it, the abort button leaves the sound alone.
#pragma once

#include "gui/AM_View_BaseModalMessageBox.h"

class AM_View_InfoDisplay;

class AM_View_InitPlugiStateMessageBox : public AM_View_BaseModalMessageBox {
public:
    AM_View_InitPlugiStateMessageBox(AM_ViewMan* viewMan, AM_View_InfoDisplay* display);
    void onConfirmButtonClicked() override;
    void onDisagreeButtonClicked() override;

private:
    AM_View_InfoDisplay* display;
    std::string displayName;
};
