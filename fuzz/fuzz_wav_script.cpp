// The wavetable script interpreter on arbitrary script text, in a builder of two frames and no
// script folder (so Import and Export touch no file): every run ends with a known result, a
// NUL-terminated info text and curves within their point limit. Seeds: fuzz/corpus/fuzz_wav_script
// and the wavetable fixtures; dictionary fuzz/dict/fuzz_wav_script.dict.
#include "script/AM_WavLoader.h"
#include "sdk/win32/DebugOutput.h"
#include "spline/UnoSplineScriptCurves.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win32::setDebugOutputHook([](const char*, void*) {}, nullptr);
    auto builder = std::make_unique<AM_WavLoader>();
    UnoSpline::ScriptCurves curves;
    builder->curveBuilder = &curves;
    std::memset(builder->name, 'n', sizeof builder->name - 1); // the longest name the error texts embed
    const std::string text(reinterpret_cast<const char*>(data), size);
    float progress = 0.0f;
    const std::int32_t result =
        builder->runScript(2, AM_WavLoader::kFrameSize, text.data(), text.size(), &progress);
    switch (result) {
    case 0:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        break;
    default:
        std::abort();
    }
    if (!std::memchr(builder->info, 0, sizeof builder->info)) std::abort();
    if (builder->frameCount < 1 || builder->frameCount > 2) std::abort();
    if (!(progress >= 0.0f && progress <= 0.8f + 1e-6f)) std::abort();
    for (const UnoSpline::Array& curve : curves.curves)
        if (curve.numPoints < 0 || curve.numPoints > UnoSpline::Array::kMaxPoints) std::abort();
    return 0;
}
