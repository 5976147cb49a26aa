// The product's built-in default state: the text of every module with its initial values, and
// the data section built from the complex values of the modules an engine has.
#include "engineroot/Korvane_AudioMan.h"

#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "presetfile/AM_ParaManPresetText.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A value written "@n" refers to record n of the data section.
struct DefaultSection {
    std::string module;
    // Entries have the form "name=value" and reach the text in this order, one per line.
    std::vector<std::string> values;
};

struct DefaultState {
    std::vector<DefaultSection> sections;
    std::string text;
    // Counted while the text is written. It sizes the slot table in buildDefaultState(), so the
    // "@" numbers must run from 0 without gaps or repeats; a number at or above the count would
    // index past the table.
    int recordCount = 0;
};

// Sections are appended, so the order of the calls in makeDefaultState() is the order of the
// modules in the text.
void addSection(DefaultState& s, const std::string& module, std::initializer_list<std::string> values) {
    s.sections.push_back({module, values});
}

std::string numbered(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

// Works in two passes: it first collects the sections, then writes the header and all sections
// into the text. The record numbers are assigned by hand in section order, 0 to 29, so a new
// complex value in the middle means renumbering those after it, including the offsets in the
// loops.
DefaultState makeDefaultState() {
    DefaultState s;
    addSection(s, "main", {"CcOp=100.00"});
    addSection(s, "PCore",
               {"SBase=4", "Swing=0.00", "STrig=1", "PSong=0", "PFold=@0", "PFile=@1", "GFile=@2", "GScale=0",
                "ChLay=0", "SurrO=1", "Rev=2669", "LED=0.00", "PAGE=0", "PagesOn=0", "CoreN=@3", "Slice=@4",
                "UI_op=0", "MidiA=@5", "MidiP=@6"});
    {
        // Assembled in pieces because the generated values Vc1 to Vc8 belong between FTun and
        // Prior. Its two complex values take records 7 and 8, following 0 to 6 in PCore.
        DefaultSection vcc{"VCC",
                           {"Voices=4", "Voicing=1", "Mode=0", "PortaM=0", "Porta=0.00", "Porta2=0.00",
                            "PRange=100.00", "PB=2", "PBD=2", "Drft=1", "MTunS=0", "MTunN=@7", "MTunT=@8",
                            "Trsp=-12", "FTun=0.00"}};
        for (int i = 1; i <= 8; ++i)
            vcc.values.push_back(numbered("Vc", i) + "=0.00");
        for (const char* v : {"Prior=0", "MuCore=0", "ContEn=0", "RNote=0", "RVel=0"})
            vcc.values.push_back(v);
        s.sections.push_back(vcc);
    }
    for (int e = 1; e <= 4; ++e) {
        // The first envelope differs from the other three only in sustain and release: 100 and 15
        // instead of 50 and 20.
        const bool first = e == 1;
        // The label record is 8 + e, so ENV1 to ENV4 use records 9 to 12, directly after those of
        // VCC.
        addSection(s, numbered("ENV", e),
                   {"Atk=1.00", "Dec=50.00", first ? "Sus=100.00" : "Sus=50.00", "FR=0.00",
                    first ? "Rel=15.00" : "Rel=20.00", "Vel=0.00", "RMod=0.00", "RMSrc=0", "LMod=0.00",
                    "LMSrc=0", "Snappy=0", "FRRng=100.00", "Label=@" + std::to_string(8 + e), "Attr=0.00",
                    "Lag=0.00", "Trig=0"});
    }
    addSection(s, "LFO1",
               {"Sync=-2", "Trig=1", "Sym=50.00", "Phse=0.00", "Dly=0.00", "DMS1=1", "DMD1=0.00", "Rate=2.50",
                "FMS1=0", "FMD1=0.00"});
    addSection(s, "LFO2",
               {"Sync=3", "Trig=1", "Sym=50.00", "Phse=0.00", "Dly=0.00", "DMS1=0", "DMD1=0.00", "Rate=0.00",
                "FMS1=0", "FMD1=0.00"});
    for (int r = 1; r <= 2; ++r)
        addSection(s, numbered("Ramp", r), {"Up=0.00", "Hold=0.00", "Down=50.00", "Rest=100.00", "Clock=0"});
    addSection(s, "MMap1", {"Mode=3", "MSrc=0", "Stps=@13", "Num=17"});
    addSection(s, "MMap2", {"Mode=3", "MSrc=0", "Stps=@14", "Num=17"});
    {
        // Takes records 15 and 16, with Map1 to Map4 generated in between; the oscillator labels
        // continue from 17.
        DefaultSection phs{"PhsIV", {"VtoD=0.00", "Qtz1=1.00",    "Qtz1S=0",   "OutSrc1=8", "OutSrc2=0",
                                     "CVSrc1=0",  "CVSrc2=0",     "FiltLk=0",  "FiltSat=0", "Qly=1",
                                     "InvSrc1=0", "InvSrc2=0",    "RecSrc1=0", "RecSrc2=0", "FiltHP=2",
                                     "FiltPr=0",  "FTTmp=100.00", "SHSrc1=0",  "SHTrg1=0",  "WSeq=@15"}};
        for (int i = 1; i <= 4; ++i)
            phs.values.push_back(numbered("Map", i) + "=0");
        for (const char* v : {"Out1B=0", "Out2B=0", "Cmap=@16"})
            phs.values.push_back(v);
        s.sections.push_back(phs);
    }
    // The four oscillators share these values except PDVal, which is 100 for the first and 0 for
    // the rest. Label uses 16 + o, giving records 17 to 20.
    for (int o = 1; o <= 4; ++o)
        addSection(s, numbered("Osc", o),
                   {"TMode=0",
                    "Tune=0.00",
                    "FineTy=0",
                    "Fine=0.00",
                    "Phase=0.00",
                    "Reset=1",
                    "PMSrc=0",
                    "PMDpt=0.00",
                    "PMRes=2",
                    "FMSrc=0",
                    "FMDpt=0.00",
                    "FMRes=2",
                    "Vol=50.00",
                    "VMSc=0",
                    "VMDpt=0.00",
                    "PDWv1=0",
                    "PDWv2=0",
                    o == 1 ? "PDVal=100.00" : "PDVal=0.00",
                    "PDSrc=0",
                    "PDDpt=0.00",
                    "FType=0",
                    "FVal=0.00",
                    "FSrc=0",
                    "FDpt=0.00",
                    "Label=@" + std::to_string(16 + o)});
    // Label uses 20 + m, giving records 21 to 24.
    for (int m = 1; m <= 4; ++m)
        addSection(s, numbered("Multi", m),
                   {"In1A=0", "In1B=0", "InRM=0", "In2A=0", "In2B=0", "Gain12=100.00", "Gain34=100.00",
                    "Label=@" + std::to_string(20 + m)});
    for (int f = 1; f <= 4; ++f) {
        DefaultSection filt{numbered("Filt", f),
                            {"FMSrc=0", "FBSrc=0", "FMDpt=0.00", f == 2 ? "Cutoff=0.00" : "Cutoff=150.00",
                             "FMSrc1=0", "FMDpt1=0.00", "FMSrc2=0", "FMDpt2=0.00", "KeyFol=0.00",
                             "Res=0.00"}};
        // Only Filt1 and Filt2 write ResSrc and ResDpt. The label is pushed between the two, which
        // keeps the order of the lines, and its number 24 + f gives records 25 to 28.
        if (f <= 2) filt.values.push_back("ResSrc=0");
        filt.values.push_back("Label=@" + std::to_string(24 + f));
        if (f <= 2) filt.values.push_back("ResDpt=0.00");
        s.sections.push_back(filt);
    }
    for (int l = 1; l <= 2; ++l)
        addSection(s, numbered("Lag", l), {"Input=0", "Input2=0", "Attack=0.00", "Release=0.00"});
    addSection(s, "VCA1", {"Vol=30.00", "VCA=1", "ModSrc=0", "PanSrc=0", "PanDpt=0.00", "AttS=1"});
    // Has no AttS line, unlike VCA1; adjustParameters() hides that parameter for VCA2.
    addSection(s, "VCA2", {"Vol=30.00", "VCA=1", "ModSrc=0", "PanSrc=0", "PanDpt=0.00"});
    {
        DefaultSection seq{"Seq1", {"Time=0", "Div=1.00", "gate=2"}};
        for (int i = 1; i <= 4; ++i)
            seq.values.push_back(numbered("Mul", i) + "=1");
        for (const char* v : {"SnMo=0.00", "SnMS=0", "SnMD=0.00"})
            seq.values.push_back(v);
        // Writes 8 times 16, that is 128 step values, from V1_1 to V8_16, with the step running
        // fastest.
        for (int v = 1; v <= 8; ++v)
            for (int step = 1; step <= 16; ++step)
                seq.values.push_back(numbered("V", v) + "_" + std::to_string(step) + "=0.00");
        s.sections.push_back(seq);
    }
    addSection(s, "Scope1",
               {"Mode=0", "frq=-4.00", "scl=1.00", "Inp=0", "cs1=0.00", "cs2=0.00", "pc=0", "Mod=0"});
    // Grid has the highest record number, 29, which makes 30 records in total.
    addSection(s, "FXGrid", {"Grid=@29", "GByp=0"});
    addSection(s, "SpRev1",
               {"Drive=0.00", "Tone=12.00", "Tension=0.00", "Decay=50.00", "Width=0.00", "Dry=100.00",
                "Wet=50.00", "Shake=0.00"});
    addSection(s, "Dist1",
               {"Type=0", "Input=0.00", "Output=0.00", "PreTilt=0.00", "PstTilt=0.00", "CntFreq=100.00",
                "Low=0.00", "High=0.00", "PostFlt=0"});
    addSection(s, "Phase1",
               {"Type=1", "Rate=50.00", "FB=20.00", "Stereo=10.00", "Sync=0", "Phase=0.00", "Wet=100.00"});
    addSection(s, "Delay1",
               {"LDel=3.00", "CDel=4.00", "RDel=4.10", "SVol=20.00", "CVol=10.00", "FeedB=35.00", "HP=25.00",
                "LP=75.00", "Dry=100.00", "Wow=50.00"});

    std::string& t = s.text;
    // The nm number is the count of "#ms=" lines that follow, and it is written by hand: adding a
    // source to the list means raising 29 as well. The same goes for nv and the "#mv=" lines
    // further down.
    t = "#AM=Korvane\n#Vers=10006\n#Endian=little\n#nm=29\n";
    for (const char* source : {"none",       "ModWhl",   "PitchW",    "Breath",     "Xpress",    "Gate",
                               "Velocity",   "Pressure", "KeyFollow", "KeyFollow2", "Alternate", "Random",
                               "StackVoice", "Env1",     "Env2",      "Env3",       "Env4",      "LFO1 Tri",
                               "LFO1 Sqr",   "LFO1 Rnd", "LFO2 Tri",  "LFO2 Sqr",   "LFO2 Rnd",  "Ramp1",
                               "Ramp2",      "MMap1",    "MMap2",     "CV1",        "CV2"})
        t += std::string("#ms=") + source + "\n";
    t += "#nv=5\n";
    for (const char* voiceSource : {"Gate", "Env1", "Env2", "Env3", "Env4"})
        t += std::string("#mv=") + voiceSource + "\n";
    for (const DefaultSection& section : s.sections) {
        t += "#cm=" + section.module + "\n";
        for (const std::string& value : section.values) {
            // The "@" marks a record reference inside this table only and is dropped from the
            // text: for "Grid=@29" the position is 4, the two parts are "Grid=" and "29", and the
            // line becomes "Grid=29". The section keeps the marked form, which buildDefaultState()
            // searches for again.
            const std::size_t at = value.find("=@");
            if (at == std::string::npos) {
                t += value + "\n";
            } else {
                t += value.substr(0, at + 1) + value.substr(at + 2) + "\n";
                ++s.recordCount;
            }
        }
    }
    return s;
}

// Built on first use and then shared by all engines. The language makes this initialisation happen
// once even with several threads, and the result is const, so later reads need no lock.
const DefaultState& defaultState() {
    static const DefaultState state = makeDefaultState();
    return state;
}

} // namespace

// The reference stays valid after the engine is gone, because the text belongs to the shared
// static state.
const std::string& Korvane_AudioMan::defaultStateText() {
    return defaultState().text;
}

// The text is the same for every engine, but the data section is gathered anew on each call from
// this engine's own parameters. First the slots are filled by record number, then they are written
// out in order, encoded and appended to a copy of the text.
std::string Korvane_AudioMan::buildDefaultState() {
    const DefaultState& s = defaultState();
    // Record k holds the complex value that the text numbers k; a module this engine lacks leaves
    // an empty record in its place.
    struct Slot {
        // Borrowed from the preset text object, not copied; it is read further down when the
        // records are appended.
        const void* data = nullptr;
        std::int32_t size = 0;
        float minValue = 0.0f, defaultValue = 0.0f;
    };
    // All slots start out empty, so whatever the search below doesn't fill still produces a record
    // at its number.
    std::vector<Slot> slots(static_cast<std::size_t>(s.recordCount));
    AM_ParaMan* manager = getParameterManager();
    AM_ParaManPresetText* text = getPresetText();
    for (const DefaultSection& section : s.sections) {
        // Without a parameter manager or preset text each module counts as absent, and the result
        // is the full text with 30 empty records.
        const std::int32_t moduleIndex = manager && text ? findModuleId(section.module.c_str()) : -1;
        if (moduleIndex < 0) continue;
        for (const std::string& value : section.values) {
            const std::size_t at = value.find("=@");
            if (at == std::string::npos) continue;
            const std::string name = value.substr(0, at);
            const int record = std::stoi(value.substr(at + 2));
            // Parameter ids aren't known here, so the table is searched for a complex parameter
            // with this module and short name; the first match wins. The comparison is limited to
            // the size of the shortName array, so it can't read past a name that fills the array
            // completely.
            for (std::int32_t id = 0; id < manager->getParameterCount(); ++id) {
                const ParameterInfo* info = manager->getInfo(id);
                if (info->moduleIndex != moduleIndex || info->kind() != AM_ParamKind::kComplex ||
                    strncmp(info->shortName, name.c_str(), sizeof info->shortName) != 0)
                    continue;
                // The slot is chosen by the number in the text, not by the order of discovery,
                // which keeps references right when modules are missing.
                Slot& slot = slots[static_cast<std::size_t>(record)];
                slot.data = text->complexData(id);
                // For a complex parameter maxValue serves as the size of its data. A null pointer
                // forces the size to 0, so the record never claims bytes that aren't there.
                slot.size = slot.data ? static_cast<std::int32_t>(info->maxValue) : 0;
                slot.minValue = info->minValue;
                slot.defaultValue = info->defaultValue;
                break;
            }
        }
    }
    std::vector<std::uint8_t> block;
    // Empty slots are appended too; skipping one would shift all later records away from the
    // numbers in the text.
    for (const Slot& slot : slots)
        AM_DataRecords::append(block, slot.data, slot.size, slot.minValue, slot.defaultValue);

    std::string state = s.text;
    state += "\n\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$";
    // This is the size of the raw block before encoding, not the length of the encoded characters
    // after it.
    state += std::to_string(block.size());
    state += "\n";
    // The buffer is first made as large as the encoder could need, then cut to the length it
    // returns, so no unused zero bytes end up in the state.
    std::string encoded(AM_encodedBinaryChunkBound(block.size()), '\0');
    encoded.resize(static_cast<std::size_t>(
        AM_encodeBinaryChunk(encoded.data(), block.data(), static_cast<int>(block.size()))));
    state += encoded;
    state += "\n";
    return state;
}
