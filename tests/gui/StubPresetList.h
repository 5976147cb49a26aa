// A preset list for the manager's tests: a name, the database state it reports and the names it
// was asked to save under.
#pragma once

#include "gui/AM_IModulePresetList.h"

#include <string>
#include <vector>

namespace ktest {

class StubPresetList : public AM_IModulePresetList {
public:
    const char* getName() const override { return "Presets"; }
    std::int32_t getKind() const override { return 0; }
    const char* getCurrentPresetName() const override { return "..."; }
    const char* getCurrentSuffix() const override { return ""; }
    void setPendingCurrentPreset(const char*, const char*) override {}
    void setBoundParameter(std::int32_t) override {}
    std::int32_t getDatabaseState() const override { return state; }
    bool savePreset(const char* name) override {
        saved.push_back(name);
        return true;
    }
    std::int32_t state = 0;
    std::vector<std::string> saved;
};

} // namespace ktest
