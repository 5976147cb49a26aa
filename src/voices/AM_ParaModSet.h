// The product's pool of per-note parameter modulators: the 16 ParaMods "PMod1" .. "PMod16" of the
// main circuit, and the choice of the one that takes a host value.
#pragma once

#include "engine/AM_ParaModPool.h"

#include <cstdint>

class AM_IEngineRoot;
class AM_ParaMod;
class iProcessableParamVoiceManager;

class AM_ParaModSet : public AM_ParaModPool {
public:
    static constexpr std::int32_t kCount = 16;

    // The first step of the product's module tree: creates the 16 ParaMods, chained in creation
    // order, adds them to the engine's main circuit (voice group -1), lists them in its modulator
    // registry and installs the set there as the engine's pool (the registry keeps it).
    static AM_ParaModSet& create(AM_IEngineRoot& engine);

    // Audio thread: one host value. A later time first clears the entries set to 0 everywhere;
    // then the ParaMod bound to the parameter takes it, else a free one, else the oldest.
    // True when a ParaMod was left empty by that clearing.
    bool setModulation(std::int32_t parameter, std::int16_t channel, std::int16_t key, float amount,
                       std::int64_t time) override;
    // Hands the voice circuit's voice manager to every ParaMod.
    void setVoiceManager(iProcessableParamVoiceManager* manager);

    AM_ParaMod* get(std::int32_t i) const { return i >= 0 && i < kCount ? mods[i] : nullptr; }
    std::int64_t getLastTime() const { return lastTime; }

private:
    explicit AM_ParaModSet(AM_IEngineRoot& engine) : engine(engine) {}
    // The voice circuit registers its voice manager after this step: pick it up on first use.
    void followVoiceManager();

    AM_IEngineRoot& engine;
    AM_ParaMod* mods[kCount] = {}; // owned by the module tree
    std::int64_t lastTime = 0;
    iProcessableParamVoiceManager* voiceManager = nullptr;
};
