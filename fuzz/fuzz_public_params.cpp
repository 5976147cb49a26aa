// The public parameter file is user-editable: any text must cross-reference without a fault, and
// afterwards every slot holds one published parameter and every published parameter one slot.
#include "params/AM_IParameterProvider.h"
#include "params/CustomParamTable.h"
#include "params/ParameterInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Offers nine parameters, P0 to P8, in one module. Only the last is unpublished, so published
// index and full index agree for P0 to P7 and one array serves both lists.
class Provider : public AM_IParameterProvider {
public:
    Provider() {
        std::strcpy(module.shortName, "Mod");
        module.moduleIndex = 0;
        for (int i = 0; i < kCount; ++i) {
            const std::string name = "P" + std::to_string(i);
            params[i] = ParameterInfo(name.c_str(), name.c_str(), 1, 0, 1, 0, "");
            params[i].moduleIndex = 0;
            params[i].ParamID = static_cast<std::uint32_t>(i);
            // For i = 8 the flags are 0 and the published index is -1; the others are automatable
            // and published under their own index.
            params[i].flags = i == kCount - 1 ? 0 : AM_ParamFlag::kAutomatable;
            params[i].publishedIndex = i == kCount - 1 ? -1 : i;
        }
    }
    const ParameterInfo* getParameterInfo(int32_t i, bool published) override {
        // Index 8 therefore gives null in the published list but P8 in the full one.
        const int n = published ? kCount - 1 : kCount;
        return i >= 0 && i < n ? &params[i] : nullptr;
    }
    int32_t getNumParameters(bool published) override { return published ? kCount - 1 : kCount; }
    int32_t getNumParametersDefault() override { return kCount; }
    int32_t getNumModules() override { return 1; }
    const AM_ModuleInfo* findModuleInfo(const char* name) override {
        return std::strcmp(name, module.shortName) == 0 ? &module : nullptr;
    }
    const AM_ModuleInfo* getModuleInfo(int32_t i) override { return i == 0 ? &module : nullptr; }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int32_t, bool) override { return 0; }
    void setParameterValue(int32_t, float, bool) override {}

    static constexpr int kCount = 9;

private:
    AM_ModuleInfo module;
    ParameterInfo params[kCount];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Provider and table are new for each input, so no slot order carries over from an earlier
    // text.
    Provider provider;
    CustomParamTable table;
    table.build(provider);
    const std::string text(reinterpret_cast<const char*>(data), size);
    table.crossReferenceText(provider, text.c_str());
    int seen[Provider::kCount] = {};
    for (std::int32_t slot = 0; slot < table.getCount(); ++slot) {
        const std::int32_t published = table.publishedOfSlot(slot);
        // The range tests come first, so item() and seen[] get only a checked index. Both
        // directions must agree: if slot 2 holds published 5, item(5).hostSlot must be 2.
        if (published < 0 || published >= table.getCount() || table.item(published).hostSlot != slot)
            std::abort();
        // With as many slots as table items, each in range and none repeated, every item has
        // exactly one slot.
        if (++seen[published] != 1) std::abort();
    }
    return 0;
}
