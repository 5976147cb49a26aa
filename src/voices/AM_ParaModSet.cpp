// The ParaMod pool: creation of the 16 modulators and the choice of one per host value.
#include "voices/AM_ParaModSet.h"

#include "engine/AM_IEngineRoot.h"
#include "engine/AM_MainLoopCircuit.h"
#include "params/AM_AudioObjectOwner.h"
#include "voices/AM_ParaMod.h"

#include <memory>

AM_ParaModSet& AM_ParaModSet::create(AM_IEngineRoot& engine) {
    auto set = std::unique_ptr<AM_ParaModSet>(new AM_ParaModSet(engine));
    // The root owns its modules as every module owner does.
    auto* owner = dynamic_cast<AM_AudioObjectOwner*>(&engine);
    AM_ParaMod* previous = nullptr;
    for (std::int32_t i = 0; i < kCount; ++i) {
        auto* mod = new AM_ParaMod(owner, i + 1, previous);
        engine.addModule(mod);
        mod->setVoiceGroup(-1, false, false);
        set->mods[i] = mod;
        previous = mod;
    }
    AM_MainLoopCircuit::ModulatorRegistry& registry = engine.getMainLoopCircuit()->getModulatorRegistry();
    for (AM_ParaMod* mod : set->mods)
        registry.modulators.push_back(mod);
    AM_ParaModSet& result = *set;
    // The plain pointer and the reference are taken before the move, which leaves set null. The
    // object itself stays where it is, so both remain valid while the registry owns it.
    registry.pool = set.get();
    registry.ownedPool = std::move(set);
    result.followVoiceManager();
    return result;
}

void AM_ParaModSet::setVoiceManager(iProcessableParamVoiceManager* manager) {
    voiceManager = manager;
    for (AM_ParaMod* mod : mods)
        mod->setVoiceManager(manager);
}

// Runs at creation and again before each value, so a manager that appears or changes later is
// picked up. A null one is ignored and the last known manager stays.
void AM_ParaModSet::followVoiceManager() {
    AM_MainLoopCircuit* main = engine.getMainLoopCircuit();
    auto* manager = main != nullptr ? static_cast<iProcessableParamVoiceManager*>(
                                          main->getModulatorRegistry().voiceParameterInterface)
                                    : nullptr;
    if (manager != nullptr && manager != voiceManager) setVoiceManager(manager);
}

bool AM_ParaModSet::setModulation(std::int32_t parameter, std::int16_t channel, std::int16_t key,
                                  float amount, std::int64_t time) {
    followVoiceManager();
    bool emptied = false;
    // Values with the same time share one sweep. A 0 stored at time 100 stays an entry through
    // further calls at 100 and goes at the first call with a later time.
    if (time > lastTime) {
        // The call stands left of the ||, so each modulator is swept. The other way round, the
        // first true would skip the rest.
        for (AM_ParaMod* mod : mods)
            emptied = mod->removeZeroEntries() || emptied;
        lastTime = time;
    }
    AM_ParaMod* chosen = nullptr;
    for (AM_ParaMod* mod : mods)
        if (mod->getBoundParameter() == parameter) {
            chosen = mod;
            break;
        }
    // A modulator whose entries were all removed is still bound, so it does not count as free
    // here.
    if (chosen == nullptr)
        for (AM_ParaMod* mod : mods)
            if (mod->getBoundParameter() == -1) {
                chosen = mod;
                break;
            }
    if (chosen == nullptr) {
        chosen = mods[0];
        // The least recently written modulator is taken over. With stamps 40, 12, 12 the second is
        // chosen, since a tie keeps the earlier one.
        for (AM_ParaMod* mod : mods)
            if (mod->getTimeStamp() < chosen->getTimeStamp()) chosen = mod;
    }
    // Binding must come first: a change of parameter clears the entries and would drop a value
    // stored before it.
    chosen->bindParameter(parameter);
    chosen->setValue(channel, key, amount, time);
    return emptied;
}
