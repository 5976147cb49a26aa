// The product engine in tests: a data folder beside a stand-in plug-in file (presets, MIDI
// programs, support files), and engines of the product, with the product's own modules unless a
// test asks for none, and their host callbacks recorded.
#pragma once

#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "foundation/AM_DataFolderRelocation.h"
#include "sdk/win32/ModulePath.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ktest {

// "Korvane.data" next to the plug-in file, for the length of a test.
struct KorvaneDataFolder {
    TempDir dir;
    KorvaneDataFolder() {
        writeFile(dir / "plug" / "Korvane.so", "not really a library");
        std::filesystem::create_directories(data() / "Data");
        win32::setModulePathOverride(dir / "plug" / "Korvane.so");
        AM_forgetDataFolderChoice();
    }
    ~KorvaneDataFolder() {
        win32::setModulePathOverride(std::nullopt);
        AM_forgetDataFolderChoice();
    }
    KorvaneDataFolder(const KorvaneDataFolder&) = delete;
    KorvaneDataFolder& operator=(const KorvaneDataFolder&) = delete;

    std::filesystem::path data() const { return dir / "plug" / "Korvane.data"; }
    std::filesystem::path presets() const { return data() / "Presets" / "Korvane"; }
    std::filesystem::path midiPrograms() const { return presets() / "MIDI Programs"; }
    std::filesystem::path support() const { return data() / "Support"; }
};

class KorvaneEngine : public Korvane_AudioMan {
public:
    explicit KorvaneEngine(std::int32_t id = kPluginId,
                           const Korvane_ModuleSet* modules = &Korvane_productModules())
        : Korvane_AudioMan(id, modules) {}
    void createModules() override {
        Korvane_AudioMan::createModules();
        if (extra) extra(*this);
    }
    static void record(std::int32_t kind, std::int32_t value, void* user, std::int32_t) {
        static_cast<KorvaneEngine*>(user)->callbacks.push_back({kind, value});
    }
    void listen() { setHostCallback(&KorvaneEngine::record, this); }
    void setSampleRate(float rate) {
        AM_CircuitContext& c = *getCircuitContext();
        c.sampleRate = rate;
        c.inverseSampleRate = 1.0f / rate;
        c.sampleRateDouble = rate;
        c.secondsPerFrame = 1.0 / rate;
    }
    // Sets the rendered time (16-frame units) the MIDI learn measures.
    void setUnits(std::int64_t units) { getCircuitContext()->unitCounter = units; }
    std::int32_t id(const char* module, const char* parameter) { return getParameter(module, parameter); }
    float value(const char* module, const char* parameter) {
        return getParameterValue(id(module, parameter), false);
    }
    void set(const char* module, const char* parameter, float v) {
        setParameterValue(id(module, parameter), v, false);
    }

    std::function<void(KorvaneEngine&)> extra; // modules of the tests, added after the product's
    std::vector<std::pair<std::int32_t, std::int32_t>> callbacks;
    using AM_AudioMan::block;
};

} // namespace ktest
