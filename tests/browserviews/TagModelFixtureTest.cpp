// The tagged library the tag views are tested on: its model, its tag rows, its files and the meta
// parameters that follow the current preset.
#include "TagModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kbv::TagIds;

// Looks names from the definition text up in the model and compares them with the TagIds
// constants, so a change to the definition that shifts one of these ids fails here.
TEST(TagModelFixture, TheModelHasTheGroupsAndIdsTheTestsNameAndOnePresetAtTheLimit) {
    kbv::TaggedLibrary lib;
    const AM_Tags::Description& model = lib.tagModel();
    EXPECT_EQ(ktest::tagIdOf(model, "Bass", "Reese"), kReese);
    EXPECT_EQ(ktest::tagIdOf(model, "Pad", "Glass"), kGlass);
    EXPECT_EQ(ktest::tagIdOf(model, "Keys", "Clav"), kClav);
    EXPECT_EQ(ktest::tagIdOf(model, "Features", "Mod Wheel"), kModWheel);
    EXPECT_EQ(ktest::tagIdOf(model, "Character", "Hard"), kHard);
    const AM_Tags::TagGroup* character = AM_Tags::findGroup(model, "Character", AM_Tags::compareBytes);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->mode, 1);
    EXPECT_TRUE(model.displaysGroups);
    const AM_Tags::TagGroup* categories = AM_Tags::findGroup(model, "Categories", AM_Tags::compareBytes);
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(AM_Tags::subGroups(model, *categories).size(), 4u);

    // Full Keys carries twelve tags; Arp (60000) and Bright (70000) lie outside the range 20000 to
    // 50004, which leaves ten.
    std::size_t categoryTags = 0;
    for (std::int64_t id : lib.tagRows("Full Keys"))
        categoryTags += id >= kBass && id <= kClav ? 1 : 0;
    EXPECT_EQ(categoryTags, 10u);
    // Bell is not yet on the preset, so the refusal cannot come from a duplicate.
    EXPECT_FALSE(lib.impl().addTag(lib.presetId("Full Keys"), kBell)) << "the limit refuses an eleventh";
    EXPECT_EQ(lib.tagRows("Reese Bass"), (std::vector<std::int64_t>{kMark1, kReese, kChord, kWide, kHard}));
    EXPECT_TRUE(lib.tagRows("Plain Pad").empty());
    EXPECT_NE(lib.fileText("Sub Bass").find("Dark"), std::string::npos)
        << "the meta block went into the file";
}

TEST(TagModelFixture, TheEditorsMetaParametersFollowTheCurrentPreset) {
    kbv::TagModelFixture fx;
    // editorMeta() returns an empty text for a missing parameter too, so without this loop the
    // empty checks below would pass for a name the core module lacks.
    for (const char* name : kbv::kMetaParameterNames)
        EXPECT_NE(fx.metaParameter(name), nullptr) << name;
    fx.makeCurrent("Sub Bass");
    EXPECT_EQ(fx.editorMeta("MetaA"), "Ann");
    EXPECT_EQ(fx.editorMeta("MetaB"), "Low End");
    EXPECT_EQ(fx.editorMeta("MetaD"), "Deep\r\nround\r\nsub");
    EXPECT_EQ(fx.editorMeta("MetaCat"), "Bass:Sub");
    EXPECT_EQ(fx.editorMeta("MetaF"), "Arp");
    EXPECT_EQ(fx.editorMeta("MetaCha"), "Dark");

    // Coming after Sub Bass, this shows that old texts are cleared: follow() has to copy the empty
    // values over "Ann", "Low End" and the rest.
    fx.makeCurrent("Plain Pad");
    for (const char* name : kbv::kMetaParameterNames)
        EXPECT_EQ(fx.editorMeta(name), "") << name;

    // A tag set through the model reaches the editor on the next follow().
    fx.makeCurrent("Warm Pad");
    ASSERT_TRUE(fx.list().setPresetTag(fx.lib.presetId("Warm Pad"), kArp, 2));
    // The model and the editor have separate engines, so the editor keeps "Chord" until this copy.
    // Arp (60000) is listed before Chord (60002).
    fx.follow();
    EXPECT_EQ(fx.editorMeta("MetaF"), "Arp, Chord");
}

} // namespace
