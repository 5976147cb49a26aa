/*
 * Checks the Korvane product on top of the engine: its entry in the definition table, the modules
 * its id brings, the default state with its binary records, modulation requests and the order of
 * the host's parameter slots. A KorvaneEngine is made from an id and a module set; a foreign id
 * builds only the framework modules, and a null set adds just the effect grid to them. The default
 * state is a text followed by an encoded data section, which dataSection decodes and the tests
 * compare with kDefaultRecords. Tests that engage the product's own id create a KorvaneDataFolder
 * first.
 */
#include "engineroot/Korvane_AudioMan.h"

#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_ParaModPool.h"
#include "engine/AM_PluginDefinition.h"
#include "engine/EngineRig.h"
#include "engine/KorvaneRig.h"
#include "params/AM_ParaMan.h"
#include "params/ModuleFakes.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ktest::KorvaneEngine;

TEST(PluginDefinitions, KorvaneIsTheFirstRecordAndTheSecondEndsTheTable) {
    const PluginDefinition* table = AM_pluginDefinitions();
    const PluginDefinition& k = table[0];
    EXPECT_EQ(k.kind, 0);
    EXPECT_EQ(k.pluginId, 0x54705134);
    // The first character sits in the highest byte: T, p, Q, 4 are 54, 70, 51 and 34 in hex.
    EXPECT_EQ(k.pluginId, AM_fourCharCode("TpQ4"));
    EXPECT_EQ(k.spare, 2);
    EXPECT_STREQ(k.name, "Korvane");
    EXPECT_EQ(k.manufacturerCode, AM_fourCharCode("TQfX"));
    EXPECT_STREQ(k.maker, "tavr");
    EXPECT_EQ(k.inputCount, 0);
    EXPECT_EQ(k.outputCount, 2);
    EXPECT_EQ(k.channelRenderMode, 1);
    EXPECT_EQ(k.editorWidth, 1220);
    EXPECT_EQ(k.editorHeight, 720);
    EXPECT_EQ(k.version.major, 1);
    EXPECT_EQ(k.version.minor, 1);
    EXPECT_EQ(k.version.patch, 2);
    EXPECT_EQ(k.version.text, "1.1.2");
    // One byte for each number, major highest: 1 * 65536 + 1 * 256 + 2 = 65794.
    EXPECT_EQ(k.version.packed(), 65794);
    EXPECT_FALSE(k.description.empty());
    EXPECT_FALSE(k.productUrl.empty());
    EXPECT_FALSE(k.manualUrl.empty());
    EXPECT_FALSE(k.supportUrl.empty());
    ASSERT_NE(k.features, nullptr);
    std::vector<std::string> features;
    // The list carries no length; a null pointer ends it.
    for (const char* const* f = k.features; *f; ++f)
        features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "digital", "fm", "pm",
                                                  "modular", "polyphonic"}));
    // All entries after the first are blank. Id 0 marks them as unused, so a real product can't
    // have that id.
    for (int i = 1; i < kAM_PluginDefinitionCount; ++i) {
        EXPECT_EQ(table[i].pluginId, 0) << i;
        EXPECT_EQ(table[i].version.text, "0.0.0") << i;
        EXPECT_TRUE(table[i].description.empty() && table[i].productUrl.empty()) << i;
        EXPECT_EQ(table[i].features, nullptr) << i;
    }
}

TEST(PluginDefinitions, LookupsByNameIdAndIndex) {
    ktest::LogCapture log;
    EXPECT_EQ(AM_findPluginDefinition("Korvane"), &AM_pluginDefinitions()[0]);
    // Only the full name matches, not the start of one.
    EXPECT_EQ(AM_findPluginDefinition("Korvan"), nullptr);
    EXPECT_EQ(AM_findPluginDefinition(""), nullptr);
    // Comparing addresses shows that a lookup returns the table's own entry and not a copy, so a
    // change made through the table is seen by later lookups.
    EXPECT_EQ(AM_findPluginDefinitionById(Korvane_AudioMan::kPluginId), &AM_pluginDefinitions()[0]);
    EXPECT_STREQ(getPlugName(0), "Korvane");
    EXPECT_TRUE(log.contains("getPlugName 0"));
    EXPECT_STREQ(getPlugName(1), "");
    EXPECT_STREQ(getPlugName(-1), "");
    // The count is the first index past the end; like -1 it must give a valid empty text and not a
    // null pointer.
    EXPECT_STREQ(getPlugName(kAM_PluginDefinitionCount), "");
}

// Checks both directions. 0x0A0B0C splits into 10, 11 and 12, and 0xFFFFFF is the largest value
// whose three numbers fit a byte each.
TEST(PluginDefinitions, PackedVersionsSplitIntoTheirThreeNumbers) {
    const struct {
        std::int32_t packed;
        const char* text;
    } cases[] = {{65794, "1.1.2"}, {0, "0.0.0"}, {0x0A0B0C, "10.11.12"}, {0xFFFFFF, "255.255.255"}};
    for (const auto& c : cases) {
        const PluginVersion v(c.packed);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.packed(), c.packed);
    }
}

// The identity is complete after construction, without engage(). Only pluginName carries the
// version; product and component hold the bare name.
TEST(Korvane_AudioMan, ProductIdentityFromItsPluginId) {
    ktest::LogCapture log;
    KorvaneEngine engine;
    const ProcessDescription& d = engine.getPluginInfo();
    EXPECT_STREQ(d.pluginName, "Korvane 1.1.2");
    EXPECT_EQ(d.product, "Korvane");
    EXPECT_EQ(d.component, "Korvane");
    EXPECT_EQ(d.maker, "tavr");
    EXPECT_EQ(d.version, 65794);
    EXPECT_EQ(d.inputCount, 0);
    EXPECT_EQ(d.outputCount, 2);
    EXPECT_EQ(d.channelRenderMode, 1);
    EXPECT_EQ(engine.getInstanceCount(), 1);
    EXPECT_FALSE(log.contains("No plug-in definition"));
}

TEST(Korvane_AudioMan, AnotherIdBuildsOnlyTheFrameworkModules) {
    ktest::LogCapture log;
    KorvaneEngine engine(0x41424344);
    // The id is written in hex.
    EXPECT_TRUE(log.contains("ALERT! No plug-in definition for Plug-In ID 41424344"));
    EXPECT_EQ(engine.getPluginInfo().product, "AM_Plugin");
    EXPECT_STREQ(engine.getPluginInfo().pluginName, "AM_Plugin");
    engine.engage();
    EXPECT_NE(engine.findModule("main"), nullptr);
    EXPECT_NE(engine.findModule("PCore"), nullptr);
    EXPECT_NE(engine.findModule("iCom"), nullptr);
    EXPECT_EQ(engine.findModule("VCC"), nullptr);
    EXPECT_EQ(engine.findModule("FXGrid"), nullptr);
    EXPECT_EQ(engine.getEffectGrid(), nullptr);
    EXPECT_EQ(engine.getNumModules(), 3);
    // An engine with a foreign id must not touch the product's preferences either.
    EXPECT_FALSE(log.contains("loadPreferences() -"));
}

TEST(Korvane_AudioMan, WithoutAModuleSetTheTreeHoldsOnlyTheEffectGrid) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine(Korvane_AudioMan::kPluginId, nullptr);
    engine.engage();
    // Module indices follow the order of creation, the framework's modules first.
    std::vector<std::string> order;
    // The position in this list is the module index, so an added or reordered framework module
    // shifts all that follow.
    for (std::int32_t i = 0; i < engine.getNumModules(); ++i)
        order.push_back(engine.getModuleInfo(i)->shortName);
    const std::vector<std::string> expected = {"main", "PCore", "iCom", "FXGrid"};
    EXPECT_EQ(order, expected);
    ASSERT_NE(engine.getEffectGrid(), nullptr);
    EXPECT_EQ(engine.findModule("FXGrid"), engine.getEffectGrid());
    EXPECT_EQ(engine.getModuleSet(), nullptr);
}

// The effects join the grid as reverb, distortion, phaser, delay but must land in rows as
// distortion, reverb, delay, phaser. Placement therefore goes by name and not by the order of
// adding.
TEST(Korvane_AudioMan, EngagePlacesTheFourEffectsInColumnZeroSwitchedOff) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine(Korvane_AudioMan::kPluginId, nullptr);
    // Stand-ins for the effects, named as the product names them, added to the grid in the
    // product's order.
    engine.extra = [](KorvaneEngine& e) {
        for (const char* name :
             {"SpRev1: Spring Reverb", "Dist1: Distortion", "Phase1: Phaser", "Delay1: Delay"})
            e.getEffectGrid()->add(
                new ktest::TestModule(&e, name, {ktest::floatParam("Mix", "Mix", 0, 1, 0)}));
    };
    // The extra hook runs in here, at a point where the grid already exists.
    engine.engage();
    const AM_GridStructure& grid = engine.getEffectGrid()->parameterCopy();
    const char* const expected[] = {"Dist1", "SpRev1", "Delay1", "Phase1"};
    for (int row = 0; row < 4; ++row) {
        // A cell stores the short name, the part before the colon.
        EXPECT_EQ(grid.cells[row][0].nameText(), expected[row]) << row;
        EXPECT_EQ(grid.cells[row][0].flags & AM_GridCellFlag::kOn, 0u) << row;
    }
}

TEST(Korvane_AudioMan, AdjustParametersStopsAtTheMissingOscillatorSection) {
    ktest::KorvaneDataFolder folder;
    ktest::LogCapture log;
    KorvaneEngine engine(Korvane_AudioMan::kPluginId, nullptr);
    engine.engage();
    // A parameter that can't be hidden costs only a log line and the adjustment goes on; the
    // missing RandSrc object is what ends it.
    EXPECT_TRUE(log.contains("ALERT! AM_AudioMan::hideParameter couldn't hide VCC QtzKeys"));
    EXPECT_TRUE(log.contains("Couldn't find RandSrc object"));
    // The steps after the fixed sources did not run.
    EXPECT_FALSE(log.contains("Couldn't find MapSrc object1"));
    EXPECT_FALSE(log.contains("hideParameterFromHostModulation"));
}

TEST(Korvane_AudioMan, DefaultStateTextHoldsEveryModuleAndThirtyRecordNumbers) {
    const std::string& text = Korvane_AudioMan::defaultStateText();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("#AM=Korvane\n#Vers=10006\n#Endian=little\n#nm=29\n#ms=none\n#ms=ModWhl\n", 0), 0u);
    // The number in #nv is the count of #mv lines below it, here Gate and the four envelopes.
    EXPECT_NE(
        text.find(
            "#ms=CV2\n#nv=5\n#mv=Gate\n#mv=Env1\n#mv=Env2\n#mv=Env3\n#mv=Env4\n#cm=main\nCcOp=100.00\n"),
        std::string::npos);
    int sections = 0;
    // Going on from at + 1 finds each marker once, and the loop ends when no further one is found.
    for (std::size_t at = text.find("#cm="); at != std::string::npos; at = text.find("#cm=", at + 1))
        ++sections;
    // main, PCore, VCC, ENV1-4, LFO1-2, Ramp1-2, MMap1-2, PhsIV, Osc1-4, Multi1-4, Filt1-4, Lag1-2,
    // VCA1-2, Seq1, Scope1, FXGrid and the four effects.
    EXPECT_EQ(sections, 37);
    EXPECT_NE(text.find("#cm=ENV3\nAtk=1.00\nDec=50.00\nSus=50.00\nFR=0.00\nRel=20.00\n"), std::string::npos);
    // The number is not a label text but the index of a data record: 11 is ENV3's entry in
    // kDefaultRecords, 27 below is Filt3's and Grid=29 is FXGrid's. Reordering the records would
    // make these lines point to the wrong module.
    EXPECT_NE(text.find("Label=11\n"), std::string::npos);
    EXPECT_NE(
        text.find("#cm=Filt3\nFMSrc=0\nFBSrc=0\nFMDpt=0.00\nCutoff=150.00\nFMSrc1=0\nFMDpt1=0.00\nFMSrc2=0\n"
                  "FMDpt2=0.00\nKeyFol=0.00\nRes=0.00\nLabel=27\n#cm=Filt4\n"),
        std::string::npos);
    EXPECT_NE(text.find("V8_16=0.00\n#cm=Scope1\n"), std::string::npos);
    EXPECT_NE(text.find("#cm=FXGrid\nGrid=29\nGByp=0\n"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("#cm=Delay1\nLDel=3.00\nCDel=4.00\nRDel=4.10\nSVol=20.00\nCVol=10.00\nFeedB=35.00\n"
                       "HP=25.00\nLP=75.00\nDry=100.00\nWow=50.00\n"));
}

namespace {

// The data section of a state text, decoded; empty when there is none.
std::vector<std::uint8_t> dataSection(const std::string& state, std::size_t& declared) {
    // The marker is followed by the decoded size in decimal, which sizes the buffer. Without a
    // marker the result is empty and declared keeps the caller's value, so callers set it to 0
    // first.
    const std::size_t at = state.find("$$$$");
    if (at == std::string::npos) return {};
    declared = std::stoul(state.substr(at + 4));
    std::vector<std::uint8_t> block(declared);
    std::size_t produced = 0;
    // The decoder gets the text from the marker on, not from behind the number.
    if (!AM_decodeBinaryChunk(block.data(), std::string_view(state).substr(at), declared, &produced))
        return {};
    // Cut to what was really decoded, so a caller that compares the size with declared notices a
    // section that came out short.
    block.resize(produced);
    return block;
}

} // namespace

// The records of the whole tree: the module whose complex value each carries and its size.
struct DefaultRecord {
    // The short name, as findModuleId expects it; a module with several records appears several
    // times.
    const char* module;
    std::size_t size;
};
// The position in this table is the record number that the state text refers to, so the order
// matters as much as the sizes.
constexpr DefaultRecord kDefaultRecords[30] = {
    {"PCore", 256}, {"PCore", 64},  {"PCore", 64},  {"PCore", 64},   {"PCore", 4},    {"PCore", 256},
    {"PCore", 128}, {"VCC", 64},    {"VCC", 512},   {"ENV1", 32},    {"ENV2", 32},    {"ENV3", 32},
    {"ENV4", 32},   {"MMap1", 512}, {"MMap2", 512}, {"PhsIV", 2048}, {"PhsIV", 2048}, {"Osc1", 32},
    {"Osc2", 32},   {"Osc3", 32},   {"Osc4", 32},   {"Multi1", 32},  {"Multi2", 32},  {"Multi3", 32},
    {"Multi4", 32}, {"Filt1", 32},  {"Filt2", 32},  {"Filt3", 32},   {"Filt4", 32},   {"FXGrid", 780},
};

TEST(Korvane_AudioMan, WholeTreeDefaultRecordsMakeTheKnownRawSize) {
    std::size_t raw = 0;
    for (const DefaultRecord& r : kDefaultRecords)
        raw += AM_DataRecords::kHeaderSize + r.size;
    // The values add up to 7824 bytes and thirty headers of 16 bytes to 480, together 8304.
    EXPECT_EQ(raw, 8304u);
}

TEST(Korvane_AudioMan, DefaultStateCarriesTheBuiltModulesComplexValuesUnderTheirNumbers) {
    ktest::KorvaneDataFolder folder;
    // Runs the same checks without a module set and with the product's. The cast is needed because
    // both list elements must have one type.
    for (const Korvane_ModuleSet* modules :
         {static_cast<const Korvane_ModuleSet*>(nullptr), &Korvane_productModules()}) {
        KorvaneEngine engine(Korvane_AudioMan::kPluginId, modules);
        engine.engage();
        const std::string state = engine.buildDefaultState();
        // The data section has to follow directly after the last parameter of Delay1, the last
        // module in the text.
        EXPECT_NE(
            state.find(
                "Wow=50.00\n\n\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$"),
            std::string::npos);
        std::size_t declared = 0;
        std::vector<std::uint8_t> block = dataSection(state, declared);
        ASSERT_EQ(block.size(), declared);
        // Thirty records; those of the modules this engine has carry their storage, the others
        // are empty in their place.
        std::size_t total = 0, filled = 0;
        for (int r = 0; r < 30; ++r) {
            AM_DataRecords::Record record;
            // Has to stop the test on failure, because the record read below would not have been
            // filled in.
            ASSERT_TRUE(AM_DataRecords::find(block.data(), block.size(), r, false, record)) << r;
            // A missing module keeps its record number with size 0, so the numbers in the text
            // stay right whichever modules were built.
            const bool built = engine.findModuleId(kDefaultRecords[r].module) >= 0;
            EXPECT_EQ(record.size, built ? kDefaultRecords[r].size : 0u)
                << r << " " << kDefaultRecords[r].module;
            total += AM_DataRecords::kHeaderSize + record.size;
            if (record.size) ++filled;
        }
        // Empty records still cost their header. Without the set the block is 480 bytes of
        // headers, 836 for the core and 780 for the grid, 2096 in all.
        EXPECT_EQ(total, block.size());
        // Without the set: the core's seven and the grid; the product fills all thirty.
        EXPECT_EQ(filled, modules ? 30u : 8u);
        if (modules) {
            EXPECT_EQ(block.size(), 8304u);
        }
        AM_DataRecords::Record beyond;
        // Number 30 is the first one past the end and must not be found, which fixes the count at
        // exactly thirty.
        EXPECT_FALSE(AM_DataRecords::find(block.data(), block.size(), 30, false, beyond));
    }
}

// The editor's pictures are display only: the mod maps' curve, like the oscillators' cycle and the
// filters' response, is in no state text, no data record and no host's list.
TEST(Korvane_AudioMan, ThePicturesAreNeitherStoredNorPublished) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine(Korvane_AudioMan::kPluginId, &Korvane_productModules());
    engine.engage();
    const std::string state = engine.buildDefaultState();
    std::size_t declared = 0;
    // The same size as the full set of records, so none of the pictures has added one.
    EXPECT_EQ(dataSection(state, declared).size(), 8304u);
    for (const auto& [module, parameter] : {std::pair{"MMap1", "Curve"}, std::pair{"MMap2", "Curve"},
                                            std::pair{"Osc1", "Cycle"}, std::pair{"Filt1", "Resp"}}) {
        SCOPED_TRACE(std::string(module) + ":" + parameter);
        const std::int32_t id = engine.getParameter(module, parameter);
        // The parameter must exist inside the engine; otherwise the two checks after it would pass
        // for a misspelled name as well.
        ASSERT_GE(id, 0);
        // A negative published index means that the parameter has no slot in the host's list.
        EXPECT_LT(engine.getPublishedIndex(id), 0);
        // The line break in front ties the search to a whole key, so a longer name with the same
        // ending can't match.
        EXPECT_EQ(state.find("\n" + std::string(parameter) + "="), std::string::npos);
    }
    // Shows that the module's section is in the text, so a missing Curve line is not just a
    // missing section.
    EXPECT_NE(state.find("#cm=MMap1\nMode=3\n"), std::string::npos);
}

namespace {

// Notes the arguments of every setModulation call and returns answer, so a test decides which
// result the engine sees. The base version is not called, so the pool's own handling of a
// modulation doesn't run.
class RecordingPool : public AM_ParaModPool {
public:
    bool setModulation(std::int32_t parameter, std::int16_t channel, std::int16_t key, float amount,
                       std::int64_t time) override {
        calls.push_back({parameter, channel, key, amount, time});
        return answer;
    }
    struct Call {
        std::int32_t parameter;
        std::int16_t channel, key;
        float amount;
        std::int64_t time;
    };
    std::vector<Call> calls;
    bool answer = false;
};

} // namespace

TEST(Korvane_AudioMan, ModulateParameterStampsUnitsPlusOffsetAndRequestsARebuildOnChange) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    engine.modulateParameter(7, 0.5f, 9.0f, 1, 60, 0); // no pool yet: nothing happens
    RecordingPool pool;
    // The registry holds a plain pointer to a local object, which must be taken out again before
    // the test ends.
    engine.getMainLoopCircuit()->getModulatorRegistry().pool = &pool;
    engine.setUnits(1000);
    // The 9.0 doesn't reach the pool, which gets 0.25 as the amount. Channel -1 is passed on
    // unchanged.
    engine.modulateParameter(7, 0.25f, 9.0f, -1, 60, 47);
    ASSERT_EQ(pool.calls.size(), 1u);
    EXPECT_EQ(pool.calls[0].parameter, 7);
    EXPECT_EQ(pool.calls[0].channel, -1);
    EXPECT_EQ(pool.calls[0].key, 60);
    EXPECT_FLOAT_EQ(pool.calls[0].amount, 0.25f);
    EXPECT_EQ(pool.calls[0].time, 1002); // 47 frames are two whole units
    pool.answer = true;
    engine.modulateParameter(8, 0.5f, 0.0f, 3, -1, 16);
    // A unit is 16 frames and the division rounds down: 16 frames give 1000 + 1, and the 47 above
    // give 1000 + 2.
    EXPECT_EQ(pool.calls.back().time, 1001);
    // The pool is destroyed before the engine, as it was declared later; without this the engine's
    // destructor would run with a dangling pointer in the registry.
    engine.getMainLoopCircuit()->getModulatorRegistry().pool = nullptr;
}

TEST(Korvane_AudioMan, PublicParameterFileOrdersTheHostSlots) {
    ktest::KorvaneDataFolder folder;
    // Each line gives a slot, a module, a parameter and a display name in quotes. The file has to
    // exist before engage(), which reads it while building the list.
    ktest::writeFile(folder.support() / "com.tavr.Korvane.publicparams.txt",
                     "0:VCC:Porta \"A display name of thirty chars\"\n");
    ktest::LogCapture log;
    KorvaneEngine engine;
    engine.engage();
    EXPECT_TRUE(log.contains("LOADING CUSTOM PARAMS"));
    const std::int32_t porta = engine.id("VCC", "Porta");
    // More than one slot is needed, or putting Porta first would prove nothing about the order.
    ASSERT_GT(engine.getNumParameters(true), 1);
    EXPECT_EQ(engine.getInternalIndex(0), porta);
    EXPECT_EQ(engine.getPublishedIndex(porta), 0);
    EXPECT_STREQ(engine.getParameterInfo(porta, false)->longName, "A display name of thir"); // 22
    // Every published parameter still has exactly one slot.
    std::vector<int> seen(static_cast<std::size_t>(engine.getNumParameters(false)), 0);
    for (std::int32_t s = 0; s < engine.getNumParameters(true); ++s) {
        const std::int32_t id = engine.getInternalIndex(s);
        ASSERT_GE(id, 0);
        ++seen[static_cast<std::size_t>(id)];
        // The two maps must be inverse to each other: the parameter found in slot s has to name s
        // as its slot.
        EXPECT_EQ(engine.getPublishedIndex(id), s);
    }
    // Parameters that aren't published stay at 0. A 2 would mean that Porta, say, was moved to
    // slot 0 and also kept its old place.
    for (int count : seen)
        EXPECT_LE(count, 1);
}
