// The voice module's 37 patch-wide parameter records and their value-name lists, built once.
#include "synth/Korvane_OscTable.h"

#include "params/AM_ParameterRow.h"

#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_Osc.h"

#include <array>

namespace {

// Describes the voice module's patch-wide parameters to the rest of the program and gives names to
// the values of those that pick from a list. One table object holds the records and the name
// slots; the first lookup builds it and later ones read it unchanged. Both lookups take the same
// index, which is a record's position in the table, so the record order and the case numbers of
// the name lookup must move together. Modulation source names are not kept here but come from the
// modulation source list.
constexpr std::uint32_t kOscTableInt = AM_ParamKind::kInteger;
constexpr std::uint32_t kOscTableFloat = AM_ParamKind::kFloat;
constexpr std::uint32_t kOscTableText = AM_ParamKind::kComplexText; // 1540

// Minimum, maximum and default are three adjacent floats, so swapping two of them compiles without
// complaint; keep to that order in each row.
ParameterInfo oscRecord(const char* shortName, const char* longName, std::uint32_t type, float minValue,
                        float maxValue, float defaultValue, std::uint32_t flags) {
    return AM_makeParameter({shortName, longName, type, minValue, maxValue, defaultValue, flags});
}

// Each name array has one slot per value of its parameter, maximum plus one, because a value is
// the position of its name: FilterLink runs 0 to 2 and has three slots.
struct OscTable {
    std::array<ParameterInfo, Korvane_Osc::kParameterCount> records;
    AM_NameSlot filterLink[3] = {};
    AM_NameSlot quality[2] = {};
    AM_NameSlot filterHP[3] = {};
    AM_NameSlot preShape[2] = {};
    AM_NameSlot tapMaps[3] = {};

    // A row's place in this list is its parameter index, counted from 0: KeySrc is 0, Qly is 12
    // and Cmap is 36. Inserting or moving a row shifts the later ones, and the case labels in
    // valueNames must follow.
    OscTable()
        : records{{
              oscRecord("KeySrc", "key source", kOscTableInt, 0, 0, 0, 0x20110),
              oscRecord("VtoS", "Vibrato Src", kOscTableInt, 0, 0, 0, 0x800110),
              oscRecord("VtoD", "Vibrato", kOscTableFloat, 0, 100, 0, 0xf),
              oscRecord("VSrc", "VelocitySource", kOscTableInt, 0, 0, 0, 0x30110),
              oscRecord("Qtz1", "Quantiser1", kOscTableFloat, 1, 50, 1, 0xf),
              oscRecord("Qtz1S", "Quantiser1Src", kOscTableInt, 0, 74, 0, 0x4),
              oscRecord("OutSrc1", "OutputSource1", kOscTableInt, 0, 74, 8, 0x4),
              oscRecord("OutSrc2", "OutputSource2", kOscTableInt, 0, 74, 0, 0x4),
              oscRecord("CVSrc1", "CVSource1", kOscTableInt, 0, 74, 0, 0x4),
              oscRecord("CVSrc2", "CVSource2", kOscTableInt, 0, 74, 0, 0x4),
              oscRecord("FiltLk", "FilterLink", kOscTableInt, 0, 2, 0, 0x4),
              oscRecord("FiltSat", "FilterSat", kOscTableInt, 0, 3, 3, 0x20),
              oscRecord("Qly", "Quality", kOscTableInt, 0, 1, 1, 0x20),
              oscRecord("InvSrc1", "InverterSource1", kOscTableInt, 0, 74, 0, 0),
              oscRecord("InvSrc2", "InverterSource2", kOscTableInt, 0, 74, 0, 0),
              oscRecord("RecSrc1", "RectifierSource1", kOscTableInt, 0, 74, 0, 0),
              oscRecord("RecSrc2", "RectifierSource2", kOscTableInt, 0, 74, 0, 0),
              oscRecord("FiltHP", "FilterHP", kOscTableInt, 0, 2, 2, 0),
              oscRecord("FiltPr", "FilterPreShape", kOscTableInt, 0, 1, 0, 0x80),
              oscRecord("FTTmp", "TempFilterTune", kOscTableFloat, 0, 100, 100, 0),
              oscRecord("SHSrc1", "Sample&Hold Src1", kOscTableInt, 0, 74, 0, 0),
              oscRecord("SHTrg1", "Sample&Hold Trg1", kOscTableInt, 0, 74, 0, 0),
              oscRecord("WSeq", "WireSequence", kOscTableText, 0, 2048, 0, 0x8000000),
              oscRecord("Map1", "TapTheMap1", kOscTableInt, 0, 2, 0, 0x4),
              oscRecord("Map2", "TapTheMap2", kOscTableInt, 0, 2, 0, 0x4),
              oscRecord("Map3", "TapTheMap3", kOscTableInt, 0, 2, 0, 0x4),
              oscRecord("Map4", "TapTheMap4", kOscTableInt, 0, 2, 0, 0x4),
              oscRecord("MM1Src", "ModMap1 source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("MM2Src", "ModMap2 source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("Rp1Src", "Ramp1 source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("Rp2Src", "Ramp2 source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("Out1B", "OutputSource1B", kOscTableInt, 0, 74, 0, 0x4),
              oscRecord("Out2B", "OutputSource2B", kOscTableInt, 0, 74, 0, 0x4),
              oscRecord("RandSrc", "Random source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("AltSrc", "Alternate source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("StkSrc", "Stack source", kOscTableInt, 0, 0, 0, 0x110),
              oscRecord("Cmap", "WireColorMap", kOscTableText, 0, 2048, 0, 0x8000000),
          }} {
        // The order is the meaning: value 0 shows "Cutoff", 1 "Offset" and 2 "Spread".
        const char* link[] = {"Cutoff", "Offset", "Spread"};
        for (int k = 0; k < 3; ++k)
            AM_fillNameSlot(filterLink[k], link[k]);
        // Quality's default of 1 therefore shows as "High".
        AM_fillNameSlot(quality[0], "Good");
        AM_fillNameSlot(quality[1], "High");
        // The corner of the filters' feedback high-pass that each FilterHP value picks.
        const char* hp[] = {"20 Hz", "35 Hz", "50 Hz"};
        for (int k = 0; k < 3; ++k)
            AM_fillNameSlot(filterHP[k], hp[k]);
        AM_fillNameSlot(preShape[0], "Off");
        AM_fillNameSlot(preShape[1], "On");
        // One list serves all four TapTheMap parameters, since they share the range 0 to 2.
        const char* maps[] = {"Cosine", "TapMap1", "TapMap2"};
        for (int k = 0; k < 3; ++k)
            AM_fillNameSlot(tapMaps[k], maps[k]);
    }
};

// The function-local static is constructed once, on the first call, even if several threads arrive
// together. It then lives until the program ends, so pointers into it can be kept.
const OscTable& oscTable() {
    static const OscTable table;
    return table;
}

} // namespace

// The range check comes before the cast because a negative index would turn into a huge unsigned
// one. An index outside the table gives null.
const ParameterInfo* Korvane_OscTable::record(std::int32_t index) {
    if (index < 0 || index >= Korvane_Osc::kParameterCount) return nullptr;
    return &oscTable().records[static_cast<std::size_t>(index)];
}

// Returns the number of names and points names at the first; the caller gets a view of static
// slots, not a copy.
std::int32_t Korvane_OscTable::valueNames(std::int32_t index, const AM_NameSlot*& names) {
    const OscTable& t = oscTable();
    const auto list = [&names](const AM_NameSlot* first, std::int32_t count) {
        names = first;
        return count;
    };
    // Cleared first so that the default branch leaves null along with its count of 0.
    names = nullptr;
    // Labels are record positions. The first group is the parameters ranging from 0 to 74, which
    // pick a modulation source.
    switch (index) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
    case 21:
    case 31:
    case 32:
        return list(Korvane_ModSource::names(), Korvane_ModSource::kOffered);
    case 10:
        return list(t.filterLink, 3);
    case 12:
        return list(t.quality, 2);
    case 17:
        return list(t.filterHP, 3);
    case 18:
        return list(t.preShape, 2);
    case 23:
    case 24:
    case 25:
    case 26:
        return list(t.tapMaps, 3);
    default:
        // Reached by parameters without a name list, such as FilterSat at 11, and by an index
        // outside the table.
        return 0;
    }
}
