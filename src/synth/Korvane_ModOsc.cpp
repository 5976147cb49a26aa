// The oscillator section modules: their 25 parameters at a lane of the voice module's arrays, the
// "Cycle" picture of the wave for the editor, and the conversion of older presets by revision.
#include "synth/Korvane_ModOsc.h"

#include "foundation/AM_Log.h"
#include "synth/Korvane_Osc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Describes an oscillator's parameters from one shared static table and resolves each stored one
// to element instanceIndex of an array in the owner's parameter block. The wave picture has no
// such address: getParameterData renders it from the block into a buffer of the module. Preset
// conversion runs the other way, reading and writing parameter values through the owner once a
// revision notice arrives. Parameter indices are positions in the table, and the name lookup and
// the pointer switch rely on the same numbering.
constexpr std::uint32_t kOscInt = AM_ParamKind::kInteger;
constexpr std::uint32_t kOscFloat = AM_ParamKind::kFloat;

// A value-name list of char[32] entries; offered may be fewer than the list holds.
struct OscNameList {
    std::vector<AM_NameSlot> slots;
    std::int32_t offered;
    // Slots are filled in list order, so a name's position is the parameter value it stands for.
    // The vector gets its full size first because the loop assigns by index.
    OscNameList(std::initializer_list<const char*> names, std::int32_t offeredCount)
        : slots(names.size()), offered(offeredCount) {
        std::size_t k = 0;
        for (const char* n : names)
            AM_fillNameSlot(slots[k++], n);
    }
};

// A record's place in the array is its parameter index, repeated as plain numbers in the switches,
// in isOscSelector and in the header's constants. Inserting a record shifts all that follow it.
struct ModOscTable {
    std::array<ParameterInfo, Korvane_ModOsc::kParameterCount> records{{
        Korvane_sectionRecord("TMode", "TuneModus", kOscInt, 0, 4, 0, 0),
        Korvane_sectionRecord("Tune", "Tune", kOscFloat, 0, 24, 0, 0xf),
        Korvane_sectionRecord("FineTy", "FineTuneType", kOscInt, 0, 3, 0, 0),
        Korvane_sectionRecord("Fine", "FineTune", kOscFloat, -50, 50, 0, 0xf),
        Korvane_sectionRecord("Phase", "Phase", kOscFloat, 0, 100, 0, 0xf),
        Korvane_sectionRecord("Reset", "PhaseReset", kOscInt, 0, 2, 1, 0),
        Korvane_sectionRecord("PMSrc", "PhaseModSrc", kOscInt, 0, 0, 0, 0x4),
        Korvane_sectionRecord("PMDpt", "PhaseModDepth", kOscFloat, -100, 100, 0, 0xf),
        Korvane_sectionRecord("PMRes", "PhaseModRes", kOscInt, 0, 6, 2, 0x4),
        Korvane_sectionRecord("FMSrc", "FreqModSrc", kOscInt, 0, 0, 0, 0x4),
        Korvane_sectionRecord("FMDpt", "FreqModDepth", kOscFloat, -50, 50, 0, 0xf),
        Korvane_sectionRecord("FMRes", "FreqModRes", kOscInt, 0, 2, 2, 0x4),
        Korvane_sectionRecord("Vol", "Volume", kOscFloat, 0, 100, 50, 0xf),
        Korvane_sectionRecord("VMSc", "VolumeModSrc", kOscInt, 0, 0, 0, 0x4),
        Korvane_sectionRecord("VMDpt", "VolumeModDepth", kOscFloat, -100, 100, 0, 0xf),
        Korvane_sectionRecord("PDWv1", "PDWave1", kOscInt, 0, 7, 0, 0),
        Korvane_sectionRecord("PDWv2", "PDWave2", kOscInt, 0, 8, 0, 0),
        Korvane_sectionRecord("PDVal", "PDValue", kOscFloat, 0, 100, 0, 0xf),
        Korvane_sectionRecord("PDSrc", "PDModSrc", kOscInt, 0, 0, 0, 0x4),
        Korvane_sectionRecord("PDDpt", "PDModDepth", kOscFloat, -100, 100, 0, 0xf),
        Korvane_sectionRecord("FType", "FractalType", kOscInt, 0, 3, 0, 0),
        Korvane_sectionRecord("FVal", "FractalValue", kOscFloat, 0, 5, 0, 0xf),
        Korvane_sectionRecord("FSrc", "FractalModSrc", kOscInt, 0, 0, 0, 0x4),
        Korvane_sectionRecord("FDpt", "FractalModDepth", kOscFloat, -5, 5, 0, 0xf),
        Korvane_sectionRecord("Label", "Label", AM_ParamKind::kComplexText, 0, 32, 0, 0x8000000),
        Korvane_sectionRecord("Cycle", "WaveCycle", AM_ParamKind::kComplexFloatBlock, 0,
                              Korvane_ModOsc::kCycleBytes, 0,
                              AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored),
    }};
    // "Clocked" (4) and "Multiply" (3) are rendered but not offered.
    OscNameList tuneModus{{"Semitone", "Overtone", "Undertone", "Hertz", "Clocked"}, 4};
    OscNameList fineTuneType{{"Cents", "5 Hertz", "Beats", "Multiply"}, 3};
    OscNameList phaseReset{{"random", "gate", "catch"}, 3};
    OscNameList phaseModRes{
        {"PM fine", "PM medium", "PM coarse", "lin 100Hz", "lin 1kHz", "rel fine", "rel coarse"}, 7};
    OscNameList freqModRes{{"Cents", "5 Semi", "50 Semi"}, 3};
    OscNameList pdWave1{{"Saw", "Square", "Impulse", "2Pulse", "HalfSaw", "Res I", "Res II", "Res III"}, 8};
    // "Same" takes position 0, so each shape sits one higher here than in pdWave1: "Square" is 1
    // there and 2 here. That is why PDWv2 runs to 8 and PDWv1 to 7.
    OscNameList pdWave2{
        {"Same", "Saw", "Square", "Impulse", "2Pulse", "HalfSaw", "Res I", "Res II", "Res III"}, 9};
    OscNameList fractalType{{"off", "Saw", "Tri", "Max"}, 4};
};

const ModOscTable& modOscTable() {
    // Built on the first call and then kept until the program ends, so the name pointers handed
    // out from it stay valid.
    static const ModOscTable table;
    return table;
}

// These are the five modulation source inputs. Their table records carry the range 0 to 0 and go
// through selectorRecord, and their names come from sourceNames, so a new source input must be
// added here too.
bool isOscSelector(std::int32_t i) {
    return i == 6 || i == 9 || i == 13 || i == 18 || i == 22;
}

} // namespace

Korvane_ModOsc::Korvane_ModOsc(AM_AudioObjectOwner* audioMan, const char* instanceName, Korvane_Osc* owner,
                               std::int32_t index)
    : Korvane_SectionModule(audioMan, instanceName, owner, index, kParameterCount, "OSC %d") {}

const ParameterInfo* Korvane_ModOsc::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    const ParameterInfo& record = modOscTable().records[static_cast<std::size_t>(index)];
    return isOscSelector(index) ? selectorRecord(record, index) : copyRecord(record);
}

std::int32_t Korvane_ModOsc::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (isOscSelector(index)) return sourceNames(names);
    const ModOscTable& t = modOscTable();
    const OscNameList* list = nullptr;
    switch (index) {
    case 0:
        list = &t.tuneModus;
        break;
    case 2:
        list = &t.fineTuneType;
        break;
    case 5:
        list = &t.phaseReset;
        break;
    case 8:
        list = &t.phaseModRes;
        break;
    case 11:
        list = &t.freqModRes;
        break;
    case 15:
        list = &t.pdWave1;
        break;
    case 16:
        list = &t.pdWave2;
        break;
    case 20:
        list = &t.fractalType;
        break;
    default:
        break;
    }
    names = list ? list->slots.data() : nullptr;
    // Reports the offered count, not the list's length: for index 0 that is 4 of 5 names, although
    // the record's maximum of 4 still admits "Clocked".
    return list ? list->offered : 0;
}

void* Korvane_ModOsc::getParameterPointer(std::int32_t index) {
    // The label lives in the module itself, so it is answered before the block check and works
    // without a block.
    if (index == kLabel) return displayName;
    Korvane_OscParams* p = block();
    if (!p || instanceIndex < 0 || instanceIndex >= Korvane_OscParams::kLanes) return nullptr;
    namespace S = Korvane_OscSelector;
    const std::int32_t j = instanceIndex;
    switch (index) {
    case 0:
        return &p->tuneModus[j];
    case 1:
        return &p->tune[j];
    case 2:
        return &p->fineTuneType[j];
    case 3:
        return &p->fineTune[j];
    case 4:
        return &p->phase[j];
    case 5:
        return &p->phaseReset[j];
    case 6:
        // Source selectors share one flat array, one run of lanes per input, whereas other
        // parameters have an array each. For instance 2, parameter 6 is selectors[kPhaseModSrc +
        // 2] and parameter 7 is phaseModDepth[2].
        return &p->selectors[S::kPhaseModSrc + j];
    case 7:
        return &p->phaseModDepth[j];
    case 8:
        return &p->phaseModRes[j];
    case 9:
        return &p->selectors[S::kFreqModSrc + j];
    case 10:
        return &p->freqModDepth[j];
    case 11:
        return &p->freqModRes[j];
    case 12:
        return &p->volume[j];
    case 13:
        return &p->selectors[S::kVolumeModSrc + j];
    case 14:
        return &p->volumeModDepth[j];
    case 15:
        return &p->pdWave1[j];
    case 16:
        return &p->pdWave2[j];
    case 17:
        return &p->pdValue[j];
    case 18:
        return &p->selectors[S::kPDModSrc + j];
    case 19:
        return &p->pdModDepth[j];
    case 20:
        return &p->fractalType[j];
    case 21:
        return &p->fractalValue[j];
    case 22:
        return &p->selectors[S::kFractalModSrc + j];
    case 23:
        return &p->fractalModDepth[j];
    default:
        return nullptr;
    }
}

void* Korvane_ModOsc::getParameterData(std::int32_t index, std::int32_t* size) {
    // Cleared first so that each early return reports zero bytes along with the null pointer.
    if (size) *size = 0;
    const Korvane_OscParams* p = block();
    if (index != kCycle || !p) return nullptr;
    float wave[Korvane_OscCycle::kPoints];
    // The raw samples are then scaled in place: -1 becomes 0.05, 0 becomes 0.5, 1 becomes 0.95,
    // and a peak of 2 is held at 0.95. The isfinite test comes before the clamp because clamp
    // would let a NaN through; such samples land on the zero line.
    Korvane_OscCycle::render(*p, instanceIndex, Korvane_OscCycle::renderTable(), wave);
    // -1 .. 1 in the graph's middle nine tenths, the zero line marked.
    for (float& v : wave)
        v = std::isfinite(v) ? 0.5f + 0.45f * std::clamp(v, -1.0f, 1.0f) : 0.5f;
    const char* const names[] = {""};
    // Must equal the offset in the scaling above, since that is where a raw 0 lands.
    const float zero[] = {0.5f};
    AM_GraphBlock::write(cycleBlock, 1, Korvane_OscCycle::kPoints, names, zero, wave);
    if (size) *size = kCycleBytes;
    // The buffer belongs to this instance and is overwritten by its next successful call, so a
    // caller that needs the picture longer must copy it.
    return cycleBlock;
}

void Korvane_ModOsc::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    Korvane_SectionModule::receiveMessage(sender, kind, index, data);
    // The second notice of a preset read carries the preset's revision; the first carries 0.
    if (kind != kStateReadMessage || index < 1 || index > kLastHalvedRevision || !ownerModule) return;
    // Adding 0.5 before truncation rounds to the nearest step, so a value read back as 2.9999
    // still counts as 3.
    const auto resolution = static_cast<std::int32_t>(getParameterViaOwner(kParamPhaseModRes) + 0.5f);
    const auto quality =
        static_cast<std::int32_t>(ownerModule->getParameterViaOwner(Korvane_Osc::kParamQuality));
    if ((resolution != 3 && resolution != 4) || quality != 0)
        return; // only "lin 100Hz" and "lin 1kHz" at "Good"
    // A depth of 60 becomes 30, and halving cannot leave the range of -100 to 100. The step is not
    // repeatable: a second notice with a qualifying revision would make it 15. The index < 1 test
    // above therefore matters, as it keeps the first notice of a read from halving too.
    const float depth = getParameterViaOwner(kParamPhaseModDepth) * 0.5f;
    setParameterViaOwner(kParamPhaseModDepth, depth, true);
    AM_printMessage("Korvane_ModOsc::receiveMessage setting PhaseModDepth to %f", static_cast<double>(depth));
}
