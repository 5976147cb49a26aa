// The product's engine root: the engine every format adapter creates, one per plug-in instance.
// It fixes the product's identity from its plug-in definition, builds the product's module tree
// (createModules), applies the product's parameter policy once the table is collected
// (adjustParameters), loads the built-in default state (initState), places the effects in the
// effect grid (engage) and hands the host's per-note modulation to the ParaMod pool.
//
// Only the plug-in id "TpQ4" is the product: an engine of any other id keeps the framework's
// "AM_Plugin" identity and builds only the framework's modules. The product's own modules come
// from the module set the creator hands in; without one the tree holds only what the engine
// builds itself (the effect grid).
#pragma once

#include "engineroot/AM_AudioMan.h"
#include "foundation/Korvane_Version.h"

#include <cstdint>
#include <string>

class AM_GridCircuit;
class Korvane_ModuleSet;

class Korvane_AudioMan : public AM_AudioMan {
public:
    static constexpr std::int32_t kPluginId = 0x54705134; // "TpQ4"
    static constexpr std::int32_t kVersion = kKorvaneVersion;
    static constexpr std::int32_t kInternalChannels = 10;

    explicit Korvane_AudioMan(std::int32_t pluginId, const Korvane_ModuleSet* modules = nullptr);
    ~Korvane_AudioMan() override;

    void createModules() override;
    void adjustParameters() override;
    void initState() override;
    void engage() override;
    void modulateParameter(std::int32_t parameter, float value, float unused, std::int16_t channel,
                           std::int16_t key, std::int32_t sampleOffset) override;

    bool isProduct() const { return pluginId == kPluginId; }
    AM_GridCircuit* getEffectGrid() const { return effectGrid; }
    const Korvane_ModuleSet* getModuleSet() const { return moduleSet; }

    // The built-in default state: the preset text of every module of the product with its
    // initial values, then the data section. The data section carries the complex values of the
    // modules this engine has built; records of modules it lacks are empty, so that the numbers
    // the text refers to stay the same.
    static const std::string& defaultStateText(); // the text without its data section
    std::string buildDefaultState();

private:
    void createEffectGrid();

    const Korvane_ModuleSet* moduleSet = nullptr; // outlives the engine
    AM_GridCircuit* effectGrid = nullptr;         // owned by the tree
};
