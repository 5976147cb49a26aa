// The product's modulation menu and the depth names of its source selectors, checked against the
// real engine: every number names the source it is grouped as, every depth name a parameter.
#include "engineroot/Korvane_ModulationMenu.h"
#include "../engine/KorvaneRig.h"
#include "engine/AM_ModulationMenu.h"
#include "params/ParameterInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using ktest::KorvaneEngine;

TEST(Korvane_ModulationMenu, EveryItemNamesTheSourceItIsGroupedAsAndEverySourceIsOffered) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    const AM_ModulationMenuTexts& menu = Korvane_modulationMenu();
    // There must be something after the two fixed entries at the head. This is an ASSERT because
    // items[0] and items[1] are read next.
    ASSERT_GT(menu.count, 2);
    EXPECT_STREQ(menu.items[0], "default");
    EXPECT_STREQ(menu.items[1], "-");

    // A sample of the menu: some runs are given by their ends only, as 17 for LFO1 Tri and 20 for
    // LFO1 Sine. The numbers between them are covered just by the count further down.
    const struct {
        const char* item;
        const char* source;
    } named[] = {{"1", "ModWhl"},     {"2", "PitchW"},     {"3", "CtrlA"},     {"4", "CtrlB"},
                 {"5", "Gate"},       {"6", "Velocity"},   {"7", "Pressure"},  {"8", "KeyFollow"},
                 {"9", "KeyFollow2"}, {"10", "Alternate"}, {"11", "Random"},   {"12", "StackVoice"},
                 {"13", "Env1"},      {"16", "Env4"},      {"17", "LFO1 Tri"}, {"20", "LFO1 Sine"},
                 {"21", "LFO2 Tri"},  {"24", "LFO2 Sine"}, {"25", "Ramp1"},    {"26", "Ramp2"},
                 {"27", "MMap1"},     {"28", "MMap2"},     {"29", "CV1"},      {"30", "CV2"}};
    for (const auto& n : named)
        EXPECT_EQ(engine.findModSource(n.source), AM_modulationMenuSource(n.item)) << n.source;

    // Each source but "none" once; the default stands for "none".
    const std::int32_t last = engine.findModSource("CV2");
    // A multiset keeps duplicates, so a source offered twice counts as 2 and fails; a set would
    // hide it.
    std::multiset<std::int32_t> offered;
    // Entries that name no source, such as the separator and the default, read as -1 and are
    // dropped here.
    for (std::int32_t s : AM_modulationMenuSources(menu))
        if (s >= 0) offered.insert(s);
    for (std::int32_t s = 1; s <= last; ++s)
        EXPECT_EQ(offered.count(s), 1u) << s;
    EXPECT_EQ(offered.count(0), 0u);
    // With 1 to last found once each and 0 not at all, a total equal to last leaves no room for a
    // higher number: last is 30 by the table above, so a stray 31 would make the total 31.
    EXPECT_EQ(offered.size(), static_cast<std::size_t>(last));

    // The engine's MIDI walk reads the same menu.
    const std::vector<std::int32_t>* walk = AM_findModulationMenu("Korvane");
    ASSERT_NE(walk, nullptr);
    // The whole lists are compared, -1 entries included, so the walk must keep the menu's
    // positions too.
    EXPECT_EQ(*walk, AM_modulationMenuSources(menu));
    EXPECT_EQ(AM_findModulationMenu("Other"), nullptr);
}

TEST(Korvane_ModulationMenu, ItemTextsReadAsSourcesOrAsNone) {
    // A text has to be a decimal number from end to end: 12a is not read as 12. 99999999999 lies
    // beyond the 32-bit maximum of 2147483647 and gives -1 instead of a wrapped value. 0 is a
    // valid result, distinct from -1.
    const struct {
        const char* text;
        std::int32_t source;
    } cases[] = {{"0", 0},    {"28", 28}, {"-", -1},     {"default", -1},    {"", -1},
                 {"12a", -1}, {"-3", -1}, {nullptr, -1}, {"99999999999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(AM_modulationMenuSource(c.text), c.source) << (c.text ? c.text : "null");
}

TEST(Korvane_ModulationMenu, SourceSelectorsNameTheDepthParameterOfTheirOwnModule) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    const struct {
        const char* module;
        const char* selector;
        const char* depth;
    } pairs[] = {{"ENV1", "RMSrc", "RMod"},   {"ENV1", "LMSrc", "LMod"}, {"ENV2", "VSrc", "Vel"},
                 {"LFO1", "DMS1", "DMD1"},    {"LFO2", "FMS1", "FMD1"},  {"VCA1", "ModSrc", "ModDpt"},
                 {"VCA2", "PanSrc", "PanDpt"}};
    for (const auto& p : pairs) {
        const ParameterInfo* s = engine.findParameter(p.module, p.selector);
        ASSERT_NE(s, nullptr) << p.module << ":" << p.selector;
        EXPECT_STREQ(s->depthName, p.depth) << p.module << ":" << p.selector;
    }
    // No depth name points nowhere, and only selectors carry one.
    std::int32_t named = 0;
    for (std::int32_t i = 0; i < engine.getNumParameters(false); ++i) {
        const ParameterInfo* p = engine.getParameterInfo(i, false);
        if (!p || p->depthName[0] == '\0') continue;
        ++named;
        EXPECT_TRUE(p->flags & AM_ParamFlag::kModSource) << p->shortName;
        // The lookup goes by the selector's own module index, so a depth name that exists only in
        // another module fails.
        const ParameterInfo* depth = engine.findParameter(p->moduleIndex, p->depthName);
        ASSERT_NE(depth, nullptr) << engine.getModuleName(p->moduleIndex) << ":" << p->shortName;
        EXPECT_EQ(depth->kind(), AM_ParamKind::kFloat) << depth->shortName;
    }
    // Keeps the sweep from passing without having checked anything: it must meet at least as many
    // names as the table has pairs.
    EXPECT_GE(named, 7);
}
