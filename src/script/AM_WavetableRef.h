// AM_WavetableRef (also WaveTableReference): the reference to a wavetable, the whole value of an
// oscillator's binary wavetable parameter, copied byte for byte between the engine, the wavetable
// selector and preset files.
//
// Layout (624 bytes, little-endian, offsets in bytes):
//     0  512  path         zero-terminated UTF-8: a file's path relative to the wavetable folder,
//                          or a formula's text
//   512    4  tag          "rDFS"
//   516    4  checksum     the loader's
//   520    4  sampleCount  the loader's: samples of the loaded table
//   524    4  cycleLength  the loader's: samples per frame
//   528    4  frameCount   the loader's
//   532    4  source       0 file not found, 2 chosen from the wavetable folder, 3 preset folder,
//                          6 embedded in the preset; others are shown by the file's folder name
//   536    4  kind         0 file, 3 formula, 4 nothing loaded
//   540   84  reserved     0
// The loader's fields came first; source and kind live behind them, so a loaded table never
// reads its frame count as a kind.
#pragma once

#include <cstddef>
#include <cstdint>

struct AM_WavetableRef {
    static constexpr std::uint32_t kTag = 0x53464472;
    static constexpr std::size_t kBytes = 624;
    static constexpr std::size_t kPathSize = 512;

    enum : std::int32_t {
        kSourceNotFound = 0,
        kSourceWavetableFolder = 2,
        kSourcePresetFolder = 3,
        kSourceEmbedded = 6
    };
    enum : std::int32_t { kKindFile = 0, kKindFormula = 3, kKindNothing = 4 };

    char path[kPathSize] = {};
    std::uint32_t tag = kTag;
    std::uint32_t checksum = 0;
    std::uint32_t sampleCount = 0;
    std::uint32_t cycleLength = 0; // samples per frame
    std::uint32_t frameCount = 0;
    std::int32_t source = 0;
    std::int32_t kind = 0;
    std::uint8_t reserved[84] = {};
};

using WaveTableReference = AM_WavetableRef;

static_assert(sizeof(AM_WavetableRef) == AM_WavetableRef::kBytes);
static_assert(offsetof(AM_WavetableRef, tag) == 512 && offsetof(AM_WavetableRef, checksum) == 516);
static_assert(offsetof(AM_WavetableRef, cycleLength) == 524 && offsetof(AM_WavetableRef, frameCount) == 528);
static_assert(offsetof(AM_WavetableRef, source) == 532 && offsetof(AM_WavetableRef, kind) == 536);
