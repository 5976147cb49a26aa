/*
 * Checks how the view interface fills the target slots of meta controls and how it names
 * modulators and reports their usage. The tests build modules into a test engine through a
 * ViewRig, drive the interface, and compare the PCore parameters in the engine with the messages
 * recorded by the view manager or a listening control. For the usage tests the packed words must
 * be in the engine's process context before an update is asked for.
 */
#include "gui/AM_View_Interface.h"

#include "ViewInterfaceRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using kgui::ViewRig;

namespace {

// Five learnable parameters face four slots, so one is left over once a meta is full. Ranges and
// start values differ, so the travel written for a slot tells which parameter it came from.
void buildMetaTargets(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cutoff", "Filter Cutoff", 0, 100, 50, AM_ParamFlag::kMidiLearnable),
         ktest::floatParam("Res", "Resonance", 0, 1, 0.25f, AM_ParamFlag::kMidiLearnable),
         ktest::floatParam("Tune", "Fine Tune", -24, 24, 6, AM_ParamFlag::kMidiLearnable),
         ktest::floatParam("Drive", "Drive", 0, 10, 1, AM_ParamFlag::kMidiLearnable),
         ktest::floatParam("Mix", "Mix", 0, 1, 1, AM_ParamFlag::kMidiLearnable)}));
}

class ViewInterfaceMeta : public testing::Test {
protected:
    ViewRig rig{buildMetaTargets, 2, 4};
    kgui::EngineViewInterface& vi = rig.vi;
    std::int32_t id(const char* name) { return vi.idOf("Flt", name); }
    float core(const char* name) { return rig.engine.getParameterValue(vi.idOf("PCore", name), false); }
    std::vector<std::int32_t> slots(std::int32_t meta) {
        std::vector<std::int32_t> out;
        for (std::int32_t k = 0; k < vi.getMetaTargetCount(); ++k)
            out.push_back(vi.getMetaTarget(meta, k));
        return out;
    }
};

} // namespace

TEST_F(ViewInterfaceMeta, AssigningFillsTheLowestFreeSlotWithTheTargetsTravel) {
    ASSERT_EQ(vi.getMetaTargetCount(), 4);
    // Despite its name this call assigns: it takes meta index, parameter id and slot index. A slot
    // of -1 leaves the choice to the interface.
    vi.getMidiLearnLabel(0, id("Cutoff"), -1);
    EXPECT_EQ(slots(0), (std::vector<std::int32_t>{id("Cutoff"), -1, -1, -1}));
    ASSERT_EQ(rig.viewMan.published.size(), 1u);
    EXPECT_EQ(rig.viewMan.published[0], "XY1 TargetX1 -> Filter Cutoff");
    EXPECT_STREQ(rig.viewMan.readouts[0].key, "XY1 TargetX1");
    EXPECT_EQ(rig.viewMan.readouts[0].state, 1);
    // Travel in the target's units: up to its maximum, down to its minimum, from 50.
    EXPECT_FLOAT_EQ(core("ML11"), 50.0f);
    EXPECT_FLOAT_EQ(core("MR11"), -50.0f);
    const ParameterInfo* up = vi.findParameterByName("PCore", "ML11");
    // The limits of the travel parameter follow the target's whole span, 100 - 0, in both
    // directions, so any start value fits.
    EXPECT_FLOAT_EQ(up->minValue, -100.0f);
    EXPECT_FLOAT_EQ(up->maxValue, 100.0f);
    EXPECT_FLOAT_EQ(up->defaultValue, 0.0f);

    vi.getMidiLearnLabel(1, id("Tune"), -1);
    EXPECT_EQ(slots(1), (std::vector<std::int32_t>{id("Tune"), -1, -1, -1}));
    // Tune runs from -24 to 24 and stands at 6: 24 - 6 = 18 up, -24 - 6 = -30 down, with the span
    // of 48 as the limit.
    EXPECT_FLOAT_EQ(core("ML21"), 18.0f);
    EXPECT_FLOAT_EQ(core("MR21"), -30.0f);
    EXPECT_FLOAT_EQ(vi.findParameterByName("PCore", "MR21")->maxValue, 48.0f);
}

TEST_F(ViewInterfaceMeta, AssigningAParameterAlreadyInSlotThreeClearsThatSlot) {
    vi.getMidiLearnLabel(0, id("Res"), 0);
    vi.getMidiLearnLabel(0, id("Tune"), 1);
    vi.getMidiLearnLabel(0, id("Cutoff"), 2);
    rig.viewMan.published.clear();
    // With -1, a parameter that already sits in the meta is taken out instead of being added
    // twice; the slots before it keep their targets.
    vi.getMidiLearnLabel(0, id("Cutoff"), -1);
    EXPECT_EQ(slots(0), (std::vector<std::int32_t>{id("Res"), id("Tune"), -1, -1}));
    EXPECT_FLOAT_EQ(core("MT13"), -1.0f);
    EXPECT_EQ(rig.viewMan.published, std::vector<std::string>{"XY1 TargetX3 unassigned"});
    // Free again: the lowest of the two free slots takes it.
    vi.getMidiLearnLabel(0, id("Cutoff"), -1);
    EXPECT_EQ(slots(0), (std::vector<std::int32_t>{id("Res"), id("Tune"), id("Cutoff"), -1}));
}

TEST_F(ViewInterfaceMeta, AFullMetaChangesNothing) {
    const char* names[] = {"Res", "Tune", "Drive", "Mix"};
    for (const char* n : names)
        vi.getMidiLearnLabel(0, id(n), -1);
    const std::vector<std::int32_t> before = slots(0);
    // The last slot belongs to Mix, which stands at its maximum, so its upward travel is 1 - 1 =
    // 0. Cutoff in its place would write 50, so an overwritten slot would show.
    const float up = core("ML14");
    rig.viewMan.published.clear();
    vi.getMidiLearnLabel(0, id("Cutoff"), -1);
    EXPECT_EQ(slots(0), before);
    EXPECT_FLOAT_EQ(core("ML14"), up);
    EXPECT_TRUE(rig.viewMan.published.empty());
    EXPECT_EQ(vi.getMetaTarget(5, 0), -1); // no such meta
}

TEST(ViewInterfaceMetaNames, IterationReturnsTheMetaControlsAfterIndexZeroThenWraps) {
    ViewRig rig(buildMetaTargets, 3, 1);
    std::vector<std::int32_t> metas;
    for (std::int32_t i = 0; i < rig.vi.getNumParametersDefault(); ++i)
        if (rig.vi.getParameterInfo(i, false)->kind() == AM_ParamKind::kMeta) metas.push_back(i);
    ASSERT_EQ(metas.size(), 3u);
    std::vector<std::string> expected;
    // Metas at a parameter index above zero are expected first, in ascending order, and one at
    // index zero last.
    for (std::int32_t i : metas)
        if (i > 0) expected.push_back(rig.vi.getParameterInfo(i, false)->longName);
    for (std::int32_t i : metas)
        if (i == 0) expected.push_back(rig.vi.getParameterInfo(i, false)->longName);
    EXPECT_EQ(rig.vi.beginMetaIteration(), 3);
    std::vector<std::string> got;
    for (int k = 0; k < 3; ++k)
        got.push_back(rig.vi.nextMetaName());
    EXPECT_EQ(got, expected);
    ViewRig none(buildMetaTargets);
    EXPECT_EQ(none.vi.beginMetaIteration(), 0);
    EXPECT_STREQ(none.vi.nextMetaName(), "NoMeta");
}

namespace {

// With the five entries ahead of them these give modulators 1 to 29, more than the 23 bits of one
// usage word, so the second word is needed too.
constexpr int kSourceModules = 25;

void buildSources(ktest::TestEngine& e) {
    for (int i = 1; i <= kSourceModules; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "S%02d: Src%02d", i, i);
        auto* m = new ktest::TestModule(&e, name);
        m->setOutputs(1);
        e.addModule(m);
    }
    e.addModule(new ktest::TestModule(&e, "Sel: Selector",
                                      {ktest::intParam("Src", "Source", 0, 0, 0, AM_ParamFlag::kModSource)}));
}

// Carries 23 usage bits in the mantissa of a float with the exponent of 1.0, so bits 0x10 become
// 0x3f800010. The result lies from 1 up to below 2 and is never a NaN, whose bits a copy might
// change. Higher bits are dropped.
float packedUsage(std::uint32_t bits) {
    const std::uint32_t raw = 0x3f800000u | (bits & 0x7fffffu);
    float v = 0.0f;
    std::memcpy(&v, &raw, sizeof v);
    return v;
}

class ViewInterfaceModulators : public testing::Test {
protected:
    ViewInterfaceModulators() { listener = rig.viewMan.add("Listener", AM_GuiObject::kInitialState | 0x800); }
    void setUsage(std::uint32_t first, std::uint32_t second) {
        rig.engine.getProcessContext()->modUsageWords[0] = packedUsage(first);
        rig.engine.getProcessContext()->modUsageWords[1] = packedUsage(second);
    }
    bool marked(int i) {
        char name[8];
        std::snprintf(name, sizeof name, "S%02d", i);
        return rig.vi.isModuleMarked(name);
    }
    ViewRig rig{buildSources};
    kgui::RecordingObject* listener = nullptr;
};

} // namespace

TEST_F(ViewInterfaceModulators, NamesComeFromTheEnginesModulationSources) {
    // "none", the framework's four sources, then one per source module.
    ASSERT_EQ(rig.vi.getModulatorCount(), 30);
    EXPECT_STREQ(rig.vi.getModulatorName(0), "none");
    EXPECT_STREQ(rig.vi.getModulatorName(1), "ModWhl");
    EXPECT_STREQ(rig.vi.getModulatorName(5), "Src01");
    EXPECT_STREQ(rig.vi.getModulatorName(29), "Src25");
    EXPECT_STREQ(rig.vi.getModulatorName(30), "");
    struct Case {
        const char* name;
        std::int32_t current, expected;
    };
    // Src03 is 4 + 3 = 7 in the list. An unknown or null name gives back the current index, and an
    // out-of-range current index of 30 does not keep a known name from being found.
    const Case cases[] = {
        {"Src03", -1, 7}, {"nothing", 5, 5}, {"Src03", 30, 7}, {"zzz", -1, -1}, {nullptr, -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(rig.vi.findModuleIndex(c.name, c.current), c.expected) << c.current;

    ktest::LogCapture log;
    rig.vi.createModulatorList(rig.vi.findParameterByName("Sel", "Src"));
    EXPECT_TRUE(log.contains("createModulatorList probably called multiple times"));
    EXPECT_STREQ(rig.vi.getModulatorName(29), "Src25");
}

TEST_F(ViewInterfaceModulators, UsagePassesOfTwentyThreeBitsMarkModulesAndTellTheControls) {
    // Modulators 5 (Src01) and 9 (Src05) in the first word, 24 (Src20) and a bit past the last
    // modulator in the second.
    setUsage(0x10u | 0x100u, 0x1u | 0x40u);
    // Bit n of the first word stands for modulator n + 1, so 0x10 (bit 4) is 5 and 0x100 (bit 8)
    // is 9. The second word goes on at 24: its bit 0 is 24, and its bit 6 would be 30, one past
    // the end, and must be ignored.
    rig.vi.updateModulationIndicators(true);
    ASSERT_EQ(listener->usage.size(), 29u);
    for (int i = 1; i <= 29; ++i) {
        const bool on = i == 5 || i == 9 || i == 24;
        EXPECT_EQ(listener->usage[static_cast<std::size_t>(i - 1)],
                  (on ? "+" : "-") + std::string(rig.vi.getModulatorName(i)));
    }
    // Source module k is modulator k + 4, so 5, 9 and 24 mark modules 1, 5 and 20.
    for (int k = 1; k <= kSourceModules; ++k)
        EXPECT_EQ(marked(k), k == 1 || k == 5 || k == 20) << k;
    // Only what changed is told without force.
    listener->usage.clear();
    setUsage(0x10u, 0x1u | 0x40u);
    rig.vi.updateModulationIndicators(false);
    EXPECT_EQ(listener->usage, std::vector<std::string>{"-Src05"});
    EXPECT_FALSE(marked(5));
    listener->usage.clear();
    rig.vi.updateModulationIndicators(false);
    EXPECT_TRUE(listener->usage.empty());
}

TEST_F(ViewInterfaceModulators, TheFirstUpdateSeesEveryBitThatDiffersFromTheStartPattern) {
    setUsage(0x7fffffu, 0x3fu); // everything in use
    rig.vi.updateModulationIndicators(false);
    // 0x8fffffff has bits 0-27 set: nothing differs.
    EXPECT_TRUE(listener->usage.empty());
    setUsage(0u, 0u);
    rig.vi.updateModulationIndicators(false);
    EXPECT_EQ(listener->usage.size(), 29u);
}
