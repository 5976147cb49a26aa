/*
 * Checks how the four filters of a voice rig describe their parameters and where they keep them.
 * The first tests compare published records, value names and display names with a reference table;
 * the later ones follow values from the rig through parameter pointers into the block shared by
 * the four filters, then through a saved state into a second rig. Filters 0 and 1 are the full
 * kind with 15 records, filters 2 and 3 the variant kind with 14, so an index above 12 means
 * different things on the two kinds. Each test builds its own rig, so no setting carries over
 * between tests.
 */
#include "KorvaneVoiceRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ktest::KorvaneVoiceRig;

namespace {

struct FilterRow {
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
    // Compared with ParamID. The selectors with the range 0..74 hold their own position here, such
    // as 10 for ResCVSrc, while DCBlock, also of type 0, holds 0.
    std::uint32_t leadingIndex;
};

// Filt1 as published: the list selectors show their completed range 0..74 and carry their index.
const FilterRow kFilter1Records[15] = {
    {"FMSrc", "Input", 0, 0, 74, 0, 0x4, 0},          {"FBSrc", "InputB", 0, 0, 74, 0, 0x4, 1},
    {"FMDpt", "InputGain", 1, -48, 48, 0, 0xf, 0},    {"Cutoff", "Cutoff", 1, 0, 150, 150, 0xf, 0},
    {"FMSrc1", "FreqModSrc1", 0, 0, 74, 0, 0x4, 4},   {"FMDpt1", "FreqModDepth1", 1, -150, 150, 0, 0xf, 0},
    {"FMSrc2", "FreqModSrc2", 0, 0, 74, 0, 0x4, 6},   {"FMDpt2", "FreqModDepth2", 1, -150, 150, 0, 0xf, 0},
    {"KeyFol", "KeyFollow", 1, 0, 100, 0, 0xf, 0},    {"Res", "Resonance", 1, 0, 100, 0, 0xf, 0},
    {"ResSrc", "ResCVSrc", 0, 0, 74, 0, 0x4, 10},     {"DCBlk", "DCBlock", 0, 0, 1, 0, 0x4, 0},
    {"Label", "Label", 1540, 0, 32, 0, 0x8000000, 0}, {"ResDpt", "ResModDepth", 1, -100, 100, 0, 0xf, 0},
    {"Resp", "Response", 260, 0, 2208, 0, 0x8400, 0}, // display only, not stored
};

// Compares the records one by one with kFilter1Records, putting changed in place of the row at
// changedIndex; -1 matches no row, so the plain table applies. The count must not exceed 15, the
// length of the table. An ASSERT failing here leaves only this helper, and the calling test goes
// on.
void expectFilterRecords(Korvane_Filter& filter, int count, int changedIndex, const FilterRow& changed) {
    ASSERT_EQ(filter.numParameters, count);
    for (int i = 0; i < count; ++i) {
        const FilterRow& want = i == changedIndex ? changed : kFilter1Records[i];
        const ParameterInfo* got = filter.getParameterInfo(i);
        // A fatal check, because the lines below read through the pointer.
        ASSERT_NE(got, nullptr) << i;
        EXPECT_STREQ(got->shortName, want.shortName) << i;
        EXPECT_STREQ(got->longName, want.longName) << i;
        EXPECT_EQ(got->type, want.type) << want.longName;
        EXPECT_EQ(got->minValue, want.minValue) << want.longName;
        EXPECT_EQ(got->maxValue, want.maxValue) << want.longName;
        EXPECT_EQ(got->defaultValue, want.defaultValue) << want.longName;
        EXPECT_EQ(got->flags, want.flags) << want.longName;
        EXPECT_EQ(got->ParamID, want.leadingIndex) << want.longName;
        EXPECT_EQ(got->moduleIndex, -1) << want.longName;
    }
    // The first index past the end must give null, so that a caller can walk the records until it
    // meets one.
    EXPECT_EQ(filter.getParameterInfo(count), nullptr);
}

} // namespace

TEST(Korvane_Filter, FullFiltersPublishFourteenRecordsAndTheirResponseAndFilterTwosCutoffIsRelative) {
    KorvaneVoiceRig rig;
    expectFilterRecords(*rig.filters[0], 15, -1, kFilter1Records[0]);
    // Filter 2 differs from the table in row 3 alone: its Cutoff is an offset from -150 to 150
    // that starts at 0, where the others have a pitch from 0 to 150 that starts at 150.
    expectFilterRecords(*rig.filters[1], 15, 3, {"Cutoff", "Cutoff", 1, -150, 150, 0, 0xf, 0});
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(rig.filters[j]->getOwner(), rig.osc);
        EXPECT_EQ(rig.filters[j]->parentModule(), rig.osc);
        EXPECT_EQ(rig.filters[j]->numChannels, 2);
        EXPECT_EQ(rig.filters[j]->numOutputs, 0);
        EXPECT_TRUE(rig.filters[j]->getMessageMask() & AM_ModuleFlag::kAudioProxy);
        // Comparing with a std::string compares the text, not the pointers. The label's storage
        // must hold the same text, so index 0 gives "Filter 1" in both places.
        EXPECT_EQ(rig.filters[j]->getDisplayName(), "Filter " + std::to_string(j + 1));
        EXPECT_STREQ(static_cast<const char*>(rig.filters[j]->getParameterPointer(Korvane_Filter::kLabel)),
                     rig.filters[j]->getDisplayName());
    }
}

TEST(Korvane_Filter, VariantFiltersHaveNoResModDepthAndSelectTheirFMFromTheVoicesBuffers) {
    KorvaneVoiceRig rig;
    for (int j = 2; j < 4; ++j) {
        Korvane_Filter& f = *rig.filters[j];
        EXPECT_TRUE(f.isVariant());
        // Fatal, since the records at fixed indices read below exist only if the count is right.
        ASSERT_EQ(f.numParameters, 14);
        EXPECT_STREQ(f.getParameterInfo(13)->shortName, "Resp"); // in ResModDepth's place
        // The two FreqModSrc selectors keep their index as ParamID but lose their list: the range
        // shrinks to 0..0, the flags gain 0x10 on top of 0x4, and no value names are offered.
        for (int i : {4, 6}) {
            const ParameterInfo* r = f.getParameterInfo(i);
            EXPECT_EQ(r->ParamID, static_cast<std::uint32_t>(i));
            EXPECT_EQ(r->maxValue, 0.0f);
            EXPECT_EQ(r->flags, 0x14u);
            const AM_NameSlot* names = nullptr;
            EXPECT_EQ(f.getParameterValueNames(i, names), 0);
        }
        EXPECT_EQ(f.getParameterInfo(3)->minValue, 0.0f); // only filter 2's cutoff is relative
        EXPECT_EQ(f.getParameterInfo(10)->maxValue, 74.0f);
        // The parameter's index still exists as a constant, but a variant filter has no storage
        // behind it and must answer null.
        EXPECT_EQ(f.getParameterPointer(Korvane_Filter::kParamResModDepth), nullptr);
    }
    // A lookup by module and short name gives a negative index when the module has no such
    // parameter. The same query on Filt2, a full filter, shows that the name itself is valid.
    EXPECT_LT(rig.engine.getParameter("Filt3", "ResDpt"), 0);
    EXPECT_GE(rig.engine.getParameter("Filt2", "ResDpt"), 0);
}

TEST(Korvane_Filter, OnlyListSelectorsNameTheSourceList) {
    KorvaneVoiceRig rig;
    // One filter of each kind: 0 is full, 2 is a variant.
    for (int j : {0, 2}) {
        // Starts one below the first index and ends at 14, which is the response on the full
        // filter and already past the end on the variant, so both kinds of index without a list
        // are covered.
        for (int i = -1; i <= 14; ++i) {
            const AM_NameSlot* names = nullptr;
            // Inputs 0 and 1 and the resonance source 10 have the list on both kinds; the
            // frequency modulation sources 4 and 6 have it on the full filter only. A list holds
            // 75 names for the values 0..74.
            const bool list = i == 0 || i == 1 || i == 10 || (j == 0 && (i == 4 || i == 6));
            ASSERT_EQ(rig.filters[j]->getParameterValueNames(i, names), list ? 75 : 0) << j << " " << i;
            if (list) {
                EXPECT_STREQ(names[0], "none");
                EXPECT_STREQ(names[74], "StackIndex");
            }
        }
    }
}

// Selectors lie in one array, in runs of one entry per filter, so a filter's entry is the base of
// the run plus its index; the other parameters have an array each, indexed by filter. Comparing
// addresses proves the mapping without writing anything.
TEST(Korvane_Filter, EachFilterWritesItsOwnLaneThroughTheParameterManager) {
    KorvaneVoiceRig rig;
    Korvane_OscParams& p = rig.params();
    namespace S = Korvane_OscSelector;
    struct Case {
        int filter, index;
        float value;
        const void* field;
    };
    const Case cases[] = {
        {2, Korvane_Filter::kParamInput, 8, &p.selectors[S::kFilterInput + 2]},
        {0, Korvane_Filter::kParamInputB, 9, &p.selectors[S::kFilterInputB + 0]},
        {3, Korvane_Filter::kParamInputGain, 12, &p.filterInputGain[3]},
        {1, Korvane_Filter::kParamCutoff, -30, &p.cutoff[1]},
        {3, Korvane_Filter::kParamFreqModSrc1, 0, &p.selectors[S::kFilterFreqModSrc1 + 3]},
        {1, Korvane_Filter::kParamFreqModDepth1, 24, &p.filterFreqModDepth1[1]},
        {0, Korvane_Filter::kParamFreqModSrc2, 36, &p.selectors[S::kFilterFreqModSrc2 + 0]},
        {2, Korvane_Filter::kParamFreqModDepth2, -7, &p.filterFreqModDepth2[2]},
        {1, Korvane_Filter::kParamKeyFollow, 50, &p.keyFollow[1]},
        {2, Korvane_Filter::kParamResonance, 33, &p.resonance[2]},
        {0, Korvane_Filter::kParamResCVSrc, 12, &p.selectors[S::kResCVSrc + 0]},
        {3, Korvane_Filter::kParamDCBlock, 1, &p.selectors[S::kDCBlock + 3]},
        {1, Korvane_Filter::kParamResModDepth, -40, &p.resModDepth[1]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.filters[c.filter]->getParameterPointer(c.index), c.field) << c.index;
    // Index 14 is the response, which is shown but has no stored value, so there is no address to
    // give.
    EXPECT_EQ(rig.filters[0]->getParameterPointer(14), nullptr);

    // Now real writes go through the rig, one per filter, and the neighbouring lanes are read back
    // to show that they kept their defaults.
    rig.set(rig.filters[1], Korvane_Filter::kParamCutoff, -30.0f);
    rig.set(rig.filters[2], Korvane_Filter::kParamResonance, 33.0f);
    rig.set(rig.filters[0], Korvane_Filter::kParamInputB, 9.0f);
    EXPECT_EQ(p.cutoff[1], -30.0f);
    EXPECT_EQ(p.cutoff[0], 150.0f);
    EXPECT_EQ(p.cutoff[2], 150.0f);
    EXPECT_EQ(p.resonance[2], 33.0f);
    EXPECT_EQ(p.resonance[0] + p.resonance[1] + p.resonance[3], 0.0f);
    EXPECT_EQ(p.selectors[S::kFilterInputB + 0], 9);
    EXPECT_EQ(p.selectors[S::kFilterInputB + 1], 0);
}

// Each filter gets one changed parameter, and filter 2 also a new label, so a lane mixed up on
// loading would put a value in the wrong place. The first rig is gone before the second is built,
// which leaves the saved string as the only link.
TEST(Korvane_Filter, FilterSettingsSurviveAPresetSaveAndLoad) {
    std::string saved;
    {
        KorvaneVoiceRig a;
        a.set(a.filters[1], Korvane_Filter::kParamCutoff, -42.5f);
        a.set(a.filters[0], Korvane_Filter::kParamResModDepth, 64.0f);
        a.set(a.filters[3], Korvane_Filter::kParamKeyFollow, 75.0f);
        a.set(a.filters[2], Korvane_Filter::kParamResCVSrc, 55.0f);
        a.setText(a.filters[2], Korvane_Filter::kLabel, "Growl");
        saved = a.state();
    }
    KorvaneVoiceRig b;
    b.read(saved);
    EXPECT_EQ(b.params().cutoff[1], -42.5f);
    EXPECT_EQ(b.params().resModDepth[0], 64.0f);
    EXPECT_EQ(b.params().keyFollow[3], 75.0f);
    EXPECT_EQ(b.params().selectors[Korvane_OscSelector::kResCVSrc + 2], 55);
    EXPECT_STREQ(b.filters[2]->getDisplayName(), "Growl");
    // Filter 0's cutoff was not touched before saving and must still read its default after
    // loading.
    EXPECT_EQ(b.params().cutoff[0], 150.0f);
}
