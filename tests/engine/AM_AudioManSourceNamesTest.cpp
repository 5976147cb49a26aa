/*
 * Checks that a parameter flagged as a source selector takes its value names from the engine's
 * list of modulation sources, in the same order.
 */
#include "engineroot/AM_AudioMan.h"

#include "EngineRig.h"
#include "params/AM_ParaMan.h"

#include <gtest/gtest.h>

#include <string>

using ktest::TestEngine;

// Source selectors name their values with the modulation sources, entry by entry, as every other
// integer parameter names its values: in 32-byte slots.
TEST(AM_AudioManSourceNames, SelectorValueNamesAreTheSourceNamesInOrder) {
    TestEngine engine;
    engine.description.hasModSources = true;
    engine.build = [](TestEngine& e) {
        const char* names[] = {"Lfo: Wobble", "Env: Sweep", "Rnd: Chance"};
        for (const char* n : names) {
            auto* m = new ktest::TestModule(&e, n);
            m->setOutputs(1);
            e.addModule(m);
        }
        e.addModule(new ktest::TestModule(
            &e, "Sel: Selector", {ktest::intParam("Src", "Source", 0, 0, 0, AM_ParamFlag::kModSource)}));
    };
    engine.engage();
    // The selector is declared with a range of 0 to 0 and no names, so whatever it offers comes
    // from the sources found when the engine is engaged.
    const std::int32_t id = engine.getParameter("Sel", "Src");
    ASSERT_GE(id, 0);
    const AM_NameSlot* names = nullptr;
    const std::int32_t n = engine.getParameterValueNames(id, names, false);
    ASSERT_NE(names, nullptr);
    std::int32_t sources = 0;
    const ModulationSourceName* table = engine.getParameterManager()->getSourceNames(sources);
    ASSERT_EQ(sources, n);
    for (std::int32_t k = 0; k < n; ++k)
        EXPECT_STREQ(names[k], table[k].name) << k;
    // Entries are counted from the end, so the test does not depend on how many come before the
    // three modules. The names appear without the part up to the colon.
    EXPECT_STREQ(names[n - 1], "Chance");
    engine.setParameterValue(id, static_cast<float>(n - 2), false);
    EXPECT_STREQ(engine.getParameterValueText(id, false), "Sweep");
}
