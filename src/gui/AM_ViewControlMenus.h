// The menus of one control and the commands they send back: the layout editor's edit-mode menu
// (create control, module, parameters, listeners, graphics, colours, layers, templates, order,
// lock, rename), the MIDI-learn and meta-assign menus of normal mode, the answers a control gives
// to another control's listener and colour menus, and renaming.
//
// A control makes its part on first use (AM_ViewControl::editMenus) and forwards its menu calls to
// it in one line each; the part reads and edits the control's slots, ports and flags as the
// control's own code would. The module the parameters menu lists and the control being renamed are
// shared by every control of the process, as only one menu or rename field is open at a time.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>
#include <vector>

class AM_Colour;
struct ParameterInfo;

class AM_ViewControlMenus {
public:
    explicit AM_ViewControlMenus(AM_ViewControl& owner) : control(owner) {}
    // A control that goes while being renamed is forgotten: the rename field's end finds none.
    ~AM_ViewControlMenus();
    AM_ViewControlMenus(const AM_ViewControlMenus&) = delete;
    AM_ViewControlMenus& operator=(const AM_ViewControlMenus&) = delete;

    // ---- menus ----
    // The edit-mode menu; open: a menu of its own at the point (titled with the control's name)
    // shown at the end, otherwise the items join the main menu (0). Nothing outside edit mode.
    void buildEditMenu(float x, float y, bool open);
    // "assign to" submenus for the ports bound to MIDI-learnable float parameters, one item per
    // meta controller, checked where the meta holds the parameter.
    void buildAssignMenu(int32_t menu);
    // Learns the ports' parameters (the first kLearnMenuSize ports), then buildLearnMenu.
    void addMidiLearnMenu(int32_t menu);
    // The lock item for the learn parameters, the MIDI learn and unlearn items of the learnable
    // parameters (none while a "MidiLearnPane" exists) and the wheel raster switch.
    void buildLearnMenu(int32_t menu);
    // Only the learn and unlearn items of the control's learnable parameters.
    void buildLearnMenuForPorts(int32_t menu);
    // The parameters the lock item and a learn command without a pointer act on, in order; cut at
    // kLearnMenuSize, the rest none.
    void setLearnParameters(const std::vector<const ParameterInfo*>& list);
    // nullptr outside 0..kLearnMenuSize-1 or where none is set.
    const ParameterInfo* getLearnParameter(int index) const;

    // ---- commands ----
    // A chosen item of a normal (mode 0) or edit-mode (kEditMenuContext) menu; true when handled
    // (and always for an item not chosen).
    bool handleCommand(float x, float y, int32_t mode, bool chosen, uint32_t item, void* pointer);

    // ---- answers to other controls' menus ----
    // Adds this control's ports whose types the asker's listener port accepts to the query's menu.
    void answerPortProviders(AM_ViewControl* asker, int listenerPort,
                             const AM_ViewControl::ProviderQuery& query);
    // Files an answering colour under "standard", "default" or the slot's own menu.
    void replyColourAnswer(AM_Colour* colour, const AM_ViewControl::ColourMenuQuery& query);

    // ---- renaming ----
    // Opens the manager's text field on the control's name and remembers the old one.
    void beginRename();
    // A typed name of three or more characters that no other control has; otherwise the old name
    // stays. Ends the rename either way.
    void finishRename(const char* newName);
    static AM_ViewControl* getRenamedControl() { return renamedControl; }

    // The module the parameters menu lists when it lists one module at a time.
    static int32_t getMenuModule() { return menuModule; }
    static void setMenuModule(int32_t module) { menuModule = module; }

private:
    // Item flags: a check box, a checked one, a separator, a disabled item, a template's item.
    static constexpr uint32_t kCheck = 0x20000, kChecked = 0x60000, kSeparator = 0x80000,
                              kDisabled = 0x400000;
    static constexpr uint32_t kTemplateItem = 0x200000;
    // An item's id: the command in the low 16 bits, its index above.
    static uint32_t itemId(uint32_t command, uint32_t index) { return (command & 0xffffu) | (index << 16); }

    void buildParametersMenu(int32_t menu);
    void buildListenersMenu(int32_t menu);
    void buildColoursMenu(int32_t menu);
    void buildLayerMaskMenu(int32_t menu);
    void addLearnItems(int32_t menu, const std::vector<const ParameterInfo*>& learnable,
                       bool betweenSeparators);
    bool handleNormalCommand(uint32_t item, void* pointer);
    bool handleEditModeCommand(float x, float y, uint32_t item, void* pointer);

    AM_ViewControl& control;
    const ParameterInfo* learnParameters[AM_ViewControl::kLearnMenuSize] = {};

    static int32_t menuModule;
    static AM_ViewControl* renamedControl;
    static char nameBeforeRename[32];
    static char renameBuffer[40];
};
