// A small real engine for the preset text: the parameter manager "PCore" with two envelopes of one
// kind, an effect and an LFO that no one uses, and the preset text installed on the manager.
#pragma once

#include "../params/ParaManHarness.h"
#include "presetfile/AM_ParaManPresetText.h"

#include <string>
#include <vector>

namespace ktest {

// A module with value names, text and binary storage for its complex parameters.
class PresetModule : public TestModule {
public:
    // The outer index of names is the parameter's index, and the list may be shorter than the
    // table. In {{}, {"Gate", "Trigger"}} the empty first entry skips parameter 0, so the names go
    // to parameter 1.
    PresetModule(const char* name, std::vector<ParameterInfo> table,
                 std::vector<std::vector<std::string>> names = {})
        : TestModule(nullptr, name, std::move(table)) {
        storage.resize(records.size());
        slots.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The maximum of a complex parameter is its size in bytes. Other kinds keep an empty
            // vector, which getParameterPointer takes as the sign to ask the base class.
            if (records[i].kind() == AM_ParamKind::kComplex)
                storage[i].assign(static_cast<std::size_t>(records[i].maxValue), '\0');
            if (i < names.size()) {
                // Names lie back to back in fixed-size slots, so name k starts at k *
                // kNameSlotSize and the reader can index them as an array of AM_NameSlot.
                slots[i].assign(names[i].size() * kNameSlotSize, '\0');
                for (std::size_t k = 0; k < names[i].size(); ++k)
                    AM_fillNameSlot(*reinterpret_cast<AM_NameSlot*>(slots[i].data() + k * kNameSlotSize),
                                    names[i][k].c_str());
            }
        }
    }
    // The count comes from the byte size, so three names give 3, and a parameter without names
    // gives 0 and a null pointer. The pointer leads into slots and holds until that vector
    // changes.
    std::int32_t getParameterValueNames(std::int32_t i, const AM_NameSlot*& names) override {
        const auto& s = slots[static_cast<std::size_t>(i)];
        names = s.empty() ? nullptr : reinterpret_cast<const AM_NameSlot*>(s.data());
        return static_cast<std::int32_t>(s.size() / kNameSlotSize);
    }
    // The sign is tested before the cast, because a negative index would otherwise turn into a
    // huge unsigned one.
    void* getParameterPointer(std::int32_t i) override {
        if (i >= 0 && static_cast<std::size_t>(i) < storage.size() &&
            !storage[static_cast<std::size_t>(i)].empty())
            return storage[static_cast<std::size_t>(i)].data();
        return TestModule::getParameterPointer(i);
    }
    // The length is bounded by the buffer, so a text that fills it without a terminator still ends
    // there.
    std::string text(int i) const {
        const auto& s = storage[static_cast<std::size_t>(i)];
        return std::string(s.data(), strnlen(s.data(), s.size()));
    }
    void makeInactive() { addFlags(AM_ModuleFlag::kModulationSource); } // a source no one uses

    std::vector<std::vector<char>> storage;
    std::vector<std::vector<char>> slots;
};

inline ParameterInfo textParam(const char* name, float size) {
    return ParameterInfo(name, name, AM_ParamKind::kComplexText, 0, size, 0, "");
}
// The size travels as the parameter's maximum, where the PresetModule constructor picks it up to
// allocate the bytes.
inline ParameterInfo blobParam(const char* name, float size) {
    return ParameterInfo(name, name, AM_ParamKind::kComplex, 0, size, 0, "");
}
// The default equals the minimum, -1, a value no parameter index can have.
inline ParameterInfo refParam(const char* name) {
    return ParameterInfo(name, name, AM_ParamKind::kReference, -1, 0, -1, "");
}

// Both envelopes get the same table, so they differ by module name alone. Tests address the
// parameters by position: Att 0, Mode 1, Rel 2, Name 3.
inline PresetModule* makeEnvelope(const char* name) {
    return new PresetModule(name,
                            {floatParam("Att", 0, 10, 0.5f),
                             intParam("Mode", 0, 2, 0, AM_ParamFlag::kStoreValueName),
                             floatParam("Rel", 0, 10, 1.0f), textParam("Name", 16)},
                            {{}, {"Gate", "Trigger", "Loop"}});
}

// Members are initialised in the order they are declared, and this order matters: the modules must
// exist before rig receives them, and rig must have its manager before text is built on it.
struct PresetSynth {
    PresetModule* env1 = makeEnvelope("ENV1: Env1");
    PresetModule* env2 = makeEnvelope("ENV2: Env2");
    // One parameter for each special case of storage: a plain float, a reference, binary data, a
    // value flagged as not stored, and a float with a negative range. Their positions are 0 to 4.
    PresetModule* fx = new PresetModule(
        "FX: Effect", {floatParam("Mix", 0, 1, 0.25f), refParam("Dst"), blobParam("Blob", 8),
                       intParam("Inst", 0, 9, 0, AM_ParamFlag::kNotStored), floatParam("Hold", -10, 10, 0)});
    // The lambda sets the flag before rig gets the module, so the manager sees it from the start.
    PresetModule* lfo = [] {
        auto* m = new PresetModule("LFO1: Lfo1", {floatParam("Rate", 0, 20, 2)});
        m->makeInactive();
        return m;
    }();
    ParaManRig rig{0, 0, {env1, env2, fx, lfo}};
    AM_ParaManPresetText text{*rig.manager};

    AM_ParaMan& manager() { return *rig.manager; }
    // Turns a position within a module into the manager's number: with an offset of 20, position 1
    // becomes 21.
    std::int32_t id(AM_AudioObject* m, int i) const { return m->parameterOffset + i; }
    std::int32_t core(const char* shortName) const { return text.findParameter("PCore", shortName); }
    float value(AM_AudioObject* m, int i) { return rig.manager->getParameterValue(id(m, i), false); }
    void set(AM_AudioObject* m, int i, float v) { rig.manager->setParam(id(m, i), v, 0.0f, true); }
    void setCore(const char* shortName, float v) { rig.manager->setParam(core(shortName), v, 0.0f, true); }
    void setText(AM_AudioObject* m, int i, const std::string& t) {
        // The size counts the terminator, so "Lead" is passed as five bytes.
        rig.manager->setParameterValueComplex(id(m, i), t.c_str(), static_cast<std::int32_t>(t.size() + 1));
    }
    std::string state() { return rig.manager->getStateInfo(); }
    // Unlike setText, this passes the length without the terminator.
    void read(const std::string& t, int mode) {
        rig.manager->setStateInfo(t.data(), static_cast<std::int32_t>(t.size()), mode);
    }
};

} // namespace ktest
