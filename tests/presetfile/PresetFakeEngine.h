// A small engine behind AM_PresetModel for the preset text tests: a core module "PCore" with the
// parameters that steer writing and reading, and whatever modules a test adds.
#pragma once

#include "presetfile/AM_PresetModel.h"
#include "presetfile/AM_ScriptHandOver.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ktest {

// Parameters live in one flat table spread over the parallel vectors params, values, complex and
// valueNames, which share an index. A module owns a contiguous run of that table. What the preset
// text does to the engine is recorded in messages, changed and overrides, for tests to inspect.
class PresetFakeEngine : public AM_PresetModel {
public:
    struct Module {
        std::string shortName, longName;
        bool active = true;
        int parent = -1;
        bool marked = false;
        // The module's parameters are the indices from first up to, but not including, first +
        // count.
        int first = 0, count = 0;
    };
    struct Message {
        int message, index;
    };

    // The core is added first, so it is module 0 and its ten parameters take indices 0 to 9. A
    // test's own modules therefore start at parameter 10.
    PresetFakeEngine() {
        core = addModule("PCore", "Parameter Core");
        for (const char* n : {"SelMod", "PForm", "PComp", "0Instnc", "PName", "outDtd"})
            addParameter(core, ParameterInfo(n, n, AM_ParamKind::kInteger, -10, 1000, 0, ""), 0x400);
        addParameter(core, ParameterInfo("Rev", "Revision", AM_ParamKind::kInteger, 0, 100000, 13700, ""));
        addParameter(core,
                     ParameterInfo("PFile", "PatchFileName", AM_ParamKind::kComplexText, 0, 128, 0, ""));
        addParameter(core, ParameterInfo("MidiA", "Midi A param", AM_ParamKind::kComplexText, 0, 256, 0, ""));
        addParameter(core, ParameterInfo("MidiP", "Midi P param", AM_ParamKind::kComplexText, 0, 128, 0, ""));
    }

    // The run begins at the current end of the table, so the module before it must be complete by
    // then. The returned index is what addParameter expects.
    int addModule(const std::string& shortName, const std::string& longName, int parent = -1) {
        Module m;
        m.shortName = shortName;
        m.longName = longName;
        m.parent = parent;
        m.first = static_cast<int>(params.size());
        modules.push_back(m);
        return static_cast<int>(modules.size()) - 1;
    }
    // Parameters must be added module by module, in table order.
    int addParameter(int module, ParameterInfo info, std::uint32_t flags = 0,
                     std::vector<std::string> names = {}) {
        // The extra flags are merged, so those already set in info survive.
        info.flags |= flags;
        info.moduleIndex = module;
        const int index = static_cast<int>(params.size());
        // The four vectors grow together here. Skipping one push would shift later parameters
        // against their values or names.
        params.push_back(info);
        values.push_back(info.defaultValue);
        complex.emplace_back(
            info.kind() == AM_ParamKind::kComplex ? static_cast<std::size_t>(info.maxValue) : 0, '\0');
        valueNames.push_back(slotsOf(names));
        // Only the length of the run grows. If another module had received parameters in between,
        // the run would cover that module's entries instead of the new one.
        modules[static_cast<std::size_t>(module)].count++;
        return index;
    }
    int param(const char* module, const char* name) const { return findParameter(module, name); }
    // Gives direct access for tests: a write here skips the kind check of setParameterValue, so
    // even a meter can be set. The name must exist, and the reference ends when addParameter makes
    // the vector reallocate.
    float& value(const char* module, const char* name) {
        return values[static_cast<std::size_t>(param(module, name))];
    }
    std::string text(const char* module, const char* name) {
        const auto& c = complex[static_cast<std::size_t>(param(module, name))];
        return std::string(c.data(), strnlen(c.data(), c.size()));
    }
    // The terminator is stored too, so a 32-byte parameter takes 31 characters. A longer text is
    // refused by setComplexData and the old one stays.
    void setText(const char* module, const char* name, const std::string& t) {
        setComplexData(param(module, name), t.c_str(), t.size() + 1);
    }

    // Packs names into zeroed slots of fixed size. An empty list gives an empty vector, which
    // parameterValueNames reports as null and 0.
    static std::vector<char> slotsOf(const std::vector<std::string>& names) {
        std::vector<char> slots(names.size() * kNameSlotSize, '\0');
        for (std::size_t k = 0; k < names.size(); ++k)
            AM_fillNameSlot(*reinterpret_cast<AM_NameSlot*>(slots.data() + k * kNameSlotSize),
                            names[k].c_str());
        return slots;
    }

    // AM_PresetModel
    const char* productName() const override { return product.c_str(); }
    std::uint32_t engineVersion() const override { return version; }
    void setEngineVersion(std::uint32_t v) override { version = v; }
    int parameterCount() const override { return static_cast<int>(params.size()); }
    // An index outside the table gives null, whereas the value accessors below index without a
    // check.
    ParameterInfo* parameter(int i) override {
        return i >= 0 && i < parameterCount() ? &params[static_cast<std::size_t>(i)] : nullptr;
    }
    float parameterValue(int i) const override { return values[static_cast<std::size_t>(i)]; }
    // Writes to meters and complex parameters are dropped silently. Other values are stored as
    // given, without clamping to the parameter's range.
    void setParameterValue(int i, float v) override {
        const ParameterInfo& p = params[static_cast<std::size_t>(i)];
        if (p.kind() == AM_ParamKind::kMeter || p.kind() == AM_ParamKind::kComplex) return;
        values[static_cast<std::size_t>(i)] = v;
    }
    // For a modulation source the names are the current source list, not what addParameter stored,
    // so a test may change primary or secondary at any time. Such names are rebuilt in one shared
    // buffer, and the next call for a source parameter invalidates the pointer from the previous
    // one.
    int parameterValueNames(int i, const AM_NameSlot** names) const override {
        const ParameterInfo& p = params[static_cast<std::size_t>(i)];
        if (p.flags & AM_ParamFlag::kModSource)
            sourceSlots = slotsOf((p.flags & AM_ParamFlag::kRangeSelectable) ? secondary : primary);
        const auto& n =
            (p.flags & AM_ParamFlag::kModSource) ? sourceSlots : valueNames[static_cast<std::size_t>(i)];
        *names = n.empty() ? nullptr : reinterpret_cast<const AM_NameSlot*>(n.data());
        return static_cast<int>(n.size() / kNameSlotSize);
    }
    void* complexData(int i) override {
        auto& c = complex[static_cast<std::size_t>(i)];
        return c.empty() ? nullptr : c.data();
    }
    // Data larger than the parameter is refused before anything is touched. Otherwise the whole
    // buffer is cleared first, so a short text leaves no tail of a longer one, and size 0 just
    // empties it. As clearing precedes copying, data must not point into the same buffer.
    bool setComplexData(int i, const void* data, std::size_t size) override {
        auto& c = complex[static_cast<std::size_t>(i)];
        if (size > c.size()) return false;
        std::fill(c.begin(), c.end(), '\0');
        if (size) std::memcpy(c.data(), data, size);
        return true;
    }
    bool resetComplexParameter(int) override { return false; }
    // Keeps the order of the calls and any repeats, so tests can check both.
    void parameterChangedByPreset(int i) override { changed.push_back(i); }
    int moduleCount() const override { return static_cast<int>(modules.size()); }
    const char* moduleShortName(int m) const override {
        return m >= 0 && m < moduleCount() ? modules[static_cast<std::size_t>(m)].shortName.c_str() : nullptr;
    }
    const char* moduleLongName(int m) const override {
        return m >= 0 && m < moduleCount() ? modules[static_cast<std::size_t>(m)].longName.c_str() : nullptr;
    }
    bool moduleActive(int m) const override { return modules[static_cast<std::size_t>(m)].active; }
    int moduleParent(int m) const override {
        return m >= 0 && m < moduleCount() ? modules[static_cast<std::size_t>(m)].parent : -1;
    }
    bool moduleMarkedForPresets(int m) const override { return modules[static_cast<std::size_t>(m)].marked; }
    int moduleFirstParameter(int m) const override { return modules[static_cast<std::size_t>(m)].first; }
    int moduleParameterCount(int m) const override { return modules[static_cast<std::size_t>(m)].count; }
    // Needs the exact name, and the first of several equal names wins. Returns -1 if there is
    // none.
    int findModule(std::string_view name) const override {
        for (int m = 0; m < moduleCount(); ++m)
            if (modules[static_cast<std::size_t>(m)].shortName == name) return m;
        return -1;
    }
    // Besides equal names, this accepts one extra character at the end of either side: "ENV"
    // matches "ENV1" and the reverse, but "ENV1" does not match "ENV2", which has the same length.
    bool moduleMatchesShortName(int m, std::string_view name) const override {
        const std::string& s = modules[static_cast<std::size_t>(m)].shortName;
        if (s == name) return true;
        if (s.size() == name.size() + 1) return s.compare(0, name.size(), name) == 0;
        if (s.size() + 1 == name.size()) return name.compare(0, s.size(), s) == 0;
        return false;
    }
    int coreModule() const override { return core; }
    // Looks only inside the module's own run, since modules may share parameter names. An unknown
    // module and an unknown parameter both give -1.
    int findParameter(std::string_view module, std::string_view name) const override {
        const int m = findModule(module);
        if (m < 0) return -1;
        const Module& mod = modules[static_cast<std::size_t>(m)];
        for (int i = mod.first; i < mod.first + mod.count; ++i)
            if (name == params[static_cast<std::size_t>(i)].shortName) return i;
        return -1;
    }
    // The argument hides the member of the same name, hence this->secondary for the list.
    int sourceCount(bool secondary) const override {
        return static_cast<int>((secondary ? this->secondary : primary).size());
    }
    const char* sourceName(bool secondary, int i) const override {
        return (secondary ? this->secondary : primary)[static_cast<std::size_t>(i)].c_str();
    }
    bool hasMetaTexts() const override { return true; }
    // The view points into the stored string, so it must not be kept across a setMetaText for the
    // same field.
    std::string_view metaText(AM_MetaField f) const override { return meta[static_cast<int>(f)]; }
    void setMetaText(AM_MetaField f, std::string_view t) override {
        meta[static_cast<int>(f)] = std::string(t);
    }
    void sendToHost(int message, int index, void*) override { messages.push_back({message, index}); }
    bool developerSwitches() const override { return switches; }
    // The index must be 0 to 7, the size of the overrides array.
    void setOverride(int which, int v) override { overrides[which] = v; }
    int getOverride(int which) const override { return overrides[which]; }
    const AM_ProductNames* productRecord() const override { return record; }
    std::uint32_t pluginVersion() const override { return pluginVersionNumber; }
    // Without a factory set by the test the result is null, meaning no hand-over object.
    std::unique_ptr<AM_ScriptHandOver> createScriptHandOver() override {
        return scriptFactory ? scriptFactory() : nullptr;
    }

    std::string product = "Korvane";
    std::uint32_t version = 0x1A2B;
    int core = 0;
    std::vector<Module> modules;
    std::vector<ParameterInfo> params;
    std::vector<float> values;
    std::vector<std::vector<char>> complex;
    std::vector<std::vector<char>> valueNames; // 32-byte slots back to back
    // Mutable because the const parameterValueNames refills it.
    mutable std::vector<char> sourceSlots;
    std::vector<std::string> primary, secondary;
    std::string meta[static_cast<int>(AM_MetaField::Count)];
    std::vector<Message> messages;
    std::vector<int> changed;
    bool switches = false;
    int overrides[8] = {};
    // Not owned: the test keeps the record alive for as long as the engine may hand it out.
    const AM_ProductNames* record = nullptr;
    std::uint32_t pluginVersionNumber = 0;
    std::function<std::unique_ptr<AM_ScriptHandOver>()> scriptFactory;
};

} // namespace ktest
