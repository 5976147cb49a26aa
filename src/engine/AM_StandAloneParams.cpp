// The standalone application's module: two hidden data parameters for the audio interface choice and
// the list of interfaces, stored by the engine for the application and the editor.
#include "engine/AM_StandAloneParams.h"

#include "params/ParameterInfo.h"

#include <array>
#include <cstring>

static_assert(sizeof(AM_StandAloneParams::Shared) == 2052,
              "the stored block is a 32-bit value and 2048 bytes");

namespace {

// Built once, on first use, by whichever thread asks first.
const std::array<ParameterInfo, 2>& records() {
    static const std::array<ParameterInfo, 2> table = [] {
        std::array<ParameterInfo, 2> r = {
            ParameterInfo("IF", "Audio Interface", AM_ParamKind::kInteger, 0.0f, 100.0f, 0.0f, ""),
            ParameterInfo("IFList", "Interface List", AM_ParamKind::kComplexText, 0.0f,
                          static_cast<float>(AM_StandAloneParams::kListBytes), 1.0f, "")};
        for (ParameterInfo& p : r) {
            p.flags = AM_ParamFlag::kHidden | AM_ParamFlag::kNotify;
            p.curvation = 0.5f;
        }
        return r;
    }();
    return table;
}

} // namespace

AM_StandAloneParams::AM_StandAloneParams(AM_AudioObjectOwner* owner, void* host)
    : AM_AudioObject(owner, "StdAlne: StandAloneParams"), standAloneHost(host) {
    numParameters = 2;
    numChannels = 2;
    numOutputs = 0;
    messageMask |= AM_ModuleFlag::kGroupReplicated; // the module type flag 0x10
}

const ParameterInfo* AM_StandAloneParams::getParameterInfo(std::int32_t index) {
    return index >= 0 && index < 2 ? &records()[static_cast<std::size_t>(index)] : nullptr;
}

void* AM_StandAloneParams::getParameterPointer(std::int32_t index) {
    auto* shared = static_cast<Shared*>(sharedState);
    if (!shared) return nullptr;
    if (index == 0) return &shared->interfaceIndex;
    if (index == 1) return shared->interfaceList;
    return nullptr;
}

void* AM_StandAloneParams::getParameterData(std::int32_t index, std::int32_t* size) {
    static const char description[] = "comma separated,list";
    if (index != 1) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = static_cast<std::int32_t>(sizeof description);
    return const_cast<char*>(description);
}

void AM_StandAloneParams::prepare(AM_ProcessContext&) {
    if (!voiceState) return;
    for (std::int32_t v = 0; v < voiceCopies; ++v)
        *reinterpret_cast<std::int32_t*>(static_cast<char*>(voiceState) + v * voiceStride) = 0;
}
