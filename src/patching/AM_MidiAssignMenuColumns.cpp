// The columns and toolbar buttons of the MIDI assignment table with their interactions, and the
// button action that makes the current control A/B the default.
#include "patching/AM_MidiAssignMenuColumns.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_MidiControllerNames.h"
#include "patching/AM_TableHost.h"
#include "patching/AM_View_MidiAssignMenu.h"

namespace {

// Connects the cells and buttons of the MIDI assignment table to the records that
// AM_View_MidiAssignMenu gives access to. Each interaction looks up the view from its table
// pointer at every call, and does nothing or returns a neutral value when the host is null or
// another kind of view. Edits read a whole record, change one field and write the record back;
// menus, adding and deletion are handed to the view. Two functions near the end create the sets of
// columns and buttons.
AM_View_MidiAssignMenu* midiTableOf(AM_TableHost* host) {
    return dynamic_cast<AM_View_MidiAssignMenu*>(host);
}

// Reads and writes one field of a row through the table; r == count is the pending record.
template <typename Base> class MidiAssignFieldInteraction : public Base {
public:
    using Base::Base;
    using Field = uint8_t MidiAssignment::*;

    // field() picks the byte to read. A missing table or a row that readRecord refuses gives 0,
    // which lies below the channel and controller ranges.
    int32_t getValue(int32_t r) override {
        MidiAssignment record;
        AM_View_MidiAssignMenu* t = midiTableOf(this->table);
        return t && t->readRecord(r, record) ? static_cast<int32_t>(record.*field()) : 0;
    }
    void setValue(int32_t r, int32_t value) override {
        MidiAssignment record;
        AM_View_MidiAssignMenu* t = midiTableOf(this->table);
        // The full record is read first because writeRecord takes all fields; without this the
        // row's other columns would be overwritten with defaults. A refused row is left unwritten.
        if (!t || !t->readRecord(r, record)) return;
        record.*field() = static_cast<uint8_t>(value);
        t->writeRecord(r, record);
    }
    // A subclass names its byte by a pointer to member, so one pair of read and write methods
    // serves the channel, controller, mode and type columns.
    virtual Field field() const = 0;
};

constexpr float kMidiAssignDragSensitivity = 2.0f / 17.0f;

class MidiAssignMenu_ChannelInteraction : public MidiAssignFieldInteraction<DragIntValueInteraction> {
public:
    MidiAssignMenu_ChannelInteraction() : MidiAssignFieldInteraction(kMidiAssignDragSensitivity, 1, 16) {}
    Field field() const override { return &MidiAssignment::channel; }
    // Channels count from 1 and the name table from 0: channel 16 shows entry 15. An unreadable
    // row gives -1.
    int32_t getDisplayIndex(int32_t r) override { return getValue(r) - 1; }
};

class MidiAssignMenu_ControllerInteraction : public MidiAssignFieldInteraction<DragIntValueInteraction> {
public:
    MidiAssignMenu_ControllerInteraction() : MidiAssignFieldInteraction(kMidiAssignDragSensitivity, 1, 127) {}
    Field field() const override { return &MidiAssignment::controller; }
    // A 14-bit row on controllers 0..31 shows its pair ("07+39").
    int32_t getDisplayIndex(int32_t r) override {
        MidiAssignment record;
        AM_View_MidiAssignMenu* t = midiTableOf(table);
        if (!t || !t->readRecord(r, record)) return -1;
        const int32_t c = record.controller;
        // Type 3 takes the pair names, which follow the 127 single names: controller 7 gives 134
        // and 31 gives 158. Above 31 there is no pair, so 64 gives the single entry 63, as it
        // would with another type.
        if (record.type == 3) return c > 31 ? c - 1 : c + 127;
        return c - 1;
    }
};

class MidiAssignMenu_ModeInteraction : public MidiAssignFieldInteraction<ValueChooserMenuInteraction> {
public:
    Field field() const override { return &MidiAssignment::mode; }
    // The view opens the menu, and the row goes along with the position so that it can tell which
    // assignment is meant.
    void openChooser(const AM_Point& p, uint32_t, int32_t r) override {
        if (AM_View_MidiAssignMenu* t = midiTableOf(table)) t->openModeMenu(p.x, p.y, r);
    }
};

class MidiAssignMenu_TypeInteraction : public MidiAssignFieldInteraction<ValueChooserMenuInteraction> {
public:
    Field field() const override { return &MidiAssignment::type; }
    void openChooser(const AM_Point& p, uint32_t, int32_t r) override {
        if (AM_View_MidiAssignMenu* t = midiTableOf(table)) t->openTypeMenu(p.x, p.y, r);
    }
};

// Has its own read and write methods, since the parameter is passed on as a full 32-bit value,
// while the template narrows to a byte.
class MidiAssignMenuTable_ParameterInteraction : public ValueChooserMenuInteraction {
public:
    int32_t getValue(int32_t r) override {
        MidiAssignment record;
        AM_View_MidiAssignMenu* t = midiTableOf(table);
        return t && t->readRecord(r, record) ? record.parameter : 0;
    }
    void setValue(int32_t r, int32_t value) override {
        MidiAssignment record;
        AM_View_MidiAssignMenu* t = midiTableOf(table);
        if (!t || !t->readRecord(r, record)) return;
        record.parameter = value;
        t->writeRecord(r, record);
    }
    void openChooser(const AM_Point& p, uint32_t, int32_t r) override {
        if (AM_View_MidiAssignMenu* t = midiTableOf(table)) t->openParameterMenu(p.x, p.y, r);
    }
};

class MidiAssignMenuTable_DeleteInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const AM_Point&, uint32_t, int32_t r) override {
        if (AM_View_MidiAssignMenu* t = midiTableOf(table)) t->deleteRow(r);
        return false;
    }
};

class MidiAssignMenuTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const AM_Point&, uint32_t, int32_t) override {
        // Only switches the table into adding mode; the pending record is then drawn as the row
        // with index getRowCount(), and the clicked row does not matter.
        if (AM_View_MidiAssignMenu* t = midiTableOf(table)) t->setAddingRow(true);
        return false;
    }
};

class MidiAssignMenuTable_DeleteAllInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const AM_Point&, uint32_t, int32_t) override {
        if (AM_View_MidiAssignMenu* t = midiTableOf(table)) t->deleteAllMidiAssigns();
        return false;
    }
};

class MidiAssignMenuTableColumn_Parameter : public AbstractTableColumn {
public:
    MidiAssignMenuTableColumn_Parameter()
        : AbstractTableColumn("Parameter", 0, 0, new MidiAssignMenuTable_ParameterInteraction) {}
    std::string getWidthPropertyName() const override { return "widthParamName"; }
    void drawCell(AM_Context& context, int32_t row, float y, float, AM_Colour* border, AM_Colour* text,
                  AM_Colour* background) override {
        AM_View_MidiAssignMenu* t = midiTableOf(table);
        if (!t) return;
        // The pending row lies one past the stored ones: with five rows it is row 5. It is caught
        // before parameterText so that the placeholder is shown in the highlight colour instead of
        // a name.
        if (t->isAddingRow() && row == t->getRowCount()) {
            AM_Colour* highlight = t->getTableColour(AM_TableHost::kTextHighLight);
            t->drawCellText(context, " -not assigned- ", x, y, width, highlight, highlight, background,
                            t->getTextAlignment());
            return;
        }
        t->drawCellText(context, t->parameterText(row).c_str(), x, y, width, border, text, background, 0);
    }
};

class MidiAssignMenuTableColumn_Enum : public GenericTableColumn_Enum {
public:
    MidiAssignMenuTableColumn_Enum(const char* name, int32_t id, IntValueInteraction* interaction,
                                   const AM_NameSlot* names, int32_t count, const char* widthName)
        : GenericTableColumn_Enum(name, id, interaction, names, count), widthName(widthName) {}
    std::string getWidthPropertyName() const override { return widthName; }

private:
    // Kept as a pointer, so the text must outlive the column; the string literals passed below do.
    const char* widthName;
};

class MidiTableAddRowButton : public TableToolbarAddRowButton {
public:
    MidiTableAddRowButton()
        : TableToolbarAddRowButton("Add", 0, new MidiAssignMenuTable_AddNewRowInteraction) {}
    std::string getWidthPropertyName() const override { return "widthAddButton"; }
    std::string getOffsetXPropertyName() const override { return "offsetXAddButton"; }
};

class MidiTableDeleteAllButton : public TableToolbarDeleteAllButton {
public:
    MidiTableDeleteAllButton()
        : TableToolbarDeleteAllButton("Delete All", 1, new MidiAssignMenuTable_DeleteAllInteraction) {}
    std::string getWidthPropertyName() const override { return "widthDeleteAll"; }
    std::string getOffsetXPropertyName() const override { return "offsetXDeleteAll"; }
};

} // namespace

// Every call creates new columns with new interactions and keeps no pointer to them, so they pass
// to whoever receives the list.
std::vector<AbstractTableColumn*> AM_midiAssignMenuColumns() {
    // The numbers 0 to 5 follow the order of the list. A name count has to cover what
    // getDisplayIndex can return: 16 channel names for 0 to 15.
    return {new MidiAssignMenuTableColumn_Parameter,
            new MidiAssignMenuTableColumn_Enum("Channel", 1, new MidiAssignMenu_ChannelInteraction,
                                               AM_MidiChannelNames, 16, "widthChannel"),
            new MidiAssignMenuTableColumn_Enum("Controller", 2, new MidiAssignMenu_ControllerInteraction,
                                               AM_MidiCCNumberNames, AM_MidiCCNumberNameCount,
                                               "widthControllerNr"),
            new MidiAssignMenuTableColumn_Enum("Mode", 3, new MidiAssignMenu_ModeInteraction,
                                               AM_MidiAssignModeNames, AM_MidiAssignModeCount, "widthMode"),
            new MidiAssignMenuTableColumn_Enum("Type", 4, new MidiAssignMenu_TypeInteraction,
                                               AM_MidiCCModeNames, AM_MidiCCModeCount, "widthResolution"),
            new GenericTableColumn_NoHeaderTrigger("Delete", 5, new MidiAssignMenuTable_DeleteInteraction,
                                                   "Delete")};
}

std::vector<TableToolbarButton*> AM_midiAssignMenuButtons() {
    return {new MidiTableAddRowButton, new MidiTableDeleteAllButton};
}

AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction::AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction(
    AM_View_MidiAssignMenu* table)
    : View_ButtonAction(table, kActionName, true), table(table) {}

void AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction::executeAction() {
    AM_printMessage("AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction:executeAction");
    // The log line is written even without a table; only the saving depends on one.
    if (table) table->saveCurrentControlAB_asDefault();
}
