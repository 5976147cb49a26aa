// Scripts reaching a real engine's parameters by dotted names: module series, the module and
// parameter tables by number, fields, parameter series, the write barriers, grid methods, and
// scripts inside preset text read by the engine.
#include "script/ParamKeyWords.h"

#include "engine/AMM_ObjectAccessor.h"
#include "engine/AM_GridCircuit.h"
#include "engine/EngineRig.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "script/AM_MachineCompiler.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using ktest::TestEngine;
using ktest::TestModule;

namespace keywords_resolve {

// The flags are set after construction because the constructor call takes none. A flag left at 0
// means a plain parameter that scripts may read and write.
ParameterInfo param(const char* shortName, const char* longName, std::uint32_t type, float lo, float hi,
                    float def, std::uint32_t flags = 0, std::uint32_t extraFlags = 0) {
    ParameterInfo p(shortName, longName, type, lo, hi, def, "");
    p.flags = flags;
    p.extraFlags = extraFlags;
    return p;
}

// Two name levels: "Step<i> Level" and "Step<i> Time" interleaved (stride 2), and a grid of
// "Row<i> Col<j>" with three rows of four.
std::vector<ParameterInfo> sequencerTable() {
    // The order of the entries is what the series tests measure. Step i Level sits at offset 2 *
    // (i - 1) with its Time right behind it, so the steps take 0 to 15. Row r Col c follows at 16
    // + 4 * (r - 1) + (c - 1), which puts Row2 Col3 at 22.
    std::vector<ParameterInfo> t;
    // Static storage keeps the name pointers valid after the return. A second call writes the same
    // text into the same places, so tables built earlier still read correctly. The 28 entries fit
    // well inside the 64 slots.
    static char names[64][2][32];
    int n = 0;
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(names[n][0], 32, "SL%d", i);
        std::snprintf(names[n][1], 32, "Step%d Level", i);
        t.push_back(param(names[n][0], names[n][1], AM_ParamKind::kFloat, 0, 1, 0));
        ++n;
        std::snprintf(names[n][0], 32, "ST%d", i);
        std::snprintf(names[n][1], 32, "Step%d Time", i);
        t.push_back(param(names[n][0], names[n][1], AM_ParamKind::kFloat, 0, 4, 1));
        ++n;
    }
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            std::snprintf(names[n][0], 32, "R%dC%d", r, c);
            std::snprintf(names[n][1], 32, "Row%d Col%d", r, c);
            t.push_back(param(names[n][0], names[n][1], AM_ParamKind::kFloat, 0, 100, 0));
            ++n;
        }
    return t;
}

// These values are offsets into the Special module, used to reach a parameter by number. They must
// stay in the same order as the rows of specialTable, or the tests by number would hit the wrong
// parameter.
enum Special {
    kMeter,
    kBlock,
    kHidden,
    kShown,
    kUnsaved,
    kInside,
    kFixed,
    kLink,
    kSource,
    kDefaultSource,
    kSteps,
    kFree
};

// One row for each parameter type or flag that the script words treat differently, with Free as
// the unrestricted counterpart. The barred floats and the meter run from 0 to 1, so a test value
// of 0.75 is in range and a write that does not land was barred, not clamped.
std::vector<ParameterInfo> specialTable() {
    return {
        param("Mtr", "Meter", AM_ParamKind::kMeter, 0, 1, 0.25f),
        param("Blk", "Block", AM_ParamKind::kComplexFloatBlock, 0, 64, 0),
        param("Hid", "Hidden", AM_ParamKind::kFloat, 0, 1, 0, AM_ParamFlag::kHidden),
        param("Shw", "Shown", AM_ParamKind::kFloat, 0, 1, 0, AM_ParamFlag::kDisplayOnly),
        param("Uns", "Unsaved", AM_ParamKind::kFloat, 0, 1, 0, AM_ParamFlag::kNotStored),
        param("Ins", "Inside", AM_ParamKind::kFloat, 0, 1, 0, AM_ParamFlag::kInternal),
        param("Fix", "Fixed", AM_ParamKind::kFloat, 0, 1, 0, 0, AM_ParamExtraFlag::kNotScriptWritable),
        param("Lnk", "Link", AM_ParamKind::kReference, -1, 1000, -1),
        param("Src", "Source", AM_ParamKind::kInteger, 0, 5, 0, AM_ParamFlag::kModSource),
        param("DSrc", "Default Source", AM_ParamKind::kInteger, 0, 5, 0,
              AM_ParamFlag::kModSource | AM_ParamFlag::kDefaultSelectable),
        param("Stp", "Steps", AM_ParamKind::kInteger, 1, 16, 4),
        param("Fre", "Free", AM_ParamKind::kFloat, 0, 1, 0),
    };
}

class ScriptEngine : public TestEngine {
public:
    ScriptEngine() : TestEngine("ScriptTest") { internalChannels = 10; }
};

// An engine with known modules and a compiler bound to its key words. Member order matters: the
// log is declared first, so it captures while the engine starts and outlives it, and the compiler
// is declared last, so it is destroyed before the engine whose key words it was given.
struct ScriptRig {
    ktest::LogCapture log;
    ScriptEngine engine;
    AM_GridCircuit* grid = nullptr;
    TestModule* echo = nullptr;
    std::unique_ptr<AM_MachineCompiler> machine;

    ScriptRig() {
        // The callback has to be in place before engage(), and grid and echo stay null until it
        // has run.
        engine.build = [this](TestEngine& e) {
            // The part before the colon is the short name, used by preset text such as #cm=ENV1;
            // the part after it is the long name, used by scripts. The trailing numbers make the
            // four modules a series that scripts index as Env[k]. Only Attack is MIDI learnable,
            // and the reference test depends on that difference from Decay Time.
            static const char* const envs[] = {"ENV1: Env1", "ENV2: Env2", "ENV3: Env3", "ENV4: Env4"};
            for (const char* name : envs)
                e.addModule(new TestModule(
                    &e, name,
                    {param("Att", "Attack", AM_ParamKind::kFloat, 0, 10, 1, AM_ParamFlag::kMidiLearnable),
                     param("Dec", "Decay Time", AM_ParamKind::kFloat, 0, 10, 2)}));
            e.addModule(new TestModule(&e, "Seq1: Seq", sequencerTable()));
            e.addModule(new TestModule(&e, "Sp: Special", specialTable()));
            e.addModule(new TestModule(&e, "Filt1: Filter1",
                                       {param("Cut", "Cutoff", AM_ParamKind::kFloat, 20, 20000, 1000)}));
            grid = new AM_GridCircuit(&e, &e);
            e.addModule(grid);
            echo = new TestModule(&e, "Fx1: Echo", {param("Mix", "Mix", AM_ParamKind::kFloat, 0, 1, 0.5f)});
            // The echo goes into the grid and not straight into the engine, so the grid has to
            // exist first.
            grid->add(echo);
        };
        engine.engage();
        // The key words come from the engine's parameter manager, so the compiler is made only
        // after engage().
        machine = std::make_unique<AM_MachineCompiler>(keyWords());
    }

    AM_ParaMan& manager() { return *engine.getParameterManager(); }
    KeyWordMan* keyWords() { return manager().getKeyWords(); }
    // Turns names into the engine-wide parameter number. This function returns a value, so it can
    // only use EXPECT: a name that is not found marks the test as failed, but the negative number
    // is still passed on to the caller.
    std::int32_t id(const char* module, const char* longName) {
        const std::int32_t m = manager().findModuleByName(module);
        const std::int32_t found = manager().findParameter(m, longName);
        EXPECT_GE(found, 0) << module << "." << longName;
        return found;
    }
    float value(const char* module, const char* longName) {
        return manager().getParameterValue(id(module, longName), false);
    }
    // Sets a value through the manager and not through a script, so that a script's reading is
    // checked against something it did not write itself.
    void set(const char* module, const char* longName, float v) {
        manager().setParam(id(module, longName), v, 0.0f, true);
    }
    std::int32_t moduleIndex(const char* longName) { return manager().findModuleByName(longName); }

    // The text counts as already inside a script, so only the closing mark is added. Tests judge
    // the outcome by failed() and the log, not by the returned number.
    std::int32_t run(const std::string& script) { return machine->compileAndRun(script + " ?>", 1); }
    float f(const char* name) {
        const AM_ScriptVariable* v = machine->findVariable(name);
        EXPECT_NE(v, nullptr) << name;
        // NAN compares equal to nothing, so a missing variable also fails the caller's own
        // comparison.
        return v ? machine->floatVariable(v->slot) : NAN;
    }
    std::int32_t i(const char* name) {
        const AM_ScriptVariable* v = machine->findVariable(name);
        EXPECT_NE(v, nullptr) << name;
        // An unlikely value, so that a missing variable is not mistaken for a correct 0.
        return v ? machine->intVariable(v->slot) : -12345;
    }
    // Searches everything captured so far, so an error from an earlier run on the same rig still
    // counts until the log is cleared.
    bool failed() const { return log.contains("Error in Line"); }
};

TEST(ParamKeyWordsResolve, ModuleSeriesAndLongNamesReachTheirParameters) {
    ScriptRig rig;
    // Each envelope gets its own number as value, so a reading tells which module was reached.
    for (int k = 1; k <= 4; ++k)
        rig.set(("Env" + std::to_string(k)).c_str(), "Attack", static_cast<float>(k));
    rig.set("Env1", "Decay Time", 6.5f);
    rig.set("Seq", "Step3 Level", 0.75f);
    rig.set("Filter1", "Cutoff", 440.0f);
    // Index 0 and index 1 both reach the first module. A blank in a long name may be written as an
    // underscore or left out. The index can be a constant or, as with k, a variable known only at
    // run time.
    rig.run("float a2 = Env[2].Attack; float a0 = Env[0].Attack; float a1 = Env[1].Attack; float a4 = "
            "Env[4].Attack;"
            " float d = Env1.Decay_Time; float d2 = Env1.DecayTime; float s3 = Seq.Step[3].Level;"
            " float cut = Filter1.Cutoff; int k = 3; float byRegister = Env[k].Attack; float beyond = "
            "Env[5].Attack;");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    EXPECT_EQ(rig.f("a2"), 2.0f);
    EXPECT_EQ(rig.f("a0"), 1.0f);
    EXPECT_EQ(rig.f("a1"), 1.0f);
    EXPECT_EQ(rig.f("a4"), 4.0f);
    EXPECT_EQ(rig.f("d"), 6.5f);
    EXPECT_EQ(rig.f("d2"), 6.5f);
    EXPECT_EQ(rig.f("s3"), 0.75f);
    EXPECT_EQ(rig.f("cut"), 440.0f);
    EXPECT_EQ(rig.f("byRegister"), 3.0f);
    EXPECT_EQ(rig.f("beyond"), 0.0f); // the series has four modules
    EXPECT_TRUE(rig.log.contains("found Object Array: Env\n"));
    EXPECT_TRUE(rig.log.contains("ModuleIndex 5!\n"));
}

struct NameCase {
    const char* script;
    bool resolves;
};

TEST(ParamKeyWordsResolve, NamesThatResolveToNothingFailTheCompilation) {
    // A name has to end at a parameter or at one field of it, so min.max fails on every route.
    // Modules picked by plain number take Parameter[n] but no parameter names, so Module[0].Attack
    // fails where Env1.Attack.min resolves.
    const NameCase cases[] = {
        {"float x = Filt1.Cutoff;", false}, // scripts use the long name
        {"float x = Filter1.Cutoff;", true},
        {"float x = Env1.Nothing;", false},
        {"float x = Nope[1].Attack;", false},
        {"float x = Global.nothing;", false},
        {"float x = Global.Parameter[0].nothing;", false},
        {"float x = Global.Parameter[0].min;", true},
        {"float x = Module[0].Parameter[0].min;", true},
        {"float x = Module[0].Parameter[0].min.max;", false},
        {"float x = Env1.Parameter[0].min.max;", false},
        {"float x = Module[0].Attack;", false},
        {"float x = Module[0].Attack.min;", false},
        {"float x = Env1.Attack.min;", true},
        {"float x = Seq.Step[1].Level.max;", true},
        {"float x = Seq.Step.Level.Time.Other;", false},
        {"int x = Env[1].id;", true},
    };
    for (const NameCase& c : cases) {
        // A fresh rig for each case, because failed() would otherwise still see the error of the
        // case before.
        ScriptRig rig;
        rig.run(c.script);
        EXPECT_EQ(rig.failed(), !c.resolves) << c.script << "\n" << rig.log.joined();
        if (!c.resolves) {
            // Every unresolved name is expected to end in the same code, whichever part of it was
            // wrong.
            EXPECT_TRUE(rig.log.contains("Code -68")) << c.script;
        }
    }
    ScriptRig rig;
    rig.run("float x = Module[0].Parameter[0].min.max;");
    EXPECT_TRUE(rig.log.contains("Cannot directly access parameters of Module[] or Parameter[]/n"));
}

TEST(ParamKeyWordsResolve, TablesByNumberAndTheEngineCounts) {
    ScriptRig rig;
    // Module and parameter numbers depend on the order in which the engine was built, so they are
    // looked up and written into the script text.
    const std::int32_t env2 = rig.moduleIndex("Env2");
    const std::int32_t attack2 = rig.id("Env2", "Attack");
    rig.set("Env2", "Attack", 8.25f);
    rig.run(
        "int m = " + std::to_string(env2) + "; int p = " + std::to_string(attack2) +
        "; int first = Module[0].id; int mid = Module[m].id; int count = Module[m].numParameters;"
        " int modules = Global.numModules; int parameters = Global.numParameters;"
        " float byModule = Module[m].Parameter[0]; float byId = Global.Parameter[p]; int idField = "
        "Global.Parameter[p].id;"
        " int owner = Global.Parameter[p].moduleID; float outside = Global.Parameter[30000];"
        " int missing = Module[500].id; int ownCount = Env2.numParameters; float second = Env2.Parameter[1];"
        " float pastEnd = Env2.Parameter[2];");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    EXPECT_EQ(rig.i("first"), 0);
    EXPECT_EQ(rig.i("mid"), env2);
    EXPECT_EQ(rig.i("count"), 2);
    EXPECT_EQ(rig.i("modules"), rig.engine.getNumModules());
    EXPECT_EQ(rig.i("parameters"), rig.engine.getNumParameters(false));
    // Two routes to one parameter: Parameter[0] counts from the start of module m, while
    // Global.Parameter[p] takes the engine-wide number.
    EXPECT_EQ(rig.f("byModule"), 8.25f);
    EXPECT_EQ(rig.f("byId"), 8.25f);
    EXPECT_EQ(rig.i("idField"), attack2);
    EXPECT_EQ(rig.i("owner"), env2);
    EXPECT_EQ(rig.f("outside"), 0.0f);
    // An index beyond a table reads as 0 and the script runs on. Since 0 is also the id of the
    // first module, only the log line checked below tells a missing module from a real one.
    EXPECT_EQ(rig.i("missing"), 0);
    EXPECT_EQ(rig.i("ownCount"), 2);
    EXPECT_EQ(rig.f("second"), 2.0f); // Decay Time's default
    // Env2 has two parameters, so index 2 is the first one past its end. It reads 0 and does not
    // run on into the next module, whose Attack would be 1.
    EXPECT_EQ(rig.f("pastEnd"), 0.0f);
    EXPECT_TRUE(rig.log.contains("NO MODULE FOUND! 500\n"));
    EXPECT_TRUE(rig.log.contains("Module 'ENV2: Env2' has 2 Params, 0 is 'Attack'\n"));
}

TEST(ParamKeyWordsResolve, FieldsReadTheRecord) {
    ScriptRig rig;
    rig.run(
        "int tMeter = Special.Meter.type; int tBlock = Special.Block.type; int tLink = Special.Link.type; "
        "int tSteps = Special.Steps.type;"
        " int sel = Special.Source.modSource; int defSel = Special.Default_Source.modSource; int plain = "
        "Special.Steps.modSource;"
        " float lo = Env1.Attack.min; float hi = Env1.Attack.max; int hiInt = Special.Steps.max; int steps = "
        "Special.Steps;"
        " int mod = Special.Steps.moduleID; int ident = Env1.Attack.id; float time = Seq.Step[2].Time.max;");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    // The type field gives scripts fixed numbers: 3 for a meter, 4 for a block, 5 for a reference,
    // and 0 for this integer.
    EXPECT_EQ(rig.i("tMeter"), 3);
    EXPECT_EQ(rig.i("tBlock"), 4);
    EXPECT_EQ(rig.i("tLink"), 5);
    EXPECT_EQ(rig.i("tSteps"), 0);
    EXPECT_EQ(rig.i("sel"), 1);
    // The default-selectable flag cancels the source mark, so this parameter reads like one that
    // is no source at all.
    EXPECT_EQ(rig.i("defSel"), 0);
    EXPECT_EQ(rig.i("plain"), 0);
    EXPECT_EQ(rig.f("lo"), 0.0f);
    EXPECT_EQ(rig.f("hi"), 10.0f);
    EXPECT_EQ(rig.i("hiInt"), 16);
    // A parameter name without a field reads the current value, here the default of 4.
    EXPECT_EQ(rig.i("steps"), 4);
    EXPECT_EQ(rig.i("mod"), rig.moduleIndex("Special"));
    EXPECT_EQ(rig.i("ident"), rig.id("Env1", "Attack"));
    // The maximum of 4 belongs to Time; landing on the neighbouring Level would give 1.
    EXPECT_EQ(rig.f("time"), 4.0f);
}

TEST(ParamKeyWordsResolve, ParameterSeriesCountAndStride) {
    ScriptRig rig;
    // Step8 Level is 7 strides of 2 behind Step1 Level, at offset 14. The grid values spell their
    // row and column, 23 and 34, so a wrong stride shows in the number read.
    rig.set("Seq", "Step8 Level", 0.5f);
    rig.set("Seq", "Row2 Col3", 23.0f);
    rig.set("Seq", "Row3 Col4", 34.0f);
    rig.run("float s8 = Seq.Step[8].Level; float t2 = Seq.Step[2].Time; float beyond = Seq.Step[9].Level;"
            " float r23 = Seq.Row[2].Col[3]; float r34 = Seq.Row[3].Col[4]; float c5 = Seq.Row[1].Col[5];");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    EXPECT_EQ(rig.f("s8"), 0.5f);
    // Time defaults to 1 and Level to 0, so this shows that the second name level picked the right
    // one of the pair.
    EXPECT_EQ(rig.f("t2"), 1.0f);
    // Stepping on without a limit would land on Row1 Col1 at offset 16, which is also 0. The
    // ParamIndex line in the log is therefore the real proof that index 9 was stopped. Col[5] is
    // the same: it would reach Row2 Col1, again 0.
    EXPECT_EQ(rig.f("beyond"), 0.0f);
    EXPECT_EQ(rig.f("r23"), 23.0f);
    EXPECT_EQ(rig.f("r34"), 34.0f);
    EXPECT_EQ(rig.f("c5"), 0.0f);
    // The figures are the count, the stride and, in brackets, the inner series: eight steps two
    // apart with no inner index, then three rows four apart, each with four columns one apart.
    EXPECT_TRUE(rig.log.contains("found 8 x Step1 Level, striding 2 [1 x 0], in 1 * Seq1: Seq\n"));
    EXPECT_TRUE(rig.log.contains("found 3 x Row1 Col1, striding 4 [4 x 1], in 1 * Seq1: Seq\n"));
    EXPECT_TRUE(rig.log.contains("ParamIndex 9!\n"));
    EXPECT_TRUE(rig.log.contains("SubParamIndex 5!\n"));
}

TEST(ParamKeyWordsResolve, WritesAreImmediateAndOnlyWhereScriptsMayWrite) {
    ScriptRig rig;
    // The third statement writes to a field. It compiles and runs without an error, but the range
    // stays as it was, as the check of minValue shows.
    rig.run("Env1.Attack = 7; Env[3].Attack = 2.5; Env1.Attack.min = 5; Seq.Step[4].Level = 0.125;");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    EXPECT_EQ(rig.value("Env1", "Attack"), 7.0f);
    EXPECT_EQ(rig.value("Env3", "Attack"), 2.5f);
    EXPECT_EQ(rig.value("Seq", "Step4 Level"), 0.125f);
    EXPECT_EQ(rig.manager().getInfo(rig.id("Env1", "Attack"))->minValue, 0.0f);
    EXPECT_TRUE(rig.log.contains("setting Parameter " + std::to_string(rig.id("Env1", "Attack")) +
                                 " (Attack) to 7.00\n"));
    // No ramp: the value holds through the next chunks.
    std::vector<float> silence(64, 0.0f), out(64);
    // One block of 64 silent frames is processed; a ramp still under way would move the value
    // during it. Both inputs share one buffer and both outputs another, and these vectors have to
    // live until process() returns.
    AM_HostBlock& io = rig.engine.getHostBlock();
    io.frames = 64;
    io.inputs[0] = io.inputs[1] = silence.data();
    io.outputs[0] = io.outputs[1] = out.data();
    rig.engine.process();
    EXPECT_EQ(rig.value("Env1", "Attack"), 7.0f);

    // The barred parameters keep their values, silently, by name and by number.
    const char* barred[] = {"Meter", "Hidden", "Shown", "Unsaved", "Inside", "Fixed"};
    for (const char* name : barred) {
        const float before = rig.value("Special", name);
        // The accepted writes above have already logged "setting Parameter", so the log is emptied
        // before each attempt.
        rig.log.clear();
        rig.run(std::string("Special.") + name + " = 0.75;");
        EXPECT_EQ(rig.value("Special", name), before) << name;
        EXPECT_FALSE(rig.log.contains("setting Parameter")) << name;
    }
    // The same barriers by number. Here id is the index of the module, not of a parameter:
    // parameterOffset is the engine-wide number of its first parameter, and k counts on from
    // there.
    for (int k : {kMeter, kHidden, kShown, kUnsaved, kInside, kFixed}) {
        const std::int32_t id = rig.manager().findModuleByName("Special");
        const float before =
            rig.manager().getParameterValue(rig.manager().getModuleByIndex(id)->parameterOffset + k, false);
        rig.run("Special.Parameter[" + std::to_string(k) + "] = 0.75;");
        EXPECT_EQ(
            rig.manager().getParameterValue(rig.manager().getModuleByIndex(id)->parameterOffset + k, false),
            before)
            << k;
    }
    // The counterpart to the loop: the same form of write does land on a parameter without a
    // barrier, so the refusals above come from the flags and not from writing by number.
    rig.run("Special.Parameter[" + std::to_string(kFree) + "] = 0.75;");
    EXPECT_EQ(rig.value("Special", "Free"), 0.75f);
}

TEST(ParamKeyWordsResolve, AReferenceOnlyNamesAFloatThatMayBeReferenced) {
    struct Case {
        std::int32_t target;
        bool written;
    };
    ScriptRig rig;
    // The mark is the MIDI learnable flag, which the rig gives to Attack but not to Decay Time. A
    // target that fails the check leaves the link as it was; it is not replaced by a nearby
    // number.
    const Case cases[] = {
        {rig.id("Env2", "Attack"), true},      // float, may be referenced
        {rig.id("Env2", "Decay Time"), false}, // float without the mark
        {rig.id("Special", "Steps"), false},   // an integer
        {5000, false},                         // limited to 1000, beyond the table
    };
    for (const Case& c : cases) {
        // Back to -1 before each case, so that a refused write cannot be confused with the target
        // left by the case before.
        rig.set("Special", "Link", -1.0f);
        rig.run("Special.Link = " + std::to_string(c.target) + ";");
        EXPECT_EQ(rig.value("Special", "Link"), c.written ? static_cast<float>(c.target) : -1.0f) << c.target;
    }
}

TEST(ParamKeyWordsResolve, GridMethodsChangeTheCells) {
    ScriptRig rig;
    const std::int32_t echo = rig.echo->moduleIndex;
    // The first two arguments are column and row, while cells is indexed by row first, so (0, 2)
    // ends up in cells[2][0].
    rig.run("int r = FXGrid.setCell(0, 2, " + std::to_string(echo) + ", 0, 0);");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    const AM_GridCell& cell = rig.grid->parameterCopy().cells[2][0];
    // The cell records the module by its short name, although the script passed its index.
    EXPECT_TRUE(cell.nameEquals("Fx1"));
    EXPECT_NE(cell.flags & AM_GridCellFlag::kOn, 0u);
    EXPECT_TRUE(rig.log.contains("Adding to AM_AudioObjectMethod: 'FXGrid: FXGrid'\n"));
    rig.run("int c = FXGrid.clear();");
    ASSERT_FALSE(rig.failed()) << rig.log.joined();
    EXPECT_EQ(rig.grid->parameterCopy().cells[2][0].flags & AM_GridCellFlag::kOn, 0u); // switched off
    // An unknown method fails in the compiler with the same code as an unknown parameter name.
    rig.run("int n = FXGrid.nothing(1);");
    EXPECT_TRUE(rig.log.contains("Code -68"));
}

TEST(ParamKeyWordsResolve, ScriptsInPresetTextRunBetweenTheirLines) {
    ScriptRig rig;
    // Lines and scripts take effect strictly in text order. In ENV2 the script first sets 3 + 1 =
    // 4, then Att=9 replaces it. In ENV4 the line sets 2 and the script doubles it to 4. The lines
    // use short names such as Att, the scripts long ones such as Attack.
    const std::string text = "#cm=ENV1\nAtt=1\n<? Env1.Attack = 3; ?>\n"
                             "#cm=ENV2\n<? Env2.Attack = Env1.Attack + 1; ?>\nAtt=9\n"
                             "#cm=ENV3\n<? Nope.Attack = 1; ?>\nAtt=6\n"
                             "#cm=ENV4\nAtt=2\n<? Env4.Attack = Env4.Attack * 2; Env4.Decay_Time = 0.5; ?>\n";
    // Reading the preset still succeeds, although the script in the ENV3 section does not compile.
    ASSERT_TRUE(rig.engine.setStateInfo(text.c_str(), static_cast<std::int32_t>(text.size()), 0))
        << rig.log.joined();
    EXPECT_EQ(rig.value("Env1", "Attack"), 3.0f); // the script after the line wins
    EXPECT_EQ(rig.value("Env2", "Attack"), 9.0f); // the line after the script wins
    EXPECT_EQ(rig.value("Env3", "Attack"), 6.0f); // a failing script leaves the rest loading
    EXPECT_EQ(rig.value("Env4", "Attack"), 4.0f);
    EXPECT_EQ(rig.value("Env4", "Decay Time"), 0.5f);
    EXPECT_TRUE(rig.log.contains("Code -68"));
    // The reading's accessors and functions are gone with it.
    EXPECT_EQ(rig.keyWords()->accessors(), nullptr);
}

TEST(ParamKeyWordsResolve, AValueSetInOneSectionIsReadByTheNext) {
    ScriptRig rig;
    // Attack defaults to 1 in both modules, so 2.5 in Env2 can only have come through the script
    // of the section before.
    const std::string text =
        "#cm=ENV1\n<? Env1.Attack = 2.5; ?>\n#cm=ENV2\n<? Env2.Attack = Env1.Attack; ?>\n";
    ASSERT_TRUE(rig.engine.setStateInfo(text.c_str(), static_cast<std::int32_t>(text.size()), 0));
    EXPECT_EQ(rig.value("Env2", "Attack"), 2.5f) << rig.log.joined();
}

} // namespace keywords_resolve
