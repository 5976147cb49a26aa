/*
 * Tests how automation slots are mapped to parameters, first with the default order and then with
 * text entries that move parameters to chosen slots. A fake directory supplies one module's
 * parameters. Each test builds the table from it and then applies the cross reference, since the
 * entries rearrange what build has set up. Results are read as the list of published indices in
 * slot order, next to the log lines and the names stored per item.
 */
#include "params/CustomParamTable.h"

#include "foundation/AM_DataFolder.h"
#include "params/AM_IParameterProvider.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Module "Mod" with parameters P0.. (automatable ones published in id order) and "Hid" (not).
class Directory : public AM_IParameterProvider {
public:
    explicit Directory(int published) {
        std::strcpy(module.shortName, "Mod");
        module.moduleIndex = 0;
        for (int i = 0; i < published; ++i)
            add(("P" + std::to_string(i)).c_str(), true);
        add("Hid", false);
    }
    // Gives each parameter its global index, its position in params, and, if automatable, a
    // published index as well. With Directory(6), P3 has 3 for both, while Hid has global index 6
    // and published index -1.
    void add(const char* name, bool automatable) {
        ParameterInfo p(name, (std::string("Long ") + name).c_str(), AM_ParamKind::kFloat, 0, 1, 0, "");
        p.flags = automatable ? AM_ParamFlag::kAutomatable : 0;
        p.moduleIndex = 0;
        p.ParamID = static_cast<std::uint32_t>(params.size());
        p.publishedIndex = automatable ? static_cast<std::int32_t>(published.size()) : -1;
        if (automatable) published.push_back(static_cast<std::int32_t>(params.size()));
        params.push_back(p);
    }
    // The flag chooses the index space: published indices go through the published list, global
    // ones address params directly. Returned pointers stay valid only as long as no further add
    // makes the vector grow.
    const ParameterInfo* getParameterInfo(int32_t i, bool pub) override {
        if (pub)
            return i >= 0 && i < static_cast<int32_t>(published.size()) ? &params[published[i]] : nullptr;
        return i >= 0 && i < static_cast<int32_t>(params.size()) ? &params[i] : nullptr;
    }
    int32_t getNumParameters(bool pub) override {
        return static_cast<int32_t>(pub ? published.size() : params.size());
    }
    int32_t getNumParametersDefault() override { return static_cast<int32_t>(params.size()); }
    int32_t getNumModules() override { return 1; }
    const AM_ModuleInfo* findModuleInfo(const char* name) override {
        return std::strcmp(name, "Mod") == 0 ? &module : nullptr;
    }
    const AM_ModuleInfo* getModuleInfo(int32_t i) override { return i == 0 ? &module : nullptr; }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int32_t, bool) override { return 0; }
    void setParameterValue(int32_t, float, bool) override {}

    AM_ModuleInfo module;
    std::vector<ParameterInfo> params;
    std::vector<std::int32_t> published;
};

// Entry s of the result is the published index of the parameter that slot s holds.
std::vector<std::int32_t> slots(const CustomParamTable& t) {
    std::vector<std::int32_t> out;
    for (std::int32_t s = 0; s < t.getCount(); ++s)
        out.push_back(t.publishedOfSlot(s));
    return out;
}

} // namespace

TEST(CustomParamTable, WithoutAFileEverySlotHoldsItsOwnParameter) {
    ktest::LogCapture log;
    Directory d(6);
    CustomParamTable t;
    t.build(d);
    AM_ProductNames names;
    names.maker = "tavr";
    names.component = "Korvane";
    names.product = "Korvane";
    // A missing file leaves the default mapping in place and is logged as zero sorted parameters,
    // not as an error.
    t.createCrossReference(d, names); // no data folder here: the support folder is missing
    EXPECT_EQ(slots(t), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(log.contains("sorted 0 automatable parameters"));
    EXPECT_FALSE(log.contains("Error")) << "no table file is the usual case: " << log.joined();
    EXPECT_STREQ(t.item(3).displayName, "Long P3");
    EXPECT_STREQ(t.item(3).moduleAndName, "Mod:P3");
    EXPECT_EQ(t.globalOfSlot(3), 3);
    EXPECT_STREQ(t.getName(), "CustomParamTable");
}

// Each case has eight automatable parameters. Named ones take their slots and the rest fill the
// free slots in their old order: "2:Mod:P0" puts P1 and P2 in slots 0 and 1 and P0 in slot 2,
// giving 1, 2, 0, 3 and so on.
TEST(CustomParamTable, EntriesOfTheFile) {
    const struct {
        const char* name;
        const char* text;
        std::vector<std::int32_t> slots;
        // Counts the parameters whose slot differs from their published index, not the entries in
        // the text. A single entry for P5 moves P5 and P0 to P4, so 6.
        int moved;
        const char* line; // a log line the case shows, or nullptr
    } cases[] = {
        {"one entry moves the ones before it", "0:Mod:P5\"Cutoff\"\n", {5, 0, 1, 2, 3, 4, 6, 7}, 6, nullptr},
        {"out of order is used",
         "1:Mod:P7\"Seven\"\n0:Mod:P6\"Six\"\n",
         {6, 7, 0, 1, 2, 3, 4, 5},
         8,
         "Out Of order: Param 1 after -1"},
        {"a slot given twice keeps the first",
         "0:Mod:P2\"A\"\n0:Mod:P3\"B\"\n",
         {2, 0, 1, 3, 4, 5, 6, 7},
         3,
         "double assignemnt to Param 0 - ignored"},
        {"a parameter named twice keeps its first slot",
         "0:Mod:P4\"A\"\n1:Mod:P4\"B\"\n",
         {4, 0, 1, 2, 3, 5, 6, 7},
         5,
         "double assignemnt to Param 1 - ignored"},
        {"non-automatable",
         "0:Mod:Hid\"H\"\n",
         {0, 1, 2, 3, 4, 5, 6, 7},
         0,
         "non-automatable parameter Mod Hid can not be assigned automation slot"},
        {"beyond the count", "8:Mod:P1\"X\"\n-1:Mod:P1\"X\"\n", {0, 1, 2, 3, 4, 5, 6, 7}, 0, nullptr},
        {"unknown names and bad lines",
         "0:Nope:P1\"X\"\n0:ModP1\"X\"\nrubbish\n\n0:Mod:P1 no quotes\n",
         {0, 1, 2, 3, 4, 5, 6, 7},
         0,
         nullptr},
        {"a blank before the quote", "2:Mod:P0 \"Zero\"\r\n", {1, 2, 0, 3, 4, 5, 6, 7}, 3, nullptr},
    };
    for (const auto& c : cases) {
        ktest::LogCapture log;
        Directory d(8);
        CustomParamTable t;
        // The table is built afresh for every case, so no case sees the order left by the one
        // before.
        t.build(d);
        t.crossReferenceText(d, c.text);
        EXPECT_EQ(slots(t), c.slots) << c.name;
        EXPECT_TRUE(log.contains("sorted " + std::to_string(c.moved) + " automatable")) << c.name << "\n"
                                                                                        << log.joined();
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.name << "\n" << log.joined();
        }
        // The mapping is kept in both directions, and this checks that hostSlot is the exact
        // inverse of publishedOfSlot for every slot.
        for (std::int32_t s = 0; s < t.getCount(); ++s)
            EXPECT_EQ(t.item(t.publishedOfSlot(s)).hostSlot, s) << c.name;
    }
}

TEST(CustomParamTable, DisplayNamesAreCutTo23) {
    Directory d(3);
    CustomParamTable t;
    t.build(d);
    t.crossReferenceText(d, "0:Mod:P1\"A display name of thirty chars\"\n");
    // The text is cut after 23 characters, in the middle of "thirty".
    EXPECT_STREQ(t.item(1).displayName, "A display name of thirt");
    // The entry replaces the display name only; the module and parameter name still identify the
    // original parameter.
    EXPECT_STREQ(t.item(1).moduleAndName, "Mod:P1");
    EXPECT_EQ(t.item(1).hostSlot, 0);
}
