// The table of the plug-in's MIDI controller assignments: one row per row of the editor's copy of
// the assignment map, with parameter, channel, controller, mode, type and a delete trigger. The
// table never edits the engine's map: every edit goes to "Preferences" as an InterCom message,
// the engine rewrites the assignment file, and the table reloads its copy when the file's change
// counter moves (the change notice, or every 25th timer call at the latest).
//
// Editor thread only; the copy is read and edited under the map's own lock.
#pragma once

#include "gui/AM_View_Pane.h"
#include "patching/AM_View_AbstractTableControl.h"
#include "voices/AM_MidiAssignMap.h"

#include <string>
#include <vector>

struct ParameterInfo;

class AM_View_MidiAssignMenu : public AM_View_AbstractTableControl {
public:
    static constexpr const char* kTypeName = "MidiAssignMenu";
    static constexpr int kPollEvery = 25;
    static constexpr uint32_t kPopupCommand = 5;
    static constexpr uint32_t kParameterCommand = 6;
    static constexpr uint32_t kModeItem = (3u << 16) | kPopupCommand;
    static constexpr uint32_t kTypeItem = (4u << 16) | kPopupCommand;
    static constexpr uint32_t kLastClickedItem = (5u << 16) | kPopupCommand;
    static constexpr uint32_t kLastClickedFineItem = (6u << 16) | kPopupCommand;
    enum : uint8_t { kModeNormal = 1, kModeSelected = 6, kModeFineSelected = 7 };

    struct Range {
        int32_t low, high;
    };

    explicit AM_View_MidiAssignMenu(AM_IViewMan* viewMan, const AM_Rect& rect = {0, 0, 430, 12});
    ~AM_View_MidiAssignMenu() override;
    const char* getTypeName() const override { return kTypeName; }

    int getRowCount() override;
    void refreshRows() override {}
    void setAddingRow(bool on) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void timer() override;
    void receiveCom(const char* subject, const char* body) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    // Row r of the copy, or the pending record for r == count; false for any other row.
    bool readRecord(int32_t row, MidiAssignment& out);
    // Writes the pending record for r == count, else the copy's row; false for any other row.
    bool writeRecord(int32_t row, const MidiAssignment& record);
    // The selected row's assignment line to "Preferences" ("SINGLE_MIDI_ASSIGN_CHANGED").
    void sendAssignChanged();
    // The pending record to "Preferences" ("ADD_MIDI_ASSIGN").
    void sendPendingAssignment();
    // Removes row from the view at once (the copy's last row goes) and asks "Preferences" to delete it.
    void deleteRow(int32_t row);
    void deleteAllMidiAssigns();
    // Reloads the copy from the assignment file and redraws.
    void reloadAssignments(int32_t counter);
    // The Parameter cell's text.
    std::string parameterText(int32_t row);

    // Popup menus of the cells, opened at the point.
    void openTypeMenu(float x, float y, int32_t row);
    void openModeMenu(float x, float y, int32_t row);
    void openParameterMenu(float x, float y, int32_t row);

    // Stores "Control A Default"/"Control B Default" from the current "PCore" "CtrlA"/"CtrlB".
    void saveCurrentControlAB_asDefault();

    // Names of equal length compare lexicographically; otherwise the shorter comes first when it is
    // a prefix of the longer without its last character ("Osc 2" before "Osc 10").
    static bool lessParameterName(const std::string& a, const std::string& b);

    const MidiAssignment& getPending() const { return pending; }
    Range getModeRange() const { return modeRange; }
    int32_t getLastCounter() const { return lastCounter; }
    const std::vector<const ParameterInfo*>& getParameters() const { return parameters; }
    const std::vector<std::string>& getModuleNames() const { return moduleNames; }
    const std::vector<std::string>& getFlatModules() const { return flatModules; }
    void setTimerCount(int32_t value) { timerCount = value; }

private:
    MidiAssignMap* map();
    void collectParameters();
    bool isFlat(const std::string& moduleName) const;
    std::string moduleNameOf(const ParameterInfo* parameter);
    void addParameterItems(int32_t menu, const std::string& moduleName, const MidiAssignment& record,
                           bool plainRow);

    MidiAssignment pending;
    Range channelRange{1, 16}, controllerRange{1, 127}, modeRange{1, 3}, typeRange{0, 3};
    std::vector<const ParameterInfo*> parameters;
    std::vector<std::string> moduleNames, flatModules;
    int32_t lastCounter = -1;
    int32_t timerCount = 0;
    bool cellChanged = false;
    bool overlayState[AM_View_Pane::kOverlayPaneCount] = {};
};
