// The module "StdAlne: StandAloneParams": present only when a standalone application wraps the
// engine. Its two hidden parameters carry the application's audio interface choice and the list
// of interfaces between the application and the editor; the engine only stores them.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>

class AM_StandAloneParams : public AM_AudioObject {
public:
    static constexpr std::int32_t kListBytes = 2048;
    struct Shared {
        std::int32_t interfaceIndex;    // "IF", 0..100
        char interfaceList[kListBytes]; // "IFList", comma separated
    };

    // host: the standalone application's object (opaque, not owned).
    AM_StandAloneParams(AM_AudioObjectOwner* owner, void* standAloneHost);

    std::int32_t getVoiceDataSize() override { return 4; }
    std::int32_t getSharedDataSize() override { return static_cast<std::int32_t>(sizeof(Shared)); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    void* getParameterPointer(std::int32_t index) override;
    // Index 1: a description of the list format; others nullptr.
    void* getParameterData(std::int32_t index, std::int32_t* size) override;
    void prepare(AM_ProcessContext& context) override;

    void* getStandAloneHost() const { return standAloneHost; }

private:
    void* standAloneHost = nullptr;
};
