// The tag model's NKS mapping: filled from the tags database's NKS tables when the model loads.
#include "TagTestSupport.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagSteps.h"
#include "presetfile/NKS_DefaultMapping.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

struct TagModelNksMapping : ::testing::Test {
    ktest::TagFiles files;
    ktest::LogCapture log;

    // The tables as the mapping-file reader leaves them, with names given in alternative forms
    // that the mapping must turn into the model's canonical names.
    void buildWithTables() {
        files.writeDefinition(ktest::kTagDefinition);
        files.writeMap();
        files.build();
        const auto c = files.tags();
        AM_Sqlite::exec(c, "INSERT INTO NKSPreDefinedTypes VALUES ('Bass', 'Sub Bass');"
                           "INSERT INTO NKSPreDefinedModes VALUES ('Dry');"
                           "INSERT INTO NKSTypes VALUES (0, 'Bass', 'SB', 'Bass', 'Analog Bass');"
                           "INSERT INTO NKSTypes VALUES (0, 'Nope', 'Sub', 'Bass', 'Sub Bass');"
                           "INSERT INTO NKSFeatureApplicationModes VALUES ('Seq', 'Arpeggiated');"
                           "INSERT INTO NKSCharacterModes VALUES ('B', 'Bright');"
                           "INSERT INTO NKSCategoryModes VALUES ('LD', 'Mono Lead', 'Glide/Pitch Mod');");
    }
    static const NKS_DefaultMapping& mappingOf(const AM_Tags::Description& model) {
        return dynamic_cast<const NKS_DefaultMapping&>(*model.nksMapping);
    }
};

TEST_F(TagModelNksMapping, EveryTableFillsTheMappingUnderCanonicalNames) {
    buildWithTables();
    const AM_Tags::Description model = files.model();
    ASSERT_TRUE(model.nksMapping);
    const NKS_Mapping& m = *model.nksMapping;
    EXPECT_EQ(m.defaultTypes(), (NKS_TypeList{{"Bass", "Sub Bass"}}));
    EXPECT_EQ(m.defaultModes(), (NKS_ModeList{"Dry"}));
    EXPECT_EQ(m.typesForCategory({"Bass", "Synth Bass"}, {}, {}, model),
              (NKS_TypeList{{"Bass", "Analog Bass"}}));
    EXPECT_EQ(m.modesForFeature("Sequence", {}, {}, model), (NKS_ModeList{"Arpeggiated"}));
    EXPECT_EQ(m.modesForCharacter("Bright", {}, {}, model), (NKS_ModeList{"Bright"}));
    EXPECT_EQ(m.modesForCategory({"Lead", "Mono Lead"}, {}, {}, model), (NKS_ModeList{"Glide/Pitch Mod"}));
    // A row naming no group of the model is dropped.
    EXPECT_EQ(mappingOf(model).categoryTypeTable(0).size(), 1u);
}

TEST_F(TagModelNksMapping, AFailingTableIsLoggedAndKeepsWhatCameBefore) {
    buildWithTables();
    AM_Sqlite::exec(files.tags(), "DROP TABLE NKSCharacterModes;");
    const AM_Tags::Description model = files.model();
    EXPECT_NE(log.joined().find("ERROR: creating NKS map: "), std::string::npos) << log.joined();
    ASSERT_TRUE(model.nksMapping);
    EXPECT_EQ(model.nksMapping->modesForFeature("Arp", {}, {}, model), (NKS_ModeList{}));
    EXPECT_EQ(model.nksMapping->modesForFeature("Seq", {}, {}, model), (NKS_ModeList{"Arpeggiated"}));
    EXPECT_TRUE(mappingOf(model).categoryModeTable().empty());
    // The groups and tags read before the mapping are all there.
    EXPECT_EQ(model.groups.size(), 6u);
}

TEST_F(TagModelNksMapping, AMarksOnlyModelHasNoMapping) {
    files.writeDefinition(ktest::kTagDefinition);
    // Without a mapping file the build keeps only the marks.
    files.build();
    const AM_Tags::Description model = files.model();
    EXPECT_EQ(model.groups.size(), 1u);
    EXPECT_FALSE(model.nksMapping);
}

TEST_F(TagModelNksMapping, AnOpenedDatabaseReadsTheMapAgainstTheNksTaxonomy) {
    files.writeDefinition(ktest::kTagDefinition);
    // "Fizz" is in no NKS taxonomy, so its line is refused; the others reach the mapping.
    files.writeMap("Synth\nNKSVersion=1.0\n"
                   "Category, 'Bass', 'Sub', 'Bass', 'Sub Bass'\n"
                   "Category, 'Lead', 'Mono Lead', 'Fizz', 'Mono'\n"
                   "Feature, 'Arp', 'Arpeggiated'\n");
    AM_Presets::Database db(files.dir / "Presets.presetsdb",
                            std::make_shared<AM_Presets::TagDatabaseSteps>());
    ASSERT_TRUE(db.open(files.definition, files.nksMap, false, false, false));
    db.impl().abortScan();
    const AM_Tags::Description& model = db.impl().tagModel();
    ASSERT_TRUE(model.nksMapping);
    EXPECT_EQ(model.NKSKind, 0);
    EXPECT_EQ(model.nksMapping->typesForCategory({"Bass", "Sub"}, {}, {}, model),
              (NKS_TypeList{{"Bass", "Sub Bass"}}));
    EXPECT_EQ(model.nksMapping->typesForCategory({"Lead", "Mono Lead"}, {}, {}, model), (NKS_TypeList{}));
    EXPECT_EQ(model.nksMapping->modesForFeature("Arp", {}, {}, model), (NKS_ModeList{"Arpeggiated"}));
}

} // namespace
