// Scripts' access to modules and parameters through the manager's keyword manager, on a real
// manager with small modules: an oscillator with 12 parameters, a sequencer whose complex
// parameter answers members and methods, and two modulation sources.
#include "script/ParamKeyWords.h"

#include "ParaManHarness.h"
#include "engine/AMM_ObjectAccessor.h"
#include "params/AM_CoreParameters.h"
#include "support/LogCapture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ktest::floatParam;
using ktest::intParam;
using ktest::TestModule;
using ktest::variableFloat;
using ktest::variableInt;

namespace {

// Replaces both flag words instead of adding to them, so flags already in p are lost. "Fixed"
// relies on this: it ends with plain flags of 0 and one extra flag.
ParameterInfo withFlags(ParameterInfo p, std::uint32_t flags, std::uint32_t extraFlags = 0) {
    p.flags = flags;
    p.extraFlags = extraFlags;
    return p;
}

// The one name serves as short and long name, and the lower bound doubles as the default, so
// "Link" starts at -1 and "Level" at 0.
ParameterInfo kindParam(const char* name, std::uint32_t type, float lo, float hi) {
    return ParameterInfo(name, name, type, lo, hi, lo, "");
}

// The position in this list is the local index that tests pass to id(), from 0 for Pitch to 11 for
// Wave Octave, and the length is the 12 expected from NumParameters. Wave has to stay ahead of
// Wave Octave, because the lookup tests rely on the loose search meeting the shorter name first.
std::vector<ParameterInfo> oscillatorTable() {
    return {
        floatParam("Pitch", -48, 48, 0),
        intParam("Wave", 0, 7, 1),
        ParameterInfo("Cutoff", "Filter Cutoff", AM_ParamKind::kFloat, 20, 20000, 1000, ""),
        kindParam("Level", AM_ParamKind::kMeter, 0, 1),
        kindParam("Link", AM_ParamKind::kReference, -1, 500),
        intParam("Source", 0, 2, 0, AM_ParamFlag::kModSource),
        withFlags(ParameterInfo("DefSrc", "Default Source", AM_ParamKind::kInteger, 0, 2, 0, ""),
                  AM_ParamFlag::kModSource | AM_ParamFlag::kDefaultSelectable),
        floatParam("Shown", 0, 1, 0, AM_ParamFlag::kDisplayOnly),
        floatParam("Unsaved", 0, 1, 0, AM_ParamFlag::kNotStored),
        floatParam("Inside", 0, 1, 0, AM_ParamFlag::kInternal),
        withFlags(floatParam("Fixed", 0, 1, 0), 0, AM_ParamExtraFlag::kNotScriptWritable),
        ParameterInfo("WOct", "Wave Octave", AM_ParamKind::kInteger, -3, 3, 0, ""),
    };
}

// A complex parameter "Steps" (local index 1) with a member "length" and a method "fill".
class SequencerModule : public TestModule {
public:
    // Index 2 is of the same complex kind as Steps but marked internal, which lets a test show
    // that a reserved parameter's request does not get as far as the module.
    explicit SequencerModule(AM_AudioObjectOwner* owner)
        : TestModule(owner, "Seq: Sequencer",
                     {floatParam("Rate", 0, 10, 1),
                      kindParam("Steps", AM_ParamKind::kComplexFloatBlock, 0, 64),
                      withFlags(ParameterInfo("HSteps", "Hidden Steps", AM_ParamKind::kComplexFloatBlock, 0,
                                              64, 0, ""),
                                AM_ParamFlag::kInternal)}) {}
    // One request as the module received it. The parts are copied into strings, so a record does
    // not depend on the name buffers after the request has ended.
    struct Call {
        std::int32_t index, count;
        std::vector<std::string> parts;
        std::vector<float> arguments;
    };
    // Logs the request before judging it, so refused reads appear in reads too. Two parts name the
    // module and the parameter alone; with more, the third is the member. On a refusal out is left
    // as it was.
    bool getComplexMember(std::int32_t index, const AM_ScriptNamePart* parts, std::int32_t count,
                          float& out) override {
        reads.push_back(record(index, parts, count));
        if (count == 2) {
            out = 7.0f; // the whole value reads as its step count
            return true;
        }
        if (std::strcmp(parts[2], "length") != 0) return false;
        out = length;
        return true;
    }
    // Looks at parts[2] without checking count, so it needs at least three parts. The request is
    // logged first, which means an unknown member adds an entry to writes but leaves length alone.
    bool setComplexMember(std::int32_t index, const AM_ScriptNamePart* parts, std::int32_t count,
                          float value) override {
        writes.push_back(record(index, parts, count));
        if (std::strcmp(parts[2], "length") != 0) return false;
        length = value;
        return true;
    }
    // Compares the third part alone, so "Seq.Steps.fill.now" succeeds as well as "Seq.Steps.fill".
    // A null arguments pointer is fine with a count of 0, since the range is then empty.
    bool callComplexMethod(std::int32_t index, const AM_ScriptNamePart* parts, std::int32_t count,
                           const float* arguments, std::int32_t argumentCount) override {
        Call c = record(index, parts, count);
        c.arguments.assign(arguments, arguments + argumentCount);
        calls.push_back(c);
        return std::strcmp(parts[2], "fill") == 0;
    }
    float length = 16.0f;
    std::vector<Call> reads, writes, calls;

private:
    // Leaves arguments empty; callComplexMethod fills them in afterwards.
    static Call record(std::int32_t index, const AM_ScriptNamePart* parts, std::int32_t count) {
        Call c{index, count, {}, {}};
        for (std::int32_t i = 0; i < count; ++i)
            c.parts.emplace_back(parts[i]);
        return c;
    }
};

// The manager first, then Osc, Seq and two modulation sources ("LFO" and "Envelope").
struct ScriptRig {
    ScriptRig() {
        // Has to agree with the numbering below: it starts at 1 and adds one each for the LFO and
        // the envelope, which makes 3, the number that "Modulator.count" reads.
        engine.sources = 3;
        manager = new AM_ParaMan(&engine, 0, 0, 0);
        engine.manager = manager;
        osc = new TestModule(&engine, "Osc: Oscillator", oscillatorTable());
        seq = new SequencerModule(&engine);
        lfo = new TestModule(&engine, "Lfo: LFO");
        env = new TestModule(&engine, "Env: Envelope");
        // The outputs are set before the numbering broadcast, so that these two modules take
        // source numbers.
        lfo->setOutputs(1);
        env->setOutputs(1);
        manager->setHost(&host);
        // The chain order decides the numbers: the LFO comes before the envelope, so they become
        // sources 1 and 2.
        for (AM_AudioObject* m : std::vector<AM_AudioObject*>{osc, seq, lfo, env}) {
            manager->appendSibling(m);
            m->setHost(&host);
        }
        // Source numbers start at 1 and module numbers at 0. Both counters are passed by address,
        // so the count can run on from one module to the next.
        std::int32_t modules = 0, sources = 1;
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputs, 0, &sources);
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberModules, 0, &modules);
        manager->collectParameters(engine.context);
        // The cast gives null if the manager holds another type; the first test asserts that it
        // does not.
        keyWords = dynamic_cast<ParamKeyWords*>(manager->getKeyWords());
    }
    // The modules and the keyword manager go with the manager, so the rig's other pointers must
    // not be deleted separately.
    ~ScriptRig() { delete manager; }
    ScriptRig(const ScriptRig&) = delete;
    ScriptRig& operator=(const ScriptRig&) = delete;

    std::int32_t id(AM_AudioObject* m, std::int32_t i) const { return m->parameterOffset + i; }
    float value(const char* name, bool* ok = nullptr) {
        // The unlikely start value shows whether get wrote a result: a lookup that left out alone
        // would return -99 and not the 0 that the tests expect.
        float out = -99.0f;
        const bool result = keyWords->get(name, out);
        if (ok) *ok = result;
        return out;
    }

    ktest::ParaManTestEngine engine;
    AM_ObjectHost host{64};
    AM_ParaMan* manager = nullptr;
    TestModule* osc = nullptr;
    SequencerModule* seq = nullptr;
    TestModule* lfo = nullptr;
    TestModule* env = nullptr;
    ParamKeyWords* keyWords = nullptr;
};

// Runs the callback and returns what it printed. Calls must not be nested, since GoogleTest allows
// one capture of standard output at a time. An expectation that fails inside the callback prints
// into the captured text as well.
std::string capturedOutput(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(ParamKeyWords, ManagerOwnsOneStartingWithMainAndSharesItsContextLevel) {
    ScriptRig rig;
    ASSERT_NE(rig.keyWords, nullptr);
    ASSERT_NE(rig.keyWords->functions(), nullptr);
    EXPECT_STREQ(rig.keyWords->functions()->name, "main");
    EXPECT_EQ(rig.keyWords->functions()->next, nullptr);

    // The level is changed once from each side and read from the other, which shows that both see
    // the same setting.
    rig.manager->setStateInfoLevel(3);
    EXPECT_EQ(rig.keyWords->getContextLevel(), 3);
    rig.keyWords->setContextLevel(5);
    EXPECT_EQ(rig.manager->getStateInfoLevel(), 5);

    AM_Symbol* root = rig.keyWords->functions();
    auto* f = new AM_Symbol("f");
    // Registering returns the entry that was last until then: "main" for f, then f for g. The
    // accessor list starts empty, so its first registration returns null.
    EXPECT_EQ(rig.keyWords->registerFunction(f), root);
    EXPECT_EQ(rig.keyWords->registerFunction(new AM_Symbol("g")), f);
    auto* a = new AMM_ObjectProperty();
    EXPECT_EQ(rig.keyWords->registerAccessor(a), nullptr);
    EXPECT_EQ(rig.keyWords->registerAccessor(new AMM_ObjectProperty()), a);
    // The manager's destructor deletes the keyword manager with both lists (ASan checks the rest).
}

TEST(ParamKeyWords, SplitCutsPartsAndFoldsDotsBeyondTheSeventh) {
    ScriptRig rig;
    ParamKeyWords& k = *rig.keyWords;
    EXPECT_EQ(k.splitObjectPath("Osc"), 1);
    EXPECT_STREQ(k.part(0), "Osc");
    EXPECT_EQ(k.splitObjectPath("Osc.Filter Cutoff.min"), 3);
    EXPECT_STREQ(k.part(1), "Filter Cutoff");
    EXPECT_STREQ(k.part(2), "min");
    // Two dots in a row enclose an empty part, which still counts, so the member stays at index 2.
    EXPECT_EQ(k.splitObjectPath("Osc..x"), 3);
    EXPECT_STREQ(k.part(1), "");

    const std::string longPart(40, 'a');
    EXPECT_EQ(k.splitObjectPath(("M." + longPart + ".z").c_str()), 3);
    // Of the 40 letters 31 are kept and the other 9 are skipped up to the next dot, so they do not
    // spill into part 2.
    EXPECT_EQ(std::string(k.part(1)), std::string(31, 'a'));
    EXPECT_STREQ(k.part(2), "z");

    {
        ktest::LogCapture log;
        EXPECT_EQ(k.splitObjectPath("a.b.c.d.e.f.g.h"), 8); // seven dots: no message
        EXPECT_STREQ(k.part(7), "h");
        EXPECT_EQ(log.joined().find("Eeeek"), std::string::npos);
    }
    ktest::LogCapture log;
    // Ten pieces have nine dots, two more than the seven allowed. Parts 0 to 6 keep their text,
    // while the last slot is filled again for p7, p8 and last, and ends up with the final one.
    EXPECT_EQ(k.splitObjectPath("p0.p1.p2.p3.p4.p5.p6.p7.p8.last"), 8);
    EXPECT_STREQ(k.part(6), "p6");
    EXPECT_STREQ(k.part(7), "last");
    const std::string text = log.joined();
    // The ending is a slash and the letter n, not a line break, and has to be matched as it
    // stands.
    const std::string message = "Eeeek, more than 7 dots in an Object. That doesn't work here/n";
    const auto first = text.find(message);
    ASSERT_NE(first, std::string::npos);
    // Searching on from first + 1 finds the second message, and the search after that has to fail:
    // one message for each of the two surplus dots, no more.
    const auto second = text.find(message, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find(message, second + 1), std::string::npos);
}

TEST(ParamKeyWords, ModulesAreFoundByCurrentSelectedExactAndLooseNames) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t osc = rig.osc->getModuleIndex(), seq = rig.seq->getModuleIndex();
    EXPECT_EQ(pm.findModule("Osc"), osc);
    EXPECT_EQ(pm.findModule("Seq"), seq);
    EXPECT_EQ(pm.findModule("PCore"), pm.getModuleIndex());
    EXPECT_EQ(pm.findModule("S_e q"), seq); // blanks and underscores do not count
    EXPECT_EQ(pm.findModule("Osc2"), osc);  // the row's name is a prefix of the name
    EXPECT_EQ(pm.findModule("Os"), -1);     // but not the other way round
    EXPECT_EQ(pm.findModule("osc"), -1);
    EXPECT_EQ(pm.findModule(""), -1);
    EXPECT_EQ(pm.findModule("Nope"), -1);

    // No module is current yet, so both special names fail, Selected included, because it falls
    // back on the current module.
    EXPECT_EQ(pm.findModule("Current"), -1);
    EXPECT_EQ(pm.findModule("Selected"), -1);
    pm.setCurrentModule(seq);
    EXPECT_EQ(pm.findModule("Current"), seq);
    EXPECT_EQ(pm.findModule("Selected"), seq); // SelMod 0: the current module
    // Selected now follows SelMod to Osc while Current stays on Seq. The parameter counts below,
    // 12 and 3, confirm that both names also work inside a full path.
    pm.setParam(pm.fixedId(AM_Core::kSelMod), static_cast<float>(osc), 0.0f, true);
    EXPECT_EQ(pm.findModule("Selected"), osc);
    EXPECT_EQ(rig.value("Selected.NumParameters"), 12.0f);
    EXPECT_EQ(rig.value("Current.NumParameters"), 3.0f);
}

TEST(ParamKeyWords, ParametersAreFoundByLongNameWithinTheirModuleOnly) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t osc = rig.osc->getModuleIndex(), seq = rig.seq->getModuleIndex();
    const std::int32_t cutoff = rig.id(rig.osc, 2);
    // Keep these lookups in order, because each one leaves the search cache where a later one
    // needs it. WaveOctave, for example, ends on local index 1, so the search for Pitch at index 0
    // has to go past the end of the module's range and start again.
    EXPECT_EQ(pm.findParameter(osc, "Filter Cutoff"), cutoff);
    EXPECT_EQ(pm.findParameter(osc, "Filter_Cutoff"), cutoff);
    EXPECT_EQ(pm.findParameter(osc, "FilterCutoff"), cutoff);
    EXPECT_EQ(pm.findParameter(osc, "Wave Octave"), rig.id(rig.osc, 11)); // exact before the loose "Wave"
    EXPECT_EQ(pm.findParameter(osc, "WaveOctave"), rig.id(rig.osc, 1));   // loose: "Wave" is a prefix
    EXPECT_EQ(pm.findParameter(osc, "Pitch"), rig.id(rig.osc, 0)); // the cache lies after it: wraps round
    EXPECT_EQ(pm.findParameter(seq, "Pitch"), -1);                 // another module's parameter
    EXPECT_EQ(pm.findParameter(seq, "Rate"), rig.id(rig.seq, 0));  // the cache lies before the range
    // "Cutoff" is the short name of "Filter Cutoff", and short names are not searched.
    EXPECT_EQ(pm.findParameter(osc, "Cutoff"), -1);
    // Module indexes below and above the valid range give -1, so the result of a failed findModule
    // can be passed straight in.
    EXPECT_EQ(pm.findParameter(-1, "Pitch"), -1);
    EXPECT_EQ(pm.findParameter(99, "Pitch"), -1);
    EXPECT_EQ(pm.findParameter(osc, "Source"), rig.id(rig.osc, 5));
    // Dropping the blank from "Default Source" makes the two equal; "Source" does not get in the
    // way, as it is not a prefix of the text.
    EXPECT_EQ(pm.findParameter(osc, "DefaultSource"), rig.id(rig.osc, 6));
    EXPECT_EQ(pm.findParameter(osc, "Waveform"), rig.id(rig.osc, 1)); // "Wave" is a prefix of it
}

TEST(ParamKeyWords, GetAnswersModulesParametersAndTheirFields) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    const float osc = static_cast<float>(rig.osc->getModuleIndex());
    // The three values differ from the defaults 0, 1 and -1, so a read that returned a default
    // would be noticed.
    pm.setParam(rig.id(rig.osc, 0), 12.5f, 0.0f, true);
    pm.setParam(rig.id(rig.osc, 1), 5.0f, 0.0f, true);
    pm.setParam(rig.id(rig.osc, 4), 9.0f, 0.0f, true);
    const float count = static_cast<float>(pm.getParameterCount());
    // The value and the result are checked separately, because 0 comes back both with success, as
    // for "Osc.Missing", and with failure, as for "Seq.Parameter0".
    struct Case {
        const char* name;
        float value;
        bool ok;
    };
    // The cutoff is not written above, so it reads its default of 1000. Default Source answers 0
    // to isModSource although it carries kModSource, because it has kDefaultSelectable as well,
    // the flag that Source lacks.
    const Case cases[] = {
        {"Osc.NumParameters", 12, true},
        {"Osc.id", osc, true},
        {"Seq.NumParameters", 3, true},
        {"Osc.Pitch", 12.5f, true},
        {"Osc.Wave", 5, true},
        {"Osc.FilterCutoff", 1000, true},
        {"Osc.Level", 0, true}, // a meter reads its value
        {"Osc.Link", 9, true},  // a reference reads the id it holds
        {"Osc.Pitch.min", -48, true},
        {"Osc.Filter_Cutoff.max", 20000, true},
        {"Osc.Pitch.id", static_cast<float>(rig.id(rig.osc, 0)), true},
        {"Osc.Link.type", static_cast<float>(AM_ParamKind::kReference), true},
        {"Seq.Steps.type", static_cast<float>(AM_ParamKind::kComplexFloatBlock), true},
        {"Osc.Source.isModSource", 1, true},
        {"Osc.Default Source.isModSource", 0, true},
        {"Osc.Wave.isModSource", 0, true},
        // ParameterK is global id K whatever module is named.
        {"Seq.Parameter5", static_cast<float>(pm.getParameterValue(5, false)), true},
        {"Osc.Parameter2.type", static_cast<float>(pm.getInfo(2)->type), true},
        {"Seq.Parameter0", 0, false},
        // Unknown names answer success and 0.
        {"Nowhere.Pitch", 0, true},
        {"Osc.Missing", 0, true},
        {"Osc.Pitch.colour", 0, true},
        {"Osc.Parameter-3", 0, true},
        {"Osc.Parameter", 0, true},
        // Complex parameters ask their module.
        {"Seq.Steps", 7, true},
        {"Seq.Steps.length", 16, true},
        {"Seq.Steps.unknown", 0, true},
        // The modulator query.
        {"Modulator.count", 3, true},
        {"Modulator.none", 0, true},
        {"Modulator.LFO", 1, true},
        {"Modulator.Envelope", 2, true},
        {"Modulator.LFO.depth", 0, false},
        {"Modulator.Wobble", 0, false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const float v = rig.value(c.name, &ok);
        EXPECT_EQ(v, c.value) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
    }
    bool ok = false;
    // Ids start at 0, so the parameter count itself is the first id past the table.
    const std::string tooHigh = "Osc.Parameter" + std::to_string(static_cast<int>(count));
    EXPECT_EQ(capturedOutput([&] { EXPECT_EQ(rig.value(tooHigh.c_str(), &ok), 0.0f); }),
              "Couldn't find ParameterID\n");
    EXPECT_TRUE(ok);
    // This number does not fit a signed 64-bit integer, so parsing it must not wrap round to a
    // valid id; it is treated like any other unknown parameter.
    EXPECT_EQ(rig.value("Osc.Parameter99999999999999999999", &ok), 0.0f);
    EXPECT_TRUE(ok);

    // "Seq.Steps.type" stands earlier in the table than "Seq.Steps". That the first logged read
    // has just two parts therefore shows that type was answered without asking the module.
    ASSERT_FALSE(rig.seq->reads.empty());
    const auto& read = rig.seq->reads.front();
    EXPECT_EQ(read.index, 1);
    EXPECT_EQ(read.count, 2);
    EXPECT_EQ(read.parts, (std::vector<std::string>{"Seq", "Steps"}));
}

TEST(ParamKeyWords, GetWritesItsMessagesToStandardOutput) {
    ScriptRig rig;
    bool ok = true;
    // The message is the one sign of a wrong parameter name here, since the call itself reports
    // success.
    EXPECT_EQ(capturedOutput([&] { rig.value("Osc.Missing", &ok); }), "Couldn't find ParameterID\n");
    EXPECT_TRUE(ok);
    // A module named Modulator is not needed for the query; its parameter lookup comes first.
    EXPECT_EQ(capturedOutput([&] { rig.value("Modulator.Wobble", &ok); }),
              "ERROR: No Modulator with that name: Wobble\n");
    EXPECT_FALSE(ok);
    // A read that succeeds prints nothing.
    EXPECT_EQ(capturedOutput([&] { rig.value("Osc.Pitch"); }), "");
}

TEST(ParamKeyWords, SetWritesAtOnceAndClearsTheChangeMark) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t pitch = rig.id(rig.osc, 0), wave = rig.id(rig.osc, 1), octave = rig.id(rig.osc, 11);
    // The marks are set by hand, so that finding them gone proves the write cleared them. Pitch is
    // also flagged as smoothed, which makes it the parameter on which a ramp would show.
    pm.getInfoForEdit(pitch)->flags |= AM_ParamFlag::kPresetBinaryMark | AM_ParamFlag::kSmoothed;
    pm.getInfoForEdit(wave)->flags |= AM_ParamFlag::kPresetBinaryMark;

    EXPECT_TRUE(rig.keyWords->set("Osc.Wave", 2.7f));
    // 2.7 is cut to 2, both in the manager's value and in the module's own variable.
    EXPECT_EQ(pm.getParameterValue(wave, false), 2.0f);
    EXPECT_EQ(variableInt(rig.osc, 1), 2);
    EXPECT_EQ(pm.getInfo(wave)->flags & AM_ParamFlag::kPresetBinaryMark, 0u);
    // The negative case tells cutting towards zero from rounding down: -2.7 becomes -2, whereas
    // rounding down would give -3, which is also within the range.
    EXPECT_TRUE(rig.keyWords->set("Osc.Wave Octave", -2.7f));
    EXPECT_EQ(variableInt(rig.osc, 11), -2);

    EXPECT_TRUE(rig.keyWords->set("Osc.Pitch", 2.7f));
    EXPECT_FLOAT_EQ(variableFloat(rig.osc, 0), 2.7f); // no ramp: the variable holds it at once
    EXPECT_EQ(pm.getInfo(pitch)->flags & AM_ParamFlag::kPresetBinaryMark, 0u);

    EXPECT_TRUE(rig.keyWords->set("Osc.Filter_Cutoff", 440.0f));
    EXPECT_FLOAT_EQ(variableFloat(rig.osc, 2), 440.0f);
    // A reference takes a number, namely the id it is to hold, while a meter refuses one.
    EXPECT_TRUE(rig.keyWords->set("Osc.Link", 3.0f));
    EXPECT_EQ(pm.getParameterValue(rig.id(rig.osc, 4), false), 3.0f);
    // ParameterK writes global id K.
    EXPECT_TRUE(rig.keyWords->set(("Seq.Parameter" + std::to_string(octave)).c_str(), 1.0f));
    EXPECT_EQ(variableInt(rig.osc, 11), 1);
}

TEST(ParamKeyWords, SetRefusesWhatItCannotWriteAndChangesNothing) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t pitch = rig.id(rig.osc, 0);
    std::string out;

    // The two blanks after "to" belong to the message.
    out = capturedOutput([&] { EXPECT_FALSE(rig.keyWords->set("Osc.Level", 0.5f)); });
    EXPECT_EQ(out, "ERROR: Can't write numerical value to  Osc.Level\n");
    // An unknown module is passed over without a message, whereas an unknown parameter in a known
    // module is reported. Both return true, so the result does not tell a script that its value
    // was stored.
    out = capturedOutput([&] { EXPECT_TRUE(rig.keyWords->set("Nowhere.Pitch", 5.0f)); });
    EXPECT_EQ(out, "");
    out = capturedOutput([&] { EXPECT_TRUE(rig.keyWords->set("Osc.Missing", 5.0f)); });
    EXPECT_EQ(out, "ERROR: Can't find writable Parameter Missing in Module Osc\n");
    // Id 0 is refused with false, just as get refuses it.
    EXPECT_FALSE(rig.keyWords->set("Osc.Parameter0", 5.0f));
    EXPECT_EQ(pm.getParameterValue(pitch, false), 0.0f);
    // The fields of a parameter can be read but not written. The checks that follow make sure that
    // 5 landed neither in the minimum nor in the parameter's value.
    out = capturedOutput([&] { EXPECT_TRUE(rig.keyWords->set("Osc.Pitch.min", 5.0f)); });
    EXPECT_EQ(out, "ERROR: Can't write to Osc.Pitch.min\n");
    EXPECT_EQ(pm.getInfo(pitch)->minValue, -48.0f);
    EXPECT_EQ(pm.getParameterValue(pitch, false), 0.0f);
}

TEST(ParamKeyWords, ParametersReservedAgainstScriptsAreNotWritable) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    // The oscillator's reserved ones, the core's channel layout and editor scale, and a complex
    // parameter marked internal.
    const char* reserved[][2] = {{"Osc", "Shown"}, {"Osc", "Unsaved"},          {"Osc", "Inside"},
                                 {"Osc", "Fixed"}, {"PCore", "Channel Layout"}, {"PCore", "GUI Scale"}};
    for (const auto& r : reserved) {
        const std::int32_t id = pm.findParameter(pm.findModule(r[0]), r[1]);
        ASSERT_GE(id, 0) << r[1];
        // The old value is kept for comparison because the core's settings have defaults of their
        // own. The four oscillator parameters start at 0, so a write of 1 that got through would
        // show.
        const float before = pm.getParameterValue(id, false);
        const std::string name = std::string(r[0]) + "." + r[1];
        // The refusal returns true and uses the same text as a missing parameter.
        const std::string out = capturedOutput([&] { EXPECT_TRUE(rig.keyWords->set(name.c_str(), 1.0f)); });
        EXPECT_EQ(out,
                  "ERROR: Can't find writable Parameter " + std::string(r[1]) + " in Module " + r[0] + "\n");
        EXPECT_EQ(pm.getParameterValue(id, false), before) << name;
        // By global id too.
        const std::string byId = std::string(r[0]) + ".Parameter" + std::to_string(id);
        // The output is captured here just to keep it off the console; what counts is that the
        // value has not changed.
        capturedOutput([&] { EXPECT_TRUE(rig.keyWords->set(byId.c_str(), 1.0f)); });
        EXPECT_EQ(pm.getParameterValue(id, false), before) << byId;
    }
    // The two kinds of request end differently for the hidden parameter: the write returns true
    // and the method call false. The empty logs below show that neither was passed on to the
    // sequencer.
    capturedOutput([&] {
        EXPECT_TRUE(rig.keyWords->set("Seq.Hidden Steps.length", 3.0f));
        const float arguments[] = {1.0f};
        EXPECT_FALSE(rig.keyWords->callMethod("Seq.Hidden Steps.fill", arguments, 1));
    });
    EXPECT_TRUE(rig.seq->writes.empty());
    EXPECT_TRUE(rig.seq->calls.empty());
    // Reading them stays possible.
    EXPECT_EQ(rig.value("PCore.GUI Scale.max"), 10.0f);
}

TEST(ParamKeyWords, MemberWritesAndMethodCallsReachTheOwningModule) {
    ScriptRig rig;
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t steps = rig.id(rig.seq, 1);
    // The mark is set on the complex parameter itself, since writing one of its members has to
    // clear it too.
    pm.getInfoForEdit(steps)->flags |= AM_ParamFlag::kPresetBinaryMark;

    EXPECT_TRUE(rig.keyWords->set("Seq.Steps.length", 12.0f));
    EXPECT_EQ(rig.seq->length, 12.0f);
    EXPECT_EQ(pm.getInfo(steps)->flags & AM_ParamFlag::kPresetBinaryMark, 0u);
    ASSERT_EQ(rig.seq->writes.size(), 1u);
    // The module is given its local index 1 and not the global id held in steps, along with the
    // full path from the module name on.
    EXPECT_EQ(rig.seq->writes[0].index, 1);
    EXPECT_EQ(rig.seq->writes[0].parts, (std::vector<std::string>{"Seq", "Steps", "length"}));
    EXPECT_EQ(rig.value("Seq.Steps.length"), 12.0f);
    // Here the sequencer itself refuses the member, and the manager's side turns that into a
    // message while still returning true.
    std::string out = capturedOutput([&] { EXPECT_TRUE(rig.keyWords->set("Seq.Steps.colour", 1.0f)); });
    EXPECT_EQ(out, "ERROR: Can't write to Seq.Steps.colour\n");
    // Without a member there is nothing to take the number, so the call fails with false and the
    // message that a meter gets.
    out = capturedOutput([&] { EXPECT_FALSE(rig.keyWords->set("Seq.Steps", 1.0f)); });
    EXPECT_EQ(out, "ERROR: Can't write numerical value to  Seq.Steps\n");

    // The write to length cleared the mark, so it is set again before the method call.
    pm.getInfoForEdit(steps)->flags |= AM_ParamFlag::kPresetBinaryMark;
    const float arguments[] = {0.25f, 3.0f};
    EXPECT_TRUE(rig.keyWords->callMethod("Seq.Steps.fill", arguments, 2));
    EXPECT_EQ(pm.getInfo(steps)->flags & AM_ParamFlag::kPresetBinaryMark, 0u);
    ASSERT_EQ(rig.seq->calls.size(), 1u);
    EXPECT_EQ(rig.seq->calls[0].index, 1);
    // The count covers the whole path: module, parameter and method.
    EXPECT_EQ(rig.seq->calls[0].count, 3);
    EXPECT_EQ(rig.seq->calls[0].arguments, (std::vector<float>{0.25f, 3.0f}));
    // Parts after the method name are handed on, and a call without arguments may pass null.
    EXPECT_TRUE(rig.keyWords->callMethod("Seq.Steps.fill.now", nullptr, 0));
    EXPECT_EQ(rig.seq->calls.back().parts, (std::vector<std::string>{"Seq", "Steps", "fill", "now"}));
}

TEST(ParamKeyWords, MethodCallsFailWithTheirMessages) {
    ScriptRig rig;
    struct Case {
        const char* name;
        const char* output;
    };
    // The first two names are too short to hold a method and the third has no known module, so all
    // three fail silently. When the parameter exists but the method does not, two lines are
    // printed, first with the full path and then without the method. The plain float Rate gives
    // the same pair as the sequencer's refusal of spin.
    const Case cases[] = {
        {"Seq", ""},
        {"Seq.Steps", ""},
        {"Nowhere.Steps.fill", ""},
        {"Seq.Missing.fill", "ERROR: Can't find method for Missing in Module Seq\n"},
        {"Seq.Parameter3.fill", "ERROR: Can't find method for Parameter3 in Module Seq\n"}, // long names only
        {"Seq.Steps.spin", "ERROR: No method for Seq.Steps.spin\nERROR: No method for Seq.Steps\n"},
        {"Seq.Rate.fill", "ERROR: No method for Seq.Rate.fill\nERROR: No method for Seq.Rate\n"},
    };
    for (const Case& c : cases) {
        const std::string out =
            capturedOutput([&] { EXPECT_FALSE(rig.keyWords->callMethod(c.name, nullptr, 0)) << c.name; });
        EXPECT_EQ(out, c.output) << c.name;
    }
    EXPECT_EQ(rig.seq->calls.size(), 1u); // only Steps.spin reached the module
}

TEST(ParamKeyWords, ModuleBaseTakesNoComplexRequest) {
    ScriptRig rig;
    AM_ScriptNamePart parts[3] = {"Osc", "Pitch", "x"};
    // Preset to 5, so the check below can tell that a refused read leaves the output alone.
    float out = 5.0f;
    AM_AudioObject& base = *rig.osc;
    EXPECT_FALSE(base.getComplexMember(0, parts, 3, out));
    EXPECT_EQ(out, 5.0f);
    EXPECT_FALSE(base.setComplexMember(0, parts, 3, 1.0f));
    EXPECT_FALSE(base.callComplexMethod(0, parts, 3, nullptr, 0));
}
