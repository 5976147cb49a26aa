/*
 * Checks how dropping a modulation source on a filter parameter picks a slot, and how the routings
 * of a source are listed and hashed. The fixture builds an engine with one filter module and two
 * slot modules, writes slot parameters directly to set up a state, then calls the routing
 * functions and reads the parameters back. Assignments are closed as undo steps, so tests can also
 * check the recorded titles and revert them.
 */
#include "controls/AM_ModRouting.h"

#include "editors/EditorRig.h"

#include <gtest/gtest.h>

namespace {

// A destination of -1 means unassigned. The depths default to 0.5, not 0, so a test can tell a
// reset depth from an untouched one.
std::vector<ParameterInfo> slotTable() {
    return {ktest::intParam("Source", "Source", 0, 20, 0),
            ktest::intParam("Via", "Via", 0, 20, 0),
            ktest::intParam("Dest1", "Destination 1", -1, 5000, -1),
            ktest::intParam("Dest2", "Destination 2", -1, 5000, -1),
            ktest::floatParam("Depth1", "Depth 1", -1, 1, 0.5f),
            ktest::floatParam("Depth2", "Depth 2", -1, 1, 0.5f)};
}

// MM1 is added before MM2, and the tests rely on it being the first slot considered.
void buildSlots(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(&e, "Flt: Filter",
                                         {ktest::floatParam("Cut", "Cutoff", 0, 1, 0.5f),
                                          ktest::floatParam("Res", "Resonance", 0, 1, 0.5f),
                                          ktest::floatParam("Drv", "Drive", 0, 1, 0.5f)}));
    e.addModule(new keditor::BlockModule(&e, "MM1: Slot 1", slotTable()));
    e.addModule(new keditor::BlockModule(&e, "MM2: Slot 2", slotTable()));
}

struct ModRouting : ::testing::Test {
    keditor::EditorRig r{buildSlots};
    float get(const char* m, const char* p) { return r.engine.getParameterValue(r.id(m, p), false); }
    void set(const char* m, const char* p, float v) { r.vi.view_setParameter(r.id(m, p), &v); }
    // Closes the undo step whether or not the assignment succeeded. A refused one records nothing,
    // so the list of titles stays empty.
    bool assign(int source, const char* parameter) {
        const bool ok = AM_assignModulation(r.vi, &r.viewMan, source, *r.param("Flt", parameter));
        r.viewMan.addUndo();
        return ok;
    }
};

TEST_F(ModRouting, FirstDropClaimsTheFirstFreeSlotInOneUndoStep) {
    set("MM1", "Source", 4); // busy with another source
    set("MM1", "Dest1", static_cast<float>(r.id("Flt", "Drv")));
    ASSERT_TRUE(assign(3, "Cut"));
    EXPECT_EQ(get("MM2", "Source"), 3.0f);
    EXPECT_EQ(get("MM2", "Dest1"), static_cast<float>(r.id("Flt", "Cut")));
    EXPECT_EQ(get("MM2", "Dest2"), -1.0f);
    EXPECT_EQ(get("MM2", "Depth1"), 0.0f);
    ASSERT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Change Modulation Source"}));
    // The second record is a child of the same step: one undo restores the slot.
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_EQ(get("MM2", "Source"), 0.0f);
    EXPECT_EQ(get("MM2", "Dest1"), -1.0f);
    EXPECT_EQ(get("MM1", "Source"), 4.0f);
}

// The depth is moved to 0.7 between the two drops, so the final 0 can only come from the second
// assignment. MM2 must stay unused while MM1 still has a free destination.
TEST_F(ModRouting, SecondDestinationUsesDest2OfTheSameSlotWithItsDepthReset) {
    ASSERT_TRUE(assign(3, "Cut"));
    set("MM1", "Depth2", 0.7f);
    ASSERT_TRUE(assign(3, "Res"));
    EXPECT_EQ(get("MM1", "Dest1"), static_cast<float>(r.id("Flt", "Cut")));
    EXPECT_EQ(get("MM1", "Dest2"), static_cast<float>(r.id("Flt", "Res")));
    EXPECT_EQ(get("MM1", "Depth2"), 0.0f);
    EXPECT_EQ(get("MM2", "Source"), 0.0f);
}

TEST_F(ModRouting, EveryBusySlotRefusesAndChangesNothing) {
    for (const char* m : {"MM1", "MM2"}) {
        set(m, "Source", 5);
        set(m, "Dest1", 1);
        set(m, "Dest2", 2);
    }
    ktest::LogCapture log;
    EXPECT_FALSE(assign(3, "Cut"));
    // One message for each of the two slots.
    EXPECT_EQ(log.count("not free"), 2);
    EXPECT_TRUE(log.contains("MatrixTarget is nullptr :-("));
    EXPECT_EQ(get("MM1", "Source"), 5.0f);
    EXPECT_EQ(get("MM2", "Dest1"), 1.0f);
    EXPECT_TRUE(r.viewMan.titles().empty());
}

TEST_F(ModRouting, HashFollowsTheRoutingsOfTheSource) {
    EXPECT_EQ(AM_routingHash(r.vi, 3), 0);
    set("MM1", "Source", 3);
    set("MM1", "Dest1", 7);
    set("MM1", "Dest2", 9);
    set("MM2", "Source", 3);
    set("MM2", "Dest1", 11);
    // Each slot adds Dest2 + Dest1 * 1012051 to the previous hash times 2045010153. The first
    // gives 9 + 7084357 = 7084366. MM2's unassigned Dest2 still counts, as -1. Unsigned arithmetic
    // makes the overflow wrap in a defined way.
    const uint32_t h1 = 9u + 7u * 1012051u;
    const uint32_t h2 = static_cast<uint32_t>(-1) + 11u * 1012051u + h1 * 2045010153u;
    EXPECT_EQ(AM_routingHash(r.vi, 3), static_cast<int32_t>(h2));
    set("MM2", "Dest1", 12); // changed elsewhere
    EXPECT_NE(AM_routingHash(r.vi, 3), static_cast<int32_t>(h2));
    std::vector<std::pair<int32_t, const ParameterInfo*>> seen;
    // Visits run slot by slot, Dest1 before Dest2, each with its own depth parameter. MM2's Dest2
    // is -1 and is skipped, which leaves three entries.
    AM_forEachRouting(r.vi, 3, [&](int32_t d, const ParameterInfo* depth) { seen.emplace_back(d, depth); });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, const ParameterInfo*>>{{7, r.param("MM1", "Depth1")},
                                                                           {9, r.param("MM1", "Depth2")},
                                                                           {12, r.param("MM2", "Depth1")}}));
}

} // namespace
