/*
 * Exercises how an engine reads, writes, finds and edits its parameters, using a fixture engine
 * that holds one small module. SetUp stores a build callback and engage() runs it, so the module
 * and its indices exist only after that call. Tests that need other modules make their own
 * TestEngine and fill build, and where needed adjust, before engage(). Failures are checked by the
 * returned value and by the text a LogCapture gathers, so a capture has to be made before the call
 * whose message it checks.
 */
#include "engineroot/AM_AudioMan.h"

#include "engine/EngineRig.h"
#include "params/AM_ParaMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using ktest::TestEngine;

namespace {

// One engine with a module of every kind the access operations treat differently.
class EngineParams : public testing::Test {
protected:
    void SetUp() override {
        engine.build = [this](TestEngine& e) {
            ParameterInfo cutoff =
                ktest::floatParam("Cutoff", "Filter Cutoff", 0, 1, 0.5f, AM_ParamFlag::kAutomatable);
            // Two names are packed into shortName, each ended by a zero. The literal has 6 + 1 + 4
            // + 1 = 12 written characters and the closing zero makes 13. A string copy would stop
            // after Cutoff and lose Freq.
            std::memcpy(cutoff.shortName, "Cutoff\0Freq\0", 13);
            cutoff.hasAlternativeNames = 1;
            ParameterInfo meter("Meter", "Level Meter", AM_ParamKind::kMeter, 0, 1, 0, "");
            // The order fixes the module's own indices that later tests rely on: Mode 0, Cutoff 1,
            // Gain 2, Meter 3, Flat 4. Flat has equal minimum and maximum and is given no flags,
            // which makes it the case for an empty range and for a parameter without a published
            // index.
            module = new ktest::NamedModule(
                &e, "Flt: Filter",
                {ktest::intParam("Mode", "Filter Mode", 1, 3, 1, AM_ParamFlag::kAutomatable), cutoff,
                 ktest::floatParam("Gain", "Gain", -12, 12, 0,
                                   AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable),
                 meter, ktest::floatParam("Flat", "Flat", 5, 5, 5)});
            // Names for the values of parameter 0, Mode. Its range 1 to 3 lines up with the three
            // names, so 1 reads Low, 2 Band and 3 High.
            module->setNames(0, {"Low", "Band", "High"});
            e.addModule(module);
        };
        engine.engage();
        mode = engine.getParameter("Flt", "Mode");
        gain = engine.getParameter("Flt", "Gain");
        // A lookup that fails gives -1. A fatal failure in SetUp keeps the test body from running,
        // so no test goes on with a bad index.
        ASSERT_GE(mode, 0);
        ASSERT_GE(gain, 0);
    }
    TestEngine engine;
    ktest::NamedModule* module = nullptr;
    std::int32_t mode = -1, gain = -1;
};

} // namespace

TEST_F(EngineParams, SetValueRoundsIntegersIgnoresMetersAndSkipsUnchangedValues) {
    // 2.5 has to become 3. Cutting off the fraction, or rounding halves to the even neighbour,
    // would give 2.
    engine.setParameterValue(mode, 2.5f, false);
    EXPECT_EQ(engine.getParameterValue(mode, false), 3.0f);
    EXPECT_EQ(engine.getLastHostParameter(), mode);
    const std::int32_t meter = engine.getParameter("Flt", "Meter");
    // 0.75 lies inside the meter's range 0 to 1, so the value stays 0 because of the parameter's
    // kind and not because of a range check.
    engine.setParameterValue(meter, 0.75f, false);
    EXPECT_EQ(engine.getParameterValue(meter, false), 0.0f);
    ktest::LogCapture log;
    // -1 and the parameter count are the nearest indices outside the valid range on either side.
    // Each call has to report once, which makes the 2 counted below.
    engine.setParameterValue(-1, 1.0f, false);
    engine.setParameterValue(engine.getNumParameters(false), 1.0f, false);
    EXPECT_EQ(log.count("ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo"),
              2);
    // A read with an unknown index falls back to 0, which is also a legal value for many ranges,
    // so the message is what tells them apart. getParameterInfo gives null instead, and its
    // callers have to check for it.
    EXPECT_EQ(engine.getParameterValue(9999, false), 0.0f);
    EXPECT_TRUE(
        log.contains("ALERT! AM_AudioMan::getParameterValue - Something is requesting unknown ParamInfo"));
    EXPECT_EQ(engine.getParameterInfo(9999, false), nullptr);
    EXPECT_TRUE(log.contains("ALERT! Something is requesting unknown ParamInfo 9999 (773)"));
}

TEST_F(EngineParams, NormalizedValuesMapOntoTheRange) {
    // Gain runs from -12 to 12, so 0.5 maps to -12 + 0.5 * 24 = 0 and 1.0 to the maximum, 12.
    engine.setParameterNormalized(gain, 0.5f, false);
    EXPECT_EQ(engine.getParameterValue(gain, false), 0.0f);
    engine.setParameterNormalized(gain, 1.0f, false);
    EXPECT_EQ(engine.getParameterValue(gain, false), 12.0f);
    // With minimum and maximum both 5 the width is 0, so any normalized value lands on 5: here 5 +
    // 0.3 * 0.
    const std::int32_t flat = engine.getParameter("Flt", "Flat");
    engine.setParameterNormalized(flat, 0.3f, false);
    EXPECT_EQ(engine.getParameterValue(flat, false), 5.0f);
}

TEST_F(EngineParams, PublishedIndicesMapToInternalOnes) {
    // Published and internal indices are two numberings of the same parameters, and the bool on
    // the access calls tells which one is passed. The two conversions have to undo each other, and
    // both numberings must reach the same ParameterInfo object.
    const std::int32_t published = engine.getPublishedIndex(gain);
    ASSERT_GE(published, 0);
    EXPECT_EQ(engine.getInternalIndex(published), gain);
    EXPECT_EQ(engine.getParameterInfo(published, true), engine.getParameterInfo(gain, false));
    // Written by published index and read back by internal index, so both routes must share one
    // stored value.
    engine.setParameterValue(published, -6.0f, true);
    EXPECT_EQ(engine.getParameterValue(gain, false), -6.0f);
    // -1 stands for no index in both directions: it converts to itself, and Flat, which is not
    // published, converts to it.
    EXPECT_EQ(engine.getInternalIndex(-1), -1);
    EXPECT_EQ(engine.getPublishedIndex(engine.getParameter("Flt", "Flat")), -1);
}

TEST_F(EngineParams, ValueTextAndBack) {
    engine.setParameterValue(mode, 2.0f, false);
    EXPECT_STREQ(engine.getParameterValueText(mode, false), "Band");
    // High is the third name and the range starts at 1, so the value is 1 + 2 = 3, not the
    // position 2.
    EXPECT_EQ(engine.getValueForValueString(mode, "High", false), 3.0f);
    ktest::LogCapture log;
    // A name that isn't found gives 0, which for Mode lies outside the range 1 to 3. For a
    // parameter whose range includes 0 only the message shows that the lookup failed.
    EXPECT_EQ(engine.getValueForValueString(mode, "Nope", false), 0.0f);
    EXPECT_TRUE(log.contains("ALERT: AM_AudioMan::getValueForValueString Param"));
    EXPECT_TRUE(log.contains("has no value Nope"));
    // Gain has no value names, so text can't be turned into a value and the value can't be turned
    // into a name: the results are 0 and the fixed text n/a.
    EXPECT_EQ(engine.getValueForValueString(gain, "x", false), 0.0f);
    EXPECT_TRUE(log.contains("has no value strings"));
    EXPECT_STREQ(engine.getParameterValueText(gain, false), "n/a");
}

TEST_F(EngineParams, ValueTextOfOneThreadIsNotOverwrittenByAnother) {
    engine.setParameterValue(mode, 2.0f, false);
    // This pointer is held while the value moves on to High and another thread asks for its text.
    // If both threads wrote to one shared buffer, mine would read High at the end.
    const char* mine = engine.getParameterValueText(mode, false);
    engine.setParameterValue(mode, 3.0f, false);
    std::string theirs;
    std::thread other([&] { theirs = engine.getParameterValueText(mode, false); });
    // The thread writes theirs without a lock, so it may be read only after join().
    other.join();
    EXPECT_EQ(theirs, "High");
    EXPECT_STREQ(mine, "Band");
}

TEST_F(EngineParams, LookupsByNameIncludingAlternatives) {
    // Cutoff and Freq are packed in the same shortName. Every route below, with the module's name,
    // without it or with its index, has to give this same pointer and not merely an equal entry.
    const ParameterInfo* byName = engine.findParameter("Flt", "Cutoff");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(engine.findParameter("Flt", "Freq"), byName);
    EXPECT_EQ(engine.findParameterByName("Freq"), byName);
    EXPECT_EQ(engine.findParameter(module->moduleIndex, "Freq"), byName);
    EXPECT_EQ(engine.findParameter("Flt", "Filter Cutoff"), nullptr); // long names are no keys
    // 1 is Cutoff's place within its module, while the result is the engine-wide index, which
    // ParamID also holds.
    EXPECT_EQ(engine.findParameterIndex(module->moduleIndex, 1), static_cast<std::int32_t>(byName->ParamID));
    EXPECT_EQ(engine.findModuleId("Flt"), module->moduleIndex);
    EXPECT_EQ(engine.findModule("Flt"), module);
    // Either side of the colon in the full name Flt: Filter is accepted as a key.
    EXPECT_EQ(engine.findModule("Filter"), module);
    EXPECT_STREQ(engine.getModuleName(module->moduleIndex), "Flt: Filter");
    EXPECT_EQ(engine.getModuleByRecord(module->moduleIndex), module);
    EXPECT_EQ(engine.findModuleInfo("Flt")->moduleIndex, module->moduleIndex);
    // This overload fills a row owned by the caller and tells by its result whether the module was
    // found. PCore is not added by the fixture; the engine brings it along.
    AM_ModuleRow row;
    EXPECT_TRUE(engine.findModuleInfo("PCore", row));
    EXPECT_EQ(row.moduleIndex, 1);
    EXPECT_EQ(engine.findParameterId(module, 2), gain);

    // Made only now, so that messages() starts at zero for the silent lookup that comes next.
    ktest::LogCapture log;
    EXPECT_EQ(engine.findParameter("Nope", "Mode"), nullptr);
    EXPECT_EQ(log.messages(), 0); // an unknown module is silent
    EXPECT_EQ(engine.findParameter("Flt", "Nope"), nullptr);
    EXPECT_TRUE(log.contains("ALERT! AM_AudioMan::findParameter can't find Flt:Nope"));
    EXPECT_EQ(engine.findParameter(-1, "Mode"), nullptr);
    EXPECT_EQ(engine.findParameter(module->moduleIndex, "Nope"), nullptr);
    EXPECT_TRUE(log.contains("can't find Module ID"));
    // getParameter returns an index, so a miss is -1, where findParameter gives null.
    EXPECT_EQ(engine.getParameter("Flt", "Nope"), -1);
    EXPECT_TRUE(log.contains("ALERT: can't find param Flt Nope"));
}

TEST(AM_AudioManParams, LongNamesDoNotShadowShortNames) {
    TestEngine engine;
    engine.build = [](TestEngine& e) {
        e.addModule(new ktest::TestModule(
            &e, "Sh: Shadow",
            {ktest::floatParam("Lvl", "Gain", 0, 1, 0), ktest::floatParam("Gain", "Gain Amount", 0, 1, 0)}));
    };
    engine.engage();
    // Lvl comes first in the module and has the long name Gain. A search that also compared long
    // names would stop there, so the long name Gain Amount proves that the second parameter was
    // found by its short name.
    const ParameterInfo* gain = engine.findParameter("Sh", "Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(gain->longName, "Gain Amount");
    EXPECT_STREQ(engine.findParameterByName("Gain")->longName, "Gain Amount");
}

TEST_F(EngineParams, ModulationSourcesWithLegacyNames) {
    std::int32_t n = 0;
    const ModulationSourceName* names = engine.getParameterManager()->getSourceNames(n);
    // Entry 0 is the "none" entry. With only that one in the list, the loop below would check no
    // real source.
    ASSERT_GT(n, 1);
    // The main circuit's sources come first after "none".
    for (std::int32_t i = 0; i < n; ++i)
        EXPECT_EQ(engine.findModSource(names[i].name), i) << names[i].name;
    // An unknown name gives the index of "none", so callers can't tell a misspelt source from no
    // modulation by the result alone.
    EXPECT_EQ(engine.findModSource("NoSuchSource"), 0);
    EXPECT_EQ(engine.findModSource(std::string(40, 'x').c_str()), 0);
}

TEST(AM_AudioManParams, LegacyPairsAreAppliedBothWays) {
    struct Sources : ktest::TestModule {
        // Each output carries one half of a legacy pair: Env2 exists without ADSR2, and ADSR3
        // without Env3. A lookup of the absent half can therefore succeed only through the
        // pairing, once in each direction.
        Sources(AM_AudioObjectOwner* o) : TestModule(o, "Env: Sources") { setOutputs(2); }
        void getOutputInfo(std::int32_t output, ModulationSourceName& out) override {
            std::strcpy(out.name, output == 0 ? "Env2" : "ADSR3");
        }
    };
    TestEngine engine;
    engine.build = [](TestEngine& e) { e.addModule(new Sources(&e)); };
    engine.engage();
    const std::int32_t env2 = engine.findModSource("Env2");
    const std::int32_t adsr3 = engine.findModSource("ADSR3");
    ASSERT_GT(env2, 0);
    ASSERT_GT(adsr3, 0);
    EXPECT_EQ(engine.findModSource("ADSR2"), env2);
    EXPECT_EQ(engine.findModSource("Env3"), adsr3);
    // This engine is never engaged, so it has no sources to search: the result is 0, and the
    // message says that the source isn't there yet.
    TestEngine bare;
    ktest::LogCapture log;
    EXPECT_EQ(bare.findModSource("Env2"), 0);
    EXPECT_TRUE(log.contains("can't not find modSource Env2 yet"));
}

TEST_F(EngineParams, ComplexValuesThroughTheOwningModule) {
    const std::int32_t list = engine.getParameter("iCom", "iMSGt");
    ktest::LogCapture log;
    EXPECT_EQ(engine.getParameterValueComplex(list, false), nullptr); // nothing queued
    // Null has more than one cause here: a complex parameter with nothing in it, a plain float
    // parameter and an index out of range.
    EXPECT_EQ(engine.getParameterValueComplex(gain, false), nullptr); // not complex
    EXPECT_EQ(engine.getParameterValueComplex(-3, false), nullptr);
    EXPECT_TRUE(log.contains(
        "ALERT! AM_AudioMan::getParameterValueComplex - Something is requesting unknown ParamInfo"));
    engine.setParameterValueComplex(-3, "x", 2);
    EXPECT_TRUE(log.contains(
        "ALERT! AM_AudioMan::setParameterValueComplex - Something is requesting unknown ParamInfo"));
    engine.importStateInfo();
    EXPECT_TRUE(log.contains("Call to deprecated method AM_AudioMan::importStateInfo()"));
}

TEST(AM_AudioManParams, EditingOperationsSetTheirFlagsOrReport) {
    // Made before engage(), because the edits in adjust run inside that call and their messages
    // would otherwise be missed.
    ktest::LogCapture log;
    TestEngine engine;
    engine.build = [](TestEngine& e) {
        std::vector<ParameterInfo> params;
        // All nine parameters start with the same range and flags and each gets its own edits, so
        // what differs afterwards comes from the edit alone.
        const char* names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
        for (const char* n : names)
            params.push_back(
                ktest::floatParam(n, n, 0, 10, 1, AM_ParamFlag::kAutomatable | AM_ParamFlag::kMidiLearnable));
        auto* m = new ktest::TestModule(&e, "Ed: Edits", params);
        m->setVoices(4);
        e.addModule(m);
        e.addModule(new ktest::TestModule(&e, "Hid: Hidden", {ktest::floatParam("H", "H", 0, 1, 0, 0xC)}));
    };
    engine.adjust = [](TestEngine& e) {
        e.makeParameterPresetOnly("Ed", "P0");
        e.hideParameter("Ed", "P1");
        e.hideParameterFromMIDILearn("Ed", "P2");
        // The third argument decides what survives besides hiding: true drops kAutomatable but
        // keeps kMidiLearnable (P3), false drops both (P4), and leaving it out keeps both (P5).
        e.makeParameterInternal("Ed", "P3", true);
        e.makeParameterInternal("Ed", "P4", false);
        e.makeParameterInternal("Ed", "P5");
        // The order matters: increaseMaxValue adds to the maximum set here, so P6 ends at 2 + 3 =
        // 5 and not at 3.
        e.setParameterRange("Ed", "P6", -1, 2, 0.5f);
        e.increaseMaxValue("Ed", "P6", 3);
        // The revision is set first so that makeAutomatable finds 3 where it wants to write 0. It
        // overwrites the value and reports that it did.
        e.setParameterRevision("Ed", "P7", 3);
        e.makeAutomatable("Ed", "P7", 0);
        e.setParameterDefault("Ed", "P8", 7);
        e.setParameterMaximum("Ed", "P8", 9);
        e.hideModuleParameters("Hid");
        // A module name nobody has must not stop the edits that follow.
        e.hideModuleParameters("Nobody");
        // Runs the edits once more against a parameter that doesn't exist. Each has to report and
        // return, so that engage() can still finish.
        for (const char* op : {"preset", "hide", "midi", "host", "internal", "range", "auto", "mod", "max",
                               "default", "rev"}) {
            const std::string o = op;
            if (o == "preset") e.makeParameterPresetOnly("Ed", "X");
            if (o == "hide") e.hideParameter("Ed", "X");
            if (o == "midi") e.hideParameterFromMIDILearn("Ed", "X");
            if (o == "host") e.hideParameterFromHostModulation("Ed", "X");
            if (o == "internal") e.makeParameterInternal("Ed", "X");
            if (o == "range") e.setParameterRange("Ed", "X", 0, 1, 0);
            if (o == "auto") e.makeAutomatable("Ed", "X", 1);
            if (o == "mod") e.setDefaultModulation("Ed", "X", "Env1");
            if (o == "max") e.increaseMaxValue("Ed", "X", 1);
            if (o == "default") e.setParameterDefault("Ed", "X", 1);
            if (o == "rev") e.setParameterRevision("Ed", "X", 1);
        }
    };
    engine.engage();
    auto flags = [&](const char* p) { return engine.findParameter("Ed", p)->flags; };
    using namespace AM_ParamFlag;
    // The mask limits the check to the named bits, and a masked bit missing from the expected
    // value must be clear. P0 has thus lost kAutomatable and kMidiLearnable and gained the other
    // two.
    EXPECT_EQ(flags("P0") & (kAutomatable | kMidiLearnable | kNoMidiLearn | kInternal),
              kNoMidiLearn | kInternal);
    EXPECT_EQ(flags("P1") & (kAutomatable | kMidiLearnable | kHidden | kNoMidiLearn), kHidden | kNoMidiLearn);
    EXPECT_EQ(flags("P2") & (kAutomatable | kMidiLearnable | kNoMidiLearn), kAutomatable | kNoMidiLearn);
    EXPECT_EQ(flags("P3") & (kAutomatable | kMidiLearnable | kHidden | kInternal),
              kMidiLearnable | kHidden | kInternal);
    EXPECT_EQ(flags("P4") & (kAutomatable | kMidiLearnable | kHidden | kInternal), kHidden | kInternal);
    EXPECT_EQ(flags("P5") & (kAutomatable | kMidiLearnable | kHidden),
              kAutomatable | kMidiLearnable | kHidden);
    const ParameterInfo* p6 = engine.findParameter("Ed", "P6");
    EXPECT_EQ(p6->minValue, -1.0f);
    EXPECT_EQ(p6->maxValue, 5.0f);
    EXPECT_EQ(p6->defaultValue, 0.5f);
    EXPECT_EQ(engine.findParameter("Ed", "P7")->revision, 0u);
    EXPECT_TRUE(log.contains("DANGER: makeAutomatable implicitly sets the revision of parameter P7 of module "
                             "Ed to 0 but it was 3"));
    EXPECT_EQ(engine.findParameter("Ed", "P8")->defaultValue, 7.0f);
    EXPECT_EQ(engine.findParameter("Ed", "P8")->maxValue, 9.0f);
    EXPECT_EQ(engine.findParameter("Hid", "H")->flags & (kAutomatable | kMidiLearnable | kHidden), kHidden);
    // Edits run while the table is collected: the published list leaves out what they unpublished.
    EXPECT_EQ(engine.getPublishedIndex(engine.getParameter("Ed", "P1")), -1);
    // P2 lost only MIDI learning and is still automatable, which keeps it in the published list.
    EXPECT_GE(engine.getPublishedIndex(engine.getParameter("Ed", "P2")), 0);

    for (const char* line : {"ALERT! AM_AudioMan::makeParameterPresetOnly couldn't find Ed X",
                             "ALERT! AM_AudioMan::hideParameter couldn't hide Ed X",
                             "ALERT! AM_AudioMan::hideParameterFromMIDILearn couldn't hide Ed X",
                             "ALERT! AM_AudioMan::hideParameterFromHostModulation couldn't hide Ed X",
                             "ALERT! AM_AudioMan::makeParameterInternal couldn't find Ed X",
                             "AM_AudioMan::setParameterRange couldn't find Ed X",
                             "AM_AudioMan::makeAutomatable Couldn't find param object Ed X",
                             "AM_AudioMan::setDefaultModulation Couldn't find param object Ed X",
                             "AM_AudioMan::increaseMaxValue Couldn't find param object Ed X",
                             "AM_AudioMan::setParameterDefault Couldn't find param object Ed X",
                             "Couldn't find parameter X on module Ed."})
        EXPECT_TRUE(log.contains(line)) << line;

    // Host modulation: automatable and learnable floats; per voice for the four-voice module.
    engine.markHostModulation();
    // P5 is hidden but kept both flags, so it still gets all the bits in 0xE0. P1 lost the flags
    // to hideParameter and must not get 0x20, the bit that hideParameterFromHostModulation clears
    // below.
    const ParameterInfo* p5 = engine.findParameter("Ed", "P5");
    EXPECT_EQ(p5->extraFlags & 0xE0u, 0xE0u);
    EXPECT_EQ(engine.findParameter("Ed", "P1")->extraFlags & 0x20u, 0u);
    engine.hideParameterFromHostModulation("Ed", "P5");
    EXPECT_EQ(p5->extraFlags & 0x20u, 0u);
    // The bit is already clear at the second call, which is reported rather than passed over.
    engine.hideParameterFromHostModulation("Ed", "P5");
    EXPECT_TRUE(log.contains("Trying to make Ed:P5 not host modulatable, but it wasn't anyway"));
}
