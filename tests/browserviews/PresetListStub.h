// The list "Presets" as a format hands it to the editor, over a real list model and its database's
// scan state, and a view interface that hands out only that list.
#pragma once

#include "browser/ModulePresetList.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_View_Interface.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <string>

namespace kbvstub {

class PresetListStub : public AM_IModulePresetList {
public:
    explicit PresetListStub(ModulePresetList& list, bool showsModelName = true)
        : model(list), showsModelName_(showsModelName) {}
    const char* getName() const override { return "Presets"; }
    std::int32_t getKind() const override { return 0; }
    const char* getCurrentPresetName() const override {
        return showsModelName_ ? model.currentName().c_str() : "...";
    }
    const char* getCurrentSuffix() const override { return "vkp"; }
    void setPendingCurrentPreset(const char*, const char*) override {}
    void setBoundParameter(std::int32_t) override {}
    std::int32_t getDatabaseState() const override {
        const auto& db = model.sharedDatabase();
        return db ? db->impl().scanState() : 0;
    }
    ModulePresetList* getPresetModel() override { return &model; }
    ModulePresetList& model;

private:
    bool showsModelName_;
};

class PresetListInterface : public AM_View_Interface {
public:
    AM_IModulePresetList* findPresetList(const char* name) const override {
        return name && std::string(name) == "Presets" ? list : nullptr;
    }
    AM_IModulePresetList* list = nullptr;
};

} // namespace kbvstub
