// The preset text on the real parameter manager: AM_ParaManPresetText gives the writer and the
// reader (AM_PresetWriter, AM_PresetReader) the manager's table, its modules with their records,
// value names, locks and complex values, the modulation-source lists and the meta texts, and
// plugs itself into the manager, so that AM_ParaMan::createSetting, getStateInfo and
// setStateInfo produce and read the preset text.
//
// Life: create it after the manager has collected its table; it installs itself on the manager
// and removes itself when destroyed. One per manager.
// Thread: whichever thread saves or applies the state, one state at a time (as the manager's
// state calls); values are applied through AM_ParaMan::setParam, which the audio thread reads.
#pragma once

#include "params/AM_ParaMan.h"
#include "presetfile/AM_PresetModel.h"
#include "presetfile/AM_PresetReader.h"
#include "presetfile/AM_PresetWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AM_ParaManPresetText : public AM_PresetTextHandler, public AM_PresetModel {
public:
    explicit AM_ParaManPresetText(AM_ParaMan& manager);
    ~AM_ParaManPresetText() override;
    AM_ParaManPresetText(const AM_ParaManPresetText&) = delete;
    AM_ParaManPresetText& operator=(const AM_ParaManPresetText&) = delete;

    // The state as a host stores it: prefix (a "#pgm=" line, may be null) first, the text, the
    // data section. The buffer stays valid until the next call.
    const char* getStateInfo(int* length, bool projectSave, const char* prefix);

    // Module presets of an ancestor include the modules that carry this mark (tree mark 4).
    void setModulePresetMark(std::int32_t moduleIndex, bool on);
    // Developer switch lines ("!EDITOR=YES") are honoured only while this is on (off by default).
    void setDeveloperSwitches(bool on) { switches_ = on; }
    // Where "<? ... ?>" blocks go; without a factory the reader steps over them.
    void setScriptFactory(std::function<std::unique_ptr<AM_ScriptHandOver>()> factory) {
        scriptFactory_ = std::move(factory);
    }

    // ---- AM_PresetTextHandler ----
    bool createSetting(AM_ParaMan& manager, std::string& out) override;
    bool setStateInfo(AM_ParaMan& manager, char* text, std::size_t length, std::int32_t mode) override;

    // ---- AM_PresetModel ----
    const char* productName() const override;
    std::uint32_t engineVersion() const override;
    void setEngineVersion(std::uint32_t version) override;
    int parameterCount() const override;
    ParameterInfo* parameter(int index) override;
    float parameterValue(int index) const override;
    void setParameterValue(int index, float value) override;
    int parameterValueNames(int index, const AM_NameSlot** names) const override;
    void* complexData(int index) override;
    bool setComplexData(int index, const void* data, std::size_t size) override;
    bool resetComplexParameter(int index) override;
    void parameterChangedByPreset(int index) override;
    int moduleCount() const override;
    const char* moduleShortName(int module) const override;
    const char* moduleLongName(int module) const override;
    bool moduleActive(int module) const override;
    int moduleParent(int module) const override;
    bool moduleMarkedForPresets(int module) const override;
    int moduleFirstParameter(int module) const override;
    int moduleParameterCount(int module) const override;
    int findModule(std::string_view name) const override;
    bool moduleMatchesShortName(int module, std::string_view name) const override;
    int coreModule() const override;
    int findParameter(std::string_view module, std::string_view parameter) const override;
    int sourceCount(bool secondary) const override;
    const char* sourceName(bool secondary, int index) const override;
    bool hasMetaTexts() const override;
    std::string_view metaText(AM_MetaField field) const override;
    void setMetaText(AM_MetaField field, std::string_view text) override;
    void sendToHost(int message, int index, void* data) override;
    bool developerSwitches() const override { return switches_; }
    void setOverride(int which, int value) override;
    int getOverride(int which) const override;
    const AM_ProductNames* productRecord() const override;
    std::uint32_t pluginVersion() const override;
    void setCurrentModule(int module) override { manager_.setCurrentModule(module); }
    void stopRamps() override { manager_.stopRamps(); }
    void restartRamps() override { manager_.restartRamps(); }
    std::unique_ptr<AM_ScriptHandOver> createScriptHandOver() override;

private:
    static constexpr int kOverrides = 8;

    AM_AudioObject* module(int index) const { return manager_.getModuleByIndex(index); }
    bool owns(const AM_ParaMan& manager, const char* call) const;

    AM_ParaMan& manager_;
    AM_PresetWriter writer_;
    AM_PresetReader::Buffers buffers_;
    std::vector<std::uint8_t> marks_;             // by module index
    mutable std::vector<std::string> sources_[2]; // terminated copies of the 24-byte source names
    std::vector<std::uint8_t> padded_;            // a short binary record widened to its storage
    bool switches_ = false;
    int overrides_[kOverrides] = {};
    std::function<std::unique_ptr<AM_ScriptHandOver>()> scriptFactory_;
};
