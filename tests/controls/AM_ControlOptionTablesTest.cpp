// The option-name tables in their order with their empty end entries, the preference descriptions,
// and the slider following a stored "Iterative Mode" from its registration on.
#include "controls/AM_ControlOptionTables.h"

#include "SliderRig.h"
#include "controls/AM_View_Slider.h"
#include "editors/AM_DataGraphLayers.h"
#include "engine/AM_Polyphase.h"
#include "patching/AM_View_WireIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace optiontablestest {

// Holds the option tables, the preference descriptions and the polyphase coefficients against
// values written out in the tests. A table's count leaves out its empty end entry, so namesOf
// copies the entries before it and the tests read names[count] separately. The tables are reached
// in three ways: by name in the catalogue, through the preference descriptions, and from the items
// that wires and graphs hand out. The slider test then follows a preference from its missing entry
// to a stored choice, with the rig's view manager as the store.
std::vector<std::string> namesOf(const AM_OptionTable& table) {
    std::vector<std::string> out;
    for (int i = 0; i < table.count; ++i)
        out.emplace_back(table.names[i]);
    return out;
}

TEST(ControlOptionTables, EveryTableHasItsNamesInOrderAndAnEmptyEnd) {
    // Vectors compare by length and position, so a swapped, missing or additional name fails as
    // well as a misspelt one.
    const std::vector<std::pair<const char*, std::vector<std::string>>> expected = {
        {"orientation", {"vertical", "horizontal"}},
        {"align (non orientation)", {"min", "center", "max"}},
        {"dot shape", {"square", "circle"}},
        {"Graph Mode", {"eco", "fast", "glow", "fire", "wind"}},
        {"header triangle position", {"none", "left", "right"}},
        {"header alignment", {"left", "center", "right"}},
        {"tag separator line align", {"left", "center", "right"}},
        {"Iterative Mode", {"Off", "Only Buttons", "All"}},
        {"On Open Expand to", {"none", "top level only", "one down", "two down", "three down", "all levels"}},
        {"FontAlignment", {"left", "center", "right"}},
        {"FontVAlignment", {"top", "center", "bottom"}},
        {"Text Format", {"None", "Seconds"}},
        {"WireWeight", {"thick", "slim", "line", "hair", "natural"}},
        {"WireTransparency", {"solid", "see thru", "x-ray", "ghosted"}},
        {"text truncation", {"none", "left"}},
        {"render style", {"none", "undeline"}},
        {"triangle position", {"none", "left", "right"}},
        {"Line Align", {"min", "center", "max"}},
        {"align line", {"min", "center", "max"}},
        {"align item (V)", {"min", "center", "max"}},
        {"line flow mode", {"none", "pairs"}},
        {"ScrollType", {"vertical", "horizontal", "auto"}},
        {"mouseOverAlign", {"left", "center", "right"}},
        {"Resize Type H", {"Fixed", "Flexible"}},
        {"Resize Type V", {"Fixed", "Flexible"}},
    };
    for (const auto& [usedFor, names] : expected) {
        const AM_OptionTable* table = AM_findOptionTable(usedFor);
        // Stops the test before a name that is not found leads to reading through a null pointer.
        ASSERT_NE(table, nullptr) << usedFor;
        EXPECT_EQ(namesOf(*table), names) << usedFor;
        // The arrays hold one entry more than the count: "orientation" has two names and its empty
        // entry at index 2.
        EXPECT_STREQ(table->names[table->count], "") << usedFor << " ends with an empty entry";
    }
    EXPECT_EQ(AM_findOptionTable("colour"), nullptr);
    // The inner loop runs up to and including the count, which takes in the end entry. 31
    // characters and the terminating zero make 32 bytes.
    for (const AM_OptionTable& t : AM_controlOptionTables())
        for (int i = 0; i <= t.count; ++i)
            EXPECT_LE(std::strlen(t.names[i]), 31u) << t.usedFor;
}

TEST(ControlOptionTables, PreferenceDescriptionsCarryDefaultsScopesAndTables) {
    // The order of the rows is part of the check, since both lists are walked by the same index.
    // The counts are the lengths of the tables, such as 3 for "Iterative Mode".
    const struct {
        const char* type;
        const char* preference;
        const char* defaultValue;
        int32_t kind, count;
    } expected[] = {{"Slider", "Iterative Mode", "Off", 0, 3},
                    {"Wire In", "WireWeight", "slim", 1, 5},
                    {"Wire In", "WireTransparency", "see thru", 1, 4},
                    {"DataGraph", "Graph Mode", "glow", 1, 5},
                    {"MultiDataGraph", "Graph Mode", "glow", 1, 5}};
    const auto all = AM_controlPreferenceDescriptions();
    // The loop below runs over the descriptions and indexes the expected rows, so different sizes
    // would read past the end.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const AM_ViewPreferenceItem& item = all[i].item;
        EXPECT_STREQ(item.group, expected[i].type);
        EXPECT_STREQ(item.name, expected[i].preference);
        EXPECT_STREQ(item.defaultValue, expected[i].defaultValue);
        EXPECT_EQ(item.kind, expected[i].kind) << item.name;
        EXPECT_EQ(item.scope, AM_ViewPreferenceItem::kScopeControlType);
        EXPECT_EQ(item.choiceCount, expected[i].count) << item.name;
        EXPECT_EQ(all[i].enabled, 1);
        // The preference name is also the key of its table; the first names must agree.
        EXPECT_STREQ(item.choices[0], AM_findOptionTable(item.name)->names[0]);
    }
    // With both arguments false, 3 of the 5 graph modes are offered, and 5 with both true. A true
    // first argument puts the item in the "MultiDataGraph" group.
    EXPECT_EQ(AM_graphModePreference(false, false).choiceCount, 3);
    EXPECT_EQ(AM_graphModePreference(true, true).choiceCount, 5);
    EXPECT_STREQ(AM_graphModePreference(true, false).group, "MultiDataGraph");
}

// The tables the controls themselves hand out with their preferences, not a catalogue.
TEST(ControlOptionTables, WireAndGraphControlsHandOutTheirOwnTablesWithEmptyEnds) {
    kslider::Rig r;
    struct Expect {
        const char* name;
        const char* defaultValue;
        std::vector<std::string> names;
    };
    // A failed ASSERT leaves this lambda and not the test, so the checks of the other items still
    // run. The count is asserted before the loop because the loop indexes the expected names with
    // it.
    const auto check = [](const AM_ViewPreferenceItem& item, const Expect& e) {
        EXPECT_STREQ(item.name, e.name);
        EXPECT_STREQ(item.defaultValue, e.defaultValue) << e.name;
        EXPECT_EQ(item.kind, 1) << e.name << ": the storage value";
        EXPECT_EQ(item.scope, AM_ViewPreferenceItem::kScopeControlType) << e.name;
        ASSERT_EQ(item.choiceCount, static_cast<int>(e.names.size())) << e.name;
        ASSERT_NE(item.choices, nullptr) << e.name;
        // The right-hand side is a std::string, so the text is compared and not the pointers.
        for (int i = 0; i < item.choiceCount; ++i)
            EXPECT_EQ(item.choices[i], e.names[static_cast<std::size_t>(i)]) << e.name;
        EXPECT_STREQ(item.choices[item.choiceCount], "") << e.name << " ends with an empty entry";
    };
    auto* wire = r.add(new AM_View_WireIn(&r.viewMan));
    std::vector<const AM_ViewPreferenceItem*> list;
    wire->listPreferences(list);
    // The order is fixed too: the weight comes first, the transparency second.
    ASSERT_EQ(list.size(), 2u);
    check(*list[0], {"WireWeight", "slim", {"thick", "slim", "line", "hair", "natural"}});
    check(*list[1], {"WireTransparency", "see thru", {"solid", "see thru", "x-ray", "ghosted"}});
    // Asks for five styles and gets all five names of the graph modes.
    const AM_ViewPreferenceItem graph = AM_DataGraphLayers::styleItem("DataGraph", 5);
    check(graph, {"Graph Mode", "glow", {"eco", "fast", "glow", "fire", "wind"}});
}

TEST(ControlOptionTables, ANewSliderRegistersIterativeModeAndFollowsTheStoredChoice) {
    kslider::Rig r;
    auto* first = r.add(new AM_View_Slider(&r.viewMan));
    std::vector<const AM_ViewPreferenceItem*> list;
    first->registerPreferences(false, list);
    // The rig keys its preferences by control type and preference name with a bar between them.
    // Registration writes the default there when no entry exists.
    EXPECT_EQ(r.viewMan.prefs["Slider|Iterative Mode"], "Off") << "a missing preference gets its default";
    // Comparing the whole vector shows that the slider registered as a listener exactly once.
    EXPECT_EQ(r.viewMan.listeners, (std::vector<std::string>{"Slider|Iterative Mode"}));
    EXPECT_EQ(first->getIterativeMode(), AM_View_Slider::kIterativeOff);
    // Written straight into the store, so nobody is notified; the second slider can learn of it
    // only while it registers.
    r.viewMan.prefs["Slider|Iterative Mode"] = "Only Buttons";
    auto* second = r.add(new AM_View_Slider(&r.viewMan));
    second->registerPreferences(false, list);
    EXPECT_EQ(second->getIterativeMode(), AM_View_Slider::kIterativeOnlyButtons);
    // Both sliders were given the same list, and it still holds one item.
    EXPECT_EQ(list.size(), 1u);
}

// The half-band allpass coefficients that the oversampling stages are built with.
TEST(ControlOptionTables, PolyphaseCoefficientsAreTheHalfBandValues) {
    // The first index is the stage and the second the coefficient within it: two stages up, six
    // down. The comparison below allows for the last few bits of a float.
    const float up[2][2] = {{0.12073212f, 0.39036217f}, {0.66320205f, 0.8907868f}};
    const float down[6][2] = {{0.036681503f, 0.13654763f}, {0.27463177f, 0.42313862f},
                              {0.561099f, 0.67754006f},    {0.76974183f, 0.83988965f},
                              {0.8922608f, 0.931542f},     {0.96209455f, 0.9878164f}};
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 2; ++b)
            EXPECT_FLOAT_EQ(AM_Polyphase::kInterpolatorCoefficients[s][b], up[s][b]) << s;
    for (int s = 0; s < 6; ++s)
        for (int b = 0; b < 2; ++b)
            EXPECT_FLOAT_EQ(AM_Polyphase::kDecimatorCoefficients[s][b], down[s][b]) << s;
}

} // namespace optiontablestest
