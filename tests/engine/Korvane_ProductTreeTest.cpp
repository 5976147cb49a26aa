// The product engine with the product's own modules: the tree it builds, the effects in the
// grid, the parameter policy over the real modules, the default state read back and presets
// through it.
#include "KorvaneRig.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_MidiEvent.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"
#include "synth/Korvane_Osc.h"
#include "voices/AM_ModMapper.h"
#include "voices/AM_SimpleVoiceMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using ktest::KorvaneEngine;

namespace {

// Copies the text by the length the engine reports, so the result can be kept and compared with a
// state taken later or from another engine.
std::string productStateOf(KorvaneEngine& engine, std::int32_t hostFlag) {
    std::int32_t length = 0;
    const char* text = engine.getStateInfo(&length, hostFlag, nullptr);
    return std::string(text, static_cast<std::size_t>(length));
}

// An unknown module and one without a parent both give an empty string, so a missing module shows
// up as a failed comparison instead of a crash.
std::string parentName(KorvaneEngine& engine, const char* module) {
    AM_AudioObject* m = engine.findModule(module);
    if (!m || !m->getParent()) return "";
    return static_cast<AM_AudioObject*>(m->getParent())->getName();
}

} // namespace

// Checks the module list and the parent links separately, because a flat order doesn't show where
// a branch ends.
TEST(Korvane_ProductTree, ModulesInTreeOrderUnderTheirParents) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    std::vector<std::string> order;
    for (std::int32_t i = 0; i < engine.getNumModules(); ++i)
        order.push_back(engine.getModuleInfo(i)->shortName);
    // A parent comes before its children, and a branch is finished before the next sibling: VCA1
    // belongs to VCC but follows Lag2, since the children of PhsIV come first. Adding or moving a
    // module shifts the entries behind it.
    const std::vector<std::string> expected = {
        "main",   "PCore",  "iCom",   "PMod1",  "PMod2",  "PMod3",  "PMod4",  "PMod5",  "PMod6",
        "PMod7",  "PMod8",  "PMod9",  "PMod10", "PMod11", "PMod12", "PMod13", "PMod14", "PMod15",
        "PMod16", "VCC",    "ENV1",   "ENV2",   "ENV3",   "ENV4",   "LFO1",   "LFO2",   "Ramp1",
        "Ramp2",  "MMap1",  "MMap2",  "PhsIV",  "Osc1",   "Osc2",   "Osc3",   "Osc4",   "Multi1",
        "Multi2", "Multi3", "Multi4", "Filt1",  "Filt2",  "Filt3",  "Filt4",  "Lag1",   "Lag2",
        "VCA1",   "VCA2",   "Seq1",   "Scope1", "FXGrid", "SpRev1", "Dist1",  "Phase1", "Delay1"};
    EXPECT_EQ(order, expected);

    // Seq1 shows why this table is needed: it follows VCA2 in the list but hangs from main, not
    // from VCC. The expected text is what getName returns, the short name followed by the long
    // one.
    const struct {
        const char* module;
        const char* parent;
    } parents[] = {
        {"VCC", "main: Main Output"},    {"ENV4", "VCC: VoiceCircuit"},   {"LFO1", "VCC: VoiceCircuit"},
        {"Ramp2", "VCC: VoiceCircuit"},  {"PhsIV", "VCC: VoiceCircuit"},  {"Osc1", "PhsIV: Korvane"},
        {"Multi4", "PhsIV: Korvane"},    {"Lag2", "PhsIV: Korvane"},      {"Filt3", "PhsIV: Korvane"},
        {"Seq1", "main: Main Output"},   {"Scope1", "main: Main Output"}, {"FXGrid", "main: Main Output"},
        {"SpRev1", "FXGrid: FXGrid"},    {"Delay1", "FXGrid: FXGrid"},    {"PMod1", "main: Main Output"},
        {"PMod16", "main: Main Output"}, {"MMap1", "VCC: VoiceCircuit"},  {"MMap2", "VCC: VoiceCircuit"},
        {"VCA1", "VCC: VoiceCircuit"},   {"VCA2", "VCC: VoiceCircuit"},
    };
    for (const auto& p : parents)
        EXPECT_EQ(parentName(engine, p.module), p.parent) << p.module;
    // Compares addresses, so the grid the engine keeps has to be the very module found by name.
    EXPECT_EQ(engine.findModule("FXGrid"), engine.getEffectGrid());
    EXPECT_NE(engine.getMainLoopCircuit()->getModulatorRegistry().voiceParameterInterface, nullptr);
}

// Reads back the flags, channel counts, name lists and links between modules that should be in
// place once engage has returned.
TEST(Korvane_ProductTree, ModulesCarryTheProductsSetUp) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    // Envelopes, LFOs and ramps run even when nothing reads them; LFOs and effects have no
    // "Active" switch.
    for (const char* m : {"ENV1", "ENV4", "LFO1", "LFO2", "Ramp1", "Ramp2", "MMap1", "MMap2"})
        EXPECT_TRUE(engine.findModule(m)->getMessageMask() & AM_ModuleFlag::kAlwaysActive) << m;
    for (const char* m : {"LFO1", "LFO2", "SpRev1", "Dist1", "Phase1", "Delay1"}) {
        EXPECT_FALSE(engine.findModule(m)->getMessageMask() & AM_ModuleFlag::kBypassable) << m;
        EXPECT_EQ(engine.getParameter(m, "Active"), -1) << m;
    }
    for (const char* m : {"SpRev1", "Dist1", "Phase1", "Delay1", "Scope1", "Seq1"})
        EXPECT_EQ(engine.findModule(m)->getNumChannels(), 2) << m;
    // The envelopes' "Trigger" offers the six sources of the product.
    const std::int32_t trig = engine.id("ENV2", "Trig");
    // Both of these are assertions because the id is used for the next lookup, and the count sets
    // how many slots are read into names.
    ASSERT_GE(trig, 0);
    const AM_NameSlot* slots = nullptr;
    const std::int32_t count = engine.getParameterValueNames(trig, slots, false);
    ASSERT_EQ(count, 6);
    std::vector<std::string> names(slots, slots + count);
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "Loop", "LFO1", "LFO2", "ModSeq1", "ModSeq2"}));

    // The mappers' tap maps reach the oscillator section; VCA2 follows VCA1 one channel on.
    auto* section = static_cast<Korvane_Osc*>(engine.findModule("PhsIV"));
    // The casts are unchecked and rely on the engine using these names for modules of these types.
    auto* map1 = static_cast<AM_ModMapper*>(engine.findModule("MMap1"));
    auto* map2 = static_cast<AM_ModMapper*>(engine.findModule("MMap2"));
    // Without this check the comparison below would also hold if both pointers were null.
    ASSERT_NE(map1->getTapMap(), nullptr);
    EXPECT_EQ(section->getTapMap(0), map1->getTapMap());
    EXPECT_EQ(section->getTapMap(1), map2->getTapMap());
    auto* vca1 = static_cast<AM_SimpleVoiceMixer*>(engine.findModule("VCA1"));
    auto* vca2 = static_cast<AM_SimpleVoiceMixer*>(engine.findModule("VCA2"));
    EXPECT_TRUE(vca1->isPrimary());
    // The same address, not just equal values: VCA2 reads the parameter block of VCA1, so a change
    // there reaches both mixers.
    EXPECT_EQ(vca2->getPartnerSharedState(), vca1->params());
    EXPECT_EQ(vca2->params()->inputOffset, 1);
    for (AM_SimpleVoiceMixer* m : {vca1, vca2}) {
        EXPECT_EQ(m->params()->panDepthAsPan, 1);
        // Both mixers start from the channel where the oscillator section writes, and both write
        // from channel 0. What sets VCA2 apart is its inputOffset of 1.
        EXPECT_EQ(m->getInputChannelOffset(), section->getOutputChannelOffset());
        EXPECT_EQ(m->getOutputChannelOffset(), 0);
    }
    // The VCA selector offers the selectable sources through the context's table.
    const AM_CircuitContext& c = *engine.getCircuitContext();
    // Entries 0 and 1 are read next, so the table has to hold at least two.
    ASSERT_GT(c.selectorSourceCount, 1);
    EXPECT_EQ(c.selectorSources[0], engine.findModSource("Gate"));
    EXPECT_EQ(c.selectorSources[1], engine.findModSource("Env1"));
    // Bipolar sources: the LFOs, the KeyFollows, the pitch wheel and the mappers.
    for (const char* source : {"LFO1 Tri", "LFO2 Sine", "KeyFollow", "PitchW", "MMap1", "MMap2"})
        EXPECT_TRUE(c.isBipolarSource(engine.findModSource(source))) << source;
    for (const char* source : {"Gate", "Env1", "Velocity", "Ramp1", "ModWhl"})
        EXPECT_FALSE(c.isBipolarSource(engine.findModSource(source))) << source;
}

// A first engine writes a default preset with the delay switched on in the top cell, and a second
// one engages with that file in place. Had the preset decided the grid, row 0 would hold Delay1
// and be on.
TEST(Korvane_ProductTree, EngagePlacesTheRealEffectsOffWhateverTheDefaultPresetHeld) {
    ktest::KorvaneDataFolder folder;
    {
        // A "default.vkp" whose grid runs the delay in the first cell.
        KorvaneEngine maker;
        // This engine sits in its own scope, so it is gone before the second one is built; the
        // data folder outlives both.
        maker.engage();
        maker.getEffectGrid()->setCell(0, 0, maker.findModuleId("Delay1"), 0, 0, 1);
        maker.getEffectGrid()->setCellActive(0, 0, 1);
        ktest::writeFile(folder.presets() / "default.vkp", productStateOf(maker, 0));
    }
    KorvaneEngine engine;
    engine.engage();
    const AM_GridStructure& grid = engine.getEffectGrid()->parameterCopy();
    // The order of the grid rows, which is not the order of the modules in the tree. Each effect
    // is in the first column of its row.
    const char* const expected[] = {"Dist1", "SpRev1", "Delay1", "Phase1"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(grid.cells[row][0].nameText(), expected[row]) << row;
        EXPECT_EQ(grid.cells[row][0].flags & AM_GridCellFlag::kOn, 0u) << row;
    }
}

// Checks the limits, defaults, names and hidden flags that the product's parameter policy leaves
// on the real modules.
TEST(Korvane_ProductTree, AdjustParametersRunsOverEveryRealModule) {
    ktest::KorvaneDataFolder folder;
    // Created before the engine, so it also catches messages from the constructor and engage; the
    // search for "Couldn't find" further down depends on that.
    ktest::LogCapture log;
    KorvaneEngine engine;
    engine.engage();
    const ParameterInfo* keys = engine.findParameter("VCC", "QtzKeys");
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->flags & AM_ParamFlag::kHidden);

    // Parameters pinned to a single source: with minimum, maximum and default all equal, no other
    // value is left to choose.
    const struct {
        const char* parameter;
        const char* source;
    } fixed[] = {{"StkSrc", "StackVoice"},
                 {"AltSrc", "Alternate"},
                 {"RandSrc", "Random"},
                 {"Rp1Src", "Ramp1"},
                 {"Rp2Src", "Ramp2"}};
    for (const auto& f : fixed) {
        const ParameterInfo* p = engine.findParameter("PhsIV", f.parameter);
        ASSERT_NE(p, nullptr) << f.parameter;
        // The number is looked up by name rather than written here, so the test still holds when
        // sources are added or reordered. The check above zero makes sure a real source is being
        // compared.
        const float source = static_cast<float>(engine.findModSource(f.source));
        EXPECT_GT(source, 0.0f) << f.source;
        EXPECT_EQ(p->minValue, source) << f.parameter;
        EXPECT_EQ(p->maxValue, source) << f.parameter;
        EXPECT_EQ(p->defaultValue, source) << f.parameter;
    }
    // The source selectors of the LFOs and mappers have to end exactly at CV2, so a source
    // numbered after it would be out of their reach.
    const float lastSource = static_cast<float>(engine.findModSource("CV2"));
    EXPECT_GT(lastSource, 0.0f);
    for (const char* lfo : {"LFO1", "LFO2"})
        for (const char* p : {"DMS1", "FMS1"})
            EXPECT_EQ(engine.findParameter(lfo, p)->maxValue, lastSource) << lfo << p;
    EXPECT_EQ(engine.findParameter("LFO1", "DMD1")->defaultValue, 0.0f);

    for (const char* mapper : {"MMap1", "MMap2"}) {
        EXPECT_EQ(engine.findParameter(mapper, "MSrc")->maxValue, lastSource) << mapper;
        // The character at index 4 is the digit of the mapper's name, so "MMap1" leads to "MM1Src"
        // and "MMap2" to "MM2Src".
        const ParameterInfo* p = engine.findParameter("PhsIV", mapper[4] == '1' ? "MM1Src" : "MM2Src");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->defaultValue, static_cast<float>(engine.findModSource(mapper))) << mapper;
    }

    // Every module is found, so the policy runs to its end.
    EXPECT_FALSE(log.contains("Couldn't find"));
    for (const char* mixer : {"VCA1", "VCA2"}) {
        // Compares the text, as the long name is a C string and its address says nothing.
        EXPECT_STREQ(engine.findParameter(mixer, "PanDpt")->longName, "Pan/Mod") << mixer;
        EXPECT_TRUE(engine.findParameter(mixer, "Pan")->flags & AM_ParamFlag::kHidden) << mixer;
        EXPECT_TRUE(engine.findParameter(mixer, "ModDpt")->flags & AM_ParamFlag::kHidden) << mixer;
    }
    // AttS is hidden on the second mixer alone, which takes its settings from the parameter block
    // of VCA1.
    EXPECT_TRUE(engine.findParameter("VCA2", "AttS")->flags & AM_ParamFlag::kHidden);
    EXPECT_FALSE(engine.findParameter("VCA1", "AttS")->flags & AM_ParamFlag::kHidden);
    EXPECT_TRUE(engine.findParameter("Filt3", "ResSrc")->flags & AM_ParamFlag::kHidden);
}

// Values of the built-in default state as the text gives them, checked on every module the
// engine has.
TEST(Korvane_ProductTree, DefaultStateValuesReadBackOnEveryModule) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    // What the engine should report straight after engage, with no preset file written to the data
    // folder. A changed default has to be changed here too.
    const struct {
        const char* module;
        const char* parameter;
        float value;
    } values[] = {
        {"main", "CcOp", 100},    {"PCore", "SBase", 4},     {"PCore", "STrig", 1},
        {"PCore", "PAGE", 0},     {"VCC", "Mode", 0},        {"VCC", "PBD", 2},
        {"VCC", "FTun", 0},       {"VCC", "Vc3", 0},         {"VCC", "Prior", 0},
        {"VCC", "Voices", 4},     {"VCC", "Voicing", 1},     {"VCC", "PRange", 100},
        {"VCC", "PB", 2},         {"VCC", "Drft", 1},        {"VCC", "Trsp", -12},
        {"ENV1", "Atk", 1},       {"ENV1", "Dec", 50},       {"ENV1", "Sus", 100},
        {"ENV1", "Rel", 15},      {"ENV1", "FRRng", 100},    {"ENV2", "Sus", 50},
        {"ENV3", "Rel", 20},      {"ENV4", "Sus", 50},       {"ENV4", "Trig", 0},
        {"LFO1", "Sync", -2},     {"LFO1", "Trig", 1},       {"LFO1", "Sym", 50},
        {"LFO1", "DMS1", 1},      {"LFO1", "Rate", 2.5f},    {"LFO2", "Sync", 3},
        {"LFO2", "DMS1", 0},      {"LFO2", "Rate", 0},       {"Ramp1", "Down", 50},
        {"Ramp2", "Rest", 100},   {"Ramp2", "Clock", 0},     {"MMap1", "Mode", 3},
        {"MMap2", "Mode", 3},     {"PhsIV", "Qtz1", 1},      {"PhsIV", "OutSrc1", 8},
        {"PhsIV", "Qly", 1},      {"PhsIV", "FiltHP", 2},    {"PhsIV", "FTTmp", 100},
        {"Osc1", "Reset", 1},     {"Osc1", "PMRes", 2},      {"Osc1", "FMRes", 2},
        {"Osc1", "Vol", 50},      {"Osc1", "PDVal", 100},    {"Osc2", "PDVal", 0},
        {"Osc4", "Vol", 50},      {"Multi1", "Gain12", 100}, {"Multi4", "Gain34", 100},
        {"Filt1", "Cutoff", 150}, {"Filt2", "Cutoff", 0},    {"Lag2", "Attack", 0},
        {"VCA1", "Vol", 30},      {"VCA1", "AttS", 1},       {"VCA2", "VCA", 1},
        {"Seq1", "Div", 1},       {"Seq1", "gate", 2},       {"Seq1", "Mul3", 1},
        {"Seq1", "V8_16", 0},     {"Scope1", "frq", -4},     {"Scope1", "scl", 1},
        {"FXGrid", "GByp", 0},    {"SpRev1", "Tone", 12},    {"SpRev1", "Decay", 50},
        {"SpRev1", "Dry", 100},   {"SpRev1", "Wet", 50},     {"Dist1", "CntFreq", 100},
        {"Dist1", "Type", 0},     {"Phase1", "Type", 1},     {"Phase1", "Rate", 50},
        {"Phase1", "FB", 20},     {"Phase1", "Stereo", 10},  {"Phase1", "Wet", 100},
        {"Delay1", "LDel", 3},    {"Delay1", "CDel", 4},     {"Delay1", "RDel", 4.1f},
        {"Delay1", "SVol", 20},   {"Delay1", "CVol", 10},    {"Delay1", "FeedB", 35},
        {"Delay1", "HP", 25},     {"Delay1", "LP", 75},      {"Delay1", "Dry", 100},
        {"Delay1", "Wow", 50},
    };
    int checked = 0;
    for (const auto& v : values) {
        // A missing module is skipped, but a missing parameter in a module that exists ends the
        // test.
        if (engine.findModuleId(v.module) < 0) continue; // a module of a later build
        ASSERT_GE(engine.id(v.module, v.parameter), 0) << v.module << " " << v.parameter;
        // Allows for float rounding, which values such as 4.1 need after being read from text.
        EXPECT_FLOAT_EQ(engine.value(v.module, v.parameter), v.value) << v.module << " " << v.parameter;
        ++checked;
    }
    // Keeps the skipping above from hollowing out the test: it fails if too few rows were really
    // compared.
    EXPECT_GE(checked, 70);
}

// Changes one engine, saves its state to a file and loads that into a second engine. Several
// values, such as a Decay of 80 or an FB of -30, differ from the defaults checked above, so a load
// that did nothing would be noticed.
TEST(Korvane_ProductTree, PresetOfEveryModuleKindRoundTripsIntoAFreshEngine) {
    ktest::KorvaneDataFolder folder;
    const struct {
        const char* module;
        const char* parameter;
        float value;
    } changes[] = {
        {"ENV2", "Atk", 33},   {"ENV3", "Trig", 2},   {"LFO2", "Rate", 4.25f}, {"LFO1", "Sync", 1},
        {"Ramp1", "Up", 12},   {"PhsIV", "VtoD", 40}, {"Osc3", "Tune", 7},     {"Multi2", "In1A", 3},
        {"Lag1", "Attack", 9}, {"Seq1", "V3_7", 55},  {"Scope1", "scl", 2},    {"SpRev1", "Decay", 80},
        {"Dist1", "Type", 2},  {"Phase1", "FB", -30}, {"Delay1", "FeedB", 60},
    };
    KorvaneEngine a;
    a.engage();
    for (const auto& c : changes) {
        ASSERT_GE(a.id(c.module, c.parameter), 0) << c.module << " " << c.parameter;
        a.set(c.module, c.parameter, c.value);
    }
    const std::string saved = productStateOf(a, 0);
    // The file lies outside the preset folder, so it has to be found by its full path.
    const std::string path = (folder.dir / "Every Module.vkp").string();
    ktest::writeFile(path, saved);

    KorvaneEngine b;
    b.engage();
    ASSERT_TRUE(b.loadPreset(path.c_str()));
    // Compared with the first engine rather than with the table, so a value that the engine
    // adjusts when it is set still has to match after loading.
    for (const auto& c : changes)
        EXPECT_FLOAT_EQ(b.value(c.module, c.parameter), a.value(c.module, c.parameter))
            << c.module << " " << c.parameter;
    // Saving again has to give the same text, which also covers parameters that the table doesn't
    // touch.
    EXPECT_EQ(productStateOf(b, 0), saved);
}

// The whole tree rendering notes through the effect grid: finite, no denormals, and after the
// first block nothing allocated, locked or written on the audio thread.
TEST(Korvane_ProductTree, PlaysNotesThroughEveryEffectWithoutAllocating) {
    // Folder and engine are built anew for each rate, so nothing from the first run carries over
    // into the second.
    for (const float rate : {44100.0f, 48000.0f}) {
        ktest::KorvaneDataFolder folder;
        KorvaneEngine engine;
        engine.engage();
        AM_CircuitContext& c = *engine.getCircuitContext();
        // The four fields hold one rate in different forms and have to agree. They are set before
        // reset, so that reset already runs at the new rate.
        c.sampleRate = rate;
        c.inverseSampleRate = 1.0f / rate;
        c.sampleRateDouble = rate;
        c.secondsPerFrame = 1.0 / rate;
        engine.reset();
        // The effects are off after engage, so without this the notes would not pass through them.
        for (std::int32_t row = 0; row < 4; ++row)
            engine.getEffectGrid()->setCellActive(row, 0, 1);
        std::vector<float> left(256), right(256);
        AM_HostBlock& io = engine.getHostBlock();
        // The engine writes through raw pointers into these vectors, so they must not be resized
        // while blocks are being processed.
        io.frames = 256;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        // Runs outside the counters, as the first block is allowed to allocate.
        engine.process(); // first-block work
        std::int64_t allocations = 0;
        bool finite = true, denormal = false;
        for (int block = 0; block < 40; ++block) {
            // Integer division gives a new pitch every ten blocks: 48, 55, 62 and 69. The note is
            // released six blocks later with velocity 0, and as block / 10 is still the same, the
            // pitch matches the one that was started.
            if (block % 10 == 0)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(48 + block / 10 * 7),
                                        100.0f, 3);
            if (block % 10 == 6)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(48 + block / 10 * 7),
                                        0.0f, 9);
            {
                // The scope holds just the process call, so sending MIDI events and scanning the
                // output are not counted. The count has to be read before the scope closes.
                ktest::AllocationCounter scope;
                ktest::AudioThreadChecker check;
                engine.process();
                allocations += scope.count();
                check.finish();
            }
            for (std::size_t k = 0; k < left.size(); ++k)
                for (const float x : {left[k], right[k]}) {
                    // The results are gathered in flags and checked once per rate, so a bad block
                    // gives one failure rather than one per sample.
                    finite = finite && std::isfinite(x);
                    // The limit is far above the largest denormal float, about 1.2e-38, so a tail
                    // fading towards that range is caught early. Exact zero is allowed.
                    denormal = denormal || (x != 0.0f && std::fabs(x) < 1e-30f);
                }
        }
        EXPECT_EQ(allocations, 0) << rate;
        EXPECT_TRUE(finite) << rate;
        EXPECT_FALSE(denormal) << rate;
    }
}
