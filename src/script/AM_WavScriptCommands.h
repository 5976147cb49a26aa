// The command table of the wavetable script language: which words a line may start with, their
// four-character codes and the builder fields their arguments write into.
#pragma once

#include "script/tq_CLP.h"

#include <cstdint>

class AM_WavLoader;

namespace AM_WavScript {

constexpr std::int32_t code(const char (&s)[5]) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

constexpr std::int32_t kInfo = code("Info");
constexpr std::int32_t kNumFrames = code("nmFs");
constexpr std::int32_t kSeed = code("Seed");
constexpr std::int32_t kWave = code("Wave");
constexpr std::int32_t kSpectrum = code("Spec");
constexpr std::int32_t kPhase = code("Phas");
constexpr std::int32_t kScriptify = code("ScFy");
constexpr std::int32_t kExport = code("Expt");
constexpr std::int32_t kImport = code("Impt");
constexpr std::int32_t kMove = code("Move");
constexpr std::int32_t kInterpolate = code("Iplt");
constexpr std::int32_t kEnvelope = code("Envp");
constexpr std::int32_t kNormalize = code("Norm");
constexpr std::int32_t kCurve = code("Crve");
constexpr std::int32_t kPoint = code("CvPX");

// Values of a run that live outside the builder: the curve id of Curve and the texts of PX.
struct LineValues {
    std::int32_t curveId = 1;
    const char* XY = nullptr;
    const char* IV = nullptr;
    const char* OV = nullptr;
    const char* MV = nullptr;
};

// Sets the builder's run defaults, then registers every command in table order (the order of the
// help listing and of prefix matching). Answers the Curve command, whose help each Curve line logs.
tq_CLP::Command* registerCommands(tq_CLP::argumentParser& parser, AM_WavLoader& builder, LineValues& values);

} // namespace AM_WavScript
