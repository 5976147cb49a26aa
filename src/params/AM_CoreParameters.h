// The parameter manager's own parameters ("PCore"): meta controls with their target slots, the
// two modulation-usage meters, the modulation-matrix slots and 52 fixed patch-wide parameters.
//
// Core-local layout with d meta controls, e targets each and c matrix slots:
//   0..d-1 meta controls, then 3de target slots (target, up, down), ModU1, ModU2,
//   5c matrix members (Target, Source, Depth, ViaSrc, Via), then the fixed parameters.
// The records are built once per process (thread-safe) and only read afterwards.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"

#include <cstddef>
#include <cstdint>

namespace AM_Core {

constexpr std::int32_t kRevision = 13510;      // the plug-in's revision: Rev, log, binary state end
constexpr std::int32_t kPresetRevision = 6001; // preset revision after resetPresetName
constexpr int kFixedCount = 52;
constexpr int kMaxMetaControls = 8;
constexpr int kMaxMetaSlots = 64; // d x e
constexpr int kMetaTextCount = 7;

// Indices of the fixed parameters (add the fixed block's first local index).
enum Fixed : int {
    kSBase,
    kSwing,
    kSLite,
    kSTrig,
    kSelMod,
    kPForm,
    kPComp,
    kPName,
    kPProj,
    kPFold,
    kPFile,
    kGFile,
    kGScale,
    kMetaA,
    kMetaD,
    kMetaH,
    kChLay,
    kSurrO,
    kLevels,
    kMidiLed,
    kChanMet,
    kRev,
    kLED,
    kPAGE,
    kMidiL,
    kMidiT,
    kMidiC,
    kPagesOn,
    kCoreN,
    kSlice,
    kUIop,
    kInVU,
    kInPeak,
    kOutVU,
    kOutPeak,
    kMidiA,
    kMidiP,
    kUpdCplx,
    kCPU,
    kMetaCat,
    kMetaF,
    kMetaCha,
    k0Instnc,
    kOutDtd,
    kDFold,
    kAPI,
    kArch,
    kCtrlA,
    kCtrlB,
    kMetaB,
    kBranchN,
    kHashSh
};

// Members of a meta target slot and of a matrix slot, in their local order.
enum MetaMember : int { kMetaTarget, kMetaUp, kMetaDown };
enum MatrixMember : int { kMatrixTarget, kMatrixSource, kMatrixDepth, kMatrixViaSrc, kMatrixVia };

struct Records {
    ParameterInfo fixed[kFixedCount];
    ParameterInfo metaControl[kMaxMetaControls];
    ParameterInfo metaSlot[3]; // templates: names are formatted per slot
    ParameterInfo usage[2];    // ModU1, ModU2
    ParameterInfo matrix[5];   // templates
};

// Built on first use; safe when several instances ask at once.
const Records& records();

// Value-name lists of the fixed parameters that have constant ones (nullptr, count 0 otherwise).
std::int32_t fixedValueNames(int fixed, const AM_NameSlot*& names);

// "None" followed by the MIDI controller names, 32 bytes each (the Control A/B value names).
const AM_NameSlot* controllerNames(std::int32_t& count);

// Level code of one meter value: 0 below 0, 1 below 0.001 (after limiting to 1), else int(x 13) + 2.
std::uint8_t levelCode(float level);

} // namespace AM_Core

// Converts a zero-terminated text in place to UTF-8: encoding 1 from Mac Roman, 2 from
// Windows-1252, others unchanged. While the result does not fit in capacity bytes (with its
// terminator), the source loses its last character and is converted again.
void convertLegacyText(char* text, std::size_t capacity, int encoding);
