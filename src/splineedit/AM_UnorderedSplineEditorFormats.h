// The wire formats a curve-set module exchanges with the curve editor and the curve list selector
// through data-block parameters: the module descriptor ("CurveMD", 180 bytes) and the position
// table (up to 32 entries of 8 bytes), both little-endian and copied raw.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModuleDescriptor {
    static constexpr std::uint32_t kTag = 0x553A4D64; // 'U:Md' read as a big-endian word
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kNameWidth = 8;
    static constexpr std::size_t kFormatWidth = 32;

    std::uint32_t tag;
    std::uint32_t version;
    std::int32_t curveCount; // editCurveIndex must be below it
    char listenModule[kNameWidth];
    char listenParameter[kNameWidth];
    char curveModule[kNameWidth];
    char curveNameFormat[kFormatWidth]; // its one %d is the position index + 1
    char positionsParameter[kNameWidth];
    char preListenParameter[kNameWidth];
    std::uint8_t reserved[56];
    char guideModule[kNameWidth];
    char guide1Parameter[kNameWidth];
    char guide2Parameter[kNameWidth];
    char guide3Parameter[kNameWidth];
    std::uint32_t gridXMaximum;
    std::uint32_t gridX;

    // Tag and version set, two curves, grid 16 of at most 32, empty names.
    static ModuleDescriptor makeDefault();
    // Ends every text field inside its width, so a record from outside never reads past a field.
    void terminateTexts();
};

static_assert(sizeof(ModuleDescriptor) == 180);
static_assert(offsetof(ModuleDescriptor, curveNameFormat) == 36 &&
              offsetof(ModuleDescriptor, guideModule) == 140);
static_assert(offsetof(ModuleDescriptor, gridXMaximum) == 172 && offsetof(ModuleDescriptor, gridX) == 176);

struct CurvePosition {
    static constexpr std::uint32_t kUsed = 1;    // the slot holds a curve
    static constexpr std::uint32_t kEditing = 2; // the slot being edited (at most one)
    float position;                              // on the morph axis; only compared
    std::uint32_t state;
};
static_assert(sizeof(CurvePosition) == 8);

constexpr int kMaxCurvePositions = 32;
