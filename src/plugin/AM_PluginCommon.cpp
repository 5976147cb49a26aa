// Steps every format adapter shares: naming the first preset, setting a checked sample rate in the
// processing block, and the host executable's file name.
#include "plugin/AM_PluginCommon.h"

#include "engine/AM_CircuitContext.h"
#include "engineroot/AM_AudioMan.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace AM_PluginCommon {

void nameInitialPreset(AM_AudioMan& engine) {
    const std::int32_t file = engine.getParameter("PCore", "PFile");
    if (file < 0) return;
    const char* name = static_cast<const char*>(engine.getParameterValueComplex(file, false));
    if (name != nullptr && (std::strcmp(name, "default.vkp") == 0 || std::strcmp(name, "...") == 0))
        engine.setParameterValueComplex(file, "initialize", 11);
}

void setSampleRate(AM_AudioMan& engine, double rate) {
    AM_CircuitContext* context = engine.getCircuitContext();
    if (context == nullptr || !isSupportedSampleRate(rate)) return;
    context->sampleRate = static_cast<float>(rate);
    context->inverseSampleRate = static_cast<float>(1.0 / rate);
    context->sampleRateDouble = rate;
    context->secondsPerFrame = 1.0 / rate;
}

std::string hostExecutableName() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.filename().string();
}

} // namespace AM_PluginCommon
