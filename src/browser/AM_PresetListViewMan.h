// What a preset list model asks of the editor that owns it: the GUI manager's services (root
// control, preferences, message boxes, undo, idle tasks, control refreshes) and the view
// interface's road to the engine (parameters by name, the state text in and out, InterCom).
// The GUI layer implements it; everything here runs on the GUI thread.
#pragma once

#include "foundation/AM_DataFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AM_IdleTaskList;
class AM_Object;
class AM_PreferencesView;
class ModulePresetList;
struct AM_ControllerLayoutPage;
struct AM_ProductNames;

class AM_PresetListViewMan {
public:
    virtual ~AM_PresetListViewMan() = default;

    // ---- GUI manager
    // The editor's root control; the lists broadcast through it. None while the editor has none.
    virtual AM_Object* rootControl() = 0;
    // The stored text of a GUI preference; none when nothing is stored.
    virtual std::optional<std::string> readPreference(const std::string& section, const std::string& key,
                                                      std::int32_t id) = 0;
    virtual void storePreference(const std::string& section, const std::string& key, const std::string& value,
                                 std::int32_t first, std::int32_t second, bool save) = 0;
    // The editor's preference records, for change listeners; may be null.
    virtual AM_PreferencesView* preferences() = 0;
    virtual AM_IdleTaskList* idleTasks() = 0;
    // A modal box drawn in the GUI with the title, the text and "OK", shown when the GUI gets to it.
    virtual void queueMessageBox(const std::string& title, const std::string& text) = 0;
    // A native question; answers the label of the chosen button, the last label when it ends otherwise.
    virtual std::string askQuestion(const std::string& title, const std::string& text,
                                    const std::vector<std::string>& labels) = 0;
    // Opens an undo step holding the whole plug-in state as it is now.
    virtual void beginUndoStep() = 0;
    virtual void requestControlsRefresh() = 0;
    virtual void presetNameChanged() = 0;
    // The flag that the preset database has been ready once.
    virtual void setPresetDatabaseReadyOnce() = 0;
    // Message 198 through the GUI manager's own object.
    virtual void sendInstallFinished() = 0;
    // The editor's maker, main product (component) and sub-product names.
    virtual AM_ProductNames productNames() { return {}; }

    // ---- view interface (the engine)
    // The id of a module's parameter; none when there is no such parameter.
    virtual std::optional<std::int32_t> findParameterByName(const std::string& module,
                                                            const std::string& parameter) = 0;
    virtual float getParameterValue(std::int32_t id) = 0;
    virtual std::string getStringParameter(std::int32_t id) = 0;
    // Copies the text into a string parameter, cut to the parameter's size.
    virtual void setStringParameter(std::int32_t id, const std::string& text) = 0;
    // Sets a block parameter (a tuning table) as if the GUI had changed it.
    virtual void setParameterData(std::int32_t id, const void* data, std::int32_t bytes) = 0;
    // The state text of the whole sound ("Presets") or of one module (a module list's name).
    virtual std::vector<char> getStateInfo(const std::string& name) = 0;
    virtual void setStateInfo(const char* data, std::uint32_t bytes, const std::string& name) = 0;
    virtual void sendInterComMessage(const std::string& addressees, const std::string& subject,
                                     const std::string& body) = 0;
    // The module index of a module of that name; none when there is none.
    virtual std::optional<std::int32_t> findModuleRecord(const std::string& module) = 0;
    // Sends the current value of every shown parameter of the module (negative: all) to its controls.
    virtual void refreshModuleControls(std::int32_t moduleIndex) = 0;

    // ---- saving, converting and NKS export (defaults: an editor that offers none of it)
    // The save format: 0 the host's preset file, 3 NKS, 45 the patch description, anything else
    // the native state text.
    virtual std::int32_t saveFormat() { return 1; }
    // The host format's preset extension, with or without its dot.
    virtual std::string presetExtension() { return "vkp"; }
    // The bytes of the host format's preset file and of the patch description; empty: none.
    virtual std::vector<char> savePresetAsFxp() { return {}; }
    virtual std::vector<char> exportPatchXml() { return {}; }
    // Sets a plain (number) parameter as the GUI does.
    virtual void setParameterValue(std::int32_t /*id*/, float /*value*/) {}
    // The product's names (maker, component, product) for its folders; none without a record.
    virtual const AM_ProductNames* pluginInfo() { return nullptr; }
    // The product's name as the GUI manager shows it ("Korvane").
    virtual std::string productName() { return {}; }
    // The GUI manager's instrument flag (else an effect).
    virtual bool isInstrument() { return true; }
    // The native question about a preset that exists: "Backup + Save", "Overwrite" or "Cancel".
    virtual std::string askPresetExists(const std::string& name) {
        return askQuestion("Preset exists", "A preset named '" + name + "' already exists.",
                           {"Backup + Save", "Overwrite", "Cancel"});
    }
    // A native box with an error icon and the one button "OK".
    virtual void showErrorBox(const std::string& caption, const std::string& text) {
        askQuestion(caption, text, {"OK"});
    }
    // The engine's controller pages for a kind of host (5 NKS); this product's engine has none.
    virtual void controllerLayout(std::int32_t /*kind*/, std::int32_t /*perPage*/,
                                  std::vector<AM_ControllerLayoutPage>& /*pages*/) {}
    // Another preset list of the editor by its name; none when it has none.
    virtual ModulePresetList* findPresetList(const std::string& /*name*/) { return nullptr; }
};
