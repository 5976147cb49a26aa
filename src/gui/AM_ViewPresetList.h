// One preset list of an editor as the view interface owns it: the preset browser's model
// (ModulePresetList), made through the process-wide preset manager, together with the editor
// services the model asks for (GUI manager and view interface) and the tree builder's host.
// GUI thread only, except setPendingCurrentPreset (any thread, under the list's own lock).
#pragma once

#include "browser/AM_PresetListViewMan.h"
#include "browser/PresetFolderFactory.h"
#include "gui/AM_IModulePresetList.h"

#include <memory>
#include <string>

class AM_View_Interface;
class AM_ViewMan;
namespace AM_Tags {
class Description;
}

class AM_ViewPresetList final : public AM_IModulePresetList, public AM_PresetListViewMan {
public:
    // The list from the preset manager; null when the manager made none. The view interface and
    // the GUI manager outlive the list (the editor clears its lists before it closes).
    static std::unique_ptr<AM_ViewPresetList> create(AM_View_Interface& viewInterface, AM_ViewMan& viewMan,
                                                     const std::string& name, const std::string& moduleName,
                                                     std::int32_t kind, std::uint64_t nameLimit);
    ~AM_ViewPresetList() override;
    AM_ViewPresetList(const AM_ViewPresetList&) = delete;
    AM_ViewPresetList& operator=(const AM_ViewPresetList&) = delete;

    bool belongsTo(const AM_ViewMan* manager) const { return manager == &vm; }
    // The tag model of the list's database; none without one.
    const AM_Tags::Description* tagModel() const;

    // ---- AM_IModulePresetList
    const char* getName() const override;
    std::int32_t getKind() const override;
    const char* getCurrentPresetName() const override;
    const char* getCurrentSuffix() const override;
    void setPendingCurrentPreset(const char* name, const char* extension) override;
    void setBoundParameter(std::int32_t id) override;
    void loadPreviousPreset() override;
    void loadNextPreset() override;
    void toggleShowJunk() override;
    void hideEmptyFolders() override;
    void toggleTagInspector() override;
    std::int32_t getDatabaseState() const override;
    bool savePreset(const char* name) override;
    bool currentPresetIsShipped() const override;
    ModulePresetList* getPresetModel() override { return list.get(); }
    void pollDatabase() override;

    // ---- AM_PresetListViewMan: the GUI manager
    AM_Object* rootControl() override;
    std::optional<std::string> readPreference(const std::string& section, const std::string& key,
                                              std::int32_t id) override;
    void storePreference(const std::string& section, const std::string& key, const std::string& value,
                         std::int32_t first, std::int32_t second, bool save) override;
    AM_PreferencesView* preferences() override;
    AM_IdleTaskList* idleTasks() override;
    void queueMessageBox(const std::string& title, const std::string& text) override;
    std::string askQuestion(const std::string& title, const std::string& text,
                            const std::vector<std::string>& labels) override;
    void beginUndoStep() override;
    void requestControlsRefresh() override;
    void presetNameChanged() override;
    void setPresetDatabaseReadyOnce() override;
    void sendInstallFinished() override;
    AM_ProductNames productNames() override;

    // ---- AM_PresetListViewMan: the view interface
    std::optional<std::int32_t> findParameterByName(const std::string& module,
                                                    const std::string& parameter) override;
    float getParameterValue(std::int32_t id) override;
    std::string getStringParameter(std::int32_t id) override;
    void setStringParameter(std::int32_t id, const std::string& text) override;
    void setParameterData(std::int32_t id, const void* data, std::int32_t bytes) override;
    std::vector<char> getStateInfo(const std::string& name) override;
    void setStateInfo(const char* data, std::uint32_t bytes, const std::string& name) override;
    void sendInterComMessage(const std::string& addressees, const std::string& subject,
                             const std::string& body) override;
    std::optional<std::int32_t> findModuleRecord(const std::string& module) override;
    void refreshModuleControls(std::int32_t moduleIndex) override;
    std::int32_t saveFormat() override;
    std::string presetExtension() override;
    std::vector<char> savePresetAsFxp() override;
    std::vector<char> exportPatchXml() override;
    void setParameterValue(std::int32_t id, float value) override;
    const AM_ProductNames* pluginInfo() override;
    std::string productName() override;
    ModulePresetList* findPresetList(const std::string& name) override;

private:
    // The preset manager's tree builder asks the list's editor through this.
    class TreeHost;

    AM_ViewPresetList(AM_View_Interface& viewInterface, AM_ViewMan& viewMan);

    AM_View_Interface& vi;
    AM_ViewMan& vm;
    PresetFolderFactory factory;
    std::unique_ptr<ModulePresetList> list;
};
