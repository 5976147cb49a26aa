// The elements of the MIDI assignment table: its columns and toolbar buttons with their
// interactions, and the button action that makes the current control A/B the default.
#pragma once

#include "controls/View_ButtonAction.h"
#include "patching/AM_TableElements.h"

#include <vector>

class AM_View_MidiAssignMenu;

// Parameter, Channel, Controller, Mode, Type and Delete, in that order.
std::vector<AbstractTableColumn*> AM_midiAssignMenuColumns();
// "Add" and "Delete All".
std::vector<TableToolbarButton*> AM_midiAssignMenuButtons();

class AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction : public View_ButtonAction {
public:
    static constexpr const char* kActionName = "Control A/B make default";
    explicit AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction(AM_View_MidiAssignMenu* table);
    void perform() override { executeAction(); }
    void executeAction();

private:
    AM_View_MidiAssignMenu* table;
};
